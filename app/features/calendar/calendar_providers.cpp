#include "calendar_providers.h"

#include "calendar_decisions.h"

#include "core/backend/backend_client_provider.h"
#include "core/sync/write_refresh.h"
#include "data/repositories/calendar_events_repository.h"
#include "data/repositories/repository_support.h"
#include "features/auth/signed_in_user.h"

namespace kestrin {

namespace {

QCoro::Task<QList<StaffBirthday>> loadStaffBirthdays(Ref ref, QString schoolId) {
    if (schoolId.isEmpty())
        co_return QList<StaffBirthday>{};
    const std::shared_ptr<CalendarEventsRepository> repo = ref.read(calendarEventsRepositoryProvider);
    auto task = repo->fetchStaffBirthdays(schoolId);
    co_return co_await task;
}

QCoro::Task<QList<CalendarEvent>> loadMonthEvents(Ref ref, MonthEventsKey key) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (key.schoolId.isEmpty() || !user)
        co_return QList<CalendarEvent>{};
    const std::shared_ptr<CalendarEventsRepository> repo = ref.read(calendarEventsRepositoryProvider);
    const calendar::MonthRange range = calendar::monthRange(key.year, key.month);
    auto monthTask = repo->fetchEventsForSchool(range.from, key.schoolId, range.to);
    const QList<CalendarEvent> month = co_await monthTask;
    auto yearlyTask = repo->fetchYearlyEvents(key.schoolId);
    const QList<CalendarEvent> yearly = co_await yearlyTask;
    co_return calendar::mergeMonthEvents(month, yearly, key.month);
}

QCoro::Task<QList<DailyLog>> loadMonthLogs(Ref ref, MonthLogsKey key) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (key.classId.isEmpty() || !user)
        co_return QList<DailyLog>{};
    SupabaseClient *client = ref.read(supabaseClientProvider);
    const calendar::MonthRange range = calendar::monthRange(key.month.year(), key.month.month());
    auto query = client->from(QStringLiteral("daily_logs"));
    query.select().eq("class_id", key.classId).gte("log_date", range.from).lte("log_date", range.to);
    auto call = query.execute();
    const Json answer = co_await call;
    co_return repo::buildAll<DailyLog>(repo::rowsOf(answer));
}

QCoro::Task<QList<ChildBirthday>> loadClassBirthdays(Ref ref, QString classId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (classId.isEmpty() || !user)
        co_return QList<ChildBirthday>{};
    const std::shared_ptr<CalendarEventsRepository> repo = ref.read(calendarEventsRepositoryProvider);
    auto task = repo->fetchBirthdaysForClass(classId);
    co_return co_await task;
}

} // namespace

const Family<FutureProvider<QList<StaffBirthday>>, QString> staffBirthdaysProvider =
    futureFamily<QList<StaffBirthday>, QString>("staffBirthdaysProvider", &loadStaffBirthdays);

const Family<FutureProvider<QList<CalendarEvent>>, MonthEventsKey> monthEventsProvider =
    futureFamily<QList<CalendarEvent>, MonthEventsKey>("monthEventsProvider", &loadMonthEvents);

const Family<FutureProvider<QList<DailyLog>>, MonthLogsKey> monthLogsProvider =
    futureFamily<QList<DailyLog>, MonthLogsKey>("monthLogsProvider", &loadMonthLogs);
// A register saved in this app shows on the month at once.
static const RefreshAfterWrite monthLogsAfterWrite(monthLogsProvider, {"daily_logs"});

const Family<FutureProvider<QList<ChildBirthday>>, QString> classBirthdaysProvider =
    futureFamily<QList<ChildBirthday>, QString>("classBirthdaysProvider", &loadClassBirthdays);

} // namespace kestrin
