#pragma once

// The demo school is open Monday to Friday: the day a test's care logs are
// written for when it runs at a weekend.

#include <QDate>

namespace kestrin::test {

inline QDate schoolDayAtOrBefore(QDate day) {
    while (day.dayOfWeek() > 5)
        day = day.addDays(-1);
    return day;
}

} // namespace kestrin::test
