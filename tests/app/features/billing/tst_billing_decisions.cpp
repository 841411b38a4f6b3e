// The decisions of the billing screens: the money format, the labels of
// statuses and methods in both languages, the hub's sections and badges,
// the invoice search, the buttons by role and status, the discount and
// balance lines, the payment amount, and the age bands of overdue accounts.
#include "features/billing/billing_decisions.h"
#include "features/billing/invoice_detail_view_model.h"
#include "features/billing/invoices_view_model.h"
#include "features/billing/overdue_view_model.h"
#include "l10n/app_localizations.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::billing;

namespace {

// Thousands separator in the expected amounts, U+00A0. In a failure message it looks like an
// ordinary space, but the two compare unequal, so expected strings must be built with this
// constant or the escape.
const QString nbsp = QString(QChar(0x00A0));

// Builds an invoice line with a base and final amount of 1000, due at midnight on 7 March 2025.
// Several tests rely on these defaults, such as the "Due 7 Mar 2025" text and the overdue total,
// and overwrite single fields where they need something else.
FeeAssignmentWithDetails line(const QString &id, const QString &first, const QString &last,
                              std::optional<QString> family, const QString &fee,
                              FeeAssignmentStatus status = FeeAssignmentStatus::Pending) {
    FeeAssignmentWithDetails l;
    l.id = id;
    l.childFirstName = first;
    l.childLastName = last;
    l.familyDisplayName = std::move(family);
    l.feeName = fee;
    l.status = status;
    l.finalAmount = 1000;
    l.baseAmount = 1000;
    l.dueDate = QDateTime(QDate(2025, 3, 7), QTime(0, 0));
    return l;
}

// Builds a payment whose id is its amount as text, so equal amounts share an id: the payments
// 33.33, 33.33 and 33.34 have only two ids between them. A balance that dropped repeated ids would
// count 66.67 instead of 100. The time 14:05 is what the payment tile test expects to read.
Payment payment(double amount) {
    Payment p;
    p.id = QString::number(amount);
    p.amount = amount;
    p.paidAt = QDateTime(QDate(2025, 3, 7), QTime(14, 5));
    return p;
}

// Installs a language's catalogue for the life of the object; skips the test
// when the catalogue does not hold `probe` of the billing texts yet.
class Language {
public:
    // Takes ownership of the catalogue, which must not be null. The application keeps only a
    // pointer to the translator, so the catalogue has to outlive the installation. The unique_ptr
    // member also makes the object non-copyable, so one object stands for one installation.
    explicit Language(std::unique_ptr<AppLocalizations> l10n) : m_l10n(std::move(l10n)) {
        QCoreApplication::installTranslator(m_l10n->translator());
    }
    // The destructor body runs before the members are destroyed, so the translator is taken out of
    // the application while it still exists. This also happens when a failed check or a skip
    // returns early, which keeps a language from leaking into the next test.
    ~Language() { QCoreApplication::removeTranslator(m_l10n->translator()); }
    // Asks the owned catalogue directly instead of going through the installed translators. It
    // only answers: the calling test does the skipping, because QSKIP returns from the function it
    // stands in.
    bool holds(const char *source, const QString &expected) const {
        return m_l10n->text("Billing", source) == expected;
    }

private:
    std::unique_ptr<AppLocalizations> m_l10n;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data fills the table
// for the slot of the same name, which then runs once per row. Columns are fetched by name and
// type, so a changed column must be changed in both. Tests that install no Language expect the
// English texts.
class TestBillingDecisions : public QObject {
    Q_OBJECT

private slots:
    void formatCurrency_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("groups with a no-break space") << 1234.5 << "R1" + nbsp + "234,50";
        QTest::newRow("zero") << 0.0 << "R0,00";
        QTest::newRow("ten cents") << 0.1 << "R0,10";
        // 99999.9 cents round to 100000, which is R1 000,00. Rounding has to come before the split
        // into rands and cents and before the grouping, or the carry would be lost.
        QTest::newRow("rounds up into the next rand") << 999.999 << "R1" + nbsp + "000,00";
        QTest::newRow("a half cent goes up") << 0.125 << "R0,13";
        // The double nearest to 2.675 lies slightly below it, so rounding its exact value would
        // give 2,67. Multiplied by 100 in double arithmetic it becomes 267.5, and that half goes
        // up to 268 cents.
        QTest::newRow("a half cent binary leaves below the half") << 2.675 << "R2,68";
        // The counterpart of the rows above: 12.49 cents must stay 12, so a tolerance added to
        // catch halves may not be wide enough to lift this one.
        QTest::newRow("just under a half stays") << 0.1249 << "R0,12";
        QTest::newRow("twelve thousand") << 12000.0 << "R12" + nbsp + "000,00";
        QTest::newRow("millions") << 1500000.0 << "R1" + nbsp + "500" + nbsp + "000,00";
        QTest::newRow("three digits, no group") << 999.0 << "R999,00";
        QTest::newRow("negative") << -1234.5 << "-R1" + nbsp + "234,50";
        // Halves round away from zero on both sides: -12.5 cents become -13, not -12.
        QTest::newRow("negative half") << -0.125 << "-R0,13";
        // -0.1 cents round to 0, so the sign has to be chosen after rounding; taken from the raw
        // amount it would give "-R0,00".
        QTest::newRow("a negative that rounds to nothing") << -0.001 << "R0,00";
    }
    void formatCurrency() {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(billing::formatCurrency(amount), expected);
    }

    // The separators belong to the money format and not to the language, so installing the
    // Afrikaans catalogue must leave the text as it is.
    void formatCurrencyIsTheSameInAfrikaans() {
        Language af(std::make_unique<AppLocalizationsAf>());
        QCOMPARE(billing::formatCurrency(1234.5), "R1" + nbsp + "234,50");
    }

    void labels_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("statuses"); // pending, paid, partial, overdue, cancelled
        QTest::addColumn<QStringList>("methods");  // cash, eft, payfast, other
        QTest::newRow("en") << "en" << QStringList{"Pending", "Paid", "Partial", "Overdue", "Cancelled"}
                            << QStringList{"Cash", "EFT", "PayFast", "Other"};
        QTest::newRow("af") << "af" << QStringList{"Hangend", "Betaal", "Gedeeltelik", "Agterstallig", "Gekanselleer"}
                            << QStringList{"Kontant", "EFT", "PayFast", "Ander"};
    }
    void labels() {
        QFETCH(QString, language);
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, methods);
        Language l(lookupAppLocalizations(language));
        // Only the Afrikaans row is probed, with a single text standing for the whole set. The
        // English row runs without a probe.
        if (language == "af" && !l.holds("Pending", "Hangend"))
            QSKIP("the Afrikaans catalogue does not hold the billing texts yet");
        // Expected labels are matched by position, so the lists in the data must follow the order
        // of allFeeAssignmentStatuses(). A new status needs a label in both rows, or statuses[i]
        // is read past its end.
        const QList<FeeAssignmentStatus> all = allFeeAssignmentStatuses();
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(localizedStatus(all[i]), statuses[i]);
        // The methods are listed by hand, so a new payment method is not covered until it is added
        // here and to both data rows.
        const QList<PaymentMethod> allMethods{PaymentMethod::Cash, PaymentMethod::Eft, PaymentMethod::Payfast,
                                              PaymentMethod::Other};
        for (int i = 0; i < allMethods.size(); ++i)
            QCOMPARE(localizedPaymentMethod(allMethods[i]), methods[i]);
    }

    // QColor built from a number ignores the alpha byte and is opaque, so the leading FF has no
    // effect on the expected side. The colour returned by statusAccent must still be opaque to
    // compare equal.
    void statusColours() {
        QCOMPARE(statusAccent(FeeAssignmentStatus::Pending), QColor(0xFFA5D4DCu));
        QCOMPARE(statusAccent(FeeAssignmentStatus::Paid), QColor(0xFF9DC49Cu));
        QCOMPARE(statusAccent(FeeAssignmentStatus::Partial), QColor(0xFFF5C430u));
        QCOMPARE(statusAccent(FeeAssignmentStatus::Overdue), QColor(0xFFE79A9Au));
        QCOMPARE(statusAccent(FeeAssignmentStatus::Cancelled), QColor(0xFF9E9E9Eu));
    }

    void accountPlurals_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("overdue");
        // Zero takes the plural form in English; only a count of 1 takes the singular.
        QTest::newRow("en 0") << "en" << 0 << "0 accounts" << "0 overdue accounts";
        QTest::newRow("en 1") << "en" << 1 << "1 account" << "1 overdue account";
        QTest::newRow("en 2") << "en" << 2 << "2 accounts" << "2 overdue accounts";
        QTest::newRow("af 1") << "af" << 1 << "1 rekening" << "1 agterstallige rekening";
        QTest::newRow("af 2") << "af" << 2 << "2 rekeninge" << "2 agterstallige rekeninge";
    }
    void accountPlurals() {
        QFETCH(QString, language);
        QFETCH(int, count);
        QFETCH(QString, card);
        QFETCH(QString, overdue);
        Language l(lookupAppLocalizations(language));
        // Without a plural entry, translate() puts the number into the source text, and "1
        // accounts" comes back. The probe uses 1 whatever the row's count is, because for 2 the
        // English result would look the same with or without the entry. English needs the
        // catalogue too, as its singular exists only there.
        if (QCoreApplication::translate("Billing", "%n accounts", nullptr, 1) == QLatin1String("1 accounts"))
            QSKIP("the catalogues do not hold the billing plurals yet");
        QCOMPARE(accountsText(count), card);
        QCOMPARE(overdueAccountsText(count), overdue);
    }

    // --- The hub -----------------------------------------------------------------------

    void hubSectionsByRole_data() {
        QTest::addColumn<int>("role"); // -1: none
        QTest::addColumn<bool>("actions");
        QTest::addColumn<bool>("overdueTile");
        QTest::addColumn<bool>("feeStructure");
        QTest::newRow("super admin") << int(KestrinRole::SuperAdmin) << true << true << true;
        // An admin differs from a super admin in one section only: the fee structure stays hidden.
        QTest::newRow("admin") << int(KestrinRole::Admin) << true << true << false;
        QTest::newRow("headmaster") << int(KestrinRole::Headmaster) << false << false << false;
        QTest::newRow("teacher") << int(KestrinRole::Teacher) << false << false << false;
        QTest::newRow("relief teacher") << int(KestrinRole::TempTeacher) << false << false << false;
        QTest::newRow("no role") << -1 << false << false << false;
    }
    void hubSectionsByRole() {
        QFETCH(int, role);
        QFETCH(bool, actions);
        QFETCH(bool, overdueTile);
        QFETCH(bool, feeStructure);
        // The table holds the role as a plain int, with -1 for a user who has none, and it is
        // turned into an optional here. The sections are then derived from the rights, not from
        // the role itself.
        const auto rights = billingRightsOf(role < 0 ? std::nullopt : std::optional(KestrinRole(role)));
        const HubSections s = hubSections(rights);
        QCOMPARE(s.actions, actions);
        // The invoices tile is expected for every row, even without a role, so it has no column of
        // its own.
        QVERIFY(s.invoicesTile);
        QCOMPARE(s.overdueTile, overdueTile);
        QCOMPARE(s.feeStructure, feeStructure);
    }

    void badges_data() {
        QTest::addColumn<int>("loaded"); // -1: not loaded
        QTest::addColumn<int>("shown");  // 0: no badge
        QTest::newRow("not loaded") << -1 << 0;
        QTest::newRow("none overdue") << 0 << 0;
        QTest::newRow("three") << 3 << 3;
    }
    void badges() {
        QFETCH(int, loaded);
        QFETCH(int, shown);
        const auto count = badgeCount(loaded < 0 ? std::nullopt : std::optional(loaded));
        // An absent badge reads as 0 here, which is how the table marks "no badge". A count that
        // is not loaded and a loaded count of zero thus share one expectation.
        QCOMPARE(count.value_or(0), shown);
    }

    // --- Invoices ----------------------------------------------------------------------

    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty keeps all") << "" << QStringList{"a", "b", "c"};
        QTest::newRow("part of a last name") << "naid" << QStringList{"a"};
        QTest::newRow("capitals as lower case") << "NAID" << QStringList{"a"};
        // The text occurs in both the last name and the family of "b", yet the line may be listed
        // only once.
        QTest::newRow("a family") << "khumalo" << QStringList{"b"};
        QTest::newRow("a fee") << "meals" << QStringList{"c"};
        QTest::newRow("first and last name as one string") << "zara naidoo" << QStringList{"a"};
        QTest::newRow("spaces are kept") << " naidoo" << QStringList{"a"};
        // Nothing follows the last name inside the joined name, so the trailing blank prevents a
        // match. Trimming the query would find "a", and so would searching one long string in
        // which the fee follows the name after a space.
        QTest::newRow("trailing blank kept, no match") << "naidoo " << QStringList{};
        QTest::newRow("matches nothing") << "xyz" << QStringList{};
        QTest::newRow("a family absent matches nothing") << "brien" << QStringList{};
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(QStringList, ids);
        const QList<FeeAssignmentWithDetails> lines{
            line("a", "Zara", "Naidoo", std::nullopt, "Tuition — March 2025"),
            line("b", "Naledi", "Khumalo", QString("Khumalo-Dlamini"), "Tuition — March 2025"),
            line("c", "Pieter", "van Wyk", QString("Van Wyk"), "Meals — March 2025"),
        };
        // The ids are compared as a list, so the search must also keep the order of its input.
        QStringList found;
        for (const auto &l : searchInvoices(lines, searchQuery(typed)))
            found << l.id;
        QCOMPARE(found, ids);
    }

    void invoiceTile() {
        auto withFamily = line("b", "Naledi", "Khumalo", QString("Khumalo-Dlamini"), "Tuition");
        QCOMPARE(invoiceDueLine(withFamily), QStringLiteral("Khumalo-Dlamini · Due 7 Mar 2025"));
        const auto alone = line("a", "Zara", "Naidoo", std::nullopt, "Tuition", FeeAssignmentStatus::Cancelled);
        // Without a family the separator disappears together with the name, so the line starts at
        // "Due".
        QCOMPARE(invoiceDueLine(alone), QStringLiteral("Due 7 Mar 2025"));
        const InvoiceRow row = invoiceRow(alone);
        QCOMPARE(row.iconName, QStringLiteral("receipt"));
        QCOMPARE(row.statusLabel, QStringLiteral("Cancelled"));
        QCOMPARE(row.statusAccent, QColor(0xFF9E9E9Eu));
        QVERIFY(!row.amountAccented);
        QCOMPARE(invoiceRow(line("p", "A", "B", std::nullopt, "F", FeeAssignmentStatus::Paid)).amountColour,
                 QColor(0xFF9DC49Cu));
        QCOMPARE(invoiceRow(line("o", "A", "B", std::nullopt, "F", FeeAssignmentStatus::Overdue)).iconName,
                 QStringLiteral("warning"));
    }

    void filterPills() {
        const auto pills = invoiceFilterPills(FeeAssignmentStatus::Overdue);
        QStringList keys;
        QStringList selected;
        for (const auto &p : pills) {
            keys << p.key;
            if (p.selected)
                selected << p.key;
        }
        // The extra parentheses are needed because QCOMPARE is a macro and would split the braced
        // list at its commas. The expected order is that of the pills, which differs from the
        // order of the statuses in the label test, and cancelled invoices have no pill.
        QCOMPARE(keys, (QStringList{"all", "pending", "overdue", "partial", "paid"}));
        QCOMPARE(selected, QStringList{"overdue"});
        // No filter is a choice of its own: it selects the first pill, "all".
        QCOMPARE(invoiceFilterPills(std::nullopt).first().selected, true);
    }

    // Sets optional fields that line() leaves alone, so that a field forgotten on either side of
    // the conversion shows up as a difference. The discount of 12.5 would also reveal a conversion
    // that dropped the fraction.
    void recordTravelsWithTheNavigation() {
        auto l = line("b", "Naledi", "Khumalo", QString("Khumalo-Dlamini"), "Tuition", FeeAssignmentStatus::Partial);
        l.className = "Little Lions";
        l.billingPeriodStart = QDateTime(QDate(2025, 3, 1), QTime(0, 0));
        l.discountPct = 12.5;
        QCOMPARE(invoiceFromVariant(invoiceToVariant(l)), std::optional(l));
        // An empty map must give no record rather than one with default values.
        QVERIFY(!invoiceFromVariant(QVariantMap{}));
    }

    // --- Invoice detail ----------------------------------------------------------------

    void buttonsByRoleAndStatus_data() {
        QTest::addColumn<int>("role"); // -1: none
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("cancel");
        const QList<std::pair<int, const char *>> roles{{int(KestrinRole::SuperAdmin), "super admin"},
                                                        {int(KestrinRole::Admin), "admin"},
                                                        {int(KestrinRole::Headmaster), "headmaster"},
                                                        {int(KestrinRole::Teacher), "teacher"},
                                                        {-1, "no role"}};
        for (const auto &[role, name] : roles) {
            // The expected rights are spelled out here instead of being taken from
            // billingRightsOf, since the test would otherwise compare that function with itself.
            const bool manages = role == int(KestrinRole::SuperAdmin) || role == int(KestrinRole::Admin);
            for (FeeAssignmentStatus s : allFeeAssignmentStatuses()) {
                const bool open = s != FeeAssignmentStatus::Paid && s != FeeAssignmentStatus::Cancelled;
                // Adds one row for each pair of role and status. For an admin and an overdue
                // invoice, manages and open are both true, so recording is allowed, but cancelling
                // is not, because the status is not pending.
                QTest::addRow("%s, %s", name, qPrintable(storedText(s)))
                    << role << int(s) << (manages && open) << (manages && s == FeeAssignmentStatus::Pending);
            }
        }
    }
    void buttonsByRoleAndStatus() {
        QFETCH(int, role);
        QFETCH(int, status);
        QFETCH(bool, record);
        QFETCH(bool, cancel);
        const auto rights = billingRightsOf(role < 0 ? std::nullopt : std::optional(KestrinRole(role)));
        const InvoiceActions a = invoiceActions(rights, FeeAssignmentStatus(status));
        QCOMPARE(a.recordPayment, record);
        QCOMPARE(a.cancel, cancel);
    }

    void discountLine_data() {
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("pct");
        QTest::addColumn<QString>("label"); // empty: no line
        QTest::addColumn<QString>("amount");
        QTest::newRow("no discount") << 1000.0 << 0.0 << "" << "";
        QTest::newRow("ten percent") << 1000.0 << 10.0 << "Sibling discount (10%)" << "- R100,00";
        // Only the label rounds the percentage. The amount comes from the exact 12.5%, which gives
        // R125,00; computed from the 13 shown it would be R130,00.
        QTest::newRow("a half percent rounds up") << 1000.0 << 12.5 << "Sibling discount (13%)" << "- R125,00";
        QTest::newRow("of a tuition") << 3500.0 << 15.0 << "Sibling discount (15%)" << "- R525,00";
    }
    void discountLine() {
        QFETCH(double, base);
        QFETCH(double, pct);
        QFETCH(QString, label);
        QFETCH(QString, amount);
        const auto d = billing::discountLine(base, pct);
        // An empty label in the table stands for no discount line at all, so the presence of the
        // result is checked before its texts are read.
        QCOMPARE(d.has_value(), !label.isEmpty());
        if (d) {
            QCOMPARE(d->label, label);
            QCOMPARE(d->amount, amount);
        }
    }

    void balance_data() {
        QTest::addColumn<double>("finalAmount");
        QTest::addColumn<QList<double>>("payments");
        QTest::addColumn<QString>("text");
        QTest::newRow("part paid") << 1000.0 << QList<double>{300, 200} << "R500,00 remaining";
        QTest::newRow("paid to the rand") << 1000.0 << QList<double>{600, 400} << "Fully paid";
        // The extra R200 is not shown as a negative balance or a credit; the text stops at "Fully
        // paid".
        QTest::newRow("overpaid") << 1000.0 << QList<double>{1200} << "Fully paid";
        // The amount shown (R1 049,38) settles a line of 1049.376.
        QTest::newRow("the shown amount settles") << 1049.376 << QList<double>{1049.38} << "Fully paid";
        // Sums of such doubles need not hit 100 exactly, so the comparison has to be made in whole
        // cents: 3333 + 3333 + 3334 = 10000.
        QTest::newRow("thirds in cents") << 100.0 << QList<double>{33.33, 33.33, 33.34} << "Fully paid";
        // The other side of that rule: one whole cent still counts as owed, so rounding may not
        // hide it.
        QTest::newRow("a cent short") << 100.0 << QList<double>{99.99} << "R0,01 remaining";
    }
    void balance() {
        QFETCH(double, finalAmount);
        QFETCH(QList<double>, payments);
        QFETCH(QString, text);
        QList<Payment> list;
        for (double a : payments)
            list << payment(a);
        QCOMPARE(balanceText(list, finalAmount), text);
    }

    void paymentTile() {
        Payment p = payment(250);
        p.method = PaymentMethod::Eft;
        QCOMPARE(paymentLine(p), QStringLiteral("EFT · 7 Mar 2025, 14:05"));
        // Qt treats a null and an empty string as equal, so either one passes as "no reference".
        QCOMPARE(referenceLine(p), QString());
        p.reference = "SUN-42";
        QCOMPARE(referenceLine(p), QStringLiteral("Ref: SUN-42"));
        QCOMPARE(paymentRow(p).amountText, QStringLiteral("R250,00"));
    }

    // --- Record payment ------------------------------------------------------------------

    // Why a cancellation changed nothing, in the user's language.
    void cancelRefusal_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("hasPayments");
        QTest::addColumn<QString>("text");
        QTest::newRow("en, paid in part") << "en" << "partial" << true
                                          << "Nothing was cancelled: this invoice already has payments. Its status is Partial.";
        QTest::newRow("en, no longer pending")
            << "en" << "cancelled" << false
            << "Nothing was cancelled: only a pending invoice can be cancelled, and this one is Cancelled.";
        // The status is pending, yet the payments are given as the reason. Payments therefore take
        // precedence over the status; otherwise the text would say that only pending invoices can
        // be cancelled about an invoice that is pending.
        QTest::newRow("af, paid in part")
            << "af" << "pending" << true
            << "Niks is gekanselleer nie: hierdie faktuur het reeds betalings. Sy status is Hangend.";
        QTest::newRow("af, no longer pending")
            << "af" << "overdue" << false
            << "Niks is gekanselleer nie: slegs 'n hangende faktuur kan gekanselleer word, en hierdie een is Agterstallig.";
    }
    void cancelRefusal() {
        QFETCH(QString, language);
        QFETCH(QString, stored);
        QFETCH(bool, hasPayments);
        QFETCH(QString, text);
        // There is no probe of the catalogue here, so the Afrikaans rows fail, and are not
        // skipped, when these texts are missing from it.
        Language l(lookupAppLocalizations(language));
        QCOMPARE(cancelRefusalText(feeAssignmentStatusFromText(stored), hasPayments), text);
    }

    void amountParser_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value"); // -1: refused
        QTest::addColumn<QString>("error");
        QTest::newRow("comma decimals") << "150,50" << 150.5 << "";
        // A comma is always the decimal sign, so this is one and a half rand and not fifteen
        // hundred.
        QTest::newRow("a comma is a decimal point") << "1,500" << 1.5 << "";
        QTest::newRow("point decimals") << "1250.00" << 1250.0 << "";
        QTest::newRow("blanks around") << " 42 " << 42.0 << "";
        QTest::newRow("zero") << "0" << -1.0 << "Enter a valid amount";
        QTest::newRow("negative") << "-5" << -1.0 << "Enter a valid amount";
        QTest::newRow("letters") << "abc" << -1.0 << "Enter a valid amount";
        // With the comma read as a decimal point, the text has two points and is no number.
        // Refusing it is better than guessing which one groups the thousands.
        QTest::newRow("grouped with points") << "1.500,00" << -1.0 << "Enter a valid amount";
        QTest::newRow("grouped with a blank") << "1 500" << -1.0 << "Enter a valid amount";
        // The value is above zero but rounds to no cents, so a plain check for a positive number
        // is not enough.
        QTest::newRow("less than a cent") << "0.001" << -1.0 << "Enter a valid amount";
        QTest::newRow("not a number") << "nan" << -1.0 << "Enter a valid amount";
        QTest::newRow("infinite") << "inf" << -1.0 << "Enter a valid amount";
        QTest::newRow("empty") << "" << -1.0 << "Required";
        QTest::newRow("blanks") << "   " << -1.0 << "Required";
    }
    void amountParser() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(QString, error);
        const ParsedAmount parsed = parsePaymentAmount(text);
        QCOMPARE(parsed.error, error);
        // -1 in the table means refused. That works because no accepted payment amount is
        // negative.
        QCOMPARE(parsed.value.has_value(), value >= 0);
        if (parsed.value)
            QCOMPARE(*parsed.value, value);
    }

    void sheetStartsWithTheTotalAndEft() {
        // The starting text uses a decimal point and no grouping, unlike the money format, so the
        // payment parser can read it back: "1250.00" gives 1250, while a text with a blank inside
        // it is refused.
        QCOMPARE(initialAmountText(1250), QStringLiteral("1250.00"));
        QCOMPARE(initialAmountText(3150.5), QStringLiteral("3150.50"));
        const auto chips = paymentMethodChips(PaymentMethod::Eft);
        // PayFast has a label but no chip, so it cannot be chosen by hand when a payment is
        // recorded.
        QCOMPARE(chips.size(), 3);
        QCOMPARE(chips[0].key, QStringLiteral("cash"));
        QCOMPARE(chips[1].key, QStringLiteral("eft"));
        QVERIFY(chips[1].selected && !chips[0].selected && !chips[2].selected);
        QCOMPARE(chips[2].key, QStringLiteral("other"));
        // Text of blanks alone becomes no value instead of an empty one, and other text loses its
        // outer blanks.
        QCOMPARE(optionalText("   "), std::nullopt);
        QCOMPARE(optionalText(" SUN-1 "), std::optional<QString>("SUN-1"));
    }

    // --- Overdue accounts ----------------------------------------------------------------

    void ageBands_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("band");
        QTest::addColumn<QColor>("colour");
        // An account due today already belongs to the youngest band. The rows after it sit on both
        // sides of each limit: 7 and 8, then 14 and 15.
        QTest::newRow("due today") << 0 << int(AgeBand::Recent) << QColor(0xFFE8B89Au);
        QTest::newRow("7") << 7 << int(AgeBand::Recent) << QColor(0xFFE8B89Au);
        QTest::newRow("8") << 8 << int(AgeBand::Middle) << QColor(0xFFF5C430u);
        QTest::newRow("14") << 14 << int(AgeBand::Middle) << QColor(0xFFF5C430u);
        QTest::newRow("15") << 15 << int(AgeBand::Oldest) << QColor(0xFFE79A9Au);
        QTest::newRow("90") << 90 << int(AgeBand::Oldest) << QColor(0xFFE79A9Au);
    }
    void ageBands() {
        QFETCH(int, days);
        QFETCH(int, band);
        QFETCH(QColor, colour);
        QCOMPARE(int(ageBandOf(days)), band);
        QCOMPARE(ageBandColour(AgeBand(band)), colour);
    }

    void groupsInBandOrderWithOwedAmounts() {
        const QDateTime now(QDate(2025, 3, 30), QTime(10, 0));
        // Sets the due date to midnight a number of calendar days before now, which is 10:00. For
        // 20 days that is 10 March, and the row must report 20 whole days in spite of the ten
        // extra hours.
        auto dueDaysAgo = [&](const QString &id, int days, std::optional<QString> family) {
            auto l = line(id, "Child", id, std::move(family), "Tuition");
            l.dueDate = QDateTime(now.date().addDays(-days), QTime(0, 0));
            return l;
        };
        // In the list's order: earliest due first.
        auto partlyPaid = dueDaysAgo("p", 20, QString("Naidoo"));
        partlyPaid.status = FeeAssignmentStatus::Partial; // R400 of it paid: not deducted
        const QList<FeeAssignmentWithDetails> lines{partlyPaid, dueDaysAgo("q", 16, std::nullopt),
                                                    dueDaysAgo("r", 3, QString("Botha")),
                                                    dueDaysAgo("s", 0, QString("Fourie"))};
        const QList<OverdueRow> rows = overdueRows(lines, now);
        QStringList keys;
        for (const auto &r : rows)
            keys << r.key;
        // A band adds a header row before its accounts, the oldest band comes first, and accounts
        // keep their input order within it. No account is 8 to 14 days late, so that band has no
        // header and the keys go from "band:0" to "band:2".
        QCOMPARE(keys, (QStringList{"band:0", "p", "q", "band:2", "r", "s"}));
        QCOMPARE(rows[0].title, QStringLiteral("15+ days overdue"));
        QCOMPARE(rows[3].title, QStringLiteral("1–7 days overdue"));
        QCOMPARE(rows[1].days, 20);
        QCOMPARE(rows[5].days, 0);
        QCOMPARE(rows[1].amountText, QStringLiteral("R1\u00a0000,00"));
        QCOMPARE(rows[2].familyLine, QStringLiteral("No family · Tuition"));
        QCOMPARE(rows[4].familyLine, QStringLiteral("Botha · Tuition"));
        // The total is the sum of the final amounts: the part payment is not deducted.
        QCOMPARE(overdueTotalCents(lines), qint64(400000));

        const auto middleOnly = overdueRows({dueDaysAgo("m", 9, std::nullopt)}, now);
        QCOMPARE(middleOnly.size(), 2);
        QCOMPARE(middleOnly[0].title, QStringLiteral("8–14 days overdue"));
    }

    // --- Fee templates -------------------------------------------------------------------

    void tuitionConflict_data() {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("classId");   // empty: all classes
        QTest::addColumn<QString>("editingId"); // empty: creating
        QTest::addColumn<bool>("conflict");
        const int tuition = int(FeeCategory::Tuition);
        // A template for all classes clashes only with another one for all classes, not with
        // templates of single classes.
        QTest::newRow("all classes beside class templates") << tuition << "" << "" << false;
        QTest::newRow("a second one for the lions") << tuition << "lions" << "" << true;
        // The template being edited is left out of the comparison; otherwise it could never be
        // saved again.
        QTest::newRow("the lions' own, saved unchanged") << tuition << "lions" << "t-lions" << false;
        QTest::newRow("another for the butterflies, whose is inactive") << tuition << "butterflies" << "" << false;
        QTest::newRow("an extra never conflicts") << int(FeeCategory::Extra) << "lions" << "" << false;
        QTest::newRow("a once-off never conflicts") << int(FeeCategory::OnceOff) << "lions" << "" << false;
        // Here the edited template is "t-extra", so "t-lions" stays in the comparison and clashes
        // once the category becomes tuition.
        QTest::newRow("editing another template into the lions'") << tuition << "lions" << "t-extra" << true;
    }
    void tuitionConflict() {
        QFETCH(int, category);
        QFETCH(QString, classId);
        QFETCH(QString, editingId);
        QFETCH(bool, conflict);
        auto make = [](const QString &id, std::optional<QString> cls, FeeCategory c, bool active) {
            FeeTemplate t;
            t.id = id;
            t.classId = std::move(cls);
            t.category = c;
            t.isActive = active;
            return t;
        };
        const QList<FeeTemplate> templates{make("t-lions", QString("lions"), FeeCategory::Tuition, true),
                                           make("t-butterflies", QString("butterflies"), FeeCategory::Tuition, false),
                                           make("t-extra", QString("lions"), FeeCategory::Extra, true)};
        auto opt = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional(s); };
        QCOMPARE(billing::tuitionConflict(templates, FeeCategory(category), opt(classId), opt(editingId)), conflict);
        // A second template for all classes is refused once there is one.
        auto withAll = templates;
        withAll << make("t-all", std::nullopt, FeeCategory::Tuition, true);
        // With an active template for all classes added, an absent class matches an absent class,
        // and the request that passed in the first row is refused.
        QVERIFY(billing::tuitionConflict(withAll, FeeCategory::Tuition, std::nullopt, std::nullopt));
    }

    void tuitionConflictMessages() {
        QCOMPARE(tuitionConflictMessage(std::nullopt),
                 QStringLiteral("A tuition template already exists for \"All classes\". Edit the existing one instead."));
        // The argument only decides which wording is used; the class id itself does not appear in
        // the text.
        QCOMPARE(tuitionConflictMessage(QString("lions")),
                 QStringLiteral("A tuition template already exists for this class. Edit the existing one instead."));
    }

    void templateAmount_data() {
        QTest::addColumn<QString>("text");
        // Zero and negative amounts are valid for a template, unlike for a payment, so -1 cannot
        // mark a refusal here and validity has its own column.
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("comma decimals") << "1500,50" << true << 1500.5 << "";
        QTest::newRow("zero passes") << "0" << true << 0.0 << "";
        QTest::newRow("negative passes") << "-20" << true << -20.0 << "";
        QTest::newRow("letters") << "abc" << false << 0.0 << "Enter a valid amount";
        QTest::newRow("not a number") << "nan" << false << 0.0 << "Enter a valid amount";
        QTest::newRow("infinite") << "inf" << false << 0.0 << "Enter a valid amount";
        QTest::newRow("minus infinite") << "-infinity" << false << 0.0 << "Enter a valid amount";
        QTest::newRow("blank") << "  " << false << 0.0 << "Required";
    }
    void templateAmount() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        QFETCH(QString, error);
        const ParsedAmount parsed = parseTemplateAmount(text);
        QCOMPARE(parsed.value.has_value(), valid);
        QCOMPARE(parsed.error, error);
        if (valid)
            QCOMPARE(*parsed.value, value);
    }

    void categories() {
        QCOMPARE(localizedCategory(FeeCategory::Tuition), QStringLiteral("Tuition"));
        QCOMPARE(localizedCategory(FeeCategory::OnceOff), QStringLiteral("Once-off"));
        QCOMPARE(categoryColour(FeeCategory::Extra), QColor(0xFFA5D4DCu));
        QCOMPARE(categoryColour(FeeCategory::OnceOff), QColor(0xFFE8B89Au));
    }
};

// Runs the tests with a QCoreApplication and no display. That is enough for translators and for
// QColor, which is a plain value, but a test that needs windows, fonts or pixmaps would need a
// different main.
QTEST_GUILESS_MAIN(TestBillingDecisions)
#include "tst_billing_decisions.moc"
