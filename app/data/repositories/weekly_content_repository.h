#pragma once

// A class's programme of the week: read with the entity cache as fallback,
// saved by an upsert on class and week.

#include "data/models/weekly_content.h"

#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "state/provider.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace kestrin {

class WeeklyContentRepository {
public:
    WeeklyContentRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache);

    // The programme of the week that holds `date`, or none.
    QCoro::Task<std::optional<WeeklyContent>> getWeeklyContent(QString classId, QDate date);
    QCoro::Task<WeeklyContent> saveWeeklyContent(WeeklyContent content);

    // The entity-cache row id of a class's week: "<class id>|<Monday>".
    static QString cacheIdFor(const QString &classId, const QDate &weekStart);

private:
    SupabaseClient &m_client;
    std::shared_ptr<EntityCacheService> m_cache;
};

extern const Provider<std::shared_ptr<WeeklyContentRepository>> weeklyContentRepositoryProvider;

} // namespace kestrin
