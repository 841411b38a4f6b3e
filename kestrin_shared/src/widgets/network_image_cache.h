#pragma once

// The network image cache of the views: the one place where pictures are
// fetched, kept and served to QML (image provider "kestrin-network-image").
//
// Two kinds of picture:
//  - a plain address, a web address that always names the same picture:
//    fetched over HTTP (kept on disk by the network layer's cache as well)
//    and kept under that address;
//  - a storage key of the backend: the photos function signs it (action
//    `url`, or `avatar_url` for avatars), the picture is downloaded from the
//    signed address and kept under the KEY. A signed address changes with
//    every signing and expires, so it never names an entry: two signed
//    addresses of one key download once.
// Loads of one key (or address) that overlap share one request. Downloads run
// at most maxConcurrentDownloads() at a time; the others wait in the order
// they asked.

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QQmlEngine;

namespace kestrin {

// Which action of the photos function signs a storage key.
enum class StorageSigning { Photo, Avatar };

// How a picture is cut before it is shown.
struct ImageShape {
    enum class Kind { Plain, Circle, Rounded };
    Kind kind = Kind::Plain;
    // Rounded: the corner radius as a fraction of the shown width.
    qreal cornerFraction = 0;

    static ImageShape plain() { return {}; }
    static ImageShape circle() { return {Kind::Circle, 0}; }
    static ImageShape rounded(qreal cornerFraction) { return {Kind::Rounded, cornerFraction}; }
};

// The outcome of loading a stored picture.
struct StoredImageResult {
    enum class Outcome {
        Loaded,          // in memory now
        NotSigned,       // the function answered, but no address (refused, unknown key, no url)
        SigningError,    // no usable answer from the function (no connection, time limit, malformed reply)
        DownloadFailed,  // signed, but the picture did not arrive or is no picture
    };
    Outcome outcome = Outcome::NotSigned;
    QUrl address;  // the signed address the picture came from, once known
    int functionStatus = 0; // the status of the signing answer (0: none, or not signed here)
    QString error; // what went wrong (empty when loaded)
    bool ok() const { return outcome == Outcome::Loaded; }
};

namespace detail {
// Coroutines waiting for one event; woken from the event loop.
class CoroutineWaiters {
public:
    struct Awaiter {
        CoroutineWaiters *waiters;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { waiters->m_handles.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }
    void wakeAll();

private:
    std::vector<std::coroutine_handle<>> m_handles;
};
} // namespace detail

class NetworkImageCache : public QObject {
    Q_OBJECT
public:
    static NetworkImageCache &instance();

    // --- Plain addresses.
    // Loads the picture at url unless it is in memory; answers whether it is now.
    QCoro::Task<bool> fetch(QUrl url);
    bool contains(const QUrl &url) const;
    // The decoded picture (null when not loaded). Safe from any thread.
    QImage image(const QUrl &url) const;

    // --- Storage keys.
    // The picture stored under `key`: from memory; else through the load of
    // the key that is running; else signed by the photos function and
    // downloaded. Never throws.
    // `onAddress` is told the signed address as soon as it is known (before
    // the download).
    QCoro::Task<StoredImageResult> fetchStored(QString key, StorageSigning signing,
                                               std::function<void(const QUrl &)> onAddress = {});
    // The same with an address the caller already holds for the key: no
    // signing; kept under the key all the same.
    QCoro::Task<StoredImageResult> fetchStoredFrom(QString key, QUrl signedAddress);
    bool containsKey(const QString &key) const;
    QImage imageForKey(const QString &key) const;
    // The address the key's picture in memory came from (empty when none).
    QUrl addressForKey(const QString &key) const;
    // Drops the key's picture and any load of it that runs: the stored object
    // was replaced (an avatar after an upload).
    void forgetKey(const QString &key);

    void clear();
    // How many pictures came from the network (not from memory or disk).
    int networkFetches() const { return m_networkFetches; }

    // At most this many downloads at once (at least 1); default 4.
    void setMaxConcurrentDownloads(int count);
    int maxConcurrentDownloads() const { return m_maxDownloads; }
    int downloadsInFlight() const { return m_downloadsInFlight; }
    // Time limit of a signing request, in milliseconds.
    void setSigningTimeoutMs(int ms) { m_signingTimeoutMs = ms; }

    static constexpr const char *kProviderId = "kestrin-network-image";

    // The format of a picture's bytes by their first bytes ("jpeg", "png",
    // "gif", "webp"; empty when none of these). A picture named so is read by
    // the one plugin for its format; left to guess, the reader loads every
    // image plugin on the machine to ask each whether it can.
    static QByteArray pictureFormat(const QByteArray &bytes);
    // "image://kestrin-network-image/<shape>/url/<revision>/<url, percent-encoded>".
    static QUrl sourceFor(const QUrl &url, bool circle = false);
    static QUrl sourceFor(const QUrl &url, const ImageShape &shape);
    // "image://kestrin-network-image/<shape>/key/<revision>/<key, percent-encoded>";
    // the revision changes whenever the key's picture is replaced, so a view
    // does not keep showing an older picture of the key.
    static QUrl sourceForKey(const QString &key, const ImageShape &shape = {});
    // The picture for a provider id made by sourceFor / sourceForKey, cut to
    // its shape at `requested` (a rounded picture covers that size). A plain
    // address no longer in memory is loaded again, blocking (the image
    // provider's own thread); a key no longer in memory gives a null picture
    // (its view loads it again).
    static QImage imageForId(const QString &id, const QSize &requested = {});
    // Adds the image provider to an engine that has none yet.
    static void installOn(QQmlEngine *engine);

signals:
    // A download ended (its slot is free for the next one).
    void downloadFinished();

private:
    struct Entry {
        QImage image;
        QUrl address;
    };
    struct Downloaded {
        StoredImageResult result;
        QImage image;
    };
    struct PendingLoad {
        detail::CoroutineWaiters waiters;
        StoredImageResult result;
        QUrl address;
        std::vector<std::function<void(const QUrl &)>> onAddress;
        bool done = false;
        bool forgotten = false;
    };

    NetworkImageCache();
    ~NetworkImageCache() override;

    static QString urlId(const QUrl &url) { return QStringLiteral("url:") + url.toString(); }
    static QString keyId(const QString &key) { return QStringLiteral("key:") + key; }
    bool has(const QString &id) const;
    Entry entry(const QString &id) const;
    void insert(const QString &id, const QImage &image, const QUrl &address);
    quint64 revision(const QString &id) const;
    static QImage decode(const QByteArray &bytes);
    QImage loadBlocking(const QUrl &url);

    // One load of an entry: a key (signed unless `address` is given) or,
    // with an empty key, the plain `address`.
    QCoro::Task<StoredImageResult> load(QString key, StorageSigning signing, QUrl address,
                                        std::function<void(const QUrl &)> onAddress);
    QCoro::Task<StoredImageResult> sign(QString key, StorageSigning signing);
    // GETs the address (within the download limit) and decodes the picture.
    QCoro::Task<Downloaded> download(QUrl address, bool plainAddress);
    QCoro::Task<void> acquireDownloadSlot();
    void releaseDownloadSlot();

    std::unique_ptr<QNetworkAccessManager> m_manager;
    mutable QMutex m_mutex;
    QCache<QString, Entry> m_images;  // cost: kilobytes
    QHash<QString, quint64> m_revisions;
    QHash<QString, std::shared_ptr<PendingLoad>> m_pending;
    std::deque<std::shared_ptr<detail::CoroutineWaiters>> m_downloadQueue;
    int m_maxDownloads = 4;
    int m_downloadsInFlight = 0;
    int m_networkFetches = 0;
    int m_signingTimeoutMs;
};

} // namespace kestrin
