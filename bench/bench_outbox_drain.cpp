// The outbox's cost against doing the same work by hand, in the same run.
//
//  1. Draining N (default 1,000) queued nap inserts against the in-process
//     stand-in, beside the same N POSTs sent straight through the backend
//     client, each followed by a durable delete of its queued row with the
//     SQLite C API (a file of the same shape: write-ahead log, full sync).
//  2. Flat: the cost per replay of the drain's first 100 replays with 10,000
//     operations queued, beside the same with 100 queued.
//
// The app side runs as the shell runs it: the pending count and the refused
// changes are watched while the queue drains. Both sides run in turns (the
// one that goes first alternates), several samples each; each line prints min
// and median of both sides, per operation, and the ratio (ours / baseline)
// last.
//
//   build/bin/bench_outbox_drain [samples=7] [count=1000]

#include "core/backend/secret_store.h"
#include "core/backend/supabase_client.h"
#include "core/db/app_database.h"
#include "core/sync/outbox_service.h"
#include "core/sync/sync_worker.h"

#include "standin_server.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

using namespace kestrin;
using namespace kestrin::bench;
using Json = nlohmann::ordered_json;

namespace {

int g_samples = 7;

[[noreturn]] void fail(const QString &what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

// Runs both sides `g_samples` times in turns after one warm-up each. Each side
// does its own untimed preparation and answers the time per operation of its
// timed part (ms).
void compare(const char *what, const std::function<double()> &ours, const std::function<double()> &base,
             const char *baseName) {
    ours();
    base();
    std::vector<double> a, b;
    for (int i = 0; i < g_samples; ++i) {
        if (i % 2 == 0) {
            a.push_back(ours());
            b.push_back(base());
        } else {
            b.push_back(base());
            a.push_back(ours());
        }
    }
    const Stats sa = stats(a), sb = stats(b);
    std::printf("%-44s ours min %7.3f med %7.3f ms/op | %s min %7.3f med %7.3f ms/op | ratio min %5.2f med %5.2f\n",
                what, sa.min, sa.median, baseName, sb.min, sb.median, sa.min / sb.min, sa.median / sb.median);
    std::fflush(stdout);
}

QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

struct Backend {
    standin::StandinServer server;
    std::unique_ptr<SupabaseClient> client;
    QString child;
    QString log;

    explicit Backend(const QString &dir) {
        server.seedDemo();
        if (!server.start())
            fail(QStringLiteral("the stand-in did not start"));
        SupabaseClientOptions o;
        o.url = server.baseUrl().toString();
        o.publishableKey = server.publishableKey();
        o.secretStore = std::make_shared<MemorySecretStore>();
        o.dataDirectory = dir;
        o.requestTimeoutMs = 10000;
        client = std::make_unique<SupabaseClient>(o);
        await(client->start());
        // The care log is the class teacher's work.
        await(client->auth().signInWithPassword(QStringLiteral("teacher@demo.kestrin.test"), server.demoPassword()));
        const auto children = server.store().query(QStringLiteral("SELECT id FROM children WHERE class_id = ? ORDER BY id"),
                                                    {QString::fromLatin1(standin::StandinServer::kDemoClassId)});
        child = QString::fromStdString(children.at(2)["id"].get<std::string>());
        const Json row = server.store().insertRow(
            QStringLiteral("daily_logs"),
            {{"child_id", child.toStdString()},
             {"school_id", standin::StandinServer::kDemoSchoolId},
             {"class_id", standin::StandinServer::kDemoClassId},
             {"log_date", QDate::currentDate().addDays(-400).toString(Qt::ISODate).toStdString()},
             {"is_present", true}});
        log = QString::fromStdString(row["id"].get<std::string>());
    }

    Json nap() const {
        Json p = Json::object();
        p["id"] = uuid().toStdString();
        p["child_id"] = child.toStdString();
        p["daily_log_id"] = log.toStdString();
        p["sleep_start"] = "2025-03-04T12:00:00.000";
        p["sleep_end"] = "2025-03-04T13:00:00.000";
        return p;
    }
    std::vector<Json> naps(int n) const {
        std::vector<Json> out;
        for (int i = 0; i < n; ++i)
            out.push_back(nap());
        return out;
    }
    qint64 arrived(const std::vector<Json> &payloads) {
        qint64 n = 0;
        for (const Json &p : payloads)
            n += server.store()
                     .query(QStringLiteral("SELECT id FROM sleep_entries WHERE id = ?"),
                            {QString::fromStdString(p["id"].get<std::string>())})
                     .size();
        return n;
    }
};

// The app as the shell runs it: the outbox, the sync worker, and the banner's
// two watched values.
struct App {
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<OutboxService> outbox;
    std::shared_ptr<SyncWorker> worker;
    Subscription count, deadLetters;
    int lastCount = -1;
    int countDeliveries = 0;

    App(std::shared_ptr<AppDatabase> database, SupabaseClient *client) : db(std::move(database)) {
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            appDatabaseProvider.overrideWithValue(db),
            supabaseClientProvider.overrideWithValue(client),
        });
        outbox = container->read(outboxServiceProvider);
        worker = std::make_shared<SyncWorker>(db, outbox, client, nullptr);
        count = container->listen(
            outboxPendingCountProvider,
            [this](const AsyncValue<int> *, const AsyncValue<int> &v) {
                if (v.isData()) {
                    lastCount = v.value();
                    ++countDeliveries;
                }
            },
            true);
        deadLetters = container->listen(outboxDeadLettersProvider,
                                        [](const AsyncValue<DeadLetters> *, const AsyncValue<DeadLetters> &) {}, true);
    }
    ~App() {
        count = {};
        deadLetters = {};
        worker.reset();
        outbox.reset();
        container.reset();
    }

    // Queues the operations in one transaction (not timed).
    void queue(const std::vector<std::tuple<QString, QString, QString, std::optional<Json>>> &operations) {
        sql::Batch batch;
        for (const auto &[entity, operation, rowId, payload] : operations) {
            PendingOperationsCompanion rest;
            if (payload)
                rest.payloadJson = QString::fromStdString(payload->dump());
            batch.insert(db->pendingOperations(), PendingOperationsCompanion::insert(entity, operation, rowId, rest));
        }
        await(db->batch(std::move(batch)));
    }
    qint64 waiting() {
        const auto &ops = db->pendingOperations();
        return await(db->count(ops, ops.deadLettered.equals(false)));
    }
};

double elapsedMs(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// --- 1. Drain against direct sends --------------------------------------------------

void benchDrain(Backend &backend, const QString &dir, int count) {
    App app(openDb(dir + QStringLiteral("/drain_app.sqlite")), backend.client.get());
    // The baseline's file: the same shape (schema and indexes), its own connection.
    await(openDb(dir + QStringLiteral("/drain_raw.sqlite"))->close());
    Raw raw(dir + QStringLiteral("/drain_raw.sqlite"));
    sqlite3_stmt *insertOp = raw.prepare("INSERT INTO pending_operations (created_at, entity, operation, row_id, "
                                         "payload_json) VALUES (strftime('%s','now'), 'sleep_entry', 'insert', ?, ?)");
    sqlite3_stmt *deleteOp = raw.prepare("DELETE FROM pending_operations WHERE id = ?");

    auto ours = [&]() -> double {
        const std::vector<Json> naps = backend.naps(count);
        std::vector<std::tuple<QString, QString, QString, std::optional<Json>>> ops;
        for (const Json &p : naps)
            ops.emplace_back(QStringLiteral("sleep_entry"), QStringLiteral("insert"),
                             QString::fromStdString(p["id"].get<std::string>()), p);
        app.queue(ops);
        QElapsedTimer t;
        t.start();
        await(app.worker->drain());
        const double ms = elapsedMs(t);
        if (app.waiting() != 0 || backend.arrived(naps) != count)
            fail(QStringLiteral("the drain left operations or lost inserts"));
        return ms / count;
    };
    auto base = [&]() -> double {
        const std::vector<Json> naps = backend.naps(count);
        std::vector<qint64> ids;
        raw.exec("BEGIN");
        for (const Json &p : naps) {
            const std::string id = p["id"].get<std::string>(), text = p.dump();
            sqlite3_bind_text(insertOp, 1, id.data(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insertOp, 2, text.data(), int(text.size()), SQLITE_TRANSIENT);
            check(sqlite3_step(insertOp), raw.db);
            sqlite3_reset(insertOp);
            ids.push_back(sqlite3_last_insert_rowid(raw.db));
        }
        raw.exec("COMMIT");
        QElapsedTimer t;
        t.start();
        for (size_t i = 0; i < naps.size(); ++i) {
            await(backend.client->from(QStringLiteral("sleep_entries")).insert(naps[i]).execute());
            sqlite3_bind_int64(deleteOp, 1, ids[i]);
            check(sqlite3_step(deleteOp), raw.db);
            sqlite3_reset(deleteOp);
        }
        const double ms = elapsedMs(t);
        if (backend.arrived(naps) != count)
            fail(QStringLiteral("the direct sends lost inserts"));
        return ms / count;
    };
    std::printf("\nDrain of %d queued nap inserts (the count and refused changes watched)\n", count);
    const int deliveriesBefore = app.countDeliveries;
    compare("drain vs POST + raw durable delete per op", ours, base, "direct");
    std::printf("pending count deliveries during %d drains of %d: %d (last value %d)\n", g_samples + 1, count,
                app.countDeliveries - deliveriesBefore, app.lastCount);
    sqlite3_finalize(insertOp);
    sqlite3_finalize(deleteOp);
    await(app.db->close());
}

// --- 2. Flat in the queue's length ---------------------------------------------------

// A file whose queue holds `head` nap deletes, one operation the replay refuses
// (an entity nothing replays: the drain stops there), then `behind` more deletes.
QString queueTemplate(Backend &backend, const QString &dir, int head, int behind) {
    const QString path = dir + QStringLiteral("/queue_%1_%2.sqlite").arg(head).arg(behind);
    auto db = openDb(path);
    {
        App app(db, backend.client.get());
        std::vector<std::tuple<QString, QString, QString, std::optional<Json>>> ops;
        for (int i = 0; i < head + 1 + behind; ++i)
            ops.emplace_back(i == head ? QStringLiteral("bench_stop") : QStringLiteral("sleep_entry"),
                             QStringLiteral("delete"), uuid(), std::nullopt);
        app.queue(ops);
    }
    await(db->close());
    return path;
}

void benchFlat(Backend &backend, const QString &dir) {
    constexpr int kHead = 100;
    const QString small = queueTemplate(backend, dir, kHead, 0);
    const QString large = queueTemplate(backend, dir, kHead, 10000 - kHead - 1);
    // Each sample drains a fresh copy of its template up to the stop.
    auto drainHead = [&](const QString &from, const QString &name) -> double {
        const QString path = dir + QStringLiteral("/") + name;
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        if (!QFile::copy(from, path))
            fail(QStringLiteral("could not copy ") + from);
        App app(openDb(path), backend.client.get());
        const qint64 before = app.waiting();
        QElapsedTimer t;
        t.start();
        await(app.worker->drain());
        const double ms = elapsedMs(t);
        if (app.waiting() != before - kHead)
            fail(QStringLiteral("the drain did not stop at the refused operation"));
        await(app.db->close());
        return ms / kHead;
    };
    std::printf("\nFlat: the first %d replays of a queue\n", kHead);
    compare("10,000 queued vs 100 queued", [&] { return drainHead(large, QStringLiteral("flat_large.sqlite")); },
            [&] { return drainHead(small, QStringLiteral("flat_small.sqlite")); }, "100 queued");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The replay's debug lines are still made, as in the app, only not printed.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    if (argc > 1)
        g_samples = std::max(3, std::atoi(argv[1]));
    const int count = argc > 2 ? std::max(10, std::atoi(argv[2])) : 1000;

    QTemporaryDir dir;
    std::printf("Outbox benchmarks, %d samples per side, files in %s\n", g_samples, qPrintable(QDir::tempPath()));
    Backend backend(dir.path());
    benchDrain(backend, dir.path(), count);
    benchFlat(backend, dir.path());
    return 0;
}
