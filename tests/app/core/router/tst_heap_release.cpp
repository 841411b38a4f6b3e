// Closing a page gives the heap it freed back to the system once the page
// view is at rest: the page is gone by then and no page is sliding; opening
// a page releases nothing.
#include "screen_harness.h"

#include "core/router/heap_release.h"
#include "test_waits.h"

#include <QPointer>
#include <QQuickItem>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

class TestHeapRelease : public QObject {
    Q_OBJECT

private slots:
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
};

QTEST_MAIN(TestHeapRelease)
#include "tst_heap_release.moc"
