#include "incident_providers.h"

#include "data/repositories/incidents_repository.h"

namespace kestrin {

using Json = nlohmann::ordered_json;

const Family<FutureProvider<QList<Json>>, QString> childIncidentsListProvider = futureFamily<QList<Json>, QString>(
    "childIncidentsListProvider",
    [](Ref ref, QString childId) -> QCoro::Task<QList<Json>> {
        const std::shared_ptr<IncidentsRepository> repo = ref.read(incidentsRepositoryProvider);
        auto task = repo->getChildIncidentRows(childId);
        co_return co_await task;
    },
    /*autoDispose=*/true);

} // namespace kestrin
