/*
 * Keeps JSON objects in the entity_cache table and reads them back, with the signed-in user's id
 * made part of the kind column. Reads and writes turn the caller's kind into that stored form
 * through storedKind, and a call that gets none back answers or stores nothing. put, putMany and
 * replaceKind meet in writeRows, while addPut and addRemove only queue statements on a batch the
 * caller runs. get and list also note what they read in m_readLists, which the history pruner
 * consults before it deletes old lists.
 */
#include "entity_cache_service.h"

#include "core/backend/backend_client_provider.h"
#include "support/network_json.h"

#include <QDebug>

namespace kestrin {

// The empty Clock makes the constructor fall back to the current local time.
const Provider<std::shared_ptr<EntityCacheService>> entityCacheServiceProvider(
    "entityCacheServiceProvider", [](Ref ref) {
        return std::make_shared<EntityCacheService>(ref.watch(appDatabaseProvider), EntityCacheService::Clock{},
                                                    sessionUserOf(backendClientIfAny(ref)));
    });

namespace {

QString toQString(const std::string &s) { return QString::fromStdString(s); }

// Decodes a stored payload; a payload that is not a JSON object is an error.
EntityCacheService::Json decodeObject(const QString &text) {
    auto value = parseJsonOrThrow(text.toStdString());
    if (!value.is_object())
        throw std::runtime_error(std::string("payload is a JSON ") + value.type_name() + ", not an object");
    return value;
}

// What a read decoded on the worker: the objects, and the rows that failed
// with their errors (logged on the caller's thread).
struct Decoded {
    // Objects keep the order of the rows, but failed rows leave no gap, so an index here need not
    // match the row's position in the result.
    std::vector<EntityCacheService::Json> objects;
    std::vector<std::pair<QString, QString>> failures;
};

// Catches per row, so one damaged payload costs only its own object and the rest of a list is
// still answered.
void decodeInto(Decoded &out, const QString &rowId, const QString &text) {
    try {
        out.objects.push_back(decodeObject(text));
    } catch (const std::exception &e) {
        out.failures.emplace_back(rowId, QString::fromUtf8(e.what()));
    }
}

// Callers pass the logical kind rather than the stored one, which keeps the user id out of these
// log lines.
void logFailures(const QString &kind, const Decoded &decoded) {
    for (const auto &[rowId, error] : decoded.failures)
        qDebug().noquote() << QStringLiteral("[EntityCache] decode failed for ") + kind + QLatin1Char('/') + rowId +
                                  QStringLiteral(": ") + error;
}

} // namespace

namespace {
// A function-local static is built on first use, so KeptCacheKind objects that are static in other
// source files can register during start-up in whatever order those files are initialised.
QSet<QString> &keptKinds() {
    static QSet<QString> kinds;
    return kinds;
}
} // namespace

KeptCacheKind::KeptCacheKind(const QString &kind) { keptKinds().insert(kind); }

// Cuts at the first "@", so "pending_payment_ids@u1" and "pending_payment_ids" both look up
// "pending_payment_ids". A marked kind must therefore contain no "@" itself.
bool KeptCacheKind::contains(const QString &storedKind) {
    return keptKinds().contains(storedKind.section(QLatin1Char('@'), 0, 0));
}

EntityCacheService::EntityCacheService(std::shared_ptr<AppDatabase> db, Clock now, Owner owner)
    : m_db(std::move(db)), m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTime(); })),
      m_owner(std::move(owner)) {}

// Asks m_owner anew on each call, so a change of user takes effect with the next read or write. An
// empty id counts as nobody; otherwise rows would be stored under a bare "kind@".
std::optional<QString> EntityCacheService::owner() const {
    if (!m_owner)
        return std::nullopt;
    std::optional<QString> user = m_owner();
    if (user && user->isEmpty())
        user.reset();
    return user;
}

QString EntityCacheService::ownedKind(const QString &kind, const QString &user) {
    return kind + QLatin1Char('@') + user;
}

// Has three outcomes: without an owner function the kind is used unchanged, with a user it becomes
// "children@u1", and with an owner function but no user it is none, which callers must treat as
// "do nothing".
std::optional<QString> EntityCacheService::storedKind(const QString &kind) const {
    if (!m_owner)
        return kind;
    const std::optional<QString> user = owner();
    if (!user)
        return std::nullopt;
    return ownedKind(kind, *user);
}

// A string is taken without its JSON quotes and other values as their JSON text, so "7" and 7 both
// give the id 7. A missing or null id throws.
QString EntityCacheService::idOfRow(const Json &row) {
    const auto it = row.find("id");
    if (it == row.end() || it->is_null())
        throw std::invalid_argument("row has no id");
    return it->is_string() ? toQString(it->get<std::string>()) : toQString(it->dump());
}

// The separator is followed by a tag: "*" for any scope, "=" before a given scope, "-" for no
// scope. A scope that is literally "*" gives "=*" and so cannot be confused with the any-scope
// key. The pruner builds the same keys from stored rows, so both sides must pass the stored kind,
// user id included.
QString EntityCacheService::listKey(const QString &kind, const std::optional<QString> &scopeKey, bool anyScope) {
    if (anyScope)
        return kind + QStringLiteral("\x1f*");
    return scopeKey ? kind + QStringLiteral("\x1f=") + *scopeKey : kind + QStringLiteral("\x1f-");
}

// The statements, the JSON encoding and the decoding run on the database's
// worker; the UI thread only hands the work over and takes the answer.

QCoro::Task<std::optional<EntityCacheService::Json>> EntityCacheService::get(QString logicalKind, QString rowId) {
    const std::optional<QString> stored = storedKind(logicalKind);
    if (!stored)
        co_return std::nullopt;
    const QString kind = *stored;
    // A lookup by id does not know the row's scope, so the read is noted for the whole kind.
    m_readLists.insert(listKey(kind, std::nullopt, true));
    // The coroutine holds its own reference to the database, so the table pointer used by the
    // worker stays valid across the await even if the service is destroyed meanwhile.
    auto db = m_db;
    const EntityCacheTable *t = &db->entityCache();
    std::function<Decoded(sql::Connection &)> work = [t, kind, rowId](sql::Connection &c) {
        Decoded out;
        const auto rows = sql::selectRows(c, *t, {.where = t->entityType.equals(kind) && t->rowId.equals(rowId)});
        if (rows.size() > 1)
            throw sql::RowCountError("Expected at most one row of entity_cache, found " + std::to_string(rows.size()));
        if (!rows.empty())
            decodeInto(out, rows.front().rowId, rows.front().payloadJson);
        return out;
    };
    auto pending = db->onWorker<Decoded>(std::move(work));
    Decoded decoded = co_await pending;
    logFailures(logicalKind, decoded);
    std::optional<Json> out;
    if (!decoded.objects.empty())
        out.emplace(std::move(decoded.objects.front()));
    co_return out;
}

QCoro::Task<void> EntityCacheService::put(QString kind, QString rowId, Json map, std::optional<QString> scopeKey) {
    std::vector<Json> items;
    // Moved in with push_back, because an initializer list would copy the JSON.
    items.push_back(std::move(map));
    auto write = writeRows(std::move(kind), std::move(items), {std::move(rowId)}, std::move(scopeKey));
    co_await write;
}

QCoro::Task<std::vector<EntityCacheService::Json>> EntityCacheService::list(QString logicalKind,
                                                                            std::optional<QString> scopeKey,
                                                                            std::optional<int> limit) {
    const std::optional<QString> stored = storedKind(logicalKind);
    if (!stored)
        co_return std::vector<Json>{};
    const QString kind = *stored;
    // Without a scope the query spans every scope of the kind, so the any-scope key is noted; with
    // one, only that list is.
    m_readLists.insert(scopeKey ? listKey(kind, scopeKey) : listKey(kind, std::nullopt, true));
    auto db = m_db;
    const EntityCacheTable *t = &db->entityCache();
    sql::Query query{.where = t->entityType.equals(kind), .orderBy = {t->updatedAt.desc()}};
    if (scopeKey)
        query.where = *query.where && t->scopeKey.equals(*scopeKey);
    // The limit applies to rows before decoding: with a limit of 50 and two damaged payloads among
    // them, 48 objects come back.
    if (limit)
        query.limit = *limit;
    std::function<Decoded(sql::Connection &)> work = [t, query](sql::Connection &c) {
        Decoded out;
        // Only the two columns the answer needs are read.
        sql::Statement select = sql::buildSelect(*t, query);
        // Only the text before the first " FROM " is swapped, so the filter, ordering and limit
        // keep their placeholders and bound values. The new column order must match cells 0 and 1
        // below; the row id is read only to name a row that fails to decode.
        select.sql.replace(0, select.sql.indexOf(QStringLiteral(" FROM ")),
                           QStringLiteral("SELECT \"row_id\", \"payload_json\""));
        c.forEachRow(select, [&out](const std::vector<sql::SqlValue> &cells) {
            decodeInto(out, sql::SqlTraits<QString>::fromSql(cells.at(0)), sql::SqlTraits<QString>::fromSql(cells.at(1)));
        });
        return out;
    };
    auto pending = db->onWorker<Decoded>(std::move(work));
    Decoded decoded = co_await pending;
    logFailures(logicalKind, decoded);
    co_return std::move(decoded.objects);
}

QCoro::Task<void> EntityCacheService::putMany(QString kind, std::vector<Json> items, IdOf idOf,
                                              std::optional<QString> scopeKey) {
    if (items.empty())
        co_return;
    // The ids are taken before the items are moved away, and ids[i] must belong to items[i]. If
    // idOf throws, nothing has been written yet.
    QStringList ids;
    ids.reserve(qsizetype(items.size()));
    for (const auto &item : items)
        ids << idOf(item);
    auto write = writeRows(std::move(kind), std::move(items), std::move(ids), std::move(scopeKey));
    co_await write;
}

// One transaction of upserts; the items are encoded on the worker. A non-object
// item fails the whole write before anything is written.
QCoro::Task<void> EntityCacheService::replaceKind(QString kind, std::vector<Json> items, IdOf idOf,
                                                  std::optional<QString> scopeKey) {
    // Has no early return for an empty list, unlike putMany: the delete in writeRows must still
    // run to empty the kind.
    QStringList ids;
    ids.reserve(qsizetype(items.size()));
    for (const auto &item : items)
        ids << idOf(item);
    auto write = writeRows(std::move(kind), std::move(items), std::move(ids), std::move(scopeKey), true);
    co_await write;
}

// Checks every item before it looks at the user, so a non-object throws even while nobody is
// signed in. The exception reaches the caller through the awaited task.
QCoro::Task<void> EntityCacheService::writeRows(QString logicalKind, std::vector<Json> items, QStringList ids,
                                                std::optional<QString> scopeKey, bool clearKindFirst) {
    for (const auto &item : items)
        if (!item.is_object())
            throw std::invalid_argument("only JSON objects are cached");
    // Nobody signed in: nothing is kept for nobody.
    const std::optional<QString> stored = storedKind(logicalKind);
    if (!stored)
        co_return;
    const QString kind = *stored;
    auto db = m_db;
    const EntityCacheTable *t = &db->entityCache();
    // One time serves the whole call, so rows written together tie in list's newest-first
    // ordering.
    const QDateTime now = m_now();
    // std::function needs a copyable callable; sharing the vector lets the callable be copied
    // without copying the JSON.
    auto shared = std::make_shared<std::vector<Json>>(std::move(items));
    std::function<int(sql::Connection &)> work = [t, kind, shared, ids, scopeKey, now,
                                                  clearKindFirst](sql::Connection &c) {
        sql::inTransaction(c, [&] {
            // The delete shares the transaction with the inserts, so a later failure also brings
            // the old rows back. It matches the stored kind, which leaves other users' rows alone.
            if (clearKindFirst)
                c.run(sql::buildDelete(*t, t->entityType.equals(kind)));
            // Every row gives the same five columns, in column order: the
            // statement is built (and checked) once, and each row binds its values.
            sql::Statement statement;
            for (size_t i = 0; i < shared->size(); ++i) {
                // dump throws on text that is not valid UTF-8, which fails the whole transaction.
                QString payload = QString::fromStdString((*shared)[i].dump());
                if (i == 0) {
                    const EntityCacheCompanion row{
                        .entityType = kind,
                        .rowId = ids.at(0),
                        .payloadJson = payload,
                        .scopeKey = scopeKey,
                        .updatedAt = now,
                        .rowid = {}, // the table's own
                    };
                    statement = sql::buildInsert(*t, sql::toColumns(row), sql::InsertMode::InsertOrUpdate, now);
                    // The slots are kind, id, payload, scope and time, in that order. A missing
                    // scope must still take its slot as NULL, or the fixed indexes 1 and 2 below
                    // would bind the wrong columns.
                    Q_ASSERT(statement.args.size() == 5);
                } else {
                    // For three items the statement is built once and only these two slots change
                    // for the second and third. When two items share an id, the later one wins.
                    statement.args[1] = sql::SqlTraits<QString>::toSql(ids.at(qsizetype(i)));
                    statement.args[2] = sql::SqlTraits<QString>::toSql(payload);
                }
                c.run(statement);
            }
        });
        return 0;
    };
    auto pending = db->onWorker<int>(std::move(work), {t->actualTableName()});
    co_await pending;
}

// The user, the payload text and the write time are fixed when the row is queued, not when the
// batch commits. A non-object throws before the batch is touched.
bool EntityCacheService::addPut(sql::Batch &batch, const QString &kind, const QString &rowId, const Json &map,
                                const std::optional<QString> &scopeKey) const {
    if (!map.is_object())
        throw std::invalid_argument("only JSON objects are cached");
    const std::optional<QString> stored = storedKind(kind);
    if (!stored)
        return false;
    EntityCacheCompanion row;
    row.entityType = *stored;
    row.rowId = rowId;
    row.payloadJson = QString::fromStdString(map.dump());
    row.scopeKey = scopeKey;
    row.updatedAt = m_now();
    batch.insertOrUpdate(m_db->entityCache(), std::move(row));
    return true;
}

// True means the delete was queued, not that such a row exists.
bool EntityCacheService::addRemove(sql::Batch &batch, const QString &kind, const QString &rowId) const {
    const std::optional<QString> stored = storedKind(kind);
    if (!stored)
        return false;
    const auto &t = m_db->entityCache();
    batch.deleteWhere(t, t.entityType.equals(*stored) && t.rowId.equals(rowId));
    return true;
}

// Deletes under the current user's stored kind only; the same kind kept for other users stays.
QCoro::Task<void> EntityCacheService::clear(QString logicalKind) {
    const std::optional<QString> stored = storedKind(logicalKind);
    if (!stored)
        co_return;
    auto db = m_db;
    const auto &t = db->entityCache();
    auto pending = db->deleteWhere(t, t.entityType.equals(*stored));
    co_await pending;
}

} // namespace kestrin
