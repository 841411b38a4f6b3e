/*
 * Sends the backend client's requests and turns the answers into JSON or exceptions. One set of
 * options feeds the sign-in, realtime and function clients, which the constructor builds and ties
 * together. Table and procedure requests run through executeRest, which adds one token refresh and
 * retry around sendAuthorized; function calls use sendAuthorized too, but decode their own answers
 * and are sent once. Changes of the sign-in state are passed on to the realtime connection, so
 * that both work with the same token. A process-wide instance is set by initialize() and must
 * exist before instance() is called.
 */
#include "supabase_client.h"

#include "read_patience.h"
#include "support/network_json.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QFutureWatcher>
#include <QStandardPaths>
#include <QSysInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace kestrin {

using json = nlohmann::ordered_json;

namespace {
// Does not own the client, whose parent is the application object. Only initialize() sets it, so a
// client built directly never appears here.
SupabaseClient *g_instance = nullptr;

QByteArray defaultClientInfo() {
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("dev");
    return QStringLiteral("kestrin-staff/%1; platform=%2; runtime=cpp").arg(version, QSysInfo::productType()).toUtf8();
}
} // namespace

// The order counts: the URL and client info are settled before the auth and realtime clients are
// built from them, and the store before the auth client that takes it.
SupabaseClient::SupabaseClient(SupabaseClientOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_functions(*this) {
    while (m_options.url.endsWith(QLatin1Char('/')))
        m_options.url.chop(1);
    if (m_options.clientInfo.isEmpty())
        m_options.clientInfo = defaultClientInfo();
    m_store = m_options.secretStore;
    if (!m_store) {
        QString dir = m_options.dataDirectory;
        if (dir.isEmpty())
            dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        m_store = makeDefaultSecretStore(dir);
    }
    // The client's own settings replace whatever the caller put in these auth fields; only a
    // storage key given there is kept. The completed copy goes back into m_options because
    // sessionStorageKey() answers from it.
    AuthClientOptions authOptions = m_options.auth;
    authOptions.authUrl = authUrl();
    authOptions.apiKey = m_options.publishableKey;
    if (authOptions.storageKey.isEmpty())
        authOptions.storageKey = AuthClient::storageKeyFor(QUrl(m_options.url));
    authOptions.clientInfo = m_options.clientInfo;
    authOptions.requestTimeoutMs = m_options.requestTimeoutMs;
    m_options.auth = authOptions;
    m_auth = new AuthClient(authOptions, m_http, m_store, this);

    RealtimeOptions realtimeOptions = m_options.realtime;
    realtimeOptions.clientInfo = m_options.clientInfo;
    m_realtime = new RealtimeClient(realtimeUrl(), m_options.publishableKey, realtimeOptions, this);

    // Connected before start() can run, so the initial session it announces reaches the realtime
    // client.
    connect(m_auth, &AuthClient::authStateChanged, this, &SupabaseClient::onAuthStateChanged);
}

SupabaseClient::~SupabaseClient() {
    // A client built beside the process-wide one must not unregister it when it goes.
    if (g_instance == this)
        g_instance = nullptr;
}

QUrl SupabaseClient::realtimeUrl() const {
    QUrl url(m_options.url + QStringLiteral("/realtime/v1"));
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    return url;
}

QCoro::Task<void> SupabaseClient::start() {
    co_await m_auth->initialize();
}

// A later call gets the existing client and its options are ignored. The pointer is set before
// start() is awaited, so a call made meanwhile builds no second client, but does not wait for the
// start either.
QCoro::Task<SupabaseClient *> SupabaseClient::initialize(SupabaseClientOptions options) {
    if (g_instance)
        co_return g_instance;
    auto *client = new SupabaseClient(std::move(options), qApp);
    g_instance = client;
    co_await client->start();
    co_return client;
}

SupabaseClient &SupabaseClient::instance() {
    if (!g_instance)
        throw std::logic_error("SupabaseClient::instance() before SupabaseClient::initialize()");
    return *g_instance;
}

bool SupabaseClient::isInitialized() {
    return g_instance != nullptr;
}

// An initial session may be empty, which clears the realtime token just as signing out does.
// Events not named here leave the token as it is.
void SupabaseClient::onAuthStateChanged(const AuthState &state) {
    switch (state.event) {
    case AuthChangeEvent::InitialSession:
    case AuthChangeEvent::SignedIn:
    case AuthChangeEvent::TokenRefreshed:
        m_realtime->setAuth(state.session ? state.session->accessToken : QString());
        break;
    case AuthChangeEvent::SignedOut:
        m_realtime->setAuth(QString());
        break;
    default:
        break;
    }
}

PostgrestBuilder SupabaseClient::from(const QString &table) {
    return PostgrestBuilder(this, restUrl(), m_options.schema, table);
}

// Null arguments are sent as "{}", so the body is a JSON object even for a procedure called
// without any.
PostgrestBuilder SupabaseClient::rpc(const QString &name, const json &args) {
    PostgrestBuilder builder(this, restUrl(), m_options.schema, name, true);
    builder.m_method = "POST";
    builder.m_body = QByteArray::fromStdString((args.is_null() ? json::object() : args).dump());
    return builder;
}

void SupabaseClient::addAuthHeaders(HttpRequest &request, const QString &accessToken) const {
    setHeaderIfAbsent(request.headers, "apikey", m_options.publishableKey.toUtf8());
    setHeaderIfAbsent(request.headers, "Authorization",
                      "Bearer " + (accessToken.isEmpty() ? m_options.publishableKey : accessToken).toUtf8());
    setHeaderIfAbsent(request.headers, "X-Client-Info", m_options.clientInfo);
}

// The token is asked for only when the caller brought no bearer, since asking may refresh the
// session.
QCoro::Task<HttpResponse> SupabaseClient::sendAuthorized(HttpRequest request) {
    QString token;
    if (!hasHeader(request.headers, "Authorization"))
        token = co_await m_auth->accessTokenForRequest();
    addAuthHeaders(request, token);
    co_return co_await m_http.send(std::move(request), m_options.requestTimeoutMs);
}

// Only a 401 qualifies, and only with a sign that the token itself is at fault:
// {"code":"PGRST301"} answers true, a 401 with another code or an unreadable body false. Widening
// this would refresh the session for refusals a new token cannot cure.
bool rejectsAccessToken(const HttpResponse &response) {
    if (response.status != 401)
        return false;
    if (response.header("www-authenticate").contains("invalid_token"))
        return true;
    const json body = parseNetworkJson(response.body);
    if (!body.is_object())
        return false;
    const auto code = body.find("code");
    if (code == body.end() || !code->is_string())
        return false;
    const std::string text = code->get<std::string>();
    return text == "PGRST301" || text == "PGRST303";
}

QCoro::Task<json> SupabaseClient::executeRest(HttpRequest request, PostgrestBuilder::ResultShape shape) {
    // Noted up front: a bearer the caller chose is not replaced by refreshing the session, so such
    // a request is not retried.
    const bool ownBearer = hasHeader(request.headers, "Authorization");
    // Whether the backend answers at all: its first answer after a request
    // that found no backend reads again what was read meanwhile.
    HttpResponse response;
    try {
        // Sent as a copy: the original stays without the first token, so the retry asks for the
        // new one instead of finding Authorization already set.
        response = co_await sendAuthorized(request);
    } catch (const BackendException &e) {
        // Status 0 stands for no answer; an exception with another status does not count as the
        // backend being away.
        if (e.status() == 0)
            ReadPatience::instance().away();
        throw;
    }
    if (response.status == 0) {
        ReadPatience::instance().away();
    } else {
        ReadPatience::instance().answered();
        emit backendAnswered();
    }
    if (!ownBearer && rejectsAccessToken(response) && m_auth->currentSession()) {
        // The backend no longer takes the session's token (expired early,
        // revoked, a clock that runs behind): refresh and try once more. A
        // refresh the sign-in service refuses ends the session.
        bool refreshed = false;
        try {
            co_await m_auth->refreshSession();
            refreshed = true;
        } catch (const BackendException &e) {
            // A failed refresh is not passed on: the first 401 stays in `response` and is decoded
            // below as the request's result.
            if (refusesSession(e))
                qCDebug(lcAuth).noquote() << QStringLiteral("[Auth] session refresh failed, signing out: ") + e.message();
        }
        if (refreshed)
            response = co_await sendAuthorized(std::move(request));
    }
    // A large answer is read into its rows on a worker thread: thousands of
    // rows read on the GUI thread would hold up the frames drawn meanwhile.
    if (response.isSuccess() && response.body.size() >= kDecodeAwayFromGuiBytes) {
        using Decoded = std::pair<json, std::exception_ptr>;
        // The response moves into the task and must not be read here afterwards. Exceptions travel
        // back as a pointer and are rethrown in the caller's coroutine with their own type. At
        // 32768 bytes a successful answer takes this way; at 32767, or with an error status, it is
        // decoded in place.
        QFuture<Decoded> decoding = QtConcurrent::run([response = std::move(response), shape]() -> Decoded {
            try {
                return {PostgrestBuilder::decodeResponse(response, shape), nullptr};
            } catch (...) {
                return {json(), std::current_exception()};
            }
        });
        // Awaited through a watcher of the client's own: a client gone
        // meanwhile (its owner ended) resumes no caller, as an answer that
        // never came would not.
        auto *watcher = new QFutureWatcher<Decoded>(this);
        watcher->setFuture(decoding);
        co_await qCoro(watcher, &QFutureWatcherBase::finished);
        Decoded decoded = watcher->result();
        // Deleted later, not at once, because this coroutine may be running inside the watcher's
        // own signal.
        watcher->deleteLater();
        if (decoded.second)
            std::rethrow_exception(decoded.second);
        co_return std::move(decoded.first);
    }
    co_return PostgrestBuilder::decodeResponse(response, shape);
}

// --- functions --------------------------------------------------------------

namespace {
QCoro::Task<json> invokeFunction(SupabaseClient *client, HttpRequest request) {
    const HttpResponse response = co_await client->sendAuthorized(std::move(request));
    co_return FunctionsClient::decodeResponse(response);
}
} // namespace

// The name is encoded as one path segment, so "a/b" becomes "a%2Fb". A string body is sent as its
// bare text, without JSON quotes, and a content type among the caller's headers wins over the one
// chosen here.
HttpRequest FunctionsClient::buildRequest(const QString &name, const json &body, const HttpHeaders &headers,
                                          const QByteArray &method) const {
    HttpRequest request;
    request.method = method;
    request.url = QUrl(m_client.functionsUrl() + QLatin1Char('/') +
                       QString::fromLatin1(name.toUtf8().toPercentEncoding()));
    request.headers = headers;
    if (!body.is_null()) {
        if (body.is_string()) {
            setHeaderIfAbsent(request.headers, "Content-Type", "text/plain");
            request.body = QByteArray::fromStdString(body.get<std::string>());
        } else {
            setHeaderIfAbsent(request.headers, "Content-Type", "application/json");
            request.body = QByteArray::fromStdString(body.dump());
        }
    }
    return request;
}

json FunctionsClient::decodeResponse(const HttpResponse &response) {
    // Parameters are cut off: "application/json; charset=utf-8" counts as JSON. Without the header
    // the body is taken as text.
    const QByteArray type = response.header("content-type").split(';').first().trimmed().toLower();
    json parsed;
    if (type == "application/json") {
        if (response.body.trimmed().isEmpty()) {
            parsed = "";
        } else {
            parsed = parseNetworkJson(response.body);
            if (parsed.is_discarded()) {
                // Broken JSON is an error of its own only in a successful answer; otherwise the
                // raw text is kept, so the failure is reported by its status.
                if (response.isSuccess())
                    throw FunctionException(QStringLiteral("The function's answer is not valid JSON"), response.status,
                                            response.body.toStdString());
                parsed = response.body.toStdString();
            }
        }
    } else {
        parsed = response.body.toStdString();
    }
    // Tested before the status, so a gateway failure is reported as one whatever status it
    // carries.
    if (response.header("x-relay-error") == "true")
        throw FunctionException(QStringLiteral("The function gateway failed (status %1)").arg(response.status),
                                response.status, parsed, true);
    if (!response.isSuccess()) {
        QString message;
        if (parsed.is_object()) {
            // The first key holding a string wins: {"error":{},"message":"No"} gives "No". An
            // empty string also ends the search and leads to the general message.
            for (const char *key : {"error", "message", "msg"}) {
                auto it = parsed.find(key);
                if (it != parsed.end() && it->is_string()) {
                    message = QString::fromStdString(it->get<std::string>());
                    break;
                }
            }
        } else if (parsed.is_string()) {
            message = QString::fromStdString(parsed.get<std::string>());
        }
        if (message.isEmpty())
            message = QStringLiteral("The function answered with status %1").arg(response.status);
        throw FunctionException(message, response.status, parsed);
    }
    return parsed;
}

// Not a coroutine itself: the request is built while the reference arguments are still alive, and
// invokeFunction then owns it across its suspensions.
QCoro::Task<json> FunctionsClient::invoke(const QString &name, const json &body, const HttpHeaders &headers,
                                          const QByteArray &method) {
    return invokeFunction(&m_client, buildRequest(name, body, headers, method));
}

} // namespace kestrin

#include "moc_supabase_client.cpp"
