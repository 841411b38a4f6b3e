// The child log editor sliding in, signed in as the Butterflies' teacher: a
// tap on a child's tile opens the kept editor at once and sets it up for the
// child as the slide's first frame is drawn, nothing more is made in it
// while the sheet slides in nor when it comes up (the work would hold up the
// slide's frames, its last one included), and the child's nap and nappy rows
// are there once the frame showing it up is on screen. Between openings the
// kept editor waits in the window, hidden, without the focus: what draws it
// is not set up again at the next tap.
#include "screen_harness.h"

#include "test_waits.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <atomic>
#include <functional>

using namespace kestrin;
using namespace kestrin::test;

namespace {
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

int itemsUnder(QQuickItem *root) {
    int count = 1;
    for (QQuickItem *child : root->childItems())
        count += itemsUnder(child);
    return count;
}

bool hasPrefix(QQuickItem *root, const QString &prefix) {
    if (root->objectName().startsWith(prefix))
        return true;
    for (QQuickItem *child : root->childItems())
        if (hasPrefix(child, prefix))
            return true;
    return false;
}

// The items under the editor when the sheet comes up (within the slide's
// last step, before that step's frame), with whether the editor was in the
// sheet.
class CountAtShow : public QObject {
    Q_OBJECT
public:
    QQuickItem *editor = nullptr;
    QQuickItem *content = nullptr;
    int countAtUp = -1;
    bool inSheetAtUp = false;
    std::atomic<int> *frames = nullptr;
    int framesAtUp = -1;
public slots:
    void takeUp() {
        countAtUp = itemsUnder(editor);
        inSheetAtUp = content->isAncestorOf(editor);
        framesAtUp = frames ? frames->load() : -1;
    }
};
} // namespace

class TestEditorSlideIn : public QObject {
    Q_OBJECT

private slots:
    void nothingIsMadeWhileTheSheetSlidesIn() {
        ScreenHarness h({.size = QSize(1100, 900)});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/daily-log/") + kButterflies));
        QQuickItem *tile = h.waitFor(QStringLiteral("tile_") + kAmahle);
        QVERIFY(tile);
        QQuickItem *screen = h.find(QStringLiteral("dailyLogScreen"));
        QObject *sheet = screen->findChild<QObject *>(QStringLiteral("childLogEditorSheet"));
        QVERIFY(sheet);
        // The kept editor, made in the background once the screen shows.
        KESTRIN_TRY_VERIFY(sheet->property("contentObject").value<QQuickItem *>());
        auto *editor = sheet->property("contentObject").value<QQuickItem *>();
        h.settle(300);
        CountAtShow atShow;
        atShow.editor = editor;
        atShow.content = sheet->property("contentItem").value<QQuickItem *>();
        QVERIFY(atShow.content);
        QVERIFY(QObject::connect(sheet, SIGNAL(opened()), &atShow, SLOT(takeUp())));
        // The frames the window has drawn (counted where they are drawn).
        std::atomic<int> frames{0};
        QObject::connect(h.window(), &QQuickWindow::frameSwapped, h.window(), [&frames] { ++frames; },
                         Qt::DirectConnection);
        atShow.frames = &frames;

        // Waiting between openings: in the window, hidden, without the focus.
        const auto waitsInTheWindow = [&] {
            QVERIFY(editor->window() == h.window());
            QVERIFY(!editor->isVisible());
            QVERIFY(!atShow.content->isAncestorOf(editor));
            QQuickItem *focused = h.window()->activeFocusItem();
            QVERIFY(!focused || (focused != editor && !editor->isAncestorOf(focused)));
        };
        KESTRIN_TRY_VERIFY(!editor->isVisible());
        waitsInTheWindow();
        if (QTest::currentTestFailed())
            return;
        for (int opening = 0; opening < 2; ++opening) {
            const QPoint at = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
            QTest::mouseClick(h.window(), Qt::LeftButton, {}, at);
            QVERIFY(sheet->property("visible").toBool());
            // Set up for the child, and brought into the sheet, once the
            // slide's first frame is on its way; shown from the next.
            KESTRIN_TRY_VERIFY(atShow.content->isAncestorOf(editor));
            QCOMPARE(editor->property("viewModel").value<QObject *>()->property("childId").toString(), kAmahle);
            const int atTap = itemsUnder(editor);
            // Every turn of the event loop until the sheet is up: the same items.
            QElapsedTimer slide;
            slide.start();
            int turns = 0;
            while (!sheet->property("opened").toBool() && slide.elapsed() < kPatienceMs) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                if (sheet->property("opened").toBool())
                    break;
                ++turns;
                    QCOMPARE(itemsUnder(editor), atTap);
            }
            QVERIFY(sheet->property("opened").toBool());
            // (A loaded machine may run the whole slide in a turn or two: the
            // checks at the sheet's coming up below hold all the same.)
            Q_UNUSED(turns);
            // Coming up: nothing made yet, the editor in the sheet.
            QCOMPARE(atShow.countAtUp, atTap);
            QVERIFY(atShow.inSheetAtUp);
            // Up and drawn: Amahle's nap and nappy change.
            KESTRIN_TRY_VERIFY(hasPrefix(editor, QStringLiteral("sleepRow_")) &&
                               hasPrefix(editor, QStringLiteral("nappyRow_")));
            QVERIFY(sheet->property("settled").toBool());
            QVERIFY2(frames > atShow.framesAtUp, "the rows came before the frame showing the sheet up");
            QVERIFY(editor->hasActiveFocus() || editor->isAncestorOf(h.window()->activeFocusItem()));
            QMetaObject::invokeMethod(sheet, "dismiss");
            KESTRIN_TRY_VERIFY(!sheet->property("visible").toBool());
            h.settle(100);
            waitsInTheWindow();
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestEditorSlideIn)
#include "tst_editor_slide_in.moc"
