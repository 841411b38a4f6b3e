#pragma once

// The backend's `photos` edge function (image storage and signed URLs): its
// address, headers and request bodies, the image type sent with an upload,
// and one plain JSON POST to it. The photo repository and the avatar view
// both speak it.

#include "config/kestrin_config.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;

namespace kestrin {

namespace photos_function {

using Json = nlohmann::ordered_json;
using Headers = QList<std::pair<QByteArray, QByteArray>>;

// Time limits of one request: uploads carry whole images.
inline constexpr int kUploadTimeoutMs = 60000;
inline constexpr int kRequestTimeoutMs = 15000;

// backendUrl + "/functions/v1/photos"
QUrl endpoint(const KestrinConfig &config);
// Authorization (bearer publishable key), apikey, Content-Type, in that order.
Headers headers(const KestrinConfig &config);

Json urlBody(const QString &key, const QString &userToken);
Json avatarUrlBody(const QString &key, const QString &userToken);

struct PhotoUpload {
    QByteArray bytes;
    QString fileExt;                  // lower case, without the dot
    QString schoolId;
    std::optional<QString> classId;
    std::optional<QString> caption;
    QStringList childIds;
    bool isClassPhoto = false;
};
Json uploadBody(const PhotoUpload &upload, const QString &userToken);
Json avatarUploadBody(const QByteArray &bytes, const QString &type, const QString &targetId,
                      const QString &userToken);

// "image/png" for exactly "png", else "image/jpeg".
QString contentTypeFor(const QString &fileExt);

// The extension of the image the bytes hold, from their decoded type
// ("png", "jpg", "gif", "webp", "bmp", ...); absent when the bytes are no
// image Qt can read.
std::optional<QString> imageExtension(const QByteArray &bytes);

// The text of a caught error, for a log line.
QString errorText(std::exception_ptr error);

// The reply object of a 200 answer: the body parsed as a JSON object, else
// throws std::runtime_error.
Json replyObject(const QByteArray &body);
// A text field of a reply: absent when missing or null; throws when of another type.
std::optional<QString> textField(const Json &reply, const char *name);

} // namespace photos_function

// What the shared picture views (the avatar, the network image) read of the
// app to call the function: the configuration record and the signed-in
// session's access token ("" without one). The app sets it at start-up.
struct AvatarBackend {
    std::function<KestrinConfig()> config;  // may throw when there is none
    std::function<QString()> accessToken;
};
void setAvatarBackend(AvatarBackend backend);
AvatarBackend avatarBackend();

// No answer arrived: the connection failed or the time limit passed.
class PhotosFunctionError : public std::runtime_error {
public:
    PhotosFunctionError(const QString &message, bool timedOut)
        : std::runtime_error(message.toStdString()), m_timedOut(timedOut) {}
    bool isTimeout() const { return m_timedOut; }

private:
    bool m_timedOut;
};

struct PhotosFunctionReply {
    int status = 0;
    QByteArray body;
};

// Posts bodies to the function over its own network access manager.
class PhotosFunctionClient {
public:
    PhotosFunctionClient();
    ~PhotosFunctionClient();
    // The one client of the shared views (avatar, network image): a request
    // outlives the view that sent it.
    static PhotosFunctionClient &shared();
    PhotosFunctionClient(const PhotosFunctionClient &) = delete;
    PhotosFunctionClient &operator=(const PhotosFunctionClient &) = delete;

    // Answers the reply whatever its status; throws PhotosFunctionError when
    // none arrived within timeoutMs.
    QCoro::Task<PhotosFunctionReply> post(KestrinConfig config, photos_function::Json body, int timeoutMs);

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace kestrin
