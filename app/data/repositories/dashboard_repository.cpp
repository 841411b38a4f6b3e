#include "data/repositories/dashboard_repository.h"

#include "core/backend/backend_client_provider.h"
#include "core/logging.h"
#include "data/repositories/repository_support.h"
#include "support/clock.h"

namespace kestrin {

const AttendanceSummary AttendanceSummary::kZero{};

DashboardRepository::DashboardRepository(SupabaseClient &client, Clock now)
    : m_client(client), m_now(now ? std::move(now) : nowFunction(nullptr)) {}

QString DashboardRepository::today() const {
    return m_now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

namespace {

QCoro::Task<int> countChildren(SupabaseClient *client, QString schoolId, std::optional<QString> classId) {
    auto query = client->from(QStringLiteral("children"));
    query.select(QStringLiteral("id")).eq("school_id", schoolId).eq("is_active", true);
    if (classId)
        query.eq("class_id", *classId);
    const Json answer = co_await query.execute();
    co_return int(repo::rowsOf(answer).size());
}

QCoro::Task<int> countUnread(SupabaseClient *client, QString schoolId, QString userId) {
    auto threadsQuery = client->from(QStringLiteral("message_threads"));
    threadsQuery.select(QStringLiteral("id")).eq("school_id", schoolId);
    const Json threads = co_await threadsQuery.execute();
    QList<FilterValue> ids;
    for (const Json &t : repo::rowsOf(threads))
        ids << FilterValue(repo::idOf(t));
    if (ids.isEmpty())
        co_return 0;
    auto query = client->from(QStringLiteral("messages"));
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
    s.notLogged = s.total - s.present - s.absent;
    co_return s;
}

// A figure read from the backend; zero (logged with `line`) when it cannot be read.
template<class T>
QCoro::Task<T> figure(QString line, std::function<QCoro::Task<T>()> online, T zero) {
    auto read = repo::readThrough<T>({lcDashboard, line}, std::move(online), repo::answerOffline(zero));
    const repo::Fetched<T> fetched = co_await read;
    co_return fetched.value;
}

} // namespace

QCoro::Task<int> DashboardRepository::getChildrenCount(QString schoolId, std::optional<QString> classId) {
    std::function<QCoro::Task<int>()> online = [client = &m_client, schoolId, classId]() {
        return countChildren(client, schoolId, classId);
    };
    auto read = figure<int>(QStringLiteral("[Dashboard] getChildrenCount offline: "), std::move(online), 0);
    co_return co_await read;
}

QCoro::Task<int> DashboardRepository::getUnreadMessageCount(QString schoolId, QString userId) {
    std::function<QCoro::Task<int>()> online = [client = &m_client, schoolId, userId]() {
        return countUnread(client, schoolId, userId);
    };
    auto read = figure<int>(QStringLiteral("[Dashboard] getUnreadMessageCount offline: "), std::move(online), 0);
    co_return co_await read;
}

QCoro::Task<int> DashboardRepository::getTodayIncidentCount(QString schoolId, std::optional<QString> classId) {
    std::function<QCoro::Task<int>()> online = [client = &m_client, schoolId, classId, day = today()]() {
        return countIncidents(client, schoolId, classId, day);
    };
    auto read = figure<int>(QStringLiteral("[Dashboard] getTodayIncidentCount offline: "), std::move(online), 0);
    co_return co_await read;
}

QCoro::Task<AttendanceSummary> DashboardRepository::getTodayAttendance(QString schoolId,
                                                                       std::optional<QString> classId) {
    std::function<QCoro::Task<AttendanceSummary>()> online = [client = &m_client, schoolId, classId, day = today()]() {
        return readAttendance(client, schoolId, classId, day);
    };
    auto read = figure<AttendanceSummary>(QStringLiteral("[Dashboard] getTodayAttendance offline: "),
                                          std::move(online), AttendanceSummary::kZero);
    co_return co_await read;
}

const Provider<std::shared_ptr<DashboardRepository>> dashboardRepositoryProvider(
    "dashboardRepositoryProvider",
    [](Ref ref) {
        return std::make_shared<DashboardRepository>(*ref.watch(supabaseClientProvider),
                                                     nowFunction(ref.watch(clockProvider)));
    });

} // namespace kestrin
