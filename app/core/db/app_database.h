#pragma once

// The local SQLite store: eight tables, schema version 6, one background
// worker thread that runs every statement in the order it was issued.
//
// The file is opened lazily: the first statement starts the opening (the
// version check and the migration run first), and every statement waits for
// it. Every opening sets a write-ahead log with full sync and makes the
// lookups' indexes when missing (sql::secondaryIndexes(); no schema change). Statements are QCoro tasks; they are queued when called and resume the
// awaiting coroutine on the thread that owns the database (the UI thread).
//
//   auto db = container.read(appDatabaseProvider);
//   const auto &ops = db->pendingOperations();
//   qint64 id = co_await db->insert(ops, PendingOperationsCompanion::insert("incident", "insert", incidentId,
//                                                                          {.payloadJson = json}));
//   auto next = co_await db->selectSingleOrNull(ops, {.where = ops.deadLettered.equals(false),
//                                                     .orderBy = {ops.createdAt.asc()}, .limit = 1});
//   co_await db->update(ops, ops.id.equals(id), {.attemptCount = 1, .lastError = QString("timeout")});
//
//   sql::QueryWatch watch = db->watchCount(ops, ops.deadLettered.equals(false),
//                                          [](qint64 n) { /* first count, then again after every write */ });

#include "connection.h"
#include "statements.h"
#include "tables.h"

#include "state/async.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <optional>
#include <vector>

namespace kestrin {

class AppDatabase;

namespace sql {

namespace detail {

// The outcome of one job, handed from the worker to the awaiting coroutine.
template<class T>
struct JobState {
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    bool done = false;
};

template<class T>
class JobAwaiter {
public:
    explicit JobAwaiter(std::shared_ptr<JobState<T>> state) : m_state(std::move(state)) {}
    JobAwaiter(const JobAwaiter &o) : m_state(o.m_state) {}
    JobAwaiter &operator=(const JobAwaiter &) = delete;
    // A coroutine destroyed while it waits here is never resumed.
    ~JobAwaiter() {
        if (m_suspended && m_state)
            m_state->waiter = nullptr;
    }

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept {
        m_suspended = true;
        m_state->waiter = h;
    }
    T await_resume() {
        m_suspended = false;
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return std::move(*m_state->value);
    }

private:
    std::shared_ptr<JobState<T>> m_state;
    bool m_suspended = false;
};

// A live query: runs once at once and again after every write to a table it reads.
class WatchBase {
public:
    virtual ~WatchBase() = default;
    virtual void trigger() = 0;
    QSet<QString> tables;
    bool cancelled = false;
};

template<class T>
class Watch : public WatchBase, public std::enable_shared_from_this<Watch<T>> {
public:
    std::function<QCoro::Task<T>()> run;
    std::function<void(T)> onData;
    std::function<void(std::exception_ptr)> onError;

    void trigger() override {
        if (cancelled)
            return;
        if (m_running) {
            m_dirty = true; // run again once the current run has answered
            return;
        }
        m_running = true;
        m_dirty = false;
        auto self = this->shared_from_this();
        whenDone<T>(
            run(),
            [self](T value) {
                self->m_running = false;
                if (self->cancelled)
                    return;
                self->onData(std::move(value));
                if (self->m_dirty)
                    self->trigger();
            },
            [self](std::exception_ptr e) {
                self->m_running = false;
                if (self->cancelled)
                    return;
                if (self->onError)
                    self->onError(e);
                if (self->m_dirty)
                    self->trigger();
            });
    }

private:
    bool m_running = false;
    bool m_dirty = false;
};

} // namespace detail

// The handle of a live query. Destroying it (or cancel()) stops the deliveries.
class QueryWatch {
public:
    QueryWatch() = default;
    explicit QueryWatch(std::shared_ptr<detail::WatchBase> watch) : m_watch(std::move(watch)) {}
    QueryWatch(QueryWatch &&) noexcept = default;
    QueryWatch &operator=(QueryWatch &&o) noexcept {
        if (this != &o) {
            cancel();
            m_watch = std::move(o.m_watch);
        }
        return *this;
    }
    ~QueryWatch() { cancel(); }

    void cancel() {
        if (m_watch)
            m_watch->cancelled = true;
        m_watch.reset();
    }
    bool isActive() const { return m_watch && !m_watch->cancelled; }

private:
    std::shared_ptr<detail::WatchBase> m_watch;
};

// Many writes in one transaction: all of them or none. Each write is checked
// when it is added (an integrity failure throws then, before anything runs).
class Batch {
public:
    template<class Table>
    Batch &insert(const Table &table, typename Table::Companion row) {
        add(buildInsert(table, toColumns(row), InsertMode::Insert, m_now), table.actualTableName());
        return *this;
    }
    template<class Table>
    Batch &insertOrUpdate(const Table &table, typename Table::Companion row) {
        add(buildInsert(table, toColumns(row), InsertMode::InsertOrUpdate, m_now), table.actualTableName());
        return *this;
    }
    template<class Table>
    Batch &update(const Table &table, std::optional<Expr> where, typename Table::Companion row) {
        auto s = buildUpdate(table, toColumns(row), where);
        if (!s.sql.isEmpty())
            add(std::move(s), table.actualTableName());
        return *this;
    }
    template<class Table>
    Batch &deleteWhere(const Table &table, std::optional<Expr> where) {
        add(buildDelete(table, where), table.actualTableName());
        return *this;
    }
    // A statement of its own; `updates` names the tables it writes.
    Batch &execute(QString sqlText, std::vector<SqlValue> args = {}, QStringList updates = {});

    bool isEmpty() const { return m_statements.empty(); }
    size_t size() const { return m_statements.size(); }
    const std::vector<Statement> &statements() const { return m_statements; }
    const QStringList &updatedTables() const { return m_updates; }

private:
    void add(Statement s, const QString &table);

    QDateTime m_now = QDateTime::currentDateTime();
    std::vector<Statement> m_statements;
    QStringList m_updates;
};

// Typed reads and transactions for work that runs on the worker itself (see
// AppDatabase::onWorker): several statements, and the JSON work around them,
// in one job.
template<class Table>
std::vector<typename Table::Data> selectRows(Connection &c, const Table &table, const Query &query = {}) {
    using Row = typename Table::Data;
    std::vector<Row> rows;
    c.forEachRow(buildSelect(table, query), [&rows](const std::vector<SqlValue> &cells) {
        rows.push_back(readRowWith<Row>([&cells](size_t i, const ColumnDecl &) { return &cells[i]; }));
    });
    return rows;
}

// Runs `work` between BEGIN and COMMIT; an error rolls everything back and is rethrown.
template<class F>
auto inTransaction(Connection &c, F &&work) -> decltype(work()) {
    c.run({QStringLiteral("BEGIN"), {}});
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            c.run({QStringLiteral("COMMIT"), {}});
        } else {
            auto result = work();
            c.run({QStringLiteral("COMMIT"), {}});
            return result;
        }
    } catch (...) {
        try {
            c.run({QStringLiteral("ROLLBACK"), {}});
        } catch (const DatabaseError &) {
        }
        throw;
    }
}

// The secondary indexes of the local store: name and CREATE INDEX IF NOT
// EXISTS statement. They serve the lookups of the caches and the outbox and
// are no part of the schema version.
struct SecondaryIndex {
    QString name;
    QString createStatement;
};
const std::vector<SecondaryIndex> &secondaryIndexes();

// The care log a queued operation belongs to: the `daily_log_id` of its
// payload (NULL when the payload is none, not JSON or has none). Lookups by
// it use the index over this very expression, so they must spell it alike.
extern const char *const kPendingLogIdExpression;

} // namespace sql

// ---------------------------------------------------------------------------

class AppDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = 6;
    static const QString kFileName; // "kestrin_staff.sqlite"

    struct Options {
        // The database file; when empty, kFileName inside documentsDirectory().
        QString filePath;
        // Where the file lives; default: defaultDataDirectory().
        std::function<QString()> documentsDirectory;
        // Where SQLite puts its temporary files (asked once per process);
        // default: defaultTemporaryDirectory(). No answer leaves SQLite's choice.
        std::function<std::optional<QString>()> temporaryDirectory;
        // Called on the worker after each finished part of a migration, with
        // its name ("create", "v2", "v3", "v4", "v5", "v6"); throwing ends the opening.
        std::function<void(const QString &part)> afterMigrationPart;
    };

    // What became of the writes still queued in a damaged file that was
    // moved aside: how many were queued again in the fresh file, how many
    // could not be read, and whether more may have been lost unseen (the
    // file ended before its queue did, or could not be read at all).
    struct SalvageReport {
        QString movedTo;
        int recovered = 0;
        int unreadable = 0;
        bool unknownLost = false;
        bool lostAny() const { return unreadable > 0 || unknownLost; }
        bool operator==(const SalvageReport &) const = default;
    };

    AppDatabase();
    explicit AppDatabase(Options options);

    // Set once the opening found the file damaged and moved it aside (none
    // before the first statement has opened the file, and for a sound file).
    std::optional<SalvageReport> salvageReport() const;
    ~AppDatabase() override;

    // The per-user application data folder ($KESTRIN_DATA_DIR when set).
    static QString defaultDataDirectory();
    // A private per-user folder for temporary files (created when missing).
    static std::optional<QString> defaultTemporaryDirectory();

    int schemaVersion() const { return kSchemaVersion; }

    // The table descriptions, made on first use and kept for the life of the database.
    const DailyLogsCacheTable &dailyLogsCache() const;
    const PottyEntriesCacheTable &pottyEntriesCache() const;
    const SleepEntriesCacheTable &sleepEntriesCache() const;
    const NappyEntriesCacheTable &nappyEntriesCache() const;
    const MilkEntriesCacheTable &milkEntriesCache() const;
    const IncidentsCacheTable &incidentsCache() const;
    const EntityCacheTable &entityCache() const;
    const PendingOperationsTable &pendingOperations() const;
    // The eight tables in creation order.
    std::vector<const sql::TableDescription *> allSchemaEntities() const;

    // --- Statements (each queued at the call, in call order) ---------------

    // Inserts one row; answers its row id.
    template<class Table>
    QCoro::Task<qint64> insert(const Table &table, typename Table::Companion row);
    // Inserts one row; when its primary key is taken, overwrites exactly the given columns.
    template<class Table>
    QCoro::Task<void> insertOrUpdate(const Table &table, typename Table::Companion row);
    // Writes the given columns into the rows that match; answers how many changed.
    template<class Table>
    QCoro::Task<qint64> update(const Table &table, std::optional<sql::Expr> where, typename Table::Companion row);
    // Deletes the rows that match (every row without a filter); answers how many.
    template<class Table>
    QCoro::Task<qint64> deleteWhere(const Table &table, std::optional<sql::Expr> where);

    template<class Table>
    QCoro::Task<std::vector<typename Table::Data>> select(const Table &table, sql::Query query = {});
    // Exactly one row, else RowCountError.
    template<class Table>
    QCoro::Task<typename Table::Data> selectSingle(const Table &table, sql::Query query);
    // One row or nothing; more than one is a RowCountError.
    template<class Table>
    QCoro::Task<std::optional<typename Table::Data>> selectSingleOrNull(const Table &table, sql::Query query);
    QCoro::Task<qint64> count(const sql::TableDescription &table, std::optional<sql::Expr> where = {});

    // Runs the batch's statements in one transaction. An empty batch runs nothing.
    QCoro::Task<void> batch(sql::Batch batch);

    // Statements of one's own (values always bound). `updates` names the
    // tables a write changes, so live queries over them run again.
    QCoro::Task<qint64> execute(QString sqlText, std::vector<sql::SqlValue> args = {}, QStringList updates = {});
    QCoro::Task<std::vector<sql::ResultRow>> selectRaw(QString sqlText, std::vector<sql::SqlValue> args = {});

    // Runs `work` on the worker with the open connection, as one job: for
    // reads and writes of many statements, and the encoding and decoding
    // around them, off the UI thread. `updates` names the tables it writes
    // (announced after success). Within `work`, use sql::selectRows and
    // sql::inTransaction.
    template<class T>
    QCoro::Task<T> onWorker(std::function<T(sql::Connection &)> work, QStringList updates = {});

    // --- Live queries -------------------------------------------------------

    // The count of matching rows at once, and again after every write
    // through this database to the table.
    [[nodiscard]] sql::QueryWatch watchCount(const sql::TableDescription &table, std::optional<sql::Expr> where,
                                             std::function<void(qint64)> onData,
                                             std::function<void(std::exception_ptr)> onError = {});
    template<class Table>
    [[nodiscard]] sql::QueryWatch watch(const Table &table, sql::Query query,
                                        std::function<void(std::vector<typename Table::Data>)> onData,
                                        std::function<void(std::exception_ptr)> onError = {});
    // Any query: `run` is called at once and after every write to one of `tables`.
    template<class T>
    [[nodiscard]] sql::QueryWatch watchQuery(QStringList tables, std::function<QCoro::Task<T>()> run,
                                             std::function<void(T)> onData,
                                             std::function<void(std::exception_ptr)> onError = {});

    // Closes the connection and ends the worker; later statements fail.
    QCoro::Task<void> close();
    bool isClosed() const { return m_closed; }

signals:
    // After every successful write through this database, with the tables it wrote.
    void tablesUpdated(const QStringList &tables);

private:
    struct Backend;
    // Lets work that finishes after the database is gone skip what needs it.
    struct Link {
        AppDatabase *db = nullptr;
    };

    // Queues `work` on the worker (opening the file first when needed); the
    // awaiter answers its result. `updates` are announced after success.
    template<class T>
    sql::detail::JobAwaiter<T> post(std::function<T(sql::Connection &)> work, QStringList updates = {});
    // Runs `work` on the worker (after opening the file unless `withoutOpening`),
    // then `finish` on the database's thread with the error it ended with.
    void enqueue(std::function<void(sql::Connection *)> work, std::function<void(std::exception_ptr)> finish,
                 bool withoutOpening = false);
    void announce(const QStringList &tables);
    void addWatch(std::shared_ptr<sql::detail::WatchBase> watch);

    QCoro::Task<qint64> runInsert(sql::Statement statement, QString table);
    QCoro::Task<qint64> runChange(sql::Statement statement, QString table);

    std::shared_ptr<Backend> m_backend;
    std::shared_ptr<Link> m_link;
    std::unique_ptr<sql::Worker> m_worker;
    QObject *m_relay = nullptr;
    bool m_closed = false;
    std::vector<std::weak_ptr<sql::detail::WatchBase>> m_watches;

    mutable std::unique_ptr<DailyLogsCacheTable> m_dailyLogsCache;
    mutable std::unique_ptr<PottyEntriesCacheTable> m_pottyEntriesCache;
    mutable std::unique_ptr<SleepEntriesCacheTable> m_sleepEntriesCache;
    mutable std::unique_ptr<NappyEntriesCacheTable> m_nappyEntriesCache;
    mutable std::unique_ptr<MilkEntriesCacheTable> m_milkEntriesCache;
    mutable std::unique_ptr<IncidentsCacheTable> m_incidentsCache;
    mutable std::unique_ptr<EntityCacheTable> m_entityCache;
    mutable std::unique_ptr<PendingOperationsTable> m_pendingOperations;
};

// The one database of the provider container; closed when the container ends.
extern const Provider<std::shared_ptr<AppDatabase>> appDatabaseProvider;

// ---------------------------------------------------------------------------
// Template members.

template<class T>
sql::detail::JobAwaiter<T> AppDatabase::post(std::function<T(sql::Connection &)> work, QStringList updates) {
    auto state = std::make_shared<sql::detail::JobState<T>>();
    auto run = [state, work = std::move(work)](sql::Connection *c) { state->value.emplace(work(*c)); };
    auto finish = [link = m_link, state, updates = std::move(updates)](std::exception_ptr error) {
        // On the database's thread. The awaiting coroutine is resumed even
        // when the database has gone meanwhile; only the announcement needs it.
        state->error = error;
        if (!error && !updates.isEmpty() && link->db)
            link->db->announce(updates);
        state->done = true;
        if (auto h = std::exchange(state->waiter, nullptr))
            h.resume();
    };
    enqueue(std::move(run), std::move(finish));
    return sql::detail::JobAwaiter<T>(std::move(state));
}

template<class T>
QCoro::Task<T> AppDatabase::onWorker(std::function<T(sql::Connection &)> work, QStringList updates) {
    auto pending = post<T>(std::move(work), std::move(updates));
    T value = co_await pending;
    co_return value;
}

template<class Table>
QCoro::Task<qint64> AppDatabase::insert(const Table &table, typename Table::Companion row) {
    auto statement = sql::buildInsert(table, sql::toColumns(row), sql::InsertMode::Insert, QDateTime::currentDateTime());
    auto pending = runInsert(std::move(statement), table.actualTableName());
    const qint64 id = co_await pending;
    co_return id;
}

template<class Table>
QCoro::Task<void> AppDatabase::insertOrUpdate(const Table &table, typename Table::Companion row) {
    auto statement =
        sql::buildInsert(table, sql::toColumns(row), sql::InsertMode::InsertOrUpdate, QDateTime::currentDateTime());
    auto pending = runChange(std::move(statement), table.actualTableName());
    co_await pending;
}

template<class Table>
QCoro::Task<qint64> AppDatabase::update(const Table &table, std::optional<sql::Expr> where,
                                        typename Table::Companion row) {
    auto statement = sql::buildUpdate(table, sql::toColumns(row), where);
    if (statement.sql.isEmpty())
        co_return 0;
    auto pending = runChange(std::move(statement), table.actualTableName());
    const qint64 changed = co_await pending;
    co_return changed;
}

template<class Table>
QCoro::Task<qint64> AppDatabase::deleteWhere(const Table &table, std::optional<sql::Expr> where) {
    auto pending = runChange(sql::buildDelete(table, where), table.actualTableName());
    const qint64 changed = co_await pending;
    co_return changed;
}

template<class Table>
QCoro::Task<std::vector<typename Table::Data>> AppDatabase::select(const Table &table, sql::Query query) {
    using Row = typename Table::Data;
    sql::Statement statement = sql::buildSelect(table, query);
    std::function<std::vector<Row>(sql::Connection &)> work = [statement](sql::Connection &c) {
        std::vector<Row> rows;
        c.forEachRow(statement, [&rows](const std::vector<sql::SqlValue> &cells) {
            rows.push_back(sql::readRowWith<Row>([&cells](size_t i, const sql::ColumnDecl &) { return &cells[i]; }));
        });
        return rows;
    };
    auto pending = post<std::vector<Row>>(std::move(work));
    std::vector<Row> rows = co_await pending;
    co_return rows;
}

template<class Table>
QCoro::Task<typename Table::Data> AppDatabase::selectSingle(const Table &table, sql::Query query) {
    auto pending = select(table, std::move(query));
    auto rows = co_await pending;
    if (rows.size() != 1)
        throw sql::RowCountError("Expected exactly one row of " + table.actualTableName().toStdString() + ", found " +
                                 std::to_string(rows.size()));
    co_return std::move(rows.front());
}

template<class Table>
QCoro::Task<std::optional<typename Table::Data>> AppDatabase::selectSingleOrNull(const Table &table,
                                                                                  sql::Query query) {
    auto pending = select(table, std::move(query));
    auto rows = co_await pending;
    if (rows.size() > 1)
        throw sql::RowCountError("Expected at most one row of " + table.actualTableName().toStdString() +
                                 ", found " + std::to_string(rows.size()));
    std::optional<typename Table::Data> out;
    if (!rows.empty())
        out.emplace(std::move(rows.front()));
    co_return out;
}

template<class T>
sql::QueryWatch AppDatabase::watchQuery(QStringList tables, std::function<QCoro::Task<T>()> run,
                                        std::function<void(T)> onData,
                                        std::function<void(std::exception_ptr)> onError) {
    auto w = std::make_shared<sql::detail::Watch<T>>();
    w->tables = QSet<QString>(tables.begin(), tables.end());
    w->run = std::move(run);
    w->onData = std::move(onData);
    w->onError = std::move(onError);
    addWatch(w);
    w->trigger();
    return sql::QueryWatch(w);
}

template<class Table>
sql::QueryWatch AppDatabase::watch(const Table &table, sql::Query query,
                                   std::function<void(std::vector<typename Table::Data>)> onData,
                                   std::function<void(std::exception_ptr)> onError) {
    using Rows = std::vector<typename Table::Data>;
    const Table *t = &table;
    std::function<QCoro::Task<Rows>()> run = [this, t, query]() { return select(*t, query); };
    return watchQuery<Rows>({table.actualTableName()}, std::move(run), std::move(onData), std::move(onError));
}

} // namespace kestrin
