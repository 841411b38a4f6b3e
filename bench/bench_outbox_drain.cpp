// The outbox's overhead: draining 1,000 queued nap entries against the
// in-process stand-in, beside the same 1,000 inserts sent straight through
// the backend client. Prints the time per operation of both and their ratio.
//
//   build/bin/bench_outbox_drain [count]

#include "core/backend/supabase_client.h"
#include "core/db/app_database.h"
#include "core/sync/outbox_service.h"
#include "core/sync/sync_worker.h"

#include "standin_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

using namespace kestrin;
using Json = nlohmann::ordered_json;

namespace {

const QString kChild = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kLog = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000e1"); // the demo log of today

Json nap() {
    Json p = Json::object();
    p["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    p["child_id"] = kChild.toStdString();
    p["daily_log_id"] = kLog.toStdString();
    p["sleep_start"] = "2025-03-04T12:00:00.000";
    p["sleep_end"] = "2025-03-04T13:00:00.000";
    return p;
}

struct Result {
    double directMs = 0;
    double enqueueMs = 0;
    double drainMs = 0;
    qint64 left = -1;
};

QCoro::Task<Result> measure(int count, SupabaseClient *client, std::shared_ptr<AppDatabase> db) {
    Result r;
    // Warm both paths up (connections, prepared statements, the database file).
    for (int i = 0; i < 20; ++i) {
        auto call = client->from(QStringLiteral("sleep_entries")).insert(nap()).execute();
        co_await call;
    }
    auto outbox = std::make_shared<OutboxService>(db);
    auto worker = std::make_shared<SyncWorker>(db, outbox, client, nullptr);
    auto warm = outbox->enqueue(QStringLiteral("sleep_entry"), QStringLiteral("insert"), QStringLiteral("w"), nap());
    co_await warm;
    auto warmDrain = worker->drain();
    co_await warmDrain;

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        auto call = client->from(QStringLiteral("sleep_entries")).insert(nap()).execute();
        co_await call;
    }
    r.directMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    for (int i = 0; i < count; ++i) {
        const Json payload = nap();
        auto queued = outbox->enqueue(QStringLiteral("sleep_entry"), QStringLiteral("insert"),
                                      QString::fromStdString(payload["id"].get<std::string>()), payload);
        co_await queued;
    }
    r.enqueueMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    auto drain = worker->drain();
    co_await drain;
    r.drainMs = timer.nsecsElapsed() / 1e6;

    const auto &ops = db->pendingOperations();
    auto left = db->count(ops);
    r.left = co_await left;
    co_return r;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The replay's debug lines are still made, only not printed.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;

    QTemporaryDir dir;
    standin::StandinServer server;
    server.seedDemo();
    if (!server.start()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    SupabaseClientOptions options;
    options.url = server.baseUrl().toString();
    options.publishableKey = server.publishableKey();
    options.secretStore = std::make_shared<MemorySecretStore>();
    SupabaseClient client(options);
    AppDatabase::Options dbOptions;
    dbOptions.filePath = dir.filePath(QStringLiteral("kestrin_staff.sqlite"));
    auto db = std::make_shared<AppDatabase>(dbOptions);

    Result result;
    bool done = false;
    whenDone<Result>(
        measure(count, &client, db),
        [&](Result r) {
            result = r;
            done = true;
        },
        [&](std::exception_ptr e) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(errorMessage(e)));
            done = true;
        });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (result.left != 0) {
        std::fprintf(stderr, "the drain left %lld operations\n", static_cast<long long>(result.left));
        return 1;
    }

    const double direct = result.directMs / count, drained = result.drainMs / count, queued = result.enqueueMs / count;
    std::printf("operations                 %d\n", count);
    std::printf("direct insert              %8.3f ms/op (baseline)\n", direct);
    std::printf("outbox drain               %8.3f ms/op  ratio %.2f\n", drained, drained / direct);
    std::printf("enqueue (offline write)    %8.3f ms/op  ratio %.2f\n", queued, queued / direct);
    std::printf("drain overhead per op      %8.3f ms\n", drained - direct);
    return 0;
}
