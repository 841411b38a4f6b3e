/*
 * Implements a local sign-in service over HTTP: sign-up, password, refresh and PKCE sign-in,
 * recovery, account changes and logout. admit() can refuse a request by rate, hashJob() prepares
 * the slow password work so that it can run elsewhere, and handle() routes the request and takes
 * that work's result. Endpoint methods throw StandinError on refusal, which handle() turns into a
 * response through authError(). Users, sessions, refresh tokens and pending flows live in the
 * SQLite store, with digests in place of usable tokens. An access token is a signed JWT that is
 * good only while its session row exists.
 */
#include "auth/auth_service.h"

#include "auth/jwt.h"
#include "http/json_limits.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

using json = nlohmann::ordered_json;

namespace kestrin::standin {

namespace {

// hashPassword writes this count into each hash and verifyPassword reads it from there, so a new
// value applies to new hashes while stored ones still verify. Those would then take a different
// time than decoyHash, which uses the current value.
constexpr int kPbkdf2Iterations = 20000;
constexpr int kMinPasswordLength = 6;

StandinError authErr(int status, const QString &code, const QString &message, json extra = nullptr) {
    StandinError e{status, code, message};
    e.details = std::move(extra);
    return e;
}

// n must be a multiple of 4: the buffer is filled as n / 4 whole quint32 words, and with n = 10
// the last 2 bytes would stay uninitialized. The callers here pass 16, 24 and 32.
QByteArray randomBytes(int n) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(b.data()), n / 4);
    return b;
}

QString randomToken(int bytes) {
    return QString::fromLatin1(jwt::base64Url(randomBytes(bytes)));
}

// The store keeps this digest in place of refresh tokens, flow codes and e-mail change tokens. It
// has to be deterministic, without a salt, because a presented token is hashed again and looked up
// by the result.
QString tokenDigest(const QString &token) {
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A rotated token keeps its successor sealed with a key only the rotated
// token itself gives, so that a client that lost the answer of a refresh can
// be handed the same successor again, while the store holds no usable token.
QByteArray sealKey(const QString &parent, qsizetype size) {
    QByteArray key;
    // Each round adds 32 bytes by hashing the parent with a block number: for size 40, blocks 0
    // and 1 give 64 bytes, cut to 40. The suffix keeps the key apart from tokenDigest(parent),
    // which is stored in the same row and must not reveal it.
    for (int block = 0; key.size() < size; ++block)
        key += QCryptographicHash::hash(parent.toUtf8() + "|successor|" + QByteArray::number(block),
                                        QCryptographicHash::Sha256);
    return key.left(size);
}

// XORs the successor with the parent's key and writes hex, since the result can hold bytes that
// are no valid text; a 32-character token becomes 64 hex digits. A key serves one message, as
// tokenRefresh rotates a parent once.
QString sealSuccessor(const QString &parent, const QString &child) {
    QByteArray bytes = child.toUtf8();
    const QByteArray key = sealKey(parent, bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ key[i]);
    return QString::fromLatin1(bytes.toHex());
}

// XOR with the same key undoes the sealing, so the plain parent token is needed; tokenRefresh has
// it from the request. A wrong parent yields garbage without an error.
QString unsealSuccessor(const QString &parent, const QString &sealed) {
    QByteArray bytes = QByteArray::fromHex(sealed.toLatin1());
    const QByteArray key = sealKey(parent, bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ key[i]);
    return QString::fromUtf8(bytes);
}

// A missing key, a value of another type and an empty string all come back empty, so callers
// cannot tell these cases apart. Where presence matters, as for the password in a PUT, the code
// also asks body.contains().
QString str(const json &body, const char *key) {
    if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return {};
    return QString::fromStdString(body[key].get<std::string>());
}

bool validEmail(const QString &email) {
    static const QRegularExpression re(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
    return re.match(email).hasMatch();
}

// Looks at every byte instead of stopping at the first difference, so the time taken does not show
// how much of a guess was right. Unequal lengths return early. Two empty arrays count as equal,
// which verifyPassword has to rule out beforehand.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString redirectTo(const RecordedRequest &req) {
    for (const QString &part : req.query.split('&', Qt::SkipEmptyParts))
        if (part.startsWith("redirect_to=")) return QUrl::fromPercentEncoding(part.mid(12).toUtf8());
    return {};
}

QString queryValue(const RecordedRequest &req, const QString &key) {
    for (const QString &part : req.query.split('&', Qt::SkipEmptyParts))
        if (part.section('=', 0, 0) == key) return QUrl::fromPercentEncoding(part.section('=', 1).toUtf8());
    return {};
}

} // namespace

// The request's version header picks one of two body shapes. With it, a bad login has code
// invalid_credentials and its text under message; without it, code is the number 400, error_code
// is invalid_credentials and the text is under msg. Members of extra are copied last and win over
// equal names; a null extra adds nothing.
HttpResponse authError(const RecordedRequest &req, int status, const QString &code, const QString &message,
                       const json &extra) {
    json body;
    HttpResponse resp;
    const QByteArray version = req.header("x-supabase-api-version");
    if (!version.isEmpty()) {
        body = {{"code", code.toStdString()}, {"message", message.toStdString()}};
        if (extra.is_object())
            for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = it.value();
        resp = HttpResponse::json(status, body);
        resp.setHeader("X-Supabase-Api-Version", version);
    } else {
        body = {{"code", status}, {"error_code", code.toStdString()}, {"msg", message.toStdString()}};
        if (extra.is_object())
            for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = it.value();
        resp = HttpResponse::json(status, body);
    }
    resp.setHeader("x-sb-error-code", code.toUtf8());
    return resp;
}

// The random default secret belongs to this object: until another one is set, access tokens signed
// by an earlier run fail verification, while refresh tokens in a kept store still work, since they
// are looked up by digest. The CREATE statements leave existing tables alone, so a fresh and a
// filled store both work.
AuthService::AuthService(Store &store) : m_store(store), m_secret(randomToken(32).toUtf8()) {
    m_store.execScript(R"(
        CREATE TABLE IF NOT EXISTS _auth_users (
            id TEXT PRIMARY KEY, email TEXT UNIQUE COLLATE NOCASE, password_hash TEXT,
            user_metadata TEXT NOT NULL DEFAULT '{}', app_metadata TEXT NOT NULL DEFAULT '{}',
            email_confirmed_at TEXT, confirmation_sent_at TEXT, recovery_sent_at TEXT, last_sign_in_at TEXT,
            created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS _auth_sessions (
            id TEXT PRIMARY KEY, user_id TEXT NOT NULL, created_at TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS _auth_refresh_tokens (
            token_digest TEXT PRIMARY KEY, session_id TEXT NOT NULL, user_id TEXT NOT NULL,
            revoked INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS _auth_flow_states (
            code_digest TEXT PRIMARY KEY, user_id TEXT NOT NULL, code_challenge TEXT NOT NULL,
            method TEXT NOT NULL, type TEXT NOT NULL, created_ms INTEGER NOT NULL);
    )");
    // Stores made before tokens knew their parent and when they were rotated.
    QStringList columns;
    // SQLite's ALTER TABLE has no IF NOT EXISTS for columns, and adding one twice is an error, so
    // the present columns are read first. The CREATE text above lacks these columns, which means a
    // fresh store gets them here too.
    for (const json &c : m_store.query("PRAGMA table_info(_auth_refresh_tokens)"))
        columns << QString::fromStdString(c.value("name", std::string()));
    if (!columns.contains("revoked_ms")) m_store.execScript("ALTER TABLE _auth_refresh_tokens ADD COLUMN revoked_ms INTEGER");
    if (!columns.contains("child_sealed")) m_store.execScript("ALTER TABLE _auth_refresh_tokens ADD COLUMN child_sealed TEXT");
    // An e-mail change waits for its confirmation.
    QStringList userColumns;
    for (const json &c : m_store.query("PRAGMA table_info(_auth_users)"))
        userColumns << QString::fromStdString(c.value("name", std::string()));
    if (!userColumns.contains("email_change"))
        m_store.execScript("ALTER TABLE _auth_users ADD COLUMN email_change TEXT; "
                           "ALTER TABLE _auth_users ADD COLUMN email_change_token TEXT; "
                           "ALTER TABLE _auth_users ADD COLUMN email_change_sent_at TEXT");
}

// Computed once, on first use, and shared: a function-local static is initialized by one thread
// even if several hash jobs arrive together. Verifying against it costs a full derivation, where
// an empty stored hash would return at once and show by its speed that there is no such account.
const QString &AuthService::decoyHash() {
    static const QString hash = hashPassword(QStringLiteral("no one's password"));
    return hash;
}

// An empty result lets the request go on; a response means it is refused. Sign-in, sign-up and
// recovery share their counts, since the keys hold just the address or the e-mail, and successful
// attempts count as well. Other grant types, such as refresh_token, pass without a count.
std::optional<HttpResponse> AuthService::admit(const RecordedRequest &req, const QString &path) {
    if (!m_rateLimits.enabled || req.method != "POST") return std::nullopt;
    const bool limited = (path == "/token" && queryValue(req, "grant_type") == "password") || path == "/signup" ||
                         path == "/recover";
    if (!limited) return std::nullopt;
    const json body = parseJsonLimited(req.body);
    const QString email = body.is_object() ? str(body, "email").trimmed().toLower() : QString();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 since = now - qint64(m_rateLimits.windowSeconds) * 1000;
    // Drops the times outside the window before handing out the list, so its size can be compared
    // directly with a limit. With windowSeconds 60, an attempt at second 0 is gone at second 60,
    // since t <= since holds for it.
    auto recent = [&](const QString &key) -> QList<qint64> & {
        QList<qint64> &times = m_attempts[key];
        times.removeIf([since](qint64 t) { return t <= since; });
        return times;
    };
    QList<qint64> &byAddress = recent("address:" + req.remoteAddress);
    QList<qint64> *byEmail = email.isEmpty() ? nullptr : &recent("email:" + email);
    if (byAddress.size() >= m_rateLimits.perAddress || (byEmail && byEmail->size() >= m_rateLimits.perEmail))
        return authError(req, 429, "over_request_rate_limit", "Request rate limit reached");
    // Reached just when both counts have room. A refused request is not recorded, so further tries
    // do not prolong the wait: with perEmail 2 and a window of 60 seconds, attempts at 0 and 10
    // block one at 20, and at 60 the next is admitted.
    byAddress.append(now);
    if (byEmail) byEmail->append(now);
    return std::nullopt;
}

// Splits the slow password work from the rest: the store is read here, and the returned job holds
// copies and touches neither m_store nor this object, so it may run on another thread. Its result
// goes to handle() as hashed. An empty result means no work was prepared; handle() then derives
// what it needs or reports the error.
std::optional<AuthService::HashJob> AuthService::hashJob(const RecordedRequest &req, const QString &path) {
    if (req.body.trimmed().isEmpty()) return std::nullopt;
    const json body = parseJsonLimited(req.body);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    const QString password = str(body, "password");
    if (req.method == "POST" && path == "/token" && queryValue(req, "grant_type") == "password") {
        // The stored hash travels with the result, because the account can change before handle()
        // runs; tokenPassword compares it with the hash it then finds.
        const auto user = userByEmail(str(body, "email"));
        const QString stored = user && (*user)["password_hash"].is_string()
                                   ? QString::fromStdString((*user)["password_hash"].get<std::string>())
                                   : QString();
        // An unknown address costs what a known one costs.
        return HashJob([password, stored] {
            HashResult r;
            r.storedHash = stored;
            const bool ok = verifyPassword(password, stored.isEmpty() ? decoyHash() : stored);
            // Matching the decoy must not sign anyone in, so an account without a stored hash is
            // never verified, whatever the password.
            r.verified = ok && !stored.isEmpty();
            return r;
        });
    }
    if (req.method == "POST" && path == "/signup") {
        if (password.size() < kMinPasswordLength) return std::nullopt;
        return HashJob([password] {
            HashResult r;
            r.newHash = hashPassword(password);
            return r;
        });
    }
    if (req.method == "PUT" && path == "/user" && body.contains("password")) {
        if (password.size() < kMinPasswordLength) return std::nullopt;
        // The caller's present hash, for the "same password" answer.
        QString stored;
        const QByteArray auth = req.header("authorization");
        // mid(7) skips the Bearer prefix. A failed check merely leaves stored empty:
        // requireSession repeats it in handle() and gives the proper error.
        const TokenCheck check = checkAccessToken(auth.mid(7).trimmed());
        if (check.result == TokenCheck::Ok) {
            const json row = userRow(QString::fromStdString(check.claims.value("sub", std::string())));
            if (row.is_object() && row["password_hash"].is_string())
                stored = QString::fromStdString(row["password_hash"].get<std::string>());
        }
        return HashJob([password, stored] {
            HashResult r;
            r.storedHash = stored;
            r.verified = !stored.isEmpty() && verifyPassword(password, stored);
            r.newHash = hashPassword(password);
            return r;
        });
    }
    return std::nullopt;
}

// The result has four parts split by $, such as pbkdf2-sha256$20000$salt$key, with a 24-character
// salt (16 bytes) and a 44-character key (32 bytes) in Base64. That alphabet has no $, so
// verifyPassword can split on it. A fresh salt makes two hashes of one password differ, so they
// cannot be compared as text.
QString AuthService::hashPassword(const QString &password) {
    const QByteArray salt = randomBytes(16);
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                              kPbkdf2Iterations, 32);
    return QString("pbkdf2-sha256$%1$%2$%3")
        .arg(kPbkdf2Iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool AuthService::verifyPassword(const QString &password, const QString &stored) {
    const QStringList parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
    const int iterations = parts[1].toInt();
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // toInt gives 0 for text that is no number. An empty expected key must be refused too: it
    // would ask for a key of length 0, and constantTimeEquals holds two empty arrays equal.
    if (iterations <= 0 || expected.isEmpty()) return false;
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                              iterations, expected.size());
    return constantTimeEquals(key, expected);
}

// Makes an account that is already confirmed and returns its id; signup clears the confirmation
// afterwards when a mail has to be answered first. An empty id gets a new UUID, and an empty
// passwordHash means the hash is derived from password here, on the calling thread. Metadata that
// is no object is stored as an empty one.
QString AuthService::createUser(const QString &email, const QString &password, const json &metadata, const QString &id,
                               const QString &passwordHash) {
    if (userByEmail(email)) throw authErr(422, "user_already_exists", "User already registered");
    const QString uid = id.isEmpty() ? Store::newUuid() : id;
    const QString now = Store::nowText();
    m_store.exec("INSERT INTO _auth_users (id, email, password_hash, user_metadata, app_metadata, email_confirmed_at, "
                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                 {uid, email.toLower(), passwordHash.isEmpty() ? hashPassword(password) : passwordHash,
                  QString::fromStdString((metadata.is_object() ? metadata : json::object()).dump()),
                  QString(R"({"provider":"email","providers":["email"]})"), now, now, now});
    return uid;
}

json AuthService::userRow(const QString &userId) {
    const auto rows = m_store.query("SELECT * FROM _auth_users WHERE id = ?", {userId});
    return rows.isEmpty() ? json() : rows.first();
}

std::optional<json> AuthService::userByEmail(const QString &email) {
    const auto rows = m_store.query("SELECT * FROM _auth_users WHERE email = ?", {email.toLower()});
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

// Gives null for an unknown id. Unset times are left out rather than sent as null, so an
// unconfirmed account shows by its missing email_confirmed_at.
json AuthService::userJson(const QString &userId) {
    const json row = userRow(userId);
    if (row.is_null()) return nullptr;
    auto text = [&](const char *k) { return row[k].is_null() ? json() : row[k]; };
    json user = json::object();
    user["id"] = row["id"];
    user["aud"] = "authenticated";
    user["role"] = "authenticated";
    user["email"] = row["email"].is_null() ? json("") : row["email"];
    if (!text("email_confirmed_at").is_null()) user["email_confirmed_at"] = row["email_confirmed_at"];
    user["phone"] = "";
    if (!text("confirmation_sent_at").is_null()) user["confirmation_sent_at"] = row["confirmation_sent_at"];
    if (!text("email_confirmed_at").is_null()) user["confirmed_at"] = row["email_confirmed_at"];
    if (!text("recovery_sent_at").is_null()) user["recovery_sent_at"] = row["recovery_sent_at"];
    if (row.contains("email_change") && row["email_change"].is_string()) {
        user["new_email"] = row["email_change"];
        user["email_change_sent_at"] = row["email_change_sent_at"];
    }
    if (!text("last_sign_in_at").is_null()) user["last_sign_in_at"] = row["last_sign_in_at"];
    user["app_metadata"] = json::parse(row["app_metadata"].get<std::string>(), nullptr, false);
    user["user_metadata"] = json::parse(row["user_metadata"].get<std::string>(), nullptr, false);
    json identityData = {{"email", row["email"]},
                         {"email_verified", !text("email_confirmed_at").is_null()},
                         {"phone_verified", false},
                         {"sub", row["id"]}};
    user["identities"] = json::array({json{{"identity_id", row["id"]},
                                           {"id", row["id"]},
                                           {"user_id", row["id"]},
                                           {"identity_data", identityData},
                                           {"provider", "email"},
                                           {"last_sign_in_at", text("last_sign_in_at")},
                                           {"created_at", row["created_at"]},
                                           {"updated_at", row["updated_at"]},
                                           {"email", row["email"]}}});
    user["created_at"] = row["created_at"];
    user["updated_at"] = row["updated_at"];
    user["is_anonymous"] = false;
    return user;
}

QString AuthService::issueRefreshToken(const QString &userId, const QString &sessionId) {
    const QString token = randomToken(24);
    m_store.exec("INSERT INTO _auth_refresh_tokens (token_digest, session_id, user_id, created_at) VALUES (?, ?, ?, ?)",
                 {tokenDigest(token), sessionId, userId, Store::nowText()});
    return token;
}

// Signs a new access token and wraps it with the refresh token passed in; it writes nothing to the
// store. The claims are a snapshot: changed metadata or a new e-mail reaches them with the next
// refresh. The user must exist, as fields of userJson are read without a test; tokenRefresh and
// tokenPkce check userRow beforehand.
json AuthService::sessionJson(const QString &userId, const QString &sessionId, const QString &refreshToken,
                              const QString &method) {
    const json user = userJson(userId);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 exp = now + m_lifetime;
    json claims = json::object();
    claims["iss"] = m_issuer.toStdString();
    claims["sub"] = userId.toStdString();
    claims["aud"] = "authenticated";
    claims["exp"] = exp;
    claims["iat"] = now;
    claims["email"] = user["email"];
    claims["phone"] = "";
    claims["app_metadata"] = user["app_metadata"];
    claims["user_metadata"] = user["user_metadata"];
    claims["role"] = "authenticated";
    claims["aal"] = "aal1";
    claims["amr"] = json::array({json{{"method", method.toStdString()}, {"timestamp", now}}});
    claims["session_id"] = sessionId.toStdString();
    claims["is_anonymous"] = false;
    json session = json::object();
    session["access_token"] = jwt::sign(claims, m_secret).toStdString();
    session["token_type"] = "bearer";
    session["expires_in"] = m_lifetime;
    session["expires_at"] = exp;
    session["refresh_token"] = refreshToken.toStdString();
    session["user"] = user;
    return session;
}

// The session row has to be there before the token is used, because checkAccessToken asks for it.
// last_sign_in_at is written before sessionJson reads the user, so the answer already shows this
// sign-in. A refresh does not come through here and leaves that time as it was.
json AuthService::createSession(const QString &userId, const QString &method) {
    const QString sessionId = Store::newUuid();
    const QString now = Store::nowText();
    m_store.exec("INSERT INTO _auth_sessions (id, user_id, created_at) VALUES (?, ?, ?)", {sessionId, userId, now});
    m_store.exec("UPDATE _auth_users SET last_sign_in_at = ? WHERE id = ?", {now, userId});
    return sessionJson(userId, sessionId, issueRefreshToken(userId, sessionId), method);
}

// Translates the JWT result and, for a token that is otherwise good, asks the store for its
// session. The claims are returned with the result; requireSession uses them to tell a missing
// session_id from one whose session is gone, as both give SessionEnded.
AuthService::TokenCheck AuthService::checkAccessToken(const QByteArray &token) const {
    TokenCheck check;
    switch (jwt::verify(token, m_secret, QDateTime::currentSecsSinceEpoch(), &check.claims)) {
    case jwt::Check::Ok: check.result = TokenCheck::Ok; break;
    case jwt::Check::Malformed: check.result = TokenCheck::Malformed; break;
    case jwt::Check::BadSignature: check.result = TokenCheck::BadSignature; break;
    case jwt::Check::Expired: check.result = TokenCheck::Expired; break;
    }
    // A token of a session that was signed out (or of no session) is no longer good.
    if (check.result == TokenCheck::Ok) {
        const auto sid = check.claims.find("session_id");
        if (sid == check.claims.end() || !sid->is_string() ||
            m_store.query("SELECT id FROM _auth_sessions WHERE id = ?", {QString::fromStdString(sid->get<std::string>())})
                .isEmpty())
            check.result = TokenCheck::SessionEnded;
    }
    return check;
}

// hashed may be null; the endpoint methods then derive passwords themselves. An absent body counts
// as an empty object, and anything else must be a JSON object, so the methods can look up keys
// without testing the type. A known path with a wrong method falls through to the same 404 as an
// unknown path.
HttpResponse AuthService::handle(const RecordedRequest &req, const QString &path, const HashResult *hashed) {
    try {
        json body = json::object();
        if (!req.body.trimmed().isEmpty()) {
            body = parseJsonLimited(req.body);
            if (body.is_discarded() || !body.is_object())
                throw authErr(400, "bad_json", "Could not parse request body as JSON");
        }
        if (path == "/token" && req.method == "POST") {
            const QString grant = queryValue(req, "grant_type");
            if (grant == "password") return tokenPassword(body, hashed);
            if (grant == "refresh_token") return tokenRefresh(body);
            if (grant == "pkce") return tokenPkce(body);
            throw authErr(400, "validation_failed", "unsupported_grant_type");
        }
        if (path == "/signup" && req.method == "POST") return signup(req, body, hashed);
        if (path == "/verify" && req.method == "GET") return verify(req);
        if (path == "/recover" && req.method == "POST") return recover(req, body);
        if (path == "/user" && (req.method == "GET" || req.method == "PUT")) return user(req, body, hashed);
        if (path == "/logout" && req.method == "POST") return logout(req);
        if (path == "/health" && req.method == "GET")
            return HttpResponse::json(200, {{"version", "kestrin-standin"}, {"name", "GoTrue"},
                                            {"description", "Local stand-in of the sign-in service"}});
        if (path == "/settings" && req.method == "GET")
            return HttpResponse::json(200, {{"external", {{"email", true}, {"phone", false}}},
                                            {"disable_signup", false},
                                            {"mailer_autoconfirm", m_autoConfirm}});
        throw authErr(404, "not_found", "Not Found");
    } catch (const StandinError &e) {
        return authError(req, e.status, e.code, e.message, e.details);
    }
}

HttpResponse AuthService::tokenPassword(const json &body, const HashResult *hashed) {
    const QString email = str(body, "email");
    const QString password = str(body, "password");
    if (!str(body, "phone").isEmpty() && !email.isEmpty())
        throw authErr(400, "validation_failed", "Only an email address or phone number should be provided on login.");
    if (email.isEmpty() && str(body, "phone").isEmpty())
        throw authErr(400, "validation_failed", "missing email or phone");
    const auto user = userByEmail(email);
    const QString stored = user && (*user)["password_hash"].is_string()
                               ? QString::fromStdString((*user)["password_hash"].get<std::string>())
                               : QString();
    // Checked off the event loop when the server could (`hashed`); an unknown
    // address costs as much as a known one.
    const bool verified = hashed ? hashed->verified && !stored.isEmpty() && hashed->storedHash == stored
                                 : verifyPassword(password, stored.isEmpty() ? decoyHash() : stored) && !stored.isEmpty();
    // An unknown address and a wrong password get one and the same answer. A result in hashed
    // counts just if it was made against the hash stored now: if the password changed between job
    // and answer, the sign-in is refused, not checked again.
    if (!user || !verified) throw authErr(400, "invalid_credentials", "Invalid login credentials");
    // Tested after the password, so that knowing an address alone does not reveal that its account
    // is unconfirmed.
    if ((*user)["email_confirmed_at"].is_null()) throw authErr(400, "email_not_confirmed", "Email not confirmed");
    return HttpResponse::json(200, createSession(QString::fromStdString((*user)["id"].get<std::string>()), "password"));
}

// Swaps a refresh token for a successor in the same session. Example: A gives B. A again within
// m_reuseInterval seconds gives B again as long as B is unused. Once B has given C, presenting A
// revokes C and the other tokens of the session.
HttpResponse AuthService::tokenRefresh(const json &body) {
    const QString token = str(body, "refresh_token");
    if (token.isEmpty()) throw authErr(400, "validation_failed", "Refresh token is not valid");
    const auto rows = m_store.query("SELECT * FROM _auth_refresh_tokens WHERE token_digest = ?", {tokenDigest(token)});
    if (rows.isEmpty()) throw authErr(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    const json row = rows.first();
    const QString sessionId = QString::fromStdString(row["session_id"].get<std::string>());
    const QString userId = QString::fromStdString(row["user_id"].get<std::string>());
    const auto sessionExists = [&] {
        return !m_store.query("SELECT id FROM _auth_sessions WHERE id = ?", {sessionId}).isEmpty();
    };
    if (row["revoked"].get<qint64>() != 0) {
        // The token rotated a moment ago, and its successor is still the
        // session's active one: the client lost the answer, so it gets the
        // same session again.
        const qint64 revokedMs = row.value("revoked_ms", json()).is_number() ? row["revoked_ms"].get<qint64>() : 0;
        const QString sealed = row.value("child_sealed", json()).is_string()
                                   ? QString::fromStdString(row["child_sealed"].get<std::string>())
                                   : QString();
        // Strictly less: with m_reuseInterval 10, a retry 9999 ms after the rotation can get the
        // successor and one at 10000 ms cannot. An interval of 0 turns such retries off.
        if (revokedMs > 0 && !sealed.isEmpty() &&
            QDateTime::currentMSecsSinceEpoch() - revokedMs < qint64(m_reuseInterval) * 1000) {
            const QString successor = unsealSuccessor(token, sealed);
            // revoked = 0 shows that the successor has not been used itself, since its own
            // rotation would have set the mark.
            const auto active = m_store.query(
                "SELECT token_digest FROM _auth_refresh_tokens WHERE token_digest = ? AND session_id = ? AND revoked = 0",
                {tokenDigest(successor), sessionId});
            if (!active.isEmpty() && sessionExists() && !userRow(userId).is_null())
                return HttpResponse::json(200, sessionJson(userId, sessionId, successor, "token_refresh"));
        }
        // Any other reuse of a rotated token revokes the whole session.
        m_store.exec("UPDATE _auth_refresh_tokens SET revoked = 1 WHERE session_id = ?", {sessionId});
        throw authErr(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
    }
    if (!sessionExists()) throw authErr(400, "session_not_found", "Invalid Refresh Token: Session Not Found");
    if (userRow(userId).is_null()) throw authErr(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    // The successor is made before the old token is marked, because its plain text is needed for
    // sealing. The parent's row then holds its own digest and the sealed successor, neither of
    // which works as a token.
    const QString successor = issueRefreshToken(userId, sessionId);
    m_store.exec("UPDATE _auth_refresh_tokens SET revoked = 1, revoked_ms = ?, child_sealed = ? WHERE token_digest = ?",
                 {QDateTime::currentMSecsSinceEpoch(), sealSuccessor(token, successor), tokenDigest(token)});
    return HttpResponse::json(200, sessionJson(userId, sessionId, successor, "token_refresh"));
}

// Saves a PKCE challenge and returns the one-time code that tokenPkce redeems. A request with
// neither challenge nor method gets an empty code and no row; one without the other is an error.
QString AuthService::startFlow(const QString &userId, const QString &email, const json &body, const QString &type) {
    const QString challenge = str(body, "code_challenge");
    QString method = str(body, "code_challenge_method").toLower();
    if (challenge.isEmpty() && method.isEmpty()) return {};
    if (challenge.isEmpty() || method.isEmpty())
        throw authErr(400, "validation_failed", "PKCE flow requires code_challenge_method and code_challenge");
    static const QRegularExpression charset("^[a-zA-Z._~0-9-]+$");
    // 43 is the length of a SHA-256 challenge: 32 bytes are 256 bits, which at 6 bits a character
    // make 42.7, rounded up. A wrong character gives the same message as a wrong length.
    if (challenge.size() < 43 || challenge.size() > 128 || !charset.match(challenge).hasMatch())
        throw authErr(400, "validation_failed", "code challenge has to be between 43 and 128 characters");
    if (method != "s256" && method != "plain")
        throw authErr(400, "validation_failed", "code challenge method not supported");
    const QString code = Store::newUuid();
    m_store.exec("INSERT INTO _auth_flow_states (code_digest, user_id, code_challenge, method, type, created_ms) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 {tokenDigest(code), userId, challenge, method, type, QDateTime::currentMSecsSinceEpoch()});
    Q_UNUSED(email);
    return code;
}

// Ties the code to whoever started the flow: the verifier, hashed for s256 or as it is for plain,
// has to equal the challenge saved by startFlow.
HttpResponse AuthService::tokenPkce(const json &body) {
    const QString code = str(body, "auth_code");
    const QString verifier = str(body, "code_verifier");
    if (code.isEmpty() || verifier.isEmpty())
        throw authErr(400, "validation_failed", "invalid request: both auth code and code verifier should be non-empty");
    const auto rows = m_store.query("SELECT * FROM _auth_flow_states WHERE code_digest = ?", {tokenDigest(code)});
    if (rows.isEmpty()) throw authErr(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
    const json flow = rows.first();
    // Expired rows are removed when someone presents them. The age may equal the lifetime: with
    // m_flowLifetime 300, 300000 ms passes and 300001 ms does not.
    if (QDateTime::currentMSecsSinceEpoch() - flow["created_ms"].get<qint64>() > qint64(m_flowLifetime) * 1000) {
        m_store.exec("DELETE FROM _auth_flow_states WHERE code_digest = ?", {tokenDigest(code)});
        throw authErr(422, "flow_state_expired", "invalid flow state, flow state has expired");
    }
    const QString method = QString::fromStdString(flow["method"].get<std::string>());
    const QString challenge = QString::fromStdString(flow["code_challenge"].get<std::string>());
    const QString computed =
        method == "s256"
            ? QString::fromLatin1(jwt::base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)))
            : verifier;
    // A mismatch leaves the row in place, so the client with the right verifier can still redeem
    // the code.
    if (!constantTimeEquals(computed.toLatin1(), challenge.toLatin1()))
        throw authErr(400, "bad_code_verifier", "code challenge does not match previously saved code verifier");
    m_store.exec("DELETE FROM _auth_flow_states WHERE code_digest = ?", {tokenDigest(code)});
    const QString userId = QString::fromStdString(flow["user_id"].get<std::string>());
    if (userRow(userId).is_null()) throw authErr(404, "user_not_found", "User not found");
    // Having the code shows that the mail arrived, so a sign-up flow confirms the address.
    // coalesce keeps an earlier confirmation time.
    if (flow["type"].get<std::string>() == "signup")
        m_store.exec("UPDATE _auth_users SET email_confirmed_at = coalesce(email_confirmed_at, ?) WHERE id = ?",
                     {Store::nowText(), userId});
    return HttpResponse::json(200, createSession(userId, flow["type"].get<std::string>() == "recovery" ? "otp" : "email/signup"));
}

// With auto-confirm the answer for a new account is a session. Without it the answer is the bare
// user, and the code, if the client asked for PKCE, waits in m_sentEmails until tokenPkce redeems
// it.
HttpResponse AuthService::signup(const RecordedRequest &req, const json &body, const HashResult *hashed) {
    const QString email = str(body, "email").trimmed();
    const QString password = str(body, "password");
    if (email.isEmpty()) throw authErr(400, "validation_failed", "To signup, please provide your email");
    if (!validEmail(email)) throw authErr(400, "email_address_invalid", "Unable to validate email address: invalid format");
    if (password.isEmpty()) throw authErr(400, "validation_failed", "Signup requires a valid password");
    if (password.size() < kMinPasswordLength)
        throw authErr(422, "weak_password", QString("Password should be at least %1 characters.").arg(kMinPasswordLength),
                      json{{"weak_password", {{"reasons", json::array({"length"})}}}});
    const json metadata = body.contains("data") && body["data"].is_object() ? body["data"] : json::object();
    if (const auto existing = userByEmail(email)) {
        if (m_autoConfirm) throw authErr(422, "user_already_exists", "User already registered");
        // Confirmation on: answer a look-alike user so addresses cannot be probed.
        json fake = userJson(QString::fromStdString((*existing)["id"].get<std::string>()));
        fake["id"] = Store::newUuid().toStdString();
        fake["identities"] = json::array();
        fake.erase("confirmed_at");
        fake.erase("email_confirmed_at");
        fake.erase("last_sign_in_at");
        return HttpResponse::json(200, fake);
    }
    const QString userId = createUser(email, password, metadata, {}, hashed ? hashed->newHash : QString());
    if (m_autoConfirm) return HttpResponse::json(200, createSession(userId, "password"));
    // createUser marks the account confirmed, so the mark is taken back here; tokenPassword
    // refuses the account until email_confirmed_at is set again.
    m_store.exec("UPDATE _auth_users SET email_confirmed_at = NULL, confirmation_sent_at = ? WHERE id = ?",
                 {Store::nowText(), userId});
    const QString code = startFlow(userId, email, body, "signup");
    m_sentEmails.append(SentEmail{email.toLower(), "signup", code, redirectTo(req), {}});
    return HttpResponse::json(200, userJson(userId));
}

HttpResponse AuthService::recover(const RecordedRequest &req, const json &body) {
    const QString email = str(body, "email").trimmed();
    if (email.isEmpty()) throw authErr(400, "validation_failed", "Password recovery requires an email");
    if (!validEmail(email)) throw authErr(400, "email_address_invalid", "Unable to validate email address: invalid format");
    m_recoveryRequests.append(email);
    // An unknown address skips this block and still gets 200 with an empty object.
    if (const auto user = userByEmail(email)) {
        const QString userId = QString::fromStdString((*user)["id"].get<std::string>());
        const QString code = startFlow(userId, email, body, "recovery");
        m_store.exec("UPDATE _auth_users SET recovery_sent_at = ? WHERE id = ?", {Store::nowText(), userId});
        m_sentEmails.append(SentEmail{email.toLower(), "recovery", code, redirectTo(req), {}});
    }
    return HttpResponse::json(200, json::object());
}

// Returns the claims of a live session or throws, with an error that tells expired, ended and
// badly signed tokens apart. user() and logout() index sub and session_id in the result without
// looking, which the check for both claims further down makes possible.
json AuthService::requireSession(const RecordedRequest &req) {
    const QByteArray auth = req.header("authorization");
    if (!auth.startsWith("Bearer ") && !auth.startsWith("bearer "))
        throw authErr(401, "no_authorization", "This endpoint requires a valid Bearer token");
    const TokenCheck check = checkAccessToken(auth.mid(7).trimmed());
    if (check.result == TokenCheck::Expired)
        throw authErr(403, "bad_jwt", "invalid JWT: unable to parse or verify signature, token has invalid claims: token is expired");
    if (check.result == TokenCheck::SessionEnded && check.claims.contains("session_id"))
        throw authErr(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    if (check.result == TokenCheck::SessionEnded)
        throw authErr(403, "bad_jwt", "invalid JWT: unable to parse or verify signature, token has invalid claims");
    if (check.result != TokenCheck::Ok)
        throw authErr(403, "bad_jwt", "invalid JWT: unable to parse or verify signature, signature is invalid");
    if (!check.claims.contains("sub") || !check.claims.contains("session_id"))
        throw authErr(403, "bad_jwt", "invalid JWT: unable to parse or verify signature, token has invalid claims");
    const QString sessionId = QString::fromStdString(check.claims.value("session_id", std::string()));
    if (m_store.query("SELECT id FROM _auth_sessions WHERE id = ?", {sessionId}).isEmpty())
        throw authErr(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    return check.claims;
}

HttpResponse AuthService::user(const RecordedRequest &req, const json &body, const HashResult *hashed) {
    const json claims = requireSession(req);
    const QString userId = QString::fromStdString(claims["sub"].get<std::string>());
    const json row = userRow(userId);
    if (row.is_null()) throw authErr(404, "user_not_found", "User from sub claim in JWT does not exist");
    if (req.method == "PUT") {
        if (body.contains("app_metadata")) throw authErr(403, "not_admin", "User not allowed");
        const QString now = Store::nowText();
        if (body.contains("password")) {
            const QString password = str(body, "password");
            if (password.size() < kMinPasswordLength)
                throw authErr(422, "weak_password", QString("Password should be at least %1 characters.").arg(kMinPasswordLength),
                              json{{"weak_password", {{"reasons", json::array({"length"})}}}});
            const QString stored = row["password_hash"].is_string()
                                       ? QString::fromStdString(row["password_hash"].get<std::string>())
                                       : QString();
            // If the job compared against the hash that is still stored, its verdict is taken,
            // else the comparison is done now. Unlike in tokenPassword, a stale result leads to a
            // new check instead of a refusal.
            const bool same = hashed && hashed->storedHash == stored ? hashed->verified
                                                                     : !stored.isEmpty() && verifyPassword(password, stored);
            if (same) throw authErr(422, "same_password", "New password should be different from the old password.");
            m_store.exec("UPDATE _auth_users SET password_hash = ?, updated_at = ? WHERE id = ?",
                         {hashed && !hashed->newHash.isEmpty() ? hashed->newHash : hashPassword(password), now, userId});
        }
        if (body.contains("data") && body["data"].is_object()) {
            json meta = json::parse(row["user_metadata"].get<std::string>(), nullptr, false);
            if (!meta.is_object()) meta = json::object();
            // Merges at the top level: null removes a key, any other value replaces it whole.
            // Stored {a:1, b:2} with data {a:null, c:3} becomes {b:2, c:3}; nested objects are not
            // merged.
            for (auto it = body["data"].begin(); it != body["data"].end(); ++it) {
                if (it.value().is_null()) meta.erase(it.key());
                else meta[it.key()] = it.value();
            }
            m_store.exec("UPDATE _auth_users SET user_metadata = ?, updated_at = ? WHERE id = ?",
                         {QString::fromStdString(meta.dump()), now, userId});
        }
        if (body.contains("email")) {
            const QString email = str(body, "email").trimmed();
            if (!validEmail(email)) throw authErr(400, "email_address_invalid", "Unable to validate email address: invalid format");
            const auto other = userByEmail(email);
            if (other && (*other)["id"].get<std::string>() != userId.toStdString())
                throw authErr(422, "email_exists", "A user with this email address has already been registered");
            // The new address is only taken once its owner follows the link
            // sent to it; until then the account keeps its old one.
            if (email.compare(QString::fromStdString(row["email"].is_string() ? row["email"].get<std::string>() : ""),
                              Qt::CaseInsensitive) != 0) {
                // Reached for a really different address; a change of case alone starts nothing.
                // There is one set of columns per account, so a second request overwrites the
                // first, whose link stops working.
                const QString token = randomToken(24);
                m_store.exec("UPDATE _auth_users SET email_change = ?, email_change_token = ?, email_change_sent_at = ?, "
                             "updated_at = ? WHERE id = ?",
                             {email.toLower(), tokenDigest(token), now, now, userId});
                QString link = m_issuer + "/verify?token=" + token + "&type=email_change";
                // The target is encoded because it may hold & or = of its own, which would split
                // the link's query; redirectTo decodes it again in verify().
                if (!redirectTo(req).isEmpty())
                    link += "&redirect_to=" + QString::fromLatin1(QUrl::toPercentEncoding(redirectTo(req)));
                m_sentEmails.append(SentEmail{email.toLower(), "email_change", token, redirectTo(req), link});
                qInfo("auth: confirm the change of e-mail address to %s at %s", qPrintable(email.toLower()), qPrintable(link));
            }
        }
    }
    return HttpResponse::json(200, userJson(userId));
}

// The link of an e-mail change: takes the new address (if still free).
HttpResponse AuthService::verify(const RecordedRequest &req) {
    const QString token = queryValue(req, "token");
    if (queryValue(req, "type") != "email_change" || token.isEmpty())
        throw authErr(403, "otp_expired", "Email link is invalid or has expired");
    // The column holds a digest, so the token from the link is hashed for the lookup. After a
    // change it is NULL, and the same link finds nothing.
    const auto rows = m_store.query("SELECT id, email_change FROM _auth_users WHERE email_change_token = ?", {tokenDigest(token)});
    if (rows.isEmpty() || !rows.first()["email_change"].is_string())
        throw authErr(403, "otp_expired", "Email link is invalid or has expired");
    const QString userId = QString::fromStdString(rows.first()["id"].get<std::string>());
    const QString email = QString::fromStdString(rows.first()["email_change"].get<std::string>());
    // Asked a second time, since another account may have taken the address between the request
    // and the click; without this the UNIQUE column would make the update fail.
    if (const auto other = userByEmail(email); other && (*other)["id"].get<std::string>() != userId.toStdString())
        throw authErr(422, "email_exists", "A user with this email address has already been registered");
    const QString now = Store::nowText();
    m_store.exec("UPDATE _auth_users SET email = ?, email_change = NULL, email_change_token = NULL, "
                 "email_change_sent_at = NULL, updated_at = ? WHERE id = ?",
                 {email, now, userId});
    const QString to = redirectTo(req);
    if (!to.isEmpty()) {
        HttpResponse r;
        // 303 makes the browser fetch the target with GET. The message travels in the fragment,
        // which stays in the browser and is not sent to the target's server.
        r.status = 303;
        r.setHeader("Location", (to + "#message=" + QUrl::toPercentEncoding("Email address changed")).toUtf8());
        return r;
    }
    return HttpResponse::json(200, userJson(userId));
}

// For a user with sessions A, B and C who calls from A, local ends A, others ends B and C, and
// global ends all three; no scope means global.
HttpResponse AuthService::logout(const RecordedRequest &req) {
    QString scope = queryValue(req, "scope");
    if (scope.isEmpty()) scope = "global";
    if (scope != "global" && scope != "local" && scope != "others")
        throw authErr(400, "validation_failed", "Unsupported logout scope \"" + scope + "\"");
    const json claims = requireSession(req);
    const QString userId = QString::fromStdString(claims["sub"].get<std::string>());
    const QString sessionId = QString::fromStdString(claims["session_id"].get<std::string>());
    // Just the fixed conditions below go into the SQL text; ids are bound as parameters. The same
    // condition and params serve both deletes, so its columns must be those of _auth_sessions.
    QString where;
    QVariantList params;
    if (scope == "local") {
        where = "id = ?";
        params = {sessionId};
    } else if (scope == "global") {
        where = "user_id = ?";
        params = {userId};
    } else {
        where = "user_id = ? AND id <> ?";
        params = {userId, sessionId};
    }
    // Refresh tokens go first, because the subquery finds them through the session rows that the
    // next statement deletes.
    m_store.exec("DELETE FROM _auth_refresh_tokens WHERE session_id IN (SELECT id FROM _auth_sessions WHERE " + where + ")",
                 params);
    m_store.exec("DELETE FROM _auth_sessions WHERE " + where, params);
    HttpResponse resp;
    resp.status = 204;
    return resp;
}

} // namespace kestrin::standin
