#include "class_providers.h"

#include "core/sync/reconnect_refresh.h"
#include "data/repositories/children_repository.h"
#include "data/repositories/classes_repository.h"
#include "features/auth/auth_providers.h"

namespace kestrin {

static QCoro::Task<QList<SchoolClass>> loadSchoolClasses(Ref ref) {
    const MaybeUser user = co_await ref.future(currentUserProvider);
    if (!user || !user->schoolId())
        co_return QList<SchoolClass>{};
    const std::shared_ptr<ClassesRepository> repo = ref.read(classesRepositoryProvider);
    co_return co_await repo->getClassesForSchool(*user->schoolId());
}

const FutureProvider<QList<SchoolClass>> schoolClassesProvider("schoolClassesProvider", &loadSchoolClasses);
static const RefreshOnReconnect schoolClassesOnReconnect(schoolClassesProvider);

const Family<FutureProvider<QList<Child>>, QString> schoolChildrenProvider = futureFamily<QList<Child>, QString>(
    "schoolChildrenProvider", [](Ref ref, QString schoolId) -> QCoro::Task<QList<Child>> {
        const std::shared_ptr<ChildrenRepository> repo = ref.read(childrenRepositoryProvider);
        co_return co_await repo->getChildrenForSchool(schoolId);
    });
static const RefreshOnReconnect schoolChildrenOnReconnect(schoolChildrenProvider);

const Family<FutureProvider<QList<Child>>, QString> classChildrenProvider = futureFamily<QList<Child>, QString>(
    "classChildrenProvider", [](Ref ref, QString classId) -> QCoro::Task<QList<Child>> {
        const std::shared_ptr<ChildrenRepository> repo = ref.read(childrenRepositoryProvider);
        co_return co_await repo->getChildrenForClass(classId);
    });
static const RefreshOnReconnect classChildrenOnReconnect(classChildrenProvider);

} // namespace kestrin
