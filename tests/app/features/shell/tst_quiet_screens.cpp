// Screens at rest draw nothing: once a conversation or the calendar has
// opened, shown its rows and settled, the window draws no frame over a quiet
// second (nothing on them moves or changes by itself: no hidden spinner, no
// timer touching a property, no binding that keeps changing, no list moving
// itself towards a row). A long conversation opened a second time (its rows
// already held as its page is made) rests too, at its newest message.
#include "screen_harness.h"

#include "test_waits.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

using namespace kestrin;
using namespace kestrin::test;

namespace {
const QString kThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");
const QString kLongThread = QStringLiteral("5c4f2a10-0000-4000-8000-0000000042fe");

// The row of the list that shows `body`, among the rows made; null when none.
QQuickItem *rowOf(QQuickItem *list, const QString &body) {
    auto *content = list->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *row : content->childItems())
        if (row->isVisible() && row->property("body").toString() == body)
            return row;
    return nullptr;
}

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

    void aLongConversationOpenedAgainRestsAtItsEnd_data() {
        QTest::addColumn<QDateTime>("newest");
        QTest::addColumn<QDateTime>("before"); // the message before the newest
        // Half a day before today began (UTC), an hour apart: one day's
        // heading far above the end.
        const QDateTime utcDay(QDateTime::currentDateTimeUtc().date(), QTime(0, 0), Qt::UTC);
        const QDateTime halfDayBefore = utcDay.addSecs(-(12 * 60 + 5) * 60);
        QTest::newRow("one day at the end") << halfDayBefore << halfDayBefore.addSecs(-3600);
        // The newest of today, the one before of yesterday: the newest row
        // carries its day's heading.
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime todayBegan = now.date().startOfDay();
        const QDateTime today = std::max(now.addSecs(-60), todayBegan);
        QTest::newRow("the newest under today's heading") << today << todayBegan.addSecs(-3600);
    }
    void aLongConversationOpenedAgainRestsAtItsEnd() {
        QFETCH(QDateTime, newest);
        QFETCH(QDateTime, before);
        // 600 messages, the newest "Message 600" at `newest`, the ones
        // before an hour apart from `before` back; the screen shows the
        // newest 500.
        auto &store = ScreenHarness::server().store();
        const auto utcText = [](const QDateTime &t) {
            return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss+00:00"));
        };
        // (A row before that failed half way may have left its own.)
        store.exec(QStringLiteral("DELETE FROM messages WHERE thread_id = ?"), {kLongThread});
        store.exec(QStringLiteral("DELETE FROM message_threads WHERE id = ?"), {kLongThread});
        store.execScript(QStringLiteral(R"(
INSERT INTO message_threads (id, school_id, child_id, subject, is_closed, created_at) VALUES
    ('%2', '%1', NULL, 'A long conversation', 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-30 days'));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)
INSERT INTO messages (id, thread_id, sender_id, body, read_at, created_at)
SELECT printf('5c4f2a10-0000-4000-8000-%012d', 900000 + i), '%2',
       CASE i % 3 WHEN 0 THEN '%3' ELSE '5c4f2a10-0000-4000-8000-000000004a01' END,
       CASE i % 4 WHEN 1 THEN 'She slept well today and ate all of her lunch. We painted with our hands this morning.'
                  ELSE 'Message ' || i END,
       NULL, CASE i WHEN 600 THEN '%4'
                    ELSE strftime('%Y-%m-%dT%H:%M:%S+00:00', '%5', '-' || ((599 - i) * 60) || ' minutes') END FROM n;
)").arg(QString::fromLatin1(standin::StandinServer::kDemoSchoolId), kLongThread,
        demoUserId(DemoUser::Headmaster), utcText(newest), utcText(before).left(19)));
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/messages")));
        for (const char *opening : {"first", "second"}) {
            QVERIFY2(h.push(QStringLiteral("/messages/thread/") + kLongThread), opening);
            QQuickItem *list = h.waitFor(QStringLiteral("messageList"));
            QVERIFY2(list, opening);
            KESTRIN_TRY_VERIFY(list->property("count").toInt() == 500);
            h.settle(2000);
            QTest::qWait(200);
            // The newest message shows in full at the bottom of the list (to a
            // point: rows lie at fractions of one).
            QQuickItem *newest = rowOf(list, QStringLiteral("Message 600"));
            QVERIFY2(newest, opening);
            const QRectF shown = list->mapRectToScene(QRectF(0, -1, list->width(), list->height() + 2));
            const QRectF row = newest->mapRectToScene(QRectF(0, 0, newest->width(), newest->height()));
            QVERIFY2(shown.contains(row), qPrintable(QStringLiteral("%1 opening: the newest row at %2..%3, the list "
                                                                    "shows %4..%5")
                                                         .arg(QLatin1String(opening))
                                                         .arg(row.top())
                                                         .arg(row.bottom())
                                                         .arg(shown.top())
                                                         .arg(shown.bottom())));
            QCOMPARE(framesOverAQuietSecond(h), 0);
            QVERIFY(h.back());
            h.settle(300);
        }
        store.exec(QStringLiteral("DELETE FROM messages WHERE thread_id = ?"), {kLongThread});
        store.exec(QStringLiteral("DELETE FROM message_threads WHERE id = ?"), {kLongThread});
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestQuietScreens)
#include "tst_quiet_screens.moc"
