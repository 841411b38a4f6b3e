#pragma once

// The one client of the hosted backend: REST tables and procedures
// (from/rpc), the sign-in service (auth), edge functions (functions) and
// realtime channels (channel). Start-up initialises the process-wide
// instance; tests build their own.
//
//   SupabaseClientOptions options;
//   options.url = config.backendUrl;
//   options.publishableKey = config.publishableKey;
//   co_await SupabaseClient::initialize(options);
//   auto &client = SupabaseClient::instance();
//   co_await client.auth().signInWithPassword(email, password);
//   const auto row = co_await client.from("children").select("*").eq("id", id).single().execute();

#include "auth_client.h"
#include "backend_errors.h"
#include "http_transport.h"
#include "postgrest_builder.h"
#include "realtime_client.h"
#include "secret_store.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <memory>

namespace kestrin {

struct SupabaseClientOptions {
    QString url;            // the backend's base URL, no trailing slash
    QString publishableKey; // sent as apikey, and as bearer without a session
    QString schema = QStringLiteral("public");
    // Where the session and the PKCE verifier are kept; null: the platform's
    // secret store, falling back to an owner-only file in dataDirectory.
    std::shared_ptr<SecretStore> secretStore;
    QString dataDirectory;
    int requestTimeoutMs = 30000;
    QByteArray clientInfo; // X-Client-Info; empty: "kestrin-staff/<version>; platform=<os>; runtime=cpp"
    AuthClientOptions auth;  // url, key and storage key are filled in from the above
    RealtimeOptions realtime;
};

class SupabaseClient;

// A REST answer that refuses the request's access token (401 with a JWT
// error code or an invalid_token challenge), as opposed to a refused right.
bool rejectsAccessToken(const HttpResponse &response);

// Edge functions under "/functions/v1".
class FunctionsClient {
public:
    explicit FunctionsClient(SupabaseClient &client) : m_client(client) {}
    // Calls the function with a JSON body (none when null). Answers the parsed
    // JSON of a JSON answer ("" when empty), else the answer's text. A non-2xx
    // answer throws FunctionException with the parsed body as details; no
    // answer throws NetworkException. Calls are never retried.
    QCoro::Task<nlohmann::ordered_json> invoke(const QString &name, const nlohmann::ordered_json &body = nullptr,
                                               const HttpHeaders &headers = {}, const QByteArray &method = "POST");
    HttpRequest buildRequest(const QString &name, const nlohmann::ordered_json &body, const HttpHeaders &headers,
                             const QByteArray &method) const;
    static nlohmann::ordered_json decodeResponse(const HttpResponse &response);

private:
    SupabaseClient &m_client;
};

class SupabaseClient : public QObject {
    Q_OBJECT

public:
    explicit SupabaseClient(SupabaseClientOptions options, QObject *parent = nullptr);
    ~SupabaseClient() override;

    // Loads the stored session and announces the initial session (see
    // AuthClient::initialize). Call once before use.
    QCoro::Task<void> start();

    // The process-wide client: built and started once at start-up.
    static QCoro::Task<SupabaseClient *> initialize(SupabaseClientOptions options);
    static SupabaseClient &instance(); // fails when initialize was not called
    static bool isInitialized();

    PostgrestBuilder from(const QString &table);
    // A remote procedure; args is a JSON object of named arguments.
    PostgrestBuilder rpc(const QString &name, const nlohmann::ordered_json &args = nlohmann::ordered_json::object());

    AuthClient &auth() { return *m_auth; }
    FunctionsClient &functions() { return m_functions; }
    RealtimeClient &realtime() { return *m_realtime; }
    RealtimeChannel *channel(const QString &name) { return m_realtime->channel(name); }
    void removeChannel(RealtimeChannel *channel) { m_realtime->removeChannel(channel); }

    const SupabaseClientOptions &options() const { return m_options; }
    QString restUrl() const { return m_options.url + QStringLiteral("/rest/v1"); }
    QString authUrl() const { return m_options.url + QStringLiteral("/auth/v1"); }
    QString storageUrl() const { return m_options.url + QStringLiteral("/storage/v1"); }
    QString functionsUrl() const { return m_options.url + QStringLiteral("/functions/v1"); }
    QUrl realtimeUrl() const; // ws(s)://…/realtime/v1
    QString sessionStorageKey() const { return m_options.auth.storageKey; }

    // Adds apikey and Authorization (the session's access token, refreshed
    // when about to expire, else the publishable key) unless the request
    // already has them, then sends it. Answers the response whatever its status.
    QCoro::Task<HttpResponse> sendAuthorized(HttpRequest request);
    // Adds the same headers for a given bearer token (empty: the publishable key).
    void addAuthHeaders(HttpRequest &request, const QString &accessToken) const;

    // The procedures this backend answered that it does not have (404
    // PGRST202): not asked for again while the app runs.
    bool lacksProcedure(const QString &name) const { return m_lackedProcedures.contains(name); }
    void markProcedureLacking(const QString &name) { m_lackedProcedures.insert(name); }

    // A table's or procedure's answer at least this large is read into its
    // rows off the GUI thread (the answer reaches the caller as before).
    static constexpr qsizetype kDecodeAwayFromGuiBytes = 32 * 1024;

signals:
    // The REST interface answered a request (rows, or an error status of its
    // own): the backend is there.
    void backendAnswered();

private:
    friend class PostgrestBuilder;
    QCoro::Task<nlohmann::ordered_json> executeRest(HttpRequest request, PostgrestBuilder::ResultShape shape);
    void onAuthStateChanged(const AuthState &state);

    SupabaseClientOptions m_options;
    HttpTransport m_http;
    std::shared_ptr<SecretStore> m_store;
    AuthClient *m_auth;
    RealtimeClient *m_realtime;
    FunctionsClient m_functions;
    QSet<QString> m_lackedProcedures;
};

} // namespace kestrin
