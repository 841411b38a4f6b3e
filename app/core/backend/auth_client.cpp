/*
 * Keeps one session in memory with a copy in the secret store, and moves it through sign-in,
 * refresh and sign-out. Calls to the service go through request(), which turns an answer into JSON
 * or throws: AuthException for what the service or a middleman refused, NetworkException for a
 * server failure. A new or ended session goes through installSession() or removeSession(), which
 * raise m_generation, change memory, then the store, then announce. initialize() belongs before
 * other calls, since token requests wait for it only while it is loading. Refreshes are shared
 * through m_refreshing and refreshFinished, and code resumed after a refresh step checks m_alive
 * before touching members.
 */
#include "auth_client.h"
#include "support/network_json.h"

#include "backend_errors.h"
#include "postgrest_builder.h"
#include "state/async.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDebug>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <chrono>

namespace kestrin {

using json = nlohmann::ordered_json;

namespace {

// Gives a field as text whatever its JSON type: a string as it is, the number 400 as "400". A
// missing key, a null or a value that is no object gives an empty string, which the callers test
// with isEmpty().
QString jsonText(const json &value, const char *key) {
    if (!value.is_object())
        return {};
    auto it = value.find(key);
    if (it == value.end() || it->is_null())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

// Made here without asking the server. With status 400 and a code that is not empty,
// refusesSession() answers true for it too.
AuthException sessionMissing() {
    return AuthException(QStringLiteral("Auth session missing!"), QStringLiteral("session_missing"), 400);
}

// Takes three shapes of answer: a session, an object with the user under "user", or the user
// itself at the top level. Callers look at response.session to learn whether anyone was signed in.
AuthResponse responseFrom(const json &body) {
    AuthResponse response;
    response.session = Session::fromJson(body);
    if (response.session)
        response.user = response.session->user;
    else if (body.is_object() && body.contains("user"))
        response.user = AuthUser::fromJson(body["user"]);
    else
        response.user = AuthUser::fromJson(body);
    return response;
}

using QueryParams = QList<std::pair<QString, QString>>;

// Password sign-in, refresh and code exchange all post to /token; this parameter tells them apart.
QueryParams grant(const char *type) {
    QueryParams query;
    query.append({QStringLiteral("grant_type"), QString::fromLatin1(type)});
    return query;
}

const char *scopeName(SignOutScope scope) {
    switch (scope) {
    case SignOutScope::Global: return "global";
    case SignOutScope::Others: return "others";
    // Local leaves the switch for the shared return, so the function has a value to return on
    // every path.
    case SignOutScope::Local: break;
    }
    return "local";
}

} // namespace

// For example, 400 with "invalid_grant" ends the session, 401 without a code does not, 403 does so
// only with a code from the list, and 429 never does.
bool refusesSession(int status, const QString &code) {
    if (code.isEmpty())
        return false; // not the sign-in service's own error
    if (status == 400 || status == 401)
        return true;
    if (status == 403) {
        static const QStringList kSessionCodes = {
            QStringLiteral("session_not_found"), QStringLiteral("session_expired"), QStringLiteral("bad_jwt"),
            QStringLiteral("refresh_token_not_found"), QStringLiteral("user_banned"), QStringLiteral("user_not_found")};
        return kSessionCodes.contains(code);
    }
    return false;
}

// The type counts before the status: a NetworkException is no refusal even when it carries a 4xx
// status and a code.
bool refusesSession(const BackendException &error) {
    if (!dynamic_cast<const AuthException *>(&error))
        return false;
    return refusesSession(error.status(), error.code());
}

// The transport is held by reference, so it must outlive the client. The ticker is only set up
// here; startAutoRefresh() starts it.
AuthClient::AuthClient(AuthClientOptions options, HttpTransport &http, std::shared_ptr<SecretStore> store,
                       QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_http(http), m_store(std::move(store)) {
    // Lets AuthState travel through queued connections, which need a registered type to copy the
    // argument.
    qRegisterMetaType<kestrin::AuthState>();
    m_ticker.setInterval(m_options.autoRefreshTickMs);
    connect(&m_ticker, &QTimer::timeout, this, &AuthClient::onAutoRefreshTick);
}

// Coroutines that copied the shared pointer can still read the flag after the client is gone, and
// so know not to touch its members.
AuthClient::~AuthClient() {
    *m_alive = false;
}

// The host abc.example.org gives "sb-abc-auth-token"; a host without dots is used whole.
QString AuthClient::storageKeyFor(const QUrl &backendUrl) {
    const QString host = backendUrl.host();
    return QStringLiteral("sb-") + host.section(QLatin1Char('.'), 0, 0) + QStringLiteral("-auth-token");
}

// 56 random bytes make 75 characters of unpadded Base64 (18 groups of four, then three for the
// last two bytes), inside the permitted 43 to 128. The URL alphabet keeps '/' out of the verifier,
// which startPkce() relies on for its suffix.
QString AuthClient::generateCodeVerifier() {
    QByteArray bytes(56, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Hashes the verifier's text, not the random bytes behind it, because the server repeats the sum
// on the text it is sent. The 32-byte digest gives 43 characters.
QString AuthClient::codeChallenge(const QString &verifier) {
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<AuthUser> AuthClient::currentUser() const {
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

void AuthClient::announce(AuthChangeEvent event, const std::optional<Session> &session) {
    // Stored before the signal, so a slot that asks lastState() already sees this event.
    m_lastState = AuthState{event, session};
    emit authStateChanged(m_lastState);
}

// Parameters are taken by value because the coroutine outlives the call expression that starts it;
// references to temporaries could dangle across the wait. An empty bearer falls back to the
// publishable key, and a timeout of 0 to the general one.
QCoro::Task<json> AuthClient::request(QByteArray method, QString path, QList<std::pair<QString, QString>> query,
                                      json body, QString bearer, int timeoutMs) {
    HttpRequest req;
    req.method = method;
    QUrl url(m_options.authUrl + path);
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(PostgrestBuilder::encodeQuery(query)), QUrl::StrictMode);
    req.url = url;
    setHeader(req.headers, "apikey", m_options.apiKey.toUtf8());
    setHeader(req.headers, "Authorization", "Bearer " + (bearer.isEmpty() ? m_options.apiKey : bearer).toUtf8());
    if (!m_options.clientInfo.isEmpty())
        setHeader(req.headers, "X-Client-Info", m_options.clientInfo);
    setHeader(req.headers, "X-Supabase-Api-Version", "2024-01-01");
    // A null body means none at all: no content type and no payload, as getUser() and signOut()
    // ask for. An empty object would still be sent as "{}".
    if (!body.is_null()) {
        setHeader(req.headers, "Content-Type", "application/json;charset=UTF-8");
        req.body = QByteArray::fromStdString(body.dump());
    }
    const HttpResponse response = co_await m_http.send(std::move(req), timeoutMs > 0 ? timeoutMs : m_options.requestTimeoutMs);

    if (response.isSuccess()) {
        // An empty success counts as an empty object, so calls that need no answer, such as
        // sign-out, succeed. Callers that need a session or a user check for it themselves.
        if (response.body.trimmed().isEmpty())
            co_return json::object();
        json parsed = parseNetworkJson(response.body);
        if (parsed.is_discarded())
            throw AuthException(QStringLiteral("Failed to decode the sign-in service's answer"),
                                QStringLiteral("invalid_response"), response.status);
        co_return parsed;
    }
    // Server failures become NetworkException, which marks them as passing: runRefresh() tries
    // again and exchangeCodeForSession() keeps its verifier.
    if (response.status >= 500) {
        const QString message = response.body.isEmpty()
                                    ? QStringLiteral("The sign-in service failed with status %1").arg(response.status)
                                    : QString::fromUtf8(response.body);
        throw NetworkException(message, {}, response.status);
    }
    // The code stays empty here and for an undecodable body below, so refusesSession() does not
    // take either for the service's own refusal.
    if (response.body.trimmed().isEmpty())
        throw AuthException(QStringLiteral("Received an empty response with status code %1").arg(response.status), {},
                            response.status);
    json error = parseNetworkJson(response.body);
    if (!error.is_object())
        throw AuthException(QStringLiteral("Failed to decode error response"), {}, response.status);
    // "code" counts only when it is a string, as it may hold the numeric status:
    // {"code":400,"error_code":"bad_jwt"} gives "bad_jwt". With neither key, "error" is used, so
    // {"error":"invalid_grant"} gives "invalid_grant".
    QString code = error.contains("code") && error["code"].is_string() ? jsonText(error, "code") : jsonText(error, "error_code");
    if (code.isEmpty())
        code = jsonText(error, "error");
    QString message;
    // The first text that is not empty wins; "error" comes last because it is also read as a code
    // above.
    static const char *const kMessageKeys[] = {"msg", "message", "error_description", "error"};
    for (const char *key : kMessageKeys) {
        message = jsonText(error, key);
        if (!message.isEmpty())
            break;
    }
    throw AuthException(message, code, response.status, error);
}

// The generation and m_session change before the first wait, so other callers see the new session
// while it is still being written. Listeners hear of it after the write was tried.
QCoro::Task<void> AuthClient::installSession(Session session, AuthChangeEvent event) {
    ++m_generation;
    m_session = session;
    bool saved = false;
    // A failing store costs only persistence: the session stays in use and is announced all the
    // same.
    try {
        saved = co_await m_store->write(m_options.storageKey,
                                        QString::fromStdString(session.toJson().dump()));
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[Auth] secret store failed: ") + QString::fromUtf8(e.what());
    }
    if (!saved)
        qDebug().noquote() << QStringLiteral("[Auth] the session could not be stored; it lasts until the app closes");
    announce(event, session);
}

// Raising the generation makes a refresh still under way drop its outcome, so it cannot bring the
// ended session back. Signed-out is announced even when the store fails.
QCoro::Task<void> AuthClient::removeSession() {
    ++m_generation;
    m_session.reset();
    try {
        co_await m_store->remove(m_options.storageKey);
        co_await m_store->remove(codeVerifierKey());
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[Auth] secret store failed: ") + QString::fromUtf8(e.what());
    }
    announce(AuthChangeEvent::SignedOut, std::nullopt);
}

// Swallows store failures, so that cleaning up never replaces the result or error of the flow that
// called it.
QCoro::Task<void> AuthClient::forgetVerifier() {
    try {
        co_await m_store->remove(codeVerifierKey());
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[Auth] secret store failed: ") + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> AuthClient::sessionLoaded() {
    // The signal is emitted at the end of a load; waiting for it with no load under way could wait
    // forever.
    if (!m_loadingSession)
        co_return;
    co_await qCoro(this, &AuthClient::initialSessionLoaded);
}

QCoro::Task<void> AuthClient::initialize() {
    // Until the initial session is announced, whoever asks for the user or a
    // token waits for it: nothing goes out as signed out that is signed in.
    m_loadingSession = true;
    std::optional<QString> stored;
    try {
        stored = co_await m_store->read(m_options.storageKey);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[Auth] secret store failed: ") + QString::fromUtf8(e.what());
    }
    std::optional<Session> session;
    bool wipe = false;
    // Text that is not JSON starts signed out and leaves the stored entry alone; valid JSON that
    // holds no session is marked for removal.
    if (stored) {
        const json parsed = parseNetworkJson(stored->toStdString());
        if (parsed.is_discarded()) {
            qDebug().noquote() << QStringLiteral("[Auth] the stored session is not valid JSON; starting signed out");
        } else {
            session = Session::fromJson(parsed);
            wipe = !session.has_value();
        }
    }
    ++m_generation;
    // The session is set and the loading flag cleared before anything is announced, so a slot that
    // asks for a token gets it without waiting. Coroutines in sessionLoaded() resume on the second
    // signal.
    m_session = session;
    m_loadingSession = false;
    announce(AuthChangeEvent::InitialSession, session);
    emit initialSessionLoaded();
    // Comes after the waiters are released. Listeners then get a signed-out event after the
    // initial one without a session.
    if (wipe) {
        co_await removeSession();
    }
    if (m_options.autoRefreshToken)
        startAutoRefresh();
}

// Checks once by hand, because the timer first fires after a whole interval and an expired stored
// session should not wait that long.
void AuthClient::startAutoRefresh() {
    m_ticker.start();
    onAutoRefreshTick();
}

void AuthClient::stopAutoRefresh() {
    m_ticker.stop();
}

void AuthClient::onAutoRefreshTick() {
    if (!m_session || m_refreshing || m_session->refreshToken.isEmpty())
        return;
    // With the defaults, a check at 45 seconds left does nothing and the next, at 35, refreshes.
    // Ticks 10 seconds apart under a threshold of 40 thus start the refresh before the 30-second
    // margin at which accessTokenForRequest() would make a request wait for it.
    if (m_session->secondsLeft() <= m_options.autoRefreshThresholdSeconds) {
        // Nobody awaits this refresh, so its error ends in the log; a later tick tries again while
        // the session remains.
        whenDone<Session>(
            refreshSession(), [](const Session &) {},
            [](std::exception_ptr error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    qDebug().noquote() << QStringLiteral("[Auth] automatic session refresh failed: ") +
                                              QString::fromUtf8(e.what());
                }
            });
    }
}

// One caller runs the refresh and the others wait for its end, so the same refresh token is not
// sent twice at once.
QCoro::Task<Session> AuthClient::refreshSession() {
    if (m_refreshing) {
        // Copied before the wait, as the member itself cannot be read once the client is
        // destroyed.
        auto alive = m_alive;
        co_await qCoro(this, &AuthClient::refreshFinished);
        if (!*alive)
            throw sessionMissing();
        if (m_refreshError)
            std::rethrow_exception(m_refreshError);
        // The session can have been removed between the end of the refresh and this point.
        if (!m_session)
            throw sessionMissing();
        co_return Session(*m_session);
    }
    if (!m_session || m_session->refreshToken.isEmpty())
        throw sessionMissing();

    m_refreshing = true;
    auto alive = m_alive;
    std::exception_ptr error;
    std::optional<Session> result;
    // Catches everything, so that the flag is cleared and the waiters are woken on failure as
    // well; otherwise later calls would wait for a refresh that is no longer running.
    try {
        result = co_await runRefresh(m_session->refreshToken);
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive)
        throw sessionMissing();
    m_refreshing = false;
    // Set before the signal because the waiters read it when they resume. A success stores null
    // and so clears the error of an earlier refresh.
    m_refreshError = error;
    emit refreshFinished();
    if (error)
        std::rethrow_exception(error);
    co_return *result;
}

// Each attempt ends as a body, a refusal or a passing failure. A body with a session is installed,
// a refusal removes the session, and a passing failure waits and goes round again until the budget
// is spent.
QCoro::Task<Session> AuthClient::runRefresh(QString refreshToken) {
    auto alive = m_alive;
    // Compared after each answer to see whether a session was installed or removed in the
    // meantime.
    const quint64 generation = m_generation;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int attempt = 0;; ++attempt) {
        json body;
        std::optional<NetworkException> transient;
        std::optional<AuthException> refused;
        QueryParams query = grant("refresh_token");
        json payload = json::object();
        payload["refresh_token"] = refreshToken.toStdString();
        try {
            body = co_await request("POST", QStringLiteral("/token"), std::move(query), std::move(payload), QString());
        } catch (const NetworkException &e) {
            transient = e;
        } catch (const AuthException &e) {
            // Only the service's own refusal ends the session; a proxy's page,
            // a redirect, a rate limit or a garbled answer is tried again later.
            if (refusesSession(e))
                refused = e;
            else
                transient = NetworkException(e.message(), e.code(), e.status(), e.details());
        }
        if (!*alive)
            throw sessionMissing();
        // Tested before the refusal is handled, so that a refusal of the old token cannot sign out
        // a newer session.
        if (generation != m_generation) {
            // Signed out or in again while the refresh ran: its outcome no longer applies.
            if (!m_session)
                throw sessionMissing();
            co_return Session(*m_session);
        }
        if (refused) {
            // A used refresh token says nothing against the access token: with 20 seconds left the
            // session is kept and returned, with none left it is removed.
            if (refused->code() == QLatin1String("refresh_token_already_used") && m_session &&
                m_session->secondsLeft() > 0)
                co_return Session(*m_session);
            // Removed before the throw, so the signed-out event has gone out when the caller sees
            // the error.
            co_await removeSession();
            throw *refused;
        }
        std::optional<Session> session;
        if (!transient) {
            session = Session::fromJson(body);
            if (!session)
                transient = NetworkException(QStringLiteral("The refresh answered no session"),
                                             QStringLiteral("invalid_response"), 200);
        }
        if (transient) {
            // From a base of 200 the first wait is 200 << 1 = 400 ms, then 800, 1600 and 3200,
            // capped at 10000. The coming wait counts against the budget: if requests fail at
            // once, about 6000 ms have passed after four waits, and 6000 + 6400 exceeds 10000, so
            // the fifth failure is thrown.
            const qint64 wait = std::min<qint64>(qint64(m_options.refreshRetryBaseMs) << (attempt + 1), 10000);
            if (elapsed.elapsed() + wait >= m_options.refreshRetryBudgetMs)
                throw *transient;
            co_await QCoro::sleepFor(std::chrono::milliseconds(wait));
            if (!*alive)
                throw sessionMissing();
            continue;
        }
        co_await installSession(*session, AuthChangeEvent::TokenRefreshed);
        co_return *session;
    }
}

QCoro::Task<QString> AuthClient::accessTokenForRequest() {
    if (m_loadingSession)
        co_await sessionLoaded();
    if (!m_session)
        co_return QString();
    // With the default margin, a token with 20 seconds left is refreshed first. If that fails, the
    // old token is still handed out; with no time left, the error is thrown instead.
    if (!m_session->isExpired(m_options.expiryMarginSeconds))
        co_return QString(m_session->accessToken);
    // Kept for use after the handler. m_session is tested again there, as a refused refresh has
    // removed it.
    std::exception_ptr error;
    try {
        const Session fresh = co_await refreshSession();
        co_return fresh.accessToken;
    } catch (...) {
        error = std::current_exception();
    }
    // A token that is only inside the margin still works.
    if (m_session && m_session->secondsLeft() > 0)
        co_return QString(m_session->accessToken);
    std::rethrow_exception(error);
}

QCoro::Task<AuthResponse> AuthClient::signInWithPassword(QString email, QString password) {
    QueryParams query = grant("password");
    json payload = json::object();
    payload["email"] = email.toStdString();
    payload["password"] = password.toStdString();
    // The shorter limit wins: 10000 and 30000 give 10000, and a lower general limit also holds for
    // sign-in.
    const int timeout = std::min(m_options.signInTimeoutMs, m_options.requestTimeoutMs);
    const json body =
        co_await request("POST", QStringLiteral("/token"), std::move(query), std::move(payload), QString(), timeout);
    AuthResponse response = responseFrom(body);
    // Checked before installing, so an answer without a session leaves the present one as it was.
    if (!response.session)
        throw AuthException(QStringLiteral("The sign-in answered no session"), QStringLiteral("invalid_response"), 200);
    co_await installSession(*response.session, AuthChangeEvent::SignedIn);
    co_return response;
}

// Gives the body back unchanged outside the PKCE flow. Otherwise it stores the verifier and adds
// only its challenge; the verifier itself goes out later, with the code. There is one key for it,
// so one flow is remembered at a time.
QCoro::Task<json> AuthClient::startPkce(json body, bool recovery) {
    if (m_options.flowType != AuthFlowType::Pkce)
        co_return body;
    const QString verifier = generateCodeVerifier();
    bool saved = false;
    try {
        QString stored = verifier;
        // Marks the flow for exchangeCodeForSession(), which splits at the first '/':
        // "abc/passwordRecovery" gives the verifier "abc" and a recovery.
        if (recovery)
            stored += QStringLiteral("/passwordRecovery");
        saved = co_await m_store->write(codeVerifierKey(), stored);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[Auth] secret store failed: ") + QString::fromUtf8(e.what());
    }
    if (!saved)
        qDebug().noquote() << QStringLiteral("[Auth] the sign-in code verifier could not be stored");
    // Computed from the bare verifier, without the stored suffix, since the bare one is what the
    // exchange sends.
    body["code_challenge"] = codeChallenge(verifier).toStdString();
    body["code_challenge_method"] = "s256";
    co_return body;
}

QCoro::Task<AuthResponse> AuthClient::signUp(QString email, QString password, json data, QString emailRedirectTo) {
    json body = json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    if (!data.is_null())
        body["data"] = data;
    body = co_await startPkce(std::move(body), false);
    QList<std::pair<QString, QString>> query;
    if (!emailRedirectTo.isEmpty())
        query.append({QStringLiteral("redirect_to"), emailRedirectTo});
    json answer;
    // C++ does not allow co_await inside a catch handler, so the error is carried out of it before
    // the verifier is removed.
    std::exception_ptr error;
    try {
        answer = co_await request("POST", QStringLiteral("/signup"), query, body, QString());
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        co_await forgetVerifier();
        std::rethrow_exception(error);
    }
    AuthResponse response = responseFrom(answer);
    // A session at once means no link will follow, so the verifier goes. Without one it stays for
    // the code of the confirmation link.
    if (response.session) {
        co_await forgetVerifier();
        co_await installSession(*response.session, AuthChangeEvent::SignedIn);
    }
    co_return response;
}

QCoro::Task<void> AuthClient::resetPasswordForEmail(QString email, QString redirectTo) {
    json request = json::object();
    request["email"] = email.toStdString();
    json body = co_await startPkce(std::move(request), true);
    QList<std::pair<QString, QString>> query;
    if (!redirectTo.isEmpty())
        query.append({QStringLiteral("redirect_to"), redirectTo});
    // The local variable named request hides the member function, hence this->.
    co_await this->request("POST", QStringLiteral("/recover"), query, body, QString());
}

QCoro::Task<AuthResponse> AuthClient::exchangeCodeForSession(QString authCode) {
    std::optional<QString> stored;
    try {
        stored = co_await m_store->read(codeVerifierKey());
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[Auth] secret store failed: ") + QString::fromUtf8(e.what());
    }
    if (!stored || stored->isEmpty())
        throw AuthException(QStringLiteral("Code verifier could not be found in local storage."),
                            QStringLiteral("pkce_verifier_missing"), 400);
    const QString verifier = stored->section(QLatin1Char('/'), 0, 0);
    const bool recovery = stored->section(QLatin1Char('/'), 1) == QLatin1String("passwordRecovery");
    json body;
    std::exception_ptr error;
    bool refused = false;
    QueryParams query = grant("pkce");
    json payload = json::object();
    payload["auth_code"] = authCode.toStdString();
    payload["code_verifier"] = verifier.toStdString();
    try {
        body = co_await request("POST", QStringLiteral("/token"), std::move(query), std::move(payload), QString());
    } catch (const AuthException &) {
        // AuthException alone counts as a refusal; server failures arrive as NetworkException and
        // take the other handler.
        error = std::current_exception();
        refused = true;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // A refused code ends the flow; after a network failure it can be tried again.
        if (refused)
            co_await forgetVerifier();
        std::rethrow_exception(error);
    }
    // The code has been accepted, so the verifier has served its purpose, whatever the answer
    // holds.
    co_await forgetVerifier();
    AuthResponse response = responseFrom(body);
    if (!response.session)
        throw AuthException(QStringLiteral("The code exchange answered no session"), QStringLiteral("invalid_response"), 200);
    // The event is how listeners tell a password recovery from an ordinary sign-in; both install a
    // session.
    AuthChangeEvent event = AuthChangeEvent::SignedIn;
    if (recovery)
        event = AuthChangeEvent::PasswordRecovery;
    co_await installSession(*response.session, event);
    co_return response;
}

QCoro::Task<AuthResponse> AuthClient::getSessionFromUrl(QUrl url) {
    QUrlQuery params(url.query());
    // The query is read first, and the fragment only when the query has neither a code nor an
    // error description.
    if (!params.hasQueryItem(QStringLiteral("code")) && !params.hasQueryItem(QStringLiteral("error_description")))
        params = QUrlQuery(url.fragment());
    // Errors are looked at before the code, so a link that carries both throws.
    if (params.hasQueryItem(QStringLiteral("error_description")) || params.hasQueryItem(QStringLiteral("error"))) {
        const QString description = params.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
        // The more specific code wins: error=access_denied with error_code=otp_expired gives
        // "otp_expired". Without a description the code also serves as the message.
        const QString code = params.hasQueryItem(QStringLiteral("error_code"))
                                 ? params.queryItemValue(QStringLiteral("error_code"), QUrl::FullyDecoded)
                                 : params.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        throw AuthException(description.isEmpty() ? code : description, code, 400);
    }
    const QString code = params.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        throw AuthException(QStringLiteral("The link carries no sign-in code"), QStringLiteral("validation_failed"), 400);
    co_return co_await exchangeCodeForSession(code);
}

// Asks the server rather than memory, and leaves the user in the held session as it is.
QCoro::Task<AuthUser> AuthClient::getUser() {
    const QString token = co_await accessTokenForRequest();
    if (token.isEmpty())
        throw sessionMissing();
    const json body = co_await request("GET", QStringLiteral("/user"), QueryParams(), json(nullptr), token);
    auto user = AuthUser::fromJson(body);
    if (!user)
        throw AuthException(QStringLiteral("The sign-in service answered no user"), QStringLiteral("invalid_response"), 200);
    co_return *user;
}

QCoro::Task<AuthUser> AuthClient::updateUser(json attributes) {
    const QString token = co_await accessTokenForRequest();
    if (token.isEmpty() || !m_session)
        throw sessionMissing();
    const json body = co_await request("PUT", QStringLiteral("/user"), QueryParams(), attributes, token);
    auto user = AuthUser::fromJson(body);
    if (!user)
        throw AuthException(QStringLiteral("The sign-in service answered no user"), QStringLiteral("invalid_response"), 200);
    // The session may have ended or been refreshed during the request. Copying the present one
    // keeps its newer tokens, and a session that is gone is not brought back.
    if (m_session) {
        Session updated = *m_session;
        updated.user = *user;
        // The raw JSON is changed along with the parsed user, so that both describe the same one.
        updated.raw["user"] = user->raw;
        co_await installSession(updated, AuthChangeEvent::UserUpdated);
    }
    co_return *user;
}

QCoro::Task<void> AuthClient::signOut(SignOutScope scope) {
    // Read before removeSession() clears m_session, as the server call below still needs it. It is
    // sent as it stands, without a refresh.
    const QString token = m_session ? m_session->accessToken : QString();
    // Signing out the other sessions keeps this one, so nothing is removed or announced here.
    if (scope != SignOutScope::Others)
        co_await removeSession();
    if (token.isEmpty())
        co_return;
    QueryParams query;
    query.append({QStringLiteral("scope"), QString::fromLatin1(scopeName(scope))});
    try {
        co_await request("POST", QStringLiteral("/logout"), std::move(query), json(nullptr), token);
    } catch (const BackendException &e) {
        // 401, 403 and 404: the session had already ended on the server.
        if (e.status() != 401 && e.status() != 403 && e.status() != 404)
            qDebug().noquote() << QStringLiteral("[Auth] sign-out request failed: ") + e.message();
    }
}

} // namespace kestrin

#include "moc_auth_client.cpp"
