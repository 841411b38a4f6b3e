/*
 * Builds the JSON requests for stored images, sends them and checks what comes back. A caller
 * makes a body with one of the builders and hands it to post(), which adds the address and headers
 * and suspends until the exchange ends. post() returns the status and raw bytes even for an HTTP
 * error, so the caller looks at the status before passing the bytes to replyObject() and
 * textField(), which throw on a malformed reply. Apart from that path, a slot guarded by a mutex
 * holds the callbacks that supply configuration and token.
 */
#include "photos_function.h"
#include "support/network_deadline.h"
#include "support/network_json.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QImageReader>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kestrin {

namespace {
// How many times the allowed silence one whole exchange with the function may last.
constexpr int kWholeExchangeFactor = 4;
} // namespace

namespace photos_function {

QUrl endpoint(const KestrinConfig &config) {
    return QUrl(config.backendUrl + QStringLiteral("/functions/v1/photos"));
}

Headers headers(const KestrinConfig &config) {
    const QByteArray key = config.publishableKey.toUtf8();
    return {{"Authorization", "Bearer " + key}, {"apikey", key}, {"Content-Type", "application/json"}};
}

static Json keyBody(const char *action, const QString &key, const QString &userToken) {
    Json body = Json::object();
    body["action"] = action;
    body["key"] = key.toStdString();
    body["user_token"] = userToken.toStdString();
    return body;
}

Json urlBody(const QString &key, const QString &userToken) { return keyBody("url", key, userToken); }

Json avatarUrlBody(const QString &key, const QString &userToken) { return keyBody("avatar_url", key, userToken); }

// An absent value is sent as an explicit null, so the field is always in the body; a present but
// empty string stays "".
static Json optionalText(const std::optional<QString> &value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

Json uploadBody(const PhotoUpload &upload, const QString &userToken) {
    Json body = Json::object();
    body["action"] = "upload";
    body["user_token"] = userToken.toStdString();
    body["file_base64"] = upload.bytes.toBase64().toStdString();
    body["file_ext"] = upload.fileExt.toStdString();
    body["content_type"] = contentTypeFor(upload.fileExt).toStdString();
    body["school_id"] = upload.schoolId.toStdString();
    body["class_id"] = optionalText(upload.classId);
    body["caption"] = optionalText(upload.caption);
    // Starts as an array rather than a default value, so that no children gives [] and not null.
    Json ids = Json::array();
    for (const QString &id : upload.childIds)
        ids.push_back(id.toStdString());
    body["child_ids"] = std::move(ids);
    body["is_class_photo"] = upload.isClassPhoto;
    return body;
}

Json avatarUploadBody(const QByteArray &bytes, const QString &type, const QString &targetId,
                      const QString &userToken) {
    Json body = Json::object();
    body["action"] = "avatar_upload";
    body["file_base64"] = bytes.toBase64().toStdString();
    body["type"] = type.toStdString();
    body["target_id"] = targetId.toStdString();
    body["user_token"] = userToken.toStdString();
    return body;
}

QString contentTypeFor(const QString &fileExt) {
    return fileExt == QLatin1String("png") ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
}

std::optional<QString> imageExtension(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Detected from the content through the open buffer, whatever the file was called; the picture
    // itself is not decoded here.
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    if (format.isEmpty())
        return std::nullopt;
    // Qt names the format "jpeg" while the extension used here is "jpg"; other names pass through
    // unchanged, so PNG bytes give "png", which contentTypeFor() matches exactly.
    if (format == "jpeg")
        return QStringLiteral("jpg");
    return QString::fromLatin1(format);
}

// Needs a non-null pointer, such as std::current_exception() inside a catch block: rethrowing is
// the way to reach the error's text.
QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

Json replyObject(const QByteArray &body) {
    Json reply = parseNetworkJson(body);
    // A parse failure arrives as a discarded value, not an exception. It is tested first because
    // it is no object either and would otherwise get the wrong message.
    if (reply.is_discarded())
        throw std::runtime_error("the reply is not JSON");
    if (!reply.is_object())
        throw std::runtime_error("the reply is not a JSON object");
    return reply;
}

std::optional<QString> textField(const Json &reply, const char *name) {
    const auto it = reply.find(name);
    if (it == reply.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::runtime_error(std::string("the reply's ") + name + " is not text");
    return QString::fromStdString(it->get<std::string>());
}

} // namespace photos_function

namespace {

QMutex backendMutex;

// Built on first use, so it is ready even during static initialisation; both callers hold
// backendMutex while they touch it.
AvatarBackend &backendSlot() {
    static AvatarBackend backend;
    return backend;
}

} // namespace

void setAvatarBackend(AvatarBackend backend) {
    QMutexLocker lock(&backendMutex);
    backendSlot() = std::move(backend);
}

AvatarBackend avatarBackend() {
    QMutexLocker lock(&backendMutex);
    // The copy is made before the lock is released, so callers run the callbacks without holding
    // the mutex.
    return backendSlot();
}

PhotosFunctionClient::PhotosFunctionClient() : m_manager(std::make_unique<QNetworkAccessManager>()) {}

PhotosFunctionClient::~PhotosFunctionClient() = default;

PhotosFunctionClient &PhotosFunctionClient::shared() {
    // Never deleted, so no network manager is torn down during static destruction at exit.
    static PhotosFunctionClient *client = new PhotosFunctionClient;
    return *client;
}

// The parameters are taken by value because a coroutine may outlive its caller's arguments. The
// reply belongs to m_manager, so the client must live until the task ends.
QCoro::Task<PhotosFunctionReply> PhotosFunctionClient::post(KestrinConfig config, photos_function::Json body,
                                                           int timeoutMs) {
    QNetworkRequest request(photos_function::endpoint(config));
    for (const auto &[name, value] : photos_function::headers(config))
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // This limit restarts whenever bytes move, so it catches a stalled connection but not a slow
    // one; zero or less sets no limit.
    if (timeoutMs > 0)
        request.setTransferTimeout(timeoutMs);

    QNetworkReply *reply = m_manager->post(request, QByteArray::fromStdString(body.dump()));
    // timeoutMs is the silence allowed; an upload on a slow line may take
    // longer than that as a whole, but not for ever.
    abortReplyAtDeadline(reply, timeoutMs > 0 ? timeoutMs * kWholeExchangeFactor : 0);
    // The wait has no limit of its own (-1): the transfer timeout or the deadline ends the reply,
    // which then finishes with an error.
    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt's codes below 100 are network-layer failures; proxy and HTTP errors start above. A 404
    // therefore is returned as a reply, while a connection lost halfway through the body throws
    // although a status had arrived.
    const bool transportFailed = reply->error() != QNetworkReply::NoError && reply->error() < 100;
    if (!status.isValid() || transportFailed) {
        // An aborted reply reports OperationCanceledError, so a cancelled request counts as timed
        // out too.
        const bool timedOut = replyPastDeadline(reply) || reply->error() == QNetworkReply::OperationCanceledError ||
                              reply->error() == QNetworkReply::TimeoutError;
        // Names the limit that ran out: with 15000 ms, a silent line reports 15000 and an overlong
        // exchange 60000.
        const int waited = replyPastDeadline(reply) ? timeoutMs * kWholeExchangeFactor : timeoutMs;
        const QString message = timedOut ? QStringLiteral("the request timed out after %1 ms").arg(waited)
                                         : reply->errorString();
        reply->deleteLater();
        throw PhotosFunctionError(message, timedOut);
    }
    PhotosFunctionReply out;
    out.status = status.toInt();
    // Read before the reply is handed to deleteLater(), since the bytes belong to it.
    out.body = reply->readAll();
    reply->deleteLater();
    co_return out;
}

} // namespace kestrin
