#pragma once

// The client's gateway to a school's billing data: families and their
// parents, invoice lines and payments, fee templates, billing settings,
// sibling discount rules and the generation of a month's invoices.
//
// List reads of families, a family's children and parents, and invoice lines
// write through to the entity cache and answer from it when the backend
// cannot be reached. Reads of settings, rules, templates and overdue lines
// answer a flagged default instead (BillingRead). A row that does not build
// is an error of the read, never an offline answer. Writes go straight to the
// backend and throw its errors.

#include "data/models/billing_records.h"
#include "data/repositories/repository_support.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kestrin {
class SupabaseClient;
class EntityCacheService;
struct Child;
} // namespace kestrin

namespace kestrin::billing {

// The answer of a read that falls back on a default (an empty list, the
// default settings) when the backend cannot be reached or answers an error. `failed` tells the caller that
// `value` is that fallback and not what is stored, so it is never saved back.
template<class T>
struct BillingRead {
    T value;
    bool failed = false;
    QString error = {}; // why the read failed; empty otherwise

    bool operator==(const BillingRead &) const = default;
};

struct ParentRecordInput {
    std::optional<QString> email;
    QString familyId;
    QString fullName;
    bool isEmergencyContact = false;
    std::optional<QString> phone;
    QString relationship = QStringLiteral("guardian");
    QString schoolId;
};

struct FeeTemplateInput {
    bool applySiblingDiscount = false;
    double baseAmount = 0;
    FeeCategory category = FeeCategory::Tuition;
    std::optional<QString> classId; // none: every class
    QString name;
    QString schoolId;   // used when creating
    FeeType type = FeeType::Recurring;
    bool isActive = true; // used when updating; a new template is always active
};

struct PaymentInput {
    // The payment's own id, made once by the form that records it, so that
    // sending the same payment again never stores it twice; none: the
    // repository makes one.
    std::optional<QString> id;
    double amount = 0;
    QString assignmentId;
    // The line's final amount as the caller holds it (shown in the form); the
    // backend reckons the status with the amount it has stored.
    double finalAmount = 0;
    PaymentMethod method = PaymentMethod::Eft;
    std::optional<QString> notes;
    std::optional<QString> reference;
};

// A recorded payment and the status it gave its line.
struct RecordedPayment {
    Payment payment;
    FeeAssignmentStatus status = FeeAssignmentStatus::Partial;
};

// recordPayment refused: the line is cancelled. Nothing was stored.
class LineCancelledError : public std::runtime_error {
public:
    LineCancelledError() : std::runtime_error("the invoice line is cancelled") {}
};

// recordPayment refused: a payment under the same id is stored already, with
// another amount, method or reference. Nothing was changed; `stored` is the
// payment as it is stored.
class PaymentAlreadyRecordedError : public std::runtime_error {
public:
    explicit PaymentAlreadyRecordedError(Payment stored)
        : std::runtime_error("a payment with this id is already recorded"), stored(std::move(stored)) {}
    Payment stored;
};

// What a cancellation did: `cancelled`, or why not (the line has payments or
// is no longer pending), with the line's stored status either way.
struct CancelOutcome {
    bool cancelled = false;
    FeeAssignmentStatus status = FeeAssignmentStatus::Pending;
    bool hasPayments = false;
    bool operator==(const CancelOutcome &) const = default;
};

class BillingRepository {
public:
    // The client must outlive the repository.
    using Clock = std::function<QDateTime()>;
    // `now` is the time the lines' overdue days and payments are reckoned by
    // (the system's when none is given).
    BillingRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache, Clock now = {});

    // --- Families and parents
    QCoro::Task<QList<Family>> getFamilies(QString schoolId) const;
    // The same, telling whether the local copy answered.
    QCoro::Task<repo::Fetched<QList<Family>>> readFamiliesThrough(QString schoolId) const;
    QCoro::Task<Family> createFamily(QString displayName, QString schoolId,
                                     std::optional<QString> notes = std::nullopt) const;
    QCoro::Task<Family> updateFamily(QString displayName, QString familyId, std::optional<QString> notes) const;
    QCoro::Task<void> assignChildToFamily(QString childId, QString familyId) const;
    QCoro::Task<QList<Child>> getChildrenForFamily(QString familyId) const;
    QCoro::Task<QList<ParentRecord>> getParentRecords(QString familyId) const;
    // Always marked primary and billing contact.
    QCoro::Task<ParentRecord> createParentRecord(ParentRecordInput input) const;

    // --- Invoice lines and payments
    QCoro::Task<QList<FeeAssignmentWithDetails>>
    getFeeAssignments(QString schoolId, std::optional<FeeAssignmentStatus> status = std::nullopt) const;
    QCoro::Task<QList<FeeAssignmentWithDetails>> getAssignmentsForFamily(QString familyId) const;
    QCoro::Task<BillingRead<QList<FeeAssignmentWithDetails>>> getOverdueAssignments(QString schoolId) const;
    QCoro::Task<BillingSummary> getBillingSummary(QString schoolId) const;
    QCoro::Task<void> updateAssignmentStatus(QString assignmentId, FeeAssignmentStatus status) const;
    // The line's status as stored now.
    QCoro::Task<FeeAssignmentStatus> getAssignmentStatus(QString assignmentId) const;
    // One line with its details, as the lists read it; none when no line has
    // the id. Offline the cached line answers, when there is one.
    QCoro::Task<std::optional<FeeAssignmentWithDetails>> getAssignment(QString assignmentId) const;
    // Cancels the line only while it is stored `pending` and has no payment
    // (the update is conditional on the stored status); otherwise changes
    // nothing and answers the stored status and why.
    QCoro::Task<CancelOutcome> cancelAssignment(QString assignmentId) const;
    // Records the payment (to the cent) and marks the line paid or partial,
    // in one call of the backend's record_payment procedure: the payment and
    // the status are stored together or not at all. A line stored as
    // cancelled takes no payment (LineCancelledError). A payment whose id is
    // already stored (an earlier attempt whose answer was lost, or a client
    // that stopped before it heard the answer) is not stored again: with the
    // same amount, method and reference the line's status is brought up to
    // date and the stored payment answered; with others nothing is changed
    // (PaymentAlreadyRecordedError).
    QCoro::Task<RecordedPayment> recordPayment(PaymentInput input) const;
    QCoro::Task<QList<Payment>> getPaymentsForAssignment(QString assignmentId) const;

    // --- Fee templates
    QCoro::Task<BillingRead<QList<FeeTemplate>>> getFeeTemplates(QString schoolId) const;
    QCoro::Task<FeeTemplate> createFeeTemplate(FeeTemplateInput input) const;
    QCoro::Task<FeeTemplate> updateFeeTemplate(QString id, FeeTemplateInput input) const;
    QCoro::Task<void> deleteFeeTemplate(QString templateId) const;

    // --- Settings and sibling discounts
    QCoro::Task<BillingRead<BillingSettings>> getBillingSettings(QString schoolId) const;
    QCoro::Task<BillingSettings> upsertBillingSettings(BillingSettings settings) const;
    // Highest rank first.
    QCoro::Task<BillingRead<QList<SiblingDiscountRule>>> getSiblingDiscountRules(QString schoolId) const;
    // The school's rules become exactly `rules`, in one transaction of the
    // backend's replace_sibling_discount_rules procedure: a failure leaves the
    // old ladder whole. A backend without that procedure (404 PGRST202) gets
    // two requests instead, logged: the given ranks are written over the
    // stored ones first, then the ranks no longer wanted are deleted (a failed
    // delete leaves the new ranks beside the old extra ones, and the error is
    // thrown). Two rules of one rank fail with std::invalid_argument before
    // anything is sent.
    QCoro::Task<void> upsertSiblingDiscountRules(QList<SiblingDiscountRuleInput> rules, QString schoolId) const;

    // --- Invoice generation
    // One fee per template for the month of `billingMonth` and one line per
    // child it applies to; answers the number of lines created. A month
    // already billed for a template is skipped, unless its lines were never
    // written, in which case they are written now.
    QCoro::Task<int> generateInvoices(QDate billingMonth, QDate dueDate, QString schoolId,
                                      QList<FeeTemplate> templates) const;

private:
    QCoro::Task<QList<QString>> feeIdsForSchool(QString schoolId) const;
    QCoro::Task<void> replaceRulesInTwoRequests(QList<SiblingDiscountRuleInput> rules, QString schoolId) const;
    QCoro::Task<QList<SiblingDiscountRule>> readRules(QString schoolId) const;
    QCoro::Task<QList<Family>> readFamilies(QString schoolId) const;
    QCoro::Task<std::optional<QList<Family>>> cachedFamilies(QString schoolId) const;
    QCoro::Task<QList<FeeAssignmentWithDetails>> readSchoolLines(QString schoolId,
                                                                 std::optional<FeeAssignmentStatus> status) const;
    QCoro::Task<QList<FeeAssignmentWithDetails>> readFamilyLines(QString familyId) const;
    QCoro::Task<QList<FeeAssignmentWithDetails>>
    linesThrough(const char *operation, std::function<QCoro::Task<QList<FeeAssignmentWithDetails>>()> online,
                 QString scope, std::optional<FeeAssignmentStatus> status) const;
    QCoro::Task<std::optional<QList<FeeAssignmentWithDetails>>>
    cachedLines(QString scope, std::optional<FeeAssignmentStatus> status) const;
    QCoro::Task<QList<FeeAssignmentWithDetails>> readOverdueLines(QString schoolId) const;
    QCoro::Task<QList<FeeTemplate>> readTemplates(QString schoolId) const;
    QCoro::Task<BillingSettings> readSettings(QString schoolId) const;
    // Runs `online`; when the backend cannot be reached or answers an error,
    // logs "[Billing] <operation> offline: …" and answers `fallback`, flagged.
    template<class T>
    QCoro::Task<BillingRead<T>> readOrDefault(QString operation, std::function<QCoro::Task<T>()> online,
                                              T fallback) const;
    std::optional<QString> sessionUserId() const;

    SupabaseClient &m_client;
    std::shared_ptr<EntityCacheService> m_cache;
    Clock m_now;
};

} // namespace kestrin::billing

namespace kestrin {

using billing::BillingRepository;

// The repository over the container's backend client and entity cache.
// Both build it the same way; the family screens read the second.
extern const Provider<std::shared_ptr<BillingRepository>> billingRepositoryProvider;
extern const Provider<std::shared_ptr<BillingRepository>> familiesRepositoryProvider;

} // namespace kestrin
