// Cost of the local store's layers over plain SQLite.
//
// Each figure is measured twice in this process: through the app's API
// (AppDatabase on its worker thread, EntityCacheService), and as the same
// statements run directly through the SQLite C API on the calling thread.
// The ratio is the figure to keep low.
//
//   build/bin/bench_local_store [rows=10000] [inserts=300]

#include "core/db/entity_cache_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <optional>

using namespace kestrin;
using Json = nlohmann::ordered_json;

namespace {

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

void await(QCoro::Task<void> task) {
    auto wrap = [](QCoro::Task<void> t) -> QCoro::Task<int> {
        co_await t;
        co_return 0;
    };
    await<int>(wrap(std::move(task)));
}

std::vector<Json> makeRows(int n) {
    std::vector<Json> rows;
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        rows.push_back(Json{{"id", "child-" + std::to_string(i)},
                            {"school_id", "school-1"},
                            {"class_id", "class-" + std::to_string(i % 12)},
                            {"first_name", "Lerato"},
                            {"last_name", "Mokoena"},
                            {"date_of_birth", "2021-05-14"},
                            {"allergies", Json::array({"peanuts"})},
                            {"fee", 2450.0},
                            {"is_active", true}});
    }
    return rows;
}

void check(int rc, sqlite3 *db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The schema through the app, so both sides write the same table.
QString prepareFile(const QString &path) {
    AppDatabase::Options o;
    o.filePath = path;
    AppDatabase db(o);
    await(db.count(db.entityCache()));
    await(db.close());
    return path;
}

struct Direct {
    sqlite3 *db = nullptr;
    explicit Direct(const QString &path) { check(sqlite3_open(path.toUtf8().constData(), &db), db); }
    ~Direct() { sqlite3_close(db); }
    void exec(const char *sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }
};

void report(const char *what, double ours, double direct, int count) {
    std::printf("%-44s %9.2f us/row  direct %9.2f us/row  ratio %5.2f\n", what, ours * 1000.0 / count,
                direct * 1000.0 / count, ours / direct);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int inserts = argc > 2 ? std::atoi(argv[2]) : 300;
    QTemporaryDir dir;
    const auto items = makeRows(rows);
    QElapsedTimer timer;

    // --- putMany -----------------------------------------------------------------
    double oursPut = 0, directPutSql = 0, directPutEncode = 0;
    {
        AppDatabase::Options o;
        o.filePath = prepareFile(dir.filePath("ours.sqlite"));
        auto db = std::make_shared<AppDatabase>(o);
        EntityCacheService cache(db);
        await(db->count(db->entityCache())); // opened before timing
        timer.start();
        await(cache.putMany("children", items, EntityCacheService::idOfRow, QStringLiteral("school:school-1")));
        oursPut = timer.nsecsElapsed() / 1e6;

        // --- list ------------------------------------------------------------------
        timer.start();
        auto listed = await(cache.list("children", QStringLiteral("school:school-1")));
        const double oursList = timer.nsecsElapsed() / 1e6;
        if (int(listed.size()) != rows)
            return 1;

        Direct direct(prepareFile(dir.filePath("direct.sqlite")));
        const char *upsert =
            "INSERT INTO \"entity_cache\" (\"entity_type\", \"row_id\", \"payload_json\", \"scope_key\", "
            "\"updated_at\") VALUES (?, ?, ?, ?, ?) ON CONFLICT(\"entity_type\", \"row_id\") DO UPDATE SET "
            "\"payload_json\" = \"excluded\".\"payload_json\", \"scope_key\" = \"excluded\".\"scope_key\", "
            "\"updated_at\" = \"excluded\".\"updated_at\"";
        auto runPut = [&](const std::vector<std::string> *encoded) {
            sqlite3_stmt *stmt = nullptr;
            check(sqlite3_prepare_v2(direct.db, upsert, -1, &stmt, nullptr), direct.db);
            direct.exec("BEGIN");
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            for (size_t i = 0; i < items.size(); ++i) {
                const std::string id = items[i].at("id").get<std::string>();
                const std::string payload = encoded ? (*encoded)[i] : items[i].dump();
                sqlite3_bind_text(stmt, 1, "children", -1, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 2, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(stmt, 3, payload.c_str(), int(payload.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(stmt, 4, "school:school-1", -1, SQLITE_STATIC);
                sqlite3_bind_int64(stmt, 5, now);
                check(sqlite3_step(stmt), direct.db);
                sqlite3_reset(stmt);
            }
            direct.exec("COMMIT");
            sqlite3_finalize(stmt);
        };
        std::vector<std::string> encoded;
        for (const auto &item : items)
            encoded.push_back(item.dump());
        timer.start();
        runPut(&encoded);
        directPutSql = timer.nsecsElapsed() / 1e6;
        direct.exec("DELETE FROM entity_cache");
        timer.start();
        runPut(nullptr);
        directPutEncode = timer.nsecsElapsed() / 1e6;

        auto runList = [&](bool decode) {
            sqlite3_stmt *stmt = nullptr;
            check(sqlite3_prepare_v2(direct.db,
                                     "SELECT \"entity_type\", \"row_id\", \"payload_json\", \"scope_key\", "
                                     "\"updated_at\" FROM \"entity_cache\" WHERE (\"entity_type\" = ?) AND "
                                     "(\"scope_key\" = ?) ORDER BY \"updated_at\" DESC",
                                     -1, &stmt, nullptr),
                  direct.db);
            sqlite3_bind_text(stmt, 1, "children", -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, "school:school-1", -1, SQLITE_STATIC);
            std::vector<Json> out;
            std::vector<std::string> texts;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2));
                if (decode)
                    out.push_back(Json::parse(text));
                else
                    texts.emplace_back(text);
            }
            sqlite3_finalize(stmt);
            return decode ? out.size() : texts.size();
        };
        timer.start();
        runList(false);
        const double directListSql = timer.nsecsElapsed() / 1e6;
        timer.start();
        runList(true);
        const double directListDecode = timer.nsecsElapsed() / 1e6;

        // The store's own share: building the batch, then running it.
        const auto &t = db->entityCache();
        timer.start();
        sql::Batch batch;
        const QDateTime now = QDateTime::currentDateTime();
        for (size_t i = 0; i < items.size(); ++i)
            batch.insertOrUpdate(t, {.entityType = QStringLiteral("children"),
                                     .rowId = QString::fromStdString(items[i].at("id").get<std::string>()),
                                     .payloadJson = QString::fromStdString(encoded[i]),
                                     .scopeKey = QStringLiteral("school:school-2"),
                                     .updatedAt = now});
        const double buildBatch = timer.nsecsElapsed() / 1e6;
        timer.start();
        await(db->batch(std::move(batch)));
        const double runBatch = timer.nsecsElapsed() / 1e6;

        std::printf("Local store, %d rows (times per row; ratio = ours / direct)\n", rows);
        report("batch: build (UI thread) vs same upserts", buildBatch, directPutSql, rows);
        report("batch: run (worker) vs same upserts", runBatch, directPutSql, rows);
        report("putMany vs same upserts (values pre-encoded)", oursPut, directPutSql, rows);
        report("putMany vs same upserts + JSON encoding", oursPut, directPutEncode, rows);
        report("list vs same select (text only)", oursList, directListSql, rows);
        report("list vs same select + JSON decoding", oursList, directListDecode, rows);
        await(db->close());
    }

    // --- an outbox-sized insert, one statement awaited at a time ---------------------
    {
        const QString payload = QString::fromStdString(
            Json{{"child_id", "child-1"}, {"school_id", "school-1"}, {"class_id", "class-1"},
                 {"log_date", "2026-03-02"}, {"is_present", true}, {"arrival_time", "2026-03-02T07:45:00.000"},
                 {"arrival_mood", "happy"}, {"notes", "Ate all of the porridge and napped for an hour"}}
                .dump());
        AppDatabase::Options o;
        o.filePath = prepareFile(dir.filePath("outbox_ours.sqlite"));
        AppDatabase db(o);
        await(db.count(db.pendingOperations()));
        timer.start();
        for (int i = 0; i < inserts; ++i)
            await(db.insert(db.pendingOperations(),
                            PendingOperationsCompanion::insert("daily_log", "upsert", QString::number(i),
                                                               {.payloadJson = payload})));
        const double ours = timer.nsecsElapsed() / 1e6;
        await(db.close());

        Direct direct(prepareFile(dir.filePath("outbox_direct.sqlite")));
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(direct.db,
                                 "INSERT INTO \"pending_operations\" (\"created_at\", \"entity\", \"operation\", "
                                 "\"row_id\", \"payload_json\") VALUES (?, ?, ?, ?, ?)",
                                 -1, &stmt, nullptr),
              direct.db);
        const QByteArray payloadUtf8 = payload.toUtf8();
        timer.start();
        for (int i = 0; i < inserts; ++i) {
            const std::string rowId = std::to_string(i);
            sqlite3_bind_int64(stmt, 1, QDateTime::currentSecsSinceEpoch());
            sqlite3_bind_text(stmt, 2, "daily_log", -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 3, "upsert", -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 4, rowId.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 5, payloadUtf8.constData(), int(payloadUtf8.size()), SQLITE_STATIC);
            check(sqlite3_step(stmt), direct.db);
            sqlite3_reset(stmt);
        }
        const double directTime = timer.nsecsElapsed() / 1e6;
        sqlite3_finalize(stmt);
        std::printf("Outbox insert, %d statements one at a time (each its own transaction)\n", inserts);
        report("insert vs same insert", ours, directTime, inserts);
    }
    return 0;
}
