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
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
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
    std::exception_ptr cause = {}; // the failure itself; none otherwise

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

// What the invoices list asks for: the lines of one stored status (none:
// every status) whose child's full name, family name or fee name contains
// `search` (lower case, as typed; empty: every line).
struct InvoiceQuery {
    std::optional<FeeAssignmentStatus> status;
    QString search;
    bool operator==(const InvoiceQuery &) const = default;
};

// One page of the invoices list.
struct InvoicePage {
    QList<FeeAssignmentWithDetails> lines;
    bool more = false;      // further lines follow this page
    bool fromCache = false; // the backend could not be reached: the lines kept on this machine
    bool isEmpty() const { return lines.isEmpty(); }
};

// The lines a page of the invoices list holds.
inline constexpr int kInvoicePageSize = 500;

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
    // The same, telling whether the local copy answered.
    QCoro::Task<repo::Fetched<QList<Child>>> readChildrenForFamilyThrough(QString familyId) const;
    QCoro::Task<repo::Fetched<QList<ParentRecord>>> readParentRecordsThrough(QString familyId) const;
    // Always marked primary and billing contact.
    QCoro::Task<ParentRecord> createParentRecord(ParentRecordInput input) const;

    // --- Invoice lines and payments
    // The school's lines a page at a time, newest first (by creation,
    // whatever their fee); the lines after the first `offset` that match the
    // query, at most `limit`. The status and the search are asked of the
    // backend, which orders and limits the read and pays for the page. When
    // the backend cannot be reached, the first page is the cached lines of
    // the school that match, and no page follows; a refusal is the error.
    QCoro::Task<InvoicePage> getFeeAssignmentPage(QString schoolId, InvoiceQuery query, int offset = 0,
                                                  int limit = kInvoicePageSize) const;
    // The first page's lines of one status (none: all).
    QCoro::Task<QList<FeeAssignmentWithDetails>>
    getFeeAssignments(QString schoolId, std::optional<FeeAssignmentStatus> status = std::nullopt) const;
    // The family's newest 200 lines that are not cancelled, newest first.
    QCoro::Task<QList<FeeAssignmentWithDetails>> getAssignmentsForFamily(QString familyId) const;
    // The same, telling whether the local copy answered.
    QCoro::Task<repo::Fetched<QList<FeeAssignmentWithDetails>>> readAssignmentsForFamilyThrough(QString familyId) const;
    QCoro::Task<BillingRead<QList<FeeAssignmentWithDetails>>> getOverdueAssignments(QString schoolId) const;
    // The totals of every open line of the school, however many; each
    // request stays within what the backend serves at once. Failures reach
    // the caller: no partial sum is answered.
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
    // Records the payment (to the cent) and marks the line paid or partial.
    // A line stored as cancelled takes no payment (LineCancelledError). A
    // payment whose id is already stored (an earlier attempt whose answer was
    // lost, or a client that stopped before it heard the answer) is not
    // stored again: with the same amount, method and reference the line's
    // status is brought up to date and the stored payment answered; with
    // others nothing is changed (PaymentAlreadyRecordedError). Where the
    // backend has the optional migration's record_payment, the payment and
    // the status are stored together in one call; elsewhere the payment is
    // inserted, then the status written from the sum of the line's payments,
    // and an attempt cut short between the two is finished by the next one
    // or by settleAssignmentStatus.
    QCoro::Task<RecordedPayment> recordPayment(PaymentInput input) const;
    QCoro::Task<QList<Payment>> getPaymentsForAssignment(QString assignmentId) const;
    // Brings the line's stored status up to the sum of its payments (paid or
    // partial) when it is behind them, as a payment recorded in two steps and
    // cut short leaves it; never over a cancellation. Answers the status.
    QCoro::Task<FeeAssignmentStatus> settleAssignmentStatus(QString assignmentId) const;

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
    // The school's rules become exactly `rules`. Where the backend has the
    // optional migration's replace_sibling_discount_rules, in one transaction:
    // a failure leaves the old ladder whole. Elsewhere through the table, rank
    // by rank: kept ranks changed in place and new ones added before the
    // ranks no longer wanted are deleted, so a failure part way leaves a rule
    // for every rank the school had or asked for (and the error is thrown).
    // Two rules of one rank fail with std::invalid_argument before anything
    // is sent.
    QCoro::Task<void> upsertSiblingDiscountRules(QList<SiblingDiscountRuleInput> rules, QString schoolId) const;

    // --- Invoice generation
    // One fee per template for the month of `billingMonth` and one line per
    // active child it applies to; answers the number of lines created. A
    // month generated again keeps its fee and bills only the children who
    // have no line of it yet (enrolled since, or left out by a run that was
    // cut short): nobody is billed twice.
    QCoro::Task<int> generateInvoices(QDate billingMonth, QDate dueDate, QString schoolId,
                                      QList<FeeTemplate> templates) const;

private:
    QCoro::Task<RecordedPayment> recordPaymentThroughTables(PaymentInput input, QString paidAt) const;
    // The payment under the id as this user may read it; null when none.
    QCoro::Task<Json> storedPayment(QString paymentId) const;
    struct FeeRef {
        QString id;
        QString name;
    };
    enum class FeeOrder {
        NewestFirst, // every fee of the school, the newest made first
        DueFirst,    // the fees due by today, the earliest due first
    };
    struct LineIds {
        QList<QString> ids;
        bool more = false;
    };
    // The open lines of `fees` (id, fee, amount and status; nothing
    // embedded), a few fees at a time and, within a fee the backend will not
    // answer at once, a range of line ids at a time.
    QCoro::Task<std::vector<Json>> openLinesByFee(QList<QString> fees) const;
    QCoro::Task<std::vector<Json>> openLinesOfLargeFee(QString fee) const;
    QCoro::Task<QList<FeeRef>> feesForSchool(QString schoolId, FeeOrder order) const;
    // The ids of the lines of `fees`, in the fees' order and within a fee by
    // creation (oldest first), of the given stored statuses (none: all):
    // those after the first `offset`, at most `limit`. Read a few fees at a
    // time, without details.
    QCoro::Task<LineIds> lineIdsByFee(QList<FeeRef> fees, QStringList statuses, int offset, int limit) const;
    // The lines with their details, in the order of `ids`, read by id in small batches.
    QCoro::Task<std::vector<Json>> linesByIds(QList<QString> ids) const;
    // The school's children (active or not) whose full name, or whose
    // family's name, contains `search`.
    QCoro::Task<QSet<QString>> childrenMatching(QString schoolId, QString search) const;
    QCoro::Task<InvoicePage> readSchoolPage(QString schoolId, InvoiceQuery query, int offset, int limit) const;
    QCoro::Task<std::optional<InvoicePage>> cachedPage(QString schoolId, InvoiceQuery query, int offset) const;
    QCoro::Task<void> replaceRulesRankByRank(QList<SiblingDiscountRuleInput> rules, QString schoolId) const;
    QCoro::Task<QList<SiblingDiscountRule>> readRules(QString schoolId) const;
    QCoro::Task<QList<Family>> readFamilies(QString schoolId) const;
    QCoro::Task<std::optional<QList<Family>>> cachedFamilies(QString schoolId) const;
    QCoro::Task<QList<FeeAssignmentWithDetails>> readFamilyLines(QString familyId) const;
    QCoro::Task<repo::Fetched<QList<FeeAssignmentWithDetails>>>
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
