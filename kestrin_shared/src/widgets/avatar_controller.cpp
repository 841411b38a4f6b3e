/*
 * Shows an avatar picture and uploads a replacement for it. The value is either a web address,
 * fetched directly, or a storage key, which the image cache has signed and downloads; an upload
 * ends by loading its new key the same way. Work that finishes late is held back by a shared alive
 * flag and two counters, one for the value set and one for the picture last asked for. Every
 * coroutine must check the flag after a wait before it touches the controller.
 */
#include "avatar_controller.h"

#include "network_image_cache.h"
#include "network_image_loader.h"
#include "photos_function.h"
#include "platform/platform_registry.h"
#include "state/async.h"

#include <QDebug>
#include <QImageReader>
#include <QTimer>

#include <QCoroTimer>

namespace kestrin {

namespace {

// The exception is caught in uploadBytes, so a missing record ends as a failed upload with its
// message.
KestrinConfig readConfig(const AvatarBackend &backend) {
    if (!backend.config)
        throw std::runtime_error("the avatar has no configuration record");
    return backend.config();
}

// Shared by all controllers; a change applies to uploads that post after it.
int uploadTimeoutMs = photos_function::kUploadTimeoutMs;

QString readToken(const AvatarBackend &backend) { return backend.accessToken ? backend.accessToken() : QString(); }

// The timer is a local of the coroutine, so it lives across the wait and goes when the wait ends.
QCoro::Task<void> pause(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

} // namespace

void KestrinAvatarController::setTimeouts(int uploadMs, int requestMs) {
    uploadTimeoutMs = uploadMs;
    NetworkImageCache::instance().setSigningTimeoutMs(requestMs);
}

KestrinAvatarController::KestrinAvatarController(QObject *parent) : QObject(parent) {}

// Running coroutines and fetch callbacks hold their own copy of the flag and can still read it
// after the controller is gone.
KestrinAvatarController::~KestrinAvatarController() { *m_alive = false; }

// Before the component is complete the value is only stored; componentComplete() then loads it
// once, whatever order QML sets the properties in.
void KestrinAvatarController::setAvatarUrl(const QString &url) {
    if (url == m_avatarUrl)
        return;
    m_avatarUrl = url;
    ++m_valueGeneration; // a resolution of the previous value no longer decides
    emit avatarUrlChanged();
    if (m_complete)
        loadUrl();
}

void KestrinAvatarController::setEditable(bool on) {
    if (on == m_editable)
        return;
    m_editable = on;
    emit settingsChanged();
}

void KestrinAvatarController::setUploadType(const QString &type) {
    if (type == m_uploadType)
        return;
    m_uploadType = type;
    emit settingsChanged();
}

void KestrinAvatarController::setTargetId(const QString &id) {
    if (id == m_targetId)
        return;
    m_targetId = id;
    emit settingsChanged();
}

// Without a platform registry or an image picker the answer is false.
bool KestrinAvatarController::hasCamera() const {
    PlatformRegistry *platform = PlatformRegistry::current();
    auto picker = platform ? platform->get<ImagePicker>() : nullptr;
    return picker && picker->hasCamera();
}

void KestrinAvatarController::componentComplete() {
    m_complete = true;
    NetworkImageCache::installOn(qmlEngine(this));
    loadUrl();
}

void KestrinAvatarController::loadUrl() {
    // The picture shown is always the value's own: a view given another
    // value (a reused row or editor showing the next person) or none at all
    // stops showing the previous one at once; the initials stand until the
    // new value's picture has come.
    if (m_avatarUrl != m_shownFor) {
        m_shownFor.clear();
        show(QUrl());
    }
    if (m_avatarUrl.isEmpty())
        return;
    if (m_avatarUrl.startsWith(QLatin1String("http"))) {
        // Only a picture of the backend itself; any other address keeps the initials.
        if (isBackendAddress(QUrl(m_avatarUrl))) {
            m_shownFor = m_avatarUrl;
            show(QUrl(m_avatarUrl));
        }
        return;
    }
    // Hands over the current generation, so that resolveKey can tell whether the value changed
    // while it waited.
    fireAndForget(resolveKey(m_avatarUrl, m_valueGeneration));
}

// m_shownUrl changes at once, but m_imageSource only when the fetch has succeeded, so a failed
// fetch leaves the drawn picture alone. An empty address clears both. Each call raises the
// generation, which makes the answers to earlier calls count for nothing.
void KestrinAvatarController::show(const QUrl &url) {
    const quint64 generation = ++m_showGeneration;
    if (url != m_shownUrl) {
        m_shownUrl = url;
        emit shownChanged();
    }
    if (url.isEmpty()) {
        if (!m_imageSource.isEmpty()) {
            m_imageSource.clear();
            emit shownChanged();
        }
        return;
    }
    auto alive = m_alive;
    auto fetched = [this, alive, generation, url](bool ok) {
        // The alive flag is tested first, because m_showGeneration is a member and must not be
        // read once the controller is gone.
        if (!*alive || generation != m_showGeneration || !ok)
            return;
        m_imageSource = NetworkImageCache::sourceFor(url, true);
        emit shownChanged();
    };
    whenDone<bool>(NetworkImageCache::instance().fetch(url), std::move(fetched),
                   [](std::exception_ptr) {});
}

// Needs no fetch of its own: it is called after fetchStored has loaded the picture. The image
// source is made from the key, while the address is kept only as the shown URL.
void KestrinAvatarController::showKey(const QString &key, const QUrl &address) {
    ++m_showGeneration;  // an older address still loading no longer decides
    m_shownFor = key;
    if (address != m_shownUrl) {
        m_shownUrl = address;
        emit shownChanged();
    }
    m_imageSource = NetworkImageCache::sourceForKey(key, ImageShape::circle());
    emit shownChanged();
}

QCoro::Task<void> KestrinAvatarController::loadUrlForKey(QString key) {
    // No generation is passed, so an uploaded picture is shown even if the avatar value was
    // changed during the load.
    auto resolving = resolveKey(std::move(key), std::nullopt);
    co_await resolving;
}

QCoro::Task<void> KestrinAvatarController::resolveKey(QString key, std::optional<quint64> forValue) {
    auto alive = m_alive;
    auto fetching = NetworkImageCache::instance().fetchStored(key, StorageSigning::Avatar);
    const StoredImageResult result = co_await fetching;
    // Comes before any use of a member, since the view may have closed during the fetch.
    if (!*alive)
        co_return;
    // The view was given another value meanwhile: this picture is no longer its own.
    if (forValue && *forValue != m_valueGeneration)
        co_return;
    switch (result.outcome) {
    case StoredImageResult::Outcome::Loaded:
        showKey(key, result.address);
        break;
    case StoredImageResult::Outcome::NotSigned:
        // A 200 answer without an address shows none; any other status changes nothing.
        if (result.functionStatus == 200) {
            m_shownFor.clear();
            show(QUrl());
        }
        break;
    case StoredImageResult::Outcome::SigningError:
        qDebug().noquote() << QStringLiteral("Avatar URL error: ") + result.error;
        break;
    case StoredImageResult::Outcome::DownloadFailed:
        // The address is known; the picture did not come: the view keeps what it draws.
        if (result.address != m_shownUrl) {
            // Stops an earlier show() from putting its picture under the new address.
            ++m_showGeneration;
            m_shownUrl = result.address;
            emit shownChanged();
        }
        break;
    }
}

// Returns an empty URL when the reader does not recognise the file as an image. A plain path is
// accepted too: "/tmp/a.png" has no file scheme, is read through toString(), and comes back as a
// local file URL.
QUrl KestrinAvatarController::imageForCrop(const QUrl &picked) const {
    const QString path = picked.isLocalFile() ? picked.toLocalFile() : picked.toString();
    QImageReader reader(path);
    if (path.isEmpty() || !reader.canRead())
        return {};
    return QUrl::fromLocalFile(path);
}

void KestrinAvatarController::upload(const QByteArray &bytes) { fireAndForget(uploadBytes(bytes)); }

void KestrinAvatarController::setUploading(bool on) {
    if (on == m_uploading)
        return;
    m_uploading = on;
    emit uploadingChanged();
}

QCoro::Task<void> KestrinAvatarController::uploadBytes(QByteArray bytes) {
    auto alive = m_alive;
    // Copied before the first wait, so that a change of either property during the upload does not
    // affect it.
    const QString type = m_uploadType;
    const QString targetId = m_targetId;
    setUploading(true);

    bool failed = false;
    std::exception_ptr failure;
    try {
        const AvatarBackend backend = avatarBackend();
        const KestrinConfig config = readConfig(backend);
        const QString token = readToken(backend);
        const PhotosFunctionReply reply = co_await PhotosFunctionClient::shared().post(
            config, photos_function::avatarUploadBody(bytes, type, targetId, token), uploadTimeoutMs);
        if (reply.status == 200) {
            const auto body = photos_function::replyObject(reply.body);
            const auto success = body.find("success");
            // Status 200 alone is not enough: the reply must hold the JSON boolean true, not the
            // text "true", and a key as well. Otherwise the upload counts as refused.
            const bool succeeded = success != body.end() && success->is_boolean() && success->get<bool>();
            const std::optional<QString> key = photos_function::textField(body, "r2_key");
            if (succeeded && key) {
                co_await pause(kSettleMs);
                if (*alive) {
                    // The stored object under the key was replaced.
                    NetworkImageCache::instance().forgetKey(*key);
                    co_await loadUrlForKey(*key);
                    if (*alive) {
                        // Reports the upload, not the display: resolveKey returns normally even
                        // when the new picture could not be signed or downloaded.
                        emit uploaded();
                        emit message(tr("Profile photo updated"), false);
                    }
                }
            } else {
                qDebug().noquote() << QStringLiteral("Avatar upload refused: ") + QString::fromUtf8(reply.body);
                failed = true;
            }
        } else {
            qDebug().noquote() << QStringLiteral("Avatar upload failed: ") + QString::fromUtf8(reply.body);
            failed = true;
        }
    } catch (...) {
        // Takes errors from the configuration, the post and the reload alike; they are logged
        // below and end in the same failure message.
        failure = std::current_exception();
    }
    if (failure) {
        qDebug().noquote() << QStringLiteral("Avatar upload error: ") + photos_function::errorText(failure);
        failed = true;
    }
    // Success, refusal and exception all pass here, so the uploading flag goes off in each case
    // while the controller exists.
    if (*alive) {
        if (failed)
            emit message(tr("Failed to upload photo"), true);
        setUploading(false);
    }
}

} // namespace kestrin

#include "moc_avatar_controller.cpp"
