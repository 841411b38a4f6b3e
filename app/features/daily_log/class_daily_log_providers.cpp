#include "class_daily_log_providers.h"

#include "core/sync/reconnect_refresh.h"
#include "data/repositories/daily_log_repository.h"
#include "features/auth/signed_in_user.h"

namespace kestrin {

namespace {

QCoro::Task<QList<DailyLog>> readLogs(std::shared_ptr<DailyLogRepository> repo, QString classId, QDate date) {
    auto task = repo->getLogsForClass(classId, date);
    co_return co_await task;
}

// The outcome of a read as the state a provider holds: its logs, or the
// error it failed with (a backend failure the cache could not answer, a row
// that does not build, a store that cannot be read).
QCoro::Task<AsyncValue<QList<DailyLog>>> settle(QCoro::Task<QList<DailyLog>> read) {
    std::exception_ptr failure;
    try {
        QList<DailyLog> logs = co_await read;
        co_return AsyncValue<QList<DailyLog>>::data(std::move(logs));
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    co_return AsyncValue<QList<DailyLog>>::error(failure);
}

QCoro::Task<QList<DailyLog>> readWith(Ref ref, QString classId, QDate date) {
    std::shared_ptr<DailyLogRepository> repo = ref.read(dailyLogRepositoryProvider);
    auto task = readLogs(std::move(repo), classId, date);
    co_return co_await task;
}

} // namespace

QCoro::Task<QList<DailyLog>> ClassDailyLogNotifier::build() {
    ++m_request;
    // Another user (or none) than the one who loaded the logs: they are
    // dropped, and their class and day are not read again.
    ref().listen(currentUserProvider, [this](const AsyncValue<MaybeUser> *, const AsyncValue<MaybeUser> &next) {
        if (next.isLoading() && !next.hasValue())
            return;
        if (m_userId && signedInUserIdOf(next) != m_userId)
            forgetUser();
    });
    if (!m_classId || !m_date)
        return []() -> QCoro::Task<QList<DailyLog>> { co_return QList<DailyLog>{}; }();
    return readLogs(ref().read(dailyLogRepositoryProvider), *m_classId, *m_date);
}

void ClassDailyLogNotifier::forgetUser() {
    m_classId.reset();
    m_date.reset();
    m_userId.reset();
    ++m_request; // a read still under way is not this state's any more
    setState(AsyncValue<QList<DailyLog>>::data({}));
}

QCoro::Task<void> ClassDailyLogNotifier::load(QString classId, QDate date) {
    m_classId = classId;
    m_date = date;
    m_userId = signedInUserIdOf(ref().read(currentUserProvider));
    const quint64 request = ++m_request;
    // Outlives this notifier: tells whether its provider is still there (and
    // not rebuilt) once the read is done.
    const Ref owner = ref();
    // The list held is the previous class's or day's: it must not pass for this one.
    setState(AsyncValue<QList<DailyLog>>::loading());
    auto read = settle(readWith(owner, classId, date));
    AsyncValue<QList<DailyLog>> next = co_await read;
    // A later load (or rebuild) has been asked for meanwhile, or the provider
    // is gone: the answer is not this provider's state any more.
    if (!owner.mounted() || request != m_request)
        co_return;
    setState(std::move(next));
}

const AsyncNotifierProvider<ClassDailyLogNotifier> classDailyLogNotifierProvider("classDailyLogNotifierProvider");
static const RefreshOnReconnect classDailyLogNotifierOnReconnect(classDailyLogNotifierProvider);

} // namespace kestrin
