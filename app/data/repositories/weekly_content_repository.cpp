/*
 * Reads a class's programme for one week from the backend, with the entity cache as fallback, and
 * saves a programme straight to the backend. A read first reduces the given date to its week
 * start, which goes into both the table filter and the cache key, so both sides mean the same
 * week. Saving neither queues nor writes the cache, so a failed save reaches the caller.
 */
#include "data/repositories/weekly_content_repository.h"

#include "core/backend/backend_client_provider.h"
#include "core/logging.h"
#include "data/repositories/repository_support.h"

namespace kestrin {

namespace {
const QString kWeeklyContentKind = QStringLiteral("weekly_content");
const QString kWeeklyContentTable = QStringLiteral("weekly_content");
} // namespace

// Only a reference to the client is kept, so the client must outlive the repository.
WeeklyContentRepository::WeeklyContentRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache)
    : m_client(client), m_cache(std::move(cache)) {}

// `weekStart` is used as given: a midweek date would make a different key from its Monday, so the
// caller reduces the date first.
QString WeeklyContentRepository::cacheIdFor(const QString &classId, const QDate &weekStart) {
    return classId + QLatin1Char('|') + row::dayText(weekStart);
}

namespace {

using MaybeContent = std::optional<WeeklyContent>;

QCoro::Task<MaybeContent> readWeek(PostgrestBuilder query, std::shared_ptr<EntityCacheService> cache, QString cacheId,
                                   QString classId) {
    auto call = query.execute();
    const Json row = co_await call;
    if (row.is_null())
        co_return std::nullopt;
    // Built before it is kept, so a row that does not build throws here and is not cached.
    WeeklyContent content = WeeklyContent::fromMap(row);
    auto keep = repo::writeThroughOne(cache, kWeeklyContentKind, cacheId, row, repo::classScope(classId), lcWeeklyContent);
    co_await keep;
    co_return content;
}

// The outer optional is set in both cases; the inner one says whether a row was kept. readThrough
// therefore takes an uncached week as an answer of none instead of throwing the backend's error.
QCoro::Task<std::optional<MaybeContent>> cachedWeek(std::shared_ptr<EntityCacheService> cache, QString cacheId) {
    auto get = cache->get(kWeeklyContentKind, cacheId);
    const std::optional<Json> cached = co_await get;
    if (!cached)
        co_return std::optional<MaybeContent>(MaybeContent());
    co_return std::optional<MaybeContent>(WeeklyContent::fromMap(*cached));
}

} // namespace

QCoro::Task<std::optional<WeeklyContent>> WeeklyContentRepository::getWeeklyContent(QString classId, QDate date) {
    const QDate monday = weekStartOf(date);
    const QString cacheId = cacheIdFor(classId, monday);
    auto query = m_client.from(kWeeklyContentTable);
    query.select().eq("class_id", classId).eq("week_start", row::dayText(monday)).maybeSingle();
    std::function<QCoro::Task<MaybeContent>()> online = [query, cache = m_cache, cacheId, classId]() {
        return readWeek(query, cache, cacheId, classId);
    };
    std::function<QCoro::Task<std::optional<MaybeContent>>()> offline = [cache = m_cache, cacheId]() {
        return cachedWeek(cache, cacheId);
    };
    auto read = repo::readThrough<MaybeContent>(
        {lcWeeklyContent, QStringLiteral("[WeeklyContent] getWeeklyContent offline → cache: ")}, std::move(online),
        std::move(offline));
    const repo::Fetched<MaybeContent> fetched = co_await read;
    co_return fetched.value;
}

QCoro::Task<WeeklyContent> WeeklyContentRepository::saveWeeklyContent(WeeklyContent content) {
    auto query = m_client.from(kWeeklyContentTable);
    // The conflict key is class and week, so a second save for the same week overwrites the row
    // instead of adding another.
    query.upsert(content.toUpsertMap(), QStringLiteral("class_id,week_start")).select().single();
    const Json row = co_await query.execute();
    co_return WeeklyContent::fromMap(row);
}

const Provider<std::shared_ptr<WeeklyContentRepository>> weeklyContentRepositoryProvider(
    "weeklyContentRepositoryProvider", [](Ref ref) {
        return std::make_shared<WeeklyContentRepository>(*ref.watch(supabaseClientProvider),
                                                         ref.watch(entityCacheServiceProvider));
    });

} // namespace kestrin
