// Screens as a quick user meets them, through the screen harness: a double
// click on a create button (two clicks 50 ms apart, whatever the button shows
// by then) makes one record; opening and leaving the incident report writes
// no warning; a family's code copied is told in a floating note for 2 s.
#include "screen_harness.h"

#include "widgets/snack_bar.h"

#include <QQuickItem>
#include <QtTest>

using namespace kestrin::test;

namespace {

// Two left clicks 50 ms apart on the middle of the item.
void doubleClick(ScreenHarness &h, QQuickItem *item) {
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(h.window(), Qt::LeftButton, {}, centre);
    QTest::qWait(50);
    QTest::mouseClick(h.window(), Qt::LeftButton, {}, centre);
}

int rows(const QString &sql, const QVariantList &params = {}) {
    return int(ScreenHarness::server().store().query(sql, params).size());
}

} // namespace

class TestScreenActions : public QObject {
    Q_OBJECT

private slots:
    void copiedCodeIsToldBriefly() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/families/5c4f2a10-0000-4000-8000-0000000000f1")));
        QVERIFY(h.scrollTo(QStringLiteral("copyFamilyCode")));
        QVERIFY(h.click(QStringLiteral("copyFamilyCode")));
        kestrin::SnackBarHost *bar = kestrin::SnackBarHost::forWindow(h.window());
        QVERIFY(bar);
        QTRY_COMPARE(bar->text(), QStringLiteral("Family code copied"));
        QCOMPARE(bar->duration(), 2000);
        QVERIFY(bar->isFloating());
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    void doubleClickCreatesOneFamily() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.go(QStringLiteral("/families")));
        QVERIFY(h.waitFor(QStringLiteral("addFamily")));
        QVERIFY(h.click(QStringLiteral("addFamily")));
        QVERIFY(h.waitFor(QStringLiteral("familySurname")));
        h.settle(300); // the sheet has risen
        QVERIFY(h.typeInto(QStringLiteral("familySurname"), QStringLiteral("Quickclick")));
        QQuickItem *button = h.waitFor(QStringLiteral("createFamilyButton"));
        QVERIFY(button);
        doubleClick(h, button);
        QTRY_VERIFY_WITH_TIMEOUT(h.location().startsWith(QStringLiteral("/families/")), 10000);
        h.settle(500);
        QCOMPARE(rows(QStringLiteral("SELECT id FROM families WHERE display_name = ?"), {QStringLiteral("Quickclick Family")}), 1);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
        ScreenHarness::server().store().exec(QStringLiteral("DELETE FROM families WHERE display_name = ?"),
                                             {QStringLiteral("Quickclick Family")});
    }

    void doubleClickAddsOneEvent() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.go(QStringLiteral("/calendar")));
        QVERIFY(h.waitFor(QStringLiteral("addEvent")));
        h.settle(300);
        QVERIFY(h.click(QStringLiteral("addEvent")));
        QVERIFY(h.waitFor(QStringLiteral("titleField")));
        h.settle(300);
        QVERIFY(h.typeInto(QStringLiteral("titleField"), QStringLiteral("Quick click day")));
        QQuickItem *button = h.waitFor(QStringLiteral("saveEvent"));
        QVERIFY(button);
        doubleClick(h, button);
        QTRY_COMPARE_WITH_TIMEOUT(rows(QStringLiteral("SELECT id FROM calendar_events WHERE title = ?"),
                                       {QStringLiteral("Quick click day")}),
                                  1, 10000);
        h.settle(500);
        QCOMPARE(rows(QStringLiteral("SELECT id FROM calendar_events WHERE title = ?"), {QStringLiteral("Quick click day")}), 1);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
        ScreenHarness::server().store().exec(QStringLiteral("DELETE FROM calendar_events WHERE title = ?"),
                                             {QStringLiteral("Quick click day")});
    }

    void backFromNewIncidentWritesNoWarning() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/home")));
        h.clearWarnings();
        QVERIFY(h.push(QStringLiteral("/incident/new")));
        QVERIFY(h.waitFor(QStringLiteral("incidentReportScreen")));
        h.settle(300);
        QVERIFY(h.back());
        h.settle(300);
        QCOMPARE(h.location(), QStringLiteral("/home"));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }
};

QTEST_MAIN(TestScreenActions)
#include "tst_screen_actions.moc"
