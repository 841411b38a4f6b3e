// The school's money figures as a user meets them in the window of the real
// app against the stand-in, for a school with thousands of invoice lines:
// the billing hub's cards and Home's overdue card and banner give the
// backend's totals to the cent, read within what the backend serves at once;
// a refused read shows no figure at all, never zeros. A family billed for
// many years shows its balance.
#include "screen_harness.h"

#include "data/repositories/billing_calculations.h"
#include "features/billing/billing_decisions.h"
#include "features/billing/billing_providers.h"
#include "features/dashboard/dashboard_decisions.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QTest>
#include <QUrlQuery>

using namespace kestrin;
using namespace kestrin::test;
using Json = nlohmann::ordered_json;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000c1");
const QString kSummarySelect = QStringLiteral("id,fee_id,final_amount,status");

standin::Store &store() { return ScreenHarness::server().store(); }

QString day(int fromToday) { return QDate::currentDate().addDays(fromToday).toString(Qt::ISODate); }

// 986 more children (1,000 in all) and five fees, each billed to every
// child: 5,000 lines, due from 40 days ago to 40 days ahead, with cents and
// every status (per fee, one line in ten paid, one cancelled, one partly
// paid, one stored overdue, the rest pending).
void addLongHistory() {
    store().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 986) "
                                "INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth) "
                                "SELECT printf('5c4f2a10-0000-4000-9000-%012d', i), ?, ?, 'Child', printf('%04d', i), "
                                "'2022-05-01' FROM n"),
                 {kSchool, kButterflies});
    const int dueIn[] = {-40, -10, 0, 10, 40};
    for (int f = 1; f <= 5; ++f) {
        const QString fee = QStringLiteral("5c4f2a10-0000-4000-a000-%1").arg(f, 12, 10, QLatin1Char('0'));
        store().exec(QStringLiteral("INSERT INTO fees (id, school_id, name, due_date) VALUES (?, ?, ?, ?)"),
                     {fee, kSchool, QStringLiteral("Fee %1").arg(f), day(dueIn[f - 1])});
        store().exec(QStringLiteral("INSERT INTO fee_assignments (id, fee_id, child_id, base_amount, discount_pct, "
                                    "final_amount, status) SELECT printf('5c4f2a10-0000-4000-b%03d-%s', ?, "
                                    "substr(c.id, 25)), ?, c.id, 900, 0, 850 + (c.rowid % 37) + (c.rowid % 100) / 100.0, "
                                    "CASE (c.rowid + ?) % 10 WHEN 0 THEN 'paid' WHEN 1 THEN 'cancelled' "
                                    "WHEN 2 THEN 'partial' WHEN 3 THEN 'overdue' ELSE 'pending' END "
                                    "FROM children c WHERE c.school_id = ?"),
                     {f, fee, f, kSchool});
    }
}

int linesOfSchool() {
    return int(store()
                   .query(QStringLiteral("SELECT count(*) AS n FROM fee_assignments a JOIN fees f ON f.id = a.fee_id "
                                         "WHERE f.school_id = ?"),
                          {kSchool})
                   .first()["n"]
                   .get<qint64>());
}

// The summary as the backend's own rows give it: the open lines of the
// school's fees, overdue when stored so or when their due day has begun.
billing::BillingSummary summaryOfStore() {
    const Json r = store()
                       .query(QStringLiteral(
                                  "SELECT COALESCE(SUM(cents), 0) AS total, COALESCE(SUM(CASE WHEN late THEN cents END), 0) "
                                  "AS late, COALESCE(SUM(late), 0) AS late_n, COALESCE(SUM(1 - late), 0) AS open_n FROM ("
                                  "SELECT CAST(round(a.final_amount * 100) AS INTEGER) AS cents, "
                                  "(a.status = 'overdue' OR f.due_date <= ?) AS late "
                                  "FROM fee_assignments a JOIN fees f ON f.id = a.fee_id "
                                  "WHERE f.school_id = ? AND a.status IN ('pending', 'partial', 'overdue'))"),
                              {day(0), kSchool})
                       .first();
    billing::BillingSummary s;
    s.totalOutstanding = billing::fromCents(r["total"].get<qint64>());
    s.overdueAmount = billing::fromCents(r["late"].get<qint64>());
    s.overdueCount = int(r["late_n"].get<qint64>());
    s.pendingCount = int(r["open_n"].get<qint64>());
    return s;
}

QString param(const standin::RecordedRequest &r, const QString &key) {
    return QUrlQuery(r.query).queryItemValue(key, QUrl::FullyDecoded);
}

QList<standin::RecordedRequest> summaryReads(ScreenHarness &h) {
    QList<standin::RecordedRequest> out;
    for (const auto &r : h.requestsTo(QStringLiteral("fee_assignments")))
        if (r.method == "GET" && param(r, QStringLiteral("select")).remove(QLatin1Char(' ')) == kSummarySelect)
            out << r;
    return out;
}

// The fees a read names, from "in.(a,b)".
QStringList feesOf(const standin::RecordedRequest &r) {
    QString list = param(r, QStringLiteral("fee_id"));
    if (!list.startsWith(QStringLiteral("in.(")))
        return {};
    return list.mid(4, list.size() - 5).split(QLatin1Char(','));
}

// The lines the backend matches for a read of open lines of `fees`.
int linesMatched(const QStringList &fees) {
    QStringList quoted;
    for (const QString &f : fees)
        quoted << QLatin1Char('\'') + f + QLatin1Char('\'');
    return int(store()
                   .query(QStringLiteral("SELECT count(*) AS n FROM fee_assignments WHERE status IN ('pending', "
                                         "'partial', 'overdue') AND fee_id IN (%1)")
                              .arg(quoted.join(QLatin1Char(','))))
                   .first()["n"]
                   .get<qint64>());
}

QString textOf(ScreenHarness &h, const QString &objectName, const char *property) {
    QQuickItem *item = h.find(objectName);
    return item ? item->property(property).toString() : QString();
}

standin::Fault cancelledStatement() {
    standin::Fault fault;
    fault.status = 500;
    fault.body = QByteArrayLiteral(R"({"code":"57014","details":"The request produces more than 5000 rows across )"
                                   R"(its embedded resources","hint":null,"message":"canceling statement due to )"
                                   R"(statement timeout"})");
    return fault;
}

} // namespace

class TestBillingSummaryReach : public QObject {
    Q_OBJECT

    static void checkNoWarnings(ScreenHarness &h) {
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

private slots:
    void init() { ScreenHarness::resetServer(); }

    // 5,000 lines and the demo school's own: the hub's two cards and Home's
    // overdue card and banner show the store's sums; each read names only
    // the columns the sums need, matches at most 5,000 lines, and no fee is
    // asked for twice (no read was refused and asked again smaller).
    void thousandsOfLinesGiveTheBackendsTotals() {
        addLongHistory();
        QVERIFY(linesOfSchool() > 5000);
        const billing::BillingSummary expected = summaryOfStore();
        QVERIFY(expected.overdueCount > 1500 && expected.pendingCount > 1000);

        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        h.clearRequests();
        QVERIFY(h.push(QStringLiteral("/billing")));
        QQuickItem *cards = h.waitFor(QStringLiteral("summaryCards"));
        QVERIFY(cards);
        KESTRIN_TRY_VERIFY(cards->isVisible());
        QCOMPARE(textOf(h, QStringLiteral("outstandingCard"), "value"), billing::formatCurrency(expected.totalOutstanding));
        QCOMPARE(textOf(h, QStringLiteral("overdueCard"), "value"), billing::formatCurrency(expected.overdueAmount));
        QCOMPARE(textOf(h, QStringLiteral("overdueCard"), "subtitle"),
                 QStringLiteral("%1 accounts").arg(expected.overdueCount));

        // The overdue list beside them (the badges) holds its 500 within the budget too.
        QQuickItem *overdueAction = h.find(QStringLiteral("overdueAction"));
        QVERIFY(overdueAction);
        KESTRIN_TRY_COMPARE(overdueAction->property("count").toInt(), 500);

        const auto reads = summaryReads(h);
        QVERIFY(!reads.isEmpty());
        QStringList asked;
        for (const auto &r : reads) {
            const QStringList fees = feesOf(r);
            QVERIFY2(!fees.isEmpty(), qPrintable(r.query));
            QVERIFY2(linesMatched(fees) <= 5000, qPrintable(r.query));
            asked << fees;
        }
        const int feeCount = int(store().query(QStringLiteral("SELECT count(*) AS n FROM fees WHERE school_id = ?"),
                                               {kSchool})
                                     .first()["n"]
                                     .get<qint64>());
        QCOMPARE(asked.size(), feeCount);
        QCOMPARE(QSet<QString>(asked.begin(), asked.end()).size(), feeCount);

        QVERIFY(h.go(QStringLiteral("/home")));
        KESTRIN_TRY_COMPARE(textOf(h, QStringLiteral("statCard_3"), "label"), QStringLiteral("Overdue"));
        QCOMPARE(textOf(h, QStringLiteral("statCard_3"), "value"), dashboard::wholeRand(expected.overdueAmount));
        QCOMPARE(textOf(h, QStringLiteral("statCard_3"), "badgeText"),
                 QStringLiteral("%1 accts").arg(expected.overdueCount));
        QQuickItem *alert = h.waitFor(QStringLiteral("overdueAlert"));
        QVERIFY(alert);
        KESTRIN_TRY_VERIFY(alert->isVisible());
        QCOMPARE(textOf(h, QStringLiteral("overdueTitle"), "text"),
                 dashboard::wholeRand(expected.overdueAmount) + QStringLiteral(" overdue"));
        QCOMPARE(textOf(h, QStringLiteral("overdueDetail"), "text"),
                 QStringLiteral("%1 accounts need attention").arg(expected.overdueCount));
        checkNoWarnings(h);
    }

    // The backend refuses the lines: the hub shows no cards and Home no
    // overdue figure or banner; no zero stands in for the school's totals.
    void aRefusedSummaryShowsNoFigures() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        ScreenHarness::server().injectFault("GET", QStringLiteral("/rest/v1/fee_assignments"), cancelledStatement());
        QVERIFY(h.push(QStringLiteral("/billing")));
        QVERIFY(h.waitFor(QStringLiteral("billingHubList")));
        KESTRIN_TRY_VERIFY(h.container().read(billingSummaryProvider).hasError());
        QQuickItem *cards = h.find(QStringLiteral("summaryCards"));
        QVERIFY(cards && !cards->isVisible());
        QQuickItem *shimmer = h.find(QStringLiteral("summaryShimmer"));
        QVERIFY(shimmer && !shimmer->isVisible());
        QVERIFY(!h.showsText(billing::formatCurrency(0)));

        QVERIFY(h.go(QStringLiteral("/home")));
        QVERIFY(h.waitFor(QStringLiteral("statCard_3")));
        KESTRIN_TRY_VERIFY(h.container().read(billingSummaryProvider).hasError());
        h.settle(100);
        QVERIFY(textOf(h, QStringLiteral("statCard_3"), "label") != QStringLiteral("Overdue"));
        QQuickItem *alert = h.find(QStringLiteral("overdueAlert"));
        QVERIFY(!alert || !alert->isVisible());
        ScreenHarness::server().clearFaults();
        checkNoWarnings(h);
    }

    // A family of four children billed 300 fees over the years (1,200
    // lines, more with their details than one request may produce): its
    // page shows the outstanding balance of its newest 200 lines, in
    // Afrikaans too (the amount is written the same in both languages).
    void aFamilyOfManyYearsShowsItsBalance() {
        const QString family = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000fa");
        store().exec(QStringLiteral("INSERT INTO families (id, school_id, display_name) VALUES (?, ?, 'Long')"),
                     {family, kSchool});
        store().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4) "
                                    "INSERT INTO children (school_id, class_id, family_id, first_name, last_name, "
                                    "date_of_birth) SELECT ?, ?, ?, 'Sibling', printf('%d', i), '2021-05-01' FROM n"),
                     {kSchool, kButterflies, family});
        store().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                                    "INSERT INTO fees (school_id, name, due_date) SELECT ?, printf('Month %03d', i), "
                                    "'2020-01-07' FROM n"),
                     {kSchool});
        store().exec(QStringLiteral("INSERT INTO fee_assignments (fee_id, child_id, base_amount, discount_pct, "
                                    "final_amount, status) SELECT fe.id, c.id, 500, 0, 480 + (fe.rowid % 41) / 4.0, "
                                    "'pending' FROM fees fe, children c WHERE fe.name LIKE 'Month %' AND c.family_id = ?"),
                     {family});
        // Each line made a minute after the one before; of ten, one paid,
        // one partly paid, one cancelled.
        const qint64 first = store()
                                 .query(QStringLiteral("SELECT min(a.rowid) AS n FROM fee_assignments a JOIN children c "
                                                       "ON c.id = a.child_id WHERE c.family_id = ?"),
                                        {family})
                                 .first()["n"]
                                 .get<qint64>();
        store().exec(QStringLiteral("UPDATE fee_assignments SET created_at = printf('2024-01-01T%02d:%02d:00+00:00', "
                                    "(rowid - ?) / 60, (rowid - ?) % 60), status = CASE (rowid - ?) % 10 "
                                    "WHEN 0 THEN 'paid' WHEN 3 THEN 'partial' WHEN 7 THEN 'cancelled' ELSE status END "
                                    "WHERE child_id IN (SELECT id FROM children WHERE family_id = ?)"),
                     {first, first, first, family});
        const qint64 owed = store()
                                .query(QStringLiteral("SELECT SUM(cents) AS n FROM (SELECT a.status, "
                                                      "CAST(round(a.final_amount * 100) AS INTEGER) AS cents "
                                                      "FROM fee_assignments a JOIN children c ON c.id = a.child_id "
                                                      "WHERE c.family_id = ? AND a.status != 'cancelled' "
                                                      "ORDER BY a.created_at DESC LIMIT 200) WHERE status != 'paid'"),
                                       {family})
                                .first()["n"]
                                .get<qint64>();

        ScreenHarness h({.language = QStringLiteral("af")});
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/families/") + family));
        QQuickItem *amount = h.waitFor(QStringLiteral("outstandingAmount"));
        QVERIFY(amount);
        KESTRIN_TRY_COMPARE(amount->property("text").toString(), billing::formatCurrency(billing::fromCents(owed)));
        QVERIFY(!h.showsText(QStringLiteral("Nog geen fakture vir hierdie familie nie")));
        checkNoWarnings(h);
    }
};

QTEST_MAIN(TestBillingSummaryReach)
#include "tst_billing_summary_reach.moc"
