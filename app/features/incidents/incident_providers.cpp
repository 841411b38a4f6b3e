#include "incident_providers.h"

namespace kestrin {

const Family<FutureProvider<QList<nlohmann::ordered_json>>, QString> childIncidentsListProvider =
    futureFamily<QList<nlohmann::ordered_json>, QString>(
        "childIncidentsListProvider",
        [](Ref, QString) -> QCoro::Task<QList<nlohmann::ordered_json>> { co_return QList<nlohmann::ordered_json>{}; },
        true);

} // namespace kestrin
