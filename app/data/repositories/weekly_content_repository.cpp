#include "data/repositories/weekly_content_repository.h"

#include "data/repositories/repository_support.h"

namespace kestrin {

namespace {
const QString kKind = QStringLiteral("weekly_content");
const QString kTable = QStringLiteral("weekly_content");
} // namespace

WeeklyContentRepository::WeeklyContentRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache)
    : m_client(client), m_cache(std::move(cache)) {}

QString WeeklyContentRepository::cacheIdFor(const QString &classId, const QDate &weekStart) {
    return classId + QLatin1Char('|') + row::dayText(weekStart);
}

QCoro::Task<std::optional<WeeklyContent>> WeeklyContentRepository::getWeeklyContent(QString classId, QDate date) {
    const QDate monday = weekStartOf(date);
    const QString cacheId = cacheIdFor(classId, monday);
    std::exception_ptr failure;
    try {
        auto query = m_client.from(kTable);
        query.select().eq("class_id", classId).eq("week_start", row::dayText(monday)).maybeSingle();
        const Json row = co_await query.execute();
        if (row.is_null())
            co_return std::nullopt;
        co_await m_cache->put(kKind, cacheId, row, repo::classScope(classId));
        co_return WeeklyContent::fromMap(row);
    } catch (...) {
        failure = std::current_exception();
    }
    repo::logFailure(QStringLiteral("[WeeklyContent] getWeeklyContent offline → cache: "), failure);
    const std::optional<Json> cached = co_await m_cache->get(kKind, cacheId);
    if (!cached)
        co_return std::nullopt;
    co_return WeeklyContent::fromMap(*cached);
}

QCoro::Task<WeeklyContent> WeeklyContentRepository::saveWeeklyContent(WeeklyContent content) {
    auto query = m_client.from(kTable);
    query.upsert(content.toUpsertMap(), QStringLiteral("class_id,week_start")).select().single();
    const Json row = co_await query.execute();
    co_return WeeklyContent::fromMap(row);
}

const Provider<std::shared_ptr<WeeklyContentRepository>> weeklyContentRepositoryProvider(
    "weeklyContentRepositoryProvider", [](Ref ref) {
        return std::make_shared<WeeklyContentRepository>(SupabaseClient::instance(),
                                                         ref.watch(entityCacheServiceProvider));
    });

} // namespace kestrin
