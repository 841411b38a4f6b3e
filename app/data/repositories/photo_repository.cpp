/*
 * Talks to the backend by two roads: uploads and signed URLs are posts to the photos edge
 * function, while lists and deletion are table queries through the client. The roads fail
 * differently. A function request that ends in a PhotosFunctionError, a status other than 200 or a
 * malformed body yields an absent result, the list reads hand repo::readThrough an empty list as
 * their offline answer, and deletion catches nothing. uploadPhoto checks a file and passes its
 * bytes to uploadPhotoBytes, which makes the request.
 */
#include "photo_repository.h"

#include "core/backend/supabase_client.h"
#include "core/logging.h"
#include "data/repositories/repository_support.h"

#include <QFile>
#include <QSet>

namespace kestrin {

using Json = PhotoRepository::Json;

namespace {

// Reads a 200 answer of the function: its body must be a JSON object. A body
// of another shape is a failure of the server, like no answer at all.
class ReplyFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Narrows the parser's std::runtime_error to ReplyFormatError, so the callers can catch a
// malformed reply by its own type and let other runtime errors go on.
Json replyOf(const PhotosFunctionReply &reply) {
    try {
        return photos_function::replyObject(reply.body);
    } catch (const std::runtime_error &e) {
        throw ReplyFormatError(e.what());
    }
}

// The same narrowing for one field: what textField throws becomes ReplyFormatError, and what it
// answers, absent included, passes through unchanged.
std::optional<QString> replyText(const Json &body, const char *field) {
    try {
        return photos_function::textField(body, field);
    } catch (const std::runtime_error &e) {
        throw ReplyFormatError(e.what());
    }
}

void logError(const QString &prefix, const std::exception &error) {
    qCDebug(lcPhotos).noquote() << prefix + QString::fromUtf8(error.what());
}

// The id is taken by value so that the coroutine holds its own copy while the request is
// suspended. The client is a bare pointer and must outlive the read.
QCoro::Task<QList<Json>> readRecentPhotos(SupabaseClient *client, QString schoolId) {
    auto query = client->from(QStringLiteral("photos"));
    // The order comes with the limit: sorted newest first by taken_at, the 50 rows kept are the
    // latest ones and not an arbitrary 50.
    query.select(QStringLiteral("*, photo_child_tags(child_id)"))
        .eq(QStringLiteral("school_id"), schoolId)
        .order(QStringLiteral("taken_at"), false, false)
        .limit(PhotoRepository::kRecentLimit);
    const Json result = co_await query.execute();
    const std::vector<Json> rows = repo::rowsOf(result);
    co_return QList<Json>(rows.begin(), rows.end());
}

// Goes from class to photos in three requests, each fed by the one before: active children, the
// tags naming them, then the photo rows. A class photo that tags no active child of the class is
// therefore not found here.
QCoro::Task<QList<Json>> readRecentPhotosForClass(SupabaseClient *client, QString classId) {
    auto childrenQuery = client->from(QStringLiteral("children"));
    childrenQuery.select(QStringLiteral("id")).eq(QStringLiteral("class_id"), classId).eq(QStringLiteral("is_active"), true);
    const Json children = co_await childrenQuery.execute();
    QStringList childIds;
    for (const Json &row : repo::rowsOf(children))
        childIds << row::requireText(row, "id");
    // Without active children there is nothing to filter by, so the tag and photo requests are not
    // made; the same holds below when no tag is found.
    if (childIds.isEmpty())
        co_return QList<Json>{};

    auto tagsQuery = client->from(QStringLiteral("photo_child_tags"));
    tagsQuery.select(QStringLiteral("photo_id")).inFilter(QStringLiteral("child_id"), childIds);
    const Json tags = co_await tagsQuery.execute();
    QStringList photoIds;
    // A photo tagging several children comes back once per tag. The set drops repeats while the
    // list keeps first-seen order: tags for p1, p2, p1 ask for p1 and p2.
    QSet<QString> seen;
    for (const Json &row : repo::rowsOf(tags)) {
        const QString id = row::requireText(row, "photo_id");
        if (!seen.contains(id)) {
            seen.insert(id);
            photoIds << id;
        }
    }
    if (photoIds.isEmpty())
        co_return QList<Json>{};

    // Only this last request is limited, so the 50 newest are picked across all the children
    // together. The embedded tags are not filtered by class: a photo may also list children of
    // other classes.
    auto photosQuery = client->from(QStringLiteral("photos"));
    photosQuery.select(QStringLiteral("*, photo_child_tags(child_id)"))
        .inFilter(QStringLiteral("id"), photoIds)
        .order(QStringLiteral("taken_at"), false, false)
        .limit(PhotoRepository::kRecentLimit);
    const Json photos = co_await photosQuery.execute();
    const std::vector<Json> rows = repo::rowsOf(photos);
    co_return QList<Json>(rows.begin(), rows.end());
}

} // namespace

PhotoRepository::PhotoRepository(SupabaseClient &client, KestrinConfig config, PhotosFunctionClient &function)
    : m_client(client), m_config(std::move(config)), m_function(function) {}

PhotoRepository::~PhotoRepository() = default;

// Looks the session up on each call instead of keeping the token, so a request made after a
// sign-in or token refresh carries the current one.
QString PhotoRepository::userToken() const {
    const auto session = m_client.auth().currentSession();
    return session ? session->accessToken : QString();
}

QCoro::Task<std::optional<QString>> PhotoRepository::getSignedUrl(QString key) {
    try {
        auto post = m_function.post(m_config, photos_function::urlBody(key, userToken()), m_requestTimeoutMs);
        const PhotosFunctionReply reply = co_await post;
        // Another status ends quietly with no URL and its body is not parsed; only exceptions are
        // logged.
        if (reply.status != 200)
            co_return std::nullopt;
        co_return replyText(replyOf(reply), "url");
    } catch (const PhotosFunctionError &e) {
        logError(QStringLiteral("Signed URL error: "), e);
    } catch (const ReplyFormatError &e) {
        logError(QStringLiteral("Signed URL error: "), e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> PhotoRepository::uploadPhoto(QString file, QString schoolId, bool isClassPhoto,
                                                                 std::optional<QString> classId,
                                                                 std::optional<QString> caption,
                                                                 QStringList childIds) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        qCDebug(lcPhotos).noquote() << QStringLiteral("Photo upload error: ") + in.errorString();
        co_return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    // The type sent is the one the bytes hold, never a guess from the file's name.
    const std::optional<QString> ext = photos_function::imageExtension(bytes);
    if (!ext) {
        qCDebug(lcPhotos).noquote() << QStringLiteral("Photo upload error: %1 is not an image").arg(file);
        co_return std::nullopt;
    }
    // Caption and class id are both optional strings and stand in a different order in the two
    // signatures, so the compiler would not notice if they were swapped here.
    co_return co_await uploadPhotoBytes(bytes, std::move(caption), std::move(childIds), std::move(classId), *ext,
                                        isClassPhoto, std::move(schoolId));
}

QCoro::Task<std::optional<QString>> PhotoRepository::uploadPhotoBytes(QByteArray bytes, std::optional<QString> caption,
                                                                      QStringList childIds,
                                                                      std::optional<QString> classId, QString fileExt,
                                                                      bool isClassPhoto, QString schoolId) {
    // Each parameter is this coroutine's own copy, so moving them into the upload leaves the
    // caller's values alone.
    photos_function::PhotoUpload upload;
    upload.bytes = std::move(bytes);
    upload.fileExt = std::move(fileExt);
    upload.schoolId = std::move(schoolId);
    upload.classId = std::move(classId);
    upload.caption = std::move(caption);
    upload.childIds = std::move(childIds);
    upload.isClassPhoto = isClassPhoto;

    try {
        auto post = m_function.post(m_config, photos_function::uploadBody(upload, userToken()), m_uploadTimeoutMs);
        const PhotosFunctionReply reply = co_await post;
        const QString text = QString::fromUtf8(reply.body);
        // Logged before the status is checked, so refused uploads leave a trace too; the text is
        // cut to its first 200 characters.
        qCDebug(lcPhotos).noquote() << QStringLiteral("Photo upload response %1: %2").arg(reply.status).arg(text.left(200));
        if (reply.status != 200)
            co_return std::nullopt;
        const Json body = replyOf(reply);
        // A 200 alone is not success: the field must be the JSON boolean true. A missing field, 1
        // or "true" all count as a failed upload, and get<bool>() is reached only once the type is
        // known.
        const auto success = body.find("success");
        if (success == body.end() || !success->is_boolean() || !success->get<bool>())
            co_return std::nullopt;
        co_return replyText(body, "photo_id");
    } catch (const PhotosFunctionError &e) {
        logError(QStringLiteral("Photo upload bytes error: "), e);
    } catch (const ReplyFormatError &e) {
        logError(QStringLiteral("Photo upload bytes error: "), e);
    }
    co_return std::nullopt;
}

QCoro::Task<QList<Json>> PhotoRepository::getRecentPhotos(QString schoolId) {
    // A plain lambda, not a coroutine: it copies its captures into the parameters of
    // readRecentPhotos, so the running read does not depend on the lambda staying alive.
    std::function<QCoro::Task<QList<Json>>()> online = [client = &m_client, schoolId]() {
        return readRecentPhotos(client, schoolId);
    };
    auto read = repo::readThrough<QList<Json>>({lcPhotos, QStringLiteral("[Photos] getRecentPhotos offline: ")},
                                               std::move(online), repo::answerOffline(QList<Json>{}));
    const repo::Fetched<QList<Json>> fetched = co_await read;
    // Only the value is passed on, so a caller cannot tell a school without photos from a backend
    // that could not be reached.
    co_return fetched.value;
}

QCoro::Task<QList<Json>> PhotoRepository::getRecentPhotosForClass(QString classId) {
    std::function<QCoro::Task<QList<Json>>()> online = [client = &m_client, classId]() {
        return readRecentPhotosForClass(client, classId);
    };
    auto read = repo::readThrough<QList<Json>>(
        {lcPhotos, QStringLiteral("[Photos] getRecentPhotosForClass offline: ")}, std::move(online),
        repo::answerOffline(QList<Json>{}));
    const repo::Fetched<QList<Json>> fetched = co_await read;
    co_return fetched.value;
}

// These are two separate requests, not one transaction. If the second fails, the photo row stays
// without its tags, and calling again with the same id can finish the removal.
QCoro::Task<void> PhotoRepository::deletePhoto(QString photoId) {
    co_await m_client.from(QStringLiteral("photo_child_tags")).remove().eq(QStringLiteral("photo_id"), photoId).execute();
    co_await m_client.from(QStringLiteral("photos")).remove().eq(QStringLiteral("id"), photoId).execute();
}

} // namespace kestrin
