/*
 * Wraps one SQLite connection and, separately, a queue-driven thread that jobs can run on. Running
 * a statement goes through a scoped StatementUse, which takes a compiled statement from the
 * connection's cache, binds the values, steps it, and resets it when the scope ends, whether by
 * return or exception. Cells come back as SqlValue copies, and SQLite errors surface as
 * DatabaseError carrying a primary and an extended code. Scripts bypass the cache and run straight
 * from their text. The connection does no locking of its own; the only mutex guards the worker's
 * queue and stop flag.
 */
#include "connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace kestrin::sql {

namespace {
// Keeps a cached statement reset and unbound after each use.
constexpr size_t kMaxCachedStatements = 128;

// Both text and blobs are copied out, because SQLite's pointers are valid only until the statement
// is stepped or reset.
SqlValue readCell(sqlite3_stmt *stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT: {
        // The text must be fetched before its length: this call may convert the cell to UTF-8, and
        // sqlite3_column_bytes then counts the converted bytes. Taking the length from SQLite also
        // keeps text with embedded zero characters whole.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt, i));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, i));
        return QByteArray(data, sqlite3_column_bytes(stmt, i));
    }
    default:
        return SqlValue{};
    }
}
} // namespace

// Scope guard for one run of a cached statement. It borrows the statement and never finalizes it;
// that is left to the Connection. Resetting ends the run, so the cached statement can be bound
// again, and clearing the bindings drops the pointers into m_boundText.
class StatementUse {
public:
    StatementUse(Connection &c, const Statement &s) : m_conn(c), m_stmt(c.prepare(s.sql)) { c.bind(m_stmt, s.args); }
    ~StatementUse() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    sqlite3_stmt *get() const { return m_stmt; }
    // Steps once; answers true while a row is available.
    bool step(const QString &sql) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        m_conn.fail(rc, sql);
    }

private:
    Connection &m_conn;
    sqlite3_stmt *m_stmt;
};

std::unique_ptr<Connection> Connection::open(const QString &path, bool ownerOnlyDirectory) {
    const QString dir = QFileInfo(path).absolutePath();
    // Must be read before mkpath, which makes the answer true in every case. With /a/b/c.db and no
    // /a, mkpath creates both folders, but only /a/b gets the owner-only mode.
    const bool created = !QFileInfo::exists(dir);
    if (!QDir().mkpath(dir))
        throw DatabaseError(SQLITE_CANTOPEN, SQLITE_CANTOPEN,
                            QStringLiteral("Cannot create the database directory %1").arg(dir));
    // The store holds children's records: its folder and file are the user's alone.
    if (created || ownerOnlyDirectory)
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (QFileInfo(path).isDir())
        throw DatabaseError(SQLITE_CANTOPEN, SQLITE_CANTOPEN,
                            QStringLiteral("Cannot open %1: a folder is in the database file's place").arg(path));
    sqlite3 *db = nullptr;
    // NOMUTEX leaves out SQLite's per-connection lock, so two threads must not use this handle at
    // the same time.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and the message lives in it,
        // so it is read before the close. The handle is null only when memory ran out; closing
        // null does nothing.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int extended = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw DatabaseError(rc, extended, QStringLiteral("Cannot open %1: %2").arg(path, message));
    }
    sqlite3_extended_result_codes(db, 1);
    // SQLite gives its journal files the mode of the database file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Connection>(new Connection(db, path));
}

Connection::~Connection() {
    // Statements go first: sqlite3_close_v2 would otherwise keep the connection alive until the
    // last one was finalized.
    for (sqlite3_stmt *stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    sqlite3_close_v2(m_db);
}

// Call this before any other SQLite call on the connection, since it reads the connection's latest
// error. The low byte of an extended code is the primary one: a unique violation, 2067, gives 2067
// & 0xff = 19, SQLITE_CONSTRAINT. Message and SQL go into one arg() call so that a "%1" or "%3"
// inside them is not taken for a placeholder.
void Connection::fail(int code, const QString &context) const {
    const int extended = sqlite3_extended_errcode(m_db);
    throw DatabaseError(code & 0xff, extended,
                        QStringLiteral("SQLite error %1: %2 (while running: %3)")
                            .arg(extended)
                            .arg(QString::fromUtf8(sqlite3_errmsg(m_db)), context));
}

void Connection::executeScript(const QString &sql) {
    char *error = nullptr;
    // Execution stops at the first failing statement. Those before it keep their effect unless the
    // script opened a transaction itself.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw DatabaseError(rc & 0xff, sqlite3_extended_errcode(m_db),
                            QStringLiteral("SQLite error %1: %2 (while running: %3)")
                                .arg(sqlite3_extended_errcode(m_db))
                                .arg(message, sql));
    }
}

sqlite3_stmt *Connection::prepare(const QString &sql) {
    // Repeating the same text costs one string comparison here instead of a hash lookup.
    if (m_lastStmt && sql == m_lastSql)
        return m_lastStmt;
    if (sqlite3_stmt *cached = m_cache.value(sql)) {
        m_lastSql = sql;
        m_lastStmt = cached;
        return cached;
    }
    // A full cache is emptied at once rather than entry by entry: the 129th distinct text
    // finalizes all 128 statements and is then the only one held. Pointers handed out earlier are
    // dead after this, so m_lastStmt is nulled to keep the shortcut above from returning one.
    if (size_t(m_cache.size()) >= kMaxCachedStatements) {
        for (sqlite3_stmt *stmt : std::as_const(m_cache))
            sqlite3_finalize(stmt);
        m_cache.clear();
        m_lastStmt = nullptr;
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                      nullptr);
    if (rc != SQLITE_OK)
        fail(rc, sql);
    m_cache.insert(sql, stmt);
    m_lastSql = sql;
    m_lastStmt = stmt;
    return stmt;
}

void Connection::bind(sqlite3_stmt *stmt, const std::vector<SqlValue> &args) {
    // Without this check, SQLite would treat a parameter left unbound as NULL without reporting
    // it.
    if (int(args.size()) != sqlite3_bind_parameter_count(stmt))
        throw DatabaseError(SQLITE_RANGE, SQLITE_RANGE,
                            QStringLiteral("Statement expects %1 values, %2 given")
                                .arg(sqlite3_bind_parameter_count(stmt))
                                .arg(args.size()));
    // Text is bound as SQLITE_STATIC, so SQLite reads these buffers while stepping and they must
    // outlive this call. Blobs use SQLITE_TRANSIENT instead, which makes SQLite take its own copy.
    m_boundText.clear();
    m_boundText.reserve(args.size());
    // Parameters count from 1, while result columns count from 0.
    int i = 1;
    for (const auto &v : args) {
        int rc = SQLITE_OK;
        if (const auto *n = std::get_if<qint64>(&v)) {
            rc = sqlite3_bind_int64(stmt, i, *n);
        } else if (const auto *d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(stmt, i, *d);
        } else if (const auto *s = std::get_if<QString>(&v)) {
            const QByteArray &utf8 = m_boundText.emplace_back(s->toUtf8());
            rc = sqlite3_bind_text64(stmt, i, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_STATIC,
                                     SQLITE_UTF8);
        } else if (const auto *b = std::get_if<QByteArray>(&v)) {
            rc = sqlite3_bind_blob64(stmt, i, b->constData(), sqlite3_uint64(b->size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(stmt, i);
        }
        if (rc != SQLITE_OK)
            fail(rc, QString::fromUtf8(sqlite3_sql(stmt)));
        ++i;
    }
}

// Steps to the end and discards any rows, so a statement with RETURNING also completes. The count
// belongs to the connection's latest INSERT, UPDATE or DELETE; after a CREATE TABLE it is still
// that of an earlier statement.
qint64 Connection::run(const Statement &statement) {
    StatementUse use(*this, statement);
    while (use.step(statement.sql)) {
    }
    return sqlite3_changes64(m_db);
}

// Zero until this connection has inserted a row into a rowid table.
qint64 Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

void Connection::forEachRow(const Statement &statement,
                            const std::function<void(const std::vector<SqlValue> &)> &onRow) {
    StatementUse use(*this, statement);
    const int n = sqlite3_column_count(use.get());
    // One vector serves every row and is overwritten by the next, so a callback must copy whatever
    // it wants to keep.
    std::vector<SqlValue> cells(static_cast<size_t>(n));
    while (use.step(statement.sql)) {
        for (int i = 0; i < n; ++i)
            cells[size_t(i)] = readCell(use.get(), i);
        onRow(cells);
    }
}

std::vector<ResultRow> Connection::select(const Statement &statement) {
    StatementUse use(*this, statement);
    const int n = sqlite3_column_count(use.get());
    // The names are read once and shared: each row holds a reference to the same list, which lives
    // as long as any row does.
    auto names = std::make_shared<QStringList>();
    for (int i = 0; i < n; ++i)
        names->append(QString::fromUtf8(sqlite3_column_name(use.get(), i)));
    std::shared_ptr<const QStringList> columns = names;
    std::vector<ResultRow> rows;
    while (use.step(statement.sql)) {
        ResultRow row{columns, std::vector<SqlValue>(size_t(n))};
        for (int i = 0; i < n; ++i)
            row.values[size_t(i)] = readCell(use.get(), i);
        rows.push_back(std::move(row));
    }
    return rows;
}

QString Connection::integrityProblem() {
    QStringList problems;
    forEachRow({QStringLiteral("PRAGMA quick_check;"), {}}, [&](const std::vector<SqlValue> &cells) {
        problems << SqlTraits<QString>::fromSql(cells.at(0));
    });
    // A sound file yields exactly one row, "ok". Otherwise each row describes a problem, and they
    // are joined into one text.
    if (problems == QStringList{QStringLiteral("ok")})
        return {};
    return problems.join(QStringLiteral("; "));
}

int Connection::userVersion() {
    int version = 0;
    forEachRow({QStringLiteral("PRAGMA user_version;"), {}},
               [&](const std::vector<SqlValue> &cells) { version = int(SqlTraits<qint64>::fromSql(cells.at(0))); });
    return version;
}

void Connection::setUserVersion(int version) {
    executeScript(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

// --- Worker ---------------------------------------------------------------------

Worker::Worker() : m_thread([this] { loop(); }) {}

Worker::~Worker() { stopAndJoin(); }

void Worker::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    // Notifying after the lock is released spares the woken thread from blocking on the mutex at
    // once.
    m_wake.notify_one();
}

void Worker::requestStop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
}

void Worker::stopAndJoin() {
    requestStop();
    // A thread cannot join itself, so a call from within a job only requests the stop. After a
    // completed join the thread is no longer joinable, which makes a second call harmless.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

// Runs on m_thread, which is declared last in the class so that the mutex, queue and flag exist
// before the thread starts.
void Worker::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // The wait ends with an empty queue only when stopping, so a stop request still lets
            // queued jobs run first.
            if (m_jobs.empty())
                return; // stopping, and everything queued has run
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs without the lock, so a job may itself post more jobs. An exception escaping it
        // would end the process through std::terminate, so jobs must catch their own.
        job();
    }
}

} // namespace kestrin::sql
