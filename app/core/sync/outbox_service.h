#pragma once

// The outbox: writes that could not reach the backend (or that wait behind
// earlier ones of their row), queued in the local table `pending_operations`
// and replayed by the SyncWorker in the order they were queued.
//
//   auto outbox = container.read(outboxServiceProvider);
//   co_await outbox->enqueue("sleep_entry", "insert", entryId, payload);
//
// Entities and operations (what each replays to is the SyncWorker's):
//   daily_log      upsert                  payload: mark values or a log's upsert map, no id
//   milk_entry     insert, delete          row id: the entry's id
//   nappy_entry    insert, delete
//   sleep_entry    insert, delete
//   incident       insert
//   incident_child insert
//   potty_entry    insert, update, delete  (accepted on replay; nothing queues it)

#include "core/db/app_database.h"

#include "state/provider.h"
#include "support/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kestrin {

class OutboxService {
public:
    using Json = nlohmann::ordered_json;

    // A failed replay dead-letters the operation when it reaches this many
    // counted attempts.
    static constexpr int kMaxAttempts = 5;

    // The id of the user signed in now, or none.
    using CurrentUser = std::function<std::optional<QString>()>;

    // `clock` gives the times kept with each operation (the system's when none).
    // With `currentUser`, every operation records the user who queued it and
    // replays only while that user is signed in (operations without an owner,
    // queued before owners were kept, replay under anyone); queueing while
    // nobody is signed in fails. Without it, operations have no owner.
    explicit OutboxService(std::shared_ptr<AppDatabase> db, std::shared_ptr<const Clock> clock = nullptr,
                           CurrentUser currentUser = {});

    // Whether operations are kept with their owners.
    bool keepsOwners() const { return bool(m_currentUser); }
    // The owner given to an operation queued now (none when owners are not kept).
    std::optional<QString> currentOwner() const;

    const std::shared_ptr<AppDatabase> &database() const { return m_db; }

    // Appends an operation (payload: a JSON object, or none) and answers its id.
    QCoro::Task<qint64> enqueue(QString entity, QString operation, QString rowId,
                                std::optional<Json> payload = std::nullopt);
    // The same, in one transaction with `local` (the local copy of the
    // write): either both are kept or neither is.
    QCoro::Task<void> enqueueWith(sql::Batch local, QString entity, QString operation, QString rowId,
                                  std::optional<Json> payload = std::nullopt);
    // Adds an operation to `batch` (to commit with other statements; the
    // batch must run on this service's database). Throws NoOwnerError like enqueue.
    void addEnqueue(sql::Batch &batch, const QString &entity, const QString &operation, const QString &rowId,
                    const std::optional<Json> &payload = std::nullopt) const;
    // Removes the waiting operations of a row (its write reached the backend
    // some other way): answers how many.
    QCoro::Task<qint64> removeOperationsOf(QString entity, QString rowId);
    // A replay that the backend refused (or that could not be dispatched):
    // attempt_count becomes attemptCount + 1 (attemptCount as read for the
    // replay), the error and time are kept, and the fifth refusal
    // dead-letters the operation.
    QCoro::Task<void> markFailed(qint64 id, QString error, qint64 attemptCount);
    // A replay that could not reach the backend: the error and time are kept,
    // the attempt is not counted.
    QCoro::Task<void> markDeferred(qint64 id, QString error);
    // A replayed operation: removed.
    QCoro::Task<void> markSuccess(qint64 id);

    // The next operation to replay: not dead-lettered, the signed-in user's
    // own (or without an owner), in the order of queueing (the rising id,
    // never the clock). None when that operation must wait behind an earlier
    // one of another user on the same row or care log.
    QCoro::Task<std::optional<PendingOperation>> nextPending();
    // markSuccess(id), then nextPending(), in one step of the database
    // worker. The removal is committed before the next operation is read.
    QCoro::Task<std::optional<PendingOperation>> markSuccessThenNext(qint64 id);

    // Moves a care log known locally as `localId` to the backend's id, in one
    // transaction: the local cache row (merged into a row already cached
    // under the backend's id), the entries cached under it, the
    // `daily_log_id` of every queued payload and the row id of later queued
    // log writes. When `completedOperation` is given, that operation is
    // removed in the same transaction, and so are the statements of `also`
    // (after the move: a write of the log under its backend id). Nothing but
    // the removal and `also` happens when the two ids are equal.
    QCoro::Task<void> remapDailyLogId(QString localId, QString backendId,
                                      std::optional<qint64> completedOperation = std::nullopt,
                                      sql::Batch also = {});

    // The same move, and after it `also`, in one transaction; then, in the
    // same job of the database worker, whether any operation waits (see
    // anyPending): the one step that keeps the backend's answer for a log.
    QCoro::Task<bool> keepLogAnswer(QString localId, QString backendId, sql::Batch also);
    // The same for several logs at once (each a local id and the backend's
    // id): every move and `also` in one transaction, all kept or none.
    QCoro::Task<bool> keepLogAnswers(QList<std::pair<QString, QString>> moves, sql::Batch also);

    // Writes `local` in one transaction and then, in the same job of the
    // database worker, reads whether any operation waits: the step after a
    // write the backend took. A write that fails is answered, not thrown
    // (the backend holds the write); a queue that cannot be read answers false.
    struct KeptLocally {
        std::exception_ptr failure;
        bool waiting = false;
    };
    QCoro::Task<KeptLocally> keepLocally(sql::Batch local);

    // Whether an operation on this row still waits (not dead-lettered).
    QCoro::Task<bool> hasPending(QString entity, QString rowId);
    // Whether a write to this row must wait behind the queue: an operation on
    // the row itself, or, when `logId` is given, on that care log (its upsert
    // or an entry of it), still waits.
    QCoro::Task<bool> mustQueueBehind(QString entity, QString rowId, std::optional<QString> logId);
    // Whether any operation waits.
    QCoro::Task<bool> anyPending();

    // The two checks above, for work that already runs on the database
    // worker (a write's own read of its local row, say): no job of their own.
    static bool mustQueueBehindOn(sql::Connection &c, const QString &entity, const QString &rowId,
                                  const std::optional<QString> &logId);
    static bool anyPendingOn(sql::Connection &c);

    // Asks for a drain (the sync worker registers itself here); nothing
    // happens while none is registered.
    void setDrainRequest(std::function<void()> request) { m_drainRequest = std::move(request); }
    void requestDrain() const;

    // The id under which a care log is known now: the backend's id when this
    // process has moved the log from `id` to it, else `id` itself.
    QString currentDailyLogId(const QString &id) const;

private:
    QDateTime now() const { return m_clock->now(); }
    // The move of remapDailyLogId (without its end: m_movedLogs) as one job,
    // answering whether any operation waits afterwards when `readPending`.
    QCoro::Task<bool> moveLog(QString localId, QString backendId, std::optional<qint64> completedOperation,
                              sql::Batch also, bool readPending);
    QCoro::Task<bool> moveLogs(QList<std::pair<QString, QString>> moves, std::optional<qint64> completedOperation,
                               sql::Batch also, bool readPending);
    void rememberMove(const QString &localId, const QString &backendId);
    // The owner for a new operation; throws when owners are kept and nobody is signed in.
    std::optional<QString> ownerForNewOperation() const;

    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<const Clock> m_clock;
    CurrentUser m_currentUser;
    std::function<void()> m_drainRequest;
    QHash<QString, QString> m_movedLogs; // local id → backend id
};

// The outbox service over the container's database; operations belong to the
// user of the container's backend client session.
extern const Provider<std::shared_ptr<OutboxService>> outboxServiceProvider;

// How often at most the two values below are read again while the outbox
// changes (a drain removes hundreds of operations a second; the banner shows
// a few values a second). The last change is always followed by a read.
inline constexpr int kOutboxWatchIntervalMs = 250;

// The number of operations that are not dead-lettered and replay under the
// signed-in user (theirs, or without an owner), again after the changes of
// the outbox (at most every kOutboxWatchIntervalMs) and after a sign-in or
// sign-out.
extern const StreamProvider<int> outboxPendingCountProvider;
// The number of operations that are not dead-lettered and wait for another
// user (their owner) to sign in; read again like the pending count.
extern const StreamProvider<int> outboxAwaitingOwnerCountProvider;

// The queued changes that a damaged local store, moved aside when it was
// opened, did not yield: their number, -1 when an unknown number may be lost,
// 0 when none (or the store was sound). Known once the store has opened.
extern const FutureProvider<int> unreadableQueuedChangesProvider;
// The queued changes that such a store did yield (queued again in the fresh
// one); 0 when the store was sound.
extern const FutureProvider<int> salvagedQueuedChangesProvider;

// Queueing a write while nobody is signed in: nobody could replay it.
class NoOwnerError : public std::runtime_error {
public:
    NoOwnerError() : std::runtime_error("Nobody is signed in: the change cannot be kept for sending") {}
};

// Operations the backend refused for good (dead-lettered): they stay in the
// store; the user is told how many, and the backend's reason of the latest
// (read again like the count).
struct DeadLetters {
    int count = 0;
    qint64 latestId = 0;   // the newest dead-lettered operation, 0 when none
    QString latestReason;  // its last error
    bool operator==(const DeadLetters &) const = default;
};
extern const StreamProvider<DeadLetters> outboxDeadLettersProvider;

} // namespace kestrin
