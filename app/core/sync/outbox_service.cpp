/*
 * Queues writes as rows of pending_operations and hands them back for replay, lowest id first. A
 * row enters through an enqueue method, is picked by nextPending, and then is removed, kept with
 * its error, or dead-lettered after enough counted failures. Reads and writes that belong together
 * go to the database worker as one job. m_movedLogs, held in memory, follows such a job only after
 * it has succeeded. The stream providers at the end read their values again when the table or the
 * signed-in user changes, at a limited rate.
 */
#include "outbox_service.h"

#include "core/backend/backend_client_provider.h"
#include "core/db/stored_json.h"
#include "core/logging.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

namespace kestrin {

using Json = nlohmann::ordered_json;

// A null clock is replaced by a SystemClock here, so now() can use m_clock without a check. An
// empty currentUser stays empty: keepsOwners() takes its presence as the switch between operations
// with and without owners.
OutboxService::OutboxService(std::shared_ptr<AppDatabase> db, std::shared_ptr<const Clock> clock,
                             CurrentUser currentUser)
    : m_db(std::move(db)), m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      m_currentUser(std::move(currentUser)) {}

// None can mean that owners are not kept or that nobody is signed in. Code that must tell the two
// apart asks keepsOwners() as well, as nextPending and countOwned do.
std::optional<QString> OutboxService::currentOwner() const {
    if (!m_currentUser)
        return std::nullopt;
    std::optional<QString> user = m_currentUser();
    // An empty id counts as signed out, so ownerForNewOperation refuses the operation instead of
    // storing it under an empty owner.
    if (user && user->isEmpty())
        user.reset();
    return user;
}

// With owners kept this answers an id or throws; none comes back only when they are not kept. An
// operation stored without an owner can be replayed under anyone, so a signed-out caller must not
// get none here.
std::optional<QString> OutboxService::ownerForNewOperation() const {
    if (!m_currentUser)
        return std::nullopt;
    const std::optional<QString> owner = currentOwner();
    if (!owner)
        throw NoOwnerError();
    return owner;
}

// The owner is settled before the insert is built, so NoOwnerError leaves the table untouched. As
// this is a coroutine, the error reaches the caller when the task is awaited.
QCoro::Task<qint64> OutboxService::enqueue(QString entity, QString operation, QString rowId,
                                           std::optional<Json> payload) {
    PendingOperationsCompanion rest;
    rest.createdAt = now();
    // Without a payload the column is left unset. dump() throws on text that is not valid UTF-8,
    // and that too happens before anything is stored.
    if (payload)
        rest.payloadJson = QString::fromStdString(payload->dump());
    if (const std::optional<QString> owner = ownerForNewOperation())
        rest.userId = *owner;
    const auto &ops = m_db->pendingOperations();
    auto pending = m_db->insert(ops, PendingOperationsCompanion::insert(entity, operation, rowId, std::move(rest)));
    const qint64 id = co_await pending;
    qCDebug(lcOutbox).noquote() << QStringLiteral("[Outbox] enqueued %1/%2 rowId=%3").arg(entity, operation, rowId);
    co_return id;
}

QCoro::Task<void> OutboxService::enqueueWith(sql::Batch local, QString entity, QString operation, QString rowId,
                                             std::optional<Json> payload) {
    PendingOperationsCompanion rest;
    rest.createdAt = now();
    if (payload)
        rest.payloadJson = QString::fromStdString(payload->dump());
    if (const std::optional<QString> owner = ownerForNewOperation())
        rest.userId = *owner;
    // Appended last, so the caller's statements run first and see the queue as it was before this
    // operation.
    local.insert(m_db->pendingOperations(), PendingOperationsCompanion::insert(entity, operation, rowId, std::move(rest)));
    auto pending = m_db->batch(std::move(local));
    co_await pending;
    qCDebug(lcOutbox).noquote() << QStringLiteral("[Outbox] enqueued %1/%2 rowId=%3").arg(entity, operation, rowId);
}

// A plain function, not a coroutine: NoOwnerError is thrown straight at the caller, before batch
// is touched. createdAt is the time of this call, not of the later commit.
void OutboxService::addEnqueue(sql::Batch &batch, const QString &entity, const QString &operation,
                               const QString &rowId, const std::optional<Json> &payload) const {
    PendingOperationsCompanion rest;
    rest.createdAt = now();
    if (payload)
        rest.payloadJson = QString::fromStdString(payload->dump());
    if (const std::optional<QString> owner = ownerForNewOperation())
        rest.userId = *owner;
    batch.insert(m_db->pendingOperations(), PendingOperationsCompanion::insert(entity, operation, rowId, std::move(rest)));
}

QCoro::Task<qint64> OutboxService::removeOperationsOf(QString entity, QString rowId) {
    const auto &ops = m_db->pendingOperations();
    // Dead-lettered operations on the row are spared, so a refusal the user has been told of stays
    // in the count of outboxDeadLettersProvider.
    auto pending = m_db->deleteWhere(ops, ops.entity.equals(entity) && ops.rowId.equals(rowId) &&
                                              ops.deadLettered.equals(false));
    const qint64 removed = co_await pending;
    co_return removed;
}

QCoro::Task<void> OutboxService::markFailed(qint64 id, QString error, qint64 attemptCount) {
    const auto &ops = m_db->pendingOperations();
    // With kMaxAttempts at 5, an attemptCount of 3 stores 4 and leaves the operation waiting; an
    // attemptCount of 4 stores 5 and dead-letters it, after which headQuery no longer picks it.
    const qint64 attempts = attemptCount + 1;
    PendingOperationsCompanion values;
    values.attemptCount = attempts;
    values.lastError = error;
    values.lastAttemptAt = now();
    values.deadLettered = attempts >= kMaxAttempts;
    auto pending = m_db->update(ops, ops.id.equals(id), std::move(values));
    co_await pending;
}

QCoro::Task<void> OutboxService::markDeferred(qint64 id, QString error) {
    const auto &ops = m_db->pendingOperations();
    // attemptCount and deadLettered are left unset and so are not written. However often an
    // operation is deferred, it comes no nearer to kMaxAttempts, and it keeps its id and with it
    // its place in the queue.
    PendingOperationsCompanion values;
    values.lastError = error;
    values.lastAttemptAt = now();
    auto pending = m_db->update(ops, ops.id.equals(id), std::move(values));
    co_await pending;
}

QCoro::Task<void> OutboxService::markSuccess(qint64 id) {
    const auto &ops = m_db->pendingOperations();
    // An id that is no longer in the table matches no row, and the call then changes nothing.
    auto pending = m_db->deleteWhere(ops, ops.id.equals(id));
    co_await pending;
}

namespace {

// Whose operations a drain may replay now.
struct Replayer {
    // When false, headQuery filters by no owner and waitsForAnotherUser is switched off, so user
    // plays no part.
    bool ownersKept = false;
    std::optional<QString> user; // the signed-in user; none: nobody
};

// The head of the queue for the replayer: read through the index on
// (dead_lettered), whose entries end with the row id.
sql::Query headQuery(const PendingOperationsTable &ops, const Replayer &who) {
    sql::Query query;
    query.where = ops.deadLettered.equals(false);
    // With user A signed in, rows of A and rows without an owner qualify; with nobody signed in,
    // only rows without an owner. Rows of other users are passed over here, which is why readHead
    // then checks whether one of them has to go first.
    if (who.ownersKept)
        query.where = *query.where && (who.user ? (ops.userId.isNull() || ops.userId.equals(*who.user))
                                                : ops.userId.isNull());
    query.orderBy = {ops.id.asc()};
    query.limit = 1;
    return query;
}

// Whether an earlier operation of another user on the same row or care log
// still waits: then `head` waits too, so that the row's writes reach the
// backend in the order they were made.
bool waitsForAnotherUser(sql::Connection &c, const PendingOperation &head, const Replayer &who) {
    if (!who.ownersKept)
        return false;
    // The care log that head touches: its own row id for a daily_log operation, the payload's
    // daily_log_id for an entry. A missing, unreadable or non-string value leaves it empty, and
    // then only the row itself is compared.
    std::optional<QString> logId;
    if (head.entity == QLatin1String("daily_log"))
        logId = head.rowId;
    else if (const std::optional<Json> payload = objectFromText(head.payloadJson)) {
        const auto it = payload->find("daily_log_id");
        if (it != payload->end() && it->is_string())
            logId = QString::fromStdString(it->get<std::string>());
    }
    // Looks only below head's id, so later operations cannot hold it back. Say user A queued the
    // upsert of log L as id 7 and user B a milk_entry naming L as id 9: under B, headQuery picks
    // 9, this query finds 7, and 9 has to wait.
    QString text = QStringLiteral("SELECT 1 FROM \"pending_operations\" WHERE \"id\" < ? AND +\"dead_lettered\" = 0 "
                                  "AND \"user_id\" IS NOT NULL");
    std::vector<sql::SqlValue> args{sql::SqlTraits<qint64>::toSql(head.id)};
    // With nobody signed in there is no user to leave out, so an earlier operation of any owner
    // holds the head back.
    if (who.user) {
        text += QStringLiteral(" AND \"user_id\" <> ?");
        args.push_back(sql::SqlTraits<QString>::toSql(*who.user));
    }
    // Values must be pushed in the order in which the ? marks stand in the text. A known log id is
    // used twice: for the log's own upsert and for the entries that name the log.
    text += QStringLiteral(" AND ((\"entity\" = ? AND \"row_id\" = ?)");
    args.push_back(sql::SqlTraits<QString>::toSql(head.entity));
    args.push_back(sql::SqlTraits<QString>::toSql(head.rowId));
    if (logId && !logId->isEmpty()) {
        text += QStringLiteral(" OR (\"entity\" = 'daily_log' AND \"row_id\" = ?) OR %1 = ?")
                    .arg(QLatin1String(sql::kPendingLogIdExpression));
        args.push_back(sql::SqlTraits<QString>::toSql(*logId));
        args.push_back(sql::SqlTraits<QString>::toSql(*logId));
    }
    text += QStringLiteral(") LIMIT 1");
    bool found = false;
    c.forEachRow({text, std::move(args)}, [&found](const std::vector<sql::SqlValue> &) { found = true; });
    return found;
}

// Only the head is tried. If it has to wait, the answer is none even when a later operation could
// go, so the replayer's own operations are not reordered either.
std::optional<PendingOperation> readHead(sql::Connection &c, const PendingOperationsTable &ops, const Replayer &who) {
    std::vector<PendingOperation> rows = sql::selectRows(c, ops, headQuery(ops, who));
    if (rows.empty() || waitsForAnotherUser(c, rows.front(), who))
        return std::nullopt;
    return std::move(rows.front());
}

} // namespace

QCoro::Task<std::optional<PendingOperation>> OutboxService::nextPending() {
    const PendingOperationsTable *ops = &m_db->pendingOperations();
    // Taken at the call and captured by value: the job on the worker does not call m_currentUser,
    // and the owner filter and the waiting check use the same user.
    const Replayer who{keepsOwners(), currentOwner()};
    std::function<std::optional<PendingOperation>(sql::Connection &)> work = [ops, who](sql::Connection &c) {
        return readHead(c, *ops, who);
    };
    auto pending = m_db->onWorker(std::move(work));
    std::optional<PendingOperation> next = co_await pending;
    co_return next;
}

QCoro::Task<std::optional<PendingOperation>> OutboxService::markSuccessThenNext(qint64 id) {
    const PendingOperationsTable *ops = &m_db->pendingOperations();
    const Replayer who{keepsOwners(), currentOwner()};
    std::function<std::optional<PendingOperation>(sql::Connection &)> work = [ops, id, who](sql::Connection &c) {
        // Committed on its own (durably) before the next operation is read,
        // so a replay the backend took is never sent again after a crash.
        c.run(sql::buildDelete(*ops, ops->id.equals(id)));
        return readHead(c, *ops, who);
    };
    // The table is named because this job deletes from it and watchers of the outbox must read
    // again; nextPending only reads and names none.
    auto pending = m_db->onWorker(std::move(work), {ops->actualTableName()});
    std::optional<PendingOperation> next = co_await pending;
    co_return next;
}

QCoro::Task<void> OutboxService::remapDailyLogId(QString localId, QString backendId,
                                                 std::optional<qint64> completedOperation, sql::Batch also) {
    auto move = moveLog(localId, backendId, completedOperation, std::move(also), false);
    co_await move;
    // Reached only when the job has succeeded. A move that throws leaves m_movedLogs as it was, so
    // currentDailyLogId goes on answering the id that the store still uses.
    rememberMove(localId, backendId);
}

QCoro::Task<bool> OutboxService::keepLogAnswer(QString localId, QString backendId, sql::Batch also) {
    auto move = moveLog(localId, backendId, std::nullopt, std::move(also), true);
    const bool waiting = co_await move;
    rememberMove(localId, backendId);
    co_return waiting;
}

QCoro::Task<bool> OutboxService::keepLogAnswers(QList<std::pair<QString, QString>> moves, sql::Batch also) {
    auto move = moveLogs(moves, std::nullopt, std::move(also), true);
    const bool waiting = co_await move;
    for (const auto &[localId, backendId] : moves)
        rememberMove(localId, backendId);
    co_return waiting;
}

QCoro::Task<bool> OutboxService::moveLog(QString localId, QString backendId, std::optional<qint64> completedOperation,
                                         sql::Batch also, bool readPending) {
    auto move = moveLogs({{localId, backendId}}, completedOperation, std::move(also), readPending);
    co_return co_await move;
}

// The reads of the rows to merge, the moves and `also` run in one job of the
// database worker, the writes in one transaction.
QCoro::Task<bool> OutboxService::moveLogs(QList<std::pair<QString, QString>> moves,
                                          std::optional<qint64> completedOperation, sql::Batch also,
                                          bool readPending) {
    const DailyLogsCacheTable *logs = &m_db->dailyLogsCache();
    const PendingOperationsTable *ops = &m_db->pendingOperations();
    // Drops pairs that change nothing, and pairs without a backend id, which would otherwise blank
    // the references to the log. rememberMove applies the same test, so memory and store agree.
    moves.removeIf([](const std::pair<QString, QString> &m) { return m.first == m.second || m.second.isEmpty(); });
    const bool anyMove = !moves.isEmpty();
    static const char *const kEntryTables[] = {"potty_entries_cache", "sleep_entries_cache", "nappy_entries_cache",
                                               "milk_entries_cache"};
    // The tables to announce with the job: those of also, plus the caches and the queue when a
    // move or a removal may touch them. They are named up front, even if no row turns out to
    // match.
    QStringList updates = also.updatedTables();
    if (anyMove) {
        updates << logs->actualTableName() << ops->actualTableName();
        for (const char *table : kEntryTables)
            updates << QString::fromLatin1(table);
    }
    if (completedOperation)
        updates << ops->actualTableName();
    updates.removeDuplicates();
    std::function<bool(sql::Connection &)> work = [logs, ops, moves, completedOperation,
                                                   statements = also.statements(), readPending](sql::Connection &c) {
        // The writes are gathered here and run later, so the reads for each pair see the store as
        // it was before this job wrote anything.
        sql::Batch batch;
        for (const auto &[localId, backendId] : moves) {
            // local is the row under the local id, known the one already cached under the
            // backend's id. Without a local row no log row is written, but the references in the
            // entries and the queue are still changed below.
            std::optional<DailyLogsCacheData> local;
            std::optional<DailyLogsCacheData> known;
            for (auto &r : sql::selectRows(c, *logs, {.where = logs->id.equals(localId), .limit = 1}))
                local = std::move(r);
            for (auto &r : sql::selectRows(c, *logs, {.where = logs->id.equals(backendId), .limit = 1}))
                known = std::move(r);

            if (local) {
                // The local row holds the writes made on this machine, so its
                // values win over what was cached from the backend before.
                Json merged = objectFromText(known ? known->payloadJson : std::nullopt).value_or(Json::object());
                // Lays the local keys over the cached ones. With known holding id b1, notes x,
                // mood ok and local holding id l1, notes y, the result is id b1, notes y, mood ok:
                // the id is set again afterwards because the local one has just overwritten it.
                const std::optional<Json> localPayload = objectFromText(local->payloadJson);
                if (localPayload)
                    for (auto it = localPayload->begin(); it != localPayload->end(); ++it)
                        merged[it.key()] = it.value();
                if (merged.contains("id") || (known && known->payloadJson))
                    merged["id"] = backendId.toStdString();

                // The plain columns come from the local row alone; known contributes to the
                // payload only.
                DailyLogsCacheCompanion row;
                row.id = backendId;
                row.childId = local->childId;
                row.schoolId = local->schoolId;
                row.classId = local->classId;
                row.logDate = local->logDate;
                row.isPresent = local->isPresent;
                row.absenceReason = local->absenceReason;
                row.arrivalTime = local->arrivalTime;
                row.arrivalMood = local->arrivalMood;
                row.notes = local->notes;
                // With no readable local payload and no known row there is nothing to merge, so
                // the local text is carried over as it is instead of becoming an empty object.
                if (localPayload || known)
                    row.payloadJson = QString::fromStdString(merged.dump());
                else
                    row.payloadJson = local->payloadJson;
                row.updatedAt = QDateTime::currentDateTime();
                batch.deleteWhere(*logs, logs->id.equals(localId));
                // An insert alone would collide with the row already stored under the backend's id
                // whenever known was found.
                batch.insertOrUpdate(*logs, std::move(row));
            }
            // Cached entries keep their own ids; only their link to the log changes. SQL cannot
            // bind a table name, so it is put into the text from the fixed list above, while the
            // two ids are bound, the new one first.
            for (const char *table : kEntryTables) {
                const QString name = QString::fromLatin1(table);
                batch.execute(
                    QStringLiteral("UPDATE \"%1\" SET \"daily_log_id\" = ? WHERE \"daily_log_id\" = ?").arg(name),
                    {backendId, localId});
            }
            // json_set replaces this one key and leaves the rest of each queued payload alone. The
            // condition looks only at the log id, so dead-lettered operations are rewritten too.
            batch.execute(QStringLiteral("UPDATE \"pending_operations\" SET \"payload_json\" = "
                                         "json_set(\"payload_json\", '$.daily_log_id', ?) WHERE %1 = ?")
                              .arg(QLatin1String(sql::kPendingLogIdExpression)),
                          {backendId, localId});
            // The log's own operations name it by row_id, so they need a statement of their own.
            // Without it a queued upsert would stay under the local id, and mustQueueBehindOn
            // would not find it by the backend's id.
            batch.execute(QStringLiteral("UPDATE \"pending_operations\" SET \"row_id\" = ? "
                                         "WHERE \"entity\" = 'daily_log' AND \"row_id\" = ?"),
                          {backendId, localId});
        }
        // Part of the same transaction as the moves, so a crash cannot leave the operation removed
        // with the references still old, or the reverse.
        if (completedOperation)
            batch.deleteWhere(*ops, ops->id.equals(*completedOperation));
        // No transaction is opened when there is nothing to write, for instance for equal ids with
        // no completed operation and an empty also.
        if (!batch.isEmpty() || !statements.empty())
            sql::inTransaction(c, [&] {
                for (const sql::Statement &s : batch.statements())
                    c.run(s);
                for (const sql::Statement &s : statements)
                    c.run(s);
            });
        // remapDailyLogId makes no use of the answer and is spared the query.
        if (!readPending)
            return false;
        // The writes are kept; a queue that cannot be read asks for no drain.
        try {
            return anyPendingOn(c);
        } catch (const sql::DatabaseError &) {
            return false;
        }
    };
    auto job = m_db->onWorker(std::move(work), updates);
    const bool waiting = co_await job;
    co_return waiting;
}

void OutboxService::rememberMove(const QString &localId, const QString &backendId) {
    if (localId == backendId || backendId.isEmpty())
        return;
    // Ids that led to localId are pointed at backendId, which keeps the map one step deep. After a
    // to b and then b to c it holds a to c and b to c, so currentDailyLogId needs a single lookup.
    for (auto it = m_movedLogs.begin(); it != m_movedLogs.end(); ++it)
        if (it.value() == localId)
            it.value() = backendId;
    m_movedLogs.insert(localId, backendId);
}

QCoro::Task<OutboxService::KeptLocally> OutboxService::keepLocally(sql::Batch local) {
    std::function<KeptLocally(sql::Connection &)> work = [statements = local.statements()](sql::Connection &c) {
        KeptLocally kept;
        if (!statements.empty()) {
            try {
                sql::inTransaction(c, [&] {
                    for (const sql::Statement &s : statements)
                        c.run(s);
                });
            } catch (const sql::DatabaseError &) {
                // Held, not rethrown, so that the queue is still read below: the caller learns
                // both that the local copy failed and whether operations wait.
                kept.failure = std::current_exception();
            }
        }
        try {
            kept.waiting = anyPendingOn(c);
        } catch (const sql::DatabaseError &) {
        }
        return kept;
    };
    // (A write that failed announces its tables too: its watchers read again
    // and find what was there.)
    std::exception_ptr closed;
    // A job that could not run ends in the same form, with waiting false since the queue was not
    // read. Exceptions that are not database errors still reach the caller.
    try {
        auto job = m_db->onWorker(std::move(work), local.updatedTables());
        KeptLocally kept = co_await job;
        co_return kept;
    } catch (const sql::DatabaseClosedError &) {
        closed = std::current_exception();
    } catch (const sql::DatabaseError &) {
        closed = std::current_exception(); // the file could not be opened
    }
    co_return KeptLocally{closed, false};
}

QCoro::Task<bool> OutboxService::hasPending(QString entity, QString rowId) {
    const auto &ops = m_db->pendingOperations();
    // Owners are not looked at, so another user's waiting operation on the row counts too.
    auto pending =
        m_db->count(ops, ops.entity.equals(entity) && ops.rowId.equals(rowId) && ops.deadLettered.equals(false));
    const qint64 n = co_await pending;
    co_return n > 0;
}

QCoro::Task<bool> OutboxService::mustQueueBehind(QString entity, QString rowId, std::optional<QString> logId) {
    std::function<bool(sql::Connection &)> work = [entity, rowId, logId](sql::Connection &c) {
        return mustQueueBehindOn(c, entity, rowId, logId);
    };
    auto read = m_db->onWorker(std::move(work));
    const bool waits = co_await read;
    co_return waits;
}

// Unlike waitsForAnotherUser, this looks at all owners and all ids: a new write would come last in
// the queue, so whatever waits on its row or log goes before it. A new sleep_entry s1 in log L
// waits behind a queued upsert of L although nothing is queued for s1 itself.
bool OutboxService::mustQueueBehindOn(sql::Connection &c, const QString &entity, const QString &rowId,
                                      const std::optional<QString> &logId) {
    // `+` keeps the planner off the index on dead_lettered (a walk over every
    // waiting operation): each alternative is looked up by its own index.
    QString sqlText = QStringLiteral("SELECT count(*) FROM \"pending_operations\" WHERE +\"dead_lettered\" = 0 "
                                     "AND ((\"entity\" = ? AND \"row_id\" = ?)");
    std::vector<sql::SqlValue> args{entity, rowId};
    // An empty log id is treated like none, and the query then compares the row alone.
    if (logId && !logId->isEmpty()) {
        sqlText += QStringLiteral(" OR (\"entity\" = 'daily_log' AND \"row_id\" = ?) OR %1 = ?")
                       .arg(QLatin1String(sql::kPendingLogIdExpression));
        args.push_back(*logId);
        args.push_back(*logId);
    }
    sqlText += QLatin1Char(')');
    qint64 n = 0;
    c.forEachRow({sqlText, std::move(args)},
                 [&n](const std::vector<sql::SqlValue> &cells) { n = sql::SqlTraits<qint64>::fromSql(cells.at(0)); });
    return n > 0;
}

QCoro::Task<bool> OutboxService::anyPending() {
    std::function<bool(sql::Connection &)> work = [](sql::Connection &c) { return anyPendingOn(c); };
    auto read = m_db->onWorker(std::move(work));
    const bool waiting = co_await read;
    co_return waiting;
}

// Not filtered by owner: true may mean that only another user's operations wait, in which case
// nextPending answers none.
bool OutboxService::anyPendingOn(sql::Connection &c) {
    // The head alone, not a count of the whole queue.
    bool found = false;
    c.forEachRow({QStringLiteral("SELECT 1 FROM \"pending_operations\" WHERE \"dead_lettered\" = 0 LIMIT 1"), {}},
                 [&found](const std::vector<sql::SqlValue> &) { found = true; });
    return found;
}

void OutboxService::requestDrain() const {
    if (m_drainRequest)
        m_drainRequest();
}

QString OutboxService::currentDailyLogId(const QString &id) const { return m_movedLogs.value(id, id); }

// ---------------------------------------------------------------------------

const Provider<std::shared_ptr<OutboxService>> outboxServiceProvider(
    "outboxServiceProvider",
    [](Ref ref) {
        return std::make_shared<OutboxService>(ref.watch(appDatabaseProvider),
                                               std::shared_ptr<const Clock>(ref.watch(clockProvider)),
                                               sessionUserOf(backendClientIfAny(ref)));
    });

namespace {

// Reads a value of the outbox again after its changes, at most once per
// kOutboxWatchIntervalMs: a change after a quiet spell is read at once, a
// change soon after a read when the interval is up, and changes during a read
// are followed by one more read. A drain that removes hundreds of operations a
// second is told a few times a second, and the last change is always told.
template<class T>
class ThrottledOutboxRead : public QObject, public std::enable_shared_from_this<ThrottledOutboxRead<T>> {
public:
    using Read = std::function<QCoro::Task<T>(AppDatabase &)>;

    ThrottledOutboxRead(std::shared_ptr<AppDatabase> db, Read read, StreamSink<T> sink)
        : m_db(std::move(db)), m_read(std::move(read)), m_sink(std::move(sink)) {
        // One start of the timer leads to one read. The signals are not connected here, because
        // shared_from_this() works only once a shared_ptr owns the object.
        m_timer.setSingleShot(true);
    }

    // Reads again whenever `source` signs a user in or out.
    void followAuth(SupabaseClient *client) {
        if (!client)
            return;
        // Weak, so that the connection does not keep the object alive. A sign-in changes which
        // operations count as the user's own without touching the table, so it needs a trigger
        // besides tablesUpdated.
        std::weak_ptr<ThrottledOutboxRead> weak = this->shared_from_this();
        QObject::connect(&client->auth(), &AuthClient::authStateChanged, this, [weak](const AuthState &) {
            if (auto self = weak.lock())
                self->request();
        });
    }

    // The table signal is connected before the first read, so a change during that read sets
    // m_again and is not missed. That read also starts m_sinceRead, from which request() measures.
    void start() {
        std::weak_ptr<ThrottledOutboxRead> weak = this->shared_from_this();
        const QString table = m_db->pendingOperations().actualTableName();
        QObject::connect(m_db.get(), &AppDatabase::tablesUpdated, this, [weak, table](const QStringList &tables) {
            if (auto self = weak.lock(); self && tables.contains(table))
                self->request();
        });
        QObject::connect(&m_timer, &QTimer::timeout, this, [weak] {
            if (auto self = weak.lock())
                self->readNow();
        });
        readNow();
    }
    void stop() {
        // The flag does more than stopping the timer could: it turns away later requests, and the
        // result of a read still under way is dropped.
        m_stopped = true;
        m_timer.stop();
        QObject::disconnect(m_db.get(), nullptr, this, nullptr);
    }

private:
    void request() {
        if (m_stopped)
            return;
        // One read runs at a time. However many changes come during it, they set one flag and lead
        // to one more read, which sees them all.
        if (m_reading) {
            m_again = true;
            return;
        }
        if (m_timer.isActive())
            return;
        // The interval runs from the start of the last read. After a read at 0 ms, a change at 100
        // ms sets the timer to 150 ms; changes at 120 and 200 ms find it running, so one read at
        // 250 ms covers all three. Had the first change come at 400 ms, the wait would be -150 and
        // the read would start at once.
        const qint64 wait = kOutboxWatchIntervalMs - m_sinceRead.elapsed();
        if (wait <= 0)
            readNow();
        else
            m_timer.start(int(wait));
    }

    void readNow() {
        if (m_stopped)
            return;
        m_reading = true;
        // Cleared before the read begins, so a change from here on can set it again.
        m_again = false;
        m_sinceRead.start();
        std::weak_ptr<ThrottledOutboxRead> weak = this->shared_from_this();
        // The common end of success and failure. m_reading is cleared before the delivery, so a
        // listener that changes the outbox in reply can ask for a read of its own. m_again is
        // looked at last, and its follow-up goes through request() to keep the interval.
        auto settled = [weak](auto deliver) {
            auto self = weak.lock();
            if (!self || self->m_stopped)
                return;
            self->m_reading = false;
            deliver(*self);
            if (self->m_again)
                self->request();
        };
        whenDone<T>(
            m_read(*m_db),
            [settled](T value) { settled([&value](ThrottledOutboxRead &self) { self.m_sink.add(std::move(value)); }); },
            [settled](std::exception_ptr error) {
                // An error is passed on but does not end the watching: the next change leads to a
                // new read.
                settled([&error](ThrottledOutboxRead &self) { self.m_sink.addError(error); });
            });
    }

    std::shared_ptr<AppDatabase> m_db;
    Read m_read;
    StreamSink<T> m_sink;
    QTimer m_timer;
    QElapsedTimer m_sinceRead;
    bool m_reading = false;
    bool m_again = false;
    bool m_stopped = false;
};

template<class T>
void followOutbox(Ref ref, StreamSink<T> sink, typename ThrottledOutboxRead<T>::Read read) {
    auto follow = std::make_shared<ThrottledOutboxRead<T>>(ref.watch(appDatabaseProvider), std::move(read),
                                                           std::move(sink));
    follow->followAuth(backendClientIfAny(ref));
    follow->start();
    // This callback holds the lasting strong reference, as the connections and the read's end hold
    // weak ones. Without it the object would be released when this function returns, and nothing
    // would be followed.
    ref.onDispose([follow] { follow->stop(); });
}

} // namespace

namespace {
// The operations (not dead-lettered) that replay under the signed-in user
// (`own`), or that wait for another user (not `own`).
QCoro::Task<int> countOwned(AppDatabase &db, std::shared_ptr<OutboxService> outbox, bool own) {
    const auto &ops = db.pendingOperations();
    sql::Expr where = ops.deadLettered.equals(false);
    if (!outbox->keepsOwners()) {
        // Without owners no operation waits for somebody else; all of them fall under own, through
        // the unfiltered condition.
        if (!own)
            co_return 0;
    } else {
        // Asked at each read, so a read after a sign-in counts for the new user. With three
        // waiting operations, of no owner, of A and of B, A signed in gives 2 own and 1 other;
        // nobody signed in gives 1 and 2. Own matches headQuery's filter but leaves out
        // waitsForAnotherUser, so it can be above 0 while nextPending answers none.
        const std::optional<QString> user = outbox->currentOwner();
        if (own)
            where = where && (user ? (ops.userId.isNull() || ops.userId.equals(*user)) : ops.userId.isNull());
        else
            where = where && (user ? (ops.userId.isNotNull() && ops.userId.notEquals(*user)) : ops.userId.isNotNull());
    }
    auto read = db.count(ops, where);
    const qint64 count = co_await read;
    co_return int(count);
}
} // namespace

const StreamProvider<int> outboxPendingCountProvider(
    "outboxPendingCountProvider", [](Ref ref, StreamSink<int> sink) {
        std::shared_ptr<OutboxService> outbox = ref.watch(outboxServiceProvider);
        followOutbox<int>(ref, std::move(sink),
                          [outbox](AppDatabase &db) { return countOwned(db, outbox, true); });
    });

const StreamProvider<int> outboxAwaitingOwnerCountProvider(
    "outboxAwaitingOwnerCountProvider", [](Ref ref, StreamSink<int> sink) {
        std::shared_ptr<OutboxService> outbox = ref.watch(outboxServiceProvider);
        followOutbox<int>(ref, std::move(sink),
                          [outbox](AppDatabase &db) { return countOwned(db, outbox, false); });
    });

const StreamProvider<DeadLetters> outboxDeadLettersProvider(
    "outboxDeadLettersProvider", [](Ref ref, StreamSink<DeadLetters> sink) {
        std::shared_ptr<OutboxService> outbox = ref.watch(outboxServiceProvider);
        followOutbox<DeadLetters>(ref, std::move(sink), [outbox](AppDatabase &db) -> QCoro::Task<DeadLetters> {
            const auto &ops = db.pendingOperations();
            sql::Query query;
            query.where = ops.deadLettered.equals(true);
            // Each user is told of their own refused changes only.
            if (outbox->keepsOwners()) {
                const std::optional<QString> user = outbox->currentOwner();
                query.where = *query.where &&
                    (user ? (ops.userId.isNull() || ops.userId.equals(*user)) : ops.userId.isNull());
            }
            // Newest id first, so front() is the refused operation queued last, whatever the order
            // of the refusals. Refused ids 4 and 9 give count 2 and latestId 9.
            query.orderBy = {ops.id.desc()};
            auto read = db.select(ops, std::move(query));
            const std::vector<PendingOperation> rows = co_await read;
            DeadLetters letters;
            letters.count = int(rows.size());
            if (!rows.empty()) {
                letters.latestId = rows.front().id;
                letters.latestReason = rows.front().lastError.value_or(QString());
            }
            co_return letters;
        });
    });

const FutureProvider<int> unreadableQueuedChangesProvider(
    "unreadableQueuedChangesProvider", [](Ref ref) -> QCoro::Task<int> {
        std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        // Any statement opens the store (and moves a damaged one aside) first.
        const auto &ops = db->pendingOperations();
        auto opening = db->count(ops, ops.deadLettered.equals(false));
        co_await opening;
        const std::optional<AppDatabase::SalvageReport> report = db->salvageReport();
        if (!report || !report->lostAny())
            co_return 0;
        // An unknown loss outranks the known number: 3 unreadable changes with unknownLost set
        // answer -1, not 3.
        co_return report->unknownLost ? -1 : report->unreadable;
    });

const FutureProvider<int> salvagedQueuedChangesProvider(
    "salvagedQueuedChangesProvider", [](Ref ref) -> QCoro::Task<int> {
        std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        const auto &ops = db->pendingOperations();
        // The number itself is not used. Awaiting it puts the opening of the store before the read
        // of the report, so 0 does not merely mean that the store was still closed.
        auto opening = db->count(ops, ops.deadLettered.equals(false));
        co_await opening;
        const std::optional<AppDatabase::SalvageReport> report = db->salvageReport();
        co_return report ? report->recovered : 0;
    });

} // namespace kestrin
