#pragma once

// The school's switched-on feature areas and operating weekdays (from the
// JSON column settings of its row in schools), its holidays of the current
// year, and whether a day is a school day.

#include "features/auth/auth_providers.h"
#include "state/provider.h"

#include <QDate>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrin {

struct SchoolModules {
    bool billing = false;
    bool messages = false;
    bool supplyRequests = false;
    bool photos = true;
    QSet<int> operatingDays{1, 2, 3, 4, 5}; // 1 Monday … 7 Sunday

    // Reads settings (an object, or null / absent). A present value of
    // another JSON type than expected throws std::invalid_argument.
    static SchoolModules fromSettings(const std::optional<nlohmann::ordered_json> &settings);
    // Billing, messages and supply requests off, photos on, Monday to Friday.
    static const SchoolModules &defaults();

    bool isOperatingDay(const QDate &date) const { return operatingDays.contains(date.dayOfWeek()); }
    bool operator==(const SchoolModules &) const = default;
};

// "2025-05-05": the year as a plain number, month and day with two digits.
QString holidayDayKey(const QDate &date);
// The day keys from start to end, both included, stepping by calendar days.
QSet<QString> holidayDays(const QDate &start, const QDate &end);
bool isSchoolDay(const QDate &date, const SchoolModules &modules, const QSet<QString> &holidays);

// The modules of the signed-in user's school; the defaults without one or
// on any failure. Never fails.
extern const FutureProvider<SchoolModules> schoolModulesProvider;
// The holiday days of that school that overlap the current year; empty
// without a school or on any failure. Never fails.
extern const FutureProvider<QSet<QString>> schoolHolidaysProvider;

} // namespace kestrin
