#include "class_daily_log_providers.h"

#include "core/sync/reconnect_refresh.h"
#include "core/sync/write_refresh.h"
#include "data/repositories/daily_log_repository.h"
#include "features/auth/signed_in_user.h"

#include <stdexcept>

namespace kestrin {

namespace {

using FetchedLogs = repo::Fetched<QList<DailyLog>>;

QCoro::Task<FetchedLogs> readLogs(std::shared_ptr<DailyLogRepository> repo, QString classId, QDate date) {
    auto task = repo->fetchLogsForClass(classId, date);
    co_return co_await task;
}

// The outcome of a read as the state a provider holds: its logs (marked when
// the local cache answered them), or the error it failed with (a backend
// failure the cache could not answer, a row that does not build, a store
// that cannot be read).
QCoro::Task<AsyncValue<QList<DailyLog>>> settle(QCoro::Task<FetchedLogs> read) {
    std::exception_ptr failure;
    try {
        FetchedLogs logs = co_await read;
        co_return AsyncValue<QList<DailyLog>>::data(std::move(logs.value), logs.fromCache());
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    co_return AsyncValue<QList<DailyLog>>::error(failure);
}

QCoro::Task<FetchedLogs> readWith(Ref ref, QString classId, QDate date) {
    std::shared_ptr<DailyLogRepository> repo = ref.read(dailyLogRepositoryProvider);
    auto task = readLogs(std::move(repo), classId, date);
    co_return co_await task;
}

QCoro::Task<QList<DailyLog>> loadClassLogs(Ref ref, ClassDay day) {
    auto userTask = watchSignedInUser(ref);
    co_await userTask;
    auto task = readWith(ref, day.classId, day.date);
    FetchedLogs fetched = co_await task;
    ref.markFromCache(fetched.fromCache());
    co_return std::move(fetched.value);
}

} // namespace

QList<DailyLog> replaceOrAppend(QList<DailyLog> logs, const DailyLog &log) {
    for (DailyLog &held : logs) {
        if (held.childId == log.childId) {
            held = log;
            return logs;
        }
    }
    logs.append(log);
    return logs;
}

QCoro::Task<QList<DailyLog>> ClassDailyLogNotifier::build() {
    const quint64 request = ++m_request;
    m_loaded.reset();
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
    return reload(ref(), ClassDay{*m_classId, *m_date}, request);
}

QCoro::Task<QList<DailyLog>> ClassDailyLogNotifier::reload(Ref owner, ClassDay day, quint64 request) {
    auto read = settle(readWith(owner, day.classId, day.date));
    AsyncValue<QList<DailyLog>> answer = co_await read;
    // The notifier outlives a rebuild of its provider but not its disposal:
    // a rebuild that was replaced is dropped by the provider itself.
    if (!owner.mounted())
        throw BuildOvertaken();
    // Like a load's, a rebuild's answer becomes the list only while it
    // answers the latest request: a load asked for since holds the state
    // (its own answer, or loading until then), whether this read succeeded
    // or failed.
    if (request != m_request)
        throw BuildOvertaken();
    if (answer.hasError())
        std::rethrow_exception(answer.error());
    m_loaded = day;
    owner.markFromCache(answer.isFromCache());
    co_return answer.value();
}

void ClassDailyLogNotifier::forgetUser() {
    m_classId.reset();
    m_date.reset();
    m_loaded.reset();
    m_userId.reset();
    ++m_request; // a read still under way is not this state's any more
    setStateAndNotify(AsyncValue<QList<DailyLog>>::data({}));
}

QCoro::Task<void> ClassDailyLogNotifier::load(QString classId, QDate date) {
    m_classId = classId;
    m_date = date;
    m_loaded.reset();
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
    if (next.hasValue())
        m_loaded = ClassDay{classId, date};
    // Told also when the list equals the one held (a rebuild may have
    // answered the same logs before): the screen learns that loaded() now
    // names its class and day.
    setStateAndNotify(std::move(next));
}

QCoro::Task<DailyLog> ClassDailyLogNotifier::markPresent(QString childId, QString schoolId) {
    if (!m_classId || !m_date)
        throw std::logic_error("markPresent needs a loaded class and day");
    auto mark = markPresent(childId, schoolId, ClassDay{*m_classId, *m_date});
    co_return co_await mark;
}

QCoro::Task<DailyLog> ClassDailyLogNotifier::markPresent(QString childId, QString schoolId, ClassDay day) {
    const Ref owner = ref();
    // Whatever else shows the class's logs (the day's figures, the month's
    // attendance) reads them again once the write is done.
    const RefreshWhenDone refresh(owner.container(), QStringLiteral("daily_logs"));
    std::shared_ptr<DailyLogRepository> repo = owner.read(dailyLogRepositoryProvider);
    auto write = repo->markPresent(childId, day.classId, day.date, std::nullopt, schoolId);
    DailyLog saved = co_await write;
    if (owner.mounted())
        updateInList(saved);
    co_return saved;
}

QCoro::Task<int> ClassDailyLogNotifier::markPresentInTurn(QStringList childIds, QString schoolId, ClassDay day) {
    const Ref owner = ref();
    const RefreshWhenDone refresh(owner.container(), QStringLiteral("daily_logs"));
    std::shared_ptr<DailyLogRepository> repo = owner.read(dailyLogRepositoryProvider);
    auto run = repo->markAllPresent(childIds, day.classId, day.date, schoolId, [this, owner](const DailyLog &saved) {
        if (owner.mounted())
            updateInList(saved);
    });
    const int marked = co_await run;
    co_return marked;
}

QCoro::Task<DailyLog> ClassDailyLogNotifier::upsertLog(DailyLog log) {
    const Ref owner = ref();
    const RefreshWhenDone refresh(owner.container(), QStringLiteral("daily_logs"));
    std::shared_ptr<DailyLogRepository> repo = owner.read(dailyLogRepositoryProvider);
    auto write = repo->upsertLog(std::move(log));
    DailyLog saved = co_await write;
    if (owner.mounted())
        updateInList(saved);
    co_return saved;
}

QCoro::Task<DailyLog> ClassDailyLogNotifier::upsertLogColumns(DailyLog log, QStringList columns) {
    const Ref owner = ref();
    const RefreshWhenDone refresh(owner.container(), QStringLiteral("daily_logs"));
    std::shared_ptr<DailyLogRepository> repo = owner.read(dailyLogRepositoryProvider);
    auto write = repo->upsertLogColumns(std::move(log), std::move(columns));
    DailyLog saved = co_await write;
    if (owner.mounted())
        updateInList(saved);
    co_return saved;
}

void ClassDailyLogNotifier::updateInList(const DailyLog &saved) {
    const AsyncValue<QList<DailyLog>> &current = state();
    // Loading, failed, or a list of another class or day than the one the
    // log was written for: the next read brings it.
    if (current.isLoading() || current.hasError() || !current.hasValue())
        return;
    if (!m_loaded || m_loaded->date != saved.logDate ||
        (saved.classId && m_loaded->classId != *saved.classId))
        return;
    setState(AsyncValue<QList<DailyLog>>::data(replaceOrAppend(current.value(), saved), current.isFromCache()));
}

const AsyncNotifierProvider<ClassDailyLogNotifier> classDailyLogNotifierProvider("classDailyLogNotifierProvider");
static const RefreshOnReconnect classDailyLogNotifierOnReconnect(classDailyLogNotifierProvider);

const Family<FutureProvider<QList<DailyLog>>, ClassDay> classLogsProvider =
    futureFamily<QList<DailyLog>, ClassDay>("classLogsProvider", &loadClassLogs);
static const RefreshOnReconnect classLogsOnReconnect(classLogsProvider);

} // namespace kestrin
