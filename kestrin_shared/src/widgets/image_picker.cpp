/*
 * Turns pictures from a camera, a library or given URLs into fresh JPEG copies of limited size in
 * a temporary directory. The controller's three entry points gather paths and pass them through
 * prepareFiles, which has the decoding and writing done on the thread pool, and then through
 * deliver, which emits the resulting URLs. These steps are coroutines that may outlive the
 * controller, so each holds a copy of m_alive and checks it after a wait before touching members.
 * Pictures that fail are counted and reported without stopping the others.
 */
#include "image_picker.h"

#include "platform/platform_registry.h"
#include "state/async.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtConcurrentRun>

#include <cmath>

namespace kestrin {

namespace {

// Null when there is no platform registry, so callers test the pointer before asking it anything.
std::shared_ptr<ImagePicker> platformPicker() {
    PlatformRegistry *platform = PlatformRegistry::current();
    return platform ? platform->get<ImagePicker>() : nullptr;
}

QString localPath(const QUrl &url) { return url.isLocalFile() ? url.toLocalFile() : url.toString(); }

} // namespace

// The smaller of the two ratios wins, which keeps the proportions: 4000 x 3000 within 1600 x 1600
// gives a factor of 0.4 and 1600 x 1200. A limit of 0 or less does not apply, and a picture is
// never enlarged.
QSize fittedSize(const QSize &size, int maxWidth, int maxHeight) {
    if (size.width() <= 0 || size.height() <= 0)
        return size;
    double factor = 1.0;
    if (maxWidth > 0 && size.width() > maxWidth)
        factor = std::min(factor, double(maxWidth) / size.width());
    if (maxHeight > 0 && size.height() > maxHeight)
        factor = std::min(factor, double(maxHeight) / size.height());
    if (factor >= 1.0)
        return size;
    // A very flat picture keeps at least one pixel: 5000 x 2 at a factor of 0.2 would round to a
    // height of 0.
    int width = qMax(1, int(std::lround(size.width() * factor)));
    int height = qMax(1, int(std::lround(size.height() * factor)));
    if (maxWidth > 0)
        width = qMin(width, maxWidth);
    if (maxHeight > 0)
        height = qMin(height, maxHeight);
    return QSize(width, height);
}

QString pickedImagesDirectory() {
    // Removed with its files when the process ends.
    static QTemporaryDir directory(QDir(QDir::tempPath()).filePath(QStringLiteral("kestrin-picked-XXXXXX")));
    // Falls back to the general temporary directory when an own one cannot be made.
    return directory.isValid() ? directory.path() : QDir::tempPath();
}

QString preparePickedImage(const QString &file, const ImagePickLimits &limits, const QString &directory) {
    QImageReader reader(file);
    // Has read() apply the stored orientation, so the pixels come out upright; size() and
    // setScaledSize() still speak of the picture before that turn.
    reader.setAutoTransform(true);
    reader.setQuality(100); // smooth scaling while decoding
    if (!reader.canRead())
        throw ImagePickError(QStringLiteral("%1 is no picture that can be read").arg(file));

    // Decode straight at the size it will have: a large photo never needs
    // its full size in memory. The stored size is before the orientation.
    const QSize stored = reader.size();
    if (stored.isValid()) {
        // The bit is part of each quarter-turn orientation, 270 degrees and the mirrored ones
        // included; these swap width and height.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize shown = turned ? stored.transposed() : stored;
        // The limits apply to the picture as seen. Stored 4000 x 3000 and turned, it shows as 3000
        // x 4000; limits of 1500 give 1125 x 1500, which goes back to the reader as 1500 x 1125.
        const QSize fitted = fittedSize(shown, limits.maxWidth, limits.maxHeight);
        if (fitted != shown)
            reader.setScaledSize(turned ? fitted.transposed() : fitted);
    }
    QImage image = reader.read();
    if (image.isNull())
        throw ImagePickError(QStringLiteral("%1 could not be read: %2").arg(file, reader.errorString()));
    // Catches pictures whose size was not known before decoding; one already scaled by the reader
    // passes unchanged.
    const QSize fitted = fittedSize(image.size(), limits.maxWidth, limits.maxHeight);
    if (fitted != image.size())
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Must come before the copy, which drops the profile: without it, pixel values meant for a
    // wider colour space would be shown as sRGB and look wrong.
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));

    // A new picture of the pixels alone: nothing of the file's metadata
    // (texts, colour profile, orientation) travels with it.
    QImage clean(image.size(), QImage::Format_RGB32);
    // JPEG has no transparency, so see-through parts end up white.
    clean.fill(Qt::white);
    {
        QPainter painter(&clean);
        painter.drawImage(QPoint(0, 0), image);
    }

    QTemporaryFile out(QDir(directory).filePath(QStringLiteral("picked-XXXXXX.jpg")));
    // The file has to outlast this object, since its path is the result.
    out.setAutoRemove(false);
    if (!out.open())
        throw ImagePickError(QStringLiteral("no temporary file in %1: %2").arg(directory, out.errorString()));
    QImageWriter writer(&out, "jpeg");
    // The limit is stored as given and bounded here, so 150 writes at 100.
    writer.setQuality(qBound(0, limits.quality, 100));
    if (!writer.write(clean)) {
        const QString error = writer.errorString();
        // With automatic removal off, a half-written file must be deleted by hand.
        out.remove();
        throw ImagePickError(QStringLiteral("%1 could not be written: %2").arg(out.fileName(), error));
    }
    // Closing writes out what is still buffered before the path is handed on.
    out.close();
    return out.fileName();
}

// The list and limits are taken by value because the coroutine still needs them after it suspends.
// The target of failed must stay valid until the task ends; it is written once, at the end, and
// may be null.
QCoro::Task<QStringList> preparePickedImages(QStringList files, ImagePickLimits limits, int *failed) {
    const QString directory = pickedImagesDirectory();
    // Every file starts at once on the thread pool; the answers keep the order.
    QList<QFuture<QString>> work;
    for (const QString &file : std::as_const(files))
        work.append(QtConcurrent::run([file, limits, directory]() -> QString {
            // Caught inside the worker, so one unreadable file becomes an empty name while the
            // rest carry on.
            try {
                return preparePickedImage(file, limits, directory);
            } catch (const std::exception &e) {
                qDebug().noquote() << QStringLiteral("[ImagePicker] ") + QString::fromUtf8(e.what());
                return QString();
            }
        }));
    QStringList prepared;
    int failures = 0;
    // Waiting in list order keeps the results in order, whichever file finishes first.
    for (QFuture<QString> &future : work) {
        const QString file = co_await future;
        if (file.isEmpty())
            ++failures;
        else
            prepared.append(file);
    }
    if (failed)
        *failed = failures;
    co_return prepared;
}

// --- The controller ----------------------------------------------------------

ImagePickerController::ImagePickerController(QObject *parent) : QObject(parent) {}

// Coroutines still waiting hold this flag themselves, so they can read it after the controller is
// gone.
ImagePickerController::~ImagePickerController() { *m_alive = false; }

void ImagePickerController::setMaxWidth(int value) {
    if (value == m_limits.maxWidth)
        return;
    m_limits.maxWidth = value;
    emit limitsChanged();
}

void ImagePickerController::setMaxHeight(int value) {
    if (value == m_limits.maxHeight)
        return;
    m_limits.maxHeight = value;
    emit limitsChanged();
}

void ImagePickerController::setQuality(int value) {
    if (value == m_limits.quality)
        return;
    m_limits.quality = value;
    emit limitsChanged();
}

void ImagePickerController::setLimits(const ImagePickLimits &limits) {
    // Unlike the single setters, this signals even when the limits are equal.
    m_limits = limits;
    emit limitsChanged();
}

void ImagePickerController::setMultiple(bool on) {
    if (on == m_multiple)
        return;
    m_multiple = on;
    emit multipleChanged();
}

bool ImagePickerController::hasCamera() const {
    auto picker = platformPicker();
    return picker && picker->hasCamera();
}

bool ImagePickerController::usesOwnLibrary() const {
    auto picker = platformPicker();
    return picker && picker->hasLibrary();
}

QString ImagePickerController::noCameraText() { return tr("No camera was found on this computer."); }

QString ImagePickerController::unreadableText(int count) {
    return tr("%n file(s) could not be opened as a picture.", "", count);
}

QString ImagePickerController::cameraNote() const { return hasCamera() ? QString() : noCameraText(); }

void ImagePickerController::setBusy(bool on) {
    const bool was = busy();
    // A count and not a flag, so when two preparations overlap, the first to finish does not end
    // the busy state. Each call with true needs one with false.
    m_busy += on ? 1 : -1;
    if (busy() != was)
        emit busyChanged();
}

QCoro::Task<QStringList> ImagePickerController::prepareFiles(QStringList files) {
    auto alive = m_alive;
    // Leaves before the busy state is touched, so a cancelled pick does not make it flicker.
    if (files.isEmpty())
        co_return QStringList();
    setBusy(true);
    int failed = 0;
    // The limits are copied here; changing them later affects the next pick and not this one.
    auto preparing = preparePickedImages(files, m_limits, &failed);
    const QStringList prepared = co_await preparing;
    // If the controller is gone, neither its counter nor its signals may be used, but the prepared
    // files are still returned.
    if (*alive) {
        setBusy(false);
        if (failed > 0)
            emit message(unreadableText(failed), true);
    }
    co_return prepared;
}

QCoro::Task<QStringList> ImagePickerController::takePhotoFiles() {
    auto alive = m_alive;
    auto picker = platformPicker();
    if (!picker || !picker->hasCamera()) {
        emit message(noCameraText(), false);
        co_return QStringList();
    }
    std::optional<QString> taken;
    try {
        auto taking = picker->takePhoto();
        taken = co_await taking;
    } catch (const std::exception &e) {
        // A failing camera ends the pick quietly.
        qDebug().noquote() << QStringLiteral("[ImagePicker] camera: ") + QString::fromUtf8(e.what());
    }
    // An empty result covers both a pick without a photo and a camera error. The flag is tested
    // first because prepareFiles is a member call.
    if (!*alive || !taken)
        co_return QStringList();
    auto preparing = prepareFiles(QStringList{*taken});
    co_return co_await preparing;
}

QCoro::Task<QStringList> ImagePickerController::libraryFiles() {
    auto alive = m_alive;
    auto picker = platformPicker();
    if (!picker || !picker->hasLibrary())
        co_return QStringList();
    QStringList chosen;
    try {
        auto choosing = picker->chooseFromLibrary(m_multiple);
        chosen = co_await choosing;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("[ImagePicker] library: ") + QString::fromUtf8(e.what());
    }
    if (!*alive)
        co_return QStringList();
    // The picker was told whether several are allowed, but its answer is still cut to the first
    // when they are not.
    if (!m_multiple && chosen.size() > 1)
        chosen = chosen.mid(0, 1);
    auto preparing = prepareFiles(chosen);
    co_return co_await preparing;
}

void ImagePickerController::deliver(const QStringList &files) {
    // A pick that yields nothing therefore emits no picked signal, whether it was cancelled or its
    // files failed.
    if (files.isEmpty())
        return;
    QList<QUrl> urls;
    for (const QString &file : files)
        urls.append(QUrl::fromLocalFile(file));
    emit picked(urls);
}

void ImagePickerController::takePhoto() {
    // The error handler is empty because camera errors are already logged in takePhotoFiles.
    whenDoneFor<QStringList>(
        this, takePhotoFiles(), [this](QStringList files) { deliver(files); }, [](std::exception_ptr) {});
}

void ImagePickerController::chooseFromLibrary() {
    whenDoneFor<QStringList>(
        this, libraryFiles(), [this](QStringList files) { deliver(files); }, [](std::exception_ptr) {});
}

void ImagePickerController::prepare(const QList<QUrl> &files) {
    QStringList paths;
    for (const QUrl &url : files)
        paths.append(localPath(url));
    // Cut before preparing, so surplus pictures are not decoded for nothing.
    if (!m_multiple && paths.size() > 1)
        paths = paths.mid(0, 1);
    whenDoneFor<QStringList>(
        this, prepareFiles(paths), [this](QStringList prepared) { deliver(prepared); }, [](std::exception_ptr) {});
}

} // namespace kestrin

#include "moc_image_picker.cpp"
