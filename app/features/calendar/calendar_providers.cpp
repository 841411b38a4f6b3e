/*
 * Loads the calendar's data: staff birthdays by school, events by school and month, care logs by
 * class and month, and children's birthdays by class. The loaders are coroutines that answer an
 * empty school or class id with an empty list; apart from the staff one they first wait for the
 * signed-in user and need one. Events and birthdays come through the repository and pass on
 * whether the answer was a cached copy, while the logs are queried directly. The provider families
 * at the end hold the loaders' results by key.
 */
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
    auto task = repo->readStaffBirthdays(schoolId);
    repo::Fetched<QList<StaffBirthday>> fetched = co_await task;
    ref.markFromCache(fetched.fromCache());
    // value is a member of a local, which co_return would copy without std::move.
    co_return std::move(fetched.value);
}

QCoro::Task<QList<CalendarEvent>> loadMonthEvents(Ref ref, MonthEventsKey key) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (key.schoolId.isEmpty() || !user)
        co_return QList<CalendarEvent>{};
    const std::shared_ptr<CalendarEventsRepository> repo = ref.read(calendarEventsRepositoryProvider);
    const calendar::MonthRange range = calendar::monthRange(key.year, key.month);
    // Both reads at once: a month the cache answered is on show by the time
    // the backend's late answer to it is reported (and read again).
    auto monthTask = repo->readEventsForSchool(range.from, key.schoolId, range.to);
    // Takes no month: the school's yearly events are read whole and mergeMonthEvents picks those
    // of key.month.
    auto yearlyTask = repo->readYearlyEvents(key.schoolId);
    const repo::Fetched<QList<CalendarEvent>> month = co_await monthTask;
    const repo::Fetched<QList<CalendarEvent>> yearly = co_await yearlyTask;
    // The month is the backend's only when both of its reads are.
    ref.markFromCache(month.fromCache() || yearly.fromCache());
    co_return calendar::mergeMonthEvents(month.value, yearly.value, key.month);
}

QCoro::Task<QList<DailyLog>> loadMonthLogs(Ref ref, MonthLogsKey key) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (key.classId.isEmpty() || !user)
        co_return QList<DailyLog>{};
    SupabaseClient *client = ref.read(supabaseClientProvider);
    // The range needs just the year and month of key.month, but the key compares the whole date,
    // so callers pass the first day; another day of the same month would be held as a separate
    // result.
    const calendar::MonthRange range = calendar::monthRange(key.month.year(), key.month.month());
    auto query = client->from(QStringLiteral("daily_logs"));
    // Both bounds are included, so logs of the month's last day count.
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
    auto task = repo->readBirthdaysForClass(classId);
    repo::Fetched<QList<ChildBirthday>> fetched = co_await task;
    ref.markFromCache(fetched.fromCache());
    co_return std::move(fetched.value);
}

} // namespace

const Family<FutureProvider<QList<StaffBirthday>>, QString> staffBirthdaysProvider =
    futureFamily<QList<StaffBirthday>, QString>("staffBirthdaysProvider", &loadStaffBirthdays);

const Family<FutureProvider<QList<CalendarEvent>>, MonthEventsKey> monthEventsProvider =
    futureFamily<QList<CalendarEvent>, MonthEventsKey>("monthEventsProvider", &loadMonthEvents);

// Has to stay above monthLogsAfterWrite, which takes it as an argument: namespace-scope objects of
// one file are initialised in order of definition.
const Family<FutureProvider<QList<DailyLog>>, MonthLogsKey> monthLogsProvider =
    futureFamily<QList<DailyLog>, MonthLogsKey>("monthLogsProvider", &loadMonthLogs);
// A register saved in this app shows on the month at once.
static const RefreshAfterWrite monthLogsAfterWrite(monthLogsProvider, {"daily_logs"});

const Family<FutureProvider<QList<ChildBirthday>>, QString> classBirthdaysProvider =
    futureFamily<QList<ChildBirthday>, QString>("classBirthdaysProvider", &loadClassBirthdays);

} // namespace kestrin
