#pragma once

// The four live figures of the home dashboard, counted from small backend
// reads. The last figures read are kept: when the backend cannot be read
// (or does not answer in time) the kept figure answers, and without one the
// backend's error does: a figure that could not be read is never shown as 0.

#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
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

    // Without a cache nothing is kept: a figure that cannot be read is the backend's error.
    explicit DashboardRepository(SupabaseClient &client, Clock now = {},
                                 std::shared_ptr<EntityCacheService> cache = nullptr);

    // A backend that cannot be read (or refuses) is logged and answers the
    // figure kept from the last read of the same scope (and day), else its
    // error; an answer that cannot be read reaches the caller.
    QCoro::Task<int> getChildrenCount(QString schoolId, std::optional<QString> classId);
    QCoro::Task<int> getUnreadMessageCount(QString schoolId, QString userId);
    QCoro::Task<int> getTodayIncidentCount(QString schoolId, std::optional<QString> classId);
    QCoro::Task<AttendanceSummary> getTodayAttendance(QString schoolId, std::optional<QString> classId);

private:
    QString today() const;

    template<class T>
    QCoro::Task<T> figure(QString line, QString key, std::function<QCoro::Task<T>()> online);

    SupabaseClient &m_client;
    Clock m_now;
    std::shared_ptr<EntityCacheService> m_cache;
};

extern const Provider<std::shared_ptr<DashboardRepository>> dashboardRepositoryProvider;

} // namespace kestrin
