/*
 * Turns backend rows into billing records, writes the settings back to a row, and maps the billing
 * enumerations to and from their stored texts. Each fromMap pulls its columns through the row
 * readers, and enumeration columns then pass through the text readers, which answer unknown text
 * with a fallback instead of failing. Required columns that a record does not keep are still read,
 * so a malformed row fails although the value is dropped. Stored due days become local midnights,
 * and the days overdue are counted from those.
 */
#include "billing_records.h"

#include <algorithm>
#include <array>

namespace kestrin::billing {

using namespace row;

namespace {

// Searches the table for the text and casts the position found to the enumeration, so "partial" at
// index 2 of the status table gives Partial. The comparison is exact, including case; null or
// unmatched text gives the fallback.
template<class E, size_t N>
E fromText(const std::optional<QString> &text, const std::array<const char *, N> &texts, E fallback) {
    if (!text)
        return fallback;
    for (size_t i = 0; i < N; ++i)
        if (*text == QLatin1String(texts[i]))
            return E(i);
    return fallback;
}

// The order of the texts here must match the order of the enumerators: storedText indexes these
// tables by enumerator value, and fromText turns an index back into one. A new enumerator needs
// its text at the same position.
constexpr std::array<const char *, 5> kStatusTexts{"pending", "paid", "partial", "overdue", "cancelled"};
constexpr std::array<const char *, 4> kMethodTexts{"cash", "eft", "payfast", "other"};
constexpr std::array<const char *, 2> kTypeTexts{"recurring", "once_off"};
constexpr std::array<const char *, 3> kCategoryTexts{"tuition", "extra", "once_off"};

} // namespace

// --- Enumerations -----------------------------------------------------------

QString storedText(FeeAssignmentStatus s) { return QLatin1String(kStatusTexts[size_t(s)]); }
QString storedText(PaymentMethod m) { return QLatin1String(kMethodTexts[size_t(m)]); }
QString storedText(FeeType t) { return QLatin1String(kTypeTexts[size_t(t)]); }
QString storedText(FeeCategory c) { return QLatin1String(kCategoryTexts[size_t(c)]); }

FeeAssignmentStatus feeAssignmentStatusFromText(const std::optional<QString> &text) {
    return fromText(text, kStatusTexts, FeeAssignmentStatus::Pending);
}
PaymentMethod paymentMethodFromText(const std::optional<QString> &text) {
    return fromText(text, kMethodTexts, PaymentMethod::Eft);
}
// Only the one-off text needs a test, since null and every other text mean a recurring fee.
FeeType feeTypeFromString(const std::optional<QString> &text) {
    return text && *text == QLatin1String("once_off") ? FeeType::OnceOff : FeeType::Recurring;
}
FeeCategory feeCategoryFromText(const std::optional<QString> &text) {
    return fromText(text, kCategoryTexts, FeeCategory::Tuition);
}

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const QList<FeeAssignmentStatus> &allFeeAssignmentStatuses() {
    static const QList<FeeAssignmentStatus> all{FeeAssignmentStatus::Pending, FeeAssignmentStatus::Paid,
                                                FeeAssignmentStatus::Partial, FeeAssignmentStatus::Overdue,
                                                FeeAssignmentStatus::Cancelled};
    return all;
}

// One colour per status in enumerator order, written as alpha, red, green, blue. The leading FF
// matters, because fromRgba takes the alpha from the value.
QColor bgColor(FeeAssignmentStatus status) {
    static constexpr std::array<QRgb, 5> colours{0xFFE6F7F9, 0xFFE8F5E8, 0xFFFFF3C4, 0xFFFFEBEB, 0xFFF5F5F5};
    return QColor::fromRgba(colours[size_t(status)]);
}

// --- Records ----------------------------------------------------------------

Family Family::fromMap(const BillingRow &row) {
    Family f;
    f.id = requireText(row, "id");
    f.schoolId = requireText(row, "school_id");
    f.displayName = requireText(row, "display_name");
    f.notes = optText(row, "notes");
    f.inviteCode = optText(row, "invite_code");
    f.debtorCode = optText(row, "debtor_code");
    f.createdAt = requireDateTime(row, "created_at");
    return f;
}

ParentRecord ParentRecord::fromMap(const BillingRow &row) {
    ParentRecord p;
    p.id = requireText(row, "id");
    p.fullName = requireText(row, "full_name");
    p.email = optText(row, "email");
    p.phone = optText(row, "phone");
    // A parent stored without a relationship becomes a guardian, the same word as the member's
    // default.
    p.relationship = optText(row, "relationship").value_or(QStringLiteral("guardian"));
    p.isPrimaryContact = optBool(row, "is_primary_contact", false);
    p.isBillingContact = optBool(row, "is_billing_contact", false);
    p.isEmergencyContact = optBool(row, "is_emergency_contact", false);
    p.userId = optText(row, "user_id");
    requireText(row, "school_id");
    requireText(row, "family_id");
    checkOptText(row, "invite_code");
    requireDateTime(row, "created_at");
    return p;
}

FeeTemplate FeeTemplate::fromMap(const BillingRow &row) {
    FeeTemplate t;
    t.id = requireText(row, "id");
    t.classId = optText(row, "class_id");
    t.className = optText(objectOrEmpty(row, "classes"), "name");
    t.name = requireText(row, "name");
    t.baseAmount = requireNumber(row, "base_amount");
    t.type = feeTypeFromString(optText(row, "type"));
    t.category = feeCategoryFromText(optText(row, "category"));
    t.applySiblingDiscount = optBool(row, "apply_sibling_discount", false);
    // Unlike the other flags, this one defaults to true: a template is inactive only when the row
    // says so.
    t.isActive = optBool(row, "is_active", true);
    requireText(row, "school_id");
    requireDateTime(row, "created_at");
    return t;
}

std::optional<QDateTime> dueMidnight(const BillingRow &fee, const char *column) {
    const std::optional<QDate> day = tryDate(fee, column);
    if (!day)
        return std::nullopt;
    // Midnight is taken in the time zone of the machine running this, so one stored day can be a
    // different instant elsewhere.
    return QDateTime(*day, QTime(0, 0), Qt::LocalTime);
}

FeeAssignmentWithDetails FeeAssignmentWithDetails::fromMap(const BillingRow &row, const QDateTime &now) {
    FeeAssignmentWithDetails a;
    a.id = requireText(row, "id");

    // The family and class are nested inside the child object, so both are looked up through it
    // and not through the row.
    const Json &child = objectOrEmpty(row, "children");
    a.childFirstName = optText(child, "first_name").value_or(QString());
    a.childLastName = optText(child, "last_name").value_or(QString());
    checkOptText(child, "family_id");
    a.familyDisplayName = optText(objectOrEmpty(child, "families"), "display_name");
    a.className = optText(objectOrEmpty(child, "classes"), "name");

    const Json &fee = objectOrEmpty(row, "fees");
    a.feeName = optText(fee, "name").value_or(QString());
    // An unreadable date of the fee is no error: the line falls due now and
    // has no period start.
    a.dueDate = dueMidnight(fee, "due_date").value_or(now);
    a.billingPeriodStart = dueMidnight(fee, "billing_period_start");

    // All three figures are taken as stored; the final amount is not worked out again from the
    // base and the discount.
    a.baseAmount = requireNumber(row, "base_amount");
    a.discountPct = requireNumber(row, "discount_pct");
    a.finalAmount = requireNumber(row, "final_amount");
    a.status = feeAssignmentStatusFromText(optText(row, "status"));
    requireText(row, "fee_id");
    requireText(row, "child_id");
    checkOptText(row, "notes");
    requireDateTime(row, "created_at");
    return a;
}

// Divides the elapsed milliseconds by those of 24 hours and drops the fraction: 36 hours after the
// due midnight gives 1, and 23 hours gives 0. The status plays no part, so a paid line counts days
// as well.
int FeeAssignmentWithDetails::daysOverdueAt(const QDateTime &now) const {
    if (dueDate > now)
        return 0;
    return int(dueDate.msecsTo(now) / (24LL * 60 * 60 * 1000));
}

Payment Payment::fromMap(const BillingRow &row) {
    Payment p;
    p.id = requireText(row, "id");
    p.amount = requireNumber(row, "amount");
    p.method = paymentMethodFromText(optText(row, "method"));
    p.reference = optText(row, "reference");
    p.paidAt = requireDateTime(row, "paid_at");
    requireText(row, "fee_assignment_id");
    checkOptText(row, "notes");
    requireDateTime(row, "created_at");
    return p;
}

BillingSettings BillingSettings::fromMap(const BillingRow &row) {
    BillingSettings s;
    s.schoolId = requireText(row, "school_id");
    // The fallbacks in this method repeat the member defaults, which defaultFor relies on. Keep
    // the two in step, so that a row with empty columns and a school without a row end up with the
    // same settings.
    s.dueDay = optInt32(row, "due_day").value_or(7);
    s.gracePeriodDays = optInt32(row, "grace_period_days").value_or(3);
    s.autoGenerate = optBool(row, "auto_generate", false);
    s.bankName = optText(row, "bank_name");
    s.bankAccountHolder = optText(row, "bank_account_holder");
    s.bankAccountNumber = optText(row, "bank_account_number");
    s.bankBranchCode = optText(row, "bank_branch_code");
    s.paymentReferencePrefix = optText(row, "payment_reference_prefix").value_or(QStringLiteral("SCH"));
    return s;
}

// All but the school keeps its member default: due day 7, 3 days of grace, no automatic
// generation, no bank details and the prefix SCH.
BillingSettings BillingSettings::defaultFor(const QString &schoolId) {
    BillingSettings s;
    s.schoolId = schoolId;
    return s;
}

// A new setting has to be added both here and in fromMap, or it is lost between saving and
// loading. The due day is written as it is held; fitting it to a month is left to dueDateFor.
BillingRow BillingSettings::toMap(const QDateTime &now) const {
    BillingRow row;
    row["school_id"] = toJson(schoolId);
    row["due_day"] = dueDay;
    row["grace_period_days"] = gracePeriodDays;
    row["auto_generate"] = autoGenerate;
    row["bank_name"] = toJson(bankName);
    row["bank_account_holder"] = toJson(bankAccountHolder);
    row["bank_account_number"] = toJson(bankAccountNumber);
    row["bank_branch_code"] = toJson(bankBranchCode);
    row["payment_reference_prefix"] = toJson(paymentReferencePrefix);
    row["updated_at"] = toJson(localTimestamp(now));
    return row;
}

// Limits the due day to the days the month has: 31 gives 28 February in 2023 and 30 April, while 0
// gives the 1st. The argument must be a valid date, because clamp needs a month length of at least
// 1.
QDate BillingSettings::dueDateFor(const QDate &anyDayOfMonth) const {
    const QDate first(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    const int day = std::clamp(dueDay, 1, first.daysInMonth());
    return QDate(first.year(), first.month(), day);
}

// Rank and percentage have no fallback, so a rule lacking either fails to build instead of
// granting a made-up discount.
SiblingDiscountRule SiblingDiscountRule::fromMap(const BillingRow &row) {
    SiblingDiscountRule rule;
    rule.id = requireText(row, "id");
    rule.siblingRank = requireInt32(row, "sibling_rank");
    rule.discountPct = requireNumber(row, "discount_pct");
    requireText(row, "school_id");
    return rule;
}

} // namespace kestrin::billing
