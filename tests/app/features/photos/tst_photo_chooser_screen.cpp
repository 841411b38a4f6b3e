// The photo chooser as a teacher meets it on the upload screen: several
// pictures chosen at once with Ctrl+click (or the keyboard) all reach the
// strip and go up, one request each; the chooser speaks the app's language
// and wears its theme.
#include "screen_harness.h"

#include "file_dialog_choice.h"
#include "photo_test_images.h"
#include "standin_server.h"
#include "test_waits.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

// A folder of four pictures, a text file and a hidden picture.
bool makeFolder(const QTemporaryDir &dir) {
    const QStringList pictures{"apple.jpg", "banana.jpg", "cherry.png", "date.jpg", ".hidden.jpg"};
    for (const QString &name : pictures)
        if (!kestrin::testing::checkerImage(320, 240).save(dir.filePath(name), name.endsWith(".png") ? "PNG" : "JPEG"))
            return false;
    QFile notes(dir.filePath(QStringLiteral("notes.txt")));
    return notes.open(QIODevice::WriteOnly) && notes.write("not a picture") > 0;
}

// The chooser's rows shown in the window (the visual tree: a view's rows
// are not its QObject children).
void collectRows(QQuickItem *under, QList<QQuickItem *> &rows) {
    if (!under || !under->isVisible())
        return;
    if (under->objectName().startsWith(QLatin1String("fileDialogDelegate")))
        rows << under;
    for (QQuickItem *child : under->childItems())
        collectRows(child, rows);
}

QList<QQuickItem *> shownRows(ScreenHarness &h) {
    QList<QQuickItem *> rows;
    collectRows(h.window()->contentItem(), rows);
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->property("index").toInt() < b->property("index").toInt();
    });
    return rows;
}

int photosShown(ScreenHarness &h) {
    QQuickItem *strip = h.find(QStringLiteral("photoStrip"));
    return strip && strip->isVisible() ? strip->property("count").toInt() : 0;
}

// The chooser's row of `name`, once shown.
QQuickItem *rowNamed(ScreenHarness &h, const QString &name) {
    QQuickItem *found = nullptr; // null when it never shows
    static_cast<void>(QTest::qWaitFor(
        [&] {
            for (QQuickItem *item : shownRows(h)) {
                if (item->property("name").toString() == name) {
                    found = item;
                    return true;
                }
            }
            return false;
        },
        kPatienceMs));
    return found;
}

bool clickRow(ScreenHarness &h, const QString &name, Qt::KeyboardModifiers modifiers = {}) {
    QQuickItem *row = rowNamed(h, name);
    if (!row)
        return false;
    const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mouseClick(h.window(), Qt::LeftButton, modifiers, centre);
    return true;
}

// Opens the chooser from the empty photo area and shows it the folder.
QObject *openChooserOn(ScreenHarness &h, const QString &folder) {
    if (!h.click(h.waitFor(QStringLiteral("emptyPhotoArea"))))
        return nullptr;
    QObject *chooser = waitForOpenFileDialog(h);
    if (!chooser)
        return nullptr;
    chooser->setProperty("currentFolder", QUrl::fromLocalFile(folder));
    h.settle(300); // the opening transition
    return chooser;
}

QStringList rowNames(ScreenHarness &h) {
    QStringList names;
    for (QQuickItem *row : shownRows(h))
        names << row->property("name").toString();
    return names;
}

int uploadRequests(ScreenHarness &h) {
    int uploads = 0;
    for (const auto &request : h.requestsUnder(QStringLiteral("/functions/v1/photos")))
        if (request.body.startsWith(R"({"action":"upload")"))
            ++uploads;
    return uploads;
}

QString labelText(ScreenHarness &h, const QString &objectName) {
    QQuickItem *item = h.find(objectName);
    return item ? item->property("text").toString() : QString();
}

} // namespace

class TestPhotoChooserScreen : public QObject {
    Q_OBJECT

private slots:
    // Three pictures Ctrl-clicked in one opening are three photos and three uploads.
    void chooseThreeWithCtrlClick() {
        QTemporaryDir dir;
        QVERIFY(makeFolder(dir));
        const QString caption = QStringLiteral("Fruit salad morning");

        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/photos/upload?classId=") + kButterflies));
        QVERIFY(h.waitFor(QStringLiteral("photoUploadScreen")));
        QObject *chooser = openChooserOn(h, dir.path());
        QVERIFY(chooser);
        QVERIFY(rowNamed(h, QStringLiteral("date.jpg")));
        // Pictures only, hidden ones left out, in order of name.
        QCOMPARE(rowNames(h), (QStringList{"apple.jpg", "banana.jpg", "cherry.png", "date.jpg"}));
        QVERIFY(!h.find(QStringLiteral("dialogConfirmButton"))->isEnabled());

        QVERIFY(clickRow(h, QStringLiteral("apple.jpg")));
        QVERIFY(clickRow(h, QStringLiteral("cherry.png"), Qt::ControlModifier));
        QVERIFY(clickRow(h, QStringLiteral("date.jpg"), Qt::ControlModifier));
        KESTRIN_TRY_COMPARE(labelText(h, QStringLiteral("photoChooserSelection")), QStringLiteral("3 photos chosen"));
        QVERIFY(h.click(QStringLiteral("dialogConfirmButton")));
        KESTRIN_TRY_VERIFY(!chooser->property("visible").toBool());
        KESTRIN_TRY_COMPARE(photosShown(h), 3);

        QVERIFY(h.scrollTo(QStringLiteral("captionField")));
        QVERIFY(h.typeInto(QStringLiteral("captionField"), caption));
        h.clearRequests();
        QVERIFY(h.scrollTo(QStringLiteral("uploadButton")));
        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("uploadButton"))->isEnabled());
        QVERIFY(h.click(QStringLiteral("uploadButton")));

        // One request each, one photo row each; then the screen closes.
        KESTRIN_TRY_VERIFY(!h.location().startsWith(QStringLiteral("/photos/upload")));
        QCOMPARE(uploadRequests(h), 3);
        const auto rows = ScreenHarness::server().store().query(
            QStringLiteral("SELECT id FROM photos WHERE caption = ?"), {caption});
        QCOMPARE(rows.size(), 3);
        NO_WARNINGS(h);
        ScreenHarness::server().store().exec(QStringLiteral("DELETE FROM photos WHERE caption = ?"), {caption});
    }

    // The keyboard chooses as the mouse does: End, Shift+Left twice, Enter.
    void chooseWithTheKeyboard() {
        QTemporaryDir dir;
        QVERIFY(makeFolder(dir));
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/photos/upload?classId=") + kButterflies));
        QObject *chooser = openChooserOn(h, dir.path());
        QVERIFY(chooser);
        QVERIFY(rowNamed(h, QStringLiteral("date.jpg")));
        h.key(Qt::Key_End);
        h.key(Qt::Key_Left, Qt::ShiftModifier);
        h.key(Qt::Key_Left, Qt::ShiftModifier);
        KESTRIN_TRY_COMPARE(labelText(h, QStringLiteral("photoChooserSelection")), QStringLiteral("3 photos chosen"));
        h.key(Qt::Key_Return);
        KESTRIN_TRY_VERIFY(!chooser->property("visible").toBool());
        KESTRIN_TRY_COMPARE(photosShown(h), 3);
        NO_WARNINGS(h);
    }

    // A file named as a picture that is none: the chooser lists it quietly,
    // and of the three chosen the two pictures are kept and the third is told.
    void aBrokenPictureAmongThose() {
        QTemporaryDir dir;
        QVERIFY(makeFolder(dir));
        QFile broken(dir.filePath(QStringLiteral("broken.jpg")));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("<html>not a picture</html>") > 0);
        broken.close();
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/photos/upload?classId=") + kButterflies));
        QObject *chooser = openChooserOn(h, dir.path());
        QVERIFY(chooser);
        QVERIFY(clickRow(h, QStringLiteral("apple.jpg")));
        QVERIFY(clickRow(h, QStringLiteral("broken.jpg"), Qt::ShiftModifier));
        QVERIFY(clickRow(h, QStringLiteral("date.jpg"), Qt::ControlModifier));
        KESTRIN_TRY_COMPARE(labelText(h, QStringLiteral("photoChooserSelection")), QStringLiteral("4 photos chosen"));
        QVERIFY(clickRow(h, QStringLiteral("banana.jpg"), Qt::ControlModifier));
        QVERIFY(h.click(QStringLiteral("dialogConfirmButton")));
        KESTRIN_TRY_COMPARE(photosShown(h), 2);
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("1 file could not be opened as a picture.")));
        NO_WARNINGS(h);
    }

    // In Afrikaans and the dark look: the chooser's words are Afrikaans and
    // its panel is dark. Cancel chooses nothing.
    void afrikaansAndDark() {
        QTemporaryDir dir;
        QVERIFY(makeFolder(dir));
        ScreenHarness h({.language = QStringLiteral("af"), .dark = true});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/photos/upload?classId=") + kButterflies));
        QObject *chooser = openChooserOn(h, dir.path());
        QVERIFY(chooser);
        QVERIFY(rowNamed(h, QStringLiteral("apple.jpg")));
        QCOMPARE(labelText(h, QStringLiteral("photoChooserTitle")), QStringLiteral("Kies foto's"));
        QCOMPARE(labelText(h, QStringLiteral("dialogCancelButton")), QStringLiteral("Kanselleer"));
        QCOMPARE(labelText(h, QStringLiteral("dialogConfirmButton")), QStringLiteral("Kies"));
        QCOMPARE(labelText(h, QStringLiteral("photoChooserUp")), QStringLiteral("Op"));
        QCOMPARE(labelText(h, QStringLiteral("photoChooserHome")), QStringLiteral("Tuis"));
        QVERIFY(clickRow(h, QStringLiteral("banana.jpg")));
        KESTRIN_TRY_COMPARE(labelText(h, QStringLiteral("photoChooserSelection")), QStringLiteral("1 foto gekies"));

        auto *background = chooser->property("background").value<QQuickItem *>();
        QVERIFY(background);
        QVERIFY2(background->property("color").value<QColor>().lightnessF() < 0.35,
                 qPrintable(background->property("color").value<QColor>().name()));

        QVERIFY(h.click(QStringLiteral("dialogCancelButton")));
        KESTRIN_TRY_VERIFY(!chooser->property("visible").toBool());
        h.settle(300);
        QCOMPARE(photosShown(h), 0);
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestPhotoChooserScreen)
#include "tst_photo_chooser_screen.moc"
