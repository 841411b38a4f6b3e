#include "admin_providers.h"

namespace kestrin {

const Family<FutureProvider<QList<nlohmann::ordered_json>>, QString> adminIncidentsListProvider =
    futureFamily<QList<nlohmann::ordered_json>, QString>(
        "adminIncidentsListProvider",
        [](Ref, QString) -> QCoro::Task<QList<nlohmann::ordered_json>> { co_return QList<nlohmann::ordered_json>{}; });

} // namespace kestrin
