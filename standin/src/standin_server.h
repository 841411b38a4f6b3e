#pragma once
// The local stand-in of the hosted backend: REST (/rest/v1), sign-in
// (/auth/v1), edge functions (/functions/v1) and realtime
// (/realtime/v1/websocket) on one loopback port, over an embedded SQLite
// store. Tests run it in-process; `kestrin_standin_server` runs it as a
// program with the demo school.

#include "auth/auth_service.h"
#include "http/http_types.h"
#include "realtime/realtime_hub.h"
#include "rest/rest_handler.h"
#include "store.h"

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>

namespace kestrin::standin {

class HttpConnection;

// A fault injected on a route. Order of effect: delay, then drop / status / malformed JSON.
struct Fault {
    int status = 0;               // answer with this status (and body) instead of the real answer
    QByteArray body;
    bool dropConnection = false;  // close the connection without an answer
    int delayMs = 0;              // wait before answering (alone: then answer normally)
    bool malformedJson = false;   // answer a body that is not valid JSON (status, or 200)
    int times = -1;               // -1: until cleared
    // With `status`: the body's type (empty: JSON when there is a body) and
    // further headers (a redirect's Location, …), as a proxy or portal sends them.
    QByteArray contentType;
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool noAnswer = false;        // take the request and never answer it
    bool holdAnswer = false;      // take the request and answer it (normally) once releaseHeldAnswers() is called
    bool loseAnswer = false;      // carry the request out, then close without the answer
    int dripIntervalMs = 0;       // answer (real or faulty) one byte every dripIntervalMs
};

using FunctionHandler = std::function<std::pair<int, nlohmann::ordered_json>(
    StandinContext &ctx, const nlohmann::ordered_json &body, const RecordedRequest &req)>;

// The demo school's accounts (what `--demo` prints).
struct DemoAccount {
    QString email;
    QString role;        // super_admin, headmaster, teacher, or "none"
    QString userId;
};

class StandinServer : public QObject {
    Q_OBJECT
public:
    // In-memory store created from standin/schema/*.sql (in file-name order).
    explicit StandinServer(QObject *parent = nullptr);
    // A store in a file (created and set up when new).
    explicit StandinServer(const QString &databasePath, QObject *parent = nullptr);
    ~StandinServer() override;

    bool start(quint16 port = 0);           // listens on 127.0.0.1; 0 = random port
    void stop();
    quint16 port() const;
    QUrl baseUrl() const;                   // http://127.0.0.1:<port>

    QString publishableKey() const { return m_publishableKey; }
    void setPublishableKey(const QString &key) { m_publishableKey = key; }
    void setJwtSecret(const QByteArray &secret);
    QByteArray jwtSecret() const;
    void setAccessTokenLifetime(int seconds);
    void setAutoConfirm(bool on);           // sign-ups confirmed at once (default) or by the e-mailed code
    void setFlowStateLifetime(int seconds); // how long a PKCE code stays valid (default 300)
    // Rate limits of the password grant, sign-up and recovery (off unless set; the program turns them on).
    void setAuthRateLimits(const AuthRateLimits &limits);
    // What one REST request may cost (rows across its embeds, statement time).
    void setRequestBudget(const rest::RequestBudget &budget);
    rest::RequestBudget requestBudget() const;
    // How many channels one realtime socket may join (default 100).
    void setMaxChannelsPerSocket(int n);
    // How many realtime sockets may be open, how long one may stay without
    // a channel or a heartbeat, and how much may wait to be sent to one.
    void setRealtimeLimits(const RealtimeLimits &limits);
    RealtimeLimits realtimeLimits() const;
    // The user of a valid access token of a live session (for functions that take a token in their body).
    std::optional<QString> userOfToken(const QByteArray &token) const;

    // The request log: the latest requests only, each body cut to a size.
    QList<RecordedRequest> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    void setRequestLogLimits(int maxRequests, qsizetype maxBodyBytes);
    // Called with every request as it arrives, whatever the log keeps.
    void setRequestObserver(std::function<void(const RecordedRequest &)> observer) { m_observer = std::move(observer); }
    // The observer every server made from now on starts with (a test
    // program's watch over all its servers).
    static void setObserverOfNewServers(std::function<void(const RecordedRequest &)> observer);

    // Limits of every connection accepted from now on.
    HttpLimits connectionLimits() const { return m_limits; }
    void setConnectionLimits(const HttpLimits &limits) { m_limits = limits; }
    void setMaxBodyBytes(qsizetype bytes) { m_limits.maxBodyBytes = bytes; }
    void setConnectionTimeouts(int headerTimeoutMs, int idleTimeoutMs) {
        m_limits.headerTimeoutMs = headerTimeoutMs;
        m_limits.idleTimeoutMs = idleTimeoutMs;
    }
    // How long a refresh token that was just rotated may be used again (default 10 s).
    void setRefreshTokenReuseInterval(int seconds);

    void injectFault(const QByteArray &method /* "" = any */, const QString &pathPrefix, Fault fault);
    // Also ends the connections that a fault held without an answer.
    void clearFaults();
    // Answers the requests a holdAnswer fault took, in order, as if no fault
    // had met them (or with `as`): a slow backend whose answer comes when the
    // test says so.
    void releaseHeldAnswers(std::optional<Fault> as = std::nullopt);
    int heldAnswerCount() const;
    void setUnreachable(bool on);           // every connection is closed without an answer
    bool isUnreachable() const { return m_unreachable; }
    void dropRealtimeConnections();
    int realtimeConnectionCount() const;
    // What waits to be sent to the open realtime sockets, in bytes.
    qint64 realtimeQueuedBytes() const;
    // HTTP connections open now (realtime ones not counted).
    int httpConnectionCount() const { return int(m_connections.size()); }

    Store &store() { return *m_store; }

    QString createUser(const QString &email, const QString &password, const nlohmann::ordered_json &userMetadata = {});
    // A signed-in session for a user, as a password sign-in answers it (for tests).
    nlohmann::ordered_json sessionFor(const QString &userId);
    QList<QString> passwordRecoveryRequests() const;
    QList<SentEmail> sentEmails() const;

    void registerRpc(const QString &name, RpcHandler handler);             // POST /rest/v1/rpc/<name>
    void registerRpc(const QString &name, const QStringList &parameters, RpcHandler handler); // named arguments only
    void registerFunction(const QString &name, FunctionHandler handler);   // /functions/v1/<name>

    // A school's own backend has the tables, procedures and functions the app
    // is built on; the procedures of the project's optional migration
    // (backend/migrations) only where its operator installed it. Installed
    // by default; without it those procedures answer 404 PGRST202, as the
    // hosted REST layer answers an unknown function.
    void setMigrationInstalled(bool installed);
    bool migrationInstalled() const { return m_migrationInstalled; }
    static const QSet<QString> &migrationProcedures();

    // The demo school: its owner (super_admin), a headmaster, a teacher with a
    // class, a user without a school role, classes and children; then every
    // standin/seed/*.sql file.
    void seedDemo();
    QList<DemoAccount> demoAccounts() const { return m_demoAccounts; }
    QString demoPassword() const { return m_demoPassword; }
    void setDemoPassword(const QString &password) { m_demoPassword = password; }

    // Fixed ids of the demo school, for seed files and tests.
    static constexpr const char *kDemoSchoolId = "5c4f2a10-0000-4000-8000-000000000001";
    static constexpr const char *kDemoHeadmasterId = "5c4f2a10-0000-4000-8000-0000000000a1";
    static constexpr const char *kDemoTeacherId = "5c4f2a10-0000-4000-8000-0000000000a2";
    static constexpr const char *kDemoWaitingUserId = "5c4f2a10-0000-4000-8000-0000000000a3";
    static constexpr const char *kDemoOwnerId = "5c4f2a10-0000-4000-8000-0000000000a4";
    static constexpr const char *kDemoClassId = "5c4f2a10-0000-4000-8000-0000000000c1";
    static constexpr const char *kDemoSecondClassId = "5c4f2a10-0000-4000-8000-0000000000c2";

private:
    void init(const QString &databasePath);
    void onNewConnection();
    // Whether a connection that waited past the cap may have its request
    // answered (making way where a slow request holds a place).
    bool admit(HttpConnection *connection);
    void onRequest(HttpConnection *connection, const RecordedRequest &request);
    void onUpgrade(HttpConnection *connection, const RecordedRequest &request);
    void answer(HttpConnection *connection, const RecordedRequest &request, std::optional<Fault> fault,
                const AuthService::HashResult *hashed = nullptr);
    HttpResponse route(const RecordedRequest &request, const AuthService::HashResult *hashed = nullptr);
    void afterRequest(const RecordedRequest &request);
    std::optional<Fault> takeFault(const RecordedRequest &request);
    // The apikey check of the gateway; answers an error response when it fails.
    std::optional<HttpResponse> checkApiKey(const RecordedRequest &request) const;

    std::unique_ptr<Store> m_store;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<rest::RestHandler> m_rest;
    RealtimeHub *m_realtime = nullptr;
    QTcpServer m_tcp;
    QSet<HttpConnection *> m_connections;
    QList<HttpConnection *> m_waiting; // past the cap, waiting for their head; oldest first
    QString m_publishableKey = "sb_publishable_kestrin_local_standin_demo_key0";
    QString m_demoPassword = "kestrin-demo-2024";
    QList<RecordedRequest> m_requests;
    std::function<void(const RecordedRequest &)> m_observer;
    int m_logMaxRequests = 1000;
    qsizetype m_logMaxBodyBytes = 64 * 1024;
    HttpLimits m_limits;
    void record(const RecordedRequest &request);
    struct FaultRule {
        QByteArray method;
        QString prefix;
        Fault fault;
    };
    QList<FaultRule> m_faults;
    QList<QPointer<HttpConnection>> m_held; // taken by a noAnswer fault
    QList<std::pair<QPointer<HttpConnection>, RecordedRequest>> m_heldAnswers; // taken by a holdAnswer fault
    bool m_unreachable = false;
    bool m_migrationInstalled = true;
    QHash<QString, FunctionHandler> m_functions;
    QList<DemoAccount> m_demoAccounts;
    // Password hashing, off the event loop.
    QThreadPool m_hashPool;
};

} // namespace kestrin::standin
