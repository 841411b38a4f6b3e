#pragma once

// The decisions of the fee structure screens: the fee templates list, the
// template sheet, the generation of a month's invoices and the billing
// settings with their sibling discount ladder. Texts are in the language of
// the application.

#include "data/models/billing_records.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace kestrin::billing {

// --- Fee templates ------------------------------------------------------------------------

// The class a template applies to, or "All classes" when it carries no class name.
QString templateClassText(const FeeTemplate &t);
// "circular arrows" for a recurring template, "receipt" for a once-off one (icon names).
QString feeTypeIconName(FeeType type);
// "Active (3)", "Inactive (1)".
QString activeGroupTitle(int count);
QString inactiveGroupTitle(int count);

// --- The template sheet ---------------------------------------------------------------------

// The amount field's first text when editing: two decimals after a point (1500 → "1500.00").
QString templateAmountText(double amount);
// The name field: blank gives "Required", else no message.
QString templateNameError(const QString &text);
// "Delete "<name>"?\n\nExisting invoices generated from this template will not be affected."
QString deleteTemplateQuestion(const QString &name);

// --- Generating a month's invoices --------------------------------------------------------

// The ticked templates after the templates loaded: an empty selection gets
// every active tuition template; any other selection is kept.
QSet<QString> initialSelection(const QSet<QString> &selection, const QList<FeeTemplate> &templates);
// The templates to bill: those of `templates` whose id is selected, in the list's order.
QList<FeeTemplate> templatesToBill(const QList<FeeTemplate> &templates, const QSet<QString> &selection);
// The first day of the month of `date`.
QDate periodOf(const QDate &date);
// The due date of a period: the due day of the settings (7 before they are
// known), on the month's last day when the month is shorter.
QDate generationDueDate(const QDate &period, std::optional<int> dueDay);
// "March 2025" (English month names in every language).
QString periodTitle(const QDate &period);
// "Due date: 15 March 2025".
QString dueDateLine(const QDate &dueDate);
// The month picker's range: 1 January of last year to 1 January of the year after next.
QDate pickerFirstDate(const QDate &today);
QDate pickerLastDate(const QDate &today);
// "<amount> · <class>", and " · Sibling %" when the template applies the discount.
QString checkTileLine(const FeeTemplate &t);
// "Monthly Tuition (2)", "Extra & Once-off Fees (3)".
QString tuitionSectionTitle(int count);
QString otherFeesSectionTitle(int count);
// The preview: "Will generate invoices for <n> fee type(s) for all active
// children in <month>." or, with none selected, the call to select one.
QString previewText(int selected, const QDate &period);
// The question before generating.
QString generateQuestion(int selected, const QDate &period);
// "Done! <n> invoice(s) generated successfully."
QString resultText(int invoices);

// --- Billing settings ----------------------------------------------------------------------

inline constexpr int kMaxLadderRows = 6;
QList<int> dueDayChoices();        // 1 … 28
QList<int> gracePeriodChoices();   // 0, 1, 2, 3, 5, 7, 10, 14
QList<int> discountChoices();      // 0, 5, 10, 15, 20, 25, 30, 40, 50
// "None" or "<n> days".
QString gracePeriodLabel(int days);
// "No discount" or "<n>% off".
QString discountLabel(double pct);
// "1st child", "2nd child", "3rd child", "<n>th child".
QString siblingRankLabel(int rank);

// The form's ladder from the stored rules: ascending rank; the default
// ladder (0 %, 10 %, 20 %) when none is stored.
QList<SiblingDiscountRuleInput> ladderFromRules(const QList<SiblingDiscountRule> &rules);
bool mayAddRank(const QList<SiblingDiscountRuleInput> &rows);
// Appends a row at 0 % with the next rank (nothing beyond six rows).
QList<SiblingDiscountRuleInput> addRank(QList<SiblingDiscountRuleInput> rows);
// Removes the row at `index` (never the first) and numbers the rest 1, 2, 3 …
QList<SiblingDiscountRuleInput> removeRank(QList<SiblingDiscountRuleInput> rows, int index);
// The rows stored: those whose percentage is a finite number not below 0.
QList<SiblingDiscountRuleInput> rulesToStore(const QList<SiblingDiscountRuleInput> &rows);

// What the form holds, as typed.
struct SettingsForm {
    int dueDay = 7;
    int gracePeriodDays = 3;
    bool autoGenerate = false;
    QString bankName;
    QString accountHolder;
    QString accountNumber;
    QString branchCode;
    QString prefix;
};
// The settings stored: bank fields trimmed and none when blank, the prefix
// trimmed in capitals or "SCH" when blank, the auto-generate flag as loaded.
BillingSettings settingsToStore(const QString &schoolId, const SettingsForm &form);
SettingsForm formOf(const BillingSettings &settings);

} // namespace kestrin::billing
