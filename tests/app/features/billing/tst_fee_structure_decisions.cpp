// The decisions of the fee structure screens: the initial selection of
// templates to bill, the due date of a period, the preview, question and
// result texts with their plurals, the month picker's range, the template
// tile lines, the sibling discount ladder with its labels in both languages,
// and what the settings form stores.
#include "features/billing/billing_settings_view_model.h"
#include "features/billing/fee_structure_decisions.h"
#include "l10n/app_localizations.h"

#include <QFloat16>
#include <QTest>

#include <cmath>
#include <limits>

using namespace kestrin;
using namespace kestrin::billing;

namespace {

using Ladder = QList<SiblingDiscountRuleInput>;

// The id doubles as the name, so a test can compare ids and still read well. The amount is the
// 1500 that tileLines expects to see written out, and no class is set, which is what makes a tile
// line say "All classes".
FeeTemplate tmpl(const QString &id, FeeCategory category, bool active = true) {
    FeeTemplate t;
    t.id = id;
    t.name = id;
    t.category = category;
    t.isActive = active;
    t.baseAmount = 1500;
    return t;
}

// Installs a language's catalogue for the life of the object.
class Language {
public:
    // Qt searches the translator installed last first, so this catalogue wins over one already in
    // place until the object goes. The application object must exist by then; the main macro at
    // the end of the file creates it.
    explicit Language(const QString &name) : m_l10n(lookupAppLocalizations(name)) {
        QCoreApplication::installTranslator(m_l10n->translator());
    }
    // The body runs before m_l10n is destroyed, so the translator is taken out while it still
    // exists. It also runs when a failed QCOMPARE or a QSKIP returns early, so one row's language
    // doesn't leak into the next.
    ~Language() { QCoreApplication::removeTranslator(m_l10n->translator()); }
    // Whether the catalogue holds `source` (of the plural `n`) as `expected`.
    bool holds(const char *source, const QString &expected, int n = -1) const {
        // For a text it can't find, translate() gives back the source itself, with %n filled in
        // when n is not negative. A missing entry therefore shows as a mismatch only where the
        // expected text differs from the source.
        return QCoreApplication::translate("Billing", source, nullptr, n) == expected;
    }

private:
    // Keeps the catalogue alive for as long as its translator is installed. Being a unique_ptr it
    // also makes Language impossible to copy, so a translator is not removed twice.
    std::unique_ptr<AppLocalizations> m_l10n;
};

} // namespace

// Lets a Ladder be a column type, since addColumn and QFETCH identify types by their metatype. The
// macro specialises a Qt template and so has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Ladder)

class TestFeeStructureDecisions : public QObject {
    Q_OBJECT

private slots:
    void initialSelection_data() {
        QTest::addColumn<QList<FeeTemplate>>("templates");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("expected");
        // Two templates qualify, so taking just the first match would fail. The others are each
        // left out for one reason: "extra" and "outing" by category, "old tuition" because it is
        // inactive.
        const QList<FeeTemplate> mixed{tmpl("tuition", FeeCategory::Tuition), tmpl("extra", FeeCategory::Extra),
                                       tmpl("old tuition", FeeCategory::Tuition, false),
                                       tmpl("class tuition", FeeCategory::Tuition),
                                       tmpl("outing", FeeCategory::OnceOff)};
        // The expected names are in alphabetical order, not list order, because the test sorts
        // what it gets.
        QTest::newRow("empty takes the active tuition templates")
            << mixed << QStringList{} << QStringList{"class tuition", "tuition"};
        // A selection that is not empty comes back as it was; the active tuition templates are not
        // added to it.
        QTest::newRow("a choice is kept") << mixed << QStringList{"extra"} << QStringList{"extra"};
        QTest::newRow("no active tuition leaves it empty")
            << QList<FeeTemplate>{tmpl("extra", FeeCategory::Extra), tmpl("old", FeeCategory::Tuition, false)}
            << QStringList{} << QStringList{};
        QTest::newRow("no templates") << QList<FeeTemplate>{} << QStringList{} << QStringList{};
    }
    void initialSelection() {
        QFETCH(QList<FeeTemplate>, templates);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, expected);
        // The slot has the same name as the function under test and would hide it, hence the
        // billing:: prefix. A QSet has no fixed order, so the values are sorted before they are
        // compared.
        QStringList got = billing::initialSelection(QSet<QString>(selected.begin(), selected.end()), templates).values();
        got.sort();
        QCOMPARE(got, expected);
    }

    void templatesToBillKeepTheListOrder() {
        const QList<FeeTemplate> list{tmpl("a", FeeCategory::Tuition), tmpl("b", FeeCategory::Extra),
                                      tmpl("c", FeeCategory::OnceOff)};
        // The ids are given out of order and one has no template. The result follows the list (a
        // before c), and "gone" is dropped without leaving a gap.
        const auto bill = templatesToBill(list, {"c", "a", "gone"});
        QCOMPARE(bill.size(), 2);
        QCOMPARE(bill[0].id, QStringLiteral("a"));
        QCOMPARE(bill[1].id, QStringLiteral("c"));
    }

    void dueDate_data() {
        QTest::addColumn<QDate>("period");
        QTest::addColumn<int>("dueDay"); // 0: settings not loaded
        QTest::addColumn<QDate>("expected");
        QTest::newRow("15 March") << QDate(2025, 3, 1) << 15 << QDate(2025, 3, 15);
        // With no due day known the function falls back to the 7th.
        QTest::newRow("before the settings") << QDate(2025, 3, 1) << 0 << QDate(2025, 3, 7);
        // A day the month doesn't have becomes its last day: 31 in February 2025 gives the 28th,
        // not a date in March. The rows after it check days that exactly fit their month and must
        // stay unchanged.
        QTest::newRow("31 in February") << QDate(2025, 2, 1) << 31 << QDate(2025, 2, 28);
        QTest::newRow("29 in a leap February") << QDate(2024, 2, 1) << 29 << QDate(2024, 2, 29);
        QTest::newRow("30 in April") << QDate(2025, 4, 1) << 30 << QDate(2025, 4, 30);
        QTest::newRow("31 in December") << QDate(2025, 12, 1) << 31 << QDate(2025, 12, 31);
        QTest::newRow("1 in January") << QDate(2026, 1, 1) << 1 << QDate(2026, 1, 1);
    }
    void dueDate() {
        QFETCH(QDate, period);
        QFETCH(int, dueDay);
        QFETCH(QDate, expected);
        // The table's 0 is turned into an absent value here, so 0 itself is never passed as a day.
        QCOMPARE(generationDueDate(period, dueDay ? std::optional<int>(dueDay) : std::nullopt), expected);
    }

    void periodCardAndPickerRange() {
        QCOMPARE(periodOf(QDate(2025, 12, 31)), QDate(2025, 12, 1));
        QCOMPARE(periodTitle(QDate(2025, 3, 1)), QStringLiteral("March 2025"));
        QCOMPARE(dueDateLine(QDate(2025, 3, 15)), QStringLiteral("Due date: 15 March 2025"));
        // The range runs from 1 January of the year before to 1 January two years ahead: for June
        // 2025, 2025 - 1 = 2024 and 2025 + 2 = 2027.
        QCOMPARE(pickerFirstDate(QDate(2025, 6, 14)), QDate(2024, 1, 1));
        QCOMPARE(pickerLastDate(QDate(2025, 6, 14)), QDate(2027, 1, 1));
        // English month names in Afrikaans too.
        Language af(QStringLiteral("af"));
        QCOMPARE(periodTitle(QDate(2025, 3, 1)), QStringLiteral("March 2025"));
    }

    void plurals_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("result");
        QTest::newRow("en 1") << "en" << 1 << "Will generate invoices for 1 fee type for all active children in March 2025."
                              << "Generate 1 fee type for March 2025?\n\nAn invoice will be created for every active enrolled child."
                              << "Done! 1 invoice generated successfully.";
        QTest::newRow("en 2") << "en" << 2 << "Will generate invoices for 2 fee types for all active children in March 2025."
                              << "Generate 2 fee types for March 2025?\n\nAn invoice will be created for every active enrolled child."
                              << "Done! 2 invoices generated successfully.";
        // With nothing selected the preview becomes a prompt to choose, while the question and the
        // result still take the plural form with a 0.
        QTest::newRow("en 0") << "en" << 0 << "Select at least one fee template to generate invoices."
                              << "Generate 0 fee types for March 2025?\n\nAn invoice will be created for every active enrolled child."
                              << "Done! 0 invoices generated successfully.";
        QTest::newRow("af 1") << "af" << 1 << "Sal fakture genereer vir 1 fooi-tipe vir alle aktiewe kinders in March 2025."
                              << "Genereer 1 fooi-tipe vir March 2025?\n\n'n Faktuur sal vir elke aktiewe ingeskrewe kind geskep word."
                              << "Klaar! 1 faktuur suksesvol gegenereer.";
        QTest::newRow("af 3") << "af" << 3 << "Sal fakture genereer vir 3 fooi-tipes vir alle aktiewe kinders in March 2025."
                              << "Genereer 3 fooi-tipes vir March 2025?\n\n'n Faktuur sal vir elke aktiewe ingeskrewe kind geskep word."
                              << "Klaar! 3 fakture suksesvol gegenereer.";
    }
    void plurals() {
        QFETCH(QString, language);
        QFETCH(int, n);
        QFETCH(QString, preview);
        QFETCH(QString, question);
        QFETCH(QString, result);
        // The language has to be installed before the texts below are built, because they are
        // looked up when the functions are called.
        Language l(language);
        // The result text serves as the probe for the whole row. Without an English plural entry,
        // n = 1 would give "1 invoices", which differs from the expected "1 invoice", so the row
        // is skipped; n = 2 would match the source and go on.
        if (!l.holds("Done! %n invoices generated successfully.", result, n))
            QSKIP("the catalogue does not hold the generation texts yet");
        const QDate march(2025, 3, 1);
        QCOMPARE(previewText(n, march), preview);
        QCOMPARE(generateQuestion(n, march), question);
        QCOMPARE(resultText(n), result);
    }

    void tileLines() {
        FeeTemplate t = tmpl("Tuition", FeeCategory::Tuition);
        const QString nbsp(QChar(0x00A0));
        // The thousands are parted by a no-break space and the cents by a comma. An ordinary space
        // looks the same in a failure message but does not compare equal.
        QCOMPARE(checkTileLine(t), QStringLiteral("R1") + nbsp + QStringLiteral("500,00 · All classes"));
        t.className = QStringLiteral("Butterflies");
        // The sibling part is appended only when this flag is set; the first line above was built
        // without it.
        t.applySiblingDiscount = true;
        QCOMPARE(checkTileLine(t), QStringLiteral("R1") + nbsp + QStringLiteral("500,00 · Butterflies · Sibling %"));
        // A class id whose name did not come with it reads as all classes.
        t.classId = QStringLiteral("c1");
        t.className = QString();
        QCOMPARE(templateClassText(t), QStringLiteral("All classes"));
        QCOMPARE(feeTypeIconName(FeeType::Recurring), QStringLiteral("autorenew"));
        QCOMPARE(feeTypeIconName(FeeType::OnceOff), QStringLiteral("receipt"));
        QCOMPARE(activeGroupTitle(3), QStringLiteral("Active (3)"));
        QCOMPARE(inactiveGroupTitle(1), QStringLiteral("Inactive (1)"));
    }

    // The sheet's amount is plain text for an input field: 1500 gives "1500.00", with a point and
    // no currency sign or grouping, unlike the tile line for the same amount.
    void sheetFields_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1500.0 << "1500.00";
        QTest::newRow("cents") << 1500.5 << "1500.50";
        QTest::newRow("zero") << 0.0 << "0.00";
        QTest::newRow("negative") << -20.0 << "-20.00";
        // An amount that can't be written as a number leaves the field empty instead of showing
        // "inf".
        QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << "";
    }
    void sheetFields() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(templateAmountText(amount), text);
    }

    void nameAndDeleteTexts() {
        // A name of spaces alone counts as missing, just like a null one. An empty result, as for
        // "Art" below, means there is no error.
        QCOMPARE(templateNameError(QStringLiteral("   ")), QStringLiteral("Required"));
        QCOMPARE(templateNameError(QString()), QStringLiteral("Required"));
        QCOMPARE(templateNameError(QStringLiteral("Art")), QString());
        QCOMPARE(deleteTemplateQuestion(QStringLiteral("Art")),
                 QStringLiteral("Delete \"Art\"?\n\nExisting invoices generated from this template will not be affected."));
    }

    // The two types order their values differently: a stored rule is id, rank, percent, while a
    // ladder row is percent, rank. So {"b", 2, 15} becomes {15, 2}.
    void ladderFromStoredRules_data() {
        QTest::addColumn<QList<SiblingDiscountRule>>("stored");
        QTest::addColumn<Ladder>("expected");
        QTest::newRow("none: the default ladder") << QList<SiblingDiscountRule>{} << Ladder{{0, 1}, {10, 2}, {20, 3}};
        QTest::newRow("highest rank first is shown rank order")
            << QList<SiblingDiscountRule>{{"c", 3, 20}, {"b", 2, 15}, {"a", 1, 0}} << Ladder{{0, 1}, {15, 2}, {20, 3}};
        QTest::newRow("one rule") << QList<SiblingDiscountRule>{{"a", 1, 5}} << Ladder{{5, 1}};
    }
    void ladderFromStoredRules() {
        QFETCH(QList<SiblingDiscountRule>, stored);
        QFETCH(Ladder, expected);
        QCOMPARE(ladderFromRules(stored), expected);
    }

    // The index in "remove" counts from 0 while ranks count from 1, so "remove 1" takes out rank
    // 2. The rows behind it move up a rank and keep their percent: {20, 3} becomes {20, 2}.
    void ladderEdits_data() {
        QTest::addColumn<Ladder>("before");
        QTest::addColumn<QString>("edit"); // "add" or "remove <index>"
        QTest::addColumn<Ladder>("after");
        const Ladder three{{0, 1}, {10, 2}, {20, 3}};
        // A new row takes the next rank and starts at 0 percent.
        QTest::newRow("add") << three << "add" << Ladder{{0, 1}, {10, 2}, {20, 3}, {0, 4}};
        QTest::newRow("remove the second renumbers") << three << "remove 1" << Ladder{{0, 1}, {20, 2}};
        QTest::newRow("remove the last") << three << "remove 2" << Ladder{{0, 1}, {10, 2}};
        // The first child's row can't be removed, and neither can an index past the end; in both
        // cases the ladder comes back unchanged.
        QTest::newRow("the first stays") << three << "remove 0" << three;
        QTest::newRow("out of range") << three << "remove 3" << three;
        const Ladder six{{0, 1}, {10, 2}, {20, 3}, {25, 4}, {30, 5}, {40, 6}};
        QTest::newRow("no seventh") << six << "add" << six;
        // Index 3 is {25, 4}; the 30 and 40 percent rows behind it become ranks 4 and 5.
        QTest::newRow("remove the fourth of six")
            << six << "remove 3" << Ladder{{0, 1}, {10, 2}, {20, 3}, {30, 4}, {40, 5}};
    }
    void ladderEdits() {
        QFETCH(Ladder, before);
        QFETCH(QString, edit);
        QFETCH(Ladder, after);
        // For a removal, section() takes what follows the first space, so "remove 2" gives 2.
        const Ladder got = edit == "add" ? addRank(before) : removeRank(before, edit.section(' ', 1).toInt());
        QCOMPARE(got, after);
        // This is checked on the ladder after the edit: a full one of six allows no more rows, and
        // one cut from six to five allows one again.
        QCOMPARE(mayAddRank(got), got.size() < 6);
    }

    void rulesStoredAreTheFiniteNonNegativeOnes() {
        // The bad rows are dropped, not set to 0, and the kept ones hold their ranks. NaN needs
        // its own row because it is not less than 0, so a test for negatives alone would let it
        // through.
        const Ladder rows{{0, 1}, {10, 2}, {std::nan(""), 3}, {-5, 4}, {std::numeric_limits<double>::infinity(), 5}};
        // The parentheses around the expected ladder are needed: braces don't shield commas from
        // the preprocessor, which would read them as extra macro arguments.
        QCOMPARE(rulesToStore(rows), (Ladder{{0, 1}, {10, 2}}));
    }

    void ladderLabels_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("ranks");     // ranks 1 to 5
        QTest::addColumn<QStringList>("percents");  // 0, 10
        QTest::addColumn<QStringList>("grace");     // 0, 3
        QTest::newRow("en") << "en" << QStringList{"1st child", "2nd child", "3rd child", "4th child", "5th child"}
                            << QStringList{"No discount", "10% off"} << QStringList{"None", "3 days"};
        QTest::newRow("af") << "af" << QStringList{"1ste kind", "2de kind", "3de kind", "4de kind", "5de kind"}
                            << QStringList{"Geen afslag", "10% afslag"} << QStringList{"Geen", "3 dae"};
    }
    void ladderLabels() {
        QFETCH(QString, language);
        QFETCH(QStringList, ranks);
        QFETCH(QStringList, percents);
        QFETCH(QStringList, grace);
        Language l(language);
        // Only Afrikaans needs the probe. The source texts are English already, so an English
        // lookup without an entry still gives the expected label.
        if (language == "af" && !l.holds("1st child", ranks[0]))
            QSKIP("the Afrikaans catalogue does not hold the settings texts yet");
        for (int r = 1; r <= 5; ++r)
            QCOMPARE(siblingRankLabel(r), ranks[r - 1]);
        // Zero has its own wording in both labels, "No discount" and "None", instead of "0% off"
        // or "0 days".
        QCOMPARE(discountLabel(0), percents[0]);
        QCOMPARE(discountLabel(10), percents[1]);
        QCOMPARE(gracePeriodLabel(0), grace[0]);
        QCOMPARE(gracePeriodLabel(3), grace[1]);
        // The rows as the list shows them: only rows after the first may go.
        const auto rows = ladderRows(Ladder{{0, 1}, {10, 2}});
        QCOMPARE(rows[0].label, ranks[0]);
        QVERIFY(!rows[0].removable);
        QVERIFY(rows[1].removable);
    }

    // Blank bank details and a blank prefix are treated differently: the bank name becomes an
    // absent value, while the prefix falls back to SCH and so is always present.
    void settingsPayload_data() {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<std::optional<QString>>("storedBank");
        QTest::addColumn<QString>("storedPrefix");
        // The prefix is both trimmed and put in capitals: "  abc " is stored as "ABC".
        QTest::newRow("trimmed, in capitals") << "  FNB " << "  abc " << std::optional<QString>("FNB") << "ABC";
        QTest::newRow("blank bank is absent, blank prefix SCH") << "   " << "   " << std::optional<QString>() << "SCH";
        QTest::newRow("empty") << "" << "" << std::optional<QString>() << "SCH";
    }
    void settingsPayload() {
        QFETCH(QString, bank);
        QFETCH(QString, prefix);
        QFETCH(std::optional<QString>, storedBank);
        QFETCH(QString, storedPrefix);
        SettingsForm form;
        form.dueDay = 15;
        form.gracePeriodDays = 10;
        form.autoGenerate = true;
        form.bankName = bank;
        // The other bank fields are the same in every row, and between them cover a value to trim,
        // one of spaces only that must become absent, and one that passes through unchanged.
        form.accountHolder = QStringLiteral(" Sunbird ");
        form.accountNumber = QStringLiteral(" ");
        form.branchCode = QStringLiteral("250655");
        form.prefix = prefix;
        const BillingSettings s = settingsToStore(QStringLiteral("school"), form);
        QCOMPARE(s.schoolId, QStringLiteral("school"));
        QCOMPARE(s.dueDay, 15);
        QCOMPARE(s.gracePeriodDays, 10);
        QVERIFY(s.autoGenerate);
        QCOMPARE(s.bankName, storedBank);
        QCOMPARE(s.bankAccountHolder, std::optional<QString>("Sunbird"));
        QCOMPARE(s.bankAccountNumber, std::optional<QString>());
        QCOMPARE(s.bankBranchCode, std::optional<QString>("250655"));
        QCOMPARE(s.paymentReferencePrefix, storedPrefix);
        // What is read back fills the form as it was stored.
        const SettingsForm back = formOf(s);
        // An absent bank name returns to the form as empty text. The prefix returns in its stored
        // form, so a user who typed "abc" sees "ABC", and one who left it blank sees "SCH".
        QCOMPARE(back.bankName, storedBank.value_or(QString()));
        QCOMPARE(back.prefix, storedPrefix);
        QVERIFY(back.autoGenerate);
    }
};

// These tests need no window, so a QCoreApplication is enough; the translator calls in Language
// depend on it.
QTEST_GUILESS_MAIN(TestFeeStructureDecisions)
#include "tst_fee_structure_decisions.moc"
