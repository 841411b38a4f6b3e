/*
 * Turns the sign-in service's JSON into user and session values and measures how long a session
 * still lasts. Missing or mistyped text and number fields read as empty or 0, so the two fromJson
 * functions decide what makes a value unusable and answer none for it. Session::fromJson takes the
 * user from AuthUser::fromJson and looks for the expiry first in the claims from decodeJwtPayload.
 * secondsLeft and isExpired hold that expiry against the clock.
 */
#include "auth_types.h"
#include "support/network_json.h"

#include <QByteArray>

namespace kestrin {

using json = nlohmann::ordered_json;

namespace {
QString text(const json &object, const char *key) {
    if (!object.is_object())
        return {};
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

qint64 integer(const json &object, const char *key) {
    if (!object.is_object())
        return 0;
    auto it = object.find(key);
    // A number sent as a string counts as missing: "3600" gives 0, while 3600.9 is cut to 3600.
    if (it == object.end() || !it->is_number())
        return 0;
    return it->get<qint64>();
}
} // namespace

QString AuthUser::id() const { return text(raw, "id"); }
QString AuthUser::email() const { return text(raw, "email"); }

json AuthUser::userMetadata() const {
    auto it = raw.find("user_metadata");
    return it != raw.end() && it->is_object() ? *it : json::object();
}

json AuthUser::appMetadata() const {
    auto it = raw.find("app_metadata");
    return it != raw.end() && it->is_object() ? *it : json::object();
}

std::optional<AuthUser> AuthUser::fromJson(const json &value) {
    if (!value.is_object() || text(value, "id").isEmpty())
        return std::nullopt;
    return AuthUser{value};
}

json decodeJwtPayload(const QString &token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return nullptr;
    // JWT parts are base64url without padding, hence both options.
    const auto decoded = QByteArray::fromBase64Encoding(parts[1].toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (!decoded)
        return nullptr;
    const QByteArray bytes = decoded.decoded;
    json payload = parseNetworkJson(bytes);
    return payload.is_object() ? payload : json(nullptr);
}

std::optional<Session> Session::fromJson(const json &value) {
    if (!value.is_object())
        return std::nullopt;
    Session s;
    s.accessToken = text(value, "access_token");
    if (s.accessToken.isEmpty())
        return std::nullopt;
    auto user = value.contains("user") ? AuthUser::fromJson(value["user"]) : std::nullopt;
    if (!user)
        return std::nullopt;
    s.user = *user;
    s.refreshToken = text(value, "refresh_token");
    s.tokenType = text(value, "token_type");
    s.expiresIn = integer(value, "expires_in");
    const json claims = decodeJwtPayload(s.accessToken);
    // An exp claim wins whatever its value, even over a positive expires_at. expires_in counts
    // from this computer's clock: 3600 read at 1000000 gives 1003600.
    if (claims.is_object() && claims.contains("exp") && claims["exp"].is_number())
        s.expiresAt = claims["exp"].get<qint64>();
    else if (integer(value, "expires_at") > 0)
        s.expiresAt = integer(value, "expires_at");
    else if (s.expiresIn > 0)
        s.expiresAt = QDateTime::currentSecsSinceEpoch() + s.expiresIn;
    s.raw = value;
    // For a token without exp, this lets a session read back from toJson() keep its end; a bare
    // expires_in would start counting anew at each reading.
    if (s.expiresAt > 0)
        s.raw["expires_at"] = s.expiresAt;
    return s;
}

qint64 Session::secondsLeft() const {
    return expiresAt - QDateTime::currentSecsSinceEpoch();
}

bool Session::isExpired(int marginSeconds) const {
    // An expiresAt of 0 means the end is unknown; such a session does not count as expired,
    // although secondsLeft() is far below zero. With a margin of 30, 30 seconds left is expired
    // and 31 is not.
    return expiresAt > 0 && secondsLeft() <= marginSeconds;
}

QString authChangeEventName(AuthChangeEvent event) {
    switch (event) {
    case AuthChangeEvent::InitialSession: return QStringLiteral("INITIAL_SESSION");
    case AuthChangeEvent::SignedIn: return QStringLiteral("SIGNED_IN");
    case AuthChangeEvent::SignedOut: return QStringLiteral("SIGNED_OUT");
    case AuthChangeEvent::TokenRefreshed: return QStringLiteral("TOKEN_REFRESHED");
    case AuthChangeEvent::UserUpdated: return QStringLiteral("USER_UPDATED");
    case AuthChangeEvent::PasswordRecovery: return QStringLiteral("PASSWORD_RECOVERY");
    }
    return {};
}

} // namespace kestrin
