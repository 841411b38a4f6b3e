#pragma once

// Dates written with a pattern (ICU's pattern letters: "EEEE, d MMMM",
// "d MMM yyyy, HH:mm") in local time. Two kinds of date text exist: those
// in the active language (English or Afrikaans day and month names), and
// those written with no language at all, which read as US English in both
// languages.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kestrin {

// `moment` in local time with `pattern`, in the language of `locale`
// ("af", "en", "en_US", …).
QString formatDateTime(const QDateTime &moment, const QString &pattern, const QString &locale);
// A calendar day (its local noon) with `pattern`.
QString formatDate(const QDate &date, const QString &pattern, const QString &locale);

// The same in the active language: "af" or "en", as the app's localisation names it.
inline QString formatInLanguage(const QDateTime &moment, const QString &pattern, const QString &language) {
    return formatDateTime(moment, pattern, language);
}
inline QString formatInLanguage(const QDate &date, const QString &pattern, const QString &language) {
    return formatDate(date, pattern, language);
}

// With no language given: US English whatever the active language.
inline QString formatUs(const QDateTime &moment, const QString &pattern) {
    return formatDateTime(moment, pattern, QStringLiteral("en_US"));
}
inline QString formatUs(const QDate &date, const QString &pattern) {
    return formatDate(date, pattern, QStringLiteral("en_US"));
}

} // namespace kestrin
