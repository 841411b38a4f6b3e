#pragma once

// The money rules of billing, free of any backend: cents, payment status,
// the summary of open lines, the overdue list, sibling ranking and discounts,
// and the invoice lines of one fee.

#include "data/models/billing_records.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace kestrin::billing {

// --- Cents --------------------------------------------------------------------
// Amounts are doubles of rand; whatever is written to an invoice is a whole
// number of cents (halves away from zero), and amounts are compared in cents.
qint64 toCents(double rand);
double fromCents(qint64 cents);
double roundToCents(double rand);

// `paid` once the payments reach the line's amount, else `partial`.
FeeAssignmentStatus statusAfterPayments(const QList<double> &paymentAmounts, double finalAmount);
// The status the payments give a line stored as `stored`, when it is not that
// one already; none for a cancelled line or one without payments.
std::optional<FeeAssignmentStatus> settledStatus(FeeAssignmentStatus stored, const QList<double> &paymentAmounts,
                                                 double finalAmount);

// --- Summary and overdue list ---------------------------------------------------

struct SummaryLine {
    QString id;
    double finalAmount = 0;
    QString status;               // stored status text
    std::optional<QDateTime> dueDate; // local midnight of the fee's due day
};

// A line counts as overdue when stored as such, or when its due day has begun
// and it is not paid; other pending or partial lines are pending; the rest are
// skipped. Amounts are the lines' final amounts: payments are not deducted.
BillingSummary summarize(const QList<SummaryLine> &lines, const QDateTime &now);

// The lines whose due day has begun, earliest due first (ties keep their order).
QList<FeeAssignmentWithDetails> overdueOnly(QList<FeeAssignmentWithDetails> lines, const QDateTime &now);

// --- Generation -----------------------------------------------------------------

// The first and last day of the month of `day`, and its English label ("March 2025").
QDate periodStart(const QDate &day);
QDate periodEnd(const QDate &day);
QString periodLabel(const QDate &day);
// "<template name> — <period label>".
QString monthlyFeeName(const QString &templateName, const QDate &billingMonth);

// One active child as generation reads it ("id, class_id, family_id, date_of_birth").
struct BillableChild {
    QString id;
    std::optional<QString> classId;
    std::optional<QString> familyId;
    QDate dateOfBirth; // 1 January 2000 when missing or unreadable

    static BillableChild fromMap(const BillingRow &row);
};

struct RankedChild {
    BillableChild child;
    int position = 1; // 1 for the eldest of its family
};

// Groups the children by family (in the order their first child comes), sorts
// each family eldest first and numbers them from 1. A child without a family
// has no siblings: it is ranked 1 on its own.
QList<RankedChild> rankSiblings(const QList<BillableChild> &children);

// The percentage of the rule with the greatest rank not above `position`; 0
// without such a rule.
double siblingDiscountPct(int position, const QList<SiblingDiscountRule> &rules);

// The final amount of a line in cents: the base less the discount, to the cent.
qint64 discountedCents(double baseAmount, double discountPct);

// The `fee_assignments` rows for one fee of `feeTemplate`: every ranked child
// of the template's class (of any class when it has none), in ranking order.
std::vector<BillingRow> planInvoiceLines(const QString &feeId, const FeeTemplate &feeTemplate,
                                         const QList<RankedChild> &ranked, const QList<SiblingDiscountRule> &rules);

} // namespace kestrin::billing
