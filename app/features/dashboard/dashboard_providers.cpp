/*
 * Loads the attendance, incident, unread and children figures of the dashboard and registers what
 * makes them load again. Each load first awaits countScope for the school, class and user, then
 * asks the repository, and gives zero when there is no scope. The day and the signed-in user are
 * watched in that shared step, so a change of either reaches all four figures.
 */
#include "dashboard_providers.h"

#include "core/sync/reconnect_refresh.h"
#include "core/sync/write_refresh.h"
#include "features/billing/billing_providers.h"
#include "features/auth/signed_in_user.h"
#include "support/clock_tick.h"

namespace kestrin {

namespace {

// The school and (for class-scoped staff) class the counts are asked for;
// none without a user or a school role.
struct CountScope {
    QString schoolId;
    // None when scopedClassOf gives no class; passed on to the repository as it is.
    std::optional<QString> classId;
    // Used by the unread count alone, which passes it where the others pass the class.
    QString userId;
};

// The figures are today's: a new day of the app's clock reads them again.
QCoro::Task<std::optional<CountScope>> countScope(Ref ref) {
    // Watched before the wait, so that the dependency is there even when the load ends without a
    // user.
    ref.watch(todayProvider);
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    // The provider can be disposed of during the wait, so mounted() is asked after it. The loaders
    // use their ref again only when they get a scope, and so not after a disposal seen here.
    if (!user || !user->schoolId() || !ref.mounted())
        co_return std::nullopt;
    co_return CountScope{*user->schoolId(), scopedClassOf(*user), user->authUser.id()};
}

QCoro::Task<AttendanceSummary> loadAttendance(Ref ref) {
    auto scopeTask = countScope(ref);
    const std::optional<CountScope> scope = co_await scopeTask;
    if (!scope)
        co_return AttendanceSummary::kZero;
    // This pointer and the scope are locals of the coroutine, so both stay alive while the query
    // is suspended.
    const std::shared_ptr<DashboardRepository> repo = ref.read(dashboardRepositoryProvider);
    auto task = repo->getTodayAttendance(scope->schoolId, scope->classId);
    co_return co_await task;
}

QCoro::Task<int> loadIncidentCount(Ref ref) {
    auto scopeTask = countScope(ref);
    const std::optional<CountScope> scope = co_await scopeTask;
    // Zero is a known figure here: the card shows 0 and not the dash it keeps for a count that has
    // not been read.
    if (!scope)
        co_return 0;
    const std::shared_ptr<DashboardRepository> repo = ref.read(dashboardRepositoryProvider);
    auto task = repo->getTodayIncidentCount(scope->schoolId, scope->classId);
    co_return co_await task;
}

// Unread messages are counted over the whole school, whatever the role.
QCoro::Task<int> loadUnread(Ref ref) {
    auto scopeTask = countScope(ref);
    const std::optional<CountScope> scope = co_await scopeTask;
    if (!scope)
        co_return 0;
    const std::shared_ptr<DashboardRepository> repo = ref.read(dashboardRepositoryProvider);
    auto task = repo->getUnreadMessageCount(scope->schoolId, scope->userId);
    co_return co_await task;
}

// The shared scope step makes a new day read this count again too.
QCoro::Task<int> loadChildrenCount(Ref ref) {
    auto scopeTask = countScope(ref);
    const std::optional<CountScope> scope = co_await scopeTask;
    if (!scope)
        co_return 0;
    const std::shared_ptr<DashboardRepository> repo = ref.read(dashboardRepositoryProvider);
    auto task = repo->getChildrenCount(scope->schoolId, scope->classId);
    co_return co_await task;
}

} // namespace

// Objects in one source file are constructed from top to bottom, so each provider must stand above
// the two registrations that take it. Those are never named again; constructing them is their
// whole use.
const FutureProvider<AttendanceSummary> dashboardAttendanceProvider("dashboardAttendanceProvider", &loadAttendance,
                                                                    /*autoDispose=*/true);
static const RefreshOnReconnect dashboardAttendanceOnReconnect(dashboardAttendanceProvider);
// The total is of active children, so a write to children can move this figure as much as one to
// the logs.
static const RefreshAfterWrite dashboardAttendanceAfterWrite(dashboardAttendanceProvider, {"daily_logs", "children"});
const FutureProvider<int> dashboardIncidentCountProvider("dashboardIncidentCountProvider", &loadIncidentCount,
                                                         /*autoDispose=*/true);
static const RefreshOnReconnect dashboardIncidentCountOnReconnect(dashboardIncidentCountProvider);
static const RefreshAfterWrite dashboardIncidentCountAfterWrite(dashboardIncidentCountProvider, {"incidents"});
const FutureProvider<int> dashboardUnreadProvider("dashboardUnreadProvider", &loadUnread, /*autoDispose=*/true);
static const RefreshOnReconnect dashboardUnreadOnReconnect(dashboardUnreadProvider);
static const RefreshAfterWrite dashboardUnreadAfterWrite(dashboardUnreadProvider, {"messages"});
const FutureProvider<int> dashboardChildrenCountProvider("dashboardChildrenCountProvider", &loadChildrenCount,
                                                         /*autoDispose=*/true);
static const RefreshOnReconnect dashboardChildrenCountOnReconnect(dashboardChildrenCountProvider);
static const RefreshAfterWrite dashboardChildrenCountAfterWrite(dashboardChildrenCountProvider, {"children"});

// Being a reference, it has the address of billingSummaryProvider itself, and that is what
// refreshOrder hands out. No refresh on reconnect or after a write is registered for it here.
const FutureProvider<billing::BillingSummary> &dashboardBillingSummaryProvider = billingSummaryProvider;

} // namespace kestrin
