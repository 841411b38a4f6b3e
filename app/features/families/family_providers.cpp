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
    if (!school || !ref.mounted())
        co_return QList<billing::Family>{};
    const auto repo = ref.read(familiesRepositoryProvider);
    auto task = repo->getFamilies(*school);
    co_return co_await task;
}

// The per-family lists belong to the signed-in user too: another user
// reloads them, and nobody signed in sees nothing.
static QCoro::Task<QList<Child>> loadFamilyChildren(Ref ref, QString familyId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (!user)
        co_return QList<Child>{};
    const auto repo = ref.read(familiesRepositoryProvider);
    auto task = repo->getChildrenForFamily(familyId);
    co_return co_await task;
}

static QCoro::Task<QList<billing::ParentRecord>> loadFamilyParents(Ref ref, QString familyId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (!user)
        co_return QList<billing::ParentRecord>{};
    const auto repo = ref.read(familiesRepositoryProvider);
    auto task = repo->getParentRecords(familyId);
    co_return co_await task;
}

static QCoro::Task<QList<billing::FeeAssignmentWithDetails>> loadFamilyAssignments(Ref ref, QString familyId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (!user)
        co_return QList<billing::FeeAssignmentWithDetails>{};
    const auto repo = ref.read(familiesRepositoryProvider);
    auto task = repo->getAssignmentsForFamily(familyId);
    co_return co_await task;
}

static QCoro::Task<QHash<QString, double>> loadPaidOnPartial(Ref ref, QString familyId) {
    ref.watch(familyAssignmentsProvider(familyId));
    auto linesTask = ref.future(familyAssignmentsProvider(familyId));
    const QList<billing::FeeAssignmentWithDetails> lines = co_await linesTask;
    QHash<QString, double> paid;
    const auto repo = ref.read(familiesRepositoryProvider);
    for (const auto &line : lines) {
        if (line.status != billing::FeeAssignmentStatus::Partial)
            continue;
        // Payments are read from the backend only. When it cannot answer
        // (offline), the balance falls back to the lines themselves, as the
        // rest of the page falls back to the cache: a partly paid line then
        // counts with its whole amount.
        std::optional<QList<billing::Payment>> payments;
        try {
            auto history = repo->getPaymentsForAssignment(line.id);
            payments = co_await history;
        } catch (const BackendException &e) {
            qCDebug(lcFamilies).noquote() << "[Families] payments of a partly paid line offline → whole amount:"
                                          << e.message();
        }
        if (!payments)
            continue;
        double sum = 0;
        for (const auto &p : *payments)
            sum += p.amount;
        paid.insert(line.id, sum);
    }
    co_return paid;
}

const FutureProvider<QList<billing::Family>> familiesProvider("familiesProvider", &loadFamilies,
                                                                    /*autoDispose=*/true);
static const RefreshOnReconnect familiesOnReconnect(familiesProvider);

const Family<FutureProvider<QList<Child>>, QString> familyChildrenProvider =
    futureFamily<QList<Child>, QString>("familyChildrenProvider", &loadFamilyChildren, /*autoDispose=*/true);
const Family<FutureProvider<QList<billing::ParentRecord>>, QString> familyParentsProvider =
    futureFamily<QList<billing::ParentRecord>, QString>("familyParentsProvider", &loadFamilyParents,
                                                        /*autoDispose=*/true);
const Family<FutureProvider<QList<billing::FeeAssignmentWithDetails>>, QString> familyAssignmentsProvider =
    futureFamily<QList<billing::FeeAssignmentWithDetails>, QString>("familyAssignmentsProvider",
                                                                    &loadFamilyAssignments, /*autoDispose=*/true);
const Family<FutureProvider<QHash<QString, double>>, QString> familyPaidOnPartialProvider =
    futureFamily<QHash<QString, double>, QString>("familyPaidOnPartialProvider", &loadPaidOnPartial,
                                                  /*autoDispose=*/true);

} // namespace kestrin
