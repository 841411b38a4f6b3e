// Cost of the local store's layers against a baseline doing the same work in
// the same run.
//
// Every comparison runs both sides in turns (the side that goes first
// alternates), several samples each, and prints min and median of each side
// with the ratio (ours / baseline, min and median) last. "Flat" lines compare
// the app with itself: the same read with a large store against a small one.
//
//   build/bin/bench_local_store [samples=15]
//
// A part that fails (an error, or an answer that is not the one the part
// measures) is named with its error on stderr, the other parts still run, and
// the run ends with exit status 1.
//
// Baselines: the same backend GET through the same client, and the same rows
// written and read with the SQLite C API on a file of the same shape and
// durability (write-ahead log, full sync), JSON encoded and decoded there too.

#include "core/backend/secret_store.h"
#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "core/sync/outbox_service.h"
#include "data/models/daily_log.h"
#include "data/repositories/daily_log_repository.h"
#include "data/repositories/message_repository.h"
#include "standin_server.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace kestrin;
using namespace kestrin::bench;
using Json = nlohmann::ordered_json;

namespace {

// Read by compare() for every comparison. main may replace it from the first argument before any
// part runs, and nothing changes it after that.
int g_samples = 15;

// Both callables run many times in turns, so each must leave its store ready for the next run.
// That is why the writes measured here are upserts and not plain inserts. `baseName` labels the
// second side, which in the "flat" lines is the app itself on a small store.
void compare(const char *what, const std::function<void()> &ours, const std::function<void()> &base,
             const char *baseName = "baseline") {
    compareInTurns(g_samples, what, ours, base, baseName);
}

// Returns a client that has finished starting. The server must already be running, because its
// address is read here, and it must outlive the client. Each client gets a secret store of its
// own, so two clients given the same data directory do not share one.
std::unique_ptr<SupabaseClient> clientFor(standin::StandinServer &server, const QString &dir) {
    SupabaseClientOptions o;
    o.url = server.baseUrl().toString();
    o.publishableKey = server.publishableKey();
    o.secretStore = std::make_shared<MemorySecretStore>();
    o.dataDirectory = dir;
    o.requestTimeoutMs = 10000;
    auto client = std::make_unique<SupabaseClient>(o);
    await(client->start());
    return client;
}

// Runs one part of the benchmark; false, with the part and its error on
// stderr, when it fails.
bool runPart(const char *part, const std::function<void()> &work) {
    // The parts report failure by throwing. Catching here, around a single part, is what lets the
    // parts after it still run.
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        // Results already printed may still sit in stdout's buffer. Flushing first keeps them
        // ahead of the failure line when both streams go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "FAILED: %s: %s\n", part, e.what());
    } catch (...) {
        std::fflush(stdout);
        std::fprintf(stderr, "FAILED: %s: an unknown error\n", part);
    }
    return false;
}

// Gives the same id for the same pair, so rows made in different places can refer to each other.
// uuid(2, 7) is "5c4f2a10-0000-4000-0002-000000000007", 36 characters. The widths only pad: a kind
// of more than four digits would lengthen its group and break the form.
std::string uuid(int kind, int n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "5c4f2a10-0000-4000-%04d-%012d", kind, n);
    return buf;
}

// --- A class's day ---------------------------------------------------------------

constexpr int kChildren = 40;
// The one day that is timed. addHistory counts backwards from it starting at one day, so the
// history never holds a log of this day.
const QDate kDay(2031, 5, 5);

// rawWrite binds the twelve placeholders by position, so the column list and its bindings must
// change together. The conflict clause makes repeated samples rewrite the same rows instead of
// failing on the second run.
const char *kUpsertLog =
    "INSERT INTO \"daily_logs_cache\" (\"id\", \"child_id\", \"school_id\", \"class_id\", \"log_date\", "
    "\"is_present\", \"absence_reason\", \"arrival_time\", \"arrival_mood\", \"notes\", \"payload_json\", "
    "\"updated_at\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(\"id\") DO UPDATE SET "
    "\"child_id\" = \"excluded\".\"child_id\", \"school_id\" = \"excluded\".\"school_id\", "
    "\"class_id\" = \"excluded\".\"class_id\", \"log_date\" = \"excluded\".\"log_date\", "
    "\"is_present\" = \"excluded\".\"is_present\", \"absence_reason\" = \"excluded\".\"absence_reason\", "
    "\"arrival_time\" = \"excluded\".\"arrival_time\", \"arrival_mood\" = \"excluded\".\"arrival_mood\", "
    "\"notes\" = \"excluded\".\"notes\", \"payload_json\" = \"excluded\".\"payload_json\", "
    "\"updated_at\" = \"excluded\".\"updated_at\"";

// Cached history on this machine: `days` earlier days of the class, each log
// with one entry recorded here.
void addHistory(AppDatabase &db, const QString &classId, int days) {
    // The side without history needs no job on the worker at all.
    if (days == 0)
        return;
    // Captures by value because the job runs on the database's worker and not in this call.
    std::function<int(sql::Connection &)> work = [classId, days](sql::Connection &c) {
        // One transaction for the whole history: 250 days of 40 children is 10,000 logs and as
        // many nappy entries. Without it SQLite would commit each insert separately.
        sql::inTransaction(c, [&] {
            for (int d = 1; d <= days; ++d) {
                const QString date = kDay.addDays(-d).toString(Qt::ISODate);
                for (int k = 0; k < kChildren; ++k) {
                    // `k` stays below 100, so d * 100 + k differs for each day and child: day 250,
                    // child 39 gives kind 7250 and number 25039. The remainder keeps the kind at
                    // four digits. These are plain inserts, so a repeated id would make the job
                    // fail.
                    const QString id = QString::fromStdString(uuid(7000 + d % 1000, d * 100 + k));
                    // Kind 2 with the child's index, the same ids benchClassDay gives the children
                    // on the server.
                    const QString child = QString::fromStdString(uuid(2, k));
                    const Json payload{{"id", id.toStdString()},    {"child_id", child.toStdString()},
                                       {"log_date", date.toStdString()}, {"is_present", true},
                                       {"school_id", standin::StandinServer::kDemoSchoolId},
                                       {"teacher_note", "A good day"}};
                    c.run({QStringLiteral("INSERT INTO daily_logs_cache (id, child_id, school_id, class_id, log_date, "
                                          "is_present, notes, payload_json, updated_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?)"),
                           {id, child, QString::fromLatin1(standin::StandinServer::kDemoSchoolId), classId, date,
                            QStringLiteral("A good day"), QString::fromStdString(payload.dump()), qint64(1900000000)}});
                    // Tied to its log by `daily_log_id`, the column the entry lookups filter on.
                    // The logs of the timed day have ids of kind 3, so those lookups have to pass
                    // over all of these rows.
                    c.run({QStringLiteral("INSERT INTO nappy_entries_cache (id, child_id, daily_log_id, entry_time, "
                                          "nappy_type, updated_at) VALUES (?, ?, ?, ?, 'wet', ?)"),
                           {QString::fromStdString(uuid(8000 + d % 1000, d * 100 + k)), child, id,
                            date + QStringLiteral("T10:00:00.000"), qint64(1900000000)}});
                }
            }
        });
        // The job's type returns an int. The value carries nothing and is dropped below.
        return 0;
    };
    // Waits for the job to end, so the caller may close the file straight after. An error in the
    // job surfaces here.
    await(db.onWorker(std::move(work)));
}

void benchClassDay(const QString &dir) {
    standin::StandinServer server;
    server.start();
    server.seedDemo();
    auto &store = server.store();
    const std::string school = standin::StandinServer::kDemoSchoolId;
    const std::string classId = uuid(1, 1);
    store.insertRow("classes", {{"id", classId}, {"school_id", school}, {"name", "Bench class"}});
    // Groups the seeding of all children: one child, one log and four entries each, 240 rows for
    // 40 children.
    store.begin();
    for (int k = 0; k < kChildren; ++k) {
        const std::string child = uuid(2, k), log = uuid(3, k);
        store.insertRow("children", {{"id", child}, {"school_id", school}, {"class_id", classId},
                                     {"first_name", "Child"}, {"last_name", std::to_string(k)},
                                     {"date_of_birth", "2028-01-01"}});
        store.insertRow("daily_logs", {{"id", log}, {"child_id", child}, {"school_id", school},
                                       {"class_id", classId}, {"log_date", kDay.toString(Qt::ISODate).toStdString()},
                                       {"is_present", true}, {"arrival_time", "2031-05-05T07:40:00+02:00"},
                                       {"arrival_mood", "happy"}, {"teacher_note", "Played outside all morning"}});
        for (int n = 0; n < 2; ++n)
            store.insertRow("nappy_entries", {{"child_id", child}, {"daily_log_id", log},
                                              {"entry_time", "2031-05-05T09:00:00"}, {"nappy_type", "wet"}});
        store.insertRow("sleep_entries", {{"child_id", child}, {"daily_log_id", log},
                                          {"sleep_start", "2031-05-05T12:00:00"}, {"sleep_end", "2031-05-05T13:00:00"}});
        store.insertRow("milk_entries", {{"child_id", child}, {"daily_log_id", log},
                                         {"entry_time", "2031-05-05T10:00:00"}, {"amount_ml", 120}});
    }
    store.commit();
    // The repositories below hold this client as a plain pointer, so it is declared before the
    // sides and is destroyed after them.
    auto client = clientFor(server, dir);
    const QString cls = QString::fromStdString(classId);

    // One size of history: the app's database and repository on one file, and the raw connection
    // on a copy of it. Keeping the files apart stops one side's writes from changing or locking
    // what the other side measures.
    struct Side {
        std::shared_ptr<AppDatabase> db;
        std::shared_ptr<DailyLogRepository> repo;
        std::unique_ptr<Raw> raw;
    };
    // `name` goes into both file names and must differ per side, since QFile::copy does not
    // overwrite an existing file.
    auto makeSide = [&](const QString &name, int days) {
        Side s;
        const QString ours = dir + QStringLiteral("/day_") + name + QStringLiteral(".sqlite");
        s.db = openDb(ours);
        addHistory(*s.db, cls, days);
        // Only the main file is copied. In write-ahead mode fresh commits can still be in the log
        // file beside it, and closing the last connection moves them into the main file. Copying
        // while it was open could leave the baseline without its history.
        await(s.db->close());
        // The baseline's file: the same rows, the same indexes.
        const QString base = dir + QStringLiteral("/day_base_") + name + QStringLiteral(".sqlite");
        QFile::copy(ours, base);
        // The first handle is closed for good, so the side gets a new one, and the repository and
        // its outbox are built on that.
        s.db = openDb(ours);
        s.repo = std::make_shared<DailyLogRepository>(client.get(), s.db, std::make_shared<OutboxService>(s.db),
                                                      &DailyLogRepository::newUuid);
        s.raw = std::make_unique<Raw>(base);
        return s;
    };
    Side empty = makeSide(QStringLiteral("0"), 0);
    Side history = makeSide(QStringLiteral("250"), 250);

    const QString select = QString::fromLatin1(kDailyLogSelect);
    // The app's own select text with the same class and date filters, so both sides fetch and
    // decode the same answer. A refused request throws BackendException from the await, which
    // failedGet relies on.
    auto bareGet = [&]() -> Json {
        auto call = client->from(QStringLiteral("daily_logs"))
                        .select(select)
                        .eq(QStringLiteral("class_id"), cls)
                        .eq(QStringLiteral("log_date"), kDay.toString(Qt::ISODate))
                        .execute();
        return await(std::move(call));
    };
    // The local entries of the logs, as the app reads them: one lookup per kind for all logs.
    auto rawEntries = [](Raw &raw, const std::vector<std::string> &ids) {
        // Builds one placeholder per id, "?,?,?" for three, so each table is asked once for all
        // logs and not once per log.
        std::string marks;
        for (size_t i = 0; i < ids.size(); ++i)
            marks += i ? ",?" : "?";
        size_t n = 0;
        for (const char *table : {"potty_entries_cache", "sleep_entries_cache", "nappy_entries_cache",
                                  "milk_entries_cache"}) {
            sqlite3_stmt *s = raw.prepare(std::string("SELECT * FROM \"") + table + "\" WHERE \"daily_log_id\" IN (" +
                                          marks + ")");
            // SQLite numbers parameters from 1 while the vector starts at 0, hence i + 1.
            for (size_t i = 0; i < ids.size(); ++i)
                bindText(s, int(i + 1), ids[i]);
            // Steps through every matching row, which is the work being measured. The sum of
            // columns is only a result to return, and the callers here drop it.
            while (sqlite3_step(s) == SQLITE_ROW)
                n += size_t(sqlite3_column_count(s));
            sqlite3_finalize(s);
        }
        return n;
    };
    // The baseline for an online read: upserts the fetched logs in one transaction with one
    // prepared statement, then reads the local entries of the same logs.
    auto rawWrite = [&](Raw &raw, const Json &answer) {
        std::vector<std::string> ids;
        sqlite3_stmt *s = raw.prepare(kUpsertLog);
        raw.exec("BEGIN");
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (const Json &row : answer) {
            // The payload is rebuilt from the log's own fields, so anything else in the answer,
            // such as embedded entries, stays out of it. A field the row lacks becomes null, while
            // a missing id throws.
            Json payload = Json::object();
            for (const char *k : {"child_id", "school_id", "class_id", "log_date", "is_present", "absence_reason",
                                  "arrival_time", "arrival_mood", "teacher_note"})
                payload[k] = row.value(k, Json());
            payload["id"] = row.at("id");
            ids.push_back(row.at("id").get<std::string>());
            bindText(s, 1, ids.back());
            bindText(s, 2, row.at("child_id").get<std::string>());
            bindText(s, 3, row.at("school_id").get<std::string>());
            bindText(s, 4, row.at("class_id").get<std::string>());
            bindText(s, 5, row.at("log_date").get<std::string>());
            // Constants are enough here: every seeded log of the day is present and has no absence
            // reason.
            sqlite3_bind_int(s, 6, 1);
            sqlite3_bind_null(s, 7);
            bindText(s, 8, row.at("arrival_time").get<std::string>());
            bindText(s, 9, row.at("arrival_mood").get<std::string>());
            bindText(s, 10, row.at("teacher_note").get<std::string>());
            bindText(s, 11, payload.dump());
            sqlite3_bind_int64(s, 12, now);
            check(sqlite3_step(s), raw.db);
            // A statement must be reset before it can be stepped again. Old bindings survive a
            // reset, but every row binds all twelve values anew.
            sqlite3_reset(s);
        }
        raw.exec("COMMIT");
        sqlite3_finalize(s);
        // Runs after the commit, so that the baseline ends with the entry lookups as the app's
        // read does.
        rawEntries(raw, ids);
    };
    // The baseline for an offline read: selects the day's logs, decodes each payload and looks up
    // the local entries. It finds what rawWrite stored during the online comparisons.
    auto rawRead = [&](Raw &raw) {
        sqlite3_stmt *s = raw.prepare("SELECT * FROM \"daily_logs_cache\" WHERE \"class_id\" = ? AND \"log_date\" = ? "
                                      "ORDER BY \"log_date\" DESC");
        bindText(s, 1, classId);
        bindText(s, 2, kDay.toString(Qt::ISODate).toStdString());
        std::vector<std::string> ids;
        std::vector<Json> payloads;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ids.push_back(textAt(s, 0));
            // Counted from 0 in the table's own column order, because the query is SELECT *. It is
            // unrelated to the payload's place in kUpsertLog, where it is parameter 11, so a
            // change of the table's columns has to be followed here.
            payloads.push_back(Json::parse(textAt(s, 12)));
        }
        sqlite3_finalize(s);
        rawEntries(raw, ids);
        return payloads.size();
    };

    std::printf("\nA class's day, %d children (online: backend GET, cache write, local entries)\n", kChildren);
    for (Side *side : {&empty, &history}) {
        const char *label = side == &empty ? "online, no history: read vs GET + raw write" :
                                             "online, 250 days: read vs GET + raw write";
        compare(
            label, [&] { await(side->repo->getLogsForClass(cls, kDay)); },
            [&] { rawWrite(*side->raw, bareGet()); });
    }
    // Both sides are the app, and both fetch the same answer from the same server. A ratio near 1
    // means that the 10,000 older logs add next to nothing to reading one day.
    compare(
        "online flat: 250 days vs none", [&] { await(history.repo->getLogsForClass(cls, kDay)); },
        [&] { await(empty.repo->getLogsForClass(cls, kDay)); }, "no history");

    // Offline: the backend refuses at once; both sides pay the same failed request.
    server.injectFault("GET", QStringLiteral("/rest/v1/daily_logs"), {503, R"({"message":"unavailable"})"});
    // Swallows only the backend's refusal, which is expected here. Any other exception still
    // reaches runPart and fails the part.
    auto failedGet = [&] {
        try {
            bareGet();
        } catch (const BackendException &) {
        }
    };
    for (Side *side : {&empty, &history}) {
        const char *label = side == &empty ? "offline, no history: read vs failed GET + raw read" :
                                             "offline, 250 days: read vs failed GET + raw read";
        compare(
            label, [&] { await(side->repo->getLogsForClass(cls, kDay)); },
            [&] {
                failedGet();
                rawRead(*side->raw);
            });
    }
    compare(
        "offline flat: 250 days vs none", [&] { await(history.repo->getLogsForClass(cls, kDay)); },
        [&] { await(empty.repo->getLogsForClass(cls, kDay)); }, "no history");
    // The fault has to hold for all offline samples, however many were asked for, so it is lifted
    // only after the last comparison.
    server.clearFaults();
    await(empty.db->close());
    await(history.db->close());
}

// --- The entity cache ----------------------------------------------------------------

std::vector<Json> makeRows(int n, const std::string &prefix) {
    // Rows differ only in id and class, with classes repeating every 12 rows. The prefix keeps
    // sets apart: "other-5" and "scoped-5" can both be stored as children without one replacing
    // the other.
    std::vector<Json> rows;
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        rows.push_back(Json{{"id", prefix + std::to_string(i)},
                            {"school_id", "school-1"},
                            {"class_id", "class-" + std::to_string(i % 12)},
                            {"first_name", "Lerato"},
                            {"last_name", "Mokoena"},
                            {"date_of_birth", "2021-05-14"},
                            {"allergies", Json::array({"peanuts"})},
                            {"fee", 2450.0},
                            {"is_active", true}});
    return rows;
}

// A row is identified by kind and id together, so the same id may exist under several kinds. A
// conflict also overwrites the scope, so a row put again under another scope moves there.
const char *kUpsertEntity =
    "INSERT INTO \"entity_cache\" (\"entity_type\", \"row_id\", \"payload_json\", \"scope_key\", \"updated_at\") "
    "VALUES (?, ?, ?, ?, ?) ON CONFLICT(\"entity_type\", \"row_id\") DO UPDATE SET "
    "\"payload_json\" = \"excluded\".\"payload_json\", \"scope_key\" = \"excluded\".\"scope_key\", "
    "\"updated_at\" = \"excluded\".\"updated_at\"";

// Encodes and upserts all items in one transaction, with the JSON dump inside the timed work. Each
// item needs a text "id"; without one the json library throws.
void rawPutMany(Raw &raw, const char *kind, const std::vector<Json> &items, const char *scope) {
    sqlite3_stmt *s = raw.prepare(kUpsertEntity);
    raw.exec("BEGIN");
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const Json &item : items) {
        bindText(s, 1, kind);
        bindText(s, 2, item.at("id").get<std::string>());
        bindText(s, 3, item.dump());
        bindText(s, 4, scope);
        sqlite3_bind_int64(s, 5, now);
        check(sqlite3_step(s), raw.db);
        sqlite3_reset(s);
    }
    raw.exec("COMMIT");
    sqlite3_finalize(s);
}

// Decodes every payload and keeps the results, so parsing is part of the time, as it is when a
// list of objects is handed to a caller.
size_t rawList(Raw &raw, const char *kind, const char *scope) {
    sqlite3_stmt *s = raw.prepare("SELECT \"row_id\", \"payload_json\" FROM \"entity_cache\" WHERE \"entity_type\" = ? "
                                  "AND \"scope_key\" = ? ORDER BY \"updated_at\" DESC");
    bindText(s, 1, kind);
    bindText(s, 2, scope);
    std::vector<Json> out;
    while (sqlite3_step(s) == SQLITE_ROW)
        out.push_back(Json::parse(textAt(s, 1)));
    sqlite3_finalize(s);
    return out.size();
}

// Times listing one scope of 200 rows, alone and among 100,000 others, then writing and listing
// 10,000 rows against raw SQLite. The order matters in the second half: the putMany comparison
// leaves on both files the rows that the list comparison reads.
void benchEntityCache(const QString &dir) {
    std::printf("\nEntity cache\n");
    const QString scope = QStringLiteral("class:bench");
    const auto scopeRows = makeRows(200, "scoped-");
    // One file with the scope alone, one with 100k other rows around it.
    auto small = openDb(dir + QStringLiteral("/cache_small.sqlite"));
    auto big = openDb(dir + QStringLiteral("/cache_big.sqlite"));
    EntityCacheService smallCache(small), bigCache(big);
    await(smallCache.putMany("children", scopeRows, EntityCacheService::idOfRow, scope));
    await(bigCache.putMany("children", scopeRows, EntityCacheService::idOfRow, scope));
    const auto others = makeRows(25000, "other-");
    // The same 25,000 ids are stored under four kinds, which makes 100,000 separate rows because
    // the kind is part of the key. One of the kinds is "children", so the timed list has to tell
    // scopes apart within its own kind as well.
    for (int k = 0; k < 4; ++k) {
        const char *kinds[] = {"children", "classes", "families", "messages"};
        for (int part = 0; part < 5; ++part) {
            // Five slices of 5,000, each under its own scope: part 2 takes rows 10,000 up to but
            // not including 15,000.
            std::vector<Json> slice(others.begin() + part * 5000, others.begin() + (part + 1) * 5000);
            await(bigCache.putMany(kinds[k], slice, EntityCacheService::idOfRow,
                                   QStringLiteral("scope:%1-%2").arg(k).arg(part)));
        }
    }
    // Subtracts the scope's own 200 rows, so 100,200 in the table prints as 100000.
    std::printf("(%lld rows beside the scope's 200)\n", (long long)(await(big->count(big->entityCache())) - 200));
    compare(
        "list one scope: 100k other rows vs none", [&] { await(bigCache.list("children", scope)); },
        [&] { await(smallCache.list("children", scope)); }, "alone");
    // Closed so that the raw connection opens a file with nothing pending, then opened again for
    // the app's side. From here both have the same file open, which works because both only read
    // it.
    await(big->close());
    Raw rawBig(dir + QStringLiteral("/cache_big.sqlite"));
    big = openDb(dir + QStringLiteral("/cache_big.sqlite"));
    // `bigCache` was built on the handle that is now closed, so the new handle needs a service of
    // its own.
    EntityCacheService bigAgain(big);
    compare(
        "list one scope among 100k vs raw select + decode", [&] { await(bigAgain.list("children", scope)); },
        [&] { rawList(rawBig, "children", "class:bench"); }, "raw");

    // putMany and list of 10k rows, each side on a file of its own.
    const auto tenK = makeRows(10000, "child-");
    auto ours = openDb(dir + QStringLiteral("/cache_10k.sqlite"));
    EntityCacheService cache(ours);
    const QString base = dir + QStringLiteral("/cache_10k_raw.sqlite");
    openDb(base); // the same schema and indexes
    Raw raw(base);
    // The first run inserts the 10,000 rows and later runs update them, on both sides alike,
    // because ids, kind and scope stay the same.
    compare(
        "putMany 10k rows vs raw encode + upsert",
        [&] { await(cache.putMany("children", tenK, EntityCacheService::idOfRow, QStringLiteral("school:1"))); },
        [&] { rawPutMany(raw, "children", tenK, "school:1"); }, "raw");
    compare(
        "list 10k rows vs raw select + decode",
        [&] { await(cache.list("children", QStringLiteral("school:1"))); },
        [&] { rawList(raw, "children", "school:1"); }, "raw");
    await(ours->close());
    await(small->close());
    await(big->close());
}

// --- The thread list -------------------------------------------------------------------

void benchThreadList(const QString &dir) {
    std::printf("\nThread list (the school's threads, one of them long)\n");
    // Everything for one size of conversation, with its own server so that the long thread exists
    // in one school only. The members are destroyed in reverse order, so the repository goes
    // before the client it refers to, and the server goes last.
    struct School {
        standin::StandinServer server;
        std::unique_ptr<SupabaseClient> client;
        std::shared_ptr<AppDatabase> db;
        std::unique_ptr<MessageRepository> repo;
    };
    // Fills a School in place: starts and seeds its server, adds one thread with `messages`
    // messages, signs the class teacher in and opens a cache file named after `name`.
    auto make = [&](School &s, int messages, const QString &name) {
        s.server.start();
        s.server.seedDemo();
        auto &store = s.server.store();
        const std::string thread = uuid(5, 1);
        store.insertRow("message_threads", {{"id", thread}, {"school_id", standin::StandinServer::kDemoSchoolId},
                                            {"subject", "A long conversation"}});
        const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
        store.begin();
        // Messages are a minute apart, so the highest index is the newest. Even ones are from the
        // headmaster, odd ones from the teacher, and the last four have no read time. With 10
        // messages, 6 to 9 are unread, and 6 and 8 are the headmaster's, which gives the teacher
        // the 2 unread checked below.
        for (int i = 0; i < messages; ++i)
            store.exec("INSERT INTO messages (thread_id, sender_id, body, read_at, created_at) VALUES (?, ?, ?, ?, ?)",
                       {QString::fromStdString(thread),
                        QString::fromLatin1(i % 2 ? standin::StandinServer::kDemoTeacherId
                                                  : standin::StandinServer::kDemoHeadmasterId),
                        QStringLiteral("Message %1 about the outing on Friday").arg(i),
                        i < messages - 4 ? QVariant("2025-02-01T08:00:00+00:00") : QVariant(),
                        start.addSecs(60 * i).toString("yyyy-MM-ddTHH:mm:ss+00:00")});
        store.commit();
        s.client = clientFor(s.server, dir);
        // The school's threads are read by its staff: the class teacher.
        await(s.client->auth().signInWithPassword(QStringLiteral("teacher@demo.kestrin.test"), s.server.demoPassword()));
        s.db = openDb(dir + QStringLiteral("/threads_") + name + QStringLiteral(".sqlite"));
        s.repo = std::make_unique<MessageRepository>(*s.client, std::make_shared<EntityCacheService>(s.db));
    };
    School few, many;
    make(few, 10, QStringLiteral("10"));
    make(many, 10000, QStringLiteral("10000"));
    const QString school = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
    const QString teacher = QString::fromLatin1(standin::StandinServer::kDemoTeacherId);
    // What is timed is the list with the long thread in it: its newest
    // message, and the two of the headmaster's last four that are unread.
    for (auto [s, messages] : {std::pair{&few, 10}, std::pair{&many, 10000}}) {
        // Checked for both sizes before anything is timed. A list without the right answer throws,
        // and runPart reports the part as failed instead of printing times for different work.
        const QList<MessageThread> threads = await(s->repo->fetchThreads(school, teacher));
        const auto it = std::find_if(threads.cbegin(), threads.cend(), [](const MessageThread &t) {
            return t.id == QString::fromStdString(uuid(5, 1));
        });
        // Messages are numbered from 0, so the newest of 10,000 is "Message 9999".
        const QString newest = QStringLiteral("Message %1 about the outing on Friday").arg(messages - 1);
        // The order of the tests matters: the end iterator is ruled out before `it` is used, and a
        // thread without a last message before its body is read.
        if (it == threads.cend() || !it->lastMessage || it->lastMessage->body != newest || it->unreadCount != 2)
            throw std::runtime_error(QStringLiteral("the list of %1 threads lacks the long thread (%2 messages) with its "
                                                    "newest message and 2 unread")
                                         .arg(threads.size())
                                         .arg(messages)
                                         .toStdString());
    }
    compare(
        "fetchThreads: 10,000 messages in a thread vs 10", [&] { await(many.repo->fetchThreads(school, teacher)); },
        [&] { await(few.repo->fetchThreads(school, teacher)); }, "10 msgs");
    // For reference: the read of every message of every thread. One request
    // of 10,000 rows is past the stand-in's row budget for a request, which
    // is lifted for the reference alone (the list above is read within it).
    for (School *s : {&few, &many}) {
        // Changes a copy of the current budget and sets it back, so limits other than the row
        // count stay as they were. Both schools get the same change, which keeps the two sides
        // comparable.
        standin::rest::RequestBudget budget = s->server.requestBudget();
        budget.maxRows = 0;
        s->server.setRequestBudget(budget);
    }
    // One request that embeds all messages in their threads, so its answer grows with the
    // conversation. The decoded result is dropped.
    auto everyMessage = [&](School &s) {
        auto call = s.client->from(QStringLiteral("message_threads"))
                        .select(QStringLiteral("*, messages(id, thread_id, sender_id, body, read_at, created_at)"))
                        .eq(QStringLiteral("school_id"), school)
                        .execute();
        await(std::move(call));
    };
    compare(
        "(reference) GET with every message: 10,000 vs 10", [&] { everyMessage(many); }, [&] { everyMessage(few); },
        "10 msgs");
    await(few.db->close());
    await(many.db->close());
}

} // namespace

// Runs the parts one after another in one temporary folder. Their files do not collide because
// each part starts its names differently: "day_", "cache_" and "threads_".
int main(int argc, char **argv) {
    // Must exist before any part runs, since the server, the client and the awaits depend on Qt's
    // event loop.
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrin.*.debug=false"));
    // At least 3 samples: "40" gives 40, while "1" and text that is not a number, which atoi reads
    // as 0, both give 3.
    if (argc > 1)
        g_samples = std::max(3, std::atoi(argv[1]));
    QTemporaryDir dir;
    std::printf("Local store benchmarks, %d samples per side (times per operation)\n", g_samples);
    int failed = 0;
    // Adds 1 for a part that failed and 0 otherwise. Each call is a statement of its own, so a
    // failure does not skip the next part.
    failed += !runPart("a class's day", [&] { benchClassDay(dir.path()); });
    failed += !runPart("entity cache", [&] { benchEntityCache(dir.path()); });
    failed += !runPart("thread list", [&] { benchThreadList(dir.path()); });
    if (failed) {
        std::fprintf(stderr, "FAILED: %d part(s) of the local store benchmarks\n", failed);
        return 1;
    }
    std::printf("\nAll parts done\n");
    return 0;
}
