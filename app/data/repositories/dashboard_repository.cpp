/*
 * Answers the dashboard's figures by counting backend rows, and keeps the last value read so that
 * it can stand in when a later read fails. A public getter builds two things: a closure over one
 * of the free counting coroutines, and a key naming the figure with its school, class, user or
 * day. The template `figure` hands both to repo::readThrough, with readAndKeep as the online path
 * and keptFigure as the offline one. figureRow and figureOf are the two halves of the stored form,
 * so a change to one needs the same change in the other.
 */
#include "data/repositories/dashboard_repository.h"

#include "core/backend/backend_client_provider.h"
#include "core/logging.h"
#include "data/repositories/repository_support.h"
#include "support/clock.h"

namespace kestrin {

const AttendanceSummary AttendanceSummary::kZero{};

// The client is held by reference and the reads carry a plain pointer to it, so it must outlive
// this repository and its running reads.
DashboardRepository::DashboardRepository(SupabaseClient &client, Clock now, std::shared_ptr<EntityCacheService> cache)
    : m_client(client), m_now(now ? std::move(now) : nowFunction(nullptr)), m_cache(std::move(cache)) {}

// The day is the local one, not the clock's: 23:30 UTC on a machine two hours ahead of UTC already
// counts as tomorrow.
QString DashboardRepository::today() const {
    return m_now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

namespace {

QCoro::Task<int> countChildren(SupabaseClient *client, QString schoolId, std::optional<QString> classId) {
    auto query = client->from(QStringLiteral("children"));
    query.select(QStringLiteral("id")).eq("school_id", schoolId).eq("is_active", true);
    // Without a class the count covers the whole school.
    if (classId)
        query.eq("class_id", *classId);
    const Json answer = co_await query.execute();
    co_return int(repo::rowsOf(answer).size());
}

QCoro::Task<int> countUnread(SupabaseClient *client, QString schoolId, QString userId) {
    auto threadsQuery = client->from(QStringLiteral("message_threads"));
    threadsQuery.select(QStringLiteral("id")).eq("school_id", schoolId);
    const Json threads = co_await threadsQuery.execute();
    // Messages are reached through their threads: the school's thread ids are collected first and
    // then filter the messages.
    QList<FilterValue> ids;
    for (const Json &t : repo::rowsOf(threads))
        ids << FilterValue(repo::idOf(t));
    // No threads means no messages, so the second query is skipped rather than sent with an empty
    // id list.
    if (ids.isEmpty())
        co_return 0;
    auto query = client->from(QStringLiteral("messages"));
    // The user's own messages are left out; a message counts as unread while its read_at is null.
    query.select(QStringLiteral("id")).inFilter("thread_id", ids).neq("sender_id", userId).isNull("read_at");
    const Json unread = co_await query.execute();
    co_return int(repo::rowsOf(unread).size());
}

QCoro::Task<int> countIncidents(SupabaseClient *client, QString schoolId, std::optional<QString> classId, QString day) {
    // The local day from its first moment to 23:59:59, each bound with the
    // offset it has (a day that changes the clocks has two).
    const QDate date = QDate::fromString(day, Qt::ISODate);
    auto query = client->from(QStringLiteral("incidents"));
    query.select(QStringLiteral("id"))
        .eq("school_id", schoolId)
        .gte("occurred_at", row::localTimestamp(date.startOfDay()))
        .lte("occurred_at", row::localTimestamp(QDateTime(date, QTime(23, 59, 59), Qt::LocalTime)));
    if (classId)
        query.eq("class_id", *classId);
    const Json answer = co_await query.execute();
    co_return int(repo::rowsOf(answer).size());
}

QCoro::Task<AttendanceSummary> readAttendance(SupabaseClient *client, QString schoolId, std::optional<QString> classId,
                                              QString day) {
    auto count = countChildren(client, schoolId, classId);
    const int total = co_await count;
    // With no active children the logs are not read at all, and every figure is 0 even if the day
    // has logs of inactive children.
    if (total == 0)
        co_return AttendanceSummary::kZero;
    auto query = client->from(QStringLiteral("daily_logs"));
    query.select(QStringLiteral("child_id, is_present")).eq("school_id", schoolId).eq("log_date", day);
    if (classId)
        query.eq("class_id", *classId);
    const Json answer = co_await query.execute();
    AttendanceSummary s;
    s.total = total;
    for (const Json &log : repo::rowsOf(answer)) {
        const Json *present = row::find(log, "is_present");
        if (present && present->is_boolean() && present->get<bool>())
            ++s.present;
        else
            ++s.absent;
    }
    // With 20 active children, 15 logs marked present and 2 not, 3 are not logged. The logs are
    // not filtered by active children, so 2 active children and 3 logs give -1.
    s.notLogged = s.total - s.present - s.absent;
    co_return s;
}

// Figures as kept in the entity cache.
const QString kFigures = QStringLiteral("dashboard_figures");

// The field names written here are the ones figureOf reads back; the overload for attendance keeps
// its four numbers under names of their own.
Json figureRow(const QString &key, int value) {
    Json row = Json::object();
    row["id"] = key.toStdString();
    row["value"] = value;
    return row;
}

Json figureRow(const QString &key, const AttendanceSummary &s) {
    Json row = Json::object();
    row["id"] = key.toStdString();
    row["present"] = s.present;
    row["absent"] = s.absent;
    row["not_logged"] = s.notLogged;
    row["total"] = s.total;
    return row;
}

int intAt(const Json &row, const char *key) {
    const Json *v = row::find(row, key);
    // A missing field, a null or a fraction is an error rather than 0, so a damaged row cannot
    // pass for a real count.
    if (!v || !v->is_number_integer())
        throw RecordFormatError(QStringLiteral("a kept dashboard figure has no whole number %1").arg(QLatin1String(key)).toStdString());
    return v->get<int>();
}

// Declared without a body: each figure type needs its own specialisation below, and a type without
// one fails at link time.
template<class T>
T figureOf(const Json &row);

template<>
int figureOf<int>(const Json &row) {
    return intAt(row, "value");
}

template<>
AttendanceSummary figureOf<AttendanceSummary>(const Json &row) {
    // The values fill the struct by position, so they must follow the order of its fields:
    // present, absent, notLogged, total.
    return AttendanceSummary{intAt(row, "present"), intAt(row, "absent"), intAt(row, "not_logged"),
                             intAt(row, "total")};
}

template<class T>
QCoro::Task<T> readAndKeep(std::function<QCoro::Task<T>()> online, std::shared_ptr<EntityCacheService> cache,
                           QString key) {
    // The owner is noted before the read starts and compared after it, because the user may change
    // while the coroutine is suspended. The value is still returned then; only the keeping is
    // skipped.
    const std::optional<QString> reader = cache ? cache->owner() : std::nullopt;
    auto read = online();
    T value = co_await read;
    // Figures read for one user are never kept for the next one.
    if (cache && cache->owner() == reader) {
        auto keep = repo::writeThroughOne(cache, kFigures, key, figureRow(key, value), std::nullopt, lcDashboard);
        co_await keep;
    }
    co_return value;
}

template<class T>
QCoro::Task<std::optional<T>> keptFigure(std::shared_ptr<EntityCacheService> cache, QString key) {
    if (!cache)
        co_return std::nullopt;
    auto get = cache->get(kFigures, key);
    const std::optional<Json> row = co_await get;
    // Nothing kept is answered as none, which differs from a kept 0.
    if (!row)
        co_return std::nullopt;
    co_return std::optional<T>(figureOf<T>(*row));
}

QString scopeKey(const QString &figure, const QString &schoolId, const std::optional<QString> &classId,
                 const QString &extra = {}) {
    // Empty parts keep their place, so different scopes cannot share a key by shifting: children
    // of school s1 without a class give "children|s1||", unread messages of user u1 there give
    // "unread|s1||u1".
    return QStringList{figure, schoolId, classId.value_or(QString()), extra}.join(QLatin1Char('|'));
}

} // namespace

// A figure read from the backend and kept; when it cannot be read (logged
// with `line`) the kept one, else the backend's error.
template<class T>
QCoro::Task<T> DashboardRepository::figure(QString line, QString key, std::function<QCoro::Task<T>()> online) {
    // The lambda is no coroutine itself: it passes copies of its captures as parameters to one, so
    // the running task does not depend on the lambda staying alive.
    std::function<QCoro::Task<T>()> keeping = [online, cache = m_cache, key]() {
        return readAndKeep<T>(online, cache, key);
    };
    std::function<QCoro::Task<std::optional<T>>()> offline = [cache = m_cache, key]() {
        return keptFigure<T>(cache, key);
    };
    repo::Fallback fallback{lcDashboard, line};
    fallback.earlyFromCache = true;
    auto read = repo::readThrough<T>(fallback, std::move(keeping), std::move(offline));
    const repo::Fetched<T> fetched = co_await read;
    // Only the value goes on; whether it came from the backend or the cache is dropped here.
    co_return fetched.value;
}


QCoro::Task<int> DashboardRepository::getChildrenCount(QString schoolId, std::optional<QString> classId) {
    std::function<QCoro::Task<int>()> online = [client = &m_client, schoolId, classId]() {
        return countChildren(client, schoolId, classId);
    };
    auto read = figure<int>(QStringLiteral("[Dashboard] getChildrenCount offline: "),
                            scopeKey(QStringLiteral("children"), schoolId, classId), std::move(online));
    co_return co_await read;
}

QCoro::Task<int> DashboardRepository::getUnreadMessageCount(QString schoolId, QString userId) {
    std::function<QCoro::Task<int>()> online = [client = &m_client, schoolId, userId]() {
        return countUnread(client, schoolId, userId);
    };
    // The user id is part of the key because the count leaves out that user's own messages, so two
    // users of one school have different figures.
    auto read = figure<int>(QStringLiteral("[Dashboard] getUnreadMessageCount offline: "),
                            scopeKey(QStringLiteral("unread"), schoolId, std::nullopt, userId), std::move(online));
    co_return co_await read;
}

QCoro::Task<int> DashboardRepository::getTodayIncidentCount(QString schoolId, std::optional<QString> classId) {
    // The day is taken once and used for both the query and the key. Taken twice around midnight,
    // one day's count could be kept under the other day's key.
    const QString day = today();
    std::function<QCoro::Task<int>()> online = [client = &m_client, schoolId, classId, day]() {
        return countIncidents(client, schoolId, classId, day);
    };
    auto read = figure<int>(QStringLiteral("[Dashboard] getTodayIncidentCount offline: "),
                            scopeKey(QStringLiteral("incidents"), schoolId, classId, day), std::move(online));
    co_return co_await read;
}

QCoro::Task<AttendanceSummary> DashboardRepository::getTodayAttendance(QString schoolId,
                                                                       std::optional<QString> classId) {
    const QString day = today();
    std::function<QCoro::Task<AttendanceSummary>()> online = [client = &m_client, schoolId, classId, day]() {
        return readAttendance(client, schoolId, classId, day);
    };
    // With the day in the key, yesterday's attendance is never offered as today's: offline on a
    // new day there is no kept figure until one has been read.
    auto read = figure<AttendanceSummary>(QStringLiteral("[Dashboard] getTodayAttendance offline: "),
                                          scopeKey(QStringLiteral("attendance"), schoolId, classId, day),
                                          std::move(online));
    co_return co_await read;
}

const Provider<std::shared_ptr<DashboardRepository>> dashboardRepositoryProvider(
    "dashboardRepositoryProvider",
    [](Ref ref) {
        return std::make_shared<DashboardRepository>(*ref.watch(supabaseClientProvider),
                                                     nowFunction(ref.watch(clockProvider)),
                                                     ref.watch(entityCacheServiceProvider));
    });

} // namespace kestrin
