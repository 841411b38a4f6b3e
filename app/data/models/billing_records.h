#pragma once

// The records of school billing: families and their parents, fee templates,
// invoice lines (one fee charged to one child), payments, the school's
// billing settings, sibling discount rules and the summary of open lines.
//
// Every record but the summary is built from one backend row (`fromMap`).
// A required column that is missing, null or of another type makes the build
// throw RecordFormatError; optional columns fall back on their defaults.
//
// They live in kestrin::billing: `kestrin::Family` is the provider family.

#include "data/models/row_reader.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kestrin::billing {

using BillingRow = Json;

// --- Enumerations -----------------------------------------------------------

enum class FeeAssignmentStatus { Pending, Paid, Partial, Overdue, Cancelled };
enum class PaymentMethod { Cash, Eft, Payfast, Other };
enum class FeeType { Recurring, OnceOff };
enum class FeeCategory { Tuition, Extra, OnceOff };

// Stored texts ("pending", "once_off", …) and their readers. A null or
// unrecognised text reads as the enumeration's first-listed fallback:
// pending, eft, recurring, tuition.
QString storedText(FeeAssignmentStatus status);
QString storedText(PaymentMethod method);
QString storedText(FeeType type);
QString storedText(FeeCategory category);
FeeAssignmentStatus feeAssignmentStatusFromText(const std::optional<QString> &text);
PaymentMethod paymentMethodFromText(const std::optional<QString> &text);
FeeType feeTypeFromString(const std::optional<QString> &text);
FeeCategory feeCategoryFromText(const std::optional<QString> &text);
const QList<FeeAssignmentStatus> &allFeeAssignmentStatuses();

// The pale background of a status badge or tile.
QColor bgColor(FeeAssignmentStatus status);

// A date column of a fee (`due_date`, `billing_period_start`) as the local
// midnight starting that day; none when it is absent or unreadable, which the
// callers answer with their own fallback.
std::optional<QDateTime> dueMidnight(const BillingRow &fee, const char *column);

// --- Records ----------------------------------------------------------------

struct Family {
    QString id;
    QString schoolId;
    QString displayName;
    std::optional<QString> notes;
    std::optional<QString> inviteCode;
    std::optional<QString> debtorCode;
    QDateTime createdAt;
    int childCount = 0;  // active children of the family
    int parentCount = 0; // parent records of the family

    // Counts are always 0 here; the repository fills them in.
    static Family fromMap(const BillingRow &row);
    bool operator==(const Family &) const = default;
};

struct ParentRecord {
    QString id;
    QString fullName;
    std::optional<QString> email;
    std::optional<QString> phone;
    QString relationship = QStringLiteral("guardian");
    bool isPrimaryContact = false;
    bool isBillingContact = false;
    bool isEmergencyContact = false;
    std::optional<QString> userId;

    static ParentRecord fromMap(const BillingRow &row);
    bool operator==(const ParentRecord &) const = default;
};

struct FeeTemplate {
    QString id;
    std::optional<QString> classId; // none: every class
    std::optional<QString> className;
    QString name;
    double baseAmount = 0;
    FeeType type = FeeType::Recurring;
    FeeCategory category = FeeCategory::Tuition;
    bool applySiblingDiscount = false;
    bool isActive = true;

    // Row of `fee_templates` with the embedded `classes(name)`.
    static FeeTemplate fromMap(const BillingRow &row);
    bool operator==(const FeeTemplate &) const = default;
};

// One fee charged to one child, with the child's, family's, class's and
// fee's details embedded.
struct FeeAssignmentWithDetails {
    QString id;
    QString childFirstName;
    QString childLastName;
    std::optional<QString> familyDisplayName;
    std::optional<QString> className;
    QString feeName;
    QDateTime dueDate; // local midnight starting the due day
    std::optional<QDateTime> billingPeriodStart;
    double baseAmount = 0;
    double discountPct = 0;
    double finalAmount = 0; // due after the sibling discount
    FeeAssignmentStatus status = FeeAssignmentStatus::Pending;

    // `now` stands in for a due date that is missing or does not parse.
    static FeeAssignmentWithDetails fromMap(const BillingRow &row,
                                            const QDateTime &now = QDateTime::currentDateTime());

    QString childFullName() const { return childFirstName + QLatin1Char(' ') + childLastName; }
    // Whole days since the due day began; 0 while it lies ahead.
    int daysOverdue() const { return daysOverdueAt(QDateTime::currentDateTime()); }
    int daysOverdueAt(const QDateTime &now) const;
    bool operator==(const FeeAssignmentWithDetails &) const = default;
};

struct Payment {
    QString id;
    double amount = 0;
    PaymentMethod method = PaymentMethod::Eft;
    std::optional<QString> reference;
    QDateTime paidAt;

    static Payment fromMap(const BillingRow &row);
    bool operator==(const Payment &) const = default;
};

struct BillingSettings {
    QString schoolId;
    int dueDay = 7;
    int gracePeriodDays = 3;
    bool autoGenerate = false;
    std::optional<QString> bankName;
    std::optional<QString> bankAccountHolder;
    std::optional<QString> bankAccountNumber;
    std::optional<QString> bankBranchCode;
    QString paymentReferencePrefix = QStringLiteral("SCH");

    static BillingSettings fromMap(const BillingRow &row);
    static BillingSettings defaultFor(const QString &schoolId);
    // The `billing_settings` row; `updated_at` is `now` as local ISO text.
    BillingRow toMap(const QDateTime &now = QDateTime::currentDateTime()) const;
    // The due date of invoices for the month of `anyDayOfMonth`; a due day
    // past the month's end falls on its last day.
    QDate dueDateFor(const QDate &anyDayOfMonth) const;
    bool operator==(const BillingSettings &) const = default;
};

struct SiblingDiscountRule {
    QString id;
    int siblingRank = 1; // 1 for the eldest child of a family
    double discountPct = 0;

    static SiblingDiscountRule fromMap(const BillingRow &row);
    bool operator==(const SiblingDiscountRule &) const = default;
};

// A rule as the settings screen hands it over for storing.
struct SiblingDiscountRuleInput {
    double discountPct = 0;
    int rank = 1;
    bool operator==(const SiblingDiscountRuleInput &) const = default;
};

struct BillingSummary {
    double totalOutstanding = 0; // open lines, overdue ones included, less what was paid
    double overdueAmount = 0;
    int overdueCount = 0;
    int pendingCount = 0; // open lines that are not overdue
    bool operator==(const BillingSummary &) const = default;
};

} // namespace kestrin::billing
