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
#include <array>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <map>
#include <utility>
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

std::array<int, 3> boxBlurWidths(int radius) {
    // Three boxes of 11, 19 and 29 pixels come closest (of three odd widths)
    // to the 41 weights of radius 20; other radii scale them.
    constexpr std::array<int, 3> kAtTwenty{11, 19, 29};
    std::array<int, 3> widths{1, 1, 1};
    if (radius <= 0)
        return widths;
    for (size_t i = 0; i < widths.size(); ++i) {
        const int w = int(std::lround(double(kAtTwenty[i]) * radius / kPrivacyBlurRadius));
        widths[i] = std::max(1, w | 1);
    }
    return widths;
}

namespace {

constexpr int kChannels = 4;

// Sums of `width` bytes in a row scaled back to one byte, rounded: a sum of
// equal values gives that value exactly.
struct Average {
    explicit Average(int width) : factor((std::uint64_t(1) << 24) / std::uint64_t(width) + 1) {}
    std::uint8_t operator()(std::uint32_t sum) const {
        return std::uint8_t(std::min<std::uint64_t>(255, (sum * factor + (std::uint64_t(1) << 23)) >> 24));
    }
    std::uint64_t factor;
};

// One box pass along each row of a w × h block of 4-byte pixels: samples
// beyond the row's ends repeat its end pixels.
void boxAcross(const std::uint8_t *from, std::uint8_t *to, int w, int h, int width) {
    const int r = width / 2;
    const Average average(width);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *in = from + size_t(y) * w * kChannels;
        std::uint8_t *out = to + size_t(y) * w * kChannels;
        std::uint32_t sum[kChannels];
        for (int c = 0; c < kChannels; ++c) {
            sum[c] = std::uint32_t(r + 1) * in[c];
            for (int i = 1; i <= r; ++i)
                sum[c] += in[std::min(i, w - 1) * kChannels + c];
        }
        for (int x = 0; x < w; ++x) {
            const int add = std::min(x + r + 1, w - 1) * kChannels;
            const int drop = std::max(x - r, 0) * kChannels;
            for (int c = 0; c < kChannels; ++c) {
                out[x * kChannels + c] = average(sum[c]);
                sum[c] += in[add + c];
                sum[c] -= in[drop + c];
            }
        }
    }
}

// The same down each column, a whole row at a time.
void boxDown(const std::uint8_t *from, std::uint8_t *to, int w, int h, int width, std::vector<std::uint32_t> &sums) {
    const int r = width / 2;
    const Average average(width);
    const size_t line = size_t(w) * kChannels;
    sums.assign(line, 0);
    auto row = [&](int y) { return from + size_t(std::clamp(y, 0, h - 1)) * line; };
    for (size_t i = 0; i < line; ++i)
        sums[i] = std::uint32_t(r + 1) * from[i];
    for (int k = 1; k <= r; ++k) {
        const std::uint8_t *in = row(k);
        for (size_t i = 0; i < line; ++i)
            sums[i] += in[i];
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t *out = to + size_t(y) * line;
        const std::uint8_t *add = row(y + r + 1);
        const std::uint8_t *drop = row(y - r);
        for (size_t i = 0; i < line; ++i) {
            out[i] = average(sums[i]);
            sums[i] += add[i];
            sums[i] -= drop[i];
        }
    }
}

bool blurrableFormat(QImage::Format f) {
    return f == QImage::Format_ARGB32 || f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// Swaps the pixels of `region` of `image` with those of `patch` (of the region's size).
void swapRegion(QImage &image, const QRect &region, QImage &patch) {
    const size_t bytes = size_t(region.width()) * kChannels;
    std::vector<std::uint8_t> keep(bytes);
    for (int y = 0; y < region.height(); ++y) {
        std::uint8_t *in = image.scanLine(region.top() + y) + size_t(region.left()) * kChannels;
        std::uint8_t *other = patch.scanLine(y);
        std::memcpy(keep.data(), in, bytes);
        std::memcpy(in, other, bytes);
        std::memcpy(other, keep.data(), bytes);
    }
}

// The image's own pixels as a picture with nothing else: no text, no colour
// space (the view lives no longer than the image).
QImage bareView(const QImage &image) {
    return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
}

// The 41 (2·radius+1) weights themselves, across and then down the region:
// for regions narrower or lower than the weights, where three boxes would
// weigh the repeated edge pixels differently (and where the cost is small).
void gaussianRegion(QImage &image, const QRect &region, int radius) {
    const QVector<double> &kernel = gaussianKernel(radius);
    const int r = (int(kernel.size()) - 1) / 2;
    const int w = region.width();
    const int h = region.height();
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

} // namespace

void blurRegion(QImage &image, const QRect &requested, int radius) {
    const QRect region = requested.intersected(image.rect());
    if (region.isEmpty())
        return;
    if (!blurrableFormat(image.format()))
        image.convertTo(QImage::Format_ARGB32);
    if (image.isNull())
        throw PhotoPrivacyError(QStringLiteral("the photo could not be converted for blurring"));
    const int w = region.width();
    const int h = region.height();
    if (std::min(w, h) < 2 * radius + 1) {
        gaussianRegion(image, region, radius);
        return;
    }
    const size_t line = size_t(w) * kChannels;
    // The region on its own, blurred by three box passes across and three
    // down: samples beyond its edges repeat its edge pixels.
    std::vector<std::uint8_t> a(line * h);
    std::vector<std::uint8_t> b(line * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&a[line * y], image.constScanLine(region.top() + y) + size_t(region.left()) * kChannels, line);
    const std::array<int, 3> widths = boxBlurWidths(radius);
    for (int width : widths) {
        boxAcross(a.data(), b.data(), w, h, width);
        a.swap(b);
    }
    std::vector<std::uint32_t> sums;
    for (int width : widths) {
        boxDown(a.data(), b.data(), w, h, width, sums);
        a.swap(b);
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(region.top() + y) + size_t(region.left()) * kChannels, &a[line * y], line);
}

PrivacyCopies::PrivacyCopies(QImage photo, const QList<ChildBox> &boxes) : m_work(std::move(photo)) {
    const QSize size = m_work.size();
    makeClean(m_work);
    if (m_work.isNull())
        throw PhotoPrivacyError(QStringLiteral("the photo could not be copied"));
    for (const ChildBox &b : boxes) {
        const QRect px = pixelBox(b.box, size);
        m_boxes << (px.width() >= 1 && px.height() >= 1 ? px : QRect());
    }
    m_patches.resize(m_boxes.size());
    m_blurred.fill(false, m_boxes.size());
    for (int i = 0; i < m_boxes.size() && !m_overlapping; ++i)
        for (int j = i + 1; j < m_boxes.size() && !m_overlapping; ++j)
            m_overlapping = m_boxes[i].intersects(m_boxes[j]);
}

const QImage &PrivacyCopies::copyFor(int index) {
    if (index < 0 || index >= m_boxes.size())
        throw PhotoPrivacyError(QStringLiteral("no such box"));
    if (m_overlapping) {
        // Blurs that overlap depend on their order: from the clean pixels
        // each time, every other box in the order of the boxes.
        for (int i = 0; i < m_boxes.size(); ++i)
            if (m_blurred[i])
                pasteOriginal(i);
        for (int i = 0; i < m_boxes.size(); ++i)
            if (i != index && !m_boxes[i].isEmpty()) {
                keepOriginal(i);
                blurRegion(m_work, m_boxes[i], kPrivacyBlurRadius);
                m_blurred[i] = true;
            }
        return m_work;
    }
    // Boxes apart: each is blurred once, and the copies differ only in
    // which box shows its own pixels; the two versions of a box trade places.
    for (int i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes[i].isEmpty() || m_blurred[i] == (i != index))
            continue;
        if (m_patches[i].isNull()) {
            keepOriginal(i);
            blurRegion(m_work, m_boxes[i], kPrivacyBlurRadius);
        } else {
            swapRegion(m_work, m_boxes[i], m_patches[i]);
        }
        m_blurred[i] = !m_blurred[i];
    }
    return m_work;
}

QByteArray PrivacyCopies::jpegFor(int index, int quality) { return encodeJpeg(copyFor(index), quality); }

void PrivacyCopies::keepOriginal(int i) {
    if (m_patches[i].isNull()) {
        m_patches[i] = m_work.copy(m_boxes[i]);
        if (m_patches[i].isNull())
            throw PhotoPrivacyError(QStringLiteral("a box could not be kept"));
    }
}

void PrivacyCopies::pasteOriginal(int i) {
    const QRect &region = m_boxes[i];
    const size_t bytes = size_t(region.width()) * kChannels;
    for (int y = 0; y < region.height(); ++y)
        std::memcpy(m_work.scanLine(region.top() + y) + size_t(region.left()) * kChannels,
                    m_patches[i].constScanLine(y), bytes);
    m_blurred[i] = false;
}

QImage privacyCopy(const QImage &photo, const QList<ChildBox> &boxes, int index) {
    PrivacyCopies copies(photo, boxes);
    return copies.copyFor(index);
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

void makeClean(QImage &image) {
    if (image.isNull())
        return;
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    if (image.format() == QImage::Format_RGB32)
        return;
    if (!image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_RGB32);
        return;
    }
    // Composed onto white in its own pixels, then read as opaque.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.fillRect(image.rect(), Qt::white);
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

QImage cleanPixels(const QImage &image) {
    QImage clean = image;
    makeClean(clean);
    // The pixels alone: no text keys, no colour profile, no orientation.
    return bareView(clean).copy();
}

QByteArray encodeJpeg(const QImage &clean, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100));
    // Written from a view of the pixels alone: whatever text or colour
    // profile the image still carries is not written with it.
    if (!writer.write(bareView(clean)))
        throw PhotoPrivacyError(QStringLiteral("the photo could not be encoded: %1").arg(writer.errorString()));
    return out;
}

QByteArray encodeCleanJpeg(const QImage &image, int quality) {
    QImage clean = image; // shared: copied only when its pixels must change
    makeClean(clean);
    if (clean.isNull())
        throw PhotoPrivacyError(QStringLiteral("the photo could not be encoded"));
    return encodeJpeg(clean, quality);
}

EncodedPhoto reencodeForUpload(const QByteArray &bytes) {
    EncodedPhoto photo;
    QImage decoded = decodeOrientedPhoto(bytes);
    makeClean(decoded);
    if (decoded.isNull())
        throw PhotoPrivacyError(QStringLiteral("the photo could not be encoded"));
    photo.bytes = encodeJpeg(decoded);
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
    auto work = [photo, boxes, index]() { return PrivacyCopies(photo, boxes).jpegFor(index); };
    auto task = onPool<QByteArray>(std::move(work));
    co_return co_await task;
}

QCoro::Task<std::shared_ptr<PrivacyCopies>> privacyCopiesAsync(QImage photo, QList<ChildBox> boxes) {
    // Handed over, not shared: the copies work on the decoded pixels themselves.
    auto held = std::make_shared<QImage>(std::move(photo));
    auto work = [held, boxes]() { return std::make_shared<PrivacyCopies>(std::exchange(*held, QImage()), boxes); };
    auto task = onPool<std::shared_ptr<PrivacyCopies>>(std::move(work));
    co_return co_await task;
}

QCoro::Task<QByteArray> privacyCopyJpegAsync(std::shared_ptr<PrivacyCopies> copies, int index) {
    auto work = [copies, index]() { return copies->jpegFor(index); };
    auto task = onPool<QByteArray>(std::move(work));
    co_return co_await task;
}

QCoro::Task<EncodedPhoto> reencodeForUploadAsync(QByteArray bytes) {
    auto work = [bytes]() { return reencodeForUpload(bytes); };
    auto task = onPool<EncodedPhoto>(std::move(work));
    co_return co_await task;
}

} // namespace kestrin
