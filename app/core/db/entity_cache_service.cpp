#include "entity_cache_service.h"

#include <QDebug>

namespace kestrin {

const Provider<std::shared_ptr<EntityCacheService>> entityCacheServiceProvider(
    "entityCacheServiceProvider",
    [](Ref ref) { return std::make_shared<EntityCacheService>(ref.watch(appDatabaseProvider)); });

namespace {

QString toQString(const std::string &s) { return QString::fromStdString(s); }

// Decodes a stored payload; a payload that is not a JSON object is an error.
EntityCacheService::Json decodeObject(const QString &text) {
    auto value = EntityCacheService::Json::parse(text.toStdString());
    if (!value.is_object())
        throw std::runtime_error(std::string("payload is a JSON ") + value.type_name() + ", not an object");
    return value;
}

std::optional<EntityCacheService::Json> tryDecode(const QString &kind, const QString &rowId, const QString &text) {
    try {
        return decodeObject(text);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[EntityCache] decode failed for ") + kind + QLatin1Char('/') + rowId +
                                  QStringLiteral(": ") + QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

} // namespace

EntityCacheService::EntityCacheService(std::shared_ptr<AppDatabase> db, Clock now)
    : m_db(std::move(db)), m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTime(); })) {}

QString EntityCacheService::idOfRow(const Json &row) {
    const auto it = row.find("id");
    if (it == row.end() || it->is_null())
        throw std::invalid_argument("row has no id");
    return it->is_string() ? toQString(it->get<std::string>()) : toQString(it->dump());
}

EntityCacheCompanion EntityCacheService::companion(const QString &kind, const QString &rowId, const Json &map,
                                                   const std::optional<QString> &scopeKey,
                                                   const QDateTime &now) const {
    if (!map.is_object())
        throw std::invalid_argument("only JSON objects are cached");
    return EntityCacheCompanion{
        .entityType = kind,
        .rowId = rowId,
        .payloadJson = toQString(map.dump()),
        .scopeKey = scopeKey,
        .updatedAt = now,
    };
}

QCoro::Task<std::optional<EntityCacheService::Json>> EntityCacheService::get(QString kind, QString rowId) {
    auto db = m_db;
    const auto &t = db->entityCache();
    auto pending = db->selectSingleOrNull(t, {.where = t.entityType.equals(kind) && t.rowId.equals(rowId)});
    const std::optional<EntityCacheData> row = co_await pending;
    if (!row)
        co_return std::nullopt;
    co_return tryDecode(kind, rowId, row->payloadJson);
}

QCoro::Task<void> EntityCacheService::put(QString kind, QString rowId, Json map, std::optional<QString> scopeKey) {
    auto db = m_db;
    auto row = companion(kind, rowId, map, scopeKey, m_now());
    auto pending = db->insertOrUpdate(db->entityCache(), std::move(row));
    co_await pending;
}

QCoro::Task<std::vector<EntityCacheService::Json>> EntityCacheService::list(QString kind,
                                                                            std::optional<QString> scopeKey,
                                                                            std::optional<int> limit) {
    auto db = m_db;
    const auto &t = db->entityCache();
    sql::Query query{.where = t.entityType.equals(kind), .orderBy = {t.updatedAt.desc()}};
    if (scopeKey)
        query.where = *query.where && t.scopeKey.equals(*scopeKey);
    if (limit)
        query.limit = *limit;
    auto pending = db->select(t, std::move(query));
    const std::vector<EntityCacheData> rows = co_await pending;
    std::vector<Json> out;
    out.reserve(rows.size());
    for (const auto &row : rows) {
        if (auto decoded = tryDecode(kind, row.rowId, row.payloadJson))
            out.push_back(std::move(*decoded));
    }
    co_return out;
}

QCoro::Task<void> EntityCacheService::putMany(QString kind, std::vector<Json> items, IdOf idOf,
                                              std::optional<QString> scopeKey) {
    if (items.empty())
        co_return;
    auto db = m_db;
    const auto &t = db->entityCache();
    const QDateTime now = m_now();
    sql::Batch batch;
    for (const auto &item : items)
        batch.insertOrUpdate(t, companion(kind, idOf(item), item, scopeKey, now));
    auto pending = db->batch(std::move(batch));
    co_await pending;
}

QCoro::Task<void> EntityCacheService::clear(QString kind) {
    auto db = m_db;
    const auto &t = db->entityCache();
    auto pending = db->deleteWhere(t, t.entityType.equals(kind));
    co_await pending;
}

} // namespace kestrin
