// The run-time pieces a freshly set-up machine needs, met as a user meets
// them: each photo source opens its file dialog (whose folder list is a QML
// module of its own) and the file chosen there reaches the upload, the date
// and time pickers open and answer, and a sent message is scrolled into view.
#include "screen_harness.h"

#include "core/router/router.h"
#include "file_dialog_choice.h"
#include "standin_server.h"
#include "test_waits.h"

#include <QDate>
#include <QImage>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

#include <functional>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const QString kChild = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");

// The visible button (a dialog's standard button included) showing exactly `label`.
QQuickItem *buttonShowing(QQuickItem *under, const QString &label) {
    if (!under || !under->isVisible())
        return nullptr;
    if (under->inherits("QQuickAbstractButton") && under->property("text").toString() == label)
        return under;
    for (QQuickItem *child : under->childItems())
        if (QQuickItem *found = buttonShowing(child, label))
            return found;
    return nullptr;
}

QString text(const json &value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

QList<json> rows(const QString &sql, const QVariantList &params = {}) {
    return ScreenHarness::server().store().query(sql, params);
}

// What the photos function was asked to do, in order (the log keeps the
// start of each body, where the action is named).
QStringList photoActions(ScreenHarness &h) {
    static const QRegularExpression action(QStringLiteral("^\\{\\s*\"action\"\\s*:\\s*\"([a-z_]+)\""));
    QStringList actions;
    for (const auto &request : h.requestsUnder(QStringLiteral("/functions/v1/photos"))) {
        const QRegularExpressionMatch m = action.match(QString::fromUtf8(request.body.left(100)));
        if (m.hasMatch())
            actions << m.captured(1);
    }
    return actions;
}

// A picture to pick: a busy pattern, wider than tall.
QString pictureIn(const QTemporaryDir &dir, const QString &name) {
    QImage image(360, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, ((x / 6) + (y / 6)) % 2 ? qRgb(20, 90, 160) : qRgb(250, 220, 120));
    const QString file = dir.filePath(name);
    return image.save(file) ? file : QString();
}

} // namespace

class TestPickersAndScrolling : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    // Gallery upload: the dialog opens (its folder list loads) and the file
    // chosen in it is uploaded as a photo of the class.
    void galleryUploadPicksAFile() {
        QTemporaryDir dir;
        const QString file = pictureIn(dir, QStringLiteral("climbing-frame.png"));
        QVERIFY(!file.isEmpty());
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/photos/upload?classId=") +
                       QString::fromLatin1(standin::StandinServer::kDemoClassId)));
        QVERIFY(h.waitFor(QStringLiteral("galleryButton")));
        QVERIFY(h.click(QStringLiteral("galleryButton")));
        QObject *dialog = waitForOpenFileDialog(h);
        QVERIFY2(dialog, qPrintable(h.warnings().join(u'\n')));
        QVERIFY(chooseInFileDialog(h, dialog, file));
        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("photoStrip")) &&
                               h.find(QStringLiteral("photoStrip"))->property("count").toInt() == 1);
        h.clearRequests();
        QVERIFY(h.scrollTo(QStringLiteral("uploadButton")));
        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("uploadButton"))->isEnabled());
        QVERIFY(h.click(QStringLiteral("uploadButton")));
        KESTRIN_TRY_VERIFY(photoActions(h).contains(QStringLiteral("upload")));
        KESTRIN_TRY_VERIFY(!h.location().startsWith(QStringLiteral("/photos/upload")));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // An announcement's photo: the source sheet, the dialog, and the photo
    // chosen is uploaded and named by the announcement sent.
    void announcementPhotoPicksAFile() {
        QTemporaryDir dir;
        const QString file = pictureIn(dir, QStringLiteral("concert.png"));
        QVERIFY(!file.isEmpty());
        const QString title = QStringLiteral("Photos from the spring concert");
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.go(QStringLiteral("/announcements")));
        QVERIFY(h.click(h.waitFor(QStringLiteral("newAnnouncement"))));
        QVERIFY(h.waitFor(QStringLiteral("createAnnouncementScreen")));
        QVERIFY(h.typeInto(h.waitFor(QStringLiteral("titleField")), title));
        QVERIFY(h.typeInto(QStringLiteral("messageField"), QStringLiteral("A few pictures of the day.")));
        QVERIFY(h.scrollTo(QStringLiteral("addPhotos")));
        QVERIFY(h.click(QStringLiteral("addPhotos")));
        QVERIFY(h.waitFor(QStringLiteral("chooseFromGalleryRow")));
        h.settle(300); // the sheet has risen
        QVERIFY(h.click(QStringLiteral("chooseFromGalleryRow")));
        QObject *dialog = waitForOpenFileDialog(h);
        QVERIFY2(dialog, qPrintable(h.warnings().join(u'\n')));
        QVERIFY(chooseInFileDialog(h, dialog, file));
        KESTRIN_TRY_VERIFY(!h.find(QStringLiteral("addPhotos")) || !h.find(QStringLiteral("addPhotos"))->isVisible());
        h.clearRequests();
        QVERIFY(h.scrollTo(QStringLiteral("sendAnnouncement")));
        QVERIFY(h.click(QStringLiteral("sendAnnouncement")));
        KESTRIN_TRY_VERIFY(photoActions(h).contains(QStringLiteral("upload")));
        QList<json> sent;
        KESTRIN_TRY_VERIFY(
            !(sent = rows(QStringLiteral("SELECT photo_keys FROM announcements WHERE title = ?"), {title})).isEmpty());
        const json keys = sent.first()["photo_keys"].is_string()
                              ? json::parse(sent.first()["photo_keys"].get<std::string>(), nullptr, false)
                              : sent.first()["photo_keys"];
        QVERIFY2(keys.is_array() && keys.size() == 1, sent.first().dump().c_str());
        const QString photoId = text(keys[0]);
        const auto photo = rows(QStringLiteral("SELECT r2_key FROM photos WHERE id = ?"), {photoId});
        QCOMPARE(photo.size(), 1);
        QCOMPARE(rows(QStringLiteral("SELECT key FROM storage_objects WHERE key = ?"), {text(photo.first()["r2_key"])})
                     .size(),
                 1);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
        ScreenHarness::server().store().exec(QStringLiteral("DELETE FROM announcements WHERE title = ?"), {title});
    }

    // A child's photo and one's own: the avatar's source sheet, the dialog,
    // the square crop, and the cropped picture stored as the avatar.
    void avatarPhotosPickAFile_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("rowSql");
        QTest::newRow("child") << "/child/" + kChild << "avatars/child/" + kChild + ".jpg"
                               << QStringLiteral("SELECT photo_url AS key FROM children WHERE id = '%1'").arg(kChild);
        const QString me = demoUserId(DemoUser::Headmaster);
        QTest::newRow("profile") << QStringLiteral("/profile") << "avatars/user/" + me + ".jpg"
                                 << QStringLiteral("SELECT avatar_url AS key FROM user_profiles WHERE id = '%1'").arg(me);
    }
    void avatarPhotosPickAFile() {
        QFETCH(QString, location);
        QFETCH(QString, key);
        QFETCH(QString, rowSql);
        QTemporaryDir dir;
        const QString file = pictureIn(dir, QStringLiteral("portrait.png"));
        QVERIFY(!file.isEmpty());
        const auto before = rows(QStringLiteral("SELECT data_base64 FROM storage_objects WHERE key = ?"), {key});

        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(location == QLatin1String("/profile") ? h.go(location) : h.push(location));
        QQuickItem *tap = nullptr;
        // The tap area of an editable avatar: the nearest ancestor that has `editable`.
        const auto ofEditable = [](QQuickItem *item) {
            for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
                if (const QVariant editable = up->property("editable"); editable.isValid())
                    return editable.toBool();
            return false;
        };
        KESTRIN_TRY_VERIFY([&] {
            for (QQuickItem *item : h.findAll(QStringLiteral("avatarTapArea")))
                if (item->isVisible() && item->isEnabled() && ofEditable(item))
                    tap = item;
            return tap != nullptr;
        }());
        QVERIFY(h.click(tap));
        QVERIFY(h.waitFor(QStringLiteral("avatarChooseFromGallery")));
        h.settle(300); // the sheet has risen
        QVERIFY(h.click(QStringLiteral("avatarChooseFromGallery")));
        QObject *dialog = waitForOpenFileDialog(h);
        QVERIFY2(dialog, qPrintable(h.warnings().join(u'\n')));
        QVERIFY(chooseInFileDialog(h, dialog, file));
        // The crop step opens on the picture; "OK" uploads the square.
        QVERIFY(h.waitFor(QStringLiteral("avatarCropZoom")));
        h.settle(300);
        QQuickItem *ok = nullptr;
        KESTRIN_TRY_VERIFY((ok = buttonShowing(h.window()->contentItem(), QStringLiteral("OK"))) != nullptr);
        h.clearRequests();
        QVERIFY(h.click(ok));
        KESTRIN_TRY_VERIFY(photoActions(h).contains(QStringLiteral("avatar_upload")));
        QList<json> after;
        KESTRIN_TRY_VERIFY(
            !(after = rows(QStringLiteral("SELECT data_base64 FROM storage_objects WHERE key = ?"), {key})).isEmpty() &&
                (before.isEmpty() || after.first()["data_base64"] != before.first()["data_base64"]));
        const QImage stored = QImage::fromData(QByteArray::fromBase64(text(after.first()["data_base64"]).toLatin1()));
        QVERIFY(!stored.isNull());
        QCOMPARE(stored.width(), stored.height());
        QCOMPARE(text(rows(rowSql).first()["key"]), key);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // The incident's time: the date picker, then the time picker.
    void dateAndTimePickersAnswer() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/incident/new")));
        QVERIFY(h.waitFor(QStringLiteral("timeField")));
        QVERIFY(h.click(QStringLiteral("timeField")));
        QVERIFY(h.waitFor(QStringLiteral("datePickerGrid")));
        QVERIFY(h.click(QStringLiteral("datePickerOk")));
        QVERIFY(h.waitFor(QStringLiteral("timePickerHours")));
        QVERIFY(h.waitFor(QStringLiteral("timePickerMinutes")));
        QVERIFY(h.click(QStringLiteral("timePickerOk")));
        KESTRIN_TRY_VERIFY(!h.find(QStringLiteral("timePickerHours")) ||
                           !h.find(QStringLiteral("timePickerHours"))->isVisible());
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // A long conversation: the message sent is scrolled into view, whole,
    // also when it opens a new day (its row carries the day's heading).
    void sentMessageIsInView_data() {
        QTest::addColumn<bool>("newDay");
        QTest::newRow("the conversation's day") << false;
        QTest::newRow("a new day") << true;
    }
    void sentMessageIsInView() {
        QFETCH(bool, newDay);
        auto &store = ScreenHarness::server().store();
        for (int i = 0; i < 40; ++i)
            store.exec("INSERT OR IGNORE INTO messages (id, thread_id, sender_id, body, created_at) VALUES "
                       "(?, ?, '5c4f2a10-0000-4000-8000-0000000000a1', ?, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', ?))",
                       {QStringLiteral("5c4f2a10-0000-4000-8000-0000000077%1").arg(i, 2, 10, QLatin1Char('0')), kThread,
                        QStringLiteral("Earlier message %1\nwith a second line").arg(i),
                        QStringLiteral("-%1 minutes").arg(120 - i)});
        if (newDay) {
            // Every message of the conversation before today began.
            const QString todayBegan = QDate::currentDate().startOfDay().toUTC().toString(Qt::ISODate).left(19);
            store.exec("UPDATE messages SET created_at = strftime('%Y-%m-%dT%H:%M:%S+00:00', ?, "
                       "'-' || (60 + rowid % 600) || ' minutes') WHERE thread_id = ?",
                       {todayBegan, kThread});
        }
        ScreenHarness h({.size = QSize(900, 700)});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/messages/thread/") + kThread));
        QQuickItem *list = h.waitFor(QStringLiteral("messageList"));
        QVERIFY(list);
        KESTRIN_TRY_VERIFY(list->property("count").toInt() > 40);
        // Read from the top, as a user scrolling back would.
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        h.settle(100);
        const QString body = QStringLiteral("On our way to the farm");
        QVERIFY(h.typeInto(QStringLiteral("messageInput"), body));
        QVERIFY(h.click(QStringLiteral("sendMessage")));
        QQuickItem *shown = nullptr;
        QQuickItem *sentRow = nullptr;
        KESTRIN_TRY_VERIFY([&] {
            shown = nullptr;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (item->isVisible() && item->property("text").toString() == body)
                    shown = item;
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(list);
            if (!shown)
                return false;
            // The whole row: the message's bubble, its heading included.
            auto *content = list->property("contentItem").value<QQuickItem *>();
            QQuickItem *row = shown;
            while (row && row->parentItem() != content)
                row = row->parentItem();
            if (!row)
                return false;
            sentRow = row;
            const QRectF inList = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
            return inList.top() >= -0.5 && inList.bottom() <= list->height() + 0.5;
        }());
        // (The case itself: the row sent shows its day's heading.)
        QCOMPARE(bool(sentRow->findChild<QQuickItem *>(QStringLiteral("dayDivider"))), newDay);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestPickersAndScrolling)
#include "tst_pickers_and_scrolling.moc"
