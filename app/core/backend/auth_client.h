#pragma once

// The client of the sign-in service ("/auth/v1"): password sign-in, sign-up,
// the password-reset e-mail with the PKCE flow and its code exchange, session
// refresh (automatic shortly before expiry), sign-out, and the auth events.
// The session and the PKCE verifier live in a SecretStore.

#include "auth_types.h"
#include "backend_errors.h"
#include "http_transport.h"
#include "secret_store.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <exception>
#include <memory>
#include <optional>

namespace kestrin {

enum class AuthFlowType { Implicit, Pkce };
enum class SignOutScope { Local, Global, Others };

struct AuthClientOptions {
    QString authUrl;    // e.g. https://ref.example.org/auth/v1
    QString apiKey;     // the publishable key
    QString storageKey; // key of the stored session
    QByteArray clientInfo;
    AuthFlowType flowType = AuthFlowType::Pkce;
    bool autoRefreshToken = true;
    int autoRefreshTickMs = 10000;          // how often the expiry is checked
    int autoRefreshThresholdSeconds = 40;   // refresh when no more than this is left
    int expiryMarginSeconds = 30;           // a token this close to its end counts as expired
    int refreshRetryBaseMs = 200;           // waits 200, 400, 800 ms ... between attempts
    int refreshRetryBudgetMs = 10000;       // and gives up when the next wait would pass this
    int requestTimeoutMs = 30000;
    // A password sign-in gives up after this long (the app's sign-in, user
    // read included, stays within about 15 s).
    int signInTimeoutMs = 10000;
};

// Whether a failed refresh is the sign-in service's own refusal of the
// session (an invalid, used or revoked refresh token: 400 or 401 with the
// service's error code, or 403 with a session code), which ends the session.
// Anything else (no answer, a proxy's page or redirect, a rate limit, a
// server failure, an answer that does not decode) keeps it for a later try.
bool refusesSession(int status, const QString &code);
bool refusesSession(const BackendException &error);

class AuthClient : public QObject {
    Q_OBJECT

public:
    // Key under which the PKCE verifier is kept while a flow is under way.
    static QString codeVerifierKey() { return QStringLiteral("supabase.auth.token-code-verifier"); }

    AuthClient(AuthClientOptions options, HttpTransport &http, std::shared_ptr<SecretStore> store,
               QObject *parent = nullptr);
    ~AuthClient() override;

    // Loads the stored session (installed as it is, expired or not), announces
    // the initial session and starts the automatic refresh, which refreshes an
    // expired session in the background.
    QCoro::Task<void> initialize();

    // True while initialize() is reading the stored session, before the
    // initial session is announced.
    bool isLoadingSession() const { return m_loadingSession; }
    // Completes once the initial session is known (at once when no load is
    // under way).
    QCoro::Task<void> sessionLoaded();

    std::optional<Session> currentSession() const { return m_session; }
    std::optional<AuthUser> currentUser() const;
    // True when there is a session whose access token has expired or will
    // within the expiry margin.
    bool isSessionExpired() const { return m_session && m_session->isExpired(m_options.expiryMarginSeconds); }
    // The last event announced (the initial session before anything happened).
    AuthState lastState() const { return m_lastState; }

    QCoro::Task<AuthResponse> signInWithPassword(QString email, QString password);
    // `data` becomes the user's metadata. With a session in the answer the
    // user is signed in; otherwise a confirmation is pending.
    QCoro::Task<AuthResponse> signUp(QString email, QString password, nlohmann::ordered_json data = nullptr,
                                     QString emailRedirectTo = {});
    QCoro::Task<void> resetPasswordForEmail(QString email, QString redirectTo = {});
    // Finishes a PKCE flow with the code of its link.
    QCoro::Task<AuthResponse> exchangeCodeForSession(QString authCode);
    // A sign-in callback link (…?code=… or an error in its query or fragment).
    QCoro::Task<AuthResponse> getSessionFromUrl(QUrl url);
    QCoro::Task<AuthUser> getUser();
    // Changes email, password or metadata ("data") of the signed-in user.
    QCoro::Task<AuthUser> updateUser(nlohmann::ordered_json attributes);
    // Refreshes now. Calls made while a refresh runs share it. A definite
    // refusal (refusesSession) signs out and throws AuthException; every
    // other failure is retried within the retry budget and then thrown as
    // NetworkException, keeping the session.
    QCoro::Task<Session> refreshSession();
    // Ends the session here at once (stored session removed, signed-out
    // announced), then tells the server; a server that cannot be reached or
    // already forgot the session does not make this fail.
    QCoro::Task<void> signOut(SignOutScope scope = SignOutScope::Local);

    // The token for a request's bearer: the session's access token (refreshed
    // first when it is about to expire), or empty without a session.
    QCoro::Task<QString> accessTokenForRequest();

    void startAutoRefresh();
    void stopAutoRefresh();

    // "sb-" + the first label of the host + "-auth-token".
    static QString storageKeyFor(const QUrl &backendUrl);
    // PKCE helpers (RFC 7636): a 43–128 character verifier and its S256 challenge.
    static QString generateCodeVerifier();
    static QString codeChallenge(const QString &verifier);

signals:
    void authStateChanged(const kestrin::AuthState &state);
    // initialize() has announced the initial session.
    void initialSessionLoaded();

private:
    QCoro::Task<nlohmann::ordered_json> request(QByteArray method, QString path,
                                                QList<std::pair<QString, QString>> query,
                                                nlohmann::ordered_json body, QString bearer, int timeoutMs = 0);
    QCoro::Task<void> installSession(Session session, AuthChangeEvent event);
    QCoro::Task<void> removeSession();
    QCoro::Task<Session> runRefresh(QString refreshToken);
    QCoro::Task<nlohmann::ordered_json> startPkce(nlohmann::ordered_json body, bool recovery);
    QCoro::Task<void> forgetVerifier();
    void announce(AuthChangeEvent event, const std::optional<Session> &session);
    void onAutoRefreshTick();

    AuthClientOptions m_options;
    HttpTransport &m_http;
    std::shared_ptr<SecretStore> m_store;
    std::optional<Session> m_session;
    bool m_loadingSession = false;
    quint64 m_generation = 0; // changes with every installed or removed session
    AuthState m_lastState;
    QTimer m_ticker;
    bool m_refreshing = false;
    std::exception_ptr m_refreshError;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

signals:
    void refreshFinished(); // internal: the shared refresh ended
};

} // namespace kestrin
