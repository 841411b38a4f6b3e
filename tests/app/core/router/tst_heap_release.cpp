// Closing a page gives the heap it freed back to the system once the page
// view is at rest: the page is gone by then and no page is sliding; opening
// a page releases nothing. The window's scene graph drops its cached
// resources once the window has drawn nothing for a while (after start-up
// and after pages closed), draws the same scene once more, and only then is
// the heap trimmed; a window that keeps moving gets the heap trim alone.
#include "screen_harness.h"

#include "core/router/heap_release.h"
#include "test_waits.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QFloat16>
#include <QTest>

#include <atomic>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// What the scene release and the heap release saw, against the frames
// the window drew.
struct SceneSeen {
    QElapsedTimer clock;
    std::atomic<qint64> lastFrameMs{-1};
    std::atomic<int> frames{0};
    int sceneReleases = 0;
    int heapReleases = 0;
    qint64 quietBeforeScene = -1;   // how long no frame had been drawn
    bool viewMovingAtScene = true;
    int framesAtScene = 0;
    int framesAfterSceneAtHeap = -1; // frames drawn between the two
    bool heapBeforeScene = false;
    QPointer<QQuickItem> view; // the page view, once known
};

void watchReleases(const std::shared_ptr<SceneSeen> &seen) {
    HeapRelease::setSceneReleaseFunction([seen](QQuickWindow *window) {
        ++seen->sceneReleases;
        seen->quietBeforeScene = seen->clock.elapsed() - seen->lastFrameMs.load();
        seen->viewMovingAtScene = seen->view && seen->view->property("busy").toBool();
        seen->framesAtScene = seen->frames.load();
        window->releaseResources();
    });
    HeapRelease::setReleaseFunction([seen] {
        ++seen->heapReleases;
        if (seen->sceneReleases == 0)
            seen->heapBeforeScene = true;
        else
            seen->framesAfterSceneAtHeap = seen->frames.load() - seen->framesAtScene;
    });
}

void countFrames(const std::shared_ptr<SceneSeen> &seen, QQuickWindow *window) {
    seen->clock.start();
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [seen] {
        seen->lastFrameMs = seen->clock.elapsed();
        ++seen->frames;
    }, Qt::DirectConnection);
}

} // namespace

class TestHeapRelease : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        // What a test watched with goes with it, failed or not.
        HeapRelease::setReleaseFunction({});
        HeapRelease::setSceneReleaseFunction({});
    }

    void closingAPageReleasesTheHeapOnceTheViewIsAtRest() {
        struct Seen {
            int releases = 0;
            bool pageGone = false;
            bool viewMoving = true;
        };
        auto seen = std::make_shared<Seen>();
        QPointer<QQuickItem> page;
        QPointer<QQuickItem> view;
        HeapRelease::setReleaseFunction([seen, &page, &view] {
            ++seen->releases;
            seen->pageGone = page.isNull();
            seen->viewMoving = view && view->property("busy").toBool();
        });

        ScreenHarness h({.size = {1280, 820}});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        // The sign-in closed the login page.
        KESTRIN_TRY_VERIFY(seen->releases >= 1);
        h.settle(HeapRelease::kDelayMs * 2);
        *seen = Seen{};
        QVERIFY(h.push(QStringLiteral("/admin/incidents")));
        QVERIFY(h.waitFor(QStringLiteral("incidentsListScreen")));
        page = h.currentPage();
        QVERIFY(page);
        view = page->parentItem();
        QVERIFY(view && view->inherits("QQuickStackView"));
        h.settle(HeapRelease::kDelayMs * 2);
        QCOMPARE(seen->releases, 0); // opening a page closes none

        QVERIFY(h.back());
        KESTRIN_TRY_COMPARE(seen->releases, 1);
        QVERIFY(seen->pageGone);
        QVERIFY(!seen->viewMoving);
        h.settle(HeapRelease::kDelayMs * 2);
        QCOMPARE(seen->releases, 1); // one close, one release
        QVERIFY(h.unexpectedWarnings().isEmpty());
        HeapRelease::setReleaseFunction({});
    }

    void theSceneGraphIsReleasedAtRestAfterStartUpAndAfterPagesClose() {
        auto seen = std::make_shared<SceneSeen>();
        watchReleases(seen);

        ScreenHarness h({.size = {1280, 820}});
        countFrames(seen, h.window());
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        // Start-up ended on the dashboard (the login page closed): once the
        // window is at rest, one scene release, then the frame at rest, then
        // the heap.
        KESTRIN_TRY_COMPARE(seen->heapReleases, 1);
        QCOMPARE(seen->sceneReleases, 1);
        QVERIFY(!seen->heapBeforeScene);
        QVERIFY2(seen->quietBeforeScene >= HeapRelease::kQuietMs - 20,
                 qPrintable(QString::number(seen->quietBeforeScene)));
        QVERIFY(seen->framesAfterSceneAtHeap >= 1);
        h.settle(HeapRelease::kQuietMs * 4);
        QCOMPARE(seen->sceneReleases, 1);

        // Opening a page releases nothing; closing it releases once, after
        // its slide and with the window at rest.
        QVERIFY(h.push(QStringLiteral("/admin/incidents")));
        QVERIFY(h.waitFor(QStringLiteral("incidentsListScreen")));
        seen->view = h.currentPage()->parentItem();
        QVERIFY(seen->view && seen->view->inherits("QQuickStackView"));
        h.settle(HeapRelease::kDelayMs + HeapRelease::kQuietMs * 4);
        QCOMPARE(seen->sceneReleases, 1);
        QCOMPARE(seen->heapReleases, 1);

        QVERIFY(h.back());
        KESTRIN_TRY_COMPARE(seen->heapReleases, 2);
        QCOMPARE(seen->sceneReleases, 2);
        QVERIFY(!seen->viewMovingAtScene);
        QVERIFY2(seen->quietBeforeScene >= HeapRelease::kQuietMs - 20,
                 qPrintable(QString::number(seen->quietBeforeScene)));
        QVERIFY(seen->framesAfterSceneAtHeap >= 1);
        // The page under it still shows, drawn with what was built again.
        QVERIFY(h.waitFor(QStringLiteral("dashboardScreen")));
        h.settle(HeapRelease::kQuietMs * 4);
        QCOMPARE(seen->sceneReleases, 2);
        QVERIFY(h.unexpectedWarnings().isEmpty());
    }

    void aWindowThatKeepsMovingGetsTheHeapTrimAlone() {
        auto seen = std::make_shared<SceneSeen>();
        const int before = HeapRelease::releases();
        ScreenHarness h({.size = {1280, 820}});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        KESTRIN_TRY_VERIFY(HeapRelease::releases() > before); // start-up's
        watchReleases(seen);
        countFrames(seen, h.window());

        QVERIFY(h.push(QStringLiteral("/admin/incidents")));
        QVERIFY(h.waitFor(QStringLiteral("incidentsListScreen")));
        // Something in the window turns without end (a spinner, say).
        QQmlComponent spinner(qmlEngine(h.currentPage()));
        spinner.setData("import QtQuick\nRectangle { width: 20; height: 20; color: \"grey\"\n"
                        "  RotationAnimation on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite } }",
                        QUrl());
        std::unique_ptr<QObject> turning(spinner.create());
        QVERIFY2(turning, qPrintable(spinner.errorString()));
        qobject_cast<QQuickItem *>(turning.get())->setParentItem(h.window()->contentItem());

        QVERIFY(h.back());
        KESTRIN_TRY_COMPARE(seen->heapReleases, 1);
        QCOMPARE(seen->sceneReleases, 0);
        QVERIFY(seen->heapBeforeScene);
        turning.reset();
        QVERIFY(h.unexpectedWarnings().isEmpty());
    }
};

QTEST_MAIN(TestHeapRelease)
#include "tst_heap_release.moc"
