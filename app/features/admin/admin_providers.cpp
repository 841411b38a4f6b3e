#include "admin_providers.h"

#include "data/repositories/incidents_repository.h"

namespace kestrin {

const Family<FutureProvider<QList<nlohmann::ordered_json>>, QString> adminIncidentsListProvider =
    futureFamily<QList<nlohmann::ordered_json>, QString>(
        "adminIncidentsListProvider", [](Ref ref, QString schoolId) -> QCoro::Task<QList<nlohmann::ordered_json>> {
            const std::shared_ptr<IncidentsRepository> repo = ref.read(incidentsRepositoryProvider);
            auto task = repo->getSchoolIncidentRows(schoolId);
            co_return co_await task;
        });

} // namespace kestrin
