#pragma once

// What the benchmarks share: running a task to its end, min and median of
// samples, and a connection of our own to a file the app made.

#include "core/db/app_database.h"

#include "state/async.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrin::bench {

template<class T>
T await(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    whenDone<T>(
        std::move(task),
        [&](T v) {
            value.emplace(std::move(v));
            done = true;
            loop.quit();
        },
        [&](std::exception_ptr e) {
            error = e;
            done = true;
            loop.quit();
        });
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<void> task) {
    auto wrap = [](QCoro::Task<void> t) -> QCoro::Task<int> {
        co_await t;
        co_return 0;
    };
    await<int>(wrap(std::move(task)));
}

struct Stats {
    double min = 0, median = 0;
};
inline Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

// How long `work` takes, in milliseconds.
inline double timedMs(const std::function<void()> &work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// Sample `sample` of two sides taken in turns: `first` then `second` in
// even samples, the other way round in odd ones, so neither side always goes
// first.
inline void inTurns(int sample, const std::function<void()> &first, const std::function<void()> &second) {
    if (sample % 2 == 0) {
        first();
        second();
    } else {
        second();
        first();
    }
}

// Runs both sides `samples` times in turns (after one warm-up each) and
// prints min and median of each and their ratios, ours over the baseline's.
inline void compareInTurns(int samples, const char *what, const std::function<void()> &ours,
                           const std::function<void()> &base, const char *baseName = "baseline") {
    ours();
    base();
    std::vector<double> a, b;
    for (int i = 0; i < samples; ++i)
        inTurns(i, [&] { a.push_back(timedMs(ours)); }, [&] { b.push_back(timedMs(base)); });
    const Stats sa = stats(a), sb = stats(b);
    std::printf("%-52s ours min %8.2f med %8.2f ms | %s min %8.2f med %8.2f ms | ratio min %5.2f med %5.2f\n", what,
                sa.min, sa.median, baseName, sb.min, sb.median, sa.min / sb.min, sa.median / sb.median);
    std::fflush(stdout);
}

inline void check(int rc, sqlite3 *db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// A connection of our own to a file the app made, with the app's durability.
struct Raw {
    sqlite3 *db = nullptr;
    explicit Raw(const QString &path) {
        check(sqlite3_open(path.toUtf8().constData(), &db), db);
        exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
    }
    ~Raw() { sqlite3_close(db); }
    void exec(const char *sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }
    sqlite3_stmt *prepare(const std::string &sql) {
        sqlite3_stmt *s = nullptr;
        check(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), db);
        return s;
    }
};

inline void bindText(sqlite3_stmt *s, int i, const std::string &v) {
    sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
}
inline std::string textAt(sqlite3_stmt *s, int i) {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
    return p ? std::string(p, size_t(sqlite3_column_bytes(s, i))) : std::string();
}

inline std::shared_ptr<AppDatabase> openDb(const QString &path) {
    AppDatabase::Options o;
    o.filePath = path;
    auto db = std::make_shared<AppDatabase>(o);
    await(db->count(db->entityCache())); // opened (schema and indexes) before timing
    return db;
}

} // namespace kestrin::bench
