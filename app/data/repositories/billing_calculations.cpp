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
    const double whole = std::floor(scaled);
    const qint64 cents = qint64(whole) + (scaled - whole >= 0.5 - 1e-7 ? 1 : 0);
    return rand < 0 ? -cents : cents;
}

double fromCents(qint64 cents) { return double(cents) / 100.0; }

double roundToCents(double rand) { return fromCents(toCents(rand)); }

FeeAssignmentStatus statusAfterPayments(const std::vector<double> &paymentAmounts, double finalAmount) {
    qint64 paid = 0;
    for (double a : paymentAmounts)
        paid += toCents(a);
    return paid >= toCents(finalAmount) ? FeeAssignmentStatus::Paid : FeeAssignmentStatus::Partial;
}

BillingSummary summarize(const std::vector<SummaryLine> &lines, const QDateTime &now) {
    qint64 pendingCents = 0;
    qint64 overdueCents = 0;
    BillingSummary s;
    for (const auto &line : lines) {
        const qint64 owed = std::max<qint64>(0, toCents(line.finalAmount) - toCents(line.paid));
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
    s.totalOutstanding = fromCents(pendingCents + overdueCents);
    return s;
}

std::vector<FeeAssignmentWithDetails> overdueOnly(std::vector<FeeAssignmentWithDetails> lines, const QDateTime &now) {
    std::erase_if(lines, [&now](const FeeAssignmentWithDetails &l) { return !(l.dueDate < now); });
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto &a, const auto &b) { return a.dueDate < b.dueDate; });
    return lines;
}

QDate periodStart(const QDate &day) { return QDate(day.year(), day.month(), 1); }

QDate periodEnd(const QDate &day) { return periodStart(day).addMonths(1).addDays(-1); }

QString periodLabel(const QDate &day) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("MMMM yyyy"));
}

QString monthlyFeeName(const QString &templateName, const QDate &billingMonth) {
    return templateName + QStringLiteral(" \u2014 ") + periodLabel(billingMonth);
}

BillableChild BillableChild::fromMap(const BillingRow &row) {
    if (!row.is_object())
        throw BillingRowError("children: row is not an object");
    auto text = [&row](const char *column) -> std::optional<QString> {
        auto it = row.find(column);
        if (it == row.end() || it->is_null())
            return std::nullopt;
        if (!it->is_string())
            throw BillingRowError(std::string("children: column \"") + column + "\" must be text or null");
        return QString::fromStdString(it->get<std::string>());
    };
    BillableChild c;
    const auto id = text("id");
    if (!id)
        throw BillingRowError("children: column \"id\" is required");
    c.id = *id;
    c.classId = text("class_id");
    c.familyId = text("family_id");
    // An unreadable date of birth is no error: it ranks as 1 January 2000.
    c.dateOfBirth = QDate(2000, 1, 1);
    auto dob = row.find("date_of_birth");
    if (dob != row.end() && dob->is_string()) {
        QString t = QString::fromStdString(dob->get<std::string>());
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (d.isValid() && (t.size() == 10 || t.at(10) == QLatin1Char('T') || t.at(10) == QLatin1Char(' ')))
            c.dateOfBirth = d;
    }
    return c;
}

std::vector<RankedChild> rankSiblings(const std::vector<BillableChild> &children) {
    std::vector<std::vector<BillableChild>> groups;
    std::map<QString, size_t> groupOfFamily;
    for (const auto &child : children) {
        if (!child.familyId) {
            groups.push_back({child});
            continue;
        }
        auto [it, added] = groupOfFamily.try_emplace(*child.familyId, groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(child);
    }
    std::vector<RankedChild> ranked;
    ranked.reserve(children.size());
    for (auto &group : groups) {
        std::stable_sort(group.begin(), group.end(),
                         [](const auto &a, const auto &b) { return a.dateOfBirth < b.dateOfBirth; });
        int position = 0;
        for (auto &child : group)
            ranked.push_back({std::move(child), ++position});
    }
    return ranked;
}

double siblingDiscountPct(int position, const std::vector<SiblingDiscountRule> &rules) {
    const SiblingDiscountRule *best = nullptr;
    for (const auto &rule : rules) {
        if (rule.siblingRank <= position && (!best || rule.siblingRank > best->siblingRank))
            best = &rule;
    }
    return best ? best->discountPct : 0.0;
}

qint64 discountedCents(double baseAmount, double discountPct) {
    return toCents(fromCents(toCents(baseAmount)) * (100.0 - discountPct) / 100.0);
}

std::vector<BillingRow> planInvoiceLines(const QString &feeId, const FeeTemplate &feeTemplate,
                                         const std::vector<RankedChild> &ranked,
                                         const std::vector<SiblingDiscountRule> &rules) {
    std::vector<BillingRow> rows;
    for (const auto &r : ranked) {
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
