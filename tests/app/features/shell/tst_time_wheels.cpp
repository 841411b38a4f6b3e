// The time picker at a desk: the mouse wheel turns the hour and minute
// wheels a notch at a time, and a click on a wheel gives it the keyboard.
#include "screen_harness.h"
#include "test_waits.h"

#include <QCoreApplication>
#include <QFloat16>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

// One notch of the mouse wheel over the middle of the item (down: towards the user).
void turn(ScreenHarness &h, QQuickItem *item, bool down) {
    // The event is sent to the window, not to the item, so the item's middle is converted to scene
    // coordinates, which decide what lies under the pointer.
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QWheelEvent event(at, h.window()->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Static, so event times keep rising by 200 ms across calls and tests: the first notch carries
    // 5200, the next 5400.
    static quint64 clock = 5000;
    clock += 200;
    event.setTimestamp(clock);
    QCoreApplication::sendEvent(h.window(), &event);
    h.settle(100);
}

// The steps run in order and stop at the first that fails. The time field leads through the date
// picker, whose OK must be clicked before the minute wheel appears. The comma expressions let the
// screen settle without changing the result.
bool openTimePicker(ScreenHarness &h) {
    return h.signInQuickly(DemoUser::Teacher) && h.push(QStringLiteral("/incident/new?childId=") + kAmahle) &&
           h.click(h.waitFor(QStringLiteral("timeField"))) && h.waitFor(QStringLiteral("datePickerOk")) &&
           (h.settle(300), h.click(QStringLiteral("datePickerOk"))) && h.waitFor(QStringLiteral("timePickerMinutes")) &&
           (h.settle(300), true);
}

} // namespace

class TestTimeWheels : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    void mouseWheelTurnsEachWheel_data() {
        QTest::addColumn<QString>("wheel");
        QTest::addColumn<int>("entries");
        QTest::newRow("hours") << QStringLiteral("timePickerHours") << 24;
        QTest::newRow("minutes") << QStringLiteral("timePickerMinutes") << 60;
    }
    void mouseWheelTurnsEachWheel() {
        QFETCH(QString, wheel);
        QFETCH(int, entries);
        ScreenHarness h;
        QVERIFY(openTimePicker(h));
        QQuickItem *w = h.waitFor(wheel);
        QVERIFY(w);
        const int start = w->property("currentIndex").toInt();
        turn(h, w, true);
        // The wheels wrap: from hour 23, one notch down gives (23 + 1) % 24 = 0.
        KESTRIN_TRY_COMPARE(w->property("currentIndex").toInt(), (start + 1) % entries);
        // The first notch up undoes the one down, the second goes one before the start. From
        // minute 0 that is (0 - 1 + 60) % 60 = 59; adding the entries keeps the remainder from
        // being negative.
        turn(h, w, false);
        turn(h, w, false);
        KESTRIN_TRY_COMPARE(w->property("currentIndex").toInt(), (start - 1 + entries) % entries);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    void clickGivesTheKeyboard() {
        ScreenHarness h;
        QVERIFY(openTimePicker(h));
        // On the second pass the minute wheel has had the focus, so the click must move it to the
        // hours.
        for (const QString &name : {QStringLiteral("timePickerMinutes"), QStringLiteral("timePickerHours")}) {
            QQuickItem *w = h.waitFor(name);
            QVERIFY(w);
            QVERIFY(h.click(w));
            KESTRIN_TRY_VERIFY(w->hasActiveFocus());
            // Read after the click, so only the key's own step is counted.
            const int start = w->property("currentIndex").toInt();
            const int entries = w->property("count").toInt();
            h.key(Qt::Key_Down);
            KESTRIN_TRY_COMPARE(w->property("currentIndex").toInt(), (start + 1) % entries);
        }
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestTimeWheels)
#include "tst_time_wheels.moc"
