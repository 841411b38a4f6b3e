/*
 * Turns one value, a storage key or a web address, into a status, a shown address and an image
 * source that a view can draw. Each load goes through load(), which raises m_generation and hands
 * run() its own copy of the value. run() asks NetworkImageCache for the picture and reports
 * through setStatus() and setShownUrl(). After a wait it first checks that the loader still exists
 * and that no newer load has begun, so an overtaken load changes nothing. The loader holds no
 * pixels: updateImageSource() only builds an address for the cache's image provider.
 */
#include "network_image_loader.h"

#include "photos_function.h"
#include "state/async.h"

#include <QLoggingCategory>

namespace kestrin {

Q_LOGGING_CATEGORY(lcImageAddress, "kestrin.images.address")

bool isWebAddress(const QString &value) { return value.startsWith(QLatin1String("http")); }

bool isBackendAddress(const QUrl &url, const QString &backendUrl) {
    const QUrl base(backendUrl);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !base.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == base.scheme().toLower() && !url.host().isEmpty() &&
           url.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort) == base.port(defaultPort) && url.userInfo().isEmpty();
}

// Without a configuration, or when reading it throws, no web address counts as the backend's, so
// run() fetches none.
bool isBackendAddress(const QUrl &url) {
    const AvatarBackend backend = avatarBackend();
    if (!backend.config)
        return false;
    try {
        return isBackendAddress(url, backend.config().backendUrl);
    } catch (...) {
        return false;
    }
}

NetworkImageLoader::NetworkImageLoader(QObject *parent) : QObject(parent) {}

// Running loads and address callbacks hold this flag too and can outlive the loader; they read it
// before they touch a member.
NetworkImageLoader::~NetworkImageLoader() { *m_alive = false; }

void NetworkImageLoader::setStorageKey(const QString &key) {
    if (key == m_key)
        return;
    m_key = key;
    // A new value gets its own single retry in imageFailed().
    m_retried = false;
    emit storageKeyChanged();
    // Before componentComplete() the key is only stored, so properties set while QML builds the
    // object do not each start a load.
    if (m_complete)
        start();
}

void NetworkImageLoader::setAvatarKey(bool on) {
    if (on == m_avatarKey)
        return;
    m_avatarKey = on;
    emit storageKeyChanged();
    // The signing action matters only for storage keys, so a web address is not loaded again.
    if (m_complete && !m_key.isEmpty() && !isWebAddress(m_key))
        start();
}

void NetworkImageLoader::setShape(Shape shape) {
    if (shape == m_shape)
        return;
    m_shape = shape;
    updateImageSource();
}

void NetworkImageLoader::setCornerFraction(qreal fraction) {
    // qFuzzyCompare() is relative and does not work against 0, which is the default fraction;
    // adding 1 to both sides avoids that.
    if (qFuzzyCompare(fraction + 1, m_cornerFraction + 1))
        return;
    m_cornerFraction = fraction;
    updateImageSource();
}

void NetworkImageLoader::componentComplete() {
    m_complete = true;
    NetworkImageCache::installOn(qmlEngine(this));
    start();
}

void NetworkImageLoader::reload() { start(); }

void NetworkImageLoader::imageFailed() {
    if (m_retried || m_status != Ready)
        return;
    // Set before the new load, so a second failure of the same value ends here instead of looping.
    m_retried = true;
    // Were the key still in memory, run() would find it there and go straight back to Ready with
    // the picture the view could not show.
    if (!isWebAddress(m_key))
        NetworkImageCache::instance().forgetKey(m_key);
    start();
}

void NetworkImageLoader::refresh() {
    if (!m_key.isEmpty() && !isWebAddress(m_key))
        NetworkImageCache::instance().forgetKey(m_key);
    start();
}

void NetworkImageLoader::start() { fireAndForget(load()); }

QCoro::Task<void> NetworkImageLoader::load() {
    // Raising the number makes every earlier run() stale. No member is read after the wait, so the
    // loader may be destroyed while this is suspended.
    const quint64 generation = ++m_generation;
    auto running = run(generation, m_key, m_avatarKey);
    co_await running;
}

ImageShape NetworkImageLoader::imageShape() const {
    switch (m_shape) {
    case Circle:
        return ImageShape::circle();
    case Rounded:
        return ImageShape::rounded(m_cornerFraction);
    case Plain:
        break;
    }
    return ImageShape::plain();
}

void NetworkImageLoader::setStatus(Status status, const QString &error) {
    if (status == m_status && error == m_error)
        return;
    m_status = status;
    m_error = error;
    // Handlers of statusChanged still see the previous imageSource; it is updated just after.
    emit statusChanged();
    updateImageSource();
}

void NetworkImageLoader::setShownUrl(const QUrl &url) {
    if (url == m_shownUrl)
        return;
    m_shownUrl = url;
    emit shownUrlChanged();
}

void NetworkImageLoader::updateImageSource() {
    QUrl source;
    // The shape is part of the source, so changing it gives the view a new address without a new
    // load.
    if (m_status == Ready)
        source = isWebAddress(m_key) ? NetworkImageCache::sourceFor(QUrl(m_key), imageShape())
                                     : NetworkImageCache::sourceForKey(m_key, imageShape());
    if (source == m_imageSource)
        return;
    m_imageSource = source;
    emit imageSourceChanged();
}

QCoro::Task<void> NetworkImageLoader::run(quint64 generation, QString value, bool avatar) {
    // The copy keeps the flag readable after the loader is gone.
    auto alive = m_alive;
    NetworkImageCache &cache = NetworkImageCache::instance();
    if (value.isEmpty()) {
        setShownUrl(QUrl());
        setStatus(Empty);
        co_return;
    }

    if (isWebAddress(value)) {
        const QUrl url(value);
        if (!isBackendAddress(url)) {
            qCInfo(lcImageAddress) << "not fetched (not the backend's):" << url.host();
            setShownUrl(QUrl());
            const QString error = QStringLiteral("the picture is not the backend's");
            setStatus(Broken, error);
            emit failed(error, false);
            co_return;
        }
        setShownUrl(url);
        setStatus(cache.contains(url) ? Ready : Downloading);
        if (m_status == Ready)
            co_return;
        auto fetching = cache.fetch(url);
        const bool ok = co_await fetching;
        // The flag is tested first because m_generation belongs to the loader. If A loads as
        // generation 1 and B is set meanwhile as 2, A's run stops here on 1 != 2.
        if (!*alive || generation != m_generation)
            co_return;
        if (ok) {
            setStatus(Ready);
        } else {
            const QString error = QStringLiteral("the picture did not load");
            setStatus(Broken, error);
            emit failed(error, false);
        }
        co_return;
    }

    if (cache.containsKey(value)) {
        setShownUrl(cache.addressForKey(value));
        setStatus(Ready);
        co_return;
    }
    setShownUrl(QUrl());
    setStatus(Signing);
    // The cache calls this between signing and download, possibly after the loader has gone or
    // moved on, hence the same check as after a wait.
    auto onAddress = [this, alive, generation](const QUrl &address) {
        if (!*alive || generation != m_generation)
            return;
        setShownUrl(address);
        setStatus(Downloading);
    };
    auto fetching =
        cache.fetchStored(value, avatar ? StorageSigning::Avatar : StorageSigning::Photo, std::move(onAddress));
    const StoredImageResult result = co_await fetching;
    if (!*alive || generation != m_generation)
        co_return;
    if (result.ok()) {
        setShownUrl(result.address);
        setStatus(Ready);
    } else {
        setStatus(Broken, result.error);
        // Only SigningError sets the flag; a refused key or a failed download reports false.
        emit failed(result.error, result.outcome == StoredImageResult::Outcome::SigningError);
    }
}

} // namespace kestrin

#include "moc_network_image_loader.cpp"
