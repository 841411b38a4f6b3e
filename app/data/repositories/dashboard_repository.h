#pragma once

// The four live figures of the home dashboard, counted from small backend
// reads. No cache: when the backend cannot be read every figure is zero.

#include "core/backend/supabase_client.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace kestrin {

struct AttendanceSummary {
    int present = 0;
    int absent = 0;   // logged with is_present false or null
    int notLogged = 0; // total - present - absent, may fall below zero
    int total = 0;    // active children

    static const AttendanceSummary kZero;
    bool operator==(const AttendanceSummary &) const = default;
};

class DashboardRepository {
public:
    using Clock = std::function<QDateTime()>;

    explicit DashboardRepository(SupabaseClient &client, Clock now = {});

    // A backend that cannot be read (or refuses) is logged and answers zero;
    // an answer that cannot be read reaches the caller.
    QCoro::Task<int> getChildrenCount(QString schoolId, std::optional<QString> classId);
    QCoro::Task<int> getUnreadMessageCount(QString schoolId, QString userId);
    QCoro::Task<int> getTodayIncidentCount(QString schoolId, std::optional<QString> classId);
    QCoro::Task<AttendanceSummary> getTodayAttendance(QString schoolId, std::optional<QString> classId);

private:
    QString today() const;

    SupabaseClient &m_client;
    Clock m_now;
};

extern const Provider<std::shared_ptr<DashboardRepository>> dashboardRepositoryProvider;

} // namespace kestrin
