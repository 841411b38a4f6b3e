#pragma once

// The logic of KestrinNetworkImage: one picture of the network image cache,
// given as a storage key (signed by the photos function) or as a web address
// that is shown as it is, with the states a view draws: nothing to show,
// signing, downloading, ready and broken.

#include "network_image_cache.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QUrl>

#include <memory>

namespace kestrin {

// A value that is already a web address (it starts with "http"), shown as
// it is; any other value is a storage key.
bool isWebAddress(const QString &value);

// Whether a web address found in the school's data may be fetched: only one
// of the configured backend itself (same scheme, host and port). Anyone who
// can write such a value (a profile's photo) could otherwise make every staff
// machine that shows it contact an address of their choice. Addresses the
// photos function signs are fetched wherever they point.
bool isBackendAddress(const QUrl &url);
bool isBackendAddress(const QUrl &url, const QString &backendUrl);

class NetworkImageLoader : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(KestrinNetworkImageLoader)
    Q_PROPERTY(QString storageKey READ storageKey WRITE setStorageKey NOTIFY storageKeyChanged)
    Q_PROPERTY(bool avatarKey READ avatarKey WRITE setAvatarKey NOTIFY storageKeyChanged)
    Q_PROPERTY(Shape shape READ shape WRITE setShape NOTIFY imageSourceChanged)
    Q_PROPERTY(qreal cornerFraction READ cornerFraction WRITE setCornerFraction NOTIFY imageSourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(QUrl shownUrl READ shownUrl NOTIFY shownUrlChanged)
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY imageSourceChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY statusChanged)

public:
    enum Status { Empty, Signing, Downloading, Ready, Broken };
    Q_ENUM(Status)
    enum Shape { Plain, Circle, Rounded };
    Q_ENUM(Shape)

    explicit NetworkImageLoader(QObject *parent = nullptr);
    ~NetworkImageLoader() override;

    // A storage key, or a web address shown as it is (isWebAddress).
    QString storageKey() const { return m_key; }
    void setStorageKey(const QString &key);
    // Signs keys with the avatar action (`avatar_url`) instead of `url`.
    bool avatarKey() const { return m_avatarKey; }
    void setAvatarKey(bool on);
    Shape shape() const { return m_shape; }
    void setShape(Shape shape);
    // Rounded: the corner radius as a fraction of the width.
    qreal cornerFraction() const { return m_cornerFraction; }
    void setCornerFraction(qreal fraction);

    Status status() const { return m_status; }
    bool loading() const { return m_status == Signing || m_status == Downloading; }
    // The address the picture comes from: the web address, or the key's
    // signed address once known; empty before.
    QUrl shownUrl() const { return m_shownUrl; }
    // The picture through the image provider; empty until it is ready.
    QUrl imageSource() const { return m_imageSource; }
    QString errorString() const { return m_error; }

    void classBegin() override {}
    void componentComplete() override;

    // Loads the value again (a broken picture may load now).
    Q_INVOKABLE void reload();
    // The view could not show imageSource (the picture left memory
    // meanwhile): loads it again, once per value.
    Q_INVOKABLE void imageFailed();
    // Forgets the key's picture and loads it again: the stored object was
    // replaced under the same key.
    Q_INVOKABLE void refresh();

    // Starts loading the value and completes when the load ends; for owners
    // and tests. Works before componentComplete as well.
    QCoro::Task<void> load();

signals:
    void storageKeyChanged();
    void statusChanged();
    void shownUrlChanged();
    void imageSourceChanged();
    // A load failed. `signingError`: the function gave no usable answer (no
    // connection, time limit, a reply that is no JSON object).
    void failed(const QString &error, bool signingError);

private:
    void start();
    QCoro::Task<void> run(quint64 generation, QString value, bool avatar);
    void setStatus(Status status, const QString &error = QString());
    void setShownUrl(const QUrl &url);
    void updateImageSource();
    ImageShape imageShape() const;

    QString m_key;
    bool m_avatarKey = false;
    Shape m_shape = Plain;
    qreal m_cornerFraction = 0;
    Status m_status = Empty;
    QUrl m_shownUrl;
    QUrl m_imageSource;
    QString m_error;
    bool m_complete = false;
    bool m_retried = false;
    quint64 m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kestrin
