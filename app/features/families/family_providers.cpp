#include "family_providers.h"

#include "core/sync/reconnect_refresh.h"
#include "data/repositories/billing_repository.h"
#include "features/auth/signed_in_user.h"

namespace kestrin {

static QCoro::Task<QList<billing::Family>> loadFamilies(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school || !ref.mounted())
        co_return QList<billing::Family>{};
    const auto repo = ref.read(familiesRepositoryProvider);
    auto task = repo->getFamilies(*school);
    co_return co_await task;
}

const FutureProvider<QList<billing::Family>> familiesProvider("familiesProvider", &loadFamilies,
                                                                    /*autoDispose=*/true);
static const RefreshOnReconnect familiesOnReconnect(familiesProvider);

} // namespace kestrin
