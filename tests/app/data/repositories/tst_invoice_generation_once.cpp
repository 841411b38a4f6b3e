// A month's invoices bill each child once, however the generation goes: run
// again after an answer was lost (the backend had written the fee or its
// lines), or run twice at the same moment (two machines). The backend keeps
// one fee per school, template and month and one line per fee and child, and
// the generation's inserts leave existing rows as they are.
#include "data_fixture.h"

#include "data/repositories/billing_repository.h"
#include "test_waits.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::billing;
using namespace kestrin::testing;

namespace {

const QString kTuition = QStringLiteral("5c4f2a10-0000-4000-8000-000000000101");

QList<FeeTemplate> tuitionOnly(BillingRepository &repo) {
    QList<FeeTemplate> out;
    for (const FeeTemplate &t : run(repo.getFeeTemplates(QString::fromLatin1(DataFixture::kSchool))).value)
        if (t.id == kTuition)
            out << t;
    return out;
}

// The fees of this month's tuition, and the lines per child under them.
struct Billed {
    int fees = 0;
    int lines = 0;
    int childrenBilledTwice = 0;
};

Billed billedThisMonth(DataFixture &f) {
    const QString start = QDate::currentDate().addDays(1 - QDate::currentDate().day()).toString(Qt::ISODate);
    Billed b;
    b.fees = f.count("SELECT count(*) AS n FROM fees WHERE template_id = ? AND billing_period_start = ?",
                     {kTuition, start});
    b.lines = f.count("SELECT count(*) AS n FROM fee_assignments a JOIN fees f ON f.id = a.fee_id "
                      "WHERE f.template_id = ? AND f.billing_period_start = ?",
                      {kTuition, start});
    b.childrenBilledTwice = f.count("SELECT count(*) AS n FROM (SELECT a.child_id FROM fee_assignments a "
                                    "JOIN fees f ON f.id = a.fee_id WHERE f.template_id = ? "
                                    "AND f.billing_period_start = ? GROUP BY a.child_id HAVING count(*) > 1)",
                                    {kTuition, start});
    return b;
}

} // namespace

class TestInvoiceGenerationOnce : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("QT_LOGGING_RULES", "kestrin.*.debug=false"); }

    // The fee, or its lines, were written but the answer never came back.
    void rerunAfterALostAnswer_data() {
        QTest::addColumn<QString>("lost");
        QTest::newRow("the fee's answer") << "fees";
        QTest::newRow("the lines' answer") << "fee_assignments";
    }
    void rerunAfterALostAnswer() {
        QFETCH(QString, lost);
        DataFixture f(DemoUser::Owner);
        BillingRepository repo(*f.client, f.cache);
        const auto templates = tuitionOnly(repo);
        QCOMPARE(templates.size(), qsizetype(1));
        const QDate month = QDate::currentDate();

        f.server.injectFault("POST", "/rest/v1/" + lost, standin::Fault{.times = 1, .loseAnswer = true});
        try {
            run(repo.generateInvoices(month, month, QString::fromLatin1(DataFixture::kSchool), templates));
        } catch (const BackendException &) {
            // The user sees the failure and runs the generation again.
        }
        run(repo.generateInvoices(month, month, QString::fromLatin1(DataFixture::kSchool), templates));
        run(repo.generateInvoices(month, month, QString::fromLatin1(DataFixture::kSchool), templates));

        const Billed b = billedThisMonth(f);
        QCOMPARE(b.fees, 1);
        QCOMPARE(b.lines, 14); // the school's 14 children, once each
        QCOMPARE(b.childrenBilledTwice, 0);
    }

    // Both runs find no fee and go on to write one.
    void twoRunsAtOnce() {
        DataFixture f(DemoUser::Owner);
        BillingRepository first(*f.client, f.cache);
        BillingRepository second(*f.client, f.cache);
        const auto templates = tuitionOnly(first);
        const QDate month = QDate::currentDate();
        const QString school = QString::fromLatin1(DataFixture::kSchool);

        // The existence checks are answered late, so that both pass before either writes.
        f.server.injectFault("GET", "/rest/v1/fees", standin::Fault{.delayMs = 300, .times = 2});
        std::optional<int> a, b;
        std::exception_ptr errorA, errorB;
        whenDone<int>(first.generateInvoices(month, month, school, templates), [&](int n) { a = n; },
                      [&](std::exception_ptr e) { errorA = e; });
        whenDone<int>(second.generateInvoices(month, month, school, templates), [&](int n) { b = n; },
                      [&](std::exception_ptr e) { errorB = e; });
        KESTRIN_TRY_VERIFY((a || errorA) && (b || errorB));
        QVERIFY2(!errorA, qPrintable(errorMessage(errorA)));
        QVERIFY2(!errorB, qPrintable(errorMessage(errorB)));
        QCOMPARE(*a + *b, 14); // the lines made, counted once between them

        const Billed billed = billedThisMonth(f);
        QCOMPARE(billed.fees, 1);
        QCOMPARE(billed.lines, 14);
        QCOMPARE(billed.childrenBilledTwice, 0);
    }

    // The backend itself refuses a second fee of a month or a second line of a child.
    void theBackendKeepsOneFeePerMonthAndOneLinePerChild() {
        DataFixture f(DemoUser::Owner);
        const QString fee = QStringLiteral("5c4f2a10-0000-4000-8000-000000000301"); // last month's tuition
        const auto existing = f.rows("SELECT school_id, template_id, billing_period_start FROM fees WHERE id = ?", {fee});
        QCOMPARE(existing.size(), 1);
        auto insertFee = f.client->from(QStringLiteral("fees"));
        Json again = existing.first();
        again["name"] = "Tuition again";
        again["due_date"] = existing.first()["billing_period_start"];
        insertFee.insert(again);
        try {
            run(insertFee.execute());
            QFAIL("a second fee of the month was taken");
        } catch (const PostgrestException &e) {
            QCOMPARE(e.code(), QStringLiteral("23505"));
        }
        auto insertLine = f.client->from(QStringLiteral("fee_assignments"));
        insertLine.insert(Json{{"fee_id", fee.toStdString()},
                               {"child_id", "5c4f2a10-0000-4000-8000-0000000000d1"},
                               {"base_amount", 3500},
                               {"final_amount", 3500}});
        try {
            run(insertLine.execute());
            QFAIL("a second line of the child was taken");
        } catch (const PostgrestException &e) {
            QCOMPARE(e.code(), QStringLiteral("23505"));
        }
    }
};

QTEST_GUILESS_MAIN(TestInvoiceGenerationOnce)
#include "tst_invoice_generation_once.moc"
