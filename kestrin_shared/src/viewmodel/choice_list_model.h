#pragma once

// The choices of a dropdown as QML sees them: one row per choice with the
// roles `value` (what the form stores: an id, a number, "" for none) and
// `label` (the text shown). A view model owns one per list it offers and
// fills it from C++; KestrinDropdownField takes it as its `model`.
//
//   ChoiceListModel m_classChoices;
//   m_classChoices.setChoices({{QString(), tr("No specific class")}, {c.id, c.name}});
//
//   KestrinDropdownField { model: vm.classChoices; value: vm.classId }

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

namespace kestrin {

// One choice: the value it stands for and the text it shows.
struct Choice {
    QVariant value;
    QString label;
    bool operator==(const Choice &o) const { return value == o.value && label == o.label; }
};

class ChoiceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by view models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ValueRole = Qt::UserRole + 1, LabelRole };

    explicit ChoiceListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_choices.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_choices.size()); }
    const QList<Choice> &choices() const { return m_choices; }
    const Choice &at(int row) const { return m_choices.at(row); }

    // Shows `choices` in their order. Nothing changes for the same list; a
    // list of the same length changes its rows in place, another is reset.
    void setChoices(const QList<Choice> &choices);
    void clear() { setChoices({}); }

    // The value and the label at `row` (none outside the list).
    Q_INVOKABLE QVariant valueAt(int row) const;
    Q_INVOKABLE QString labelAt(int row) const;
    // The row of the choice with `value`, or -1.
    Q_INVOKABLE int indexOfValue(const QVariant &value) const;

signals:
    void countChanged();

private:
    QList<Choice> m_choices;
};

} // namespace kestrin
