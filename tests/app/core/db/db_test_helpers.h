/*
 * Blocks a test function on a nested event loop until a coroutine ends, and opens a separate
 * SQLite connection that bypasses the code under test. The void form of await goes through the
 * value form, so both share one timeout and one error path. In RawDb, the scalar, version, table
 * and column queries all end in rows, which throws when a statement cannot be prepared. Waiting
 * needs an application object, and other events are still delivered meanwhile.
 */
#pragma once

// Helpers of the local store's tests: awaiting a task from a test function,
// and reading or writing a database file directly through SQLite, beside the
// code under test.

#include "state/async.h"
#include "test_waits.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace testing {

// Runs the event loop until `task` ends; answers its value or rethrows its error.
template<class T>
T await(QCoro::Task<T> task, int timeoutMs = kestrin::test::kPatienceMs) {
    // Shared with both callbacks, so a task that ends after the timeout still writes to live
    // memory.
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        QEventLoop loop;
    };
    auto state = std::make_shared<State>();
    kestrin::whenDone<T>(
        std::move(task),
        [state](T v) {
            state->value.emplace(std::move(v));
            state->done = true;
            state->loop.quit();
        },
        [state](std::exception_ptr e) {
            state->error = e;
            state->done = true;
            state->loop.quit();
        });
    // A task that has already ended called quit before exec, which has no lasting effect; entering
    // the loop then would wait out the whole timeout.
    if (!state->done) {
        QTimer::singleShot(timeoutMs, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    if (!state->done)
        throw std::runtime_error("task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->value);
}

inline void await(QCoro::Task<void> task, int timeoutMs = kestrin::test::kPatienceMs) {
    // The task is a parameter, so the coroutine's own frame holds it; the 0 only gives the value
    // form something to carry.
    auto wrap = [](QCoro::Task<void> t) -> QCoro::Task<int> {
        co_await t;
        co_return 0;
    };
    await<int>(wrap(std::move(task)), timeoutMs);
}

// Lets queued deliveries (live query answers) arrive.
inline void settle(int rounds = 20) {
    // Each round runs the loop for about 5 ms, so the default 20 rounds take roughly 100 ms.
    for (int i = 0; i < rounds; ++i) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// A direct connection to a database file, for fixtures and inspection.
class RawDb {
public:
    explicit RawDb(const QString &path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error("cannot open fixture " + path.toStdString());
    }
    ~RawDb() { sqlite3_close_v2(m_db); }
    // A copy would close the same handle twice.
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    void exec(const QString &sql) {
        char *error = nullptr;
        // sqlite3_exec runs every statement in the text, which the fixtures rely on; its message
        // is copied before it is freed.
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown";
            sqlite3_free(error);
            throw std::runtime_error(message + " in: " + sql.toStdString());
        }
    }

    // Every row as a list of values (NULL as an invalid QVariant).
    std::vector<QVariantList> rows(const QString &sql) {
        sqlite3_stmt *stmt = nullptr;
        // Only the first statement of the text is run. Blobs take the default branch below and are
        // read as UTF-8 text.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(m_db)) + " in: " + sql.toStdString());
        std::vector<QVariantList> out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    row << QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, i));
                    break;
                case SQLITE_FLOAT:
                    row << sqlite3_column_double(stmt, i);
                    break;
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                default:
                    row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
                }
            }
            out.push_back(row);
        }
        sqlite3_finalize(stmt);
        return out;
    }

    QVariant scalar(const QString &sql) {
        // No row, and a NULL in the first column, both give an invalid QVariant.
        auto r = rows(sql);
        return r.empty() || r.front().isEmpty() ? QVariant() : r.front().front();
    }
    int userVersion() { return scalar(QStringLiteral("PRAGMA user_version")).toInt(); }
    QStringList tables() {
        QStringList out;
        // Ordered by rowid, the names come in creation order; the filter drops sqlite_sequence,
        // which AUTOINCREMENT brings.
        for (const auto &r : rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                                 "LIKE 'sqlite_%' ORDER BY rowid")))
            out << r.front().toString();
        return out;
    }
    QStringList columns(const QString &table) {
        QStringList out;
        // Field 0 is the column's position, field 1 its name.
        for (const auto &r : rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
            out << r.at(1).toString();
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Empty for a file that cannot be opened as well as for an empty one.
inline QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace testing
