#pragma once

// The sign-in service's values: the user, the session and the auth events.

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrin {

// The backend's auth user as it sent it; the accessors read its usual fields.
struct AuthUser {
    nlohmann::ordered_json raw = nlohmann::ordered_json::object();

    QString id() const;
    QString email() const;                       // empty when the user has none
    nlohmann::ordered_json userMetadata() const; // an object, empty when missing
    nlohmann::ordered_json appMetadata() const;
    // A user whose JSON has an id.
    static std::optional<AuthUser> fromJson(const nlohmann::ordered_json &json);
    bool operator==(const AuthUser &) const = default;
};

struct Session {
    QString accessToken;
    QString refreshToken;
    QString tokenType;
    qint64 expiresIn = 0;
    qint64 expiresAt = 0; // Unix seconds: the access token's exp claim, else expires_at, else now + expires_in
    AuthUser user;
    nlohmann::ordered_json raw; // the session as received, with expires_at filled in

    // A session needs an access token and a user with an id.
    static std::optional<Session> fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const { return raw; }
    qint64 secondsLeft() const;
    // Expired, or expiring within marginSeconds.
    bool isExpired(int marginSeconds = 30) const;
    bool operator==(const Session &other) const { return raw == other.raw; }
};

// What a sign-in, sign-up or code exchange gives: a session when the user is
// signed in, and the user (without a session when a confirmation is pending).
struct AuthResponse {
    std::optional<Session> session;
    std::optional<AuthUser> user;
};

enum class AuthChangeEvent { InitialSession, SignedIn, SignedOut, TokenRefreshed, UserUpdated, PasswordRecovery };

QString authChangeEventName(AuthChangeEvent event); // "INITIAL_SESSION", "SIGNED_IN", ...

struct AuthState {
    AuthChangeEvent event = AuthChangeEvent::InitialSession;
    std::optional<Session> session;
};

// The payload part of a JWT, or null when the token is not one.
nlohmann::ordered_json decodeJwtPayload(const QString &token);

} // namespace kestrin

Q_DECLARE_METATYPE(kestrin::AuthState)
