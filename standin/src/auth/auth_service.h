#pragma once
// The sign-in service under /auth/v1: users with salted password hashes,
// password sign-in, sign-up, PKCE code exchange, rotating refresh tokens,
// signed expiring access tokens, the user endpoint and logout.

#include "http/http_types.h"
#include "store.h"

#include <QDateTime>
#include <QHash>

namespace kestrin::standin {

// An e-mail the service would have sent (recorded for tests).
struct SentEmail {
    QString email;
    QString type;       // "recovery" or "signup"
    QString authCode;   // the code the link would carry (PKCE), or empty
    QString redirectTo;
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
                       const QString &id = {});
    // A fresh session for a user (what a sign-in answers).
    nlohmann::ordered_json createSession(const QString &userId, const QString &method = "password");

    // path: the part after /auth/v1
    HttpResponse handle(const RecordedRequest &req, const QString &path);

    struct TokenCheck {
        enum Result { Ok, Malformed, BadSignature, Expired };
        Result result = Malformed;
        nlohmann::ordered_json claims;
    };
    TokenCheck checkAccessToken(const QByteArray &token) const;

    QList<QString> passwordRecoveryRequests() const { return m_recoveryRequests; }
    QList<SentEmail> sentEmails() const { return m_sentEmails; }

    static QString hashPassword(const QString &password);
    static bool verifyPassword(const QString &password, const QString &stored);

private:
    HttpResponse tokenPassword(const nlohmann::ordered_json &body);
    HttpResponse tokenRefresh(const nlohmann::ordered_json &body);
    HttpResponse tokenPkce(const nlohmann::ordered_json &body);
    HttpResponse signup(const RecordedRequest &req, const nlohmann::ordered_json &body);
    HttpResponse recover(const RecordedRequest &req, const nlohmann::ordered_json &body);
    HttpResponse user(const RecordedRequest &req, const nlohmann::ordered_json &body);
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
};

// An auth error in the shape the request's API version asks for.
HttpResponse authError(const RecordedRequest &req, int status, const QString &code, const QString &message,
                       const nlohmann::ordered_json &extra = nullptr);

} // namespace kestrin::standin
