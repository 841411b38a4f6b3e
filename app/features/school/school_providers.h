#pragma once

// The school of the signed-in user: its modules and operating days, and its
// holidays of the current year. Both providers load again whenever the
// current user loads again, are dropped when nobody watches them, and never
// fail: whatever goes wrong gives the defaults.

#include "features/school/school_modules.h"
#include "state/provider.h"

#include <QSet>
#include <QString>

namespace kestrin {

// The school's modules; the default modules without a user or a role, without
// a school row, with unreadable settings or when the backend cannot be read.
extern const FutureProvider<SchoolModules> schoolModulesProvider;

// The day keys (see holidayDayKey) of the school's holidays that overlap the
// current year, including their days outside it; empty on any failure.
extern const FutureProvider<QSet<QString>> schoolHolidaysProvider;

} // namespace kestrin
