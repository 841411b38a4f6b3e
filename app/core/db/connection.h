#pragma once

// The SQLite connection as the database worker uses it, and the worker
// thread itself. Nothing here is touched from any thread but the worker's.

#include "sql_value.h"

#include <QHash>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrin::sql {

// One statement with its bound values.
struct Statement {
    QString sql;
    std::vector<SqlValue> args;
};

class Connection {
public:
    // Creates the file's directory when missing and opens the file for
    // reading and writing (creating it when missing). No set-up statements
    // run. The file is made owner-only (0600), and so is a directory created
    // here or, with ownerOnlyDirectory, the directory that was there (0700).
    // A directory in the file's place fails with SQLITE_CANTOPEN.
    static std::unique_ptr<Connection> open(const QString &path, bool ownerOnlyDirectory = false);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs SQL text without results (no bound values; several statements allowed).
    void executeScript(const QString &sql);
    // Runs one statement; answers the number of rows it changed.
    qint64 run(const Statement &statement);
    qint64 lastInsertRowId() const;
    // Runs one query; `onRow(cells)` is called for each result row, cells in select order.
    void forEachRow(const Statement &statement, const std::function<void(const std::vector<SqlValue> &)> &onRow);
    // Runs one query and answers its rows with their column names.
    std::vector<ResultRow> select(const Statement &statement);

    // Empty when SQLite's quick check finds the file sound, else what it found.
    QString integrityProblem();
    int userVersion();
    void setUserVersion(int version);

    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }

private:
    Connection(sqlite3 *db, QString path) : m_db(db), m_path(std::move(path)) {}
    // A prepared statement from the cache, reset and bound; released by StatementUse.
    sqlite3_stmt *prepare(const QString &sql);
    void bind(sqlite3_stmt *stmt, const std::vector<SqlValue> &args);
    [[noreturn]] void fail(int code, const QString &context) const;
    friend class StatementUse;

    sqlite3 *m_db;
    QString m_path;
    QHash<QString, sqlite3_stmt *> m_cache;
    // The statement run last: a batch of rows runs one text many times.
    QString m_lastSql;
    sqlite3_stmt *m_lastStmt = nullptr;
    // The UTF-8 of the texts bound last; kept until the next statement binds.
    std::vector<QByteArray> m_boundText;
};

// The one background thread of a database: runs posted jobs one at a time,
// in the order they were posted.
class Worker {
public:
    Worker();
    ~Worker(); // finishes the queued jobs, then ends the thread

    void post(std::function<void()> job);
    // Ends the thread once the jobs queued so far have run.
    void requestStop();
    // requestStop(), then waits for the thread to end.
    void stopAndJoin();

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace kestrin::sql
