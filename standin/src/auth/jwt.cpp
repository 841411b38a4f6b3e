/*
 * Builds and checks HS256 tokens: three base64url parts joined by dots, the last an HMAC-SHA-256
 * over the first two. Signing serialises header and claims and appends the code. Verifying splits
 * and bounds the parts, decodes them, checks the claim types, compares the code and looks at the
 * expiry last. No state is kept, so the caller brings the secret and the time.
 */
#include "auth/jwt.h"

#include "http/json_limits.h"

#include <QCryptographicHash>
#include <QList>
#include <QMessageAuthenticationCode>

namespace kestrin::standin::jwt {

using json = nlohmann::ordered_json;

QByteArray base64Url(const QByteArray &data) {
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

namespace {
QByteArray mac(const QByteArray &input, const QByteArray &secret) {
    return QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256);
}

// Gathers the differences of all bytes before judging, so the time taken does not tell how many
// leading bytes matched.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
constexpr qsizetype kMaxPartBytes = 64 * 1024; // no more than a request head holds

// Absent, or present with the expected JSON type.
bool typed(const json &object, const char *key, bool (json::*is)() const noexcept) {
    const auto it = object.find(key);
    return it == object.end() || ((*it).*is)();
}
} // namespace

QByteArray sign(const json &claims, const QByteArray &secret) {
    const json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const QByteArray input = base64Url(QByteArray::fromStdString(header.dump())) + '.' +
                             base64Url(QByteArray::fromStdString(claims.dump()));
    return input + '.' + base64Url(mac(input, secret));
}

Check verify(const QByteArray &token, const QByteArray &secret, qint64 nowSecs, json *claims) {
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3) return Check::Malformed;
    auto decode = [](const QByteArray &part) {
        auto r = QByteArray::fromBase64Encoding(part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        // A part that is not valid base64url becomes a discarded value, which the is_discarded
        // test below turns into Malformed.
        return r ? parseJsonLimited(r.decoded, kMaxJsonDepth + 2) : json(json::value_t::discarded);
    };
    if (parts[0].size() > kMaxPartBytes || parts[1].size() > kMaxPartBytes) return Check::Malformed;
    const json header = decode(parts[0]);
    const json payload = decode(parts[1]);
    if (header.is_discarded() || payload.is_discarded() || !header.is_object() || !payload.is_object())
        return Check::Malformed;
    // Claims of the wrong type make the token unreadable, never a crash further on.
    if (!typed(header, "alg", &json::is_string) || !typed(header, "typ", &json::is_string) ||
        !typed(payload, "sub", &json::is_string) || !typed(payload, "role", &json::is_string) ||
        !typed(payload, "session_id", &json::is_string) || !typed(payload, "exp", &json::is_number) ||
        !typed(payload, "email", &json::is_string))
        return Check::Malformed;
    // A missing alg reads as an empty string and ends here as well.
    if (header.value("alg", std::string()) != "HS256") return Check::BadSignature;
    // Computed over the received text, since serialising the JSON again could change its bytes.
    const QByteArray expected = base64Url(mac(parts[0] + '.' + parts[1], secret));
    if (!constantTimeEquals(expected, parts[2])) return Check::BadSignature;
    // Filled before the expiry test, so an Expired result carries claims too.
    if (claims) *claims = payload;
    // With exp 1000 a token passes at 999 and is expired at 1000.
    if (!payload.contains("exp") || !payload["exp"].is_number() || payload["exp"].get<qint64>() <= nowSecs)
        return Check::Expired;
    return Check::Ok;
}

} // namespace kestrin::standin::jwt
