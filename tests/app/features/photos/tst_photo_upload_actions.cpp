// Class photos shared through the real window: the teacher picks two
// pictures in the app's file dialog (the empty panel first, then the strip's
// add tile), marks them class photos, types a caption, taps upload and
// skips the privacy step of each (a class photo tags the whole class); the
// stand-in keeps a photo row, its tags and a stored picture for each, in the
// school's own folder, and the screen closes. A picture dropped from the desktop is
// picked the same way.
#include "screen_harness.h"

#include "file_dialog_choice.h"
#include "photo_test_images.h"
#include "standin_server.h"
#include "test_waits.h"

#include <QDropEvent>
#include <QMimeData>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>
#include <QFloat16>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);

QString text(const json &value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

QList<json> rows(const QString &sql, const QVariantList &params = {}) {
    return ScreenHarness::server().store().query(sql, params);
}

// Drags files from outside the app and drops them in the middle of the window.
void dropFiles(QQuickWindow *window, const QList<QUrl> &urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF at(window->width() / 2.0, window->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

int photosShown(ScreenHarness &h) {
    QQuickItem *strip = h.find(QStringLiteral("photoStrip"));
    return strip && strip->isVisible() ? strip->property("count").toInt() : 0;
}

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestPhotoUploadActions : public QObject {
    Q_OBJECT

private slots:
    void uploadClassPhotos() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a")) && QDir(dir.path()).mkdir(QStringLiteral("b")));
        const QString first = dir.filePath(QStringLiteral("a/painting.jpg"));
        const QString second = dir.filePath(QStringLiteral("b/sandpit.png"));
        QVERIFY(kestrin::testing::checkerImage(640, 480).save(first, "JPEG"));
        QVERIFY(kestrin::testing::checkerImage(300, 500).save(second, "PNG"));
        const QString caption = QStringLiteral("Finger painting in the sun");

        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/photos/upload?classId=") + kButterflies));
        QVERIFY(h.waitFor(QStringLiteral("photoUploadScreen")));
        QVERIFY(h.click(h.waitFor(QStringLiteral("emptyPhotoArea"))));
        QVERIFY(chooseInFileDialog(h, waitForOpenFileDialog(h), first));
        KESTRIN_TRY_COMPARE(photosShown(h), 1);
        QVERIFY(h.click(h.waitFor(QStringLiteral("addPhotoTile"))));
        QVERIFY(chooseInFileDialog(h, waitForOpenFileDialog(h), second));
        KESTRIN_TRY_COMPARE(photosShown(h), 2);

        QVERIFY(h.scrollTo(QStringLiteral("classPhotoSwitch")));
        QVERIFY(h.click(QStringLiteral("classPhotoSwitch")));
        QVERIFY(h.scrollTo(QStringLiteral("captionField")));
        QVERIFY(h.typeInto(QStringLiteral("captionField"), caption));
        h.clearRequests();
        QVERIFY(h.scrollTo(QStringLiteral("uploadButton")));
        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("uploadButton"))->isEnabled());
        QVERIFY(h.click(QStringLiteral("uploadButton")));

        // A class photo tags the class's children: before each photo goes,
        // the privacy step opens on it; the teacher skips it (the class has
        // agreed to share) and confirms.
        for (int photo = 0; photo < 2; ++photo) {
            QVERIFY(h.waitFor(QStringLiteral("editorSkip")));
            KESTRIN_TRY_VERIFY(h.find(QStringLiteral("editorPhotoText")) &&
                               h.find(QStringLiteral("editorPhotoText"))->isVisible());
            h.settle(300);
            QVERIFY(h.click(QStringLiteral("editorSkip")));
            QVERIFY(h.waitFor(QStringLiteral("dialogConfirmButton")));
            h.settle(300);
            QVERIFY(h.click(QStringLiteral("dialogConfirmButton")));
            h.settle(300);
        }
        QList<json> added;
        KESTRIN_TRY_COMPARE(
            int((added = rows(QStringLiteral("SELECT * FROM photos WHERE caption = ?"), {caption})).size()), 2);
        // Each photo went up through the photos function, once.
        int uploads = 0;
        for (const auto &request : h.requestsUnder(QStringLiteral("/functions/v1/photos")))
            if (request.body.startsWith(R"({"action":"upload")"))
                ++uploads;
        QCOMPARE(uploads, 2);
        QStringList keys;
        for (const json &row : added) {
            QCOMPARE(text(row["school_id"]), kSchool);
            QCOMPARE(text(row["class_id"]), kButterflies);
            QCOMPARE(text(row["uploaded_by"]), demoUserId(DemoUser::Teacher));
            QVERIFY2(row["is_class_photo"] == 1 || row["is_class_photo"] == true, row.dump().c_str());
            const QString key = text(row["r2_key"]);
            QVERIFY2(key.startsWith(QStringLiteral("photos/") + kSchool + u'/'), qPrintable(key));
            keys << key;
            // The picture itself is stored under the row's key.
            const auto stored = rows(QStringLiteral("SELECT content_type, data_base64 FROM storage_objects WHERE key = ?"),
                                     {key});
            QCOMPARE(stored.size(), 1);
            const QImage picture = QImage::fromData(QByteArray::fromBase64(text(stored.first()["data_base64"]).toLatin1()));
            QVERIFY(!picture.isNull());
            // Tagged with the class's children.
            QVERIFY(!rows(QStringLiteral("SELECT id FROM photo_child_tags WHERE photo_id = ?"), {text(row["id"])}).isEmpty());
        }
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 2);
        // Done, the screen closes.
        KESTRIN_TRY_VERIFY(!h.location().startsWith(QStringLiteral("/photos/upload")));
        NO_WARNINGS(h);
        ScreenHarness::server().store().exec(
            QStringLiteral("DELETE FROM photo_child_tags WHERE photo_id IN (SELECT id FROM photos WHERE caption = ?)"),
            {caption});
        ScreenHarness::server().store().exec(QStringLiteral("DELETE FROM photos WHERE caption = ?"), {caption});
    }

    // A picture dragged from the desktop onto the screen is picked too.
    void dropAPicture() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("outing.jpg"));
        QVERIFY(kestrin::testing::checkerImage(400, 300).save(file, "JPEG"));
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/photos/upload?classId=") + kButterflies));
        QVERIFY(h.waitFor(QStringLiteral("emptyPhotoArea")));
        dropFiles(h.window(), {QUrl::fromLocalFile(file)});
        KESTRIN_TRY_COMPARE(photosShown(h), 1);
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestPhotoUploadActions)
#include "tst_photo_upload_actions.moc"
