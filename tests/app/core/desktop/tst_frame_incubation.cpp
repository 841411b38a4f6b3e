// What is made in the background is made a short turn at a time, one turn a
// frame interval: the GUI thread stays free for the frames between, and the
// work still ends without the window drawing anything.
#include "core/desktop/frame_incubation.h"

#include "test_waits.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// Each binding that calls work() takes a millisecond, and notes when it ended.
class Probe : public QObject {
    Q_OBJECT
public:
    QElapsedTimer clock;
    QList<qint64> endedUs;
    Q_INVOKABLE int work() {
        QElapsedTimer busy;
        busy.start();
        while (busy.nsecsElapsed() < 1'000'000) {
        }
        endedUs << clock.nsecsElapsed() / 1000;
        return 1;
    }
};

} // namespace

class TestFrameIncubation : public QObject {
    Q_OBJECT

private slots:
    void waitBeforeTheNextTurn_data() {
        QTest::addColumn<qint64>("sinceLastTurn"); // ms; negative: no turn yet
        QTest::addColumn<int>("wait");
        QTest::newRow("the first turn") << qint64(-1) << 0;
        QTest::newRow("just after a turn began") << qint64(0) << 16;
        QTest::newRow("a turn of 5 ms just done") << qint64(5) << 11;
        QTest::newRow("a whole interval on") << qint64(16) << 0;
        QTest::newRow("long after") << qint64(400) << 0;
    }
    void waitBeforeTheNextTurn() {
        QFETCH(qint64, sinceLastTurn);
        QFETCH(int, wait);
        QCOMPARE(incubationWaitMs(sinceLastTurn, IncubationPace{.turnMs = 5, .intervalMs = 16}), wait);
    }

    void madeATurnAtATime() {
        QQmlEngine engine;
        auto *controller = new FrameIncubationController(IncubationPace{.turnMs = 4, .intervalMs = 16}, &engine);
        engine.setIncubationController(controller);
        Probe probe;
        engine.rootContext()->setContextProperty(QStringLiteral("probe"), &probe);

        constexpr int kItems = 60;
        QByteArray document = "import QtQuick\nItem {\n";
        for (int i = 0; i < kItems; ++i)
            document += "    Item { property int made: probe.work() }\n";
        document += "}\n";
        QQmlComponent component(&engine);
        component.setData(document, QUrl::fromLocalFile(QStringLiteral("/made/Made.qml")));
        KESTRIN_TRY_VERIFY(!component.isLoading());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));

        QQmlIncubator incubator(QQmlIncubator::Asynchronous);
        probe.clock.start();
        component.create(incubator);
        // Nothing is made at once, and all of it in the end, with no window drawing.
        QVERIFY(probe.endedUs.isEmpty());
        KESTRIN_TRY_VERIFY(incubator.isReady());
        std::unique_ptr<QObject> made(incubator.object());
        QCOMPARE(probe.endedUs.size(), kItems);

        // The turns: runs of work with a pause between them. A 4 ms turn
        // ends after the item that passes 4 ms, so at most five items of a
        // millisecond each (a thread held up by the machine makes fewer).
        QList<int> turns{1};
        for (int i = 1; i < probe.endedUs.size(); ++i) {
            if (probe.endedUs.at(i) - probe.endedUs.at(i - 1) > 3000)
                turns << 0;
            ++turns.last();
        }
        QStringList each;
        for (int n : turns)
            each << QString::number(n);
        QVERIFY2(*std::max_element(turns.cbegin(), turns.cend()) <= 5,
                 qPrintable(QStringLiteral("items made in each turn: ") + each.join(u',')));
        // …and the turns a frame interval apart: twelve or more for sixty items.
        QVERIFY2(turns.size() >= 12, qPrintable(QStringLiteral("items made in each turn: ") + each.join(u',')));
    }
};

QTEST_MAIN(TestFrameIncubation)
#include "tst_frame_incubation.moc"
