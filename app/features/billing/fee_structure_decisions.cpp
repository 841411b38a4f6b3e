/*
 * Turns billing records into the texts, choices and defaults the fee screens show, and turns
 * edited values back into what is stored. The functions keep no state and write nothing: callers
 * pass values in and take new ones back. For invoice generation, initialSelection proposes
 * template ids and templatesToBill resolves them to records. For settings, formOf and
 * ladderFromRules prepare the editable values, addRank and removeRank change the ladder, and
 * settingsToStore and rulesToStore clean up the result before saving.
 */
#include "fee_structure_decisions.h"

#include "billing_decisions.h"
#include "support/date_format.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace kestrin::billing {

namespace {

// Text of spaces alone counts as not given, so it is stored as no value rather than as a blank
// string.
std::optional<QString> trimmedOrNone(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

// --- Fee templates ------------------------------------------------------------------------

QString templateClassText(const FeeTemplate &t) {
    // A missing class name and an empty one both mean the template is not tied to a class.
    return t.className && !t.className->isEmpty() ? *t.className : QCoreApplication::translate("Billing", "All classes");
}

QString feeTypeIconName(FeeType type) {
    return type == FeeType::Recurring ? QStringLiteral("autorenew") : QStringLiteral("receipt");
}

QString activeGroupTitle(int count) { return QCoreApplication::translate("Billing", "Active (%1)").arg(count); }
QString inactiveGroupTitle(int count) { return QCoreApplication::translate("Billing", "Inactive (%1)").arg(count); }

// --- The template sheet ---------------------------------------------------------------------

QString templateAmountText(double amount) {
    // Two decimals with a point and no grouping, so 1350 gives "1350.00". Infinity or NaN gives an
    // empty field instead of the text "inf" or "nan".
    return std::isfinite(amount) ? QString::number(amount, 'f', 2) : QString();
}

// An empty result means the name is acceptable.
QString templateNameError(const QString &text) { return text.trimmed().isEmpty() ? QCoreApplication::translate("Billing", "Required") : QString(); }

QString deleteTemplateQuestion(const QString &name) {
    return QCoreApplication::translate("Billing", "Delete \"%1\"?\n\nExisting invoices generated from this template will not be affected.").arg(name);
}

// --- Generating a month's invoices --------------------------------------------------------

QSet<QString> initialSelection(const QSet<QString> &selection, const QList<FeeTemplate> &templates) {
    // An existing selection is returned untouched, even if its ids no longer match a template. An
    // empty one is replaced by the active tuition templates; inactive ones and other categories
    // must be ticked by hand.
    if (!selection.isEmpty())
        return selection;
    QSet<QString> out;
    for (const FeeTemplate &t : templates)
        if (t.isActive && t.category == FeeCategory::Tuition)
            out.insert(t.id);
    return out;
}

// The result follows the order of the templates, not of the set, and ids without a template drop
// out: templates a, b with selection b, x give just b.
QList<FeeTemplate> templatesToBill(const QList<FeeTemplate> &templates, const QSet<QString> &selection) {
    QList<FeeTemplate> out;
    for (const FeeTemplate &t : templates)
        if (selection.contains(t.id))
            out.append(t);
    return out;
}

// A period is represented by the first day of its month, so 17 May becomes 1 May. An invalid date
// stays invalid.
QDate periodOf(const QDate &date) { return date.isValid() ? QDate(date.year(), date.month(), 1) : QDate(); }

// Borrows the due date rule of BillingSettings through a temporary record, so the rule is not
// repeated here. Without a due day, the 7th is used.
QDate generationDueDate(const QDate &period, std::optional<int> dueDay) {
    BillingSettings s;
    s.dueDay = dueDay.value_or(7);
    return s.dueDateFor(period);
}

QString periodTitle(const QDate &period) { return formatUs(period, QStringLiteral("MMMM yyyy")); }

QString dueDateLine(const QDate &dueDate) {
    return QCoreApplication::translate("Billing", "Due date: %1").arg(formatUs(dueDate, QStringLiteral("d MMMM yyyy")));
}

// With today in 2025, the picker runs from 1 January 2024 to 1 January 2027.
QDate pickerFirstDate(const QDate &today) { return QDate(today.year() - 1, 1, 1); }
QDate pickerLastDate(const QDate &today) { return QDate(today.year() + 2, 1, 1); }

QString checkTileLine(const FeeTemplate &t) {
    // Both values go into one arg call, which substitutes them in a single pass, so a class name
    // containing "%2" is shown as it is.
    const QString amountAndClass = QStringLiteral("%1 · %2").arg(formatCurrency(t.baseAmount), templateClassText(t));
    if (!t.applySiblingDiscount)
        return amountAndClass;
    return QStringLiteral("%1 · %2").arg(amountAndClass, QCoreApplication::translate("Billing", "Sibling %"));
}

QString tuitionSectionTitle(int count) { return QCoreApplication::translate("Billing", "Monthly Tuition (%1)").arg(count); }
QString otherFeesSectionTitle(int count) { return QCoreApplication::translate("Billing", "Extra & Once-off Fees (%1)").arg(count); }

QString previewText(int selected, const QDate &period) {
    if (selected <= 0)
        return QCoreApplication::translate("Billing", "Select at least one fee template to generate invoices.");
    // The translation replaces %n with the count and picks the plural form; %1 is left for the
    // period, filled in afterwards.
    return QCoreApplication::translate("Billing", "Will generate invoices for %n fee types for all active children in %1.", nullptr, selected)
        .arg(periodTitle(period));
}

QString generateQuestion(int selected, const QDate &period) {
    return QCoreApplication::translate("Billing", "Generate %n fee types for %1?\n\nAn invoice will be created for every active enrolled child.", nullptr, selected)
        .arg(periodTitle(period));
}

QString resultText(int invoices) { return QCoreApplication::translate("Billing", "Done! %n invoices generated successfully.", nullptr, invoices); }

// --- Billing settings ----------------------------------------------------------------------

QList<int> dueDayChoices() {
    // Stops at 28 because that is the last day found in every month, February included.
    QList<int> out;
    for (int d = 1; d <= 28; ++d)
        out.append(d);
    return out;
}
QList<int> gracePeriodChoices() { return {0, 1, 2, 3, 5, 7, 10, 14}; }
QList<int> discountChoices() { return {0, 5, 10, 15, 20, 25, 30, 40, 50}; }

QString gracePeriodLabel(int days) { return days == 0 ? QCoreApplication::translate("Billing", "None") : QCoreApplication::translate("Billing", "%n days", nullptr, days); }

QString discountLabel(double pct) {
    if (pct == 0)
        return QCoreApplication::translate("Billing", "No discount");
    // Format 'g' drops trailing zeros: 10 gives "10% off" and 12.5 gives "12.5% off".
    return QCoreApplication::translate("Billing", "%1% off").arg(QString::number(pct, 'g', 6));
}

QString siblingRankLabel(int rank) {
    switch (rank) {
    case 1: return QCoreApplication::translate("Billing", "1st child");
    case 2: return QCoreApplication::translate("Billing", "2nd child");
    case 3: return QCoreApplication::translate("Billing", "3rd child");
    default: return QCoreApplication::translate("Billing", "%1th child").arg(rank);
    }
}

QList<SiblingDiscountRuleInput> ladderFromRules(const QList<SiblingDiscountRule> &rules) {
    QList<SiblingDiscountRule> sorted = rules;
    // Sorts a copy into ascending rank, because the provider delivers the highest rank first.
    // Stable sorting keeps rules of equal rank in the order received.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SiblingDiscountRule &a, const SiblingDiscountRule &b) { return a.siblingRank < b.siblingRank; });
    QList<SiblingDiscountRuleInput> rows;
    for (const SiblingDiscountRule &r : sorted)
        rows.append({r.discountPct, r.siblingRank});
    // A school without rules starts from 0%, 10% and 20% for ranks 1 to 3. The row fields are
    // percentage first, then rank. An unreadable ladder is empty too and shows the same rows,
    // which is why the view model refuses to save in that case.
    if (rows.isEmpty())
        rows = {{0, 1}, {10, 2}, {20, 3}};
    return rows;
}

bool mayAddRank(const QList<SiblingDiscountRuleInput> &rows) { return rows.size() < kMaxLadderRows; }

QList<SiblingDiscountRuleInput> addRank(QList<SiblingDiscountRuleInput> rows) {
    // The limit is checked here as well as by the button, and a full ladder comes back unchanged.
    // Three rows gain a fourth with rank 4 at 0%.
    if (mayAddRank(rows))
        rows.append({0, int(rows.size()) + 1});
    return rows;
}

QList<SiblingDiscountRuleInput> removeRank(QList<SiblingDiscountRuleInput> rows, int index) {
    // The first child's row cannot be removed, and an index outside the list changes nothing.
    if (index <= 0 || index >= rows.size())
        return rows;
    rows.removeAt(index);
    // Closes the gap left in the ranks. With 0%, 10% and 20%, removing index 1 leaves 0% for rank
    // 1 and 20% for rank 2, so the later discount moves up to the earlier child.
    for (int i = 0; i < rows.size(); ++i)
        rows[i].rank = i + 1;
    return rows;
}

QList<SiblingDiscountRuleInput> rulesToStore(const QList<SiblingDiscountRuleInput> &rows) {
    QList<SiblingDiscountRuleInput> out;
    // Rows with a negative or non-finite percentage are left out, and the others keep their ranks.
    // A 0% row is kept.
    for (const SiblingDiscountRuleInput &r : rows)
        if (std::isfinite(r.discountPct) && r.discountPct >= 0)
            out.append(r);
    return out;
}

BillingSettings settingsToStore(const QString &schoolId, const SettingsForm &form) {
    BillingSettings s;
    s.schoolId = schoolId;
    s.dueDay = form.dueDay;
    s.gracePeriodDays = form.gracePeriodDays;
    s.autoGenerate = form.autoGenerate;
    s.bankName = trimmedOrNone(form.bankName);
    s.bankAccountHolder = trimmedOrNone(form.accountHolder);
    s.bankAccountNumber = trimmedOrNone(form.accountNumber);
    s.bankBranchCode = trimmedOrNone(form.branchCode);
    // " abc " is stored as "ABC", and a blank prefix falls back to "SCH", so the stored prefix is
    // not empty.
    const QString prefix = form.prefix.trimmed().toUpper();
    s.paymentReferencePrefix = prefix.isEmpty() ? QStringLiteral("SCH") : prefix;
    return s;
}

SettingsForm formOf(const BillingSettings &settings) {
    SettingsForm f;
    f.dueDay = settings.dueDay;
    f.gracePeriodDays = settings.gracePeriodDays;
    // The settings view model has no setter for this flag; carrying it through the form and back
    // keeps a save from resetting it.
    f.autoGenerate = settings.autoGenerate;
    // Missing bank details become empty text for editing, and settingsToStore turns empty text
    // back into no value.
    f.bankName = settings.bankName.value_or(QString());
    f.accountHolder = settings.bankAccountHolder.value_or(QString());
    f.accountNumber = settings.bankAccountNumber.value_or(QString());
    f.branchCode = settings.bankBranchCode.value_or(QString());
    f.prefix = settings.paymentReferencePrefix;
    return f;
}

} // namespace kestrin::billing
