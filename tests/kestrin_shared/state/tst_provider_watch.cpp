/*
 * Checks that a watch mirrors its provider's state, value and error through a load and a failed
 * reload, and that deleting a watch lets an auto-dispose provider go. Both tests spin the event
 * loop, since loads and disposal may finish later.
 */
#include "state/provider_watch.h"
#include "test_waits.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace kestrin;

class TestProviderWatch : public QObject {
    Q_OBJECT

private slots:
    void followsLoadingDataAndError() {
        bool fail = false;
        FutureProvider<int> p(
            "p",
            [&](Ref) -> QCoro::Task<int> {
                QTimer t;
                // The 5 ms suspension leaves time to observe "loading" before a result arrives.
                t.start(5);
                co_await t;
                // Read after the await through a reference, so setting the flag before
                // invalidate() makes the second run throw.
                if (fail)
                    throw std::runtime_error("offline");
                co_return 3;
            },
            true);
        ProviderContainer c;
        QObject owner;
        auto *w = ProviderWatch::watchAsync(c, p, [](int v) { return v; }, &owner);
        QCOMPARE(w->state(), QStringLiteral("loading"));
        QVERIFY(QTest::qWaitFor([&] { return w->state() == "data"; }, kestrin::test::kPatienceMs));
        QCOMPARE(w->value().toInt(), 3);

        fail = true;
        c.invalidate(p);
        // No event loop runs between invalidate() and this check, so the watch must already have
        // changed state.
        QCOMPARE(w->state(), QStringLiteral("loading"));
        QCOMPARE(w->value().toInt(), 3); // previous value still shown
        QVERIFY(QTest::qWaitFor([&] { return w->state() == "error"; }, kestrin::test::kPatienceMs));
        QCOMPARE(w->error(), QStringLiteral("offline"));
    }

    void deletingTheWatchReleasesAnAutoDisposeProvider() {
        bool disposed = false;
        Provider<int> p(
            "p",
            [&](Ref ref) {
                ref.onDispose([&] { disposed = true; });
                return 1;
            },
            true);
        ProviderContainer c;
        // With no owner given, the test deletes the watch itself.
        auto *w = ProviderWatch::watchValue(c, p, [](int v) { return v; }, nullptr);
        QCOMPARE(w->value().toInt(), 1);
        // Gives a wrongly scheduled disposal time to run while the watch still exists.
        QTest::qWait(5);
        QVERIFY(!disposed);
        delete w;
        QVERIFY(QTest::qWaitFor([&] { return disposed; }, kestrin::test::kPatienceMs));
    }
};

QTEST_GUILESS_MAIN(TestProviderWatch)
#include "tst_provider_watch.moc"
