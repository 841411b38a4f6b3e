#pragma once

#include "state/provider.h"

#include <QList>

#include <nlohmann/json.hpp>

namespace kestrin {

// One child's incident rows (maps with the reporter's name), newest first;
// empty without a signed-in user.
extern const Family<FutureProvider<QList<nlohmann::ordered_json>>, QString> childIncidentsListProvider;

} // namespace kestrin
