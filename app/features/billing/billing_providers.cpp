#include "billing_providers.h"

#include "core/sync/reconnect_refresh.h"
#include "features/auth/signed_in_user.h"

namespace kestrin {

static QCoro::Task<billing::BillingSummary> loadBillingSummary(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school || !ref.mounted())
        co_return billing::BillingSummary{};
    const auto repo = ref.read(billingRepositoryProvider);
    auto task = repo->getBillingSummary(*school);
    co_return co_await task;
}

static QCoro::Task<QList<billing::Family>> loadBillingFamilies(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school || !ref.mounted())
        co_return QList<billing::Family>{};
    const auto repo = ref.read(billingRepositoryProvider);
    auto task = repo->getFamilies(*school);
    co_return co_await task;
}

const FutureProvider<billing::BillingSummary> billingSummaryProvider("billingSummaryProvider", &loadBillingSummary,
                                                            /*autoDispose=*/true);
static const RefreshOnReconnect billingSummaryOnReconnect(billingSummaryProvider);
const FutureProvider<QList<billing::Family>> billingFamiliesProvider("billingFamiliesProvider", &loadBillingFamilies,
                                                                     /*autoDispose=*/true);
static const RefreshOnReconnect billingFamiliesOnReconnect(billingFamiliesProvider);

} // namespace kestrin
