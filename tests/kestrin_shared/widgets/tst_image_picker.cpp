// Picking pictures: every pick is turned upright by its EXIF orientation,
// scaled to fit the screen's limits, written as a JPEG of the screen's
// quality without metadata, and handed over in the order picked; the camera
// entry says so on a machine without a camera.
#include "../../app/core/backend/task_wait.h"

#include "qml_test_environment.h"
#include "platform/platform_registry.h"
#include "test_waits.h"
#include "widgets/image_picker.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QJSValue>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace kestrin;
using testing::await;

namespace {

// A picture whose left third is red and the rest blue: where the red lands
// tells how the picture was turned.
QImage marked(const QSize &size) {
    // RGB32 has no transparency, so the colours reach the encoder as they are set.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(20, 40, 200));
    // The band's width is an integer division: a width of 300 colours columns 0 to 99, a width of
    // 40 columns 0 to 12.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 3; ++x)
            image.setPixelColor(x, y, QColor(220, 20, 20));
    return image;
}

// Encodes in memory, so a test can alter or inspect the bytes before they become a file. The high
// default quality keeps a JPEG's red and blue well within the colour checks.
QByteArray encoded(const QImage &image, const char *format, int quality = 95) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// Gives exactly two bytes, high byte first, whatever the machine's own order; the EXIF block below
// is put together from these pieces.
QByteArray be16(quint16 v) {
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}
QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// A JPEG of `image` carrying an EXIF block whose only tag is the
// orientation (1 upright, 3 turned half, 6 turned a quarter clockwise, 8 a
// quarter anticlockwise), and a comment.
QByteArray jpegWithOrientation(QImage image, quint16 orientation) {
    // The JPEG writer stores image text as a comment segment (marker 0xFE), which gives the
    // metadata test something besides EXIF to find removed.
    image.setText(QStringLiteral("Description"), QStringLiteral("taken at the garden gate"));
    const QByteArray jpeg = encoded(image, "JPEG");
    QByteArray tiff = QByteArray("MM") + be16(0x2A) + be32(8);   // big-endian header, IFD0 at 8
    tiff += be16(1);                                              // one entry
    // The entry is twelve bytes: tag, type, count and a four-byte value field. A SHORT fills only
    // the first two bytes of that field, hence the zero after it.
    tiff += be16(0x0112) + be16(3) + be32(1) + be16(orientation) + be16(0);  // Orientation, SHORT, 1
    tiff += be32(0);                                              // no next IFD
    // The length 6 is given because the literal contains zero bytes; without it the array would
    // end after "Exif".
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A segment's length counts its own two bytes but not the marker: the TIFF part is 26 bytes
    // and the payload 32, so 34 is written.
    const QByteArray segment = QByteArray("\xFF\xE1", 2) + be16(quint16(payload.size() + 2)) + payload;
    // The first two bytes are the start-of-image marker and must stay in front; the EXIF segment
    // goes right behind them.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The markers of a JPEG's segments before its image data (SOI excluded).
QList<int> jpegMarkers(const QByteArray &jpeg) {
    QList<int> markers;
    qsizetype at = 2;
    // Four bytes must remain, two for the marker and two for the length, so a cut-off file ends
    // the walk instead of being read past its end.
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF) {
        const int marker = quint8(jpeg[at + 1]);
        markers << marker;
        if (marker == 0xDA) // start of scan: image data follows
            break;
        // The stored length leaves out the marker, so a segment of length 34 moves the position on
        // by 36.
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    return markers;
}

// The file is closed when the function returns, so its content is on disk before a caller reads
// the path. An unopenable file gives an empty path, and a name used twice overwrites the earlier
// file.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

// The limits are wide enough to absorb JPEG losses, yet no colour can pass both checks, and a
// blend of the two bands passes neither.
bool isRed(const QColor &c) { return c.red() > 150 && c.blue() < 100; }
bool isBlue(const QColor &c) { return c.blue() > 150 && c.red() < 100; }

// A platform layer with a library, and a camera when told.
struct FakePicker : ImagePicker {
    bool camera = false;
    QStringList library;
    // Empty by default, which stands for a camera that returned no photo.
    std::optional<QString> photo;
    int libraryOpened = 0;
    bool lastMultiple = false;
    bool hasCamera() const override { return camera; }
    // Copies: co_return moves from an lvalue it is given.
    QCoro::Task<std::optional<QString>> takePhoto() override { co_return std::optional<QString>(photo); }
    bool hasLibrary() const override { return true; }
    // Records what it was asked for but returns the whole library even when one file is wanted, so
    // a cut to one file can only come from the caller.
    QCoro::Task<QStringList> chooseFromLibrary(bool multiple) override {
        ++libraryOpened;
        lastMultiple = multiple;
        co_return QStringList(library);
    }
};

} // namespace

// The temporary directory is shared by the slots and removed with the test object. Inputs of
// different slots therefore need different names, or one would overwrite another's.
class TestImagePicker : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void fittedSize_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("maxHeight");
        QTest::addColumn<QSize>("expected");

        QTest::newRow("inside: unchanged") << QSize(800, 600) << 1200 << 1200 << QSize(800, 600);
        QTest::newRow("exactly the limit") << QSize(1200, 1200) << 1200 << 1200 << QSize(1200, 1200);
        QTest::newRow("wide") << QSize(4000, 3000) << 1200 << 1200 << QSize(1200, 900);
        QTest::newRow("tall") << QSize(3000, 4000) << 1200 << 1200 << QSize(900, 1200);
        // The tighter limit sets the scale: the width would fit as it is, the height needs
        // 1000/1500, so the width becomes 1333.3 and is rounded to 1333.
        QTest::newRow("height decides") << QSize(2000, 1500) << 2000 << 1000 << QSize(1333, 1000);
        // Scaling by 1200/10000 turns a height of 2 into 0.24, which would round to nothing; a
        // side is kept at one pixel at least.
        QTest::newRow("a sliver keeps a pixel") << QSize(10000, 2) << 1200 << 1200 << QSize(1200, 1);
        // A limit of 0 means that side is not limited.
        QTest::newRow("no limits") << QSize(5000, 5000) << 0 << 0 << QSize(5000, 5000);
        QTest::newRow("never scaled up") << QSize(20, 10) << 1200 << 1200 << QSize(20, 10);
    }
    void fittedSize() {
        QFETCH(QSize, size);
        QFETCH(int, maxWidth);
        QFETCH(int, maxHeight);
        QFETCH(QSize, expected);
        // Qualified because the slot of the same name hides the free function inside this class.
        QCOMPARE(kestrin::fittedSize(size, maxWidth, maxHeight), expected);
    }

    void prepare_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("orientation");   // 0: a PNG without EXIF
        QTest::addColumn<int>("maxSide");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QPoint>("redAt");      // a point of the red band in the result
        QTest::addColumn<QPoint>("blueAt");

        QTest::newRow("small JPEG, upright") << QSize(300, 200) << 1 << 1200 << QSize(300, 200) << QPoint(20, 100)
                                             << QPoint(280, 100);
        QTest::newRow("wide PNG capped") << QSize(3000, 1000) << 0 << 1200 << QSize(1200, 400) << QPoint(100, 200)
                                         << QPoint(1100, 200);
        // A quarter turn clockwise brings the left edge to the top: red is expected near y = 20,
        // blue near y = 380, and width and height change places.
        QTest::newRow("turned a quarter clockwise") << QSize(400, 200) << 6 << 1200 << QSize(200, 400)
                                                    << QPoint(100, 20) << QPoint(100, 380);
        // Turned the other way the left edge ends at the bottom, so the two points swap. The size
        // is the same as in the row above, so only the colours tell the directions apart.
        QTest::newRow("turned a quarter back") << QSize(400, 200) << 8 << 1200 << QSize(200, 400) << QPoint(100, 380)
                                               << QPoint(100, 20);
        QTest::newRow("turned half") << QSize(300, 200) << 3 << 1200 << QSize(300, 200) << QPoint(280, 100)
                                     << QPoint(20, 100);
        // The limit applies to the upright picture: 3000 by 1500 turns into 1500 by 3000 and is
        // then scaled by 0.4 to 600 by 1200, with red in the top 400 rows.
        QTest::newRow("turned and capped") << QSize(3000, 1500) << 6 << 1200 << QSize(600, 1200) << QPoint(300, 100)
                                           << QPoint(300, 1100);
        QTest::newRow("avatar limits") << QSize(4000, 3000) << 1 << 2000 << QSize(2000, 1500) << QPoint(100, 700)
                                       << QPoint(1900, 700);
    }

    // Orientation applied, size capped, a JPEG without any metadata left.
    void prepare() {
        QFETCH(QSize, source);
        QFETCH(int, orientation);
        QFETCH(int, maxSide);
        QFETCH(QSize, expected);
        QFETCH(QPoint, redAt);
        QFETCH(QPoint, blueAt);
        const QByteArray bytes =
            orientation ? jpegWithOrientation(marked(source), quint16(orientation)) : encoded(marked(source), "PNG");
        // The name has no suffix, so the format can be told only from the content. The row's name
        // becomes part of the path and must not contain a slash.
        const QString input = writeFile(m_dir, QStringLiteral("in-%1").arg(QTest::currentDataTag()), bytes);
        // Makes sure the input really carries EXIF and a comment; otherwise their absence from the
        // output would prove nothing.
        if (orientation) {
            QVERIFY(bytes.contains("Exif"));
            QVERIFY(jpegMarkers(bytes).contains(0xE1));
            QVERIFY(jpegMarkers(bytes).contains(0xFE));
        }

        const QString output = preparePickedImage(input, {maxSide, maxSide, 70}, m_dir.path());
        QVERIFY(output.endsWith(".jpg"));
        // The result must be a new file, leaving the picked one alone.
        QVERIFY(output != input);
        QFile f(output);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray out = f.readAll();

        QVERIFY(out.startsWith("\xFF\xD8\xFF"));
        QImageReader reader(output);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        // The turn has to be in the pixels themselves: an orientation left in the file would make
        // a viewer turn the picture a second time.
        QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone);
        // Only the JFIF header, tables and frame: no EXIF (APP1), no other
        // application block, no comment.
        const QList<int> markers = jpegMarkers(out);
        // Ending on the start of scan shows that the walk passed over all the header segments and
        // did not stop early before one it should have reported.
        QVERIFY(!markers.isEmpty() && markers.last() == 0xDA);
        // Accepts 0xE0 and anything below it, and what lies above 0xEF except 0xFE; that rejects
        // 0xE1 to 0xEF and the comment.
        for (int marker : markers)
            QVERIFY2(marker == 0xE0 || marker < 0xE0 || (marker > 0xEF && marker != 0xFE),
                     qPrintable(QString::number(marker, 16)));
        // Searching the raw bytes also catches metadata that sits outside the segments walked
        // above.
        QVERIFY(!out.contains("Exif"));
        QVERIFY(!out.contains("garden gate"));

        const QImage image(output);
        QCOMPARE(image.size(), expected);
        QVERIFY2(isRed(image.pixelColor(redAt)), qPrintable(image.pixelColor(redAt).name()));
        QVERIFY2(isBlue(image.pixelColor(blueAt)), qPrintable(image.pixelColor(blueAt).name()));
    }

    // The JPEG is written at the quality asked for.
    void qualityApplied() {
        // Noise compresses badly, so the quality setting shows clearly in the file size. At 400 by
        // 300 it is inside the limits, so no scaling disturbs the comparison.
        QImage noise(400, 300, QImage::Format_RGB32);
        // A fixed start value gives the same picture in every run; the unsigned arithmetic below
        // simply wraps around.
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                noise.setPixel(x, y, seed | 0xFF000000u);
            }
        const QString input = writeFile(m_dir, "noise.png", encoded(noise, "PNG"));
        const QString low = preparePickedImage(input, {1200, 1200, 30}, m_dir.path());
        const QString high = preparePickedImage(input, {1200, 1200, 90}, m_dir.path());
        // The better file must be more than one and a half times as large: 100 kB at quality 30
        // asks for over 150 kB at 90. Both outputs come from one input and must not overwrite each
        // other.
        QVERIFY(QFileInfo(low).size() * 3 / 2 < QFileInfo(high).size());
    }

    // A transparent picture is laid on white, not black.
    void transparentOnWhite() {
        QImage clear(80, 60, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        const QString input = writeFile(m_dir, "clear.png", encoded(clear, "PNG"));
        const QImage out(preparePickedImage(input, kPhotoPickLimits, m_dir.path()));
        // JPEG has no transparency, and Qt's transparent colour is black underneath, so merely
        // dropping the alpha channel would give a lightness near 0. The margin below 255 allows
        // for compression.
        QVERIFY(out.pixelColor(40, 30).lightness() > 245);
    }

    void unreadableFile() {
        // The .jpg suffix promises a picture that the content does not hold, so the content has to
        // decide. A missing file, tried next, must raise the same exception type.
        const QString input = writeFile(m_dir, "notes.jpg", "not a picture at all");
        QVERIFY_THROWS_EXCEPTION(ImagePickError, preparePickedImage(input, kPhotoPickLimits, m_dir.path()));
        QVERIFY_THROWS_EXCEPTION(ImagePickError, preparePickedImage(m_dir.filePath("missing.png"), kPhotoPickLimits,
                                                                    m_dir.path()));
    }

    // The prepared files come in the order picked (a file picked twice gives
    // two files); a file that is no picture is left out and counted.
    void orderKept() {
        const QString a = writeFile(m_dir, "a.png", encoded(marked(QSize(90, 30)), "PNG"));
        const QString broken = writeFile(m_dir, "b.jpg", "broken");
        const QString c = writeFile(m_dir, "c.jpg", encoded(marked(QSize(40, 70)), "JPEG"));
        const QString d = writeFile(m_dir, "d.png", encoded(marked(QSize(2400, 50)), "PNG"));
        // Starts at -1 so that a count that was never written cannot be mistaken for a real one.
        int failed = -1;
        const QStringList out = await(preparePickedImages({a, broken, c, a, d}, kPhotoPickLimits, &failed));
        QCOMPARE(failed, 1);
        // Five files go in and the broken one drops out without leaving a gap, so the third result
        // is the second copy of the first picture. The different sizes identify the files.
        QCOMPARE(out.size(), 4);
        QCOMPARE(QImage(out[0]).size(), QSize(90, 30));
        QCOMPARE(QImage(out[1]).size(), QSize(40, 70));
        QCOMPARE(QImage(out[2]).size(), QSize(90, 30));
        QCOMPARE(QImage(out[3]).size(), QSize(1200, 25));
        // Putting the paths in a set shows that the picture picked twice got two separate files.
        QCOMPARE(QSet<QString>(out.begin(), out.end()).size(), 4);
        for (const QString &file : out)
            QVERIFY(file.startsWith(pickedImagesDirectory()));
    }

    // The platform's library: its files, prepared at the controller's limits, in order.
    void libraryThroughThePlatform() {
        // The test keeps its own reference, so it can change the library and read the recorded
        // calls after the registry has been given the picker.
        auto fake = std::make_shared<FakePicker>();
        fake->library = {writeFile(m_dir, "l1.png", encoded(marked(QSize(3000, 2000)), "PNG")),
                         writeFile(m_dir, "l2.png", encoded(marked(QSize(100, 100)), "PNG"))};
        PlatformRegistry registry;
        registry.publish<ImagePicker>(fake);
        PlatformRegistry *previous = PlatformRegistry::current();
        PlatformRegistry::setCurrent(&registry);
        // A failed check returns from the slot at once, so the previous registry is restored by a
        // guard. Declared after the local registry, it runs before that one is destroyed, and the
        // current pointer never dangles.
        auto restore = qScopeGuard([previous] { PlatformRegistry::setCurrent(previous); });

        ImagePickerController picker;
        picker.setLimits(kAvatarPickLimits);
        QVERIFY(picker.usesOwnLibrary());
        QSignalSpy picked(&picker, &ImagePickerController::picked);
        picker.chooseFromLibrary();
        // The choice is made and prepared asynchronously and arrives as a signal, so the test
        // waits for it instead of comparing at once.
        KESTRIN_TRY_COMPARE(picked.count(), 1);
        QVERIFY(fake->lastMultiple);
        const auto files = picked.first().first().value<QList<QUrl>>();
        QCOMPARE(files.size(), 2);
        // 3000 by 2000 is scaled by 2/3 to fit a width of 2000, and the height of 1333.3 becomes
        // 1333.
        QCOMPARE(QImage(files[0].toLocalFile()).size(), QSize(2000, 1333));
        QCOMPARE(QImage(files[1].toLocalFile()).size(), QSize(100, 100));
        QVERIFY(!picker.busy());

        // One at most when not multiple; nothing chosen, nothing picked.
        picker.setMultiple(false);
        // The fake still returns both files, so the controller itself has to cut the list to one
        // besides passing the flag on.
        QCOMPARE(await(picker.libraryFiles()).size(), 1);
        QVERIFY(!fake->lastMultiple);
        fake->library.clear();
        QVERIFY(await(picker.libraryFiles()).isEmpty());
    }

    void camera_data() {
        QTest::addColumn<bool>("published");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("message");

        // This row and the next reach the same message by different ways: no picker is registered
        // at all, or one is registered that reports no camera.
        QTest::newRow("no platform layer") << false << false << 0 << "No camera was found on this computer.";
        QTest::newRow("a layer without a camera") << true << false << 0 << "No camera was found on this computer.";
        QTest::newRow("a camera") << true << true << 1 << "";
    }

    // The camera entry stays; without a camera it says so.
    void camera() {
        QFETCH(bool, published);
        QFETCH(bool, camera);
        QFETCH(int, files);
        QFETCH(QString, message);
        auto fake = std::make_shared<FakePicker>();
        fake->camera = camera;
        // The photo is there in all the rows, so an empty result comes from the camera check and
        // not from a lack of pictures.
        fake->photo = writeFile(m_dir, "camera.jpg", jpegWithOrientation(marked(QSize(1600, 1200)), 6));
        PlatformRegistry registry;
        if (published)
            registry.publish<ImagePicker>(fake);
        PlatformRegistry *previous = PlatformRegistry::current();
        PlatformRegistry::setCurrent(&registry);
        auto restore = qScopeGuard([previous] { PlatformRegistry::setCurrent(previous); });

        ImagePickerController picker;
        QCOMPARE(picker.hasCamera(), camera);
        QCOMPARE(picker.cameraNote(), message);
        QSignalSpy messages(&picker, &ImagePickerController::message);
        const QStringList taken = await(picker.takePhotoFiles());
        QCOMPARE(taken.size(), files);
        if (files)
            QCOMPARE(QImage(taken.first()).size(), QSize(900, 1200));  // upright, within 1200
        // A missing camera is reported exactly once per attempt, and a successful photo reports
        // nothing.
        QCOMPARE(messages.count(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(messages.first().first().toString(), message);
    }

    // The view: its file dialog's choice is prepared and handed over; the
    // camera entry reports a missing camera.
    void view() {
        test::QmlTestEnvironment env;
        QObject *view = env.create(QUrl("qrc:/Kestrin/Shared/src/widgets/KestrinImagePicker.qml"),
                                   {{"maxWidth", 500}, {"maxHeight", 500}, {"quality", 80}});
        // When the view cannot be created, the environment's warnings are printed as the reason.
        QVERIFY2(view, qPrintable(env.warnings().join('\n')));
        auto *logic = view->property("controller").value<ImagePickerController *>();
        QVERIFY(logic);
        // The limits were set on the view, so reading them from the controller shows that the view
        // passes them on.
        QCOMPARE(logic->limits().maxWidth, 500);
        QCOMPARE(logic->quality(), 80);
        QVERIFY(!view->property("hasCamera").toBool());
        QVERIFY(!view->property("cameraNote").toString().isEmpty());

        // The view's signals are declared in QML and have no C++ member to point to, so they are
        // connected by their text signature, which must match exactly.
        QSignalSpy picked(view, SIGNAL(picked(QVariant)));
        QSignalSpy messages(view, SIGNAL(message(QString,bool)));
        const QString big = writeFile(m_dir, "view.png", encoded(marked(QSize(1000, 800)), "PNG"));
        const QString small = writeFile(m_dir, "view2.png", encoded(marked(QSize(50, 40)), "PNG"));
        // The files go straight to the controller, so no dialog has to be opened or answered
        // during the test.
        logic->prepare({QUrl::fromLocalFile(big), QUrl::fromLocalFile(small)});
        KESTRIN_TRY_COMPARE(picked.count(), 1);
        // A list sent from QML can arrive wrapped as a script value; it is unwrapped first so that
        // both forms read as a plain list.
        QVariant argument = picked.first().first();
        if (argument.canConvert<QJSValue>())
            argument = argument.value<QJSValue>().toVariant();
        const QVariantList files = argument.toList();
        QCOMPARE(files.size(), 2);
        // 1000 by 800 is halved to meet the limit of 500, while the small picture after it keeps
        // its size.
        QCOMPARE(QImage(files[0].toUrl().toLocalFile()).size(), QSize(500, 400));
        QCOMPARE(QImage(files[1].toUrl().toLocalFile()).size(), QSize(50, 40));

        QVERIFY(QMetaObject::invokeMethod(view, "openCamera"));
        KESTRIN_TRY_COMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QString("No camera was found on this computer."));
        // The camera attempt must end in the message alone, without handing over an empty pick.
        QCOMPARE(picked.count(), 1);
        QVERIFY2(env.warnings().isEmpty(), qPrintable(env.warnings().join('\n')));
    }
};

int main(int argc, char **argv) {
    // The application object comes before the test object, so it exists while the slots use images
    // and QML and is destroyed last.
    QGuiApplication app(argc, argv);
    TestImagePicker test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_image_picker.moc"
