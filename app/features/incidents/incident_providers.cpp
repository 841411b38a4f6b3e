#include "incident_providers.h"
#include "core/sync/reconnect_refresh.h"

#include "data/repositories/incidents_repository.h"
#include "features/auth/signed_in_user.h"

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

QCoro::Task<QList<Json>> loadChildIncidents(Ref ref, QString childId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (!user)
        co_return QList<Json>{};
    const std::shared_ptr<IncidentsRepository> repo = ref.read(incidentsRepositoryProvider);
    auto task = repo->getChildIncidentRows(childId);
    co_return co_await task;
}

} // namespace

const Family<FutureProvider<QList<Json>>, QString> childIncidentsListProvider =
    futureFamily<QList<Json>, QString>("childIncidentsListProvider", &loadChildIncidents, /*autoDispose=*/true);
static const RefreshOnReconnect childIncidentsListOnReconnect(childIncidentsListProvider);

} // namespace kestrin
