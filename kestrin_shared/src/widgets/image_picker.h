#pragma once

// Picking pictures: the platform's camera and photo library (ImagePicker, a
// layer the host may publish), the app's own file dialog where the platform
// has no library, and the step every picked picture goes through before a
// screen holds it: decoded with its EXIF orientation applied, scaled to fit
// the screen's limits, written again as a JPEG of the screen's quality with
// no metadata, into a temporary file of the app.

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace kestrin {

// The camera and photo library of the platform, where it has them.
class ImagePicker {
public:
    static constexpr const char *kInterfaceId = "kestrin.ImagePicker";
    virtual ~ImagePicker() = default;
    virtual bool hasCamera() const = 0;
    // A photo taken with the camera (a local file), or absent when cancelled.
    virtual QCoro::Task<std::optional<QString>> takePhoto() = 0;
    // Whether the layer has a photo library of its own; without one the
    // app's file dialog serves.
    virtual bool hasLibrary() const { return false; }
    // Local files chosen from the library, in the order chosen; empty when
    // cancelled. One file at most unless `multiple`.
    virtual QCoro::Task<QStringList> chooseFromLibrary(bool multiple) {
        Q_UNUSED(multiple);
        co_return QStringList();
    }
};

// The largest width and height of a picked picture and its JPEG quality (0-100).
struct ImagePickLimits {
    int maxWidth = 0;
    int maxHeight = 0;
    int quality = 0;
};
// Photos shared with parents and announcement photos.
inline constexpr ImagePickLimits kPhotoPickLimits{1200, 1200, 70};
// A new avatar, before its square is cut.
inline constexpr ImagePickLimits kAvatarPickLimits{2000, 2000, 90};

// The size a picture of `size` is shown at within the limits: scaled down to
// fit both, keeping its aspect (each side at least 1); never scaled up. A
// limit of 0 or less does not limit.
QSize fittedSize(const QSize &size, int maxWidth, int maxHeight);

// A picked file that cannot be prepared: no picture that can be read, or the
// temporary file cannot be written.
class ImagePickError : public std::runtime_error {
public:
    explicit ImagePickError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Prepares one picked file: decoded with its orientation applied, scaled to
// fit `limits`, composed onto white where it is transparent, and written as a
// JPEG of `limits.quality` with no metadata (no EXIF, no comments, no colour
// profile: the pixels are sRGB) to a new file in `directory`. Answers the new
// file; throws ImagePickError.
QString preparePickedImage(const QString &file, const ImagePickLimits &limits, const QString &directory);

// The folder of the prepared files: a temporary folder of this process,
// removed when it ends.
QString pickedImagesDirectory();

// Prepares files in order, off the UI thread: answers the prepared files in
// the order given, without those that could not be prepared (`failed` counts
// them when given).
QCoro::Task<QStringList> preparePickedImages(QStringList files, ImagePickLimits limits, int *failed = nullptr);

// The logic of KestrinImagePicker: a screen's picker with its limits. The
// camera entry is always offered; on a machine without a camera it says so.
class ImagePickerController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KestrinImagePickerController)
    Q_PROPERTY(int maxWidth READ maxWidth WRITE setMaxWidth NOTIFY limitsChanged)
    Q_PROPERTY(int maxHeight READ maxHeight WRITE setMaxHeight NOTIFY limitsChanged)
    Q_PROPERTY(int quality READ quality WRITE setQuality NOTIFY limitsChanged)
    Q_PROPERTY(bool multiple READ multiple WRITE setMultiple NOTIFY multipleChanged)
    Q_PROPERTY(bool hasCamera READ hasCamera CONSTANT)
    Q_PROPERTY(bool usesOwnLibrary READ usesOwnLibrary CONSTANT)
    Q_PROPERTY(QString cameraNote READ cameraNote CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit ImagePickerController(QObject *parent = nullptr);
    ~ImagePickerController() override;

    int maxWidth() const { return m_limits.maxWidth; }
    void setMaxWidth(int value);
    int maxHeight() const { return m_limits.maxHeight; }
    void setMaxHeight(int value);
    int quality() const { return m_limits.quality; }
    void setQuality(int value);
    ImagePickLimits limits() const { return m_limits; }
    void setLimits(const ImagePickLimits &limits);
    // Any number of files from the library (else one).
    bool multiple() const { return m_multiple; }
    void setMultiple(bool on);

    bool hasCamera() const;
    // The platform layer has its own library (else the view's file dialog).
    bool usesOwnLibrary() const;
    // What the camera entry says on a machine without a camera ("" with one).
    QString cameraNote() const;
    bool busy() const { return m_busy > 0; }

    // Takes a photo with the camera; without a camera, says so through message.
    Q_INVOKABLE void takePhoto();
    // Opens the platform's library (usesOwnLibrary).
    Q_INVOKABLE void chooseFromLibrary();
    // Prepares files the view's file dialog chose, in their order.
    Q_INVOKABLE void prepare(const QList<QUrl> &files);

    // The same steps, awaitable (tests, owners): the prepared files, in order.
    QCoro::Task<QStringList> takePhotoFiles();
    QCoro::Task<QStringList> libraryFiles();
    QCoro::Task<QStringList> prepareFiles(QStringList files);

    // The text when files could not be read as pictures.
    static QString unreadableText(int count);
    static QString noCameraText();

signals:
    void limitsChanged();
    void multipleChanged();
    void busyChanged();
    // Prepared pictures (local JPEG files), in the order picked; never empty.
    void picked(const QList<QUrl> &files);
    // A message for a snack bar, and whether it reports a failure.
    void message(const QString &text, bool failure);

private:
    void deliver(const QStringList &files);
    void setBusy(bool on);

    ImagePickLimits m_limits = kPhotoPickLimits;
    bool m_multiple = true;
    int m_busy = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kestrin
