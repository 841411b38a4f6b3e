#pragma once
// HS256 JSON Web Tokens, as the sign-in service issues them.
#include <QByteArray>
#include <nlohmann/json.hpp>

namespace kestrin::standin::jwt {

enum class Check { Ok, Malformed, BadSignature, Expired };

QByteArray sign(const nlohmann::ordered_json &claims, const QByteArray &secret);
// Verifies signature and expiry (against nowSecs); fills claims when the token decodes.
Check verify(const QByteArray &token, const QByteArray &secret, qint64 nowSecs, nlohmann::ordered_json *claims);

QByteArray base64Url(const QByteArray &data);

} // namespace kestrin::standin::jwt
