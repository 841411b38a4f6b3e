// What a conversation's rows draw, as a long one scrolls through hundreds of
// them, in the light and the dark look: behind their texts nothing that
// blends (each bubble and avatar one shape drawn on the colour of the page
// behind the list, no rounded rectangles, whose smoothed edges blend), and
// few pieces made for a row: one loader for the day's label and one for the
// pieces of the kind of message.
#include "item_reach.h"
#include "screen_harness.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");

QString describe(QQuickItem *item) {
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(item->metaObject()->className()), item->objectName());
}

} // namespace

class TestThreadRowDrawing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // One message of mine among the parent's, so that both kinds show.
        ScreenHarness::server().store().exec(
            "INSERT INTO messages (id, thread_id, sender_id, body, read_at, created_at) VALUES "
            "('5c4f2a10-0000-4000-8000-000000007901', ?, '5c4f2a10-0000-4000-8000-0000000000a2', 'A note from school', NULL, "
            " strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-3 days'))",
            {kThread});
    }
    void cleanupTestCase() {
        ScreenHarness::server().store().exec(
            QStringLiteral("DELETE FROM messages WHERE id = '5c4f2a10-0000-4000-8000-000000007901'"));
    }

    void rowsBlendNothingBehindTheirTexts_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void rowsBlendNothingBehindTheirTexts() {
        QFETCH(bool, dark);
        ScreenHarness h({.dark = dark, .size = QSize(1000, 800)});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/messages/thread/") + kThread));
        QQuickItem *list = h.waitFor(QStringLiteral("messageList"));
        QVERIFY(list);
        KESTRIN_TRY_VERIFY(list->property("count").toInt() >= 4);
        // The colour behind the list: the page's own background.
        QQuickItem *page = h.currentPage();
        QVERIFY(page);
        auto *pageBackground = page->property("background").value<QQuickItem *>();
        QVERIFY(pageBackground);
        auto *content = list->property("contentItem").value<QQuickItem *>();
        // The rows are made a frame after the list learns its count.
        const auto findShape = [content]() -> QQuickItem * {
            for (QQuickItem *item : itemTree(content))
                if (item->inherits("kestrin::BubbleShape"))
                    return item;
            return nullptr;
        };
        QQuickItem *firstShape = nullptr;
        KESTRIN_TRY_VERIFY((firstShape = findShape()) != nullptr);
        // Once any change of the theme has come to its end.
        KESTRIN_TRY_COMPARE(firstShape->property("backdrop").value<QColor>(),
                            pageBackground->property("color").value<QColor>());
        const QColor pageColour = pageBackground->property("color").value<QColor>();
        QCOMPARE(pageColour.alpha(), 255);

        QList<QQuickItem *> rows;
        for (QQuickItem *child : content->childItems())
            if (child->isVisible() && child->property("mine").isValid() && child->property("body").isValid())
                rows << child;
        QVERIFY(rows.size() >= 4);
        int mine = 0, others = 0, shapes = 0;
        for (QQuickItem *row : rows) {
            const QString body = row->property("body").toString();
            (row->property("mine").toBool() ? mine : others)++;
            int loaders = 0;
            for (QQuickItem *item : itemTree(row)) {
                const QString where = QStringLiteral("in the row '%1': %2").arg(body, describe(item));
                if (item->inherits("QQuickLoader"))
                    ++loaders;
                if (!(item->flags() & QQuickItem::ItemHasContents) || item->inherits("QQuickText"))
                    continue;
                if (item->inherits("kestrin::BubbleShape")) {
                    ++shapes;
                    QVERIFY2(item->property("backdrop").value<QColor>() == pageColour, qPrintable(where));
                    QCOMPARE(item->property("color").value<QColor>().alpha(), 255);
                    continue;
                }
                // Anything else that draws is a plain opaque rectangle (the day's lines).
                QVERIFY2(item->inherits("QQuickRectangle"), qPrintable(QStringLiteral("draws ") + where));
                QVERIFY2(item->property("radius").toReal() == 0, qPrintable(QStringLiteral("rounded ") + where));
                QVERIFY2(!item->property("antialiasing").toBool(), qPrintable(QStringLiteral("smoothed ") + where));
                QVERIFY2(item->property("color").value<QColor>().alpha() == 255,
                         qPrintable(QStringLiteral("see-through ") + where));
            }
            QVERIFY2(loaders <= 2, qPrintable(QStringLiteral("%1 loaders in the row '%2'").arg(loaders).arg(body)));
        }
        QVERIFY(mine > 0);
        QVERIFY(others > 0);
        // A bubble for each row, an avatar for each of others'.
        QCOMPARE(shapes, rows.size() + others);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestThreadRowDrawing)
#include "tst_thread_row_drawing.moc"
