#pragma once

// A stand-in backend with the demo school, a backend client talking to it, a
// fresh local database and a fake reachability monitor, wired into a
// provider container the way the app wires them.

#include "core/backend/read_patience.h"
#include "core/backend/supabase_client.h"
#include "core/db/app_database.h"
#include "core/sync/outbox_service.h"
#include "core/sync/reachability.h"
#include "core/sync/sync_worker.h"

#include "standin_server.h"

#include "state/provider.h"
#include "test_waits.h"

#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <memory>

namespace kestrin::testing {

using Json = nlohmann::ordered_json;

// Runs a task to its end on the event loop and answers its value (rethrows its error).
template<class T>
T await(QCoro::Task<T> task, int timeoutMs = kestrin::test::kPatienceMs) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    whenDone<T>(
        std::move(task),
        [&](T v) {
            value.emplace(std::move(v));
            done = true;
        },
        [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<void> task, int timeoutMs = kestrin::test::kPatienceMs) {
    std::exception_ptr error;
    bool done = false;
    whenDone<void>(
        std::move(task), [&] { done = true; },
        [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
}

struct SyncFixture {
    QTemporaryDir dir;
    standin::StandinServer server;
    std::unique_ptr<SupabaseClient> client;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<FakeReachabilityMonitor> monitor;
    std::unique_ptr<ProviderContainer> container;

    explicit SyncFixture(NetworkKinds initialKinds = {NetworkKind::wifi}, const QString &databasePath = {}) {
        server.seedDemo();
        if (!server.start())
            throw std::runtime_error("stand-in did not start");
        SupabaseClientOptions options;
        options.url = server.baseUrl().toString();
        options.publishableKey = server.publishableKey();
        options.secretStore = std::make_shared<MemorySecretStore>();
        options.dataDirectory = dir.path();
        options.requestTimeoutMs = 5000;
        client = std::make_unique<SupabaseClient>(options);
        await(client->start());
        // The care log and incidents are the class teacher's work.
        signInAs(QStringLiteral("teacher@demo.kestrin.test"));

        AppDatabase::Options dbOptions;
        dbOptions.filePath = databasePath.isEmpty() ? dir.filePath(QStringLiteral("kestrin_staff.sqlite")) : databasePath;
        db = std::make_shared<AppDatabase>(dbOptions);
        monitor = std::make_shared<FakeReachabilityMonitor>(initialKinds);
        std::shared_ptr<ReachabilityMonitor> baseMonitor = monitor;
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            appDatabaseProvider.overrideWithValue(db),
            supabaseClientProvider.overrideWithValue(client.get()),
            reachabilityMonitorProvider.overrideWithValue(baseMonitor),
        });
        // A backend another test made silent is not this one's.
        ReadPatience::instance().reset();
    }

    ~SyncFixture() {
        container.reset();
        if (db && !db->isClosed())
            await(db->close());
    }

    // Signs the client in as a demo account (the backend answers what that user may see and do).
    void signInAs(const QString &email) {
        if (client->auth().currentSession())
            await(client->auth().signOut());
        await(client->auth().signInWithPassword(email, server.demoPassword()));
        server.clearRequests();
    }

    std::shared_ptr<OutboxService> outbox() { return container->read(outboxServiceProvider); }

    // The outbox rows, in id order.
    std::vector<PendingOperation> operations() {
        const auto &ops = db->pendingOperations();
        return await(db->select(ops, {.orderBy = {ops.id.asc()}}));
    }

    // Rows of a stand-in table.
    QList<Json> backendRows(const QString &table, const QString &where = QStringLiteral("1"),
                            const QVariantList &params = {}) {
        return server.store().query(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where), params);
    }

    // The requests to the REST interface (method and path), in arrival order.
    QStringList restCalls() const {
        QStringList out;
        for (const auto &r : server.requests())
            if (r.path.startsWith(QLatin1String("/rest/v1/")))
                out << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path.mid(9);
        return out;
    }
};

// A demo child of the stand-in's demo class (the third has no care log yet today).
inline QString demoChildId(standin::StandinServer &server, int index = 2) {
    const auto rows = server.store().query(QStringLiteral("SELECT id FROM children WHERE class_id = ? ORDER BY id"),
                                           {QString::fromLatin1(standin::StandinServer::kDemoClassId)});
    return QString::fromStdString(rows.at(index)["id"].get<std::string>());
}

inline QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The values of a care log of the demo class (a mark of attendance).
inline Json markPayload(const QString &childId, const QDate &day = QDate::currentDate()) {
    Json p = Json::object();
    p["child_id"] = childId.toStdString();
    p["school_id"] = standin::StandinServer::kDemoSchoolId;
    p["class_id"] = standin::StandinServer::kDemoClassId;
    p["log_date"] = day.toString(Qt::ISODate).toStdString();
    p["is_present"] = true;
    p["arrival_time"] = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString();
    p["arrival_mood"] = "happy";
    return p;
}

// Queued entries as the care-log repository queues them.
inline Json napPayload(const QString &id, const QString &childId, const QString &logId) {
    Json p = Json::object();
    p["id"] = id.toStdString();
    p["child_id"] = childId.toStdString();
    p["daily_log_id"] = logId.toStdString();
    p["sleep_start"] = "2025-03-04T12:00:00.000";
    p["sleep_end"] = "2025-03-04T13:15:00.000";
    return p;
}

inline Json nappyPayload(const QString &id, const QString &childId, const QString &logId) {
    Json p = Json::object();
    p["id"] = id.toStdString();
    p["child_id"] = childId.toStdString();
    p["daily_log_id"] = logId.toStdString();
    p["entry_time"] = "2025-03-04T10:00:00.000";
    p["nappy_type"] = "wet";
    p["notes"] = nullptr;
    return p;
}

// A log of the child on the stand-in (of today unless told); answers its id.
inline QString backendLog(SyncFixture &f, const QString &childId, const QDate &day = QDate::currentDate()) {
    const Json row = f.server.store().insertRow(QStringLiteral("daily_logs"), markPayload(childId, day));
    return QString::fromStdString(row["id"].get<std::string>());
}

} // namespace kestrin::testing
