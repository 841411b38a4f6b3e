// Rows of photos wider than their screen, as a user meets them: a notice
// with five photos shows them in its detail sheet in a row that scrolls
// sideways, so the last one can be brought into view; the form of a new
// notice keeps its "+" tile reachable with eight photos picked.
#include "file_dialog_choice.h"
#include "screen_harness.h"

#include "item_reach.h"
#include "standin_server.h"
#include "test_waits.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kSports = QStringLiteral("5c4f2a10-0000-4000-8000-000000003002"); // school-wide, no photos in the demo

// Turns a horizontal wheel (a touchpad's sideways swipe) over `over`, towards the end.
void wheelSideways(QQuickWindow *window, const QQuickItem *over, int notches) {
    const QPointF at = sceneRect(over).center();
    static quint64 clock = 500000;
    for (int i = 0; i < notches; ++i) {
        clock += 40;
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(-120, 0), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        event.setTimestamp(clock);
        QCoreApplication::sendEvent(window, &event);
        QTest::qWait(40);
    }
    QTest::qWait(300);
}

// Scrolls the row sideways until the item named `name` is shown whole inside it.
bool bringIntoRow(ScreenHarness &h, QQuickItem *row, const QString &name, int notches = 20) {
    for (int n = 0; n < notches && !wholeIn(findItem(row, name), row, h.window()); ++n)
        wheelSideways(h.window(), row, 1);
    return wholeIn(findItem(row, name), row, h.window());
}

// The notices of the active list whose tiles lie under a point of the window.
QStringList activeTilesAt(QQuickWindow *window, QPointF at) {
    QStringList out;
    QList<QQuickItem *> todo{window->contentItem()};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeFirst();
        if (item->objectName().startsWith(QLatin1String("active_")) && item->isVisible() &&
            sceneRect(item).contains(at))
            out << item->objectName().mid(7);
        todo << item->childItems();
    }
    return out;
}

// A drag with the left mouse button held, in small steps, as a hand moves it.
void dragWithMouse(QQuickWindow *window, QPointF from, QPointF by, int steps = 30) {
    QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, (from + by * (qreal(i) / steps)).toPoint(), 16);
    QTest::mouseRelease(window, Qt::LeftButton, {}, (from + by).toPoint(), 16);
}

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestAnnouncementPhotoRows : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    void detailSheetScrollsToTheLastPhoto() {
        // Every demo photo on one notice.
        ScreenHarness::server().store().exec(
            "UPDATE announcements SET photo_keys = (SELECT json_group_array(id) FROM (SELECT id FROM photos ORDER BY id)) "
            "WHERE id = ?",
            {kSports});
        ScreenHarness h({.size = {900, 760}});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/announcements")));
        QVERIFY(h.waitFor("active_" + kSports));
        QVERIFY(h.click("active_" + kSports));
        QQuickItem *strip = h.waitFor(QStringLiteral("detailPhotoStrip"));
        QVERIFY(strip);
        QQuickItem *row = nullptr;
        KESTRIN_TRY_VERIFY((row = findItem(strip, QStringLiteral("photoStripList"))) && row->isVisible());
        KESTRIN_TRY_COMPARE(row->property("count").toInt(), 5);
        // Photos of 200 points; once the row is known to be wider than the
        // sheet it keeps a lane under them for its scroll bar, so the row is
        // 200 points or more depending on when it is looked at.
        KESTRIN_TRY_VERIFY(findItem(row, QStringLiteral("stripPhoto0")) != nullptr);
        QCOMPARE(findItem(row, QStringLiteral("stripPhoto0"))->height(), 200.0);
        KESTRIN_TRY_VERIFY(row->height() >= 200.0);
        h.settle(400); // the sheet's opening
        QVERIFY(wholeIn(findItem(row, QStringLiteral("stripPhoto0")), row, h.window()));
        QVERIFY2(!wholeIn(findItem(row, QStringLiteral("stripPhoto4")), row, h.window()),
                 "five photos of 200 points do not fit the sheet at once");

        QVERIFY(bringIntoRow(h, row, QStringLiteral("stripPhoto4")));
        QQuickItem *last = findItem(row, QStringLiteral("stripPhoto4"));
        QCOMPARE(last->width(), 200.0);
        NO_WARNINGS(h);
    }

    // With a mouse: pressing on a photo of the sheet's row and dragging it
    // 600 points to the left brings the last photo into view. The list of
    // notices under the sheet stays as it was: the drag swipes no notice
    // beneath the sheet away (nothing goes to "Past").
    void detailSheetRowFollowsAMouseDrag() {
        ScreenHarness::server().store().exec(
            "UPDATE announcements SET photo_keys = (SELECT json_group_array(id) FROM (SELECT id FROM photos ORDER BY id)) "
            "WHERE id = ?",
            {kSports});
        ScreenHarness h({.size = {900, 760}});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/announcements")));
        QVERIFY(h.waitFor("active_" + kSports));
        QVERIFY(h.click("active_" + kSports));
        // The sheet's content goes with the sheet once it has closed: the
        // strip is watched through a guarded pointer.
        QPointer<QQuickItem> strip = h.waitFor(QStringLiteral("detailPhotoStrip"));
        QVERIFY(strip);
        QQuickItem *row = nullptr;
        KESTRIN_TRY_VERIFY((row = findItem(strip, QStringLiteral("photoStripList"))) && row->isVisible());
        KESTRIN_TRY_COMPARE(row->property("count").toInt(), 5);
        KESTRIN_TRY_VERIFY(findItem(row, QStringLiteral("stripPhoto0")) != nullptr);
        h.settle(400); // the sheet's opening
        QVERIFY(!wholeIn(findItem(row, QStringLiteral("stripPhoto4")), row, h.window()));
        // A notice lies under the row, beneath the sheet.
        const QPointF from = sceneRect(row).center();
        const QStringList underneath = activeTilesAt(h.window(), from);
        QVERIFY2(!underneath.isEmpty(), "no notice under the photo row");

        dragWithMouse(h.window(), from, QPointF(-600, 0));
        h.settle(400);
        KESTRIN_TRY_VERIFY(row->property("contentX").toReal() > 0);
        KESTRIN_TRY_VERIFY(!row->property("moving").toBool());
        QVERIFY2(wholeIn(findItem(row, QStringLiteral("stripPhoto4")), row, h.window()),
                 qPrintable(QStringLiteral("contentX %1").arg(row->property("contentX").toReal())));
        QVERIFY(strip->isVisible());

        h.key(Qt::Key_Escape);
        KESTRIN_TRY_VERIFY(!strip || !strip->isVisible());
        h.settle(300);
        for (const QString &id : underneath) {
            QQuickItem *tile = h.find("active_" + id);
            QVERIFY2(tile && tile->isVisible(), qPrintable(id));
        }
        QQuickItem *past = h.find(QStringLiteral("pastHeader"));
        QVERIFY(!past || !past->isVisible());
        NO_WARNINGS(h);
    }

    // A tile whose photo keys all fail shows no preview at all: no "+2".
    void aTileWhosePhotosAllFailShowsNothing() {
        ScreenHarness::server().store().exec(
            "UPDATE announcements SET photo_keys = json_array('5c4f2a10-0000-4000-8000-00000000aa01', "
            "'5c4f2a10-0000-4000-8000-00000000aa02', '5c4f2a10-0000-4000-8000-00000000aa03', "
            "'5c4f2a10-0000-4000-8000-00000000aa04', '5c4f2a10-0000-4000-8000-00000000aa05', "
            "'5c4f2a10-0000-4000-8000-00000000aa06') WHERE id = ?",
            {kSports});
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/announcements")));
        QQuickItem *tile = h.waitFor("active_" + kSports);
        QVERIFY(tile);
        QQuickItem *preview = nullptr;
        KESTRIN_TRY_VERIFY((preview = findItem(tile, QStringLiteral("photoPreviewRow"))) != nullptr);
        QObject *urls = nullptr;
        for (QObject *o : preview->parent()->findChildren<QObject *>())
            if (QByteArray(o->metaObject()->className()).contains("AnnouncementPhotoUrls"))
                urls = o;
        QVERIFY(urls);
        KESTRIN_TRY_VERIFY(urls->property("loaded").toBool());
        h.settle(200);
        QQuickItem *more = findItem(tile, QStringLiteral("morePhotosBox"));
        QVERIFY(more);
        QVERIFY(!more->isVisible());
        QVERIFY(!h.showsText(tile, QStringLiteral("+2")));
        QQuickItem *strip = qobject_cast<QQuickItem *>(preview->parent());
        QVERIFY(strip);
        KESTRIN_TRY_VERIFY(!strip->isVisible());
        NO_WARNINGS(h);
    }

    void newNoticeKeepsTheAddTileReachable() {
        QTemporaryDir dir;
        const QList<QUrl> files = writePictures(dir.path(), 8);
        QCOMPARE(files.size(), 8);
        ScreenHarness h({.size = {900, 760}});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.go(QStringLiteral("/announcements")));
        QVERIFY(h.click(h.waitFor(QStringLiteral("newAnnouncement"))));
        QQuickItem *screen = h.waitFor(QStringLiteral("createAnnouncementScreen"));
        QVERIFY(screen);
        QObject *vm = viewModelOf(screen, "CreateAnnouncementViewModel");
        QVERIFY(vm);
        QVERIFY(QMetaObject::invokeMethod(vm, "addPhotos", Q_ARG(QList<QUrl>, files)));
        QVERIFY(h.scrollTo(QStringLiteral("photoThumbs")));
        QQuickItem *row = h.find(QStringLiteral("photoThumbs"));
        KESTRIN_TRY_COMPARE(row->property("count").toInt(), 8);
        h.settle(200);
        QVERIFY2(!wholeIn(findItem(row, QStringLiteral("addMorePhotos")), row, h.window()),
                 "eight thumbnails and the tile do not fit the form at once");

        QVERIFY(bringIntoRow(h, row, QStringLiteral("addMorePhotos")));
        QVERIFY(h.click(findItem(row, QStringLiteral("addMorePhotos"))));
        QVERIFY(h.waitFor(QStringLiteral("chooseFromGalleryRow")));
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestAnnouncementPhotoRows)
#include "tst_announcement_photo_rows.moc"
