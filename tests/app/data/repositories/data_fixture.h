#pragma once

#include "log_capture.h"

// The equipment of the repository tests: the stand-in backend with the demo
// school, a backend client pointed at it and signed in as one of the demo
// accounts (the headmaster unless a test asks for another), and a local
// database with its entity cache in a temporary folder. Debug lines are
// captured. The backend answers only what the signed-in user may see and do.

#include "core/backend/supabase_client.h"
#include "core/db/app_database.h"
#include "core/backend/read_patience.h"
#include "core/db/entity_cache_service.h"
#include "standin_server.h"
#include "state/async.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

namespace kestrin::testing {

using Json = nlohmann::ordered_json;

// Runs a task to its end on the event loop; its error is thrown here.
template<class T>
T run(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    whenDone(
        std::move(task),
        [&](T v) {
            value.emplace(std::move(v));
            done = true;
        },
        [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, 60000))
        qFatal("a task did not finish");
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}
inline void run(QCoro::Task<void> task) {
    std::exception_ptr error;
    bool done = false;
    whenDone(
        std::move(task), [&] { done = true; },
        [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, 60000))
        qFatal("a task did not finish");
    if (error)
        std::rethrow_exception(error);
}


struct Param {
    QString key;
    QString value;
    bool operator==(const Param &) const = default;
};

// The decoded query parameters of a recorded request, in order.
inline QList<Param> paramsOf(const standin::RecordedRequest &r) {
    QList<Param> out;
    for (const QString &pair : r.query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const int eq = pair.indexOf(QLatin1Char('='));
        const QString k = QUrl::fromPercentEncoding(pair.left(eq).toUtf8());
        QString v = QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8());
        if (k == QLatin1String("select"))
            v.remove(QLatin1Char(' '));
        out << Param{k, v};
    }
    return out;
}

inline QString paramsText(const standin::RecordedRequest &r) {
    QStringList parts;
    for (const Param &p : paramsOf(r))
        parts << p.key + QLatin1Char('=') + p.value;
    return parts.join(QLatin1Char('&'));
}

// The demo school's accounts.
enum class DemoUser { Owner, Headmaster, Teacher, Waiting, Nobody };

inline QString demoEmail(DemoUser who) {
    switch (who) {
    case DemoUser::Owner: return QStringLiteral("owner@demo.kestrin.test");
    case DemoUser::Headmaster: return QStringLiteral("headmaster@demo.kestrin.test");
    case DemoUser::Teacher: return QStringLiteral("teacher@demo.kestrin.test");
    case DemoUser::Waiting: return QStringLiteral("waiting@demo.kestrin.test");
    case DemoUser::Nobody: break;
    }
    return {};
}

class DataFixture {
public:
    standin::StandinServer server;
    QTemporaryDir dir;
    std::unique_ptr<SupabaseClient> client;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<EntityCacheService> cache;

    static constexpr const char *kSchool = standin::StandinServer::kDemoSchoolId;
    static constexpr const char *kButterflies = standin::StandinServer::kDemoClassId;
    static constexpr const char *kLions = standin::StandinServer::kDemoSecondClassId;
    static constexpr const char *kTeacher = standin::StandinServer::kDemoTeacherId;
    static constexpr const char *kHeadmaster = standin::StandinServer::kDemoHeadmasterId;
    static constexpr const char *kOwner = standin::StandinServer::kDemoOwnerId;

    explicit DataFixture(bool demo = true, DemoUser as = DemoUser::Headmaster) {
        if (!server.start())
            qFatal("the stand-in did not start");
        if (demo)
            server.seedDemo();
        SupabaseClientOptions o;
        o.url = server.baseUrl().toString();
        o.publishableKey = server.publishableKey();
        o.secretStore = std::make_shared<MemorySecretStore>();
        o.dataDirectory = dir.path();
        o.requestTimeoutMs = 5000;
        client = std::make_unique<SupabaseClient>(o);
        run(client->start());
        if (demo)
            signInAs(as);
        AppDatabase::Options dbo;
        dbo.filePath = dir.filePath(QStringLiteral("local.sqlite"));
        db = std::make_shared<AppDatabase>(dbo);
        cache = std::make_shared<EntityCacheService>(db);
        server.clearRequests();
        // A backend another test made silent is not this one's.
        ReadPatience::instance().reset();
    }
    explicit DataFixture(DemoUser as) : DataFixture(true, as) {}

    // Signs the client in as a demo account (Nobody: signs out).
    void signInAs(DemoUser who) {
        if (client->auth().currentSession())
            run(client->auth().signOut());
        if (who != DemoUser::Nobody)
            run(client->auth().signInWithPassword(demoEmail(who), server.demoPassword()));
        server.clearRequests();
    }

    ~DataFixture() {
        if (db && !db->isClosed())
            run(db->close());
    }

    // The REST requests to `table` recorded since the last clear.
    QList<standin::RecordedRequest> requestsTo(const QString &table, const QByteArray &method = {}) const {
        QList<standin::RecordedRequest> out;
        for (const auto &r : server.requests())
            if (r.path == QStringLiteral("/rest/v1/") + table && (method.isEmpty() || r.method == method))
                out << r;
        return out;
    }
    QList<Json> rows(const QString &sql, const QVariantList &args = {}) {
        return server.store().query(sql, args);
    }
    int count(const QString &sql, const QVariantList &args = {}) {
        const auto r = rows(sql, args);
        return r.isEmpty() ? 0 : int(r.first().begin()->get<qint64>());
    }
};

} // namespace kestrin::testing
