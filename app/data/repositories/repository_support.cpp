/*
 * Shared groundwork for the repositories: checks that answers are lists of row objects, sorts
 * failures into refusals and timeouts, and copies rows into the entity cache. The write-through
 * functions all run through keepLocally, which logs the local store's database errors, so a read
 * that succeeded stays successful. Writes to the backend go the other way: an unchanged row or a
 * refused call is thrown to the caller.
 */
#include "data/repositories/repository_support.h"

#include "core/backend/backend_contract.h"
#include "core/db/sql_value.h"
#include "core/sync/sync_worker.h"
#include "state/async_value.h"

#include <QDebug>

namespace kestrin::repo {

// Works on a copy, so the caller's JSON stays whole. The explicit Json(...) also selects the
// overload below; passing the const reference on would call this one again.
std::vector<Json> rowsOf(const Json &answer) { return rowsOf(Json(answer)); }

// Checks each row before moving any, so a bad answer throws with the array still intact. An empty
// array is valid and gives no rows.
std::vector<Json> rowsOf(Json &&answer) {
    if (!answer.is_array())
        throw RecordFormatError("the backend answered no list of rows");
    for (const Json &r : answer)
        if (!r.is_object())
            throw RecordFormatError("the backend answered a row that is not an object");
    return std::move(answer.get_ref<Json::array_t &>());
}

void logFailure(LogCategory category, const QString &prefix, const std::exception_ptr &error) {
    qCDebug(category).noquote() << prefix + errorMessage(error);
}

// Built as an exception_ptr without being thrown, with the timeout flag set so that timedOut
// recognises it like a timeout from the network layer.
std::exception_ptr notInTime(std::chrono::milliseconds waited) {
    NetworkException late(QStringLiteral("The backend did not answer within %1 ms").arg(waited.count()));
    late.setTimeout(true);
    return std::make_exception_ptr(late);
}

namespace detail {
bool refusedRead(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const BackendException &e) {
        // Only the backend's failures reach here (a network failure is one,
        // with no status); anything else goes on to the caller.
        const int status = e.status();
        // These statuses say nothing final about the request itself: a network failure, a session
        // problem, throttling or a gateway in trouble. The rest still need the backend's own error
        // body: a 403 with one is a refusal, a 403 page from a proxy is not.
        if (status < 400 || status == 401 || status == 408 || status == 429 || (status >= 502 && status <= 504))
            return false;
        return isBackendErrorBody(e.details());
    }
}

bool timedOut(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const NetworkException &e) {
        return e.isTimeout();
    } catch (const BackendException &) {
        // Only the backend's failures reach here; the others are no timeout.
        return false;
    }
}
} // namespace detail

namespace {

// Awaits a write to the entity cache of rows read from the backend. A local
// store that cannot take them (full disk, damaged or closed file) is logged:
// it does not undo a read that succeeded. Anything else is a fault of ours
// and goes on.
QCoro::Task<void> keepLocally(QCoro::Task<void> write, QString kind, LogCategory category) {
    std::exception_ptr failure;
    try {
        co_await write;
    } catch (const sql::DatabaseError &) {
        failure = std::current_exception();
    } catch (const sql::DatabaseClosedError &) {
        failure = std::current_exception();
    }
    if (failure)
        logFailure(category, QStringLiteral("[EntityCache] write-through of %1 failed: ").arg(kind), failure);
}

QCoro::Task<void> replaceRows(std::shared_ptr<EntityCacheService> cache, QString kind, std::vector<Json> rows,
                              std::optional<QString> scope) {
    auto replace = cache->replaceKind(kind, std::move(rows), &idOf, scope);
    co_await replace;
}

} // namespace

bool refusedByBackend(const std::exception_ptr &error, bool insert) {
    // A null pointer means nothing failed and answers false before the classifier is asked.
    return error && classifyReplayFailure(error, insert) == ReplayFailureKind::refused;
}

QCoro::Task<void> keepLocalCopyThenAskForDrain(std::shared_ptr<OutboxService> outbox, sql::Batch local,
                                              LogCategory category) {
    auto keep = outbox->keepLocally(std::move(local));
    const OutboxService::KeptLocally kept = co_await keep;
    if (kept.failure)
        logFailure(category, QStringLiteral("[EntityCache] write-through of local copy failed: "), kept.failure);
    // Checked even after a local failure was logged: writes still waiting in the outbox are sent
    // regardless of whether the local copy was stored.
    if (kept.waiting)
        outbox->requestDrain();
}

QCoro::Task<void> writeThrough(std::shared_ptr<EntityCacheService> cache, QString kind, std::vector<Json> rows,
                               std::optional<QString> scope, LogCategory category) {
    // The kind is copied in both places, not moved: argument evaluation order is unspecified, and
    // a move could leave the log line without its name.
    auto keep = keepLocally(cache->putMany(kind, std::move(rows), &idOf, scope), kind, category);
    co_await keep;
}

QCoro::Task<void> writeThroughOne(std::shared_ptr<EntityCacheService> cache, QString kind, QString id, Json row,
                                  std::optional<QString> scope, LogCategory category) {
    auto keep = keepLocally(cache->put(kind, id, std::move(row), scope), kind, category);
    co_await keep;
}

// An absent result means the procedure does not exist and the caller must take the table route; a
// procedure that ran and failed throws instead.
QCoro::Task<std::optional<Json>> callOptionalProcedure(SupabaseClient &client, QString name, Json args,
                                                       LogCategory category) {
    const std::optional<backend::ContractEntry> entry = backend::optionalProcedure(name);
    Q_ASSERT_X(entry, "callOptionalProcedure", "not a procedure of the optional migration");
    if (client.lacksProcedure(name))
        co_return std::nullopt;
    try {
        auto call = client.rpc(name, args);
        auto run = call.execute();
        Json answer = co_await run;
        co_return std::optional<Json>(std::move(answer));
    } catch (const PostgrestException &e) {
        // Both must match: PGRST202 is PostgREST's code for a function it cannot find. Another 404
        // may come from the procedure itself, and falling back then would hide a real error.
        if (e.status() != 404 || e.code() != QLatin1String("PGRST202"))
            throw;
    }
    // Remembered on the client, so later calls for this name return above without a request.
    client.markProcedureLacking(name);
    qCInfo(category).noquote() << "The backend has no" << name
                               << "(the optional migration is not installed): going through the tables";
    co_return std::nullopt;
}

// The query has to ask for the changed rows back. An update whose filter matches nothing succeeds
// with an empty list, which is turned into an error here.
QCoro::Task<std::vector<Json>> writeAtLeastOne(PostgrestBuilder query) {
    auto call = query.execute();
    const Json answer = co_await call;
    std::vector<Json> rows = rowsOf(answer);
    if (rows.empty())
        throw NothingChangedError();
    co_return rows;
}

QString idOf(const Json &row) {
    return row::requireText(row, "id");
}

// The prefix keeps equal ids of different owners apart: "class:7" and "family:7" are separate
// scopes. Readers and writers of the cache must build them the same way.
QString schoolScope(const QString &schoolId) {
    return QStringLiteral("school:") + schoolId;
}

QString classScope(const QString &classId) {
    return QStringLiteral("class:") + classId;
}

QString familyScope(const QString &familyId) {
    return QStringLiteral("family:") + familyId;
}

QString threadScope(const QString &threadId) {
    return QStringLiteral("thread:") + threadId;
}

// Unlike writeThrough this calls replaceKind, so the rows passed should be the full answer for the
// scope, not a part of it.
QCoro::Task<void> replaceThrough(std::shared_ptr<EntityCacheService> cache, QString kind, std::vector<Json> rows,
                                 std::optional<QString> scope, LogCategory category) {
    auto keep = keepLocally(replaceRows(cache, kind, std::move(rows), scope), kind, category);
    co_await keep;
}

} // namespace kestrin::repo
