#pragma once

// Calendar days as the app and the backend exchange them: local dates
// written "yyyy-MM-dd", Monday-based weeks, whole months, and birthdays.

#include <QDate>
#include <QString>

#include <optional>

namespace kestrin {

// "yyyy-MM-dd" of a local date ("" for an invalid date).
QString dateKey(const QDate &date);
// A date read from the first ten characters of stored text ("2026-03-02",
// "2026-03-02T09:30:00+00:00"); none when they are no date.
std::optional<QDate> dateFromKey(const QString &text);

// The Monday of the week `date` lies in (the date minus its weekday less one day).
QDate weekStart(const QDate &date);

// The first and last day of a month.
struct MonthRange {
    QDate first;
    QDate last;
    QString firstKey() const { return dateKey(first); }
    QString lastKey() const { return dateKey(last); }
    bool contains(const QDate &date) const { return date >= first && date <= last; }
};
MonthRange monthRange(int year, int month);
inline MonthRange monthRange(const QDate &date) { return monthRange(date.year(), date.month()); }

// The birthday of someone born on `birth` in `year`: the same month and day,
// by ordinary date arithmetic, so 29 February falls on 1 March in a year
// without it.
QDate birthdayInYear(const QDate &birth, int year);

} // namespace kestrin
