// Billing reads of more lines than one request of the backend may produce.
// The summary: the sums match the backend's lines to the cent, read without
// embeds a few fees (or a range of one fee's lines) at a time; a refusal
// that smaller reads do not cure reaches the caller. A family's lines: the
// newest 200 with their details, however many the family has had. The
// invoices list: a page at a time even when one fee has more lines than a
// request may produce.
#include "data_fixture.h"

#include "core/backend/backend_errors.h"
#include "data/repositories/billing_calculations.h"
#include "data/repositories/billing_repository.h"
#include "test_waits.h"

#include <QTest>
#include <QUrlQuery>

using namespace kestrin;
using namespace kestrin::billing;
using namespace kestrin::testing;

namespace {

const QString kSchool = QString::fromLatin1(DataFixture::kSchool);
const QString kAhead = QStringLiteral("5c4f2a10-0000-4000-a000-0000000000f1");
const QString kPast = QStringLiteral("5c4f2a10-0000-4000-a000-0000000000f2");

// The summary as the backend's own rows give it: the open lines of the
// school's fees; overdue when stored so or when the due day has begun.
struct Expected {
    qint64 outstandingCents = 0;
    qint64 overdueCents = 0;
    int overdueCount = 0;
    int pendingCount = 0;
};

Expected expectedOf(DataFixture &f) {
    const auto rows = f.rows(
        QStringLiteral("SELECT COALESCE(SUM(cents), 0) AS total, COALESCE(SUM(CASE WHEN late THEN cents END), 0) AS late, "
                       "COALESCE(SUM(late), 0) AS late_n, COALESCE(SUM(1 - late), 0) AS open_n FROM ("
                       "SELECT CAST(round(a.final_amount * 100) AS INTEGER) AS cents, "
                       "(a.status = 'overdue' OR f.due_date <= ?) AS late "
                       "FROM fee_assignments a JOIN fees f ON f.id = a.fee_id "
                       "WHERE f.school_id = ? AND a.status IN ('pending', 'partial', 'overdue'))"),
        {row::dayText(QDate::currentDate()), kSchool});
    const Json &r = rows.first();
    return Expected{r["total"].get<qint64>(), r["late"].get<qint64>(), int(r["late_n"].get<qint64>()),
                    int(r["open_n"].get<qint64>())};
}

// Every child of the school billed for one fee: amounts with cents, and
// every status (one line in ten paid, one cancelled, one partly paid, one
// stored overdue, the rest pending). Line ids are the backend's own.
void billEveryone(DataFixture &f, const QString &fee, const QString &name, const QDate &due) {
    f.server.store().exec(QStringLiteral("INSERT INTO fees (id, school_id, name, due_date) VALUES (?, ?, ?, ?)"),
                          {fee, kSchool, name, row::dayText(due)});
    f.server.store().exec(
        QStringLiteral("INSERT INTO fee_assignments (fee_id, child_id, base_amount, discount_pct, final_amount, status) "
                       "SELECT ?, c.id, 900, 0, 850 + (c.rowid % 37) + (c.rowid % 100) / 100.0, "
                       "CASE c.rowid % 10 WHEN 0 THEN 'paid' WHEN 1 THEN 'cancelled' WHEN 2 THEN 'partial' "
                       "WHEN 3 THEN 'overdue' ELSE 'pending' END FROM children c WHERE c.school_id = ?"),
        {fee, kSchool});
}

void addChildren(DataFixture &f, int n) {
    f.server.store().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                         "INSERT INTO children (school_id, class_id, first_name, last_name, date_of_birth) "
                                         "SELECT ?, ?, 'Child', printf('%04d', i), '2022-05-01' FROM n"),
                          {n, kSchool, QString::fromLatin1(DataFixture::kButterflies)});
}

QString selectOf(const standin::RecordedRequest &r) {
    return QUrlQuery(r.query).queryItemValue(QStringLiteral("select"), QUrl::FullyDecoded);
}

standin::Fault refusal(int status, const char *code) {
    standin::Fault fault;
    fault.status = status;
    fault.body = QStringLiteral(R"({"code":"%1","details":null,"hint":null,"message":"refused"})")
                     .arg(QLatin1String(code))
                     .toUtf8();
    return fault;
}

} // namespace

class TestBillingReadBudget : public QObject {
    Q_OBJECT

private slots:
    // Two fees of some 800 open lines each, each fee more than one request
    // may produce: read a range of its line ids at a time, every line once.
    void feesLargerThanOneReadAddUpToTheCent() {
        DataFixture f(DemoUser::Owner);
        addChildren(f, 1200);
        billEveryone(f, kPast, QStringLiteral("Tuition past"), QDate::currentDate().addDays(-20));
        billEveryone(f, kAhead, QStringLiteral("Tuition ahead"), QDate::currentDate().addDays(20));
        const Expected expected = expectedOf(f);
        QVERIFY(expected.overdueCount > 800 && expected.pendingCount > 700);
        f.server.setRequestBudget(standin::rest::RequestBudget{.maxRows = 400});

        BillingRepository repo(*f.client, f.cache);
        const BillingSummary summary = run(repo.getBillingSummary(kSchool));
        QCOMPARE(toCents(summary.totalOutstanding), expected.outstandingCents);
        QCOMPARE(toCents(summary.overdueAmount), expected.overdueCents);
        QCOMPARE(summary.overdueCount, expected.overdueCount);
        QCOMPARE(summary.pendingCount, expected.pendingCount);

        const auto reads = f.requestsTo(QStringLiteral("fee_assignments"), "GET");
        bool ranged = false;
        for (const auto &r : reads) {
            QVERIFY2(!selectOf(r).contains(QLatin1Char('(')), qPrintable(r.query));
            ranged = ranged || r.query.contains(QStringLiteral("id=gte.")) || r.query.contains(QStringLiteral("id=lte."));
        }
        QVERIFY(ranged);
        // Halving stops well short of a request per line.
        QVERIFY2(reads.size() < 40, qPrintable(QString::number(reads.size())));
    }

    // One fee of 1,200 lines, more than one request may produce: the
    // invoices list still reads page after page from the backend, newest
    // first, each line once; the overdue list is read too.
    void aFeeLargerThanOneReadIsListedPageByPage() {
        DataFixture f(DemoUser::Owner);
        addChildren(f, 1200);
        billEveryone(f, kPast, QStringLiteral("Tuition past"), QDate::currentDate().addDays(-20));
        // Each line made a second after the one before.
        f.server.store().exec(QStringLiteral("UPDATE fee_assignments SET created_at = printf('2025-03-01T%02d:%02d:%02d+00:00', "
                                             "rowid / 3600, (rowid / 60) % 60, rowid % 60) WHERE fee_id = ?"),
                              {kPast});
        const int lines = f.count(QStringLiteral("SELECT count(*) FROM fee_assignments WHERE fee_id = ?"), {kPast});
        QVERIFY(lines >= 1200);
        QStringList expected;
        for (const Json &r : f.rows(QStringLiteral("SELECT id FROM fee_assignments WHERE fee_id = ? "
                                                   "ORDER BY created_at DESC, id DESC"),
                                    {kPast}))
            expected << QString::fromStdString(r["id"].get<std::string>());
        f.server.setRequestBudget(standin::rest::RequestBudget{.maxRows = 1000});

        BillingRepository repo(*f.client, f.cache);
        QStringList got;
        int listed = 0; // lines of every fee, the next page's offset
        bool more = true;
        // Pages as large as the budget lets a read of lines with their details be.
        for (int pages = 0; more; ++pages) {
            QVERIFY(pages < 20);
            const InvoicePage page = run(repo.getFeeAssignmentPage(kSchool, InvoiceQuery{}, listed));
            QVERIFY(!page.fromCache);
            QVERIFY(!page.lines.isEmpty());
            listed += int(page.lines.size());
            for (const auto &line : page.lines)
                if (line.feeName == QLatin1String("Tuition past"))
                    got << line.id;
            more = page.more;
        }
        QCOMPARE(got, expected);

        const auto overdue = run(repo.getOverdueAssignments(kSchool));
        QVERIFY2(!overdue.failed, qPrintable(overdue.error));
        const auto past = std::count_if(overdue.value.cbegin(), overdue.value.cend(), [](const auto &line) {
            return line.feeName == QLatin1String("Tuition past");
        });
        QVERIFY(past > 400);
    }

    // A refusal that no smaller read cures, and any other refusal, reach the
    // caller: never a summary of what happened to be read.
    void aRefusalReachesTheCaller_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("maxReads");
        QTest::newRow("cancelled at every size") << 500 << "57014" << 20;
        QTest::newRow("not allowed") << 403 << "42501" << 1;
    }
    void aRefusalReachesTheCaller() {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(int, maxReads);
        DataFixture f(DemoUser::Owner);
        f.server.injectFault("GET", QStringLiteral("/rest/v1/fee_assignments"), refusal(status, qPrintable(code)));
        BillingRepository repo(*f.client, f.cache);
        try {
            run(repo.getBillingSummary(kSchool));
            QFAIL("the summary was answered");
        } catch (const BackendException &e) {
            QCOMPARE(e.code(), code);
        }
        const auto reads = f.requestsTo(QStringLiteral("fee_assignments"), "GET");
        QVERIFY(!reads.isEmpty());
        QVERIFY2(reads.size() <= maxReads, qPrintable(QString::number(reads.size())));
    }

    // A family of four children billed 300 fees over the years: 1,200
    // lines, one in ten cancelled. The family's list is its newest 200
    // lines that are not cancelled, newest first, with their details; no
    // read asks for more than 100 lines' details at once.
    void aFamilyOfManyYearsListsItsNewestLines() {
        DataFixture f(DemoUser::Owner);
        const QString family = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000fa");
        f.server.store().exec(QStringLiteral("INSERT INTO families (id, school_id, display_name) VALUES (?, ?, 'Long')"),
                              {family, kSchool});
        f.server.store().exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4) "
                           "INSERT INTO children (school_id, class_id, family_id, first_name, last_name, date_of_birth) "
                           "SELECT ?, ?, ?, 'Sibling', printf('%d', i), '2021-05-01' FROM n"),
            {kSchool, QString::fromLatin1(DataFixture::kButterflies), family});
        f.server.store().exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                           "INSERT INTO fees (school_id, name, due_date) SELECT ?, printf('Month %03d', i), "
                           "'2020-01-07' FROM n"),
            {kSchool});
        f.server.store().exec(
            QStringLiteral("INSERT INTO fee_assignments (fee_id, child_id, base_amount, discount_pct, final_amount, "
                           "status) SELECT fe.id, c.id, 500, 0, 500, 'pending' FROM fees fe, children c "
                           "WHERE fe.name LIKE 'Month %' AND c.family_id = ?"),
            {family});
        // Each line made a minute after the one before; one in ten cancelled.
        const int first = f.count(QStringLiteral("SELECT min(a.rowid) FROM fee_assignments a JOIN children c ON "
                                                 "c.id = a.child_id WHERE c.family_id = ?"),
                                  {family});
        f.server.store().exec(QStringLiteral("UPDATE fee_assignments SET created_at = printf('2024-01-01T%02d:%02d:00+00:00', "
                                             "(rowid - ?) / 60, (rowid - ?) % 60), status = CASE (rowid - ?) % 10 "
                                             "WHEN 7 THEN 'cancelled' ELSE status END WHERE child_id IN "
                                             "(SELECT id FROM children WHERE family_id = ?)"),
                              {first, first, first, family});
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM fee_assignments a JOIN children c ON c.id = a.child_id "
                                        "WHERE c.family_id = ? AND a.status != 'cancelled'"),
                         {family}),
                 1080);
        QStringList expected;
        for (const Json &r : f.rows(QStringLiteral("SELECT a.id FROM fee_assignments a JOIN children c ON c.id = a.child_id "
                                                   "WHERE c.family_id = ? AND a.status != 'cancelled' "
                                                   "ORDER BY a.created_at DESC LIMIT 200"),
                                    {family}))
            expected << QString::fromStdString(r["id"].get<std::string>());

        BillingRepository repo(*f.client, f.cache);
        const QList<FeeAssignmentWithDetails> lines = run(repo.getAssignmentsForFamily(family));
        QStringList got;
        for (const auto &line : lines) {
            got << line.id;
            QVERIFY(line.childFullName().startsWith(QStringLiteral("Sibling ")));
            QCOMPARE(line.familyDisplayName, std::optional<QString>(QStringLiteral("Long")));
            QVERIFY(line.feeName.startsWith(QStringLiteral("Month ")));
        }
        QCOMPARE(got, expected);
        for (const auto &r : f.requestsTo(QStringLiteral("fee_assignments"), "GET")) {
            const QString select = selectOf(r);
            if (!select.contains(QLatin1Char('(')))
                continue;
            const QString ids = QUrlQuery(r.query).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
            QVERIFY2(ids.startsWith(QStringLiteral("in.(")) && ids.count(QLatin1Char(',')) < 100, qPrintable(r.query));
        }
    }
};

QTEST_MAIN(TestBillingReadBudget)
#include "tst_billing_read_budget.moc"
