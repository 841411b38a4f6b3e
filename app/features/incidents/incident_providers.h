#pragma once

#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "state/provider.h"

#include <QList>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace kestrin {

// One child's incident rows (maps with the reporter's name), newest first.
extern const Family<FutureProvider<QList<nlohmann::ordered_json>>, QString> childIncidentsListProvider;

// How one list of incident rows is read and kept for offline use.
struct IncidentRowsQuery {
    QString select;
    QString column; // the filter column, matched with equality
    QString value;
    std::optional<int> limit;
    QString cacheKind;   // cleared and rewritten on every online read
    QString offlineLine; // the debug line's prefix when the backend cannot be read
};

// Reads the rows newest occurrence first, adds each reporter's name
// ("Unknown" when there is none) and replaces the cache kind with them. When
// the backend or the cache write fails the cached rows are answered instead,
// newest occurrence first; only a failing cache read reaches the caller.
QCoro::Task<QList<nlohmann::ordered_json>> readIncidentRows(SupabaseClient *client,
                                                           std::shared_ptr<EntityCacheService> cache,
                                                           IncidentRowsQuery query);

} // namespace kestrin
