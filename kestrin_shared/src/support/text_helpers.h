#pragma once

// Small text rules that many screens share.

#include <QString>

#include <optional>

namespace kestrin {

// The text without blanks around it; none when nothing else is left (a
// field whose blank value is stored as null).
std::optional<QString> trimOrNull(const QString &text);
std::optional<QString> trimOrNull(const std::optional<QString> &text);

// The first character upper-cased, the rest as it is ("male" → "Male"); an
// empty text stays empty. A character outside the basic plane counts as one.
QString capitaliseFirst(const QString &text);

// The first character upper-cased, or `fallback` for an empty text (the
// letter of an avatar or a badge: "?" or "F").
QString initialOr(const QString &text, const QString &fallback = QStringLiteral("?"));

// Names in lower case compared code unit by code unit: negative, 0 or
// positive as `a` sorts before, with or after `b`. The order of the lists of
// children and staff.
int compareNamesLowerCase(const QString &a, const QString &b);
inline bool nameLessLowerCase(const QString &a, const QString &b) { return compareNamesLowerCase(a, b) < 0; }

} // namespace kestrin
