#include "admin_providers.h"

#include "core/db/app_database.h"
#include "core/sync/reconnect_refresh.h"
#include "features/auth/auth_providers.h"
#include "features/incidents/incident_providers.h"

namespace kestrin {

const Family<FutureProvider<QList<nlohmann::ordered_json>>, QString> adminIncidentsListProvider =
    futureFamily<QList<nlohmann::ordered_json>, QString>(
        "adminIncidentsListProvider", [](Ref ref, QString schoolId) -> QCoro::Task<QList<nlohmann::ordered_json>> {
            IncidentRowsQuery q;
            q.select = QStringLiteral(
                "id, child_id, severity, occurred_at, description, action_taken, body_location, first_aid_given, "
                "parent_notified_at, witnessed_by, reported_by, children(id, first_name, last_name, class_id, "
                "classes(name)), incident_children(id, child_id, role, notes, children(first_name, last_name))");
            q.column = QStringLiteral("school_id");
            q.value = schoolId;
            q.limit = 200;
            q.cacheKind = QStringLiteral("incidents_admin_") + schoolId;
            q.offlineLine = QStringLiteral("[Incidents] list offline → cache: ");
            auto task = readIncidentRows(ref.read(supabaseClientProvider), ref.watch(entityCacheServiceProvider), q);
            co_return co_await task;
        });
static const RefreshOnReconnect adminIncidentsListOnReconnect(adminIncidentsListProvider);

} // namespace kestrin
