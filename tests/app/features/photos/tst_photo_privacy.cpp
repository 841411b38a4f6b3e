// The privacy copies of a photo: the blur's weights, the pixel boxes of
// drawn boxes, the copies on a synthetic picture (the own box sharp, the
// others blurred, the rest untouched), the orientation of a photo applied
// before boxes land on it, pictures written anew without metadata, the box
// blurs measured against the Gaussian they stand for, and the copies of a
// photo taking turns on one working image.
#include "photo_test_images.h"

#include "features/photos/photo_privacy.h"
#include "state/async.h"
#include "test_waits.h"

#include <QColorSpace>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace kestrin;
using namespace kestrin::testing;


namespace {

template<class T>
T awaitTask(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    whenDone<T>(
        std::move(task),
        [&](T v) {
            value.emplace(std::move(v));
            done = true;
        },
        [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, kestrin::test::kPatienceMs))
        qFatal("a task did not finish");
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

// The blur the copies were first made with, kept as the yardstick of the
// faster one: the 41-weight Gaussian of gaussianKernel in double precision,
// across and then down the region on its own (edge pixels repeated), on a
// full copy of the photo per child.
void gaussianBlur(QImage &image, const QRect &region, int radius) {
    const QVector<double> &kernel = gaussianKernel(radius);
    const int r = (int(kernel.size()) - 1) / 2;
    const int w = region.width();
    const int h = region.height();
    std::vector<double> source(size_t(w) * h * 4), across(source.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(region.left() + x, region.top() + y);
            double *q = &source[(size_t(y) * w + x) * 4];
            q[0] = qRed(p), q[1] = qGreen(p), q[2] = qBlue(p), q[3] = qAlpha(p);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int k = -r; k <= r; ++k)
                    sum += kernel[k + r] * source[(size_t(y) * w + std::clamp(x + k, 0, w - 1)) * 4 + c];
                across[(size_t(y) * w + x) * 4 + c] = float(sum);
            }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v[4];
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int k = -r; k <= r; ++k)
                    sum += kernel[k + r] * across[(size_t(std::clamp(y + k, 0, h - 1)) * w + x) * 4 + c];
                v[c] = std::clamp(int(std::lround(sum)), 0, 255);
            }
            image.setPixel(region.left() + x, region.top() + y, qRgba(v[0], v[1], v[2], v[3]));
        }
}

QImage gaussianCopy(const QImage &photo, const QList<ChildBox> &boxes, int index) {
    QImage copy = photo.copy();
    for (int i = 0; i < boxes.size(); ++i) {
        const QRect box = pixelBox(boxes[i].box, photo.size());
        if (i != index && box.width() >= 1 && box.height() >= 1)
            gaussianBlur(copy, box, kPrivacyBlurRadius);
    }
    return copy;
}

// Something like a photo: soft gradients, round shapes with hard edges,
// fine stripes and a little grain (the same every run).
QImage photoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 12345;
    auto grain = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 28) - 8;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int r = 60 + 150 * x / width, g = 90 + 120 * y / height, b = 140 + 60 * (x + y) / (width + height);
            const int dx = x - width / 3, dy = y - height / 2;
            if (dx * dx + dy * dy < (height / 4) * (height / 4))
                r = 230, g = 190, b = 160; // a face
            if (x > width * 2 / 3 && (x / 3) % 2 == 0)
                r /= 2, g /= 2, b /= 2; // stripes
            image.setPixel(x, y, qRgb(std::clamp(r + grain(), 0, 255), std::clamp(g + grain(), 0, 255),
                                      std::clamp(b + grain(), 0, 255)));
        }
    return image;
}

// The largest difference of any channel between two pictures outside `boxes`.
int largestDifferenceOutside(const QImage &a, const QImage &b, const QList<QRect> &boxes) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool inside = false;
            for (const QRect &box : boxes)
                inside = inside || box.contains(x, y);
            if (inside)
                continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

} // namespace

class TestPhotoPrivacy : public QObject {
    Q_OBJECT

private slots:
    void kernelWeights() {
        const QVector<double> &k = gaussianKernel(20);
        QCOMPARE(k.size(), 41);
        double sum = 0;
        for (double w : k)
            sum += w;
        QVERIFY(std::abs(sum - 1.0) < 1e-12);
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(k[i], k[40 - i]);
            QVERIFY(k[i] < k[i + 1]);
        }
        // σ = 40/3: neighbouring weights differ by exp(−(2i+1)/(2σ²)).
        const double twoSigmaSquared = 3200.0 / 9.0;
        QVERIFY(std::abs(k[21] / k[20] - std::exp(-1.0 / twoSigmaSquared)) < 1e-12);
        QVERIFY(std::abs(k[40] / k[20] - std::exp(-400.0 / twoSigmaSquared)) < 1e-12);
        // Made once and kept.
        QCOMPARE(&gaussianKernel(20), &k);
    }

    void pixelBoxes_data() {
        QTest::addColumn<QRectF>("normalized");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("expected");
        const auto box = [](double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); };
        QTest::newRow("quarter to three quarters") << box(0.25, 0.25, 0.75, 0.75) << QSize(100, 80) << QRect(25, 20, 50, 40);
        QTest::newRow("halves round away from zero") << box(0.1, 0.1, 0.5, 0.5) << QSize(5, 5) << QRect(1, 1, 2, 2);
        QTest::newRow("2.5 and 7.5 round up") << box(0.25, 0.25, 0.75, 0.75) << QSize(10, 10) << QRect(3, 3, 5, 5);
        QTest::newRow("whole photo") << box(0, 0, 1, 1) << QSize(640, 480) << QRect(0, 0, 640, 480);
        QTest::newRow("left edge at the right clamps to w-1") << box(1, 1, 1, 1) << QSize(50, 40) << QRect(49, 39, 1, 1);
        QTest::newRow("outside the photo clamps") << box(-0.2, -0.1, 1.3, 1.5) << QSize(50, 40) << QRect(0, 0, 50, 40);
        QTest::newRow("zero width") << box(0.5, 0.2, 0.5, 0.8) << QSize(100, 100) << QRect(50, 20, 0, 60);
        QTest::newRow("thinner than a pixel") << box(0.301, 0.3, 0.304, 0.6) << QSize(100, 100) << QRect(30, 30, 0, 30);
    }
    void pixelBoxes() {
        QFETCH(QRectF, normalized);
        QFETCH(QSize, size);
        QFETCH(QRect, expected);
        const QRect got = pixelBox(normalized, size);
        QCOMPARE(got.x(), expected.x());
        QCOMPARE(got.y(), expected.y());
        QCOMPARE(got.width(), expected.width());
        QCOMPARE(got.height(), expected.height());
    }

    // The region is blurred on its own: nothing outside it is read or changed.
    void blurStaysInItsRegion() {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::black);
        for (int y = 0; y < 40; ++y)
            for (int x = 30; x < 60; ++x)
                image.setPixel(x, y, qRgb(250, 250, 250));
        QImage blurred = image;
        blurRegion(blurred, QRect(30, 0, 30, 40));
        QCOMPARE(blurred, image); // a plain region stays plain; the black beside it is not mixed in

        QImage busy = checkerImage(60, 40);
        QImage copy = busy;
        blurRegion(copy, QRect(10, 10, 20, 10));
        QVERIFY(meanDifference(busy, copy, QRect(10, 10, 20, 10)) > 40);
        QCOMPARE(copy.copy(0, 0, 60, 10), busy.copy(0, 0, 60, 10));
        QCOMPARE(copy.copy(0, 20, 60, 20), busy.copy(0, 20, 60, 20));
        QCOMPARE(copy.copy(0, 10, 10, 10), busy.copy(0, 10, 10, 10));
        QCOMPARE(copy.copy(30, 10, 30, 10), busy.copy(30, 10, 30, 10));
    }

    void copiesOnASyntheticPhoto() {
        const QImage photo = checkerImage(200, 100);
        const QList<ChildBox> boxes{
            {"a", QRectF(QPointF(0.05, 0.1), QPointF(0.25, 0.5))},
            {"b", QRectF(QPointF(0.4, 0.1), QPointF(0.6, 0.5))},
            {"c", QRectF(QPointF(0.7, 0.5), QPointF(0.9, 0.9))},
            {"d", QRectF(QPointF(0.95, 0.2), QPointF(0.95, 0.4))}, // no pixel wide
        };
        const QRect outside(0, 60, 100, 40); // under a and b, left of c
        for (int i = 0; i < boxes.size(); ++i) {
            const QImage copy = privacyCopy(photo, boxes, i);
            QCOMPARE(copy.size(), photo.size());
            for (int j = 0; j < 3; ++j) {
                const QRect px = pixelBox(boxes[j].box, photo.size());
                const double diff = meanDifference(photo, copy, px);
                if (i == j)
                    QCOMPARE(diff, 0.0);
                else
                    QVERIFY2(diff > 40, qPrintable(QStringLiteral("copy %1, box %2: %3").arg(i).arg(j).arg(diff)));
            }
            QCOMPARE(meanDifference(photo, copy, outside), 0.0);
            // The box without a pixel of width blurs nothing, yet its child has a copy.
            QCOMPARE(meanDifference(photo, copy, QRect(190, 0, 10, 100)), 0.0);
        }
    }

    // A's box reaching into B's: in A's copy the shared part is blurred, the rest of A's box is not.
    void overlappingBoxes() {
        const QImage photo = checkerImage(200, 100);
        const QList<ChildBox> boxes{{"a", QRectF(QPointF(0.1, 0.1), QPointF(0.5, 0.9))},
                                    {"b", QRectF(QPointF(0.4, 0.1), QPointF(0.8, 0.9))}};
        const QImage copy = privacyCopy(photo, boxes, 0);
        QVERIFY(meanDifference(photo, copy, QRect(80, 10, 20, 80)) > 40);
        QCOMPARE(meanDifference(photo, copy, QRect(20, 10, 60, 80)), 0.0);
    }

    // One box: the copy is the photo itself, written anew, nothing blurred.
    void singleBox() {
        const QImage photo = checkerImage(120, 80);
        const QImage copy = privacyCopy(photo, {{"a", QRectF(0.1, 0.1, 0.3, 0.3)}}, 0);
        QCOMPARE(copy.convertToFormat(QImage::Format_RGB32), photo);
    }

    // Boxes are fractions: on a photo of another size they cover the same part of it.
    void sameFractionsOnAnotherSize() {
        const QList<ChildBox> boxes{{"a", QRectF(QPointF(0.1, 0.1), QPointF(0.3, 0.5))},
                                    {"b", QRectF(QPointF(0.6, 0.5), QPointF(0.9, 0.9))}};
        for (const QSize size : {QSize(200, 100), QSize(90, 160)}) {
            const QImage photo = checkerImage(size.width(), size.height());
            const QImage copy = privacyCopy(photo, boxes, 0);
            QVERIFY(meanDifference(photo, copy, pixelBox(boxes[1].box, size)) > 30);
            QCOMPARE(meanDifference(photo, copy, pixelBox(boxes[0].box, size)), 0.0);
        }
    }

    // A photo turned by its EXIF orientation decodes turned, the size the
    // editor shows agrees, and a box lands on the turned picture.
    void orientationAppliedFirst() {
        QImage stored(80, 40, QImage::Format_RGB32);
        stored.fill(qRgb(250, 250, 250));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 20; ++x)
                stored.setPixel(x, y, qRgb(0, 0, 0)); // dark at the stored left
        const QByteArray bytes = jpegWithExif(stored, 6);
        const QImage decoded = decodeOrientedPhoto(bytes);
        QCOMPARE(decoded.size(), QSize(40, 80));
        // Turned a quarter clockwise: the stored left is now the top.
        QVERIFY(qGray(decoded.pixel(20, 5)) < 60);
        QVERIFY(qGray(decoded.pixel(20, 70)) > 200);

        QTemporaryDir dir;
        const QString file = writeFile(dir.filePath("turned.jpg"), bytes);
        QCOMPARE(orientedPhotoSize(file), QSize(40, 80));
        QCOMPARE(orientedPhotoSize(dir.filePath("missing.jpg")), QSize());
    }

    void metadataStripped_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QSize>("size");
        const QImage image = checkerImage(64, 48);
        QTest::newRow("jpeg with exif, gps and a comment")
            << jpegWithExif(image, 1, QStringLiteral("Sunbird garden secret")) << QSize(64, 48);
        QTest::newRow("turned jpeg") << jpegWithExif(image, 6) << QSize(48, 64);
        QTest::newRow("png with text") << encoded(image, "png", 0, QStringLiteral("Sunbird garden secret")) << QSize(64, 48);
    }
    void metadataStripped() {
        QFETCH(QByteArray, input);
        QFETCH(QSize, size);
        QVERIFY(input.contains("Kestrel") || input.contains("Sunbird"));
        const EncodedPhoto out = reencodeForUpload(input);
        QCOMPARE(out.fileExt, QStringLiteral("jpg"));
        QVERIFY(out.bytes.startsWith("\xFF\xD8"));
        QVERIFY(!out.bytes.contains("Exif"));
        QVERIFY(!out.bytes.contains("Kestrel"));
        QVERIFY(!out.bytes.contains("Sunbird"));
        QVERIFY(!out.bytes.contains("ICC_PROFILE"));
        QVERIFY(!out.bytes.contains(QByteArray("\xFF\xFE", 2))); // no comment segment
        // Upright pixels: nothing left to turn them on the other side.
        QCOMPARE(decodeOrientedPhoto(out.bytes).size(), size);

        const QByteArray copy = encodeCleanJpeg(decodeOrientedPhoto(input));
        QVERIFY(!copy.contains("Exif") && !copy.contains("Sunbird"));
    }

    void undecodableBytes() {
        QVERIFY_THROWS_EXCEPTION(PhotoPrivacyError, decodeOrientedPhoto("plain words"));
        QVERIFY_THROWS_EXCEPTION(PhotoPrivacyError, reencodeForUpload(QByteArray()));
        bool failed = false;
        try {
            awaitTask(decodeOrientedPhotoAsync("plain words"));
        } catch (const PhotoPrivacyError &) {
            failed = true;
        }
        QVERIFY(failed);
    }

    // The box blurs stand for the Gaussian: inside each blurred box the copy
    // differs from the Gaussian's by little on average, everything else is
    // the same pixel for pixel (apart boxes and overlapping ones).
    void closeToTheGaussian_data() {
        QTest::addColumn<QList<ChildBox>>("boxes");
        const auto box = [](const char *id, double l, double t, double r, double b) {
            return ChildBox{QString::fromLatin1(id), QRectF(QPointF(l, t), QPointF(r, b))};
        };
        QTest::newRow("apart") << QList<ChildBox>{box("a", 0.05, 0.1, 0.3, 0.5), box("b", 0.35, 0.2, 0.6, 0.7),
                                                  box("c", 0.65, 0.05, 0.95, 0.45), box("d", 0.7, 0.6, 0.72, 0.62)};
        QTest::newRow("overlapping") << QList<ChildBox>{box("a", 0.1, 0.1, 0.5, 0.8), box("b", 0.4, 0.3, 0.8, 0.9),
                                                        box("c", 0.6, 0.05, 0.9, 0.4)};
    }
    void closeToTheGaussian() {
        QFETCH(QList<ChildBox>, boxes);
        const QImage photo = photoLike(320, 240);
        QList<QRect> pixels;
        for (const ChildBox &b : boxes)
            pixels << pixelBox(b.box, photo.size());
        for (int i = 0; i < boxes.size(); ++i) {
            const QImage expected = gaussianCopy(photo, boxes, i);
            const QImage got = privacyCopy(photo, boxes, i);
            QCOMPARE(largestDifferenceOutside(got, expected, pixels), 0);
            for (int j = 0; j < boxes.size(); ++j) {
                if (pixels[j].width() < 2 || pixels[j].height() < 2)
                    continue;
                const double diff = meanDifference(got, expected, pixels[j]);
                // A box smaller than the blur's weights gets the weights themselves.
                if (j != i && std::min(pixels[j].width(), pixels[j].height()) < 2 * kPrivacyBlurRadius + 1)
                    QCOMPARE(diff, 0.0);
                QVERIFY2(diff <= 2.5, qPrintable(QStringLiteral("copy %1, box %2: %3").arg(i).arg(j).arg(diff)));
                // Blurred at all: far from the photo where the Gaussian is.
                if (j != i && meanDifference(expected, photo, pixels[j]) > 10)
                    QVERIFY(meanDifference(got, photo, pixels[j]) > 5);
            }
        }
    }

    // The copies take turns on one working image: in any order, again and
    // again, each is the copy made on its own; a photo handed over is that
    // image itself, with no copy of it made.
    void copiesTakeTurns_data() { closeToTheGaussian_data(); }
    void copiesTakeTurns() {
        QFETCH(QList<ChildBox>, boxes);
        const QImage photo = photoLike(200, 150);
        QImage handed = photo.copy();
        const uchar *pixels = handed.constBits();
        PrivacyCopies copies(std::move(handed), boxes);
        QCOMPARE(copies.count(), int(boxes.size()));
        const QList<int> order{1, 0, 2, 1, int(boxes.size()) - 1, 0};
        for (int i : order) {
            const QImage &copy = copies.copyFor(i);
            QCOMPARE(copy.constBits(), pixels);
            QCOMPARE(copy, privacyCopy(photo, boxes, i));
        }
        QCOMPARE(copies.jpegFor(2), encodeCleanJpeg(privacyCopy(photo, boxes, 2)));
        QVERIFY_THROWS_EXCEPTION(PhotoPrivacyError, copies.copyFor(int(boxes.size())));
    }

    // The copies of a photo that carries EXIF (a GPS position, a maker), a
    // comment and a colour profile: pixels only.
    void copiesCarryNoMetadata() {
        QImage tagged = photoLike(96, 64);
        tagged.setText(QStringLiteral("Description"), QStringLiteral("Sunbird garden secret"));
        tagged.setColorSpace(QColorSpace(QColorSpace::SRgb));
        const QByteArray input = jpegWithExif(tagged, 1, QStringLiteral("Sunbird garden secret"));
        QVERIFY(input.contains("Kestrel"));
        const QList<ChildBox> boxes{{"a", QRectF(0.1, 0.1, 0.3, 0.4)}, {"b", QRectF(0.5, 0.2, 0.3, 0.5)}};
        for (const QImage &source : {decodeOrientedPhoto(input), tagged}) {
            PrivacyCopies copies(source, boxes);
            for (int i = 0; i < copies.count(); ++i) {
                const QByteArray jpeg = copies.jpegFor(i);
                QVERIFY(jpeg.startsWith("\xFF\xD8"));
                QVERIFY(!jpeg.contains("Exif"));
                QVERIFY(!jpeg.contains("Kestrel"));
                QVERIFY(!jpeg.contains("Sunbird"));
                QVERIFY(!jpeg.contains("ICC_PROFILE"));
                QVERIFY(!jpeg.contains(QByteArray("\xFF\xFE", 2)));
                QCOMPARE(decodeOrientedPhoto(jpeg).size(), QSize(96, 64));
            }
        }
        // Written from the image given, whatever it carries.
        const QByteArray plain = encodeJpeg(tagged);
        QVERIFY(!plain.contains("Sunbird") && !plain.contains("ICC_PROFILE"));
        QVERIFY(!tagged.text().isEmpty()); // the image itself keeps its text
    }

    // Made on the thread pool, delivered here: the same bytes as made in place.
    void copiesOffTheUiThread() {
        const QImage photo = checkerImage(160, 120);
        const QList<ChildBox> boxes{{"a", QRectF(0.1, 0.1, 0.2, 0.3)}, {"b", QRectF(0.5, 0.4, 0.3, 0.3)}};
        const QByteArray made = awaitTask(privacyCopyJpegAsync(photo, boxes, 1));
        QCOMPARE(made, encodeCleanJpeg(privacyCopy(photo, boxes, 1)));
        const std::shared_ptr<PrivacyCopies> copies = awaitTask(privacyCopiesAsync(photo, boxes));
        for (int i : {0, 1})
            QCOMPARE(awaitTask(privacyCopyJpegAsync(copies, i)), encodeCleanJpeg(privacyCopy(photo, boxes, i)));
        const QImage decoded = awaitTask(decodeOrientedPhotoAsync(encoded(photo, "png")));
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), photo);
    }
};

QTEST_MAIN(TestPhotoPrivacy)
#include "tst_photo_privacy.moc"
