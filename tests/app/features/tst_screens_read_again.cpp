// What the backend holds now reaches every screen that shows it: money cards
// after a payment recorded elsewhere, a class or school renamed elsewhere on
// every list, chip and header, the incidents list after an offline report
// is synced, and the care-log editor's sections once the backend is back
// after an outage; an editor left open past midnight names its day.
#include "screen_harness.h"
#include "school_days.h"

#include "features/billing/billing_decisions.h"
#include "features/billing/billing_providers.h"
#include "features/classes/class_providers.h"
#include "features/daily_log/child_log_editor_view_model.h"
#include "features/dashboard/dashboard_decisions.h"
#include "features/incidents/incident_providers.h"
#include "state/async.h"
#include "support/clock.h"
#include "test_waits.h"

#include <QFloat16>
#include <QQuickItem>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kSeededIncident = QStringLiteral("5c4f2a10-0000-4000-8000-000000003101");
// Two open lines of this month's extras: one stored overdue, one partly paid (R850 each).
const QString kOverdueLine = QStringLiteral("5c4f2a10-0000-4000-8000-000000000408");
const QString kPartialLine = QStringLiteral("5c4f2a10-0000-4000-8000-000000000409");

standin::Store &store() { return ScreenHarness::server().store(); }

QQuickItem *visibleNamed(ScreenHarness &h, const QString &name) {
    for (QQuickItem *item : h.findAll(name))
        if (item->isVisible())
            return item;
    return nullptr;
}

QString textOf(ScreenHarness &h, const QString &objectName, const char *property) {
    QQuickItem *item = visibleNamed(h, objectName);
    return item ? item->property(property).toString() : QString();
}

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestScreensReadAgain : public QObject {
    Q_OBJECT

private slots:
    void init() { ScreenHarness::resetServer(); }
    void cleanup() { ScreenHarness::server().setUnreachable(false); }

    // Payments recorded elsewhere (another user, the API): Home shown again
    // and the billing hub opened again show the backend's totals, not those
    // of their first read.
    void moneyCardsFollowPaymentsMadeElsewhere() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.go(QStringLiteral("/home")));
        KESTRIN_TRY_COMPARE(textOf(h, QStringLiteral("statCard_3"), "label"), QStringLiteral("Overdue"));
        KESTRIN_TRY_VERIFY(h.container().read(billingSummaryProvider).isData());
        const billing::BillingSummary before = h.container().read(billingSummaryProvider).value();
        QVERIFY(before.overdueAmount >= 850);
        QCOMPARE(textOf(h, QStringLiteral("statCard_3"), "value"), dashboard::wholeRand(before.overdueAmount));

        QVERIFY(h.push(QStringLiteral("/billing")));
        KESTRIN_TRY_COMPARE(textOf(h, QStringLiteral("outstandingCard"), "value"),
                            billing::formatCurrency(before.totalOutstanding));
        QVERIFY(h.back());
        KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/home"));
        h.settle();

        // Paid in full elsewhere: Home, shown again after another screen, shows it.
        store().exec(QStringLiteral("UPDATE fee_assignments SET status = 'paid' WHERE id = ?"), {kOverdueLine});
        QVERIFY(h.go(QStringLiteral("/classes")));
        h.settle();
        QVERIFY(h.go(QStringLiteral("/home")));
        KESTRIN_TRY_COMPARE(textOf(h, QStringLiteral("statCard_3"), "value"),
                            dashboard::wholeRand(before.overdueAmount - 850));

        // Another paid elsewhere: the hub opened again shows both.
        store().exec(QStringLiteral("UPDATE fee_assignments SET status = 'paid' WHERE id = ?"), {kPartialLine});
        QVERIFY(h.push(QStringLiteral("/billing")));
        KESTRIN_TRY_COMPARE(textOf(h, QStringLiteral("outstandingCard"), "value"),
                            billing::formatCurrency(before.totalOutstanding - 1700));
        NO_WARNINGS(h);
    }

    // A class and the school renamed elsewhere: the class list and its
    // school chip, the manage-classes list and the calendar's class chips,
    // opened or shown again, show the new names.
    void renamedClassAndSchoolShowEverywhere() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/classes")));
        KESTRIN_TRY_COMPARE(textOf(h, QStringLiteral("schoolChip"), "text"), QStringLiteral("Sunbird Preschool"));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Butterflies")));
        QVERIFY(h.go(QStringLiteral("/calendar")));
        KESTRIN_TRY_COMPARE(textOf(h, QStringLiteral("classChip_") + kButterflies, "text"),
                            QStringLiteral("Butterflies"));
        QVERIFY(h.go(QStringLiteral("/admin/classes")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Butterflies")));
        QVERIFY(h.go(QStringLiteral("/home")));
        h.settle();

        store().exec(QStringLiteral("UPDATE classes SET name = 'Busy Bees' WHERE id = ?"), {kButterflies});
        store().exec(QStringLiteral("UPDATE schools SET name = 'Sunbird Early Learning' WHERE id = ?"), {kSchool});

        QVERIFY(h.go(QStringLiteral("/classes")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Busy Bees")));
        KESTRIN_TRY_COMPARE(textOf(h, QStringLiteral("schoolChip"), "text"), QStringLiteral("Sunbird Early Learning"));
        QVERIFY(!h.showsText(QStringLiteral("Butterflies")));
        QVERIFY(h.go(QStringLiteral("/calendar")));
        KESTRIN_TRY_COMPARE(textOf(h, QStringLiteral("classChip_") + kButterflies, "text"), QStringLiteral("Busy Bees"));
        QVERIFY(h.go(QStringLiteral("/admin/classes")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Busy Bees")));
        QVERIFY(!h.showsText(QStringLiteral("Butterflies")));
        NO_WARNINGS(h);
    }

    // A teacher's Classes page is the own class's: renamed elsewhere, it
    // shows the new name when shown again.
    void renamedClassOnATeachersPage() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.go(QStringLiteral("/classes")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Butterflies")));
        QVERIFY(h.go(QStringLiteral("/home")));
        h.settle();

        store().exec(QStringLiteral("UPDATE classes SET name = 'Busy Bees' WHERE id = ?"), {kButterflies});
        QVERIFY(h.go(QStringLiteral("/classes")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Busy Bees")));
        QVERIFY(!h.showsText(QStringLiteral("Butterflies")));
        NO_WARNINGS(h);
    }

    // The care-log editor opened while the backend was away works without
    // the class's sections; once the backend answers again it shows them
    // (Milk, Naps, Nappy Changes), without a restart: at once when the
    // machine reports its network back; when only the backend was away, once
    // it has answered a read again.
    void editorSectionsComeBackAfterAnOutage_data() {
        QTest::addColumn<bool>("networkDown");
        QTest::newRow("network down") << true;
        QTest::newRow("backend away") << false;
    }
    void editorSectionsComeBackAfterAnOutage() {
        QFETCH(bool, networkDown);
        const QDate day = schoolDayAtOrBefore(QDate::currentDate());
        ScreenHarness h({.size = QSize(1100, 900),
                         .clock = std::make_shared<FixedClock>(QDateTime(day, QTime(10, 0)))});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/daily-log/") + kButterflies));
        QVERIFY(h.waitFor(QStringLiteral("tile_") + kAmahle));

        ScreenHarness::server().setUnreachable(true);
        if (networkDown)
            h.setOnline(false);
        QVERIFY(h.click(h.waitFor(QStringLiteral("tile_") + kAmahle)));
        const auto editor = [&h]() -> ChildLogEditorViewModel * {
            QQuickItem *e = visibleNamed(h, QStringLiteral("childLogEditor"));
            return e ? e->property("viewModel").value<ChildLogEditorViewModel *>() : nullptr;
        };
        KESTRIN_TRY_VERIFY(editor() && editor()->childId() == kAmahle);
        QVERIFY(h.waitFor(QStringLiteral("mealsSection")));
        h.settle(300);
        QVERIFY(!visibleNamed(h, QStringLiteral("milkSection")));

        ScreenHarness::server().setUnreachable(false);
        if (networkDown) {
            h.setOnline(true);
        } else {
            // Closed, Home shown again (its figures read: the backend answers),
            // and the log and the editor opened again.
            h.key(Qt::Key_Escape);
            KESTRIN_TRY_VERIFY(!editor());
            QVERIFY(h.back());
            KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/home"));
            h.settle(500);
            QVERIFY(h.push(QStringLiteral("/daily-log/") + kButterflies));
            QVERIFY(h.click(h.waitFor(QStringLiteral("tile_") + kAmahle)));
            KESTRIN_TRY_VERIFY(editor() && editor()->childId() == kAmahle);
        }
        KESTRIN_TRY_VERIFY(visibleNamed(h, QStringLiteral("milkSection")));
        QVERIFY(visibleNamed(h, QStringLiteral("sleepSection")));
        QVERIFY(visibleNamed(h, QStringLiteral("nappySection")));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // The editor opened before midnight and saved after it: once its day is
    // no longer today it names that day, in the language shown, and the
    // save goes to that day's log.
    void editorAcrossMidnightNamesItsDay_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("notice");
        QTest::newRow("en") << "en" << "Not today: this is the log of %1. It is saved on that day.";
        QTest::newRow("af") << "af" << "Nie vandag nie: dit is die log van %1. Dit word op daardie dag gestoor.";
    }
    void editorAcrossMidnightNamesItsDay() {
        QFETCH(QString, language);
        QFETCH(QString, notice);
        // A school day followed by one.
        QDate day = QDate::currentDate();
        while (day.dayOfWeek() > 4)
            day = day.addDays(-1);
        const QDate next = day.addDays(1);
        auto clock = std::make_shared<FixedClock>(QDateTime(day, QTime(23, 59, 57)));
        ScreenHarness h({.language = language, .size = QSize(1100, 900), .clock = clock});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/daily-log/") + kButterflies));
        QVERIFY(h.click(h.waitFor(QStringLiteral("tile_") + kAmahle)));
        QVERIFY(h.waitFor(QStringLiteral("mealsSection")));
        QVERIFY(!visibleNamed(h, QStringLiteral("editorDayNotice")));

        clock->set(QDateTime(next, QTime(0, 0, 10)));
        KESTRIN_TRY_VERIFY(visibleNamed(h, QStringLiteral("editorDayNotice")));
        const QLocale locale(language == QLatin1String("af") ? QLocale::Afrikaans : QLocale::English,
                             QLocale::SouthAfrica);
        KESTRIN_TRY_VERIFY(h.showsText(notice.arg(locale.toString(day, QStringLiteral("dddd, d MMMM")))));

        // The next day may be today, with logs of the tests before: it gains none.
        const auto logsOfNextDay = [&next] {
            return store()
                .query(QStringLiteral("SELECT count(*) AS n FROM daily_logs WHERE child_id = ? AND log_date = ?"),
                       {kAmahle, next.toString(Qt::ISODate)})
                .first()["n"]
                .get<qint64>();
        };
        const qint64 nextDayBefore = logsOfNextDay();
        h.settle(300);
        QVERIFY(h.click(QStringLiteral("saveAndClose")));
        KESTRIN_TRY_VERIFY(!visibleNamed(h, QStringLiteral("childLogEditor")));
        KESTRIN_TRY_COMPARE(store()
                                .query(QStringLiteral("SELECT count(*) AS n FROM daily_logs WHERE child_id = ? AND log_date = ?"),
                                       {kAmahle, day.toString(Qt::ISODate)})
                                .first()["n"]
                                .get<qint64>(),
                            qint64(1));
        QCOMPARE(logsOfNextDay(), nextDayBefore);
        NO_WARNINGS(h);
    }

    // The backend away (the machine still on its network): a teacher
    // reports an incident, which waits in the outbox, and opens the list,
    // which shows the copy kept here. Once the backend is back and the
    // report is synced (the banner tapped), the list opened again is the
    // backend's: the seeded incident and the new one with its child's and
    // reporter's names, and no word of a cached copy.
    void incidentsListAfterTheSyncIsTheBackends() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.go(QStringLiteral("/home")));
        // The children the report form offers, read while online as the form does.
        KESTRIN_TRY_VERIFY(h.container().read(visibleChildrenProvider).isData());
        h.settle();

        ScreenHarness::server().setUnreachable(true);
        IncidentDraft draft;
        draft.childId = kAmahle;
        draft.severity = QStringLiteral("moderate");
        draft.occurredAt = QDateTime::currentDateTime().addSecs(-60);
        draft.description = QStringLiteral("Bumped her head on the slide");
        draft.actionTaken = QStringLiteral("Ice pack");
        std::optional<std::optional<QString>> filed;
        QString failure;
        whenDone<std::optional<QString>>(
            fileIncidentReport(&h.container(), draft), [&filed](std::optional<QString> id) { filed = id; },
            [&failure](std::exception_ptr e) { failure = errorMessage(e) + QLatin1Char(' '); });
        KESTRIN_TRY_VERIFY2(filed.has_value() || !failure.isEmpty(), "filing ended");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(filed->has_value());
        const QString incidentId = **filed;

        QVERIFY(h.push(QStringLiteral("/admin/incidents")));
        QVERIFY(h.waitFor(QStringLiteral("incidentTile_") + incidentId));
        KESTRIN_TRY_VERIFY(visibleNamed(h, QStringLiteral("cachedNotice")));
        QVERIFY(h.back());
        KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/home"));
        h.settle();

        ScreenHarness::server().setUnreachable(false);
        QVERIFY(h.click(QStringLiteral("syncPendingBanner")));
        KESTRIN_TRY_COMPARE(store()
                                .query(QStringLiteral("SELECT count(*) AS n FROM incidents WHERE id = ?"), {incidentId})
                                .first()["n"]
                                .get<qint64>(),
                            qint64(1));
        h.settle();

        QVERIFY(h.push(QStringLiteral("/admin/incidents")));
        QVERIFY(h.waitFor(QStringLiteral("incidentTile_") + kSeededIncident));
        QVERIFY(h.waitFor(QStringLiteral("incidentTile_") + incidentId));
        KESTRIN_TRY_VERIFY(!visibleNamed(h, QStringLiteral("cachedNotice")));
        KESTRIN_TRY_VERIFY(!h.showsText(QStringLiteral("Unknown child")));
        QVERIFY(h.showsText(QStringLiteral("Thandi Mokoena")));
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestScreensReadAgain)
#include "tst_screens_read_again.moc"
