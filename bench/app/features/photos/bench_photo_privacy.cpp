// The privacy copies of a 12-megapixel JPEG with five boxes (one copy per
// child, the other four boxes blurred, each written as a JPEG of quality 85)
// beside a plain Qt routine doing the same on one image: decode once, blur
// the same regions (a smooth scale down and up of each cut-out), write the
// JPEG of the same quality, put the regions back for the next child. The
// two alternate sample by sample; each ratio is of one pair. The same plain
// routine with a deep copy of the photo per child is measured beside them.

#include "../../../bench_support.h"

#include "features/photos/photo_privacy.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>
#include <vector>

using namespace kestrin;

namespace {

// A photo-like picture: gradients, round faces and a little grain.
QImage photoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;
            int r = 60 + 150 * x / width + grain, g = 90 + 120 * y / height + grain, b = 140 + grain;
            for (int f = 0; f < 5; ++f) {
                const int cx = width * (2 * f + 1) / 10, cy = height / 2 + (f % 2 ? height / 8 : -height / 8);
                const int dx = x - cx, dy = y - cy;
                if (dx * dx + dy * dy < (width / 14) * (width / 14))
                    r = 220 + grain, g = 180 + grain, b = 150 + grain;
            }
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

QByteArray jpeg(const QImage &image, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("encoding failed");
    return out;
}

// The plain routine with a copy of the photo per child.
size_t plainCopies(const QByteArray &bytes, const QList<ChildBox> &boxes) {
    const QImage photo = QImage::fromData(bytes, "JPEG");
    size_t written = 0;
    for (int i = 0; i < boxes.size(); ++i) {
        QImage copy = photo;
        QPainter painter(&copy);
        for (int j = 0; j < boxes.size(); ++j) {
            if (j == i)
                continue;
            const QRect box = pixelBox(boxes[j].box, photo.size());
            const QImage cut = photo.copy(box);
            const QImage small = cut.scaled(std::max(1, box.width() / 12), std::max(1, box.height() / 12),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(box.topLeft(), small.scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        painter.end();
        written += size_t(jpeg(copy, kPrivacyJpegQuality).size());
    }
    return written;
}

// The plain routine (the baseline): one image, each child's blurred regions
// put back from cut-outs after its copy is written.
size_t leanCopies(const QByteArray &bytes, const QList<ChildBox> &boxes) {
    QImage photo = QImage::fromData(bytes, "JPEG");
    size_t written = 0;
    for (int i = 0; i < boxes.size(); ++i) {
        QList<std::pair<QRect, QImage>> kept;
        QPainter painter(&photo);
        for (int j = 0; j < boxes.size(); ++j) {
            if (j == i)
                continue;
            const QRect box = pixelBox(boxes[j].box, photo.size());
            const QImage cut = photo.copy(box);
            kept.append({box, cut});
            const QImage small = cut.scaled(std::max(1, box.width() / 12), std::max(1, box.height() / 12),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(box.topLeft(), small.scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        painter.end();
        written += size_t(jpeg(photo, kPrivacyJpegQuality).size());
        QPainter back(&photo);
        back.setCompositionMode(QPainter::CompositionMode_Source);
        for (const auto &[box, cut] : kept)
            back.drawImage(box.topLeft(), cut);
    }
    return written;
}

// The app's privacy copies.
size_t appCopies(const QByteArray &bytes, const QList<ChildBox> &boxes) {
    PrivacyCopies copies(decodeOrientedPhoto(bytes), boxes);
    size_t written = 0;
    for (int i = 0; i < copies.count(); ++i)
        written += size_t(copies.jpegFor(i).size());
    return written;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const QByteArray bytes = jpeg(photoLike(4000, 3000), 92);
    QList<ChildBox> boxes;
    for (int f = 0; f < 5; ++f) {
        const double cx = (2 * f + 1) / 10.0, cy = 0.5 + (f % 2 ? 0.125 : -0.125);
        boxes << ChildBox{QStringLiteral("child-%1").arg(f), QRectF(QPointF(cx - 0.08, cy - 0.11), QPointF(cx + 0.08, cy + 0.11))};
    }
    appCopies(bytes, boxes); // warm-up
    leanCopies(bytes, boxes);
    plainCopies(bytes, boxes);

    const int samples = 7;
    // Each sample runs the three in a turn that moves on by one each time.
    std::vector<double> appMs, plainMs, leanMs, copyRatios, leanRatios;
    QElapsedTimer timer;
    size_t sink = 0;
    for (int s = 0; s < samples; ++s) {
        double took[3] = {0, 0, 0};
        for (int turn = 0; turn < 3; ++turn) {
            const int which = (turn + s) % 3;
            timer.restart();
            sink += which == 0 ? appCopies(bytes, boxes) : which == 1 ? plainCopies(bytes, boxes) : leanCopies(bytes, boxes);
            took[which] = timer.nsecsElapsed() / 1e6;
        }
        appMs.push_back(took[0]);
        plainMs.push_back(took[1]);
        leanMs.push_back(took[2]);
        copyRatios.push_back(took[0] / took[1]);
        leanRatios.push_back(took[0] / took[2]);
    }
    const auto x = bench::stats(appMs);
    const auto y = bench::stats(plainMs);
    const auto z = bench::stats(leanMs);
    const auto r = bench::stats(copyRatios);
    const auto q = bench::stats(leanRatios);
    std::printf("privacy copies, 12 MP, 5 boxes (%d samples, %zu bytes written):\n", samples, sink);
    std::printf("  app                             min %7.1f med %7.1f ms\n", x.min, x.median);
    std::printf("  plain Qt, one image             min %7.1f med %7.1f ms   ratio min %.2f med %.2f (goal <= 1.3)\n",
                z.min, z.median, q.min, q.median);
    std::printf("  plain Qt, a copy per child      min %7.1f med %7.1f ms   ratio min %.2f med %.2f\n", y.min, y.median,
                r.min, r.median);
    return 0;
}
