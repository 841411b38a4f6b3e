#pragma once

#include "data/repositories/billing_repository.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace kestrin {

class EntityCacheService;

// The billing state of the signed-in user's first school. Every provider is
// dropped when no screen watches it, loads again when invalidated, and answers
// its empty value (an empty list, the zero summary, the defaults) to a user
// without a school.

// The billing summary (the zero summary without a school). The billing hub
// and the home dashboard watch this one provider, so a refresh on either
// screen refreshes both. A failed read is its error.
extern const FutureProvider<billing::BillingSummary> billingSummaryProvider;

// The families of the school as billing lists them. A provider of its own:
// the family screens keep another one over the same operation, and
// invalidating one does not refresh the other.
extern const FutureProvider<QList<billing::Family>> billingFamiliesProvider;

// The first page of the school's invoice lines (kInvoicePageSize of them),
// newest first: all of them (key none) or those stored with one status; the
// invoices screen reads further pages and searches itself. Each key is an
// entry of its own. Offline: the repository's cached copy.
using InvoiceFilter = std::optional<billing::FeeAssignmentStatus>;
extern const Family<FutureProvider<QList<billing::FeeAssignmentWithDetails>>, InvoiceFilter> feeAssignmentsProvider;

// The open lines whose due day has begun, earliest due first, with what was
// already paid on partly paid ones; empty when the read fails.
extern const FutureProvider<QList<billing::FeeAssignmentWithDetails>> overdueAssignmentsProvider;

// The payments of one line, newest first (read by the line's id, whatever
// the user's school). A failed read is its error.
extern const Family<FutureProvider<QList<billing::Payment>>, QString> paymentsForAssignmentProvider;

// The school's fee templates, active ones first; empty when the read fails.
extern const FutureProvider<QList<billing::FeeTemplate>> feeTemplatesProvider;

// The school's billing settings as the repository read them: `failed` says
// they are the defaults standing in for settings that could not be read.
extern const FutureProvider<billing::BillingRead<billing::BillingSettings>> billingSettingsProvider;

// The school's sibling discount ladder, highest rank first, as read (`failed`
// when it could not be read and is empty for that reason).
extern const FutureProvider<billing::BillingRead<QList<billing::SiblingDiscountRule>>> siblingDiscountRulesProvider;

// The client id of the payment being recorded against each invoice line, kept
// until that payment is known recorded: a sheet opened again for the line
// after a failure, or after the app was stopped mid-way (killed, a crash, a
// power cut), sends the payment under the same id, so the backend stores it
// once however often it is sent. The ids are kept in the local store (the
// entity cache's "pending_payment_ids", per signed-in user) before the first
// request leaves, and in memory when the store cannot keep them.
class PendingPaymentIds {
public:
    static constexpr const char *kKind = "pending_payment_ids";

    // Without a cache the ids live in memory only.
    explicit PendingPaymentIds(std::shared_ptr<EntityCacheService> cache = {});

    // The line's pending id: the one kept, else a new one (a version-4 UUID),
    // stored before it is answered.
    QCoro::Task<QString> idFor(QString assignmentId);
    // The payment sent under `id` is known recorded: the line's next payment gets a new id.
    QCoro::Task<void> release(QString assignmentId, QString id);

private:
    QString memoryKey(const QString &assignmentId) const;

    std::shared_ptr<EntityCacheService> m_cache;
    QHash<QString, QString> m_ids; // by user and line
};
// For the life of the container, whatever screen is open.
extern const Provider<std::shared_ptr<PendingPaymentIds>> pendingPaymentIdsProvider;

// --- What each writer refreshes ---------------------------------------------------

// What a writer invalidates, in order: single providers, or every member of a
// family.
using RefreshTarget = std::variant<const ProviderBase *, const FamilyBase *>;
using ProviderSet = std::vector<RefreshTarget>;

ProviderSet billingHubRefreshSet();                          // pull-to-refresh of the hub
ProviderSet invoicesRefreshSet(InvoiceFilter shown);         // pull-to-refresh of the invoices
// A payment recorded, or an invoice cancelled: every status member of the
// invoices may hold the line (a member loaded before its last change too).
ProviderSet paymentRecordedSet(const QString &assignmentId);
ProviderSet invoiceCancelledSet();
ProviderSet invoiceDetailRefreshSet(const QString &assignmentId);
ProviderSet overdueRefreshSet();
ProviderSet invoicesGeneratedSet();
ProviderSet feeTemplatesChangedSet();
ProviderSet billingSettingsSavedSet();

void invalidateAll(ProviderContainer &container, const ProviderSet &providers);

} // namespace kestrin
