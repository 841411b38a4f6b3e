#include "data/repositories/dashboard_repository.h"

#include "data/repositories/repository_support.h"

namespace kestrin {

const AttendanceSummary AttendanceSummary::kZero{};

DashboardRepository::DashboardRepository(SupabaseClient &client, Clock now)
    : m_client(client), m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTime(); })) {}

QString DashboardRepository::today() const {
    return m_now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QCoro::Task<int> DashboardRepository::countChildren(QString schoolId, std::optional<QString> classId) {
    auto query = m_client.from(QStringLiteral("children"));
    query.select(QStringLiteral("id")).eq("school_id", schoolId).eq("is_active", true);
    if (classId)
        query.eq("class_id", *classId);
    const Json answer = co_await query.execute();
    co_return int(repo::rowsOf(answer).size());
}

QCoro::Task<int> DashboardRepository::getChildrenCount(QString schoolId, std::optional<QString> classId) {
    std::exception_ptr failure;
    try {
        co_return co_await countChildren(schoolId, classId);
    } catch (...) {
        failure = std::current_exception();
    }
    repo::logFailure(QStringLiteral("[Dashboard] getChildrenCount offline: "), failure);
    co_return 0;
}

QCoro::Task<int> DashboardRepository::getUnreadMessageCount(QString schoolId, QString userId) {
    std::exception_ptr failure;
    try {
        auto threadsQuery = m_client.from(QStringLiteral("message_threads"));
        threadsQuery.select(QStringLiteral("id")).eq("school_id", schoolId);
        const Json threads = co_await threadsQuery.execute();
        QList<FilterValue> ids;
        for (const Json &t : repo::rowsOf(threads))
            ids << FilterValue(repo::idOf(t));
        if (ids.isEmpty())
            co_return 0;
        auto query = m_client.from(QStringLiteral("messages"));
        query.select(QStringLiteral("id")).inFilter("thread_id", ids).neq("sender_id", userId).isNull("read_at");
        const Json unread = co_await query.execute();
        co_return int(repo::rowsOf(unread).size());
    } catch (...) {
        failure = std::current_exception();
    }
    repo::logFailure(QStringLiteral("[Dashboard] getUnreadMessageCount offline: "), failure);
    co_return 0;
}

QCoro::Task<int> DashboardRepository::getTodayIncidentCount(QString schoolId, std::optional<QString> classId) {
    std::exception_ptr failure;
    try {
        const QString day = today();
        auto query = m_client.from(QStringLiteral("incidents"));
        query.select(QStringLiteral("id"))
            .eq("school_id", schoolId)
            .gte("occurred_at", day + QStringLiteral("T00:00:00"))
            .lte("occurred_at", day + QStringLiteral("T23:59:59"));
        if (classId)
            query.eq("class_id", *classId);
        const Json answer = co_await query.execute();
        co_return int(repo::rowsOf(answer).size());
    } catch (...) {
        failure = std::current_exception();
    }
    repo::logFailure(QStringLiteral("[Dashboard] getTodayIncidentCount offline: "), failure);
    co_return 0;
}

QCoro::Task<AttendanceSummary> DashboardRepository::getTodayAttendance(QString schoolId,
                                                                       std::optional<QString> classId) {
    std::exception_ptr failure;
    try {
        const QString day = today();
        const int total = co_await countChildren(schoolId, classId);
        if (total == 0)
            co_return AttendanceSummary::kZero;
        auto query = m_client.from(QStringLiteral("daily_logs"));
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
    } catch (...) {
        failure = std::current_exception();
    }
    repo::logFailure(QStringLiteral("[Dashboard] getTodayAttendance offline: "), failure);
    co_return AttendanceSummary::kZero;
}

const Provider<std::shared_ptr<DashboardRepository>> dashboardRepositoryProvider(
    "dashboardRepositoryProvider", [](Ref) { return std::make_shared<DashboardRepository>(SupabaseClient::instance()); });

} // namespace kestrin
