// The summary of an earlier day's log in Afrikaans: a long label such as
// "Oggendversnapering" stands on one line, never broken inside the word.
#include "screen_harness.h"
#include "standin_server.h"
#include "test_waits.h"

#include <QFloat16>
#include <QQuickItem>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
}

class TestViewOnlyWords : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    void longLabelKeepsItsWord() {
        auto &store = ScreenHarness::server().store();
        store.exec(QStringLiteral("UPDATE daily_logs SET morning_snack_status = 'ate_well' WHERE child_id = ?"), {kAmahle});
        ScreenHarness h({.language = QStringLiteral("af"), .size = QSize(900, 760)});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/daily-log/") + QString::fromLatin1(standin::StandinServer::kDemoClassId)));
        QQuickItem *label = nullptr;
        // Back a day at a time to the last day she has a log of.
        for (int day = 0; day < 10 && !label; ++day) {
            QVERIFY(h.click(QStringLiteral("previousDay")));
            QVERIFY(h.waitFor(QStringLiteral("viewOnlyBanner")));
            QQuickItem *tile = h.scrollTo(QStringLiteral("tile_") + kAmahle);
            if (!tile)
                continue;
            h.settle(300);
            QVERIFY(h.click(tile));
            // Not there: this day has no snack of hers; the loop goes on.
            static_cast<void>(QTest::qWaitFor([&] {
                for (QQuickItem *item : h.findAll(QStringLiteral("sheetRowLabel")))
                    if (item->isVisible() && item->property("text").toString() == QStringLiteral("Oggendversnapering"))
                        label = item;
                return label != nullptr;
            }, 3000));
            if (!label)
                h.key(Qt::Key_Escape);
        }
        QVERIFY2(label, "no summary with the morning snack");
        h.settle(300);
        QCOMPARE(label->property("lineCount").toInt(), 1);
        QVERIFY2(label->width() + 0.5 >= label->implicitWidth(),
                 qPrintable(QStringLiteral("%1 wide for %2").arg(label->width()).arg(label->implicitWidth())));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestViewOnlyWords)
#include "tst_view_only_words.moc"
