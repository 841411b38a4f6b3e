#pragma once

#include "data/models/calendar_event.h"
#include "data/models/daily_log.h"
#include "state/provider.h"

#include <QDate>
#include <QList>
#include <QString>

#include <tuple>

namespace kestrin {

// The staff birthdays of a school (the active staff whose profile has a date
// of birth); empty for an empty school id or when the backend cannot be
// reached. Kept until invalidated: the profile invalidates the user's school
// after a date of birth was saved.
extern const Family<FutureProvider<QList<StaffBirthday>>, QString> staffBirthdaysProvider;

// The calendar's month data. Each key keeps its result until it is
// invalidated (the events of the month on show after a write).

struct MonthEventsKey {
    int month = 1; // 1-12
    QString schoolId;
    int year = 0;
    bool operator<(const MonthEventsKey &o) const {
        return std::tie(year, month, schoolId) < std::tie(o.year, o.month, o.schoolId);
    }
    bool operator==(const MonthEventsKey &) const = default;
    QString toString() const { return QStringLiteral("%1-%2 %3").arg(year).arg(month).arg(schoolId); }
};
// The events that overlap the month followed by the school's yearly events
// of that month; empty for an empty school id.
extern const Family<FutureProvider<QList<CalendarEvent>>, MonthEventsKey> monthEventsProvider;

struct MonthLogsKey {
    QString classId;
    QDate month; // the first day of the month
    bool operator<(const MonthLogsKey &o) const { return std::tie(classId, month) < std::tie(o.classId, o.month); }
    bool operator==(const MonthLogsKey &) const = default;
    QString toString() const { return classId + QLatin1Char(' ') + month.toString(Qt::ISODate); }
};
// A class's care logs of a month (without their entries); no cache: a failed
// read is the provider's error.
extern const Family<FutureProvider<QList<DailyLog>>, MonthLogsKey> monthLogsProvider;

// The birthdays of a class's active children; empty for an empty class id.
extern const Family<FutureProvider<QList<ChildBirthday>>, QString> classBirthdaysProvider;

} // namespace kestrin
