#pragma once

// The logic of KestrinAvatar: which picture it shows (a URL as is, a storage
// key through the photos function's avatar_url, both through the network
// image cache), and the upload of a new photo (avatar_upload) with its
// messages. The configuration and token come from setAvatarBackend
// (photos_function.h); the camera from the ImagePicker layer (image_picker.h).

#include "config/kestrin_config.h"
#include "image_picker.h"
#include "photos_function.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QUrl>

#include <functional>
#include <optional>

namespace kestrin {

class KestrinAvatarController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString avatarUrl READ avatarUrl WRITE setAvatarUrl NOTIFY avatarUrlChanged)
    Q_PROPERTY(bool editable READ editable WRITE setEditable NOTIFY settingsChanged)
    Q_PROPERTY(QString uploadType READ uploadType WRITE setUploadType NOTIFY settingsChanged)
    Q_PROPERTY(QString targetId READ targetId WRITE setTargetId NOTIFY settingsChanged)
    Q_PROPERTY(bool canUpload READ canUpload NOTIFY settingsChanged)
    Q_PROPERTY(QUrl shownUrl READ shownUrl NOTIFY shownChanged)
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY shownChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
    Q_PROPERTY(bool hasCamera READ hasCamera CONSTANT)

public:
    explicit KestrinAvatarController(QObject *parent = nullptr);
    ~KestrinAvatarController() override;

    QString avatarUrl() const { return m_avatarUrl; }
    void setAvatarUrl(const QString &url);
    bool editable() const { return m_editable; }
    void setEditable(bool on);
    QString uploadType() const { return m_uploadType; }
    void setUploadType(const QString &type);
    QString targetId() const { return m_targetId; }
    void setTargetId(const QString &id);
    bool canUpload() const { return m_editable && !m_uploadType.isEmpty() && !m_targetId.isEmpty(); }

    QUrl shownUrl() const { return m_shownUrl; }
    // The shown picture through the network image cache (empty until loaded).
    QUrl imageSource() const { return m_imageSource; }
    bool uploading() const { return m_uploading; }
    bool hasCamera() const;

    void classBegin() override {}
    void componentComplete() override;

    // A tap on the avatar: true when the upload flow starts (the sheet opens).
    Q_INVOKABLE bool tap() const { return canUpload(); }
    // Loads a picked or taken image for the crop step: the local file, or ""
    // when it cannot be read as an image.
    Q_INVOKABLE QUrl imageForCrop(const QUrl &picked) const;
    // Uploads the cropped picture (JPEG bytes).
    Q_INVOKABLE void upload(const QByteArray &bytes);

    // Resolves a storage key (as after an upload); for tests and owners.
    QCoro::Task<void> loadUrlForKey(QString key);
    QCoro::Task<void> uploadBytes(QByteArray bytes);

    static constexpr int kSettleMs = 300;
    // Time limits of the function's requests for every avatar (uploads, and the others).
    static void setTimeouts(int uploadMs, int requestMs);

signals:
    void avatarUrlChanged();
    void settingsChanged();
    void shownChanged();
    void uploadingChanged();
    void uploaded();
    // A floating snack bar: its text, and whether it reports a failure.
    void message(const QString &text, bool failure);

private:
    void loadUrl();
    // Resolves a key; for the value of `forValue` only (none: whatever the value is now).
    QCoro::Task<void> resolveKey(QString key, std::optional<quint64> forValue);
    void show(const QUrl &url);
    void showKey(const QString &key, const QUrl &address);
    void setUploading(bool on);

    QString m_avatarUrl;
    bool m_editable = false;
    QString m_uploadType;
    QString m_targetId;
    QUrl m_shownUrl;
    QUrl m_imageSource;
    bool m_uploading = false;
    bool m_complete = false;
    quint64 m_showGeneration = 0;
    quint64 m_valueGeneration = 0; // counts the values given
    QString m_shownFor;            // the value (URL or key) whose picture is shown or loading
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kestrin
