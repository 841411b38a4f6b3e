/*
 * Loads and saves one class's record for the week in m_week. Stepping to another week sets m_week,
 * shows loading and invalidates the provider, so that build() runs again for the new week. A save
 * works beside that cycle: it publishes the stored record itself, without a rebuild, after
 * checking that its week is still the one on show.
 */
#include "weekly_content_providers.h"

#include "data/repositories/weekly_content_repository.h"
#include "support/clock.h"

namespace kestrin {

QCoro::Task<std::optional<WeeklyContent>> WeeklyContentNotifier::build() {
    // Only without a week yet: a rebuild after loadWeek() must keep the week that was stepped to.
    if (!m_week.isValid())
        m_week = weekStartOf(ref().read(clockProvider)->today());
    // A build reads the week on show when it starts; a later step rebuilds,
    // and the container drops what this build answers then.
    const std::shared_ptr<WeeklyContentRepository> repo = ref().read(weeklyContentRepositoryProvider);
    auto read = repo->getWeeklyContent(m_classId, m_week);
    co_return co_await read;
}

void WeeklyContentNotifier::loadWeek(QDate date) {
    m_week = weekStartOf(date);
    setState(AsyncValue<std::optional<WeeklyContent>>::loading());
    ref().invalidateSelf();
}

QCoro::Task<WeeklyContent> WeeklyContentNotifier::save(WeeklyContent content) {
    const QDate week = m_week.isValid() ? m_week : content.weekStart;
    content.weekStart = week;
    const std::shared_ptr<WeeklyContentRepository> repo = ref().read(weeklyContentRepositoryProvider);
    // This copy of the flag outlives the notifier, which may be destroyed while the write runs.
    const std::shared_ptr<bool> alive = m_alive;
    auto write = repo->saveWeeklyContent(content);
    const WeeklyContent stored = co_await write;
    // The flag is tested first: once it is false, the members after it no longer exist.
    if (*alive && m_week == week && stored.weekStart == week && stored.classId == m_classId)
        setState(AsyncValue<std::optional<WeeklyContent>>::data(stored));
    co_return stored;
}

const Family<AsyncNotifierProvider<WeeklyContentNotifier>, QString> weeklyContentNotifierProvider(
    "weeklyContentNotifierProvider", [](const QString &classId, const std::string &name, const FamilyBase *family) {
        return std::make_unique<AsyncNotifierProvider<WeeklyContentNotifier>>(
            name, [classId] { return std::make_unique<WeeklyContentNotifier>(classId); }, /*autoDispose=*/true, family);
    });

} // namespace kestrin
