#include "class_providers.h"
#include "core/sync/reconnect_refresh.h"

#include "data/repositories/children_repository.h"
#include "data/repositories/classes_repository.h"
#include "features/auth/signed_in_user.h"

namespace kestrin {

namespace {

QCoro::Task<QList<SchoolClass>> loadSchoolClasses(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school)
        co_return QList<SchoolClass>{};
    const std::shared_ptr<ClassesRepository> repo = ref.read(classesRepositoryProvider);
    auto read = repo->readClassesForSchool(*school);
    const repo::Fetched<QList<SchoolClass>> fetched = co_await read;
    ref.markFromCache(fetched.fromCache());
    co_return fetched.value;
}

// A school's children, for a user who holds a role in it.
QCoro::Task<QList<Child>> loadSchoolChildren(Ref ref, QString schoolId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (!isMemberOf(user, schoolId))
        co_return QList<Child>{};
    const std::shared_ptr<ChildrenRepository> repo = ref.read(childrenRepositoryProvider);
    auto task = repo->getChildrenForSchool(schoolId);
    co_return co_await task;
}

QCoro::Task<QList<Child>> loadClassChildren(Ref ref, QString classId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (!user)
        co_return QList<Child>{};
    const std::shared_ptr<ChildrenRepository> repo = ref.read(childrenRepositoryProvider);
    auto task = repo->getChildrenForClass(classId);
    co_return co_await task;
}

} // namespace

const FutureProvider<QList<SchoolClass>> schoolClassesProvider("schoolClassesProvider", &loadSchoolClasses);
static const RefreshOnReconnect schoolClassesOnReconnect(schoolClassesProvider);

const Family<FutureProvider<QList<Child>>, QString> schoolChildrenProvider =
    futureFamily<QList<Child>, QString>("schoolChildrenProvider", &loadSchoolChildren);
static const RefreshOnReconnect schoolChildrenOnReconnect(schoolChildrenProvider);

const Family<FutureProvider<QList<Child>>, QString> classChildrenProvider =
    futureFamily<QList<Child>, QString>("classChildrenProvider", &loadClassChildren);
static const RefreshOnReconnect classChildrenOnReconnect(classChildrenProvider);

} // namespace kestrin
