#pragma once

#include "state/provider.h"

#include <QList>

#include <nlohmann/json.hpp>

namespace kestrin {

// A school's incident rows for the administration list, by school id (empty
// unless the signed-in user holds a role in the school).
extern const Family<FutureProvider<QList<nlohmann::ordered_json>>, QString> adminIncidentsListProvider;

} // namespace kestrin
