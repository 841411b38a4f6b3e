#pragma once

// The decisions of the billing screens: the one money format, the labels and
// colours of statuses and payment methods, who sees what, the invoice search,
// the amount lines of an invoice, the payment amount, and the age bands of
// overdue accounts. Texts are in the language of the application.

#include "data/models/billing_records.h"
#include "data/models/kestrin_role.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace kestrin::billing {

// --- Money ------------------------------------------------------------------------

// Rand as South Africa writes it, in every language: "R" right before the
// digits, groups of three split by a no-break space, "," before the two
// decimals: 1234.5 → "R1 234,50". Rounded to the cent as invoices are
// (halves away from zero), so paying what is shown settles what is owed.
QString formatCurrency(double amount);

// --- Labels and colours -----------------------------------------------------------

QString localizedStatus(FeeAssignmentStatus status);
QString localizedPaymentMethod(PaymentMethod method);
// The accent of a status's icon and label (its pale background is bgColor).
QColor statusAccent(FeeAssignmentStatus status);

namespace colours {
inline const QColor kGreen{0xFF9DC49Cu};
inline const QColor kRed{0xFFE79A9Au};
inline const QColor kYellow{0xFFF5C430u};
inline const QColor kBlue{0xFFA5D4DCu};
inline const QColor kPeach{0xFFE8B89Au};
inline const QColor kMint{0xFFB8E0C8u};
inline const QColor kGrey{0xFF9E9E9Eu};
} // namespace colours

// --- Rights -------------------------------------------------------------------------

struct BillingRights {
    bool mayManage = false;    // super_admin and admin: generate, payments, cancel, overdue
    bool isSuperAdmin = false; // fee templates and billing settings
    bool operator==(const BillingRights &) const = default;
};
BillingRights billingRightsOf(std::optional<KestrinRole> role);

// --- The hub --------------------------------------------------------------------------

struct HubSections {
    bool actions = false;      // generate, view overdue, view invoices
    bool invoicesTile = true;  // every user who reaches the hub
    bool overdueTile = false;
    bool feeStructure = false; // fee templates and billing settings
    bool operator==(const HubSections &) const = default;
};
HubSections hubSections(const BillingRights &rights);

// The count a badge shows: none until the list has loaded, and none for 0.
std::optional<int> badgeCount(std::optional<int> loadedCount);

// "<n> account" / "<n> accounts" of the overdue card.
QString accountsText(int count);

// --- Invoices -------------------------------------------------------------------------

// The query as the screen keeps it: the typed text in lower case, untrimmed.
QString searchQuery(const QString &typed);
// With an empty query every line; else the lines whose child's full name,
// family name or fee name contains the query (case-insensitively, as one string).
bool invoiceMatches(const FeeAssignmentWithDetails &line, const QString &query);
QList<FeeAssignmentWithDetails> searchInvoices(const QList<FeeAssignmentWithDetails> &lines, const QString &query);

// "<family> · Due 7 Mar 2025", or "Due 7 Mar 2025" without a family.
QString invoiceDueLine(const FeeAssignmentWithDetails &line);
// The amount's colour on a tile: green when paid, red when overdue, else none (the text colour).
std::optional<QColor> tileAmountColour(FeeAssignmentStatus status);
// "check_circle", "warning" or "receipt".
QString tileIconName(FeeAssignmentStatus status);

// --- Invoice detail --------------------------------------------------------------------

struct InvoiceActions {
    bool recordPayment = false;
    bool cancel = false;
    bool operator==(const InvoiceActions &) const = default;
};
InvoiceActions invoiceActions(const BillingRights &rights, FeeAssignmentStatus status);

QString headerIconName(FeeAssignmentStatus status);
QColor headerAccent(FeeAssignmentStatus status);

// "Sibling discount (10%)" and "- R100,00"; none when the percentage is not above 0.
struct DiscountLine {
    QString label;
    QString amount;
    bool operator==(const DiscountLine &) const = default;
};
std::optional<DiscountLine> discountLine(double baseAmount, double discountPct);

// What is still owed after the payments, in cents (never below 0).
qint64 remainingCents(const QList<Payment> &payments, double finalAmount);
// "R500,00 remaining", or "Fully paid" once nothing remains.
QString balanceText(const QList<Payment> &payments, double finalAmount);

// "EFT · 7 Mar 2025, 14:05" (local time, English month names).
QString paymentLine(const Payment &payment);

// Why a cancellation changed nothing: the line already took a payment, or is
// stored with a status other than pending (`stored`).
QString cancelRefusalText(FeeAssignmentStatus stored, bool hasPayments);
// "Ref: <reference>", or empty without one.
QString referenceLine(const Payment &payment);

// --- Record payment -----------------------------------------------------------------

// The amount field's first text: the final amount with two decimals and a point.
QString initialAmountText(double finalAmount);

struct ParsedAmount {
    std::optional<double> value; // rand, when valid
    QString error;               // "Required" or "Enter a valid amount" otherwise
};
// Blank: "Required". Otherwise every "," is read as "." and the text must be a
// finite decimal number of at least one cent.
ParsedAmount parsePaymentAmount(const QString &text);

// A trimmed optional text: none when blank.
std::optional<QString> optionalText(const QString &text);

// --- Overdue accounts -----------------------------------------------------------------

enum class AgeBand { Oldest, Middle, Recent }; // in the order the groups show
AgeBand ageBandOf(int daysOverdue);
QString ageBandTitle(AgeBand band);
QColor ageBandColour(AgeBand band);

// The overdue total in cents: the lines' final amounts; what was already paid
// on partly paid lines is not deducted.
qint64 overdueTotalCents(const QList<FeeAssignmentWithDetails> &lines);

struct AgeGroup {
    AgeBand band;
    QList<FeeAssignmentWithDetails> lines; // in list order
};
// The non-empty groups, oldest band first.
QList<AgeGroup> groupByAge(const QList<FeeAssignmentWithDetails> &lines, const QDateTime &now);

// "<n> overdue account(s)".
QString overdueAccountsText(int count);
// The family's name, or "No family", then " · " and the fee's name.
QString overdueFamilyLine(const FeeAssignmentWithDetails &line);

} // namespace kestrin::billing

#include <QVariantMap>

namespace kestrin::billing {

// An invoice line as it travels with a navigation (the detail screen shows
// the record the list handed over), and back. A map without an id gives none.
QVariantMap invoiceToVariant(const FeeAssignmentWithDetails &line);
std::optional<FeeAssignmentWithDetails> invoiceFromVariant(const QVariantMap &map);

} // namespace kestrin::billing

namespace kestrin::billing {

// --- Fee templates ----------------------------------------------------------------------

// "Tuition", "Extra" (the same in Afrikaans) and "Once-off".
QString localizedCategory(FeeCategory category);
// Tuition green, extra blue, once-off peach.
QColor categoryColour(FeeCategory category);

// Whether saving a tuition template for `classId` (none: all classes) would
// make a second one: another active tuition template of the same class (or
// of all classes) in `templates`; the one being edited (`editingId`) does
// not count. Other categories never conflict.
bool tuitionConflict(const QList<FeeTemplate> &templates, FeeCategory category, const std::optional<QString> &classId,
                     const std::optional<QString> &editingId);
// The refusal: "A tuition template already exists for "All classes". Edit
// the existing one instead." or "… for this class. …".
QString tuitionConflictMessage(const std::optional<QString> &classId);

// A template's amount field: blank gives "Required"; otherwise every "," is
// read as "." and the text must be a finite decimal number (zero and
// negative amounts pass).
ParsedAmount parseTemplateAmount(const QString &text);

} // namespace kestrin::billing
