#pragma once
// The sign-in service under /auth/v1: users with salted password hashes,
// password sign-in, sign-up, PKCE code exchange, rotating refresh tokens,
// signed expiring access tokens, the user endpoint and logout.

#include "http/http_types.h"
#include "store.h"

#include <QDateTime>
#include <QHash>

#include <functional>
#include <optional>

namespace kestrin::standin {

// An e-mail the service would have sent (recorded for tests).
struct SentEmail {
    QString email;
    QString type;       // "recovery", "signup" or "email_change"
    QString authCode;   // the code the link would carry (PKCE, or the e-mail change's token), or empty
    QString redirectTo;
    QString link;       // the confirmation link of an e-mail change
};

// Attempts of the password grant, sign-up and recovery allowed per e-mail
// address and per client address within a window; past them the service
// answers 429 over_request_rate_limit. Off unless turned on.
struct AuthRateLimits {
    bool enabled = false;
    int perEmail = 10;
    int perAddress = 30;
    int windowSeconds = 300;
};

class AuthService {
public:
    explicit AuthService(Store &store);

    void setJwtSecret(const QByteArray &secret) { m_secret = secret; }
    QByteArray jwtSecret() const { return m_secret; }
    void setAccessTokenLifetime(int seconds) { m_lifetime = seconds; }
    void setAutoConfirm(bool on) { m_autoConfirm = on; }
    void setIssuer(const QString &issuer) { m_issuer = issuer; }
    void setFlowStateLifetime(int seconds) { m_flowLifetime = seconds; }
    // How long a just rotated refresh token still answers its session (as the hosted service: 10 s).
    void setRefreshTokenReuseInterval(int seconds) { m_reuseInterval = seconds; }

    // Creates a confirmed user; answers its id. Throws StandinError when the address is taken.
    QString createUser(const QString &email, const QString &password, const nlohmann::ordered_json &metadata,
                       const QString &id = {}, const QString &passwordHash = {});
    // A fresh session for a user (what a sign-in answers).
    nlohmann::ordered_json createSession(const QString &userId, const QString &method = "password");


    // Rate limits of the password grant, sign-up and recovery.
    void setRateLimits(const AuthRateLimits &limits) { m_rateLimits = limits; m_attempts.clear(); }
    AuthRateLimits rateLimits() const { return m_rateLimits; }
    // Counts an attempt of a rate-limited endpoint; answers the refusal when it is one too many.
    std::optional<HttpResponse> admit(const RecordedRequest &req, const QString &path);

    // Password hashing is slow on purpose: a request that needs it has it
    // done off the event loop (hashJob, on a worker thread), then answered
    // with the outcome (handle's `hashed`).
    struct HashResult {
        QString storedHash;   // the hash that was checked against (empty: none)
        bool verified = false;
        QString newHash;      // a hash of the new password, when one is set
    };
    using HashJob = std::function<HashResult()>;
    std::optional<HashJob> hashJob(const RecordedRequest &req, const QString &path);

    // path: the part after /auth/v1; `hashed`: what hashJob worked out for this request.
    HttpResponse handle(const RecordedRequest &req, const QString &path, const HashResult *hashed = nullptr);

    struct TokenCheck {
        enum Result { Ok, Malformed, BadSignature, Expired, SessionEnded };
        Result result = Malformed;
        nlohmann::ordered_json claims;
    };
    TokenCheck checkAccessToken(const QByteArray &token) const;

    QList<QString> passwordRecoveryRequests() const { return m_recoveryRequests; }
    QList<SentEmail> sentEmails() const { return m_sentEmails; }

    static QString hashPassword(const QString &password);
    static bool verifyPassword(const QString &password, const QString &stored);
    // A hash of no one's password, checked for unknown e-mails so that they cost as much as known ones.
    static const QString &decoyHash();

private:
    HttpResponse tokenPassword(const nlohmann::ordered_json &body, const HashResult *hashed);
    HttpResponse tokenRefresh(const nlohmann::ordered_json &body);
    HttpResponse tokenPkce(const nlohmann::ordered_json &body);
    HttpResponse signup(const RecordedRequest &req, const nlohmann::ordered_json &body, const HashResult *hashed);
    HttpResponse verify(const RecordedRequest &req);
    HttpResponse recover(const RecordedRequest &req, const nlohmann::ordered_json &body);
    HttpResponse user(const RecordedRequest &req, const nlohmann::ordered_json &body, const HashResult *hashed);
    HttpResponse logout(const RecordedRequest &req);

    nlohmann::ordered_json userJson(const QString &userId);
    nlohmann::ordered_json userRow(const QString &userId);
    std::optional<nlohmann::ordered_json> userByEmail(const QString &email);
    QString issueRefreshToken(const QString &userId, const QString &sessionId);
    nlohmann::ordered_json sessionJson(const QString &userId, const QString &sessionId, const QString &refreshToken,
                                       const QString &method);
    // Checks the bearer token of a user endpoint; answers the claims (throws an auth error).
    nlohmann::ordered_json requireSession(const RecordedRequest &req);
    QString startFlow(const QString &userId, const QString &email, const nlohmann::ordered_json &body,
                      const QString &type);

    Store &m_store;
    QByteArray m_secret;
    int m_lifetime = 3600;
    int m_flowLifetime = 300;
    int m_reuseInterval = 10;
    bool m_autoConfirm = true;
    QString m_issuer;
    QList<QString> m_recoveryRequests;
    QList<SentEmail> m_sentEmails;
    AuthRateLimits m_rateLimits;
    QHash<QString, QList<qint64>> m_attempts;   // "email:…" / "address:…" → attempt times (ms)
};

// An auth error in the shape the request's API version asks for.
HttpResponse authError(const RecordedRequest &req, int status, const QString &code, const QString &message,
                       const nlohmann::ordered_json &extra = nullptr);

} // namespace kestrin::standin
