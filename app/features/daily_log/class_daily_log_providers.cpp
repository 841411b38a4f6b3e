#include "class_daily_log_providers.h"

#include "core/sync/reconnect_refresh.h"
#include "data/repositories/daily_log_repository.h"

namespace kestrin {

namespace {

QCoro::Task<QList<DailyLog>> readLogs(std::shared_ptr<DailyLogRepository> repo, QString classId, QDate date) {
    auto task = repo->getLogsForClass(classId, date);
    co_return co_await task;
}

} // namespace

QCoro::Task<QList<DailyLog>> ClassDailyLogNotifier::build() {
    ++m_request;
    if (!m_classId || !m_date)
        return []() -> QCoro::Task<QList<DailyLog>> { co_return QList<DailyLog>{}; }();
    return readLogs(ref().read(dailyLogRepositoryProvider), *m_classId, *m_date);
}

QCoro::Task<void> ClassDailyLogNotifier::load(QString classId, QDate date) {
    m_classId = classId;
    m_date = date;
    const quint64 request = ++m_request;
    // The list held is the previous class's or day's: it must not pass for this one.
    setState(AsyncValue<QList<DailyLog>>::loading());
    std::shared_ptr<DailyLogRepository> repo = ref().read(dailyLogRepositoryProvider);
    AsyncValue<QList<DailyLog>> next = AsyncValue<QList<DailyLog>>::loading();
    try {
        auto task = readLogs(repo, classId, date);
        next = AsyncValue<QList<DailyLog>>::data(co_await task);
    } catch (...) {
        next = AsyncValue<QList<DailyLog>>::error(std::current_exception());
    }
    // A later load (or rebuild) has been asked for meanwhile: its answer wins.
    if (request == m_request)
        setState(std::move(next));
}

const AsyncNotifierProvider<ClassDailyLogNotifier> classDailyLogNotifierProvider("classDailyLogNotifierProvider");
static const RefreshOnReconnect classDailyLogNotifierOnReconnect(classDailyLogNotifierProvider);

} // namespace kestrin
