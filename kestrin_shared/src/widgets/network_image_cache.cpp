#include "network_image_cache.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QEventLoop>
#include <QImageReader>
#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QStandardPaths>

namespace kestrin {

namespace {

constexpr int kTimeoutMs = 30000;

class NetworkImageProvider : public QQuickImageProvider {
public:
    NetworkImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override {
        QImage image = NetworkImageCache::imageForId(id);
        if (size)
            *size = image.size();
        if (!image.isNull() && requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
            image = image.scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        return image;
    }
};

} // namespace

NetworkImageCache &NetworkImageCache::instance() {
    static NetworkImageCache *cache = new NetworkImageCache;
    return *cache;
}

NetworkImageCache::NetworkImageCache() : m_manager(std::make_unique<QNetworkAccessManager>()) {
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

QUrl NetworkImageCache::sourceFor(const QUrl &url, bool circle) {
    return QUrl(QStringLiteral("image://%1/%2%3")
                    .arg(QLatin1String(kProviderId), circle ? QStringLiteral("circle/") : QString(),
                         QString::fromLatin1(QUrl::toPercentEncoding(url.toString()))));
}

QImage NetworkImageCache::imageForId(const QString &id) {
    const bool circle = id.startsWith(QLatin1String("circle/"));
    const QString encoded = circle ? id.mid(7) : id;
    const QUrl url(QUrl::fromPercentEncoding(encoded.toUtf8()));
    QImage image = instance().image(url);
    if (image.isNull())
        image = instance().loadBlocking(url);
    if (!circle || image.isNull())
        return image;
    const int side = qMin(image.width(), image.height());
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(path);
    painter.drawImage(QPoint(0, 0), image, QRect((image.width() - side) / 2, (image.height() - side) / 2, side, side));
    painter.end();
    return out;
}

void NetworkImageCache::installOn(QQmlEngine *engine) {
    if (engine && !engine->imageProvider(QLatin1String(kProviderId)))
        engine->addImageProvider(QLatin1String(kProviderId), new NetworkImageProvider);
}

bool NetworkImageCache::contains(const QUrl &url) const {
    QMutexLocker lock(&m_mutex);
    return m_images.contains(url.toString());
}

QImage NetworkImageCache::image(const QUrl &url) const {
    QMutexLocker lock(&m_mutex);
    const QImage *image = m_images.object(url.toString());
    return image ? *image : QImage();
}

void NetworkImageCache::clear() {
    QMutexLocker lock(&m_mutex);
    m_images.clear();
}

QCoro::Task<bool> NetworkImageCache::fetch(QUrl url) {
    if (contains(url))
        co_return true;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = m_manager->get(request);
    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool fromCache = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
    const QByteArray bytes = reply->readAll();
    const bool ok = reply->error() == QNetworkReply::NoError && (status == 200 || fromCache);
    reply->deleteLater();
    if (!ok)
        co_return false;
    if (!fromCache)
        ++m_networkFetches;
    const QImage image = decode(bytes);
    if (image.isNull())
        co_return false;
    insert(url, image);
    co_return true;
}

QImage NetworkImageCache::decode(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

void NetworkImageCache::insert(const QUrl &url, const QImage &image) {
    QMutexLocker lock(&m_mutex);
    m_images.insert(url.toString(), new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
}

QImage NetworkImageCache::loadBlocking(const QUrl &url) {
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    // A manager of this thread's own: the shared one lives on the UI thread.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QImage image =
        reply->error() == QNetworkReply::NoError && status == 200 ? decode(reply->readAll()) : QImage();
    delete reply;
    if (!image.isNull())
        insert(url, image);
    return image;
}

} // namespace kestrin
