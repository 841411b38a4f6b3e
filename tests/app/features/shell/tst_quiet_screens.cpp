// Screens at rest draw nothing: once a conversation or the calendar has
// opened, shown its rows and settled, the window draws no frame over a quiet
// second (nothing on them moves or changes by itself: no hidden spinner, no
// timer touching a property, no binding that keeps changing).
#include "screen_harness.h"

#include "test_waits.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {
const QString kThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");

// The frames the window draws over a second in which nothing is done.
int framesOverAQuietSecond(ScreenHarness &h) {
    QAtomicInt frames = 0;
    const auto counted = QObject::connect(h.window(), &QQuickWindow::frameSwapped, h.window(),
                                          [&frames] { frames.fetchAndAddRelaxed(1); }, Qt::DirectConnection);
    const QDeadlineTimer quiet(1000);
    while (!quiet.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(counted);
    return frames.loadRelaxed();
}
} // namespace

class TestQuietScreens : public QObject {
    Q_OBJECT

private slots:
    void aSettledScreenDrawsNothing_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("pushed");
        QTest::addColumn<QString>("rows"); // what shows the screen's rows
        QTest::newRow("conversation") << QStringLiteral("/messages/thread/") + kThread << true
                                      << QStringLiteral("messageList");
        QTest::newRow("calendar") << QStringLiteral("/calendar") << false << QStringLiteral("calendarMonth");
    }
    void aSettledScreenDrawsNothing() {
        QFETCH(QString, location);
        QFETCH(bool, pushed);
        QFETCH(QString, rows);
        ScreenHarness h;
        QVERIFY(h.signIn(DemoUser::Headmaster));
        QVERIFY(pushed ? h.push(location) : h.go(location));
        QQuickItem *shown = h.waitFor(rows);
        QVERIFY(shown);
        if (shown->property("count").isValid())
            KESTRIN_TRY_VERIFY(shown->property("count").toInt() > 0);
        // Its reads answered, the slide over and the heap given back.
        h.settle(2000);
        // Whatever the window still had to draw is drawn.
        QTest::qWait(200);
        QCOMPARE(framesOverAQuietSecond(h), 0);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestQuietScreens)
#include "tst_quiet_screens.moc"
