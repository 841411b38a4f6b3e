#pragma once

// Copies of backend rows kept in the local store, so that a list or a record
// can still be shown when the backend cannot be reached. Rows are JSON
// objects stored under a kind (usually the backend table), the row's id and
// an optional scope key naming the list they were fetched for ("school:<id>",
// "class:<id>", "family:<id>", "thread:<id>", or a bare user id).
//
//   auto cache = container.read(entityCacheServiceProvider);
//   co_await cache->putMany("children", rows, idOf, QStringLiteral("school:") + schoolId);
//   auto cached = co_await cache->list("children", QStringLiteral("school:") + schoolId);

#include "app_database.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrin {

class EntityCacheService {
public:
    using Json = nlohmann::ordered_json;
    using IdOf = std::function<QString(const Json &)>;
    using Clock = std::function<QDateTime()>;

    // The id of the user signed in now, or none.
    using Owner = std::function<std::optional<QString>()>;

    // `now` gives the write time of each row (the current local time by default).
    // With `owner`, the rows are kept per user: each user is answered only
    // the rows written while they were signed in, a user's rows stay theirs
    // after they sign out, and while nobody is signed in nothing is answered
    // or kept. Without it the rows belong to nobody in particular.
    explicit EntityCacheService(std::shared_ptr<AppDatabase> db, Clock now = {}, Owner owner = {});

    bool keepsOwners() const { return bool(m_owner); }
    // The user whose rows are read and written now (none without owners, or
    // while nobody is signed in).
    std::optional<QString> owner() const;
    // The kind as stored for `user`: the kind, an "@" and the user id.
    static QString ownedKind(const QString &kind, const QString &user);

    // The stored object, or nothing when there is no row or its payload is not a JSON object.
    QCoro::Task<std::optional<Json>> get(QString kind, QString rowId);
    // Writes one row; a row that exists is replaced, scope included (no scope stores NULL).
    QCoro::Task<void> put(QString kind, QString rowId, Json map, std::optional<QString> scopeKey = std::nullopt);
    // The objects of a kind (of one scope when given), newest write first, at most `limit`.
    QCoro::Task<std::vector<Json>> list(QString kind, std::optional<QString> scopeKey = std::nullopt,
                                        std::optional<int> limit = std::nullopt);
    // Writes every item in one transaction (all or none); an empty list runs nothing.
    QCoro::Task<void> putMany(QString kind, std::vector<Json> items, IdOf idOf,
                              std::optional<QString> scopeKey = std::nullopt);
    // Removes every row of the kind, whatever its scope.
    QCoro::Task<void> clear(QString kind);
    // Replaces every row of the kind (whatever its scope) with the items, in
    // one transaction: a failure leaves the previous rows as they were. An
    // empty list empties the kind.
    QCoro::Task<void> replaceKind(QString kind, std::vector<Json> items, IdOf idOf,
                                  std::optional<QString> scopeKey = std::nullopt);

    // Adds the write of one row (as put) to `batch`, so that it commits with
    // other statements; answers false (and adds nothing) while nobody is
    // signed in. The batch must run on this service's database.
    bool addPut(sql::Batch &batch, const QString &kind, const QString &rowId, const Json &map,
                const std::optional<QString> &scopeKey = std::nullopt) const;
    // Adds the removal of one row to `batch` (nothing while nobody is signed in).
    bool addRemove(sql::Batch &batch, const QString &kind, const QString &rowId) const;
    const std::shared_ptr<AppDatabase> &database() const { return m_db; }

    // The id of a backend row: its "id" value as text.
    static QString idOfRow(const Json &row);

    // The lists read through this service since it was made: one key per
    // kind and scope that `list` read (listKey(kind, scope)), and one per
    // kind that `get` read (listKey(kind, std::nullopt, true)).
    const QSet<QString> &readLists() const { return m_readLists; }
    static QString listKey(const QString &kind, const std::optional<QString> &scopeKey, bool anyScope = false);

private:
    QCoro::Task<void> writeRows(QString kind, std::vector<Json> items, QStringList ids,
                                std::optional<QString> scopeKey, bool clearKindFirst = false);

    // The kind as stored for the current user; none: nobody is signed in
    // (nothing is read or written then).
    std::optional<QString> storedKind(const QString &kind) const;

    std::shared_ptr<AppDatabase> m_db;
    Clock m_now;
    Owner m_owner;
    QSet<QString> m_readLists;
};

// A kind of the entity cache whose rows stay until their owner removes them:
// rows that stand for something not finished yet (a write the backend has not
// answered), not copies of backend rows. The history pruner never removes
// them, however long they go unread. The code that keeps such rows marks
// their kind once:
//
//   static const KeptCacheKind keptPendingIds(QStringLiteral("pending_payment_ids"));
class KeptCacheKind {
public:
    explicit KeptCacheKind(const QString &kind);
    // Whether a kind, as stored (with or without its "@" and user id), is kept.
    static bool contains(const QString &storedKind);
};

// The entity cache over the container's database, its rows kept per user of
// the container's backend client session.
extern const Provider<std::shared_ptr<EntityCacheService>> entityCacheServiceProvider;

} // namespace kestrin
