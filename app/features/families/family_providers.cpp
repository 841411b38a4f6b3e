/*
 * Loads the school's family list and, for one family id, its children, parent records and invoice
 * lines. Each loader first waits for the signed-in user, then reads through the shared families
 * repository, passes on whether the answer came from the cache, and returns the rows. Without a
 * user the per-family loaders return an empty list before the repository is asked. The providers
 * at the end wrap these loaders, and pages subscribe to or invalidate those instead of calling a
 * loader.
 */
#include "family_providers.h"

#include "core/backend/backend_errors.h"
#include "core/logging.h"
#include "core/sync/reconnect_refresh.h"
#include "data/repositories/billing_repository.h"
#include "features/auth/signed_in_user.h"

namespace kestrin {

static QCoro::Task<QList<billing::Family>> loadFamilies(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    // No school means an empty list, not an error. The provider may have been disposed while the
    // user was awaited, so mounted() is checked before ref is used again.
    if (!school || !ref.mounted())
        co_return QList<billing::Family>{};
    const auto repo = ref.read(familiesRepositoryProvider);
    auto read = repo->readFamiliesThrough(*school);
    repo::Fetched<QList<billing::Family>> fetched = co_await read;
    // Marked before the value is returned, so that isFromCache() on the resulting state matches
    // the rows it comes with.
    ref.markFromCache(fetched.fromCache());
    // The value is a member of a local, which co_return does not move by itself, hence the
    // explicit move.
    co_return std::move(fetched.value);
}

// The per-family lists belong to the signed-in user too: another user
// reloads them, and nobody signed in sees nothing.
static QCoro::Task<QList<Child>> loadFamilyChildren(Ref ref, QString familyId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    // Only a user is required, not a school as in loadFamilies(): the family id alone selects the
    // rows.
    if (!user)
        co_return QList<Child>{};
    const auto repo = ref.read(familiesRepositoryProvider);
    auto task = repo->readChildrenForFamilyThrough(familyId);
    repo::Fetched<QList<Child>> fetched = co_await task;
    ref.markFromCache(fetched.fromCache());
    co_return std::move(fetched.value);
}

static QCoro::Task<QList<billing::ParentRecord>> loadFamilyParents(Ref ref, QString familyId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    // An empty list here may mean nobody is signed in, so it does not prove that the family has no
    // parents.
    if (!user)
        co_return QList<billing::ParentRecord>{};
    const auto repo = ref.read(familiesRepositoryProvider);
    auto task = repo->readParentRecordsThrough(familyId);
    repo::Fetched<QList<billing::ParentRecord>> fetched = co_await task;
    ref.markFromCache(fetched.fromCache());
    co_return std::move(fetched.value);
}

static QCoro::Task<QList<billing::FeeAssignmentWithDetails>> loadFamilyAssignments(Ref ref, QString familyId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (!user)
        co_return QList<billing::FeeAssignmentWithDetails>{};
    const auto repo = ref.read(familiesRepositoryProvider);
    auto task = repo->readAssignmentsForFamilyThrough(familyId);
    repo::Fetched<QList<billing::FeeAssignmentWithDetails>> fetched = co_await task;
    ref.markFromCache(fetched.fromCache());
    co_return std::move(fetched.value);
}

const FutureProvider<QList<billing::Family>> familiesProvider("familiesProvider", &loadFamilies,
                                                                    /*autoDispose=*/true);
// Defined after familiesProvider on purpose: objects in one source file are initialised in order,
// and this one takes the provider in its constructor. The per-family providers are not registered
// here.
static const RefreshOnReconnect familiesOnReconnect(familiesProvider);

// The family id is the key, so invalidating one family's children leaves another family's list
// alone. The same holds for the two below.
const Family<FutureProvider<QList<Child>>, QString> familyChildrenProvider =
    futureFamily<QList<Child>, QString>("familyChildrenProvider", &loadFamilyChildren, /*autoDispose=*/true);
const Family<FutureProvider<QList<billing::ParentRecord>>, QString> familyParentsProvider =
    futureFamily<QList<billing::ParentRecord>, QString>("familyParentsProvider", &loadFamilyParents,
                                                        /*autoDispose=*/true);
const Family<FutureProvider<QList<billing::FeeAssignmentWithDetails>>, QString> familyAssignmentsProvider =
    futureFamily<QList<billing::FeeAssignmentWithDetails>, QString>("familyAssignmentsProvider",
                                                                    &loadFamilyAssignments, /*autoDispose=*/true);

} // namespace kestrin
