// The app's own pictures (image://asset/...): drawn at the size Qt Quick
// would read them at, looking as Qt's image plugins draw them, and nothing
// outside the app's assets is served; the views name them so, and each one
// they name exists.
#include "core/desktop/asset_images.h"

#include "qml_test_environment.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QFloat16>
#include <QTest>

using namespace kestrin;

namespace {

// The largest difference of any channel between two pictures of one size.
int largestDifference(const QImage &a, const QImage &b) {
    // Both pictures are brought to one 32-bit layout, so a scan line can be read as QRgb values.
    // Premultiplied colour also means that the colour hidden in a fully transparent pixel does not
    // count as a difference.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    // The bounds come from the first picture alone, so callers must have checked that the sizes
    // match.
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // Channels are compared one by one, not summed: red 200 against 203 with all else
            // equal gives 3.
            worst = std::max({worst, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                              std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
        }
    }
    return worst;
}

} // namespace

class TestAssetImages : public QObject {
    Q_OBJECT

private slots:
    // An invalid QSize means no size was asked for, and a side of 0 means that side is left open.
    // Drawings take any size exactly as asked; bitmaps keep their shape and are not enlarged.
    void drawSizes_data() {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<bool>("scalable");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("drawing, none asked") << QSize(24, 24) << QSize() << true << QSize(24, 24);
        QTest::newRow("drawing, smaller") << QSize(24, 24) << QSize(20, 20) << true << QSize(20, 20);
        QTest::newRow("drawing, larger") << QSize(24, 24) << QSize(44, 44) << true << QSize(44, 44);
        QTest::newRow("drawing, other shape") << QSize(24, 24) << QSize(40, 20) << true << QSize(40, 20);
        // The open side follows the shape: 48 is twice the natural width of 24, so the height
        // becomes twice 12.
        QTest::newRow("drawing, width only") << QSize(24, 12) << QSize(48, 0) << true << QSize(48, 24);
        QTest::newRow("drawing, height only") << QSize(24, 12) << QSize(0, 6) << true << QSize(12, 6);
        QTest::newRow("bitmap, none asked") << QSize(256, 256) << QSize() << false << QSize(256, 256);
        QTest::newRow("bitmap, smaller") << QSize(256, 256) << QSize(112, 112) << false << QSize(112, 112);
        QTest::newRow("bitmap, never larger") << QSize(256, 256) << QSize(512, 512) << false << QSize(256, 256);
        // The picture is fitted inside the box: the width needs 100/256 and the height 100/128,
        // the smaller factor wins, and 128 becomes 50.
        QTest::newRow("bitmap keeps its shape") << QSize(256, 128) << QSize(100, 100) << false << QSize(100, 50);
        // The height sets the factor, 32/128, so the width is a quarter of 256.
        QTest::newRow("bitmap, one side only") << QSize(256, 128) << QSize(0, 32) << false << QSize(64, 32);
        // An empty natural size gives an invalid result, not the size asked for.
        QTest::newRow("nothing to draw") << QSize(0, 0) << QSize(20, 20) << true << QSize();
    }
    void drawSizes() {
        QFETCH(QSize, natural);
        QFETCH(QSize, requested);
        QFETCH(bool, scalable);
        QFETCH(QSize, drawn);
        QCOMPARE(assetDrawSize(natural, requested, scalable), drawn);
    }

    // Each asset the views use, at the sizes they ask for, against the
    // picture Qt's own reader (with its plugins) makes of the same file.
    void drawsAsQtsReaderDoes_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("icon, own size") << "icons/error.svg" << QSize() << QSize(24, 24);
        QTest::newRow("field icon") << "icons/eye.svg" << QSize(20, 20) << QSize(20, 20);
        QTest::newRow("waiting icon") << "icons/hourglass.svg" << QSize(44, 44) << QSize(44, 44);
        QTest::newRow("mascot, login") << "images/mascot.png" << QSize(112, 112) << QSize(112, 112);
        QTest::newRow("mascot, rail") << "images/mascot.png" << QSize(36, 36) << QSize(36, 36);
        QTest::newRow("mascot, own size") << "images/mascot.png" << QSize() << QSize(256, 256);
    }
    void drawsAsQtsReaderDoes() {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(QSize, drawn);
        QSize natural;
        // Besides the picture, the call reports the file's own size, which is checked below
        // against what Qt's reader finds in the same file.
        const QImage image = drawAsset(id, requested, &natural);
        QCOMPARE(image.size(), drawn);

        QImageReader reader(QStringLiteral(":/Kestrin/App/assets/") + id);
        QCOMPARE(natural, reader.size());
        // The reader is asked to scale only when the drawn size differs, so the own-size rows
        // compare with an unscaled read. The scaled size has to be set before read().
        if (drawn != natural)
            reader.setScaledSize(drawn);
        const QImage expected = reader.read();
        // Guards the pixel comparison, which needs equal sizes. It also catches a failed read,
        // since a null image has size 0 by 0.
        QCOMPARE(expected.size(), drawn);
        // Two steps out of 255 per channel are allowed, which leaves room for rounding when the
        // two sides scale or blend differently.
        QVERIFY2(largestDifference(image, expected) <= 2,
                 qPrintable(QStringLiteral("differs by %1").arg(largestDifference(image, expected))));
    }

    // Several rows lead to a real picture by another spelling: "icons/../images/mascot.png" would
    // resolve to the mascot, and the rooted path and the capitals point at the eye icon. They are
    // refused all the same, so an id must match its asset's plain relative name.
    void servesOnlyTheAppsAssets_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("missing") << "icons/nothing.svg";
        QTest::newRow("up a folder") << "icons/../images/mascot.png";
        QTest::newRow("from the root") << "/Kestrin/App/assets/icons/eye.svg";
        QTest::newRow("another resource") << "../Main.qml";
        QTest::newRow("a file on disk") << "etc/passwd";
        QTest::newRow("not a picture kind it draws") << "icons/eye.svg.qml";
        QTest::newRow("with a query") << "icons/eye.svg?x=1";
        QTest::newRow("capitals") << "icons/EYE.svg";
    }
    void servesOnlyTheAppsAssets() {
        QFETCH(QString, id);
        // Starts out valid, so the last check shows that the provider itself reset the size on
        // refusal.
        QSize natural(1, 1);
        AssetImageProvider provider;
        QVERIFY(provider.requestImage(id, &natural, QSize(20, 20)).isNull());
        QVERIFY(!natural.isValid());
    }

    void viewsNameAssetsThroughTheProvider() {
        const QDir root(QStringLiteral(KESTRIN_SOURCE_DIR));
        const QStringList files = kestrin::test::QmlTestEnvironment::projectQmlSources();
        // Keeps the test from passing on an empty or badly shortened file list.
        QVERIFY(files.size() >= 20);
        static const QRegularExpression named(QStringLiteral("image://asset/([^\"']+)[\"']"));
        QStringList offences;
        int assets = 0;
        for (const QString &path : files) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString text = QString::fromUtf8(file.readAll());
            const QString relative = root.relativeFilePath(path);
            // A view that spells out the resource folder bypasses the provider, even if the file
            // exists.
            if (text.contains(QLatin1String("Kestrin/App/assets/")))
                offences << relative + QStringLiteral(": names an asset by its file");
            for (auto it = named.globalMatch(text); it.hasNext();) {
                const QString id = it.next().captured(1);
                if (!id.endsWith(QLatin1String(".svg")) && !id.endsWith(QLatin1String(".png")))
                    continue; // a name put together in the view ("icons/" + name + ".svg")
                ++assets;
                // Drawing at the natural size doubles as the check that the asset exists and can
                // be read; a null image means it is not served.
                if (drawAsset(id, QSize()).isNull())
                    offences << relative + QStringLiteral(": no asset ") + id;
            }
        }
        // Guards the pattern: if it stopped matching, no asset would be looked at and the offence
        // list would be empty for the wrong reason.
        QVERIFY(assets >= 10);
        // Offences are gathered over all the files and reported together, so one run shows the
        // whole list.
        QVERIFY2(offences.isEmpty(), qPrintable(offences.join(u'\n')));
    }
};

// Pictures are drawn into QImage here, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestAssetImages)
#include "tst_asset_images.moc"
