// The `photos` edge function: stores uploaded photos and avatars and answers
// signed URLs that this server serves itself:
//   POST {action: upload | url | avatar_upload | avatar_url, user_token, ...}
//   GET  /functions/v1/photos/object/<key>?expires=<epoch>&sig=<hmac>&apikey=<key>
// Every POST needs a valid user_token (the caller's access token).

#include "procedures/procedures.h"

#include "auth/jwt.h"
#include "rights/row_rights.h"
#include "standin_server.h"
#include "store.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace kestrin::standin {

using json = nlohmann::ordered_json;

namespace {

// Keeps pictures as base64 rows in storage_objects and hands them out through links that carry
// their own proof. A POST is tied to a user by its token and passes the checks of its action
// before anything is stored or a link is signed. The two url actions end in a link, and a GET with
// that link is answered from its signature and expiry alone, without a token. The rights helpers
// work for whoever the store currently runs for, so a CallerScope has to stand before they are
// asked. A link lives for the 3600 seconds set here.
constexpr qint64 kSignedUrlSeconds = 3600;
// Both the signer and the GET branch use this prefix: one puts the key after it, the other cuts it
// off again to get the key back.
const QString kObjectPath = QStringLiteral("/functions/v1/photos/object/");

// The picture types an upload may have, and the only types a stored object
// is served with: anything else (text/html, image/svg+xml with its scripts)
// would run as a page of this server's address.
const QStringList kPictureTypes = {QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/gif"),
                                   QStringLiteral("image/webp"), QStringLiteral("image/heic"), QStringLiteral("image/heif")};

// A content type as compared: lower case, without parameters.
QString bareType(const QString &contentType) { return contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower(); }

json failure(const char *message) { return json{{"success", false}, {"error", message}}; }

// An absent key, a null and a value that is not text all come back as an empty string, so callers
// test only isEmpty() and a wrong type is refused like a missing field.
QString text(const json &body, const char *key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// HMAC-SHA256 in hex over the key, a bar and the expiry, for example "photos/a/b.jpg|1700003600".
// The expiry is only a number, so the last bar splits the text in one way: digits cannot move from
// the key to the expiry and keep the same signature. Signing and checking both go through here, so
// a change of format ends the links already given out.
QByteArray signature(const QByteArray &secret, const QString &key, qint64 expires) {
    return QMessageAuthenticationCode::hash((key + '|' + QString::number(expires)).toUtf8(), secret,
                                            QCryptographicHash::Sha256)
        .toHex();
}

// Gives one entry for each active role row, so a school appears twice for someone with two roles
// there. That does no harm to contains(), which is what the avatar branch asks of it.
QStringList schoolsOf(Store &store, const QString &userId) {
    QStringList out;
    for (const auto &row : store.query("SELECT school_id FROM user_roles WHERE user_id = ? AND is_active = 1", {userId}))
        out << QString::fromStdString(row["school_id"].get<std::string>());
    return out;
}

// Whether a stored key belongs to what the caller may see: a photo or an
// announcement of their schools that names it, when it lies in that school's
// own folder (a row cannot lend another school's picture); their own or a
// visible person's avatar, a visible child's avatar. The store runs for the
// caller when this is asked.
bool keyVisible(Store &store, const QString &key) {
    // Each pattern asks for exactly 36 hex digits or hyphens and is anchored at both ends. A key
    // that misses both patterns is looked up as a photo or announcement picture instead.
    static const QRegularExpression userAvatar(QStringLiteral("^avatars/user/([0-9a-fA-F-]{36})\\.jpg$"));
    static const QRegularExpression childAvatar(QStringLiteral("^avatars/child/([0-9a-fA-F-]{36})\\.jpg$"));
    // The query only finds candidate rows; mayRead then applies the table's read rights to each,
    // and one readable row is enough. The table and condition become part of the SQL text, so they
    // must stay literals from this code, while values from the request go through params.
    auto visible = [&store, &key](const QString &table, const QString &where, const QVariantList &params,
                                  bool inSchoolFolder = false) {
        const Table *t = store.table(table);
        if (!t) return false;
        for (const auto &row : store.query(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where), params)) {
            // Skips the row instead of giving up, because a later row of the right school may name
            // the same key.
            if (inSchoolFolder && (!row["school_id"].is_string() ||
                                   !rights::storageKeyOfSchool(key, QString::fromStdString(row["school_id"].get<std::string>()))))
                continue;
            if (rights::mayRead(store, table, row)) return true;
        }
        return false;
    };
    // The caller's own avatar is allowed without looking at a profile row. Without a caller the
    // comparison is against an empty string, which a 36-character id never equals. Ids are lowered
    // first because the comparison is by exact text.
    if (const auto m = userAvatar.match(key); m.hasMatch())
        return m.captured(1).toLower() == store.caller().userId.value_or(QString()) ||
               visible(QStringLiteral("user_profiles"), QStringLiteral("id = ?"), {m.captured(1).toLower()});
    if (const auto m = childAvatar.match(key); m.hasMatch())
        return visible(QStringLiteral("children"), QStringLiteral("id = ?"), {m.captured(1).toLower()});
    // json_each unfolds the announcement's list of keys, so a row with photo_keys ["a", "b"] is
    // found for key "b". Both lookups also demand the school's folder.
    return visible(QStringLiteral("photos"), QStringLiteral("r2_key = ?"), {key}, true) ||
           visible(QStringLiteral("announcements"),
                   QStringLiteral("EXISTS (SELECT 1 FROM json_each(photo_keys) k WHERE k.value = ?)"), {key}, true);
}

bool storeObject(Store &store, const QString &key, const QString &contentType, const QString &base64) {
    // With the abort flag, one bad character makes the whole result empty instead of being
    // skipped, so broken input ends in false and nothing is written.
    const QByteArray bytes = QByteArray::fromBase64(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (base64.isEmpty() || bytes.isEmpty())
        return false;
    // Avatar keys stay the same for a person, so a second upload has to replace the first row. The
    // bytes are encoded anew, which gives the stored text one standard form whatever padding the
    // request used.
    store.exec("INSERT INTO storage_objects (key, content_type, data_base64) VALUES (?, ?, ?) "
               "ON CONFLICT(key) DO UPDATE SET content_type = excluded.content_type, "
               "data_base64 = excluded.data_base64",
               {key, contentType, QString::fromLatin1(bytes.toBase64())});
    return true;
}

} // namespace

void registerPhotosFunction(StandinServer &server) {
    StandinServer *self = &server;
    // The handler keeps a plain pointer to the server and needs it alive for as long as it can be
    // called. The GET branch comes first because a link is opened without a JSON body or
    // user_token.
    server.registerFunction("photos", [self](StandinContext &ctx, const json &body,
                                             const RecordedRequest &req) -> std::pair<int, json> {
        Store &store = ctx.store;
        // Links are signed with the same secret as the access tokens, so changing that secret also
        // ends every link given out before.
        const QByteArray secret = self->jwtSecret();
        const QString base = QStringLiteral("http://") + QString::fromUtf8(req.header("host"));

        // Call this only after the caller's right to the key is established, since the GET branch
        // does not ask again. Signed at 1700000000, a link carries expires=1700003600. The
        // signature covers the plain key, not its URL-encoded form.
        auto signedUrl = [&](const QString &key) {
            const qint64 expires = QDateTime::currentSecsSinceEpoch() + kSignedUrlSeconds;
            QUrl url(base + kObjectPath + key);
            QUrlQuery query;
            query.addQueryItem("expires", QString::number(expires));
            query.addQueryItem("sig", QString::fromLatin1(signature(secret, key, expires)));
            query.addQueryItem("apikey", self->publishableKey());
            url.setQuery(query);
            return url.toString(QUrl::FullyEncoded).toStdString();
        };

        // A signed URL: the stored picture itself.
        if (req.method == "GET" && req.path.startsWith(kObjectPath)) {
            const QString key = req.path.mid(kObjectPath.size());
            const QUrlQuery query(req.query);
            // A missing or unreadable number becomes 0, which lies in the past, so such a link is
            // refused as expired. A link is still good in the very second it expires.
            const qint64 expires = query.queryItemValue("expires").toLongLong();
            const QByteArray sig = query.queryItemValue("sig").toLatin1();
            if (expires < QDateTime::currentSecsSinceEpoch() || sig.isEmpty() ||
                sig != signature(secret, key, expires))
                return {403, json{{"error", "invalid or expired signature"}}};
            const auto rows = store.query("SELECT content_type, data_base64 FROM storage_objects WHERE key = ?", {key});
            if (rows.isEmpty())
                return {404, json{{"error", "object not found"}}};
            // The picture's bytes with its own type, whatever the request
            // accepts; an object of another type (stored before types were
            // checked) only as bytes to download, never as a page.
            const QString stored = rows[0]["content_type"].is_string()
                                       ? bareType(QString::fromStdString(rows[0]["content_type"].get<std::string>()))
                                       : QString();
            const bool isPicture = kPictureTypes.contains(stored);
            HttpResponse picture;
            picture.status = 200;
            picture.setHeader("Content-Type", isPicture ? stored.toLatin1() : QByteArray("application/octet-stream"));
            if (!isPicture) picture.setHeader("Content-Disposition", "attachment");
            picture.setHeader("X-Content-Type-Options", "nosniff");
            // The hour of caching counts from the fetch, not from the signing: a picture fetched
            // 3000 seconds after signing may be reused by the browser until second 6600. "private"
            // keeps it out of shared caches.
            picture.setHeader("Cache-Control", "private, max-age=3600");
            picture.body = QByteArray::fromBase64(QByteArray::fromStdString(rows[0]["data_base64"].get<std::string>()));
            // The returned pair can carry only JSON, so the picture's bytes and headers travel in
            // rawAnswer.
            ctx.rawAnswer = picture;
            return {200, nullptr};
        }
        if (req.method != "POST" || !body.is_object())
            return {400, failure("expected a JSON object")};

        // The caller: the access token in the body, of a session that is still signed in.
        const QByteArray token = QByteArray::fromStdString(text(body, "user_token").toStdString());
        const std::optional<QString> caller = token.isEmpty() ? std::nullopt : self->userOfToken(token);
        if (!caller)
            return {401, failure("invalid user token")};
        // Copied under its own name because the branches below reuse the name `caller` for their
        // CallerScope.
        const QString userId = *caller;
        const QString action = text(body, "action");

        if (action == "url" || action == "avatar_url") {
            const QString key = text(body, "key");
            if (key.isEmpty())
                return {400, failure("key is required")};
            CallerScope caller(store, rights::Caller{userId, QStringLiteral("authenticated")});
            if (!keyVisible(store, key))
                return {403, failure("not a picture of your schools")};
            // Asked after the visibility check, so a caller without the right gets the same 403
            // whether or not the object exists.
            if (store.query("SELECT key FROM storage_objects WHERE key = ?", {key}).isEmpty())
                return {404, failure("object not found")};
            return {200, json{{"url", signedUrl(key)}}};
        }

        if (action == "upload") {
            const QString schoolId = text(body, "school_id");
            // Staff of the school upload (a parent's role does not), and tag
            // only the school's own children.
            CallerScope caller(store, rights::Caller{userId, QStringLiteral("authenticated")});
            if (schoolId.isEmpty() || !rights::staffSchools(store).contains(schoolId.toLower()))
                return {403, failure("not a member of this school")};
            // One child that fails refuses the whole upload, before anything is stored. A
            // child_ids that is absent or not an array means a photo without tags.
            if (body.contains("child_ids") && body["child_ids"].is_array())
                for (const auto &child : body["child_ids"])
                    if (!child.is_string() ||
                        store.query("SELECT id FROM children WHERE id = ? AND school_id = ?",
                                    {QString::fromStdString(child.get<std::string>()), schoolId})
                            .isEmpty())
                        return {403, failure("child is not of this school")};
            // The class, when given, is one of the school's.
            if (body.contains("class_id") && !body["class_id"].is_null() &&
                (!body["class_id"].is_string() ||
                 store.query("SELECT id FROM classes WHERE id = ? AND school_id = ?",
                             {QString::fromStdString(body["class_id"].get<std::string>()).toLower(), schoolId.toLower()})
                     .isEmpty()))
                return {403, failure("class is not of this school")};
            // The extension becomes part of the key and its URL: letters and digits only.
            static const QRegularExpression extension(QStringLiteral("^[a-z0-9]{1,8}$"));
            // Lowered before the match, so "JPG" passes as "jpg"; a missing extension is empty and
            // fails the minimum of one character.
            const QString ext = text(body, "file_ext").toLower();
            if (!extension.match(ext).hasMatch())
                return {400, failure("invalid file extension")};
            const QString photoId = Store::newUuid();
            // The folder must be the school's id, since keyVisible later shows the photo only when
            // its key lies in that school's folder. The same new id names the file and the photos
            // row.
            const QString key = QStringLiteral("photos/%1/%2.%3").arg(schoolId.toLower(), photoId, ext);
            // A missing type counts as JPEG; "Image/PNG; x=1" is compared and stored as
            // "image/png".
            const QString contentType =
                text(body, "content_type").isEmpty() ? QStringLiteral("image/jpeg") : bareType(text(body, "content_type"));
            if (!kPictureTypes.contains(contentType))
                return {400, failure("only pictures may be uploaded (JPEG, PNG, GIF, WebP or HEIC)")};
            // The picture, its row and its tags are stored together or not at all.
            store.begin();
            try {
                // Bad base64 is reported by a return value, not an exception, so the open
                // transaction must be rolled back here before leaving.
                if (!storeObject(store, key, contentType, text(body, "file_base64"))) {
                    store.rollback();
                    return {400, failure("file_base64 is not an image")};
                }
                json row = json::object();
                row["id"] = photoId.toStdString();
                row["school_id"] = schoolId.toStdString();
                // `body` is const, and reading an absent key of a const object with [] is
                // undefined, so contains() has to come first.
                row["class_id"] = body.contains("class_id") ? body["class_id"] : json(nullptr);
                row["uploaded_by"] = userId.toStdString();
                row["r2_key"] = key.toStdString();
                row["caption"] = body.contains("caption") ? body["caption"] : json(nullptr);
                row["content_type"] = contentType.toStdString();
                // An absent flag means false; a value that is not a boolean makes value() throw,
                // which ends in the rollback and a 400 below.
                row["is_class_photo"] = body.value("is_class_photo", false);
                row["taken_at"] = Store::nowText().toStdString();
                // The photo row goes in before its tags, which refer to it by photo_id.
                store.insertRow("photos", row);
                if (body.contains("child_ids") && body["child_ids"].is_array())
                    for (const auto &child : body["child_ids"])
                        store.insertRow("photo_child_tags", json{{"photo_id", photoId.toStdString()}, {"child_id", child}});
                store.commit();
            } catch (const StandinError &e) {
                store.rollback();
                // Client errors keep their status and all others become 400: a 409 stays 409, a
                // 500 is answered as 400.
                return {e.status >= 400 && e.status < 500 ? e.status : 400, failure(qPrintable(e.message))};
            } catch (const SqlError &e) {
                store.rollback();
                const StandinError translated = store.translate(e, store.table("photo_child_tags"));
                return {translated.status >= 400 && translated.status < 500 ? translated.status : 400,
                        failure(qPrintable(translated.message))};
            } catch (const std::exception &e) {
                store.rollback();
                return {400, failure(e.what())};
            }
            return {200, json{{"success", true}, {"photo_id", photoId.toStdString()}, {"r2_key", key.toStdString()}}};
        }

        if (action == "avatar_upload") {
            const QString type = text(body, "type");
            const QString targetId = text(body, "target_id");
            if (type == "user") {
                if (targetId != userId)
                    return {403, failure("only your own avatar")};
            } else if (type == "child") {
                const auto child = store.query("SELECT school_id FROM children WHERE id = ?", {targetId});
                if (child.isEmpty())
                    return {404, failure("child not found")};
                const QString school = QString::fromStdString(child[0]["school_id"].get<std::string>());
                // Any active role in the school passes here; the query below then narrows it to
                // the administrative roles, so both must hold.
                if (!schoolsOf(store, userId).contains(school))
                    return {403, failure("not a member of the child's school")};
                // A child's photo is changed by those who may edit the child.
                if (store.query("SELECT id FROM user_roles WHERE user_id = ? AND school_id = ? AND is_active = 1 "
                                "AND role IN ('super_admin', 'admin', 'headmaster')",
                                {userId, school})
                        .isEmpty())
                    return {403, failure("only administrators change a child's photo")};
            } else {
                return {400, failure("type must be user or child")};
            }
            // `type` can only be "user" or "child" by now, which gives the two key shapes
            // keyVisible recognises.
            const QString key = QStringLiteral("avatars/%1/%2.jpg").arg(type, targetId);
            if (!storeObject(store, key, "image/jpeg", text(body, "file_base64")))
                return {400, failure("file_base64 is not an image")};
            // Written in the caller's name: a child's changed photo is in the school's audit log as theirs.
            CallerScope as(store, rights::Caller{userId, QStringLiteral("authenticated")});
            // The column receives the storage key, not a URL, because links expire; a fresh one is
            // asked for with the avatar_url action.
            if (type == "user")
                store.exec("UPDATE user_profiles SET avatar_url = ? WHERE id = ?", {key, targetId});
            else
                store.exec("UPDATE children SET photo_url = ? WHERE id = ?", {key, targetId});
            return {200, json{{"success", true}, {"r2_key", key.toStdString()}}};
        }

        return {400, failure("unknown action")};
    });
}

} // namespace kestrin::standin
