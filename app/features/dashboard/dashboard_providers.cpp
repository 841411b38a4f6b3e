#include "dashboard_providers.h"

namespace kestrin {

// The dashboard loads these with its screen; until then they are zero.
const FutureProvider<AttendanceSummary> dashboardAttendanceProvider(
    "dashboardAttendanceProvider", [](Ref) -> QCoro::Task<AttendanceSummary> { co_return AttendanceSummary{}; }, true);
const FutureProvider<int> dashboardIncidentCountProvider(
    "dashboardIncidentCountProvider", [](Ref) -> QCoro::Task<int> { co_return 0; }, true);
const FutureProvider<int> dashboardUnreadProvider("dashboardUnreadProvider",
                                                   [](Ref) -> QCoro::Task<int> { co_return 0; }, true);
const FutureProvider<int> dashboardChildrenCountProvider(
    "dashboardChildrenCountProvider", [](Ref) -> QCoro::Task<int> { co_return 0; }, true);

} // namespace kestrin
