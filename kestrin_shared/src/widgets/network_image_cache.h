#pragma once

// The network image cache of the views: pictures fetched once over HTTP (kept
// on disk by the network layer's cache and, decoded, in memory) and served to
// QML through the image provider "kestrin-network-image".

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QQmlEngine;

namespace kestrin {

class NetworkImageCache : public QObject {
    Q_OBJECT
public:
    static NetworkImageCache &instance();

    // Loads the picture at url unless it is in memory; answers whether it is now.
    QCoro::Task<bool> fetch(QUrl url);
    bool contains(const QUrl &url) const;
    // The decoded picture (null when not loaded). Safe from any thread.
    QImage image(const QUrl &url) const;
    void clear();
    // How many pictures came from the network (not from memory or disk).
    int networkFetches() const { return m_networkFetches; }

    static constexpr const char *kProviderId = "kestrin-network-image";
    // "image://kestrin-network-image/<url, percent-encoded>"; with `circle`,
    // the picture's centred square cut to a circle ("…/circle/<url>").
    static QUrl sourceFor(const QUrl &url, bool circle = false);
    // The picture for a provider id made by sourceFor; one no longer in
    // memory is loaded again, blocking (the image provider's own thread).
    static QImage imageForId(const QString &id);
    // Adds the image provider to an engine that has none yet.
    static void installOn(QQmlEngine *engine);

private:
    NetworkImageCache();
    void insert(const QUrl &url, const QImage &image);
    static QImage decode(const QByteArray &bytes);
    QImage loadBlocking(const QUrl &url);
    ~NetworkImageCache() override;

    std::unique_ptr<QNetworkAccessManager> m_manager;
    mutable QMutex m_mutex;
    QCache<QString, QImage> m_images; // cost: kilobytes
    int m_networkFetches = 0;
};

} // namespace kestrin
