/*
 * Decides how a chip looks from its kind and state, and edits the value lists behind chips that
 * toggle. lookOf holds the rules and depends on its arguments alone; look wraps it for QML,
 * turning loose integers into enums and the result into a map of plain values.
 */
#include "chip_logic.h"

namespace kestrin {

KestrinChips::Look KestrinChips::lookOf(Kind kind, bool selected, SelectedStyle style, bool tintedAtRest) {
    Look look;
    look.deleteCross = kind == Input;
    look.interactive = kind != Status;
    if (kind == Status) {
        // A pill: the accent on its tint, never selected.
        look.fill = TintFill;
        look.border = NoBorder;
        look.label = AccentLabel;
        look.bold = true;
        return look;
    }
    look.checkMark = kind == Filter && selected;
    if (selected) {
        look.bold = true;
        if (style == Filled) {
            look.fill = AccentFill;
            look.border = NoBorder;
            look.label = OnAccentLabel;
        } else {
            look.fill = TintFill;
            look.border = AccentBorder;
            look.label = AccentLabel;
        }
    } else if (tintedAtRest) {
        // Same colours as a selected Tinted chip, so the bold label is what sets the selected one
        // apart.
        look.fill = TintFill;
        look.border = AccentBorder;
        look.label = AccentLabel;
    }
    return look;
}

QStringList KestrinChips::toggledIn(const QStringList &selection, const QString &value) {
    QStringList out = selection;
    // Removing takes out duplicates too: toggling b in a, b, b leaves a.
    if (out.contains(value))
        out.removeAll(value);
    else
        out << value;
    return out;
}

QVariantMap KestrinChips::look(int kind, bool selected, int style, bool tintedAtRest) const {
    // QML passes the kind as a bare number; one outside the range, such as 7, becomes Choice. The
    // test needs Choice first and Status last in the enum.
    const Kind k = kind >= Choice && kind <= Status ? static_cast<Kind>(kind) : Choice;
    const Look l = lookOf(k, selected, style == Filled ? Filled : Tinted, tintedAtRest);
    return {
        {QStringLiteral("fill"), int(l.fill)},
        {QStringLiteral("border"), int(l.border)},
        {QStringLiteral("label"), int(l.label)},
        {QStringLiteral("bold"), l.bold},
        {QStringLiteral("checkMark"), l.checkMark},
        {QStringLiteral("deleteCross"), l.deleteCross},
        {QStringLiteral("interactive"), l.interactive},
    };
}

} // namespace kestrin

#include "moc_chip_logic.cpp"
