#pragma once

// What every repository shares: reading list answers into records, the one
// read-through step (backend → cache write-through → cache fallback) and the
// one send-or-queue step (local copy first → backend → outbox).
//
// Only a failure of the backend (no answer, a timeout, an error status) is
// answered from the cache or queued. A row that does not build, a bug or a
// failing local store goes to the caller: a format fault must show as one,
// not as "offline".

#include "core/backend/backend_errors.h"
#include "core/backend/deadline.h"
#include "core/backend/postgrest_builder.h"
#include "core/backend/read_patience.h"
#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "core/sync/outbox_service.h"
#include "data/models/row_reader.h"

#include <QCoroTask>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrin::repo {

// The rows of a list answer: a JSON array of objects, else RecordFormatError.
std::vector<Json> rowsOf(const Json &answer);
// The same, taking the rows out of `answer` rather than copying them.
std::vector<Json> rowsOf(Json &&answer);

// The records built from `rows`, in row order; the first row that does not
// build ends it with that error.
template<class Record>
QList<Record> buildAll(const std::vector<Json> &rows) {
    QList<Record> out;
    out.reserve(qsizetype(rows.size()));
    for (const Json &r : rows)
        out << Record::fromMap(r);
    return out;
}

// A logging category as declared in core/logging.h (lcClasses, lcDailyLog, …).
using LogCategory = const QLoggingCategory &(*)();

// Prints `prefix` followed by the error's text as one debug line of `category`.
void logFailure(LogCategory category, const QString &prefix, const std::exception_ptr &error);

// The "id" of a row as text (for the entity cache).
QString idOf(const Json &row);

// Calls `name`, a procedure of the backend's optional migration, with `args`
// and answers its result; none when this backend has no such procedure (it
// answered 404 PGRST202, now or earlier while the app runs: it is asked once),
// and the caller then takes the way through the tables. Other failures reach
// the caller.
QCoro::Task<std::optional<Json>> callOptionalProcedure(SupabaseClient &client, QString name, Json args,
                                                       LogCategory category);

// Runs a write of rows by their key (an update or a delete), asked with
// select() to answer the rows it wrote; answers them. One that wrote none (the row is gone, or
// the backend's rights left it as it was, which it answers without an error)
// throws NothingChangedError: never reported as made.
QCoro::Task<std::vector<Json>> writeAtLeastOne(PostgrestBuilder query);

QString schoolScope(const QString &schoolId);
QString classScope(const QString &classId);
QString familyScope(const QString &familyId);
QString threadScope(const QString &threadId);

// Where an answer came from.
enum class DataSource { Network, Cache };

template<class T>
struct Fetched {
    T value;
    DataSource source = DataSource::Network;
    std::exception_ptr error = nullptr; // the backend's failure, when the cache answered
    bool fromCache() const { return source == DataSource::Cache; }
};

// The value of a read-through, for callers that do not ask where it came from.
template <typename T>
QCoro::Task<T> valueOf(QCoro::Task<Fetched<T>> read) {
    Fetched<T> fetched = co_await read;
    co_return std::move(fetched.value);
}

// How a read falls back: the debug line (category and prefix; the error's
// text follows the prefix) written once when the cache answers.
struct Fallback {
    LogCategory category;
    QString line;
    // Whether the cache answers a read that is not a list before the
    // backend has, once the read's patience is over (lists always may: an
    // empty cached list never answers early). Only for reads whose offline
    // side answers what was last read, never a stand-in value.
    bool earlyFromCache = false;
    // Whether an empty offline answer stands when the backend could not be
    // reached: for reads whose offline side answers a stand-in value, and for
    // the care log, which must stay usable offline on a day nothing was
    // kept for yet. Otherwise an empty cache is the backend's error.
    bool emptyStands = false;
};

// The error a read answered from the cache carries when the backend had not
// answered in time.
std::exception_ptr notInTime(std::chrono::milliseconds waited);

namespace detail {
// The backend's read, telling the patience how the backend did.
template<class T>
QCoro::Task<T> heardFrom(QCoro::Task<T> read, std::shared_ptr<bool> givenUp) {
    try {
        T value = co_await read;
        if (*givenUp)
            ReadPatience::instance().answeredLate();
        else
            ReadPatience::instance().heard();
        co_return value;
    } catch (const BackendException &e) {
        if (e.status() != 0)
            ReadPatience::instance().heard();
        throw;
    }
}

template<class T>
inline constexpr bool kIsList = requires(const T &v) { v.isEmpty(); };

// Whether a cached answer holds anything: an empty list may only mean that
// nothing was ever read.
template<class T>
bool holdsRows(const T &value) {
    if constexpr (kIsList<T>)
        return !value.isEmpty();
    else
        return true;
}

// Whether the backend's failure is a read that timed out.
bool timedOut(const std::exception_ptr &error);

// Whether the backend itself refused the read: it answered an error status
// with its own error body (a request it rejects, a right it does not grant,
// a statement it cancelled, a fault of its own). Not when it could not be
// reached or could not serve just now (no answer, a timeout, 401 before the
// session's refresh, 408, 429, 502 to 504), nor when something else answered
// (a proxy's or portal's page).
bool refusedRead(const std::exception_ptr &error);
} // namespace detail

// The read-through step. `online` reads the backend (and writes what it read
// through to the cache); when it fails with a backend failure the line is
// logged and `offline` answers from the cache. Any other error of `online`
// reaches the caller. When `offline` has nothing (it answers no value) the
// backend's error is thrown. A list the backend refused (refusedRead) is
// that error too: the cache answers a list only when the backend cannot be
// reached, so a refusal never shows as "nothing here".
// When the backend has not answered within the read's patience (see
// ReadPatience) and the cache holds the rows, the cache answers then; the
// backend's read goes on and keeps what it reads, and the late answer is
// reported so screens read again. With nothing cached the read waits on; a
// read that then fails with nothing cached is the backend's error, not an
// empty list: "nothing here" is said only of what the backend answered.
template<class T>
QCoro::Task<Fetched<T>> readThrough(Fallback fallback, std::function<QCoro::Task<T>()> online,
                                    std::function<QCoro::Task<std::optional<T>>()> offline) {
    auto givenUp = std::make_shared<bool>(false);
    InFlight<T> read(detail::heardFrom<T>(online(), givenUp));
    if ((fallback.earlyFromCache || detail::kIsList<T>) && !read.finished()) {
        const std::chrono::milliseconds patience = ReadPatience::instance().current();
        auto wait = read.waitFor(patience);
        const bool inTime = co_await wait;
        if (!inTime) {
            auto cached = offline();
            std::optional<T> value = co_await cached;
            if (value && detail::holdsRows(*value) && !read.finished()) {
                *givenUp = true;
                if (patience.count() > 0)
                    ReadPatience::instance().unanswered();
                const std::exception_ptr late = notInTime(patience);
                logFailure(fallback.category, fallback.line, late);
                co_return Fetched<T>{std::move(*value), DataSource::Cache, late};
            }
        }
    }
    auto done = read.waitUntilDone();
    co_await done;
    std::exception_ptr failure;
    try {
        T value = read.take();
        co_return Fetched<T>{std::move(value), DataSource::Network};
    } catch (const BackendException &) {
        // Only the backend's failures fall back; any other error goes on to the caller.
        failure = std::current_exception();
    }
    if constexpr (detail::kIsList<T>) {
        if (detail::refusedRead(failure))
            std::rethrow_exception(failure);
    }
    logFailure(fallback.category, fallback.line, failure);
    auto cached = offline();
    std::optional<T> value = co_await cached;
    // Nothing kept is not "nothing there": a list the backend did not answer
    // and the cache holds nothing of is the backend's error.
    if (!value || (!detail::holdsRows(*value) && (!fallback.emptyStands || detail::timedOut(failure))))
        std::rethrow_exception(failure);
    co_return Fetched<T>{std::move(*value), DataSource::Cache, failure};
}

// Writes rows through to the cache after a successful read. A local store
// that cannot take them is logged; the rows read are still answered.
QCoro::Task<void> writeThrough(std::shared_ptr<EntityCacheService> cache, QString kind, std::vector<Json> rows,
                               std::optional<QString> scope, LogCategory category);
QCoro::Task<void> writeThroughOne(std::shared_ptr<EntityCacheService> cache, QString kind, QString id, Json row,
                                  std::optional<QString> scope, LogCategory category);

// Where a list lives in the entity cache.
struct CacheList {
    QString kind;
    std::optional<QString> scope;
    std::optional<int> limit; // of the cached rows answered offline
};

template<class Record>
QCoro::Task<QList<Record>> readListOnline(PostgrestBuilder query, std::shared_ptr<EntityCacheService> cache,
                                          CacheList where, LogCategory category) {
    const std::optional<QString> reader = cache->owner();
    auto call = query.execute();
    Json answer = co_await call;
    std::vector<Json> rows = rowsOf(std::move(answer));
    QList<Record> records = buildAll<Record>(rows);
    // Rows read for one user are never kept for the next one.
    if (cache->owner() == reader) {
        auto keep = writeThrough(cache, where.kind, std::move(rows), where.scope, category);
        co_await keep;
    }
    co_return records;
}

template<class Record>
QCoro::Task<std::optional<QList<Record>>> readListCached(std::shared_ptr<EntityCacheService> cache, CacheList where) {
    auto list = cache->list(where.kind, where.scope, where.limit);
    const std::vector<Json> rows = co_await list;
    co_return std::optional<QList<Record>>(buildAll<Record>(rows));
}

// The common list read: runs `query`, writes its rows through under `where`
// and builds the records; offline builds them from the cached rows.
template<class Record>
QCoro::Task<Fetched<QList<Record>>> readListThrough(PostgrestBuilder query, std::shared_ptr<EntityCacheService> cache,
                                                    CacheList where, Fallback fallback) {
    std::function<QCoro::Task<QList<Record>>()> online = [query, cache, where, category = fallback.category]() mutable {
        return readListOnline<Record>(query, cache, where, category);
    };
    std::function<QCoro::Task<std::optional<QList<Record>>>()> offline = [cache, where]() {
        return readListCached<Record>(cache, where);
    };
    auto read = readThrough<QList<Record>>(fallback, std::move(online), std::move(offline));
    co_return co_await read;
}

template<class Record>
QCoro::Task<Record> readOneOnline(PostgrestBuilder query, std::shared_ptr<EntityCacheService> cache, QString kind,
                                  QString id, LogCategory category) {
    const std::optional<QString> reader = cache->owner();
    auto call = query.execute();
    const Json row = co_await call;
    Record record = Record::fromMap(row);
    if (cache->owner() == reader) {
        auto keep = writeThroughOne(cache, kind, id, row, std::nullopt, category);
        co_await keep;
    }
    co_return record;
}

template<class Record>
QCoro::Task<std::optional<Record>> readOneCached(std::shared_ptr<EntityCacheService> cache, QString kind, QString id) {
    auto get = cache->get(kind, id);
    const std::optional<Json> row = co_await get;
    if (!row)
        co_return std::nullopt;
    co_return std::optional<Record>(Record::fromMap(*row));
}

// The common single read: runs `query` (a single-row answer), keeps the row
// under `kind` and `id`, builds the record; offline the cached row, when
// there is one, else the backend's error.
template<class Record>
QCoro::Task<Fetched<Record>> readOneThrough(PostgrestBuilder query, std::shared_ptr<EntityCacheService> cache,
                                            QString kind, QString id, Fallback fallback) {
    std::function<QCoro::Task<Record>()> online = [query, cache, kind, id, category = fallback.category]() mutable {
        return readOneOnline<Record>(query, cache, kind, id, category);
    };
    std::function<QCoro::Task<std::optional<Record>>()> offline = [cache, kind, id]() {
        return readOneCached<Record>(cache, kind, id);
    };
    // The cached row answers early: it is the row last read.
    fallback.earlyFromCache = true;
    auto read = readThrough<Record>(fallback, std::move(online), std::move(offline));
    co_return co_await read;
}

// A write the outbox takes over when the backend cannot have it now.
struct PendingWrite {
    QString entity;    // outbox entity ("daily_log", "incident", "sleep_entry", …)
    QString operation; // "insert", "upsert", "delete", …
    QString rowId;
    Json payload = nullptr; // null: the operation carries none
    // The care log the write belongs to (the log itself for a log write):
    // while anything of that log waits in the outbox, the write waits behind it.
    std::optional<QString> logId = std::nullopt;
    // Whether the local copy is written after a send the backend took too
    // (false when `send` keeps the backend's answer locally itself).
    bool localOnSuccess = true;
};

// Whether a failed write was refused by the backend itself for good (its own
// JSON error with a 4xx other than an expired session, a time-out or a rate
// limit); an insert whose row is already there (a duplicate key) is no
// refusal: the row reached the backend before.
bool refusedByBackend(const std::exception_ptr &error, bool insert);

// Writes the local copy of a write the backend has taken and asks for a drain
// when anything waits in the outbox, in one job of the database worker. A
// local store that cannot take the copy is logged: the backend holds the
// write.
QCoro::Task<void> keepLocalCopyThenAskForDrain(std::shared_ptr<OutboxService> outbox, sql::Batch local,
                                              LogCategory category);

// The send-or-queue step of an offline-first write. `local` holds the
// statements of the local copy.
//  - When an operation of the same row (or care log) still waits in the
//    outbox, the write is queued behind it (in one transaction with the local
//    copy) without trying the backend, and a drain is asked for.
//  - Else `send` writes to the backend and answers its row; the local copy
//    follows, and a drain is asked for when the outbox holds anything.
//  - When the backend cannot be reached (no answer, a time-out, a server
//    failure, an answer that is not the backend's own, an expired session)
//    the line is logged, the local copy and the queued write are kept in one
//    transaction, and nothing is answered (the caller answers from its local
//    copy).
//  - A definite refusal of the backend (its own JSON error with a 4xx:
//    rights, a constraint, validation) reaches the caller: nothing is kept
//    or queued, since a replay would only be refused again.
// Other errors of `send` reach the caller and nothing is queued.
template<class T>
QCoro::Task<std::optional<T>> sendOrQueue(std::shared_ptr<OutboxService> outbox, PendingWrite write,
                                          sql::Batch local, std::function<QCoro::Task<T>()> send,
                                          Fallback fallback) {
    std::optional<Json> payload;
    if (!write.payload.is_null())
        payload = write.payload;
    auto behind = outbox->mustQueueBehind(write.entity, write.rowId, write.logId);
    const bool waitBehind = co_await behind;
    if (waitBehind) {
        qCDebug(fallback.category).noquote() << fallback.line + QStringLiteral("earlier changes still queued");
        auto queue = outbox->enqueueWith(std::move(local), write.entity, write.operation, write.rowId,
                                         std::move(payload));
        co_await queue;
        outbox->requestDrain();
        co_return std::nullopt;
    }

    std::exception_ptr failure;
    try {
        auto call = send();
        T answer = co_await call;
        // The local copy and the check for waiting changes: one job.
        auto keep = keepLocalCopyThenAskForDrain(outbox, write.localOnSuccess ? std::move(local) : sql::Batch{},
                                                 fallback.category);
        co_await keep;
        co_return std::optional<T>(std::move(answer));
    } catch (const BackendException &) {
        // Only the backend's failures are queued; any other error goes on to the caller.
        failure = std::current_exception();
    }
    if (refusedByBackend(failure, write.operation == QLatin1String("insert")))
        std::rethrow_exception(failure);
    logFailure(fallback.category, fallback.line, failure);
    auto queue = outbox->enqueueWith(std::move(local), write.entity, write.operation, write.rowId, std::move(payload));
    co_await queue;
    co_return std::nullopt;
}

// The same for a write whose local copy the caller has already written.
template<class T>
QCoro::Task<std::optional<T>> sendOrQueue(std::shared_ptr<OutboxService> outbox, PendingWrite write,
                                          std::function<QCoro::Task<T>()> send, Fallback fallback) {
    auto run = sendOrQueue<T>(std::move(outbox), std::move(write), sql::Batch{}, std::move(send), std::move(fallback));
    co_return co_await run;
}

// Like writeThrough, but the rows replace every row of the kind (of any
// scope) in one transaction: for kinds that hold exactly the last list read.
// A failed write leaves the previous rows.
QCoro::Task<void> replaceThrough(std::shared_ptr<EntityCacheService> cache, QString kind, std::vector<Json> rows,
                                 std::optional<QString> scope, LogCategory category);

template<class T>
QCoro::Task<std::optional<T>> answerValue(T value) {
    co_return std::optional<T>(std::move(value));
}

// The offline side of a read that keeps nothing locally: always `value`
// (an empty list, zero).
template<class T>
std::function<QCoro::Task<std::optional<T>>()> answerOffline(T value) {
    return [value]() { return answerValue<T>(value); };
}

} // namespace kestrin::repo
