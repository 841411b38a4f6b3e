/*
 * Trims, capitalises and compares short texts, keeping no state; capitalising and taking an
 * initial share one measure of the first character.
 */
#include "text_helpers.h"

namespace kestrin {

std::optional<QString> trimOrNull(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> trimOrNull(const std::optional<QString> &text) {
    return text ? trimOrNull(*text) : std::nullopt;
}

// The length in UTF-16 units: 0 for an empty text, 2 for a surrogate pair, else 1, so a lone
// surrogate still counts as one.
static qsizetype firstCharacterLength(const QString &text) {
    if (text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return 2;
    return text.isEmpty() ? 0 : 1;
}

QString capitaliseFirst(const QString &text) {
    const qsizetype first = firstCharacterLength(text);
    if (first == 0)
        return text;
    // Upper-casing can lengthen the text: "ßa" gives "SSa".
    return text.left(first).toUpper() + text.mid(first);
}

QString initialOr(const QString &text, const QString &fallback) {
    const qsizetype first = firstCharacterLength(text);
    return first == 0 ? fallback : text.left(first).toUpper();
}

int compareNamesLowerCase(const QString &a, const QString &b) {
    // QString's own comparison is by UTF-16 code unit, whatever the locale.
    return QString::compare(a.toLower(), b.toLower(), Qt::CaseSensitive);
}

} // namespace kestrin
