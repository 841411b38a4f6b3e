/*
 * Checks the billing arithmetic on plain values, with no backend, cache or clock: the current time
 * is passed in. Amounts are doubles in rand that have to agree to the cent, which the rounding,
 * payment and summary tests pin down. Invoice lines come from two calls in a fixed order:
 * rankSiblings places the children within their families, then planInvoiceLines picks those the
 * template covers and applies the discount rules. The helpers below build the inputs and turn
 * planned lines into short texts such as "b:900.00", so a table row can state a whole outcome.
 */
#include "data/repositories/billing_calculations.h"

#include <QTest>

using namespace kestrin::billing;
using Json = nlohmann::ordered_json;

// Qt Test columns need these types known to the meta-type system. The macro has to stand outside
// any namespace and before the first use; lists of these types then work as columns too.
Q_DECLARE_METATYPE(BillableChild)
Q_DECLARE_METATYPE(SiblingDiscountRule)
Q_DECLARE_METATYPE(FeeTemplate)
Q_DECLARE_METATYPE(BillingSummary)
Q_DECLARE_METATYPE(SummaryLine)

namespace {

// Goes through fromMap instead of setting fields, so the reading of birth dates is tested as well.
// A null family or born stays a JSON null.
BillableChild child(const char *id, const char *family, const char *born, const char *classId = "k1") {
    Json row{{"id", id}, {"class_id", classId}, {"family_id", nullptr}, {"date_of_birth", nullptr}};
    // A null pointer must not be turned into a JSON string, so the key is overwritten only when
    // there is a text.
    if (family)
        row["family_id"] = family;
    if (born)
        row["date_of_birth"] = born;
    return BillableChild::fromMap(row);
}

// Keeps the rules in the order given; the tests pass them from the highest rank down, so the code
// under test cannot count on rising ranks.
QList<SiblingDiscountRule> rules(std::initializer_list<std::pair<int, double>> list) {
    QList<SiblingDiscountRule> out;
    for (auto [rank, pct] : list)
        out.append({QString("r%1").arg(rank), rank, pct});
    return out;
}

// Without a classId the template covers children of any class.
FeeTemplate tmpl(double amount, bool sibling, std::optional<QString> classId = std::nullopt) {
    FeeTemplate t;
    t.id = "t1";
    t.name = "Tuition";
    t.baseAmount = amount;
    t.applySiblingDiscount = sibling;
    t.classId = classId;
    return t;
}

// "child:final" for each planned line, in order.
QStringList billed(const std::vector<BillingRow> &rows) {
    // Two decimals would hide leftover fractions of a cent; lineRowShape checks the raw number
    // instead.
    QStringList out;
    for (const auto &r : rows)
        out << QString("%1:%2").arg(QString::fromStdString(r["child_id"].get<std::string>()))
                   .arg(r["final_amount"].get<double>(), 0, 'f', 2);
    return out;
}

} // namespace

class TestBillingCalculations : public QObject {
    Q_OBJECT

private slots:
    void centsRoundHalfAwayFromZero_data() {
        QTest::addColumn<double>("rand");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("whole") << 1000.0 << qint64(100000);
        QTest::newRow("fraction of a cent down") << 1049.374 << qint64(104937);
        QTest::newRow("fraction of a cent up") << 1049.376 << qint64(104938);
        QTest::newRow("half a cent") << 0.005 << qint64(1);
        // As a double, 2.675 lies slightly below its decimal value, yet it has to count as a full
        // half cent and give 268.
        QTest::newRow("half a cent below binary") << 2.675 << qint64(268);
        // Halves go away from zero, so minus half a cent becomes -1 and not 0.
        QTest::newRow("negative half") << -0.005 << qint64(-1);
        QTest::newRow("third") << 1000.0 / 3 << qint64(33333);
    }
    void centsRoundHalfAwayFromZero() {
        QFETCH(double, rand);
        QFETCH(qint64, cents);
        QCOMPARE(toCents(rand), cents);
        QCOMPARE(roundToCents(rand), fromCents(cents));
    }

    void paymentStatus_data() {
        QTest::addColumn<QList<double>>("payments");
        QTest::addColumn<double>("finalAmount");
        QTest::addColumn<int>("status");
        QTest::newRow("full") << QList<double>{900} << 900.0 << int(FeeAssignmentStatus::Paid);
        QTest::newRow("half") << QList<double>{450} << 900.0 << int(FeeAssignmentStatus::Partial);
        QTest::newRow("half and half") << QList<double>{450, 450} << 900.0 << int(FeeAssignmentStatus::Paid);
        QTest::newRow("over") << QList<double>{1000} << 900.0 << int(FeeAssignmentStatus::Paid);
        // 89999 cents against 90000: a single missing cent keeps the line partial.
        QTest::newRow("a cent short") << QList<double>{899.99} << 900.0 << int(FeeAssignmentStatus::Partial);
        // The user sees 1049.376 as 1049.38 and pays that; both are 104938 cents, so the line is
        // paid.
        QTest::newRow("shown amount of a line with fractions")
            << QList<double>{1049.38} << 1049.376 << int(FeeAssignmentStatus::Paid);
        // In doubles 0.1 + 0.2 is not exactly 0.3, but in whole cents both sides are 30.
        QTest::newRow("thirds that sum a hair short")
            << QList<double>{0.1, 0.2} << 0.3 << int(FeeAssignmentStatus::Paid);
    }
    void paymentStatus() {
        QFETCH(QList<double>, payments);
        QFETCH(double, finalAmount);
        QFETCH(int, status);
        QCOMPARE(int(statusAfterPayments(payments, finalAmount)), status);
    }

    // A SummaryLine holds an id, final amount, status and due time. The expected summary lists the
    // total outstanding, the overdue amount, the overdue count and the pending count. Overdue
    // lines count in the total but not as pending.
    void summary_data() {
        const QDateTime now(QDate(2025, 3, 10), QTime(12, 0));
        const auto yesterday = std::optional(QDateTime(QDate(2025, 3, 9), QTime(0, 0)));
        const auto today = std::optional(QDateTime(QDate(2025, 3, 10), QTime(0, 0)));
        const auto ahead = std::optional(QDateTime(QDate(2025, 4, 7), QTime(0, 0)));
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QList<SummaryLine>>("lines");
        QTest::addColumn<BillingSummary>("expected");
        QTest::newRow("none") << now << QList<SummaryLine>{} << BillingSummary{};
        QTest::newRow("pending due yesterday is overdue")
            << now << QList<SummaryLine>{{"a", 500, "pending", yesterday}} << BillingSummary{500, 500, 1, 0};
        // The due time is midnight and now is noon of the same day, so the line is already late.
        QTest::newRow("due today is overdue")
            << now << QList<SummaryLine>{{"a", 500, "pending", today}} << BillingSummary{500, 500, 1, 0};
        QTest::newRow("paid due yesterday is skipped")
            << now << QList<SummaryLine>{{"a", 500, "paid", yesterday}} << BillingSummary{};
        // A stored overdue status wins over a due date still to come.
        QTest::newRow("stored overdue ahead is overdue")
            << now << QList<SummaryLine>{{"a", 500, "overdue", ahead}} << BillingSummary{500, 500, 1, 0};
        // A line without a due date cannot become late by date, so it counts as pending: 500 +
        // 250.5 = 750.5.
        QTest::newRow("pending ahead and without due date")
            << now
            << QList<SummaryLine>{{"a", 500, "pending", ahead}, {"b", 250.5, "partial", std::nullopt}}
            << BillingSummary{750.5, 0, 0, 2};
        // Payments are not deducted: a partly paid line counts whole.
        QTest::newRow("partial lines count their whole final amount")
            << now
            << QList<SummaryLine>{{"a", 1000, "partial", ahead}, {"b", 900, "partial", yesterday},
                                  {"c", 100, "pending", ahead}}
            << BillingSummary{2000, 900, 1, 2};
        // A status outside the known open ones adds nothing to the total or to either count.
        QTest::newRow("unknown status ahead skipped")
            << now << QList<SummaryLine>{{"a", 100, "refunded", ahead}} << BillingSummary{};
        QTest::newRow("sums in cents")
            << now << QList<SummaryLine>{{"a", 0.1, "pending", ahead}, {"b", 0.2, "pending", ahead}}
            << BillingSummary{0.3, 0, 0, 2};
    }
    void summary() {
        QFETCH(QDateTime, now);
        QFETCH(QList<SummaryLine>, lines);
        QFETCH(BillingSummary, expected);
        const auto s = summarize(lines, now);
        QCOMPARE(s.totalOutstanding, expected.totalOutstanding);
        QCOMPARE(s.overdueAmount, expected.overdueAmount);
        QCOMPARE(s.overdueCount, expected.overdueCount);
        QCOMPARE(s.pendingCount, expected.pendingCount);
    }

    void overdueFilterAndSort() {
        const QDateTime now(QDate(2025, 3, 10), QTime(8, 0));
        // Sets just the id and the due date, which is what the filter and the order are tested on.
        auto line = [](const char *id, QDate due) {
            FeeAssignmentWithDetails a;
            a.id = id;
            a.dueDate = QDateTime(due, QTime(0, 0));
            return a;
        };
        const auto out = overdueOnly({line("ahead", QDate(2025, 3, 11)), line("feb-b", QDate(2025, 2, 7)),
                                      line("today", QDate(2025, 3, 10)), line("jan", QDate(2025, 1, 7)),
                                      line("feb-a", QDate(2025, 2, 7))},
                                     now);
        QStringList ids;
        for (const auto &a : out)
            ids << a.id;
        // Earliest due first, with tomorrow's line dropped. feb-b and feb-a share a due date and
        // keep their input order, so the sort has to be stable. The extra parentheses keep the
        // macro from splitting the list at its commas.
        QCOMPARE(ids, (QStringList{"jan", "feb-b", "feb-a", "today"}));
    }

    void periods_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("name");
        QTest::newRow("March") << QDate(2025, 3, 19) << QDate(2025, 3, 1) << QDate(2025, 3, 31)
                               << "Tuition — March 2025";
        QTest::newRow("leap February") << QDate(2024, 2, 29) << QDate(2024, 2, 1) << QDate(2024, 2, 29)
                                       << "Tuition — February 2024";
        QTest::newRow("February") << QDate(2025, 2, 1) << QDate(2025, 2, 1) << QDate(2025, 2, 28)
                                  << "Tuition — February 2025";
        // The last month, where stepping to the next month to find the end would cross into a new
        // year.
        QTest::newRow("December") << QDate(2025, 12, 5) << QDate(2025, 12, 1) << QDate(2025, 12, 31)
                                  << "Tuition — December 2025";
    }
    void periods() {
        QFETCH(QDate, day);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, name);
        QCOMPARE(periodStart(day), start);
        QCOMPARE(periodEnd(day), end);
        QCOMPARE(monthlyFeeName("Tuition", day), name);
        // "Tuition " fills positions 0 to 7, so position 8 is the dash. Checking its code point
        // shows that the literal was read as a long dash and not as garbled bytes.
        QCOMPARE(name.at(8), QChar(0x2014));
    }

    // What each child is billed for one fee, per family and rule set.
    void generationScenarios_data() {
        QTest::addColumn<QList<BillableChild>>("children");
        QTest::addColumn<QList<SiblingDiscountRule>>("ruleSet");
        QTest::addColumn<FeeTemplate>("feeTemplate");
        QTest::addColumn<QStringList>("expected");
        const auto ladder = rules({{3, 20}, {2, 10}, {1, 0}});
        // The children come as d, b, a, c and are billed oldest first. Position 1 pays in full, 2
        // gets 10 percent off and 3 gets 20; d is fourth and, with no rule of its own, takes the
        // rule for rank 3.
        QTest::newRow("rank table, youngest first in the answer")
            << QList{child("d", "F", "2022-05-01"), child("b", "F", "2020-05-01"),
                           child("a", "F", "2019-05-01"), child("c", "F", "2021-05-01")}
            << ladder << tmpl(1000, true)
            << QStringList{"a:1000.00", "b:900.00", "c:800.00", "d:800.00"};
        // Position 1 has no rule at or below it and pays in full; position 3 falls back to the
        // rule for rank 2.
        QTest::newRow("only a rank 2 rule")
            << QList{child("a", "F", "2019-01-01"), child("b", "F", "2020-01-01"),
                           child("c", "F", "2021-01-01")}
            << rules({{2, 10}}) << tmpl(1000, true) << QStringList{"a:1000.00", "b:900.00", "c:900.00"};
        // Positions are given before the class filter. The sibling in the other class gets no line
        // but still makes "young" second in the family, hence 900.
        QTest::newRow("class template keeps family positions")
            << QList{child("old", "F", "2019-01-01", "big"), child("young", "F", "2021-01-01", "small"),
                           child("other", "G", "2021-06-01", "small")}
            << ladder << tmpl(1000, true, QString("small")) << QStringList{"young:900.00", "other:1000.00"};
        // A missing family is not a shared one: grouped together, y and z would wrongly get a
        // discount.
        QTest::newRow("children without a family are ranked alone")
            << QList{child("x", nullptr, "2019-01-01"), child("y", nullptr, "2020-01-01"),
                           child("z", nullptr, "2021-01-01")}
            << ladder << tmpl(1000, true) << QStringList{"x:1000.00", "y:1000.00", "z:1000.00"};
        // Counting as born in 2000 makes such a child the eldest here, so it pays in full and the
        // sibling with a known date gets the discount.
        QTest::newRow("missing or unreadable birth date counts as 2000")
            << QList{child("born2018", "F", "2018-01-01"), child("unknown", "F", nullptr),
                           child("garbled", "G", "soon"), child("born2019", "G", "2019-01-01")}
            << ladder << tmpl(1000, true)
            << QStringList{"unknown:1000.00", "born2018:900.00", "garbled:1000.00", "born2019:900.00"};
        // g2 comes first in the input, so family G is billed before F, though within G the elder
        // g1 leads.
        QTest::newRow("families in the order their first child comes")
            << QList{child("g2", "G", "2021-01-01"), child("f1", "F", "2019-01-01"),
                           child("g1", "G", "2018-01-01")}
            << ladder << tmpl(1000, true) << QStringList{"g1:1000.00", "g2:900.00", "f1:1000.00"};
        QTest::newRow("no rules") << QList{child("a", "F", "2019-01-01"), child("b", "F", "2020-01-01")}
                                  << QList<SiblingDiscountRule>{} << tmpl(1000, true)
                                  << QStringList{"a:1000.00", "b:1000.00"};
        // The same ladder as above has no effect once the template switches the discount off.
        QTest::newRow("template without sibling discount")
            << QList{child("a", "F", "2019-01-01"), child("b", "F", "2020-01-01")} << ladder
            << tmpl(1000, false) << QStringList{"a:1000.00", "b:1000.00"};
        // 1234.56 less 15 percent is 1049.376, which is billed as 1049.38.
        QTest::newRow("final amount to the cent")
            << QList{child("a", "F", "2019-01-01"), child("b", "F", "2020-01-01")} << rules({{2, 15}})
            << tmpl(1234.56, true) << QStringList{"a:1234.56", "b:1049.38"};
        QTest::newRow("no children") << QList<BillableChild>{} << ladder << tmpl(1000, true) << QStringList{};
    }
    void generationScenarios() {
        QFETCH(QList<BillableChild>, children);
        QFETCH(QList<SiblingDiscountRule>, ruleSet);
        QFETCH(FeeTemplate, feeTemplate);
        QFETCH(QStringList, expected);
        // rankSiblings must see the children of every class; filtering them first would change the
        // positions.
        const auto rows = planInvoiceLines("fee1", feeTemplate, rankSiblings(children), ruleSet);
        QCOMPARE(billed(rows), expected);
        for (const auto &r : rows) {
            QVERIFY(r["fee_id"] == "fee1");
            QVERIFY(r["status"] == "pending");
        }
    }

    void lineRowShape() {
        // The base has a fraction of a cent on purpose: 1234.567 is written as 1234.57, and the
        // final amount also comes out in whole cents.
        const auto rows = planInvoiceLines("fee1", tmpl(1234.567, true), rankSiblings({child("a", "F", "2019-01-01"),
                                                                                        child("b", "F", "2020-01-01")}),
                                           rules({{2, 15}}));
        // Has to hold before rows[1] is read below.
        QCOMPARE(rows.size(), size_t(2));
        // Compares the dumped text, so the key order and the form of the numbers, such as 15.0,
        // are fixed along with the values.
        QCOMPARE(QString::fromStdString(rows[1].dump()),
                 QString(R"({"fee_id":"fee1","child_id":"b","base_amount":1234.57,"discount_pct":15.0,)"
                         R"("final_amount":1049.38,"status":"pending"})"));
    }

    // Position 9 has no rule of its own and takes the one for rank 3, the greatest not above it.
    // Position 1 lies below both rules and gets 0.
    void discountPicksGreatestRankNotAbovePosition_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("pct");
        QTest::newRow("1") << 1 << 0.0;
        QTest::newRow("2") << 2 << 10.0;
        QTest::newRow("3") << 3 << 25.0;
        QTest::newRow("9") << 9 << 25.0;
    }
    void discountPicksGreatestRankNotAbovePosition() {
        QFETCH(int, position);
        QFETCH(double, pct);
        QCOMPARE(siblingDiscountPct(position, rules({{3, 25}, {2, 10}})), pct);
    }
};

// Runs the tests on an application object without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestBillingCalculations)
#include "tst_billing_calculations.moc"
