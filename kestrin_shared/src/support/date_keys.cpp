#include "date_keys.h"

namespace kestrin {

QString dateKey(const QDate &date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

std::optional<QDate> dateFromKey(const QString &text) {
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QDate weekStart(const QDate &date) { return date.isValid() ? date.addDays(1 - date.dayOfWeek()) : date; }

MonthRange monthRange(int year, int month) {
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    return {first, first.addMonths(1).addDays(-1)};
}

QDate birthdayInYear(const QDate &birth, int year) {
    if (!birth.isValid())
        return {};
    // Day one of the birth month in that year, then the days after it: a day
    // the month lacks runs on into the next month.
    return QDate(year, birth.month(), 1).addDays(birth.day() - 1);
}

} // namespace kestrin
