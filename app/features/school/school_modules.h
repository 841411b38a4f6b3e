#pragma once

// What a school switches on, the weekdays it operates on and its holidays,
// read from the `settings` column of its `schools` row and from its holiday
// events in the calendar, for the school of the signed-in user.

#include "state/provider.h"

#include <QDate>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace kestrin {

// A value in `schools.settings` whose JSON type is not the one it must have.
class SchoolSettingsTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The feature areas a school has switched on and its operating weekdays
// (1 Monday to 7 Sunday).
struct SchoolModules {
    bool billing = false;
    bool messages = false;
    bool supplyRequests = false;
    bool photos = true;
    QSet<int> operatingDays = {1, 2, 3, 4, 5};

    // `settings` is the decoded settings object; null stands for none. Absent
    // (or null) values take their defaults: billing, messages and supply
    // requests off, photos on, Monday to Friday. Throws SchoolSettingsTypeError
    // when a present value has another JSON type (settings or `modules` not an
    // object, a switch not a boolean, `operating_days` not an array of integers).
    static SchoolModules fromSettings(const nlohmann::ordered_json &settings);

    // The modules used wherever the school's own are missing or unreadable.
    static const SchoolModules &defaults();

    bool isOperatingDay(const QDate &date) const { return date.isValid() && operatingDays.contains(date.dayOfWeek()); }

    bool operator==(const SchoolModules &) const = default;
};

// The key of a day in a holiday set: year, month and day as "2025-05-05".
QString holidayDayKey(const QDate &date);

// True when the school operates on the date's weekday and the date is no holiday.
bool isSchoolDay(const QDate &date, const SchoolModules &modules, const QSet<QString> &holidays);

// Adds the key of every day from `startDate` to `endDate` (ISO 8601 texts,
// both included) to `keys`. Days are counted on the calendar, so a span across
// a daylight-saving change keeps each of its days. Throws std::invalid_argument
// when a text is not an ISO 8601 date or date-time.
void addHolidayDays(QSet<QString> &keys, const QString &startDate, const QString &endDate);

// The day keys of `calendar_events` rows with "start_date" and "end_date".
// Throws when a row lacks a date or its date does not parse.
QSet<QString> holidayDaysOf(const nlohmann::ordered_json &rows);

// Both providers load again whenever the current user loads again, are dropped
// when nobody watches them, and never fail: whatever goes wrong gives the
// defaults.

// The school's modules; the default modules without a user or a role, without
// a school row, with unreadable settings or when the backend cannot be read.
extern const FutureProvider<SchoolModules> schoolModulesProvider;

// The day keys (see holidayDayKey) of the school's holidays that overlap the
// current year, including their days outside it; empty on any failure.
extern const FutureProvider<QSet<QString>> schoolHolidaysProvider;

} // namespace kestrin
