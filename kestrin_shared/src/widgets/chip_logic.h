#pragma once

// The chip family's rules: how a chip of each kind looks at rest and when
// selected, and the ordered selections that filter chips edit.

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>

namespace kestrin {

class KestrinChips : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Choice: one of a row is selected (tap selects). Filter: each toggles
    // on its own and shows a check mark when on. Input: an entry of a list,
    // with a cross that removes it. Status: a pill that only tells.
    enum Kind { Choice, Filter, Input, Status };
    Q_ENUM(Kind)
    // How a selected chip shows its accent: tinted fill with an accent
    // border and label, or a solid accent fill with the on-accent label.
    enum SelectedStyle { Tinted, Filled };
    Q_ENUM(SelectedStyle)
    enum Fill { NeutralFill, TintFill, AccentFill };
    Q_ENUM(Fill)
    enum Border { NoBorder, NeutralBorder, AccentBorder };
    Q_ENUM(Border)
    enum Label { NeutralLabel, AccentLabel, OnAccentLabel };
    Q_ENUM(Label)

    struct Look {
        Fill fill = NeutralFill;
        Border border = NeutralBorder;
        Label label = NeutralLabel;
        bool bold = false;
        bool checkMark = false;   // before the label
        bool deleteCross = false; // after the label
        bool interactive = true;  // takes taps, focus and the hand cursor
        bool operator==(const Look &) const = default;
    };

    // The look of a chip. `tintedAtRest` draws an unselected chip in its
    // accent's tint (chips that each carry their own colour).
    static Look lookOf(Kind kind, bool selected, SelectedStyle style, bool tintedAtRest);
    // `selection` with `value` added at the end, or removed when it is there.
    static QStringList toggledIn(const QStringList &selection, const QString &value);

    // For QML: the look as a map (fill, border, label, bold, checkMark,
    // deleteCross, interactive) and the toggled selection.
    Q_INVOKABLE QVariantMap look(int kind, bool selected, int style, bool tintedAtRest) const;
    Q_INVOKABLE QStringList toggled(const QStringList &selection, const QString &value) const {
        return toggledIn(selection, value);
    }
};

} // namespace kestrin
