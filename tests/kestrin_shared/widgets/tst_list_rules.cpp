// The rules of the shared list pieces: pull distance → refresh, the swipe
// row's offset and its action-or-spring-back decision, count badge texts;
// and the pull watcher on a real list, pulled with the mouse and with a
// touchpad, short list included.
#include "test_waits.h"
#include "widgets/list_rules.h"

#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;

// Runs the rule functions over tables, each _data slot filling the rows that its namesake fetches,
// then drives a KestrinPullController with made-up input. For the latter, listView() builds a real
// ListView, setFlickable() attaches the controller to it, drag() or wheel() feeds the window, and
// a QSignalSpy counts the refresh signals. Wheel events sent by wheel() are delivered before it
// returns, so the distance can be read at once, while releases and pauses are waited for. Each of
// these tests builds its own view and controller, so no pull carries over. The metatype declared
// here lets a SwipeDirection travel through a test table.
Q_DECLARE_METATYPE(kestrin::SwipeDirection)

namespace {

// A list of `rows` rows of 40 points in a 200 × 300 window.
std::unique_ptr<QQuickView> listView(int rows) {
    auto view = std::make_unique<QQuickView>();
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(200, 300);
    QQmlComponent component(view->engine());
    component.setData(QStringLiteral("import QtQuick\n"
                                     "ListView {\n"
                                     "  model: %1\n"
                                     "  delegate: Item { width: ListView.view.width; height: 40 }\n"
                                     "}\n")
                          .arg(rows)
                          .toUtf8(),
                      QUrl());
    // The result is null when the QML does not compile or its root is not a QQuickItem. The
    // function then returns null, and the callers' QVERIFY(view) ends the test before anything is
    // dereferenced.
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item) {
        qWarning() << component.errorString();
        return nullptr;
    }
    view->setContent(QUrl(), &component, item);
    view->show();
    return view;
}

// Sends one touchpad-like event at a fixed point of the window. The angle delta is three times the
// pixel delta, so 20 pixels come with 60 angle units. The call returns after delivery; no event
// loop has to run.
void wheel(QQuickView &view, QPoint pixels, Qt::ScrollPhase phase, const QPointingDevice *device = nullptr) {
    const QPointF at(100, 100);
    QWheelEvent event(at, view.mapToGlobal(at), pixels, pixels * 3, Qt::NoButton, Qt::NoModifier, phase, false,
                      Qt::MouseEventNotSynthesized, device ? device : QPointingDevice::primaryPointingDevice());
    QGuiApplication::sendEvent(&view, &event);
}

// Drags the mouse from (100, fromY) down to (100, toY) in steps and lets go.
void drag(QQuickView &view, int fromY, int toY) {
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, fromY));
    // Steps of 8 points with 16 ms between them make a gradual drag instead of one jump. From 20
    // to 60 the moves are 20, 28, 36, 44, 52 and 60. fromY must not exceed toY, or no move is
    // sent.
    for (int y = fromY; y <= toY; y += 8)
        QTest::mouseMove(&view, QPoint(100, y), 16);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(100, toY), 16);
}

} // namespace

class TestListRules : public QObject {
    Q_OBJECT
private slots:
    void pull_data() {
        QTest::addColumn<qreal>("distance");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("refreshing");
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("at rest") << 0.0 << true << false << 0.0 << false;
        // The threshold is 72, so 36 gives 36 / 72 = 0.5. From 72 on, progress stays at 1.0, as
        // the row with 120 shows.
        QTest::newRow("half way springs back") << 36.0 << true << false << 0.5 << false;
        QTest::newRow("at the threshold") << 72.0 << true << false << 1.0 << true;
        QTest::newRow("beyond it") << 120.0 << true << false << 1.0 << true;
        // Progress depends on the distance alone, so it is still 1.0 here and in the row below;
        // only the decision to refresh looks at the two flags.
        QTest::newRow("while refreshing: no second refresh") << 120.0 << true << true << 1.0 << false;
        QTest::newRow("switched off") << 120.0 << false << false << 1.0 << false;
    }
    void pull() {
        QFETCH(qreal, distance);
        QFETCH(bool, enabled);
        QFETCH(bool, refreshing);
        QFETCH(qreal, progress);
        QFETCH(bool, refreshes);
        QCOMPARE(pullProgress(distance), progress);
        QCOMPARE(pullRefreshesOnRelease(distance, enabled, refreshing), refreshes);
    }

    void wheelPull_data() {
        QTest::addColumn<qreal>("pull");
        QTest::addColumn<qreal>("deltaY");
        QTest::addColumn<bool>("atTop");
        QTest::addColumn<qreal>("after");
        // Half of the finger movement is added to the pull: 0 + 20 / 2 = 10. The same sum gives 30
        // - 10 = 20 for fingers moving back up.
        QTest::newRow("at the top, fingers down: pulls at half") << 0.0 << 20.0 << true << 10.0;
        QTest::newRow("inside the list: scrolls, no pull") << 0.0 << 20.0 << false << 0.0;
        QTest::newRow("fingers back up: the pull shrinks") << 30.0 << -20.0 << true << 20.0;
        QTest::newRow("never below 0") << 5.0 << -40.0 << true << 0.0;
        // 120 + 40 / 2 would be 140, which is cut to the maximum of 128. At the other end 5 - 20
        // would be -15 and becomes 0.
        QTest::newRow("never beyond the maximum") << 120.0 << 40.0 << true << 128.0;
        // atTop only decides whether a pull may start. With 30 already pulled, the movement counts
        // even when the list is not at its top: 30 + 10 = 40.
        QTest::newRow("a started pull goes on") << 30.0 << 20.0 << false << 40.0;
    }
    void wheelPull() {
        QFETCH(qreal, pull);
        QFETCH(qreal, deltaY);
        QFETCH(bool, atTop);
        QFETCH(qreal, after);
        QCOMPARE(pullAfterWheel(pull, deltaY, atTop), after);
    }

    void swipe_data() {
        // Offsets and velocities are signed, negative to the left. Direction and text direction
        // together choose the side that counts; dragging to the other side gives offset 0.
        QTest::addColumn<kestrin::SwipeDirection>("direction");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<qreal>("dragX");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<bool>("action");
        const auto toStart = SwipeDirection::EndToStart;
        const auto toEnd = SwipeDirection::StartToEnd;
        // A row 300 points wide: the threshold is 120.
        QTest::newRow("to the left past the threshold") << toStart << false << -150.0 << 0.0 << -150.0 << true;
        QTest::newRow("to the left short of it: springs back") << toStart << false << -100.0 << 0.0 << -100.0 << false;
        QTest::newRow("exactly at the threshold") << toStart << false << -120.0 << 0.0 << -120.0 << true;
        QTest::newRow("the wrong way does not move") << toStart << false << 80.0 << 0.0 << 0.0 << false;
        QTest::newRow("never past the row") << toStart << false << -500.0 << 0.0 << -300.0 << true;
        // Velocity can decide without the distance: 40 points are far below 120, but -900 in the
        // swipe's own direction runs the action, while -300 in the next row does not.
        QTest::newRow("a fast fling short of it") << toStart << false << -40.0 << -900.0 << -40.0 << true;
        QTest::newRow("a slow move short of it") << toStart << false << -40.0 << -300.0 << -40.0 << false;
        // A fast throw against the swipe wins over the distance: the row stands at 150, past the
        // threshold, and still springs back.
        QTest::newRow("thrown back past it: springs back") << toStart << false << -150.0 << 900.0 << -150.0 << false;
        QTest::newRow("right-to-left text: end is left") << toStart << true << 150.0 << 0.0 << 150.0 << true;
        QTest::newRow("right-to-left, the wrong way") << toStart << true << -150.0 << 0.0 << 0.0 << false;
        QTest::newRow("start to end") << toEnd << false << 130.0 << 0.0 << 130.0 << true;
        QTest::newRow("start to end, the wrong way") << toEnd << false << -130.0 << 0.0 << 0.0 << false;
    }
    void swipe() {
        QFETCH(SwipeDirection, direction);
        QFETCH(bool, rightToLeft);
        QFETCH(qreal, dragX);
        QFETCH(qreal, velocity);
        QFETCH(qreal, offset);
        QFETCH(bool, action);
        const qreal width = 300;
        // The decision gets the limited offset, not the raw drag, as -500 becomes -300 first. A
        // wrong-way drag therefore arrives as 0.
        const qreal at = swipeOffset(dragX, width, direction, rightToLeft);
        QCOMPARE(at, offset);
        QCOMPARE(swipeRunsAction(at, width, velocity, direction, rightToLeft), action);
    }

    // With no width there is no meaningful threshold. Even an offset and a fast fling that both
    // point the right way must not run the action.
    void swipeOnAnEmptyRow() { QVERIFY(!swipeRunsAction(-10, 0, -2000, SwipeDirection::EndToStart, false)); }

    void badge_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("below none") << -3 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        // 99 is the last number written out; from 100 on the text stays the same. Zero and
        // negative counts give an empty text.
        QTest::newRow("100") << 100 << "99+";
        QTest::newRow("many") << 4321 << "99+";
    }
    void badge() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(countBadgeText(count), text);
    }

    // A mouse drag down a short list: the pull follows, and letting go past
    // the threshold asks for one refresh; a short drag asks for none.
    void mouseDragOnAShortList() {
        // Two rows take 80 of the 300 points, so the list has nothing to scroll and the whole drag
        // can go into the pull.
        auto view = listView(2);
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view.get(), kestrin::test::kPatienceMs));
        KestrinPullController pull;
        pull.setFlickable(view->rootObject());
        QSignalSpy refresh(&pull, &KestrinPullController::refresh);
        qreal peak = 0;
        // The distance falls back to 0 after the release, so its highest value has to be caught
        // while the drag runs.
        connect(&pull, &KestrinPullController::distanceChanged, this, [&] { peak = std::max(peak, pull.distance()); });

        // The drag covers 40 points, less than the threshold of 72, so the release must not
        // refresh.
        drag(*view, 20, 60);
        // Waiting for the pull to return to 0 first gives a wrongly sent refresh time to show
        // before the count is read.
        KESTRIN_TRY_COMPARE(pull.distance(), 0.0);
        QCOMPARE(refresh.count(), 0);
        QVERIFY(peak > 0);

        peak = 0;
        drag(*view, 20, 220);
        KESTRIN_TRY_COMPARE(refresh.count(), 1);
        QVERIFY(peak >= PullSettings{}.threshold);
        KESTRIN_TRY_COMPARE(pull.distance(), 0.0);

        // While the screen refreshes, a second pull asks for nothing.
        pull.setRefreshing(true);
        drag(*view, 20, 220);
        // A refresh that must not come cannot be waited for, so the test leaves it some time and
        // then checks that the count is unchanged.
        QTest::qWait(100);
        QCOMPARE(refresh.count(), 1);
    }

    // A touchpad pull at the top of a long list refreshes on the gesture's
    // end (with phases) or after a pause (without); inside the list it only scrolls.
    void touchpadPull() {
        // Forty rows make 1600 points in a window of 300, so this list can scroll, up to a
        // contentY of 1300.
        auto view = listView(40);
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view.get(), kestrin::test::kPatienceMs));
        KestrinPullController pull;
        pull.setFlickable(view->rootObject());
        QSignalSpy refresh(&pull, &KestrinPullController::refresh);

        wheel(*view, {0, 20}, Qt::ScrollBegin);
        for (int i = 0; i < 10; ++i)
            wheel(*view, {0, 20}, Qt::ScrollUpdate);
        QVERIFY(pull.distance() >= PullSettings{}.threshold);
        // Reaching the threshold is not enough: while the fingers are still down, nothing may be
        // asked for.
        QCOMPARE(refresh.count(), 0);
        wheel(*view, {0, 0}, Qt::ScrollEnd);
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(pull.distance(), 0.0);

        // The glide after lifting the fingers pulls nothing.
        for (int i = 0; i < 10; ++i)
            wheel(*view, {0, 30}, Qt::ScrollMomentum);
        QCOMPARE(pull.distance(), 0.0);

        // Without phases: the pause ends it.
        for (int i = 0; i < 10; ++i)
            wheel(*view, {0, 20}, Qt::NoScrollPhase);
        // No event marks the end here, so the refresh comes only once the wheel has been quiet for
        // a while.
        KESTRIN_TRY_COMPARE(refresh.count(), 2);
        QCOMPARE(pull.distance(), 0.0);

        // Scrolled down into the list, fingers down scroll it back up: no pull.
        view->rootObject()->setProperty("contentY", 400);
        QTest::qWait(20);
        // The two events move 40 points at most, far from enough to bring the list from 400 back
        // to its top.
        wheel(*view, {0, 20}, Qt::ScrollBegin);
        wheel(*view, {0, 20}, Qt::ScrollUpdate);
        QCOMPARE(pull.distance(), 0.0);
        wheel(*view, {0, 0}, Qt::ScrollEnd);
        QCOMPARE(refresh.count(), 2);

        // A mouse wheel at the top pulls nothing.
        view->rootObject()->setProperty("contentY", 0);
        QTest::qWait(20);
        for (int i = 0; i < 6; ++i) {
            const QPointF at(100, 100);
            // Unlike the events of wheel(), a notch carries only an angle delta and no pixel
            // delta.
            QWheelEvent notch(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(view.get(), &notch);
        }
        QCOMPARE(pull.distance(), 0.0);
        // Waits longer than the quiet time, so that a pull ended by the pause would have sent its
        // refresh by now.
        QTest::qWait(KestrinPullController::kWheelQuietMs + 50);
        QCOMPARE(refresh.count(), 2);
    }

    void switchedOffAndForgotten() {
        auto view = listView(3);
        QVERIFY(view);
        KestrinPullController pull;
        pull.setFlickable(view->rootObject());
        pull.setEnabled(false);
        QSignalSpy refresh(&pull, &KestrinPullController::refresh);
        // Two events of 200 would go far past the threshold if the controller were enabled.
        wheel(*view, {0, 200}, Qt::ScrollBegin);
        wheel(*view, {0, 200}, Qt::ScrollUpdate);
        wheel(*view, {0, 0}, Qt::ScrollEnd);
        QCOMPARE(refresh.count(), 0);
        // A list that goes away leaves the watcher harmless.
        view.reset();
        QCOMPARE(pull.flickable(), nullptr);
        // Ending a gesture with no list left must neither touch the destroyed item nor send a
        // refresh.
        pull.wheelEnded();
        QCOMPARE(refresh.count(), 0);
    }
};

QTEST_MAIN(TestListRules)
#include "tst_list_rules.moc"
