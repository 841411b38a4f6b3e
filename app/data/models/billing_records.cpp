#include "billing_records.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <limits>

namespace kestrin::billing {

namespace {

using Json = BillingRow;

[[noreturn]] void fail(const char *record, const char *column, const char *what) {
    throw BillingRowError(QStringLiteral("%1: column \"%2\" %3")
                              .arg(QLatin1String(record), QLatin1String(column), QLatin1String(what))
                              .toStdString());
}

// Reads the columns of one row for one record, naming the record in errors.
class Reader {
public:
    Reader(const Json &row, const char *record) : m_row(row), m_record(record) {
        if (!row.is_object())
            throw BillingRowError(QStringLiteral("%1: row is not an object").arg(QLatin1String(record)).toStdString());
    }

    const Json *find(const char *column) const {
        auto it = m_row.find(column);
        if (it == m_row.end() || it->is_null())
            return nullptr;
        return &*it;
    }

    QString text(const char *column) const {
        const Json *v = find(column);
        if (!v)
            fail(m_record, column, "is required");
        if (!v->is_string())
            fail(m_record, column, "must be text");
        return QString::fromStdString(v->get<std::string>());
    }
    std::optional<QString> optText(const char *column) const {
        const Json *v = find(column);
        if (!v)
            return std::nullopt;
        if (!v->is_string())
            fail(m_record, column, "must be text or null");
        return QString::fromStdString(v->get<std::string>());
    }
    QString textOr(const char *column, const QString &fallback) const { return optText(column).value_or(fallback); }

    double number(const char *column) const {
        const Json *v = find(column);
        if (!v)
            fail(m_record, column, "is required");
        if (!v->is_number())
            fail(m_record, column, "must be a number");
        return v->get<double>();
    }
    int integer(const char *column) const {
        const Json *v = find(column);
        if (!v)
            fail(m_record, column, "is required");
        return checkedInt(*v, column);
    }
    int integerOr(const char *column, int fallback) const {
        const Json *v = find(column);
        return v ? checkedInt(*v, column) : fallback;
    }
    bool booleanOr(const char *column, bool fallback) const {
        const Json *v = find(column);
        if (!v)
            return fallback;
        if (!v->is_boolean())
            fail(m_record, column, "must be a boolean");
        return v->get<bool>();
    }
    QDateTime timestamp(const char *column) const {
        const QString t = text(column);
        auto parsed = wire::parseTimestamp(t);
        if (!parsed)
            fail(m_record, column, "is not a timestamp");
        return *parsed;
    }
    // An embedded object; null or missing gives an empty object.
    Json embed(const char *column) const {
        const Json *v = find(column);
        if (!v)
            return Json::object();
        if (!v->is_object())
            fail(m_record, column, "must be an embedded object or null");
        return *v;
    }

private:
    int checkedInt(const Json &v, const char *column) const {
        if (!v.is_number_integer())
            fail(m_record, column, "must be a whole number");
        const auto n = v.get<long long>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            fail(m_record, column, "is out of range");
        return int(n);
    }

    const Json &m_row;
    const char *m_record;
};

template<class E, size_t N>
E fromText(const std::optional<QString> &text, const std::array<const char *, N> &texts, E fallback) {
    if (!text)
        return fallback;
    for (size_t i = 0; i < N; ++i)
        if (*text == QLatin1String(texts[i]))
            return E(i);
    return fallback;
}

constexpr std::array<const char *, 5> kStatusTexts{"pending", "paid", "partial", "overdue", "cancelled"};
constexpr std::array<const char *, 4> kMethodTexts{"cash", "eft", "payfast", "other"};
constexpr std::array<const char *, 2> kTypeTexts{"recurring", "once_off"};
constexpr std::array<const char *, 3> kCategoryTexts{"tuition", "extra", "once_off"};

Json nullableText(const std::optional<QString> &t) {
    return t ? Json(t->toStdString()) : Json(nullptr);
}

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
FeeType feeTypeFromString(const std::optional<QString> &text) {
    return text && *text == QLatin1String("once_off") ? FeeType::OnceOff : FeeType::Recurring;
}
FeeCategory feeCategoryFromText(const std::optional<QString> &text) {
    return fromText(text, kCategoryTexts, FeeCategory::Tuition);
}

const std::vector<FeeAssignmentStatus> &allFeeAssignmentStatuses() {
    static const std::vector<FeeAssignmentStatus> all{FeeAssignmentStatus::Pending, FeeAssignmentStatus::Paid,
                                                      FeeAssignmentStatus::Partial, FeeAssignmentStatus::Overdue,
                                                      FeeAssignmentStatus::Cancelled};
    return all;
}

QColor bgColor(FeeAssignmentStatus status) {
    static constexpr std::array<QRgb, 5> colours{0xFFE6F7F9, 0xFFE8F5E8, 0xFFFFF3C4, 0xFFFFEBEB, 0xFFF5F5F5};
    return QColor::fromRgba(colours[size_t(status)]);
}

// --- Records ----------------------------------------------------------------

Family Family::fromMap(const BillingRow &row) {
    Reader r(row, "families");
    Family f;
    f.id = r.text("id");
    f.schoolId = r.text("school_id");
    f.displayName = r.text("display_name");
    f.notes = r.optText("notes");
    f.inviteCode = r.optText("invite_code");
    f.debtorCode = r.optText("debtor_code");
    f.createdAt = r.timestamp("created_at");
    return f;
}

ParentRecord ParentRecord::fromMap(const BillingRow &row) {
    Reader r(row, "parent_records");
    ParentRecord p;
    p.id = r.text("id");
    p.fullName = r.text("full_name");
    p.email = r.optText("email");
    p.phone = r.optText("phone");
    p.relationship = r.textOr("relationship", QStringLiteral("guardian"));
    p.isPrimaryContact = r.booleanOr("is_primary_contact", false);
    p.isBillingContact = r.booleanOr("is_billing_contact", false);
    p.isEmergencyContact = r.booleanOr("is_emergency_contact", false);
    p.userId = r.optText("user_id");
    r.text("school_id");
    r.text("family_id");
    r.optText("invite_code");
    r.timestamp("created_at");
    return p;
}

FeeTemplate FeeTemplate::fromMap(const BillingRow &row) {
    Reader r(row, "fee_templates");
    FeeTemplate t;
    t.id = r.text("id");
    t.classId = r.optText("class_id");
    const Json cls = r.embed("classes");
    t.className = Reader(cls, "fee_templates.classes").optText("name");
    t.name = r.text("name");
    t.baseAmount = r.number("base_amount");
    t.type = feeTypeFromString(r.optText("type"));
    t.category = feeCategoryFromText(r.optText("category"));
    t.applySiblingDiscount = r.booleanOr("apply_sibling_discount", false);
    t.isActive = r.booleanOr("is_active", true);
    r.text("school_id");
    r.timestamp("created_at");
    return t;
}

FeeAssignmentWithDetails FeeAssignmentWithDetails::fromMap(const BillingRow &row, const QDateTime &now) {
    Reader r(row, "fee_assignments");
    FeeAssignmentWithDetails a;
    a.id = r.text("id");

    const Json child = r.embed("children");
    Reader c(child, "fee_assignments.children");
    a.childFirstName = c.textOr("first_name", QString());
    a.childLastName = c.textOr("last_name", QString());
    c.optText("family_id");
    const Json family = c.embed("families");
    a.familyDisplayName = Reader(family, "fee_assignments.children.families").optText("display_name");
    const Json cls = c.embed("classes");
    a.className = Reader(cls, "fee_assignments.children.classes").optText("name");

    const Json fee = r.embed("fees");
    Reader f(fee, "fee_assignments.fees");
    a.feeName = f.textOr("name", QString());
    // An unreadable date of the fee is no error: the line falls due now and
    // has no period start.
    auto dateOf = [&fee](const char *column) -> std::optional<QDateTime> {
        auto it = fee.find(column);
        if (it == fee.end() || !it->is_string())
            return std::nullopt;
        return wire::parseDate(QString::fromStdString(it->get<std::string>()));
    };
    a.dueDate = dateOf("due_date").value_or(now);
    a.billingPeriodStart = dateOf("billing_period_start");

    a.baseAmount = r.number("base_amount");
    a.discountPct = r.number("discount_pct");
    a.finalAmount = r.number("final_amount");
    a.status = feeAssignmentStatusFromText(r.optText("status"));
    r.text("fee_id");
    r.text("child_id");
    r.optText("notes");
    r.timestamp("created_at");
    return a;
}

int FeeAssignmentWithDetails::daysOverdueAt(const QDateTime &now) const {
    if (dueDate > now)
        return 0;
    return int(dueDate.msecsTo(now) / (24LL * 60 * 60 * 1000));
}

Payment Payment::fromMap(const BillingRow &row) {
    Reader r(row, "payments");
    Payment p;
    p.id = r.text("id");
    p.amount = r.number("amount");
    p.method = paymentMethodFromText(r.optText("method"));
    p.reference = r.optText("reference");
    p.paidAt = r.timestamp("paid_at");
    r.text("fee_assignment_id");
    r.optText("notes");
    r.timestamp("created_at");
    return p;
}

BillingSettings BillingSettings::fromMap(const BillingRow &row) {
    Reader r(row, "billing_settings");
    BillingSettings s;
    s.schoolId = r.text("school_id");
    s.dueDay = r.integerOr("due_day", 7);
    s.gracePeriodDays = r.integerOr("grace_period_days", 3);
    s.autoGenerate = r.booleanOr("auto_generate", false);
    s.bankName = r.optText("bank_name");
    s.bankAccountHolder = r.optText("bank_account_holder");
    s.bankAccountNumber = r.optText("bank_account_number");
    s.bankBranchCode = r.optText("bank_branch_code");
    s.paymentReferencePrefix = r.textOr("payment_reference_prefix", QStringLiteral("SCH"));
    return s;
}

BillingSettings BillingSettings::defaultFor(const QString &schoolId) {
    BillingSettings s;
    s.schoolId = schoolId;
    return s;
}

BillingRow BillingSettings::toMap(const QDateTime &now) const {
    BillingRow row;
    row["school_id"] = schoolId.toStdString();
    row["due_day"] = dueDay;
    row["grace_period_days"] = gracePeriodDays;
    row["auto_generate"] = autoGenerate;
    row["bank_name"] = nullableText(bankName);
    row["bank_account_holder"] = nullableText(bankAccountHolder);
    row["bank_account_number"] = nullableText(bankAccountNumber);
    row["bank_branch_code"] = nullableText(bankBranchCode);
    row["payment_reference_prefix"] = paymentReferencePrefix.toStdString();
    row["updated_at"] = wire::localIsoText(now).toStdString();
    return row;
}

QDate BillingSettings::dueDateFor(const QDate &anyDayOfMonth) const {
    const QDate first(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    const int day = std::clamp(dueDay, 1, first.daysInMonth());
    return QDate(first.year(), first.month(), day);
}

SiblingDiscountRule SiblingDiscountRule::fromMap(const BillingRow &row) {
    Reader r(row, "sibling_discount_rules");
    SiblingDiscountRule rule;
    rule.id = r.text("id");
    rule.siblingRank = r.integer("sibling_rank");
    rule.discountPct = r.number("discount_pct");
    r.text("school_id");
    return rule;
}

// --- Row helpers --------------------------------------------------------------

namespace wire {

std::optional<QDateTime> parseTimestamp(const QString &text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    int ms = 0;
    if (m.hasCaptured(7))
        ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    int offsetSecs = 0;
    if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSecs = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSecs);
}

std::optional<QDateTime> parseDate(const QString &text) {
    static const QRegularExpression re(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return QDateTime(d, QTime(0, 0), Qt::LocalTime);
}

QString localIsoText(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString dayText(const QDate &day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace wire

} // namespace kestrin::billing
