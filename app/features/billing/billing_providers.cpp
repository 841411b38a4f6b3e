/*
 * Defines the providers that load billing data, the store of pending payment ids, and the sets of
 * providers to reload after a change. Apart from loadPayments, the loaders first wait for the
 * signed-in user's school, give an empty or default value without one, and then ask the
 * repository. PendingPaymentIds keeps one id for each user and invoice until release(), in memory
 * first and in the entity cache as a lasting copy. The sets are handed to invalidateAll, which
 * invalidates the providers in them.
 */
#include "billing_providers.h"

#include "core/db/entity_cache_service.h"
#include "core/logging.h"
#include "core/sync/reconnect_refresh.h"
#include "data/models/row_reader.h"
#include "data/repositories/incidents_repository.h"
#include "features/auth/signed_in_user.h"

namespace kestrin {

using namespace billing;

namespace {

// The school of the signed-in user, after watching the user for the provider
// being built; none without a user or a role, or when the build was replaced.
QCoro::Task<std::optional<QString>> schoolOf(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    // The build may have been replaced during the wait. Returning none makes the loaders stop
    // before they use the ref again.
    if (!ref.mounted())
        co_return std::nullopt;
    co_return firstSchoolOf(user);
}

QCoro::Task<BillingSummary> loadBillingSummary(Ref ref) {
    auto schoolTask = schoolOf(ref);
    const std::optional<QString> school = co_await schoolTask;
    if (!school)
        co_return BillingSummary{};
    const auto repo = ref.read(billingRepositoryProvider);
    auto task = repo->getBillingSummary(*school);
    co_return co_await task;
}

QCoro::Task<QList<billing::Family>> loadBillingFamilies(Ref ref) {
    auto schoolTask = schoolOf(ref);
    const std::optional<QString> school = co_await schoolTask;
    if (!school)
        co_return QList<billing::Family>{};
    const auto repo = ref.read(billingRepositoryProvider);
    auto task = repo->getFamilies(*school);
    co_return co_await task;
}

QCoro::Task<QList<FeeAssignmentWithDetails>> loadFeeAssignments(Ref ref, InvoiceFilter status) {
    auto schoolTask = schoolOf(ref);
    const std::optional<QString> school = co_await schoolTask;
    if (!school)
        co_return QList<FeeAssignmentWithDetails>{};
    const auto repo = ref.read(billingRepositoryProvider);
    auto task = repo->getFeeAssignmentPage(*school, InvoiceQuery{status, {}});
    InvoicePage page = co_await task;
    // Passes on whether the page came from the cache, which the returned list alone could not
    // tell.
    ref.markFromCache(page.fromCache);
    // The move is spelled out because a member of a local is not moved implicitly on return, so
    // the list would be copied.
    co_return std::move(page.lines);
}

QCoro::Task<QList<FeeAssignmentWithDetails>> loadOverdue(Ref ref) {
    auto schoolTask = schoolOf(ref);
    const std::optional<QString> school = co_await schoolTask;
    if (!school)
        co_return QList<FeeAssignmentWithDetails>{};
    const auto repo = ref.read(billingRepositoryProvider);
    auto task = repo->getOverdueAssignments(*school);
    // A failed read that still brought lines is returned like a good one. The exception is raised
    // again when the list is empty and a cause is at hand, so the load ends in an error and not in
    // an empty list.
    const auto read = co_await task;
    // An empty list the backend did not answer is not "nothing overdue".
    if (read.failed && read.value.isEmpty() && read.cause)
        std::rethrow_exception(read.cause);
    co_return read.value;
}

// The id is taken by value because a coroutine's frame keeps its own copy; a reference could
// dangle once the caller has moved on during a wait.
QCoro::Task<QList<Payment>> loadPayments(Ref ref, QString assignmentId) {
    // The payments belong to the user who may see them: watched so that a
    // sign-out drops them.
    auto userTask = watchSignedInUser(ref);
    // The user itself is not used: the wait and the watch are what count, and the query goes by
    // the assignment id alone.
    co_await userTask;
    const auto repo = ref.read(billingRepositoryProvider);
    auto task = repo->getPaymentsForAssignment(assignmentId);
    co_return co_await task;
}

QCoro::Task<QList<FeeTemplate>> loadTemplates(Ref ref) {
    auto schoolTask = schoolOf(ref);
    const std::optional<QString> school = co_await schoolTask;
    if (!school)
        co_return QList<FeeTemplate>{};
    const auto repo = ref.read(billingRepositoryProvider);
    auto task = repo->getFeeTemplates(*school);
    const auto read = co_await task;
    // An empty list the backend did not answer is not "no templates".
    if (read.failed && read.value.isEmpty() && read.cause)
        std::rethrow_exception(read.cause);
    co_return read.value;
}

// Hands on the whole BillingRead, so a failure stays readable in the result instead of being
// thrown as in loadOverdue.
QCoro::Task<BillingRead<BillingSettings>> loadSettings(Ref ref) {
    auto schoolTask = schoolOf(ref);
    const std::optional<QString> school = co_await schoolTask;
    if (!school)
        co_return BillingRead<BillingSettings>{BillingSettings::defaultFor(QString())};
    const auto repo = ref.read(billingRepositoryProvider);
    auto task = repo->getBillingSettings(*school);
    co_return co_await task;
}

QCoro::Task<BillingRead<QList<SiblingDiscountRule>>> loadRules(Ref ref) {
    auto schoolTask = schoolOf(ref);
    const std::optional<QString> school = co_await schoolTask;
    if (!school)
        co_return BillingRead<QList<SiblingDiscountRule>>{};
    const auto repo = ref.read(billingRepositoryProvider);
    auto task = repo->getSiblingDiscountRules(*school);
    co_return co_await task;
}

} // namespace

// Not refreshed on a return to online: the dashboard's and the hub's pulls do.
const FutureProvider<BillingSummary> billingSummaryProvider("billingSummaryProvider", &loadBillingSummary,
                                                            /*autoDispose=*/true);
const FutureProvider<QList<billing::Family>> billingFamiliesProvider("billingFamiliesProvider", &loadBillingFamilies,
                                                            /*autoDispose=*/true);
// Objects at namespace scope are constructed from top to bottom within a file, so this has to stay
// below the provider it is given.
static const RefreshOnReconnect billingFamiliesOnReconnect(billingFamiliesProvider);

// Written as kestrin::Family because the using directive above also brings in billing::Family, and
// the bare name would be ambiguous. Calling the family with a filter gives that filter's provider;
// the bare name stands for all of them.
const kestrin::Family<FutureProvider<QList<FeeAssignmentWithDetails>>, InvoiceFilter> feeAssignmentsProvider =
    futureFamily<QList<FeeAssignmentWithDetails>, InvoiceFilter>("feeAssignmentsProvider", &loadFeeAssignments,
                                                                 /*autoDispose=*/true);
static const RefreshOnReconnect feeAssignmentsOnReconnect(feeAssignmentsProvider);

const FutureProvider<QList<FeeAssignmentWithDetails>> overdueAssignmentsProvider("overdueAssignmentsProvider",
                                                                                 &loadOverdue, /*autoDispose=*/true);
static const RefreshOnReconnect overdueOnReconnect(overdueAssignmentsProvider);

const kestrin::Family<FutureProvider<QList<Payment>>, QString> paymentsForAssignmentProvider =
    futureFamily<QList<Payment>, QString>("paymentsForAssignmentProvider", &loadPayments, /*autoDispose=*/true);

const FutureProvider<QList<FeeTemplate>> feeTemplatesProvider("feeTemplatesProvider", &loadTemplates,
                                                              /*autoDispose=*/true);
const FutureProvider<BillingRead<BillingSettings>> billingSettingsProvider("billingSettingsProvider", &loadSettings,
                                                                           /*autoDispose=*/true);
const FutureProvider<BillingRead<QList<SiblingDiscountRule>>>
    siblingDiscountRulesProvider("siblingDiscountRulesProvider", &loadRules, /*autoDispose=*/true);

// A pending id is kept until its payment is known recorded, however long that takes.
static const KeptCacheKind keptPendingPaymentIds(QString::fromLatin1(PendingPaymentIds::kKind));

// The cache may be null; the ids then live in memory alone.
PendingPaymentIds::PendingPaymentIds(std::shared_ptr<EntityCacheService> cache) : m_cache(std::move(cache)) {}

// Recording user "u1" and line "a7" give "u1/a7". Without a cache or an owner the first part is
// empty, giving "/a7".
QString PendingPaymentIds::memoryKey(const QString &assignmentId) const {
    // Each user's own: a line's pending payment is that of who recorded it.
    const QString owner = m_cache ? m_cache->owner().value_or(QString()) : QString();
    return owner + QLatin1Char('/') + assignmentId;
}

// Looks in memory, then in the cache, and makes a new id when neither has one. Asking again for
// the same line gives the same id until release() drops it.
QCoro::Task<QString> PendingPaymentIds::idFor(QString assignmentId) {
    // Worked out once, before the first wait, so a change of owner during the read cannot file the
    // id in memory under another user.
    const QString key = memoryKey(assignmentId);
    if (auto it = m_ids.constFind(key); it != m_ids.constEnd())
        co_return *it;
    auto cache = m_cache;
    if (cache) {
        try {
            auto read = cache->get(QString::fromLatin1(kKind), assignmentId);
            const std::optional<EntityCacheService::Json> kept = co_await read;
            if (kept) {
                const std::optional<QString> id = row::optText(*kept, "payment_id");
                // A kept record without a usable id counts as no record, and a new id is made
                // below.
                if (id && !id->isEmpty()) {
                    m_ids.insert(key, *id);
                    co_return *id;
                }
            }
        } catch (const std::exception &e) {
            // A failed read does not reach the caller; the search goes on as if nothing had been
            // kept.
            qCWarning(lcBilling).noquote() << "[Billing] pending payment id not read:" << e.what();
        }
    }
    // Two calls for one line can both miss in memory and wait for the read. The first to resume
    // stores its id, and the second has to find it here or the line would get two.
    if (auto it = m_ids.constFind(key); it != m_ids.constEnd())
        co_return *it; // another ask made it meanwhile
    const QString id = newUuidV4();
    // Stored before the wait for the write, so a call that comes in during the write already gets
    // this id.
    m_ids.insert(key, id);
    if (cache) {
        try {
            EntityCacheService::Json kept;
            kept["id"] = assignmentId.toStdString();
            kept["payment_id"] = id.toStdString();
            auto write = cache->put(QString::fromLatin1(kKind), assignmentId, kept);
            co_await write;
        } catch (const std::exception &e) {
            // The id is still returned and stays valid for as long as this object lives.
            qCWarning(lcBilling).noquote() << "[Billing] pending payment id kept in memory only:" << e.what();
        }
    }
    co_return id;
}

QCoro::Task<void> PendingPaymentIds::release(QString assignmentId, QString id) {
    // Releases just the id that is held: if memory has "B" for the line, a late release of "A"
    // changes nothing. A line that is not in memory leaves the cache alone as well.
    auto it = m_ids.find(memoryKey(assignmentId));
    if (it == m_ids.end() || *it != id)
        co_return;
    // The iterator is used up before the first wait, since other calls may change the map in the
    // meantime.
    m_ids.erase(it);
    auto cache = m_cache;
    if (!cache)
        co_return;
    try {
        sql::Batch batch;
        // When nothing was added to the batch there is nothing to run.
        if (!cache->addRemove(batch, QString::fromLatin1(kKind), assignmentId))
            co_return;
        auto run = cache->database()->batch(std::move(batch));
        co_await run;
    } catch (const std::exception &e) {
        qCWarning(lcBilling).noquote() << "[Billing] pending payment id not released:" << e.what();
    }
}

const Provider<std::shared_ptr<PendingPaymentIds>> pendingPaymentIdsProvider(
    "pendingPaymentIdsProvider",
    [](Ref ref) { return std::make_shared<PendingPaymentIds>(ref.watch(entityCacheServiceProvider)); });

// --- What each writer refreshes ---------------------------------------------------

ProviderSet billingHubRefreshSet() { return {&billingSummaryProvider, &overdueAssignmentsProvider}; }

// Reloads the list of the filter on show and leaves those of other filters as they are.
ProviderSet invoicesRefreshSet(InvoiceFilter shown) { return {&feeAssignmentsProvider(shown)}; }

ProviderSet paymentRecordedSet(const QString &assignmentId) {
    // Takes the whole family of lists, because a payment can change a line's status and with it
    // the filters it appears under.
    return {&paymentsForAssignmentProvider(assignmentId), &feeAssignmentsProvider, &billingSummaryProvider,
            &overdueAssignmentsProvider};
}

// Leaves out the payments and the overdue list; invoiceActions offers cancelling on pending lines
// alone.
ProviderSet invoiceCancelledSet() { return {&feeAssignmentsProvider, &billingSummaryProvider}; }

ProviderSet invoiceDetailRefreshSet(const QString &assignmentId) {
    return {&paymentsForAssignmentProvider(assignmentId)};
}

ProviderSet overdueRefreshSet() { return {&overdueAssignmentsProvider}; }

ProviderSet invoicesGeneratedSet() {
    // std::nullopt picks the one list without a status filter, not the whole family.
    return {&feeAssignmentsProvider(std::nullopt), &billingSummaryProvider, &overdueAssignmentsProvider};
}

ProviderSet feeTemplatesChangedSet() { return {&feeTemplatesProvider}; }

ProviderSet billingSettingsSavedSet() { return {&billingSettingsProvider, &siblingDiscountRulesProvider}; }

void invalidateAll(ProviderContainer &container, const ProviderSet &providers) {
    // A target points to either a single provider or a family, and the generic lambda picks the
    // matching invalidate overload. The sets hold pointers, so what they name has to outlive this
    // call.
    for (const RefreshTarget &target : providers)
        std::visit([&container](const auto *p) { container.invalidate(*p); }, target);
}

} // namespace kestrin
