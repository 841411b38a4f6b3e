// The 24-hour time picker's rules: "HH:mm" whatever the system's clock
// setting, and a value that only "OK" changes.
#include "widgets/time_logic.h"

#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;

// Qt Test runs the private slots one by one, calling format and answer once per row of the _data
// slot that shares their name. The tests that need a picker state build their own, so no value
// carries over from one row or slot to the next.
class TestTimeLogic : public QObject {
    Q_OBJECT
private slots:
    void format_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("text");
        QTest::newRow("five past seven") << 7 << 5 << "07:05";
        QTest::newRow("midnight") << 0 << 0 << "00:00";
        QTest::newRow("afternoon, not 12-hour") << 15 << 30 << "15:30";
        QTest::newRow("last minute of the day") << 23 << 59 << "23:59";
        // Hour and minute are bounded separately: 24:00 gives 23:00, neither wrapping to 00:00 nor
        // pulling the minute up to 59.
        QTest::newRow("hour past the clock") << 24 << 0 << "23:00";
        QTest::newRow("negative") << -1 << -5 << "00:00";
        // An excess minute stops at 59 and does not carry, so 9:75 is 09:59 and not 10:15.
        QTest::newRow("minute past the hour") << 9 << 75 << "09:59";
    }
    void format() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, text);
        QCOMPARE(formatTime24(hour, minute), text);
    }

    // What the picker answers after it opened on 07:05 and its wheels moved
    // to 18:40: "OK" takes the wheels, "Cancel" keeps 07:05.
    void answer_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("acceptedCount");
        QTest::addColumn<int>("cancelledCount");
        QTest::newRow("ok") << true << "18:40" << 1 << 0;
        QTest::newRow("cancel leaves the value") << false << "07:05" << 0 << 1;
    }
    void answer() {
        QFETCH(bool, ok);
        QFETCH(QString, value);
        QFETCH(int, acceptedCount);
        QFETCH(int, cancelledCount);
        KestrinTimePickerState state;
        state.begin(7, 5);
        // The spies attach after begin(), so nothing it emits is counted. They still cover both
        // wheel moves, which lets the cancel row show that neither moving the wheels nor
        // cancelling emits valueChanged.
        QSignalSpy accepted(&state, &KestrinTimePickerState::accepted);
        QSignalSpy cancelled(&state, &KestrinTimePickerState::cancelled);
        QSignalSpy values(&state, &KestrinTimePickerState::valueChanged);
        state.setDraftHour(18);
        state.setDraftMinute(40);
        QCOMPARE(state.draftText(), QStringLiteral("18:40"));
        QCOMPARE(state.text(), QStringLiteral("07:05"));
        if (ok)
            state.accept();
        else
            state.cancel();
        QCOMPARE(state.text(), value);
        QCOMPARE(accepted.count(), acceptedCount);
        QCOMPARE(cancelled.count(), cancelledCount);
        if (ok) {
            // A failed count check above returns from the test, so first() is reached only when an
            // emission was recorded.
            QCOMPARE(accepted.first().at(0).toInt(), 18);
            QCOMPARE(accepted.first().at(1).toInt(), 40);
        } else {
            QCOMPARE(values.count(), 0);
            // The wheels return to the value for the next opening.
            QCOMPARE(state.draftText(), QStringLiteral("07:05"));
        }
    }

    void beginBoundsTheValue() {
        KestrinTimePickerState state;
        // Both parts are over their limits, and the draft must start from the bounded 23, not the
        // raw 25.
        state.begin(25, 61);
        QCOMPARE(state.hour(), 23);
        QCOMPARE(state.minute(), 59);
        QCOMPARE(state.draftHour(), 23);
        QCOMPARE(state.twoDigits(3), QStringLiteral("03"));
    }
};

QTEST_MAIN(TestTimeLogic)
#include "tst_time_logic.moc"
