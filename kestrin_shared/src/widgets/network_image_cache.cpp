/*
 * Loads pictures by plain address or storage key, keeps them decoded in memory and hands them to
 * QML through an image provider. A request to load() tries memory first, then a running load of
 * the same picture, then signs a key that has no address, downloads in a limited number of slots
 * and decodes on a worker thread. The mutex guards the decoded pictures and revisions, which the
 * provider reads too; the running loads and the download queue have no lock and belong to the UI
 * thread.
 */
#include "network_image_cache.h"

#include "photos_function.h"
#include "support/network_deadline.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QDir>
#include <QEventLoop>
#include <QImageReader>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QStandardPaths>
#include <QtConcurrentRun>

namespace kestrin {

Q_LOGGING_CATEGORY(lcNetworkImage, "kestrin.images")

namespace {

// Milliseconds without any data moving before Qt aborts a transfer; a slow download that keeps
// sending is stopped only by the total below.
constexpr int kTimeoutMs = 30000;
// A picture may be large on a slow line, but no download takes longer than this.
constexpr int kWholeTransferMs = 120000;

class NetworkImageProvider : public QQuickImageProvider {
public:
    NetworkImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override {
        QImage image = NetworkImageCache::imageForId(id, requestedSize);
        if (size)
            *size = image.size();
        return image;
    }
};

// QSize counts 0 as valid, so the sides are tested as well: a request of 80x0 is treated as no
// size given.
bool isValidSize(const QSize &size) { return size.isValid() && size.width() > 0 && size.height() > 0; }

QString shapeToken(const ImageShape &shape) {
    switch (shape.kind) {
    case ImageShape::Kind::Circle:
        return QStringLiteral("circle");
    case ImageShape::Kind::Rounded:
        // A fraction of 0.25 becomes round-0.25, which shapeFromToken reads back. Both ends clamp
        // to the range 0 to 0.5, as half the width already turns a square into a circle.
        return QStringLiteral("round-") + QString::number(qBound<qreal>(0, shape.cornerFraction, 0.5), 'g', 6);
    case ImageShape::Kind::Plain:
        break;
    }
    return QStringLiteral("plain");
}

ImageShape shapeFromToken(const QString &token) {
    if (token == QLatin1String("circle"))
        return ImageShape::circle();
    if (token.startsWith(QLatin1String("round-")))
        return ImageShape::rounded(qBound<qreal>(0, token.mid(6).toDouble(), 0.5));
    return ImageShape::plain();
}

// The picture scaled to cover `target` and cut to it, centred.
QImage cover(const QImage &image, const QSize &target) {
    // A 400x300 picture for 100x100 is scaled to 133x100, then 16 pixels are dropped on the left
    // and 17 on the right.
    const QImage scaled = image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2,
                       target.width(), target.height());
}

QImage clipped(const QImage &image, const QPainterPath &path) {
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(path);
    painter.drawImage(QPoint(0, 0), image);
    painter.end();
    return out;
}

QImage shaped(const QImage &image, const ImageShape &shape, const QSize &requested) {
    if (image.isNull())
        return image;
    switch (shape.kind) {
    case ImageShape::Kind::Plain:
        return isValidSize(requested)
                   ? image.scaled(requested, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                   : image;
    case ImageShape::Kind::Circle: {
        const int native = qMin(image.width(), image.height());
        // The longer requested side sets the diameter: 80x60 gives a circle of 80.
        const int side = isValidSize(requested) ? qMax(requested.width(), requested.height()) : native;
        QPainterPath path;
        path.addEllipse(QRectF(0, 0, side, side));
        return clipped(cover(image, QSize(side, side)), path);
    }
    case ImageShape::Kind::Rounded: {
        const QSize target = isValidSize(requested) ? requested : image.size();
        const qreal radius = shape.cornerFraction * target.width();
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(target)), radius, radius);
        return clipped(cover(image, target), path);
    }
    }
    return image;
}

} // namespace

// Resumes the waiting coroutines through the event loop of the application's thread, not inside
// this call, so the caller finishes its own bookkeeping first. The swap empties the list
// beforehand: a handle is resumed once, and a coroutine that waits again lands in the new list.
void detail::CoroutineWaiters::wakeAll() {
    std::vector<std::coroutine_handle<>> handles;
    handles.swap(m_handles);
    for (std::coroutine_handle<> handle : handles)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

// The object lives until the process ends, so its network manager is not torn down after the
// application object. The manager belongs to the thread of the first call, which therefore has to
// be the UI thread.
NetworkImageCache &NetworkImageCache::instance() {
    static NetworkImageCache *cache = new NetworkImageCache;
    return *cache;
}

NetworkImageCache::NetworkImageCache()
    : m_manager(std::make_unique<QNetworkAccessManager>()), m_signingTimeoutMs(photos_function::kRequestTimeoutMs) {
    // Costs are counted in kilobytes: a 1024x1024 picture with 4 bytes a pixel costs 4096, so 16
    // of them fill the cache and one more drops the least recently used.
    m_images.setMaxCost(64 * 1024); // 64 MB of decoded pictures
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!dir.isEmpty()) {
        auto *disk = new QNetworkDiskCache(m_manager.get());
        disk->setCacheDirectory(QDir(dir).filePath(QStringLiteral("network-images")));
        disk->setMaximumCacheSize(100 * 1024 * 1024);
        m_manager->setCache(disk);
    }
}

NetworkImageCache::~NetworkImageCache() = default;

// --- Provider ids -----------------------------------------------------------

QUrl NetworkImageCache::sourceFor(const QUrl &url, bool circle) {
    return sourceFor(url, circle ? ImageShape::circle() : ImageShape::plain());
}

// The engine caches pictures by address, so the revision makes it ask again after an insert;
// imageForId ignores the number. The encoded value is put in last because its own percent
// sequences, such as %2F, would otherwise be taken for placeholders by a following arg().
QUrl NetworkImageCache::sourceFor(const QUrl &url, const ImageShape &shape) {
    return QUrl(QStringLiteral("image://%1/%2/url/%3/%4")
                    .arg(QLatin1String(kProviderId), shapeToken(shape))
                    .arg(instance().revision(urlId(url)))
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(url.toString()))));
}

QUrl NetworkImageCache::sourceForKey(const QString &key, const ImageShape &shape) {
    return QUrl(QStringLiteral("image://%1/%2/key/%3/%4")
                    .arg(QLatin1String(kProviderId), shapeToken(shape))
                    .arg(instance().revision(keyId(key)))
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(key))));
}

QImage NetworkImageCache::imageForId(const QString &id, const QSize &requested) {
    // <shape>/<kind>/<revision>/<encoded>
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 4)
        return {};
    const ImageShape shape = shapeFromToken(parts[0]);
    const QString value = QUrl::fromPercentEncoding(parts[3].toUtf8());
    QImage image;
    // A key is served from memory only, as no signing is done here: it gives a null picture until
    // fetchStored or fetchStoredFrom has loaded it. A plain address is fetched on the spot,
    // blocking the calling thread.
    if (parts[1] == QLatin1String("key")) {
        image = instance().imageForKey(value);
    } else if (parts[1] == QLatin1String("url")) {
        const QUrl url(value);
        image = instance().image(url);
        if (image.isNull())
            image = instance().loadBlocking(url);
    }
    return shaped(image, shape, requested);
}

void NetworkImageCache::installOn(QQmlEngine *engine) {
    if (engine && !engine->imageProvider(QLatin1String(kProviderId)))
        engine->addImageProvider(QLatin1String(kProviderId), new NetworkImageProvider);
}

// --- Memory -----------------------------------------------------------------

bool NetworkImageCache::has(const QString &id) const {
    QMutexLocker lock(&m_mutex);
    return m_images.contains(id);
}

// Returns a copy, because another thread may evict the cached entry once the lock is released.
// Reading needs the lock too, as QCache::object changes the order of use.
NetworkImageCache::Entry NetworkImageCache::entry(const QString &id) const {
    QMutexLocker lock(&m_mutex);
    const Entry *found = m_images.object(id);
    return found ? *found : Entry();
}

// QCache owns the new entry and deletes it at once when its cost exceeds the whole limit, so a
// picture over 64 MB is not kept. The minimum cost of 1 keeps tiny pictures from counting as free:
// 500 bytes divided by 1024 would give 0.
void NetworkImageCache::insert(const QString &id, const QImage &image, const QUrl &address) {
    QMutexLocker lock(&m_mutex);
    m_images.insert(id, new Entry{image, address}, qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    ++m_revisions[id];
}

quint64 NetworkImageCache::revision(const QString &id) const {
    QMutexLocker lock(&m_mutex);
    return m_revisions.value(id);
}

bool NetworkImageCache::contains(const QUrl &url) const { return has(urlId(url)); }

QImage NetworkImageCache::image(const QUrl &url) const { return entry(urlId(url)).image; }

bool NetworkImageCache::containsKey(const QString &key) const { return has(keyId(key)); }

QImage NetworkImageCache::imageForKey(const QString &key) const { return entry(keyId(key)).image; }

QUrl NetworkImageCache::addressForKey(const QString &key) const { return entry(keyId(key)).address; }

// A load still running is taken off the list and marked, so its late result reaches its waiters
// but not the cache, and the next request starts afresh. The revision grows so that a new source
// address differs from the one already shown.
void NetworkImageCache::forgetKey(const QString &key) {
    const QString id = keyId(key);
    if (auto pending = m_pending.take(id))
        pending->forgotten = true;
    QMutexLocker lock(&m_mutex);
    m_images.remove(id);
    ++m_revisions[id];
}

void NetworkImageCache::clear() {
    for (const auto &pending : std::as_const(m_pending))
        pending->forgotten = true;
    m_pending.clear();
    QMutexLocker lock(&m_mutex);
    m_images.clear();
}

// --- Download limit ---------------------------------------------------------

void NetworkImageCache::setMaxConcurrentDownloads(int count) {
    // At least one slot stays, or the queue would never move. After a raise the slots are counted
    // here on behalf of the woken loads: going from 2 to 4 with two running and three queued, two
    // wake and one keeps waiting.
    m_maxDownloads = qMax(1, count);
    while (m_downloadsInFlight < m_maxDownloads && !m_downloadQueue.empty()) {
        auto next = m_downloadQueue.front();
        m_downloadQueue.pop_front();
        ++m_downloadsInFlight;
        next->wakeAll();
    }
}

QCoro::Task<void> NetworkImageCache::acquireDownloadSlot() {
    // The empty-queue test keeps a newcomer from overtaking loads that already wait.
    if (m_downloadsInFlight < m_maxDownloads && m_downloadQueue.empty()) {
        ++m_downloadsInFlight;
        co_return;
    }
    auto turn = std::make_shared<detail::CoroutineWaiters>();
    m_downloadQueue.push_back(turn);
    co_await turn->wait(); // the slot is handed over by releaseDownloadSlot
}

// The count stays unchanged when a slot passes to the next in line, so no other load can take it
// before the woken one resumes. After the limit drops from 4 to 2 with four running, the first two
// releases only lower the count; the third hands its slot on.
void NetworkImageCache::releaseDownloadSlot() {
    emit downloadFinished();
    if (m_downloadsInFlight <= m_maxDownloads && !m_downloadQueue.empty()) {
        auto next = m_downloadQueue.front();
        m_downloadQueue.pop_front();
        next->wakeAll();
        return;
    }
    --m_downloadsInFlight;
}

// --- Loading ----------------------------------------------------------------

QByteArray NetworkImageCache::pictureFormat(const QByteArray &bytes) {
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    // RIFF also opens other formats, such as WAV, so the type at bytes 8 to 11 decides.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return {};
}

QImage NetworkImageCache::decode(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Named, the format's own reader is asked first; anything else (or bytes
    // that only look like it) is still read by whatever recognises it.
    QImageReader reader(&buffer, pictureFormat(bytes));
    // Applies the orientation stored in the picture, so a photo taken sideways is cached upright.
    reader.setAutoTransform(true);
    return reader.read();
}

QImage NetworkImageCache::loadBlocking(const QUrl &url) {
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    // A manager of this thread's own: the shared one lives on the UI thread.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = manager.get(request);
    abortReplyAtDeadline(reply, kWholeTransferMs);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is entered only while the reply is open: if finished had already fired, nothing
    // would quit it.
    if (!reply->isFinished())
        loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QImage image =
        reply->error() == QNetworkReply::NoError && status == 200 ? decode(reply->readAll()) : QImage();
    delete reply;
    if (!image.isNull())
        insert(urlId(url), image, url);
    return image;
}

// Asks the function for an address from which the key's picture can be downloaded. A reply that is
// not 200 or has no url becomes NotSigned; an exception in the steps below, the missing
// configuration included, becomes SigningError, so load() has no catch of its own.
QCoro::Task<StoredImageResult> NetworkImageCache::sign(QString key, StorageSigning signing) {
    StoredImageResult out;
    try {
        const AvatarBackend backend = avatarBackend();
        if (!backend.config)
            throw std::runtime_error("the pictures have no configuration record");
        const KestrinConfig config = backend.config();
        const QString token = backend.accessToken ? backend.accessToken() : QString();
        const photos_function::Json body = signing == StorageSigning::Avatar
                                               ? photos_function::avatarUrlBody(key, token)
                                               : photos_function::urlBody(key, token);
        auto post = PhotosFunctionClient::shared().post(config, body, m_signingTimeoutMs);
        const PhotosFunctionReply reply = co_await post;
        out.functionStatus = reply.status;
        if (reply.status != 200) {
            out.outcome = StoredImageResult::Outcome::NotSigned;
            out.error = QStringLiteral("the function answered %1: %2").arg(reply.status).arg(QString::fromUtf8(reply.body));
            co_return out;
        }
        const auto object = photos_function::replyObject(reply.body);
        const std::optional<QString> url = photos_function::textField(object, "url");
        if (!url || url->isEmpty()) {
            out.outcome = StoredImageResult::Outcome::NotSigned;
            out.error = QStringLiteral("the reply has no url");
            co_return out;
        }
        out.outcome = StoredImageResult::Outcome::Loaded; // signed: the caller downloads it
        out.address = QUrl(*url);
        co_return out;
    } catch (...) {
        out.outcome = StoredImageResult::Outcome::SigningError;
        out.error = photos_function::errorText(std::current_exception());
    }
    co_return out;
}

QCoro::Task<NetworkImageCache::Downloaded> NetworkImageCache::download(QUrl address, bool plainAddress) {
    Downloaded out;
    out.result.address = address;
    out.result.outcome = StoredImageResult::Outcome::DownloadFailed;
    co_await acquireDownloadSlot();
    QByteArray bytes;
    try {
        QNetworkRequest request(address);
        if (plainAddress) {
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        } else {
            // A signed address is good once: the disk cache keeps none of them.
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
            request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        }
        request.setTransferTimeout(kTimeoutMs);
        QNetworkReply *reply = m_manager->get(request);
        abortReplyAtDeadline(reply, kWholeTransferMs);
        co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool fromCache = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
        bytes = reply->readAll();
        // An answer from the disk cache is accepted whatever its status, and is left out of
        // m_networkFetches.
        const bool ok = reply->error() == QNetworkReply::NoError && (status == 200 || fromCache);
        if (!ok)
            out.result.error = status ? QStringLiteral("the picture answered %1").arg(status) : reply->errorString();
        else if (!fromCache)
            ++m_networkFetches;
        if (!ok)
            bytes.clear();
        reply->deleteLater();
    } catch (...) {
        out.result.error = photos_function::errorText(std::current_exception());
        bytes.clear();
    }
    // Reached after success and failure alike, since the catch above swallows what the transfer
    // throws; a slot not returned would be lost for good. Decoding comes afterwards, so the next
    // download need not wait for it.
    releaseDownloadSlot();
    if (bytes.isEmpty()) {
        if (out.result.error.isEmpty())
            out.result.error = QStringLiteral("the picture is empty");
        co_return out;
    }
    // Decoding a large photo takes a while: off the UI thread.
    QFuture<QImage> decoding = QtConcurrent::run(&NetworkImageCache::decode, bytes);
    out.image = co_await decoding;
    if (out.image.isNull()) {
        out.result.error = QStringLiteral("the answer is no picture");
        co_return out;
    }
    out.result.outcome = StoredImageResult::Outcome::Loaded;
    co_return out;
}

// Concurrent requests for one id share a single load: the first creates the PendingLoad, later
// ones wait on it and get a copy of its result. A picture in memory is returned with its stored
// address, without calling onAddress.
QCoro::Task<StoredImageResult> NetworkImageCache::load(QString key, StorageSigning signing, QUrl address,
                                                      std::function<void(const QUrl &)> onAddress) {
    const bool plain = key.isEmpty();
    const QString id = plain ? urlId(address) : keyId(key);
    if (has(id)) {
        StoredImageResult out;
        out.outcome = StoredImageResult::Outcome::Loaded;
        out.address = entry(id).address;
        co_return out;
    }
    const std::shared_ptr<PendingLoad> running = m_pending.value(id);
    if (running) {
        if (onAddress) {
            if (!running->address.isEmpty())
                onAddress(running->address);
            else
                running->onAddress.push_back(std::move(onAddress));
        }
        if (!running->done)
            co_await running->waiters.wait();
        // A copy: co_return moves from an lvalue it is given, and every
        // waiter reads the same result.
        const StoredImageResult shared = running->result;
        co_return shared;
    }

    auto pending = std::make_shared<PendingLoad>();
    if (onAddress)
        pending->onAddress.push_back(std::move(onAddress));
    m_pending.insert(id, pending);
    StoredImageResult result;
    if (!plain && address.isEmpty()) {
        auto signingTask = sign(key, signing);
        result = co_await signingTask;
        address = result.address;
    } else {
        result.outcome = StoredImageResult::Outcome::Loaded;
        result.address = address;
    }
    if (result.ok()) {
        // The address is stored before the callbacks run, so a request made from one of them is
        // told directly. The list is moved out first, as a callback that added to it would upset
        // the loop.
        pending->address = address;
        auto told = std::move(pending->onAddress);
        for (const auto &tell : told)
            tell(address);
    }
    if (result.ok()) {
        auto downloading = download(address, plain);
        Downloaded downloaded = co_await downloading;
        // download() knows nothing of signing, so its result would wipe the status: signed with
        // 200 and then refused with 403, the caller sees functionStatus 200 and DownloadFailed.
        const int functionStatus = result.functionStatus;
        result = downloaded.result;
        result.functionStatus = functionStatus;
        if (result.ok() && !pending->forgotten)
            insert(id, downloaded.image, address);
    }
    if (!result.ok())
        qCDebug(lcNetworkImage).noquote() << QStringLiteral("[Images] %1 not loaded: %2").arg(plain ? address.toString() : key, result.error);

    // Result and flag are set before the waiters wake, as they read the result. The identity test
    // matters after forgetKey or clear: a newer load may hold the same id by now and must stay
    // listed.
    pending->result = result;
    pending->done = true;
    if (m_pending.value(id) == pending)
        m_pending.remove(id);
    pending->waiters.wakeAll();
    co_return result;
}

QCoro::Task<bool> NetworkImageCache::fetch(QUrl url) {
    // With an empty key no signing takes place, so the Photo argument has no effect.
    auto loading = load(QString(), StorageSigning::Photo, url, {});
    const StoredImageResult result = co_await loading;
    co_return result.ok();
}

QCoro::Task<StoredImageResult> NetworkImageCache::fetchStored(QString key, StorageSigning signing,
                                                             std::function<void(const QUrl &)> onAddress) {
    auto loading = load(key, signing, QUrl(), std::move(onAddress));
    co_return co_await loading;
}

QCoro::Task<StoredImageResult> NetworkImageCache::fetchStoredFrom(QString key, QUrl signedAddress) {
    // An empty address would make load() sign the key itself, so it is turned away here.
    if (signedAddress.isEmpty()) {
        StoredImageResult out;
        out.error = QStringLiteral("no address");
        co_return out;
    }
    auto loading = load(key, StorageSigning::Photo, signedAddress, {});
    co_return co_await loading;
}

} // namespace kestrin

#include "moc_network_image_cache.cpp"
