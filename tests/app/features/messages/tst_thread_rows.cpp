// The rows of a conversation, as a long one scrolls through hundreds of
// them: each row makes only what it shows (no hidden name, avatar, tick or
// day label waiting in it), clips nothing and draws no layer of its own;
// mine carry the read tick and no name, others' the name and no tick, and
// only the first message of a day carries the day's label.
#include "item_reach.h"
#include "screen_harness.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QTest>

#include <functional>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");

QList<QQuickItem *> under(QQuickItem *root) { return itemTree(root); }

bool hasNamed(QQuickItem *row, const QString &name) {
    for (QQuickItem *item : under(row))
        if (item->objectName() == name)
            return true;
    return false;
}

bool showsText(QQuickItem *row, const QString &text) {
    for (QQuickItem *item : under(row))
        if (item->isVisible() && item->property("text").toString() == text)
            return true;
    return false;
}

QString describe(QQuickItem *item) {
    return QStringLiteral("%1 '%2' (%3)")
        .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(), item->property("text").toString());
}

} // namespace

class TestThreadRows : public QObject {
    Q_OBJECT
private slots:
    void rowsMakeOnlyWhatTheyShow() {
        auto &store = ScreenHarness::server().store();
        // A day before, with one of the parent's and one of mine, in the
        // morning of that local day whatever the time of the run.
        const QDate earlier = QDate::currentDate().addDays(-9);
        const auto at = [&earlier](int hour) {
            const QDateTime local(earlier, QTime(hour, 0));
            return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
        };
        store.exec("INSERT INTO messages (id, thread_id, sender_id, body, read_at, created_at) VALUES "
                   "('5c4f2a10-0000-4000-8000-000000007801', ?, '5c4f2a10-0000-4000-8000-000000004a01', 'Earlier from home', NULL, ?),"
                   "('5c4f2a10-0000-4000-8000-000000007802', ?, '5c4f2a10-0000-4000-8000-0000000000a2', 'Earlier from school', ?, ?)",
                   {kThread, at(9), kThread, at(11), at(10)});
        ScreenHarness h({.size = QSize(1000, 800)});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/messages/thread/") + kThread));
        QQuickItem *list = h.waitFor(QStringLiteral("messageList"));
        QVERIFY(list);
        KESTRIN_TRY_VERIFY(list->property("count").toInt() >= 4);
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        h.settle(200);

        auto *content = list->property("contentItem").value<QQuickItem *>();
        QVERIFY(content);
        QList<QQuickItem *> rows;
        for (QQuickItem *child : content->childItems())
            if (child->property("mine").isValid() && child->property("body").isValid())
                rows << child;
        QVERIFY(rows.size() >= 4);
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });

        int mine = 0, others = 0;
        for (QQuickItem *row : rows) {
            const QString body = row->property("body").toString();
            for (QQuickItem *item : under(row)) {
                QVERIFY2(item->isVisible(), qPrintable(QStringLiteral("built but hidden in the row '%1': %2").arg(body, describe(item))));
                QVERIFY2(!item->clip(), qPrintable(QStringLiteral("clips in the row '%1': %2").arg(body, describe(item))));
                auto *layer = item->property("layer").value<QObject *>();
                QVERIFY2(!layer || !layer->property("enabled").toBool(),
                         qPrintable(QStringLiteral("a layer in the row '%1': %2").arg(body, describe(item))));
            }
            QVERIFY2(showsText(row, body), qPrintable(body));
            if (row->property("mine").toBool()) {
                ++mine;
                QVERIFY2(hasNamed(row, QStringLiteral("readTick")), qPrintable(body));
                QVERIFY2(!showsText(row, row->property("senderName").toString()) || row->property("senderName").toString().isEmpty(),
                         qPrintable(body));
            } else {
                ++others;
                QVERIFY2(!hasNamed(row, QStringLiteral("readTick")), qPrintable(body));
                QVERIFY2(showsText(row, row->property("senderName").toString()), qPrintable(body));
            }
            const QString day = row->property("dayLabel").toString();
            QCOMPARE(hasNamed(row, QStringLiteral("dayDivider")), !day.isEmpty());
            if (!day.isEmpty())
                QVERIFY2(showsText(row, day), qPrintable(day));
        }
        h.saveScreenshot(QStringLiteral("thread_rows"));
        QVERIFY(mine > 0);
        QVERIFY(others > 0);
        // The oldest message opens its day; the next one of that day does not.
        QVERIFY(!rows[0]->property("dayLabel").toString().isEmpty());
        QVERIFY(rows[1]->property("dayLabel").toString().isEmpty());
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestThreadRows)
#include "tst_thread_rows.moc"
