#pragma once

// The rules of the shared form fields: the filled text field (border and
// floating label), the dropdown field (which entries it shows, also for a
// value that is not one of its items), the search field (its clear button)
// and the code text's copy button (the system clipboard).

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

namespace kestrin {

// ---- Filled text field -------------------------------------------------------

// Which colour the field's border takes.
enum class FieldBorderTone { None, Focus, Error };

struct FieldBorder {
    FieldBorderTone tone = FieldBorderTone::None;
    qreal width = 0;
    bool operator==(const FieldBorder &) const = default;
};

// The border widths of the theme's input fields.
struct FieldBorderWidths {
    qreal focused = 2.0;
    qreal error = 1.5;
    qreal focusedError = 2.0;
};

// No border at rest; the accent border while focused; the error colour while
// the field shows an error, a little wider when it is focused too.
FieldBorder fieldBorder(bool focused, bool hasError, const FieldBorderWidths &widths = {});

// A field's label sits small above the text while the field has the focus or
// holds text, and in place of the text otherwise.
bool labelFloats(bool focused, bool hasText);

// The hint shows while the field is empty, and, in a field with a label,
// only while that label floats (so that the two never overlap).
bool showsHint(bool hasLabel, bool focused, bool hasText);

// The search field's clear button shows while the field holds any text.
bool showsClearButton(const QString &text);

// The lines a multi-line field shows: what its text needs, kept between
// `minLines` and `maxLines` (a `maxLines` below 1 sets no upper limit).
int visibleLines(int textLines, int minLines, int maxLines);

// ---- Dropdown field ----------------------------------------------------------

// One choice of a dropdown: the value it stands for and the text it shows.
struct DropdownItem {
    QVariant value;
    QString label;
};

// One entry the dropdown shows. `known` is false for the entry made for a
// value that is none of the items.
struct DropdownEntry {
    QVariant value;
    QString label;
    bool known = true;
    bool operator==(const DropdownEntry &o) const {
        return value == o.value && label == o.label && known == o.known;
    }
};

// A value that chooses nothing: none, undefined, null or an empty text.
bool isEmptyChoice(const QVariant &value);

// Two values name the same choice: numbers by value (7 and 7.0), anything
// else as equal variants ("7" is not 7).
bool sameChoice(const QVariant &a, const QVariant &b);

// The items as the dropdown shows them for `value`: the items in their order;
// when `value` chooses something that is none of them, the dropdown keeps it
// and shows it first, labelled `unknownLabel` (the value's own text when that
// is empty), so that a stored value is shown and not silently replaced.
QList<DropdownEntry> dropdownEntries(const QList<DropdownItem> &items, const QVariant &value,
                                     const QString &unknownLabel = {});

// The entry of `entries` that shows `value`. A value that chooses nothing
// shows the entry standing for no choice (one whose value is empty too), or
// none (-1) when there is no such entry.
int dropdownIndex(const QList<DropdownEntry> &entries, const QVariant &value);

// The items of a list model of choices (a ChoiceListModel, or any model with
// the roles "value" and "label"): a model without labels shows each value's
// text, one without values offers its labels as the values.
QList<DropdownItem> dropdownItemsFrom(const QAbstractItemModel *model);

// The entries of a dropdown field, as a list model with the roles `value`,
// `label` and `known`, rebuilt whenever its choices or its value change.
class KestrinDropdownModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QString unknownLabel READ unknownLabel WRITE setUnknownLabel NOTIFY unknownLabelChanged)
    Q_PROPERTY(int count READ count NOTIFY entriesChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY entriesChanged)
    Q_PROPERTY(QString currentLabel READ currentLabel NOTIFY entriesChanged)

public:
    enum Role { ValueRole = Qt::UserRole + 1, LabelRole, KnownRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The choices shown (not owned).
    QAbstractItemModel *source() const { return m_source; }
    void setSource(QAbstractItemModel *source);
    QVariant value() const { return m_value; }
    void setValue(const QVariant &value);
    QString unknownLabel() const { return m_unknownLabel; }
    void setUnknownLabel(const QString &label);

    int count() const { return int(m_entries.size()); }
    int currentIndex() const { return dropdownIndex(m_entries, m_value); }
    QString currentLabel() const;
    const QList<DropdownEntry> &entries() const { return m_entries; }

    // The value of the entry at `row` (none outside the list).
    Q_INVOKABLE QVariant valueAt(int row) const;

signals:
    void sourceChanged();
    void valueChanged();
    void unknownLabelChanged();
    void entriesChanged();

private:
    void rebuild();

    QAbstractItemModel *m_source = nullptr;
    QVariant m_value;
    QString m_unknownLabel;
    QList<DropdownEntry> m_entries;
};

// ---- Clipboard ---------------------------------------------------------------

// Puts `text` on the system clipboard. False when the application has no
// clipboard (no GUI application is running).
bool copyToClipboard(const QString &text);
// The text on the system clipboard ("" without one).
QString clipboardText();

// The rules above for QML (singleton `KestrinFieldRules` of Kestrin.Shared).
class KestrinFieldRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE bool labelFloats(bool focused, bool hasText) const { return kestrin::labelFloats(focused, hasText); }
    Q_INVOKABLE bool showsHint(bool hasLabel, bool focused, bool hasText) const {
        return kestrin::showsHint(hasLabel, focused, hasText);
    }
    Q_INVOKABLE bool showsClearButton(const QString &text) const { return kestrin::showsClearButton(text); }
    Q_INVOKABLE int visibleLines(int textLines, int minLines, int maxLines) const {
        return kestrin::visibleLines(textLines, minLines, maxLines);
    }
    // The border's width for the theme's widths; its colour through borderTone
    // (0 none, 1 focus, 2 error).
    Q_INVOKABLE qreal borderWidth(bool focused, bool hasError, qreal focusedWidth, qreal errorWidth,
                                  qreal focusedErrorWidth) const {
        return fieldBorder(focused, hasError, {focusedWidth, errorWidth, focusedErrorWidth}).width;
    }
    Q_INVOKABLE int borderTone(bool focused, bool hasError) const {
        return int(fieldBorder(focused, hasError).tone);
    }
    // Copies `text` to the system clipboard; true when it is there.
    Q_INVOKABLE bool copy(const QString &text) const { return copyToClipboard(text); }
};

} // namespace kestrin
