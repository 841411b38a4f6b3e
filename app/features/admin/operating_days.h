#pragma once

// The operating-days card of the school settings: a toggled weekday writes
// the school's whole settings object back with operating_days replaced.

#include "state/provider.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

namespace kestrin {

// The settings object to write: `settings` (an object, or null for none)
// with "operating_days" replaced by `days` in ascending order and every other
// key kept.
nlohmann::ordered_json settingsWithOperatingDays(const nlohmann::ordered_json &settings, const QSet<int> &days);

// The new set after a tap on `weekday` (1 Monday … 7 Sunday).
QSet<int> toggledOperatingDay(QSet<int> days, int weekday);

// Updates schools.settings of the school, then reloads the school's modules.
// A failed update reaches the caller.
QCoro::Task<void> saveOperatingDays(ProviderContainer *container, QString schoolId, nlohmann::ordered_json settings,
                                    QSet<int> days);

} // namespace kestrin
