/*
 * Amounts are converted to whole cents before they are added or compared, and go back to doubles
 * only for results and rows. The functions keep no state, and the current time is passed in, so
 * equal input gives equal output. For generation, rankSiblings numbers the children, then
 * planInvoiceLines filters by class, picks each discount by position and prices the line. Ranking
 * has to see all children of the school before that filter, because siblings often sit in
 * different classes.
 */
#include "billing_calculations.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>

namespace kestrin::billing {

qint64 toCents(double rand) {
    // Halves go away from zero; a product like 2.675 × 100 that binary
    // floating point leaves a hair below the half still counts as one.
    const double scaled = std::abs(rand * 100.0);
    // For 1.005 the product is about 100.49999999999999: whole is 100, the remainder passes the
    // slightly lowered threshold, and the result is 101. Working on the absolute value makes
    // -1.005 give -101.
    const double whole = std::floor(scaled);
    const qint64 cents = qint64(whole) + (scaled - whole >= 0.5 - 1e-7 ? 1 : 0);
    return rand < 0 ? -cents : cents;
}

double fromCents(qint64 cents) { return double(cents) / 100.0; }

double roundToCents(double rand) { return fromCents(toCents(rand)); }

FeeAssignmentStatus statusAfterPayments(const QList<double> &paymentAmounts, double finalAmount) {
    qint64 paid = 0;
    for (double a : paymentAmounts)
        paid += toCents(a);
    // Ten payments of 0.10 add up to 100 cents and settle an amount of 1.00, while the sum of the
    // doubles would stay just below it.
    return paid >= toCents(finalAmount) ? FeeAssignmentStatus::Paid : FeeAssignmentStatus::Partial;
}

std::optional<FeeAssignmentStatus> settledStatus(FeeAssignmentStatus stored, const QList<double> &paymentAmounts,
                                                 double finalAmount) {
    // Without the check for an empty list, an unpaid line would come back from statusAfterPayments
    // as Partial.
    if (stored == FeeAssignmentStatus::Cancelled || paymentAmounts.isEmpty())
        return std::nullopt;
    const FeeAssignmentStatus settled = statusAfterPayments(paymentAmounts, finalAmount);
    // No value tells settleAssignmentStatus that it can skip the update.
    if (settled == stored)
        return std::nullopt;
    return settled;
}

BillingSummary summarize(const QList<SummaryLine> &lines, const QDateTime &now) {
    qint64 pendingCents = 0;
    qint64 overdueCents = 0;
    BillingSummary s;
    for (const auto &line : lines) {
        const qint64 owed = toCents(line.finalAmount);
        // A line without a due date is overdue only by its stored status. A partial line past its
        // due date counts as overdue, not as pending.
        const bool overdue = line.status == QLatin1String("overdue")
                             || (line.dueDate && *line.dueDate < now && line.status != QLatin1String("paid"));
        if (overdue) {
            ++s.overdueCount;
            overdueCents += owed;
        } else if (line.status == QLatin1String("pending") || line.status == QLatin1String("partial")) {
            ++s.pendingCount;
            pendingCents += owed;
        }
    }
    s.overdueAmount = fromCents(overdueCents);
    // The total includes the overdue part: 100.00 pending and 50.00 overdue give 150.00 here and
    // 50.00 in overdueAmount, so the two must not be added.
    s.totalOutstanding = fromCents(pendingCents + overdueCents);
    return s;
}

QList<FeeAssignmentWithDetails> overdueOnly(QList<FeeAssignmentWithDetails> lines, const QDateTime &now) {
    // Status is not looked at; readOverdueLines has already limited the lines to open ones.
    lines.removeIf([&now](const FeeAssignmentWithDetails &l) { return !(l.dueDate < now); });
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto &a, const auto &b) { return a.dueDate < b.dueDate; });
    return lines;
}

QDate periodStart(const QDate &day) { return QDate(day.year(), day.month(), 1); }

// Going through the first of the next month handles every month length: 10 February 2024 gives 1
// February, 1 March, then 29 February.
QDate periodEnd(const QDate &day) { return periodStart(day).addMonths(1).addDays(-1); }

QString periodLabel(const QDate &day) {
    // The locale is fixed because the label becomes part of the stored fee name, which must not
    // vary with the machine's language.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("MMMM yyyy"));
}

QString monthlyFeeName(const QString &templateName, const QDate &billingMonth) {
    return templateName + QStringLiteral(" \u2014 ") + periodLabel(billingMonth);
}

BillableChild BillableChild::fromMap(const BillingRow &row) {
    BillableChild c;
    c.id = row::requireText(row, "id");
    c.classId = row::optText(row, "class_id");
    c.familyId = row::optText(row, "family_id");
    // An unreadable date of birth is no error: it ranks as 1 January 2000.
    c.dateOfBirth = row::tryDate(row, "date_of_birth").value_or(QDate(2000, 1, 1));
    return c;
}

QList<RankedChild> rankSiblings(const QList<BillableChild> &children) {
    std::vector<std::vector<BillableChild>> groups;
    std::map<QString, size_t> groupOfFamily;
    for (const auto &child : children) {
        if (!child.familyId) {
            groups.push_back({child});
            continue;
        }
        // The map holds an index, not a reference, since groups may reallocate as it grows. The
        // index is the size before the new group is appended, so the append must follow at once.
        auto [it, added] = groupOfFamily.try_emplace(*child.familyId, groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(child);
    }
    QList<RankedChild> ranked;
    ranked.reserve(children.size());
    for (auto &group : groups) {
        // Children with equal dates keep their input order, including those given the substitute
        // date.
        std::stable_sort(group.begin(), group.end(),
                         [](const auto &a, const auto &b) { return a.dateOfBirth < b.dateOfBirth; });
        int position = 0;
        for (auto &child : group)
            ranked.append({std::move(child), ++position});
    }
    return ranked;
}

double siblingDiscountPct(int position, const QList<SiblingDiscountRule> &rules) {
    const SiblingDiscountRule *best = nullptr;
    for (const auto &rule : rules) {
        // With rules for ranks 2 and 3, position 4 takes rank 3 and position 1 takes none. The
        // rules may come in any order; of two with the same rank the first wins.
        if (rule.siblingRank <= position && (!best || rule.siblingRank > best->siblingRank))
            best = &rule;
    }
    return best ? best->discountPct : 0.0;
}

qint64 discountedCents(double baseAmount, double discountPct) {
    // The base is rounded first, so the discount applies to the same amount the row shows as
    // base_amount: 100.05 less 50% is 50.025, which becomes 5003 cents.
    return toCents(fromCents(toCents(baseAmount)) * (100.0 - discountPct) / 100.0);
}

std::vector<BillingRow> planInvoiceLines(const QString &feeId, const FeeTemplate &feeTemplate,
                                         const QList<RankedChild> &ranked, const QList<SiblingDiscountRule> &rules) {
    std::vector<BillingRow> rows;
    for (const auto &r : ranked) {
        // Skipping a child leaves the other positions alone, so a second child keeps the discount
        // even when the eldest is in another class.
        if (feeTemplate.classId && r.child.classId != feeTemplate.classId)
            continue;
        const double discount =
            feeTemplate.applySiblingDiscount && !rules.empty() ? siblingDiscountPct(r.position, rules) : 0.0;
        BillingRow row;
        row["fee_id"] = feeId.toStdString();
        row["child_id"] = r.child.id.toStdString();
        row["base_amount"] = roundToCents(feeTemplate.baseAmount);
        row["discount_pct"] = discount;
        row["final_amount"] = fromCents(discountedCents(feeTemplate.baseAmount, discount));
        row["status"] = "pending";
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace kestrin::billing
