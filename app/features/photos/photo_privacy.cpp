#include "photo_privacy.h"

#include "widgets/photos_function.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFuture>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace kestrin {

const QVector<double> &gaussianKernel(int radius) {
    static QMutex mutex;
    static std::map<int, QVector<double>> kernels; // nodes stay where they are
    const QMutexLocker lock(&mutex);
    const auto found = kernels.find(radius);
    if (found != kernels.end())
        return found->second;
    QVector<double> weights;
    if (radius <= 0) {
        weights << 1.0;
    } else {
        const double sigma = 2.0 * radius / 3.0;
        const double twoSigmaSquared = 2.0 * sigma * sigma;
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            const double w = std::exp(-double(i * i) / twoSigmaSquared);
            weights << w;
            sum += w;
        }
        for (double &w : weights)
            w /= sum;
    }
    return kernels.emplace(radius, std::move(weights)).first->second;
}

QRect pixelBox(const QRectF &normalized, const QSize &size) {
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0)
        return {};
    auto nearest = [](double v) { return int(std::lround(v)); }; // halves away from zero
    const int x = std::clamp(nearest(normalized.left() * w), 0, w - 1);
    const int y = std::clamp(nearest(normalized.top() * h), 0, h - 1);
    const int right = std::clamp(nearest(normalized.right() * w), 0, w);
    const int bottom = std::clamp(nearest(normalized.bottom() * h), 0, h);
    return QRect(x, y, std::max(0, right - x), std::max(0, bottom - y));
}

void blurRegion(QImage &image, const QRect &requested, int radius) {
    const QRect region = requested.intersected(image.rect());
    if (region.isEmpty())
        return;
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32);
    const QVector<double> &kernel = gaussianKernel(radius);
    const int r = (int(kernel.size()) - 1) / 2;
    const int w = region.width();
    const int h = region.height();
    constexpr int kChannels = 4;
    // The region on its own: samples beyond its edges repeat its edge pixels.
    std::vector<float> source(size_t(w) * h * kChannels);
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(region.top() + y)) + region.left();
        for (int x = 0; x < w; ++x) {
            float *p = &source[(size_t(y) * w + x) * kChannels];
            p[0] = float(qRed(line[x]));
            p[1] = float(qGreen(line[x]));
            p[2] = float(qBlue(line[x]));
            p[3] = float(qAlpha(line[x]));
        }
    }
    std::vector<float> across(source.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum[kChannels] = {0, 0, 0, 0};
            for (int k = -r; k <= r; ++k) {
                const int sx = std::clamp(x + k, 0, w - 1);
                const float *p = &source[(size_t(y) * w + sx) * kChannels];
                const double weight = kernel[k + r];
                for (int c = 0; c < kChannels; ++c)
                    sum[c] += weight * p[c];
            }
            float *out = &across[(size_t(y) * w + x) * kChannels];
            for (int c = 0; c < kChannels; ++c)
                out[c] = float(sum[c]);
        }
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(region.top() + y)) + region.left();
        for (int x = 0; x < w; ++x) {
            double sum[kChannels] = {0, 0, 0, 0};
            for (int k = -r; k <= r; ++k) {
                const int sy = std::clamp(y + k, 0, h - 1);
                const float *p = &across[(size_t(sy) * w + x) * kChannels];
                const double weight = kernel[k + r];
                for (int c = 0; c < kChannels; ++c)
                    sum[c] += weight * p[c];
            }
            auto channel = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            line[x] = qRgba(channel(sum[0]), channel(sum[1]), channel(sum[2]), channel(sum[3]));
        }
    }
}

QImage privacyCopy(const QImage &photo, const QList<ChildBox> &boxes, int index) {
    QImage copy = photo.copy();
    if (copy.isNull())
        throw PhotoPrivacyError(QStringLiteral("the photo could not be copied"));
    for (int i = 0; i < boxes.size(); ++i) {
        if (i == index)
            continue;
        const QRect box = pixelBox(boxes[i].box, photo.size());
        if (box.width() < 1 || box.height() < 1)
            continue;
        blurRegion(copy, box, kPrivacyBlurRadius);
    }
    return copy;
}

QImage decodeOrientedPhoto(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw PhotoPrivacyError(QStringLiteral("the photo could not be decoded: %1").arg(reader.errorString()));
    return image;
}

QSize orientedPhotoSize(const QString &file) {
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid())
        return {};
    return (reader.transformation() & QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

QImage cleanPixels(const QImage &image) {
    QImage source = image;
    if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
        source.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    // A new image of the pixels: no text keys, no colour profile, no orientation.
    QImage clean(source.size(), QImage::Format_RGB32);
    clean.fill(Qt::white);
    QPainter painter(&clean);
    painter.drawImage(QPoint(0, 0), source);
    painter.end();
    return clean;
}

QByteArray encodeCleanJpeg(const QImage &image, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100));
    if (!writer.write(cleanPixels(image)))
        throw PhotoPrivacyError(QStringLiteral("the photo could not be encoded: %1").arg(writer.errorString()));
    return out;
}

EncodedPhoto reencodeForUpload(const QByteArray &bytes) {
    EncodedPhoto photo;
    photo.bytes = encodeCleanJpeg(decodeOrientedPhoto(bytes));
    const std::optional<QString> ext = photos_function::imageExtension(photo.bytes);
    if (!ext)
        throw PhotoPrivacyError(QStringLiteral("the encoded photo is no picture"));
    photo.fileExt = *ext;
    return photo;
}

namespace {

// A result made on the thread pool: its value or the text of its failure
// (exceptions do not cross the pool).
template<class T>
struct Made {
    T value{};
    QString error;
    bool failed = false;
};

template<class T, class F>
QCoro::Task<T> onPool(F work) {
    QFuture<Made<T>> future = QtConcurrent::run([work = std::move(work)]() -> Made<T> {
        Made<T> made;
        try {
            made.value = work();
        } catch (const std::exception &e) {
            made.failed = true;
            made.error = QString::fromUtf8(e.what());
        }
        return made;
    });
    Made<T> made = co_await future;
    if (made.failed)
        throw PhotoPrivacyError(made.error);
    co_return std::move(made.value);
}

} // namespace

QCoro::Task<QImage> decodeOrientedPhotoAsync(QByteArray bytes) {
    auto work = [bytes]() { return decodeOrientedPhoto(bytes); };
    auto task = onPool<QImage>(std::move(work));
    co_return co_await task;
}

QCoro::Task<QByteArray> privacyCopyJpegAsync(QImage photo, QList<ChildBox> boxes, int index) {
    auto work = [photo, boxes, index]() { return encodeCleanJpeg(privacyCopy(photo, boxes, index)); };
    auto task = onPool<QByteArray>(std::move(work));
    co_return co_await task;
}

QCoro::Task<EncodedPhoto> reencodeForUploadAsync(QByteArray bytes) {
    auto work = [bytes]() { return reencodeForUpload(bytes); };
    auto task = onPool<EncodedPhoto>(std::move(work));
    co_return co_await task;
}

} // namespace kestrin
