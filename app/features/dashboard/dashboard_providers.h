#pragma once

#include "data/repositories/dashboard_repository.h"
#include "state/provider.h"

namespace kestrin {

// Today's figures of the user's first school (class-scoped staff: their class).
extern const FutureProvider<AttendanceSummary> dashboardAttendanceProvider;
extern const FutureProvider<int> dashboardIncidentCountProvider;
extern const FutureProvider<int> dashboardUnreadProvider;
extern const FutureProvider<int> dashboardChildrenCountProvider;

} // namespace kestrin
