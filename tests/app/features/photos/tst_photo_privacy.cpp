// The privacy copies of a photo: the blur's weights, the pixel boxes of
// drawn boxes, the copies on a synthetic picture (the own box sharp, the
// others blurred, the rest untouched), the orientation of a photo applied
// before boxes land on it, and pictures written anew without metadata.
#include "photo_test_images.h"

#include "features/photos/photo_privacy.h"
#include "state/async.h"

#include <QTemporaryDir>
#include <QTest>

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
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        qFatal("a task did not finish");
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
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

    // Made on the thread pool, delivered here: the same bytes as made in place.
    void copiesOffTheUiThread() {
        const QImage photo = checkerImage(160, 120);
        const QList<ChildBox> boxes{{"a", QRectF(0.1, 0.1, 0.2, 0.3)}, {"b", QRectF(0.5, 0.4, 0.3, 0.3)}};
        const QByteArray made = awaitTask(privacyCopyJpegAsync(photo, boxes, 1));
        QCOMPARE(made, encodeCleanJpeg(privacyCopy(photo, boxes, 1)));
        const QImage decoded = awaitTask(decodeOrientedPhotoAsync(encoded(photo, "png")));
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), photo);
    }
};

QTEST_MAIN(TestPhotoPrivacy)
#include "tst_photo_privacy.moc"
