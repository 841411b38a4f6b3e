#include "calendar_providers.h"

#include "data/repositories/calendar_events_repository.h"

namespace kestrin {

namespace {

QCoro::Task<QList<StaffBirthday>> loadStaffBirthdays(Ref ref, QString schoolId) {
    if (schoolId.isEmpty())
        co_return QList<StaffBirthday>{};
    const std::shared_ptr<CalendarEventsRepository> repo = ref.read(calendarEventsRepositoryProvider);
    auto task = repo->fetchStaffBirthdays(schoolId);
    co_return co_await task;
}

} // namespace

const Family<FutureProvider<QList<StaffBirthday>>, QString> staffBirthdaysProvider =
    futureFamily<QList<StaffBirthday>, QString>("staffBirthdaysProvider", &loadStaffBirthdays);

} // namespace kestrin
