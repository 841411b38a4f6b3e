/*
 * Loads classes, children and the daily log switches for the providers the screens watch. The
 * loaders first wait for the signed-in user, then ask a repository or, for the switches, the
 * backend client. List loaders answer with an empty list when the user gives them nothing to read,
 * while loaders of a single row pass a failure on to their provider. The three list providers
 * keyed to a school or class are also registered for a refresh on reconnect.
 */
#include "class_providers.h"
#include "core/sync/reconnect_refresh.h"

#include "core/backend/backend_client_provider.h"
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
    // The shared pointer lives in the coroutine's frame, so the repository stays alive while the
    // read is waited for.
    const std::shared_ptr<ClassesRepository> repo = ref.read(classesRepositoryProvider);
    auto read = repo->readClassesForSchool(*school);
    const repo::Fetched<QList<SchoolClass>> fetched = co_await read;
    // Hands on where the list came from, so that one served from the cache can be told from a
    // fresh one.
    ref.markFromCache(fetched.fromCache());
    co_return fetched.value;
}

// A school's children, for a user who holds a role in it.
QCoro::Task<QList<Child>> loadSchoolChildren(Ref ref, QString schoolId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    // Asked once the user is known: for a school the user holds no role in, the list is empty and
    // the repository is not called.
    if (!isMemberOf(user, schoolId))
        co_return QList<Child>{};
    const std::shared_ptr<ChildrenRepository> repo = ref.read(childrenRepositoryProvider);
    auto read = repo->readChildrenForSchool(schoolId);
    const repo::Fetched<QList<Child>> fetched = co_await read;
    ref.markFromCache(fetched.fromCache());
    co_return fetched.value;
}

QCoro::Task<QList<Child>> loadClassChildren(Ref ref, QString classId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (!user)
        co_return QList<Child>{};
    const std::shared_ptr<ChildrenRepository> repo = ref.read(childrenRepositoryProvider);
    auto read = repo->readChildrenForClass(classId);
    const repo::Fetched<QList<Child>> fetched = co_await read;
    ref.markFromCache(fetched.fromCache());
    co_return fetched.value;
}

QCoro::Task<Child> loadChildDetail(Ref ref, QString childId) {
    auto userTask = watchSignedInUser(ref);
    // Only the wait matters, not the user it yields: the read starts once the account has
    // resolved. An exception from either wait becomes the provider's error.
    co_await userTask;
    const std::shared_ptr<ChildrenRepository> repo = ref.read(childrenRepositoryProvider);
    auto task = repo->getChild(childId);
    co_return co_await task;
}

QCoro::Task<SchoolClass> loadClassDetail(Ref ref, QString classId) {
    auto userTask = watchSignedInUser(ref);
    co_await userTask;
    const std::shared_ptr<ClassesRepository> repo = ref.read(classesRepositoryProvider);
    auto task = repo->getClass(classId);
    co_return co_await task;
}

QCoro::Task<QList<Child>> loadVisibleChildren(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school)
        co_return QList<Child>{};
    const std::shared_ptr<ChildrenRepository> repo = ref.read(childrenRepositoryProvider);
    // A school was found, so there is a user to dereference. The class goes before the school: a
    // teacher scoped to one class gets that class's children and the school is not read.
    if (const std::optional<QString> classId = scopedClassOf(*user)) {
        auto task = repo->getChildrenForClass(*classId);
        co_return co_await task;
    }
    auto task = repo->getChildrenForSchool(*school);
    co_return co_await task;
}

QCoro::Task<std::optional<QString>> loadMyClassId(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    co_return user ? user->classId() : std::nullopt;
}

// Shared by the read and the upsert, so that both address the same table.
const QString kLogConfigTable = QStringLiteral("class_daily_log_config");

QCoro::Task<ClassLogConfig> loadClassLogConfig(Ref ref, QString classId) {
    auto userTask = watchSignedInUser(ref);
    co_await userTask;
    SupabaseClient *client = ref.read(supabaseClientProvider);
    auto query = client->from(kLogConfigTable);
    // maybeSingle answers null instead of failing when no row matches, and that null is how a
    // class without a row is recognised below.
    query.select().eq(QStringLiteral("class_id"), classId).maybeSingle();
    auto read = query.execute();
    const Json row = co_await read;
    if (row.is_null())
        co_return defaultClassLogConfig(classId);
    co_return ClassLogConfig::fromMap(row);
}

} // namespace

ClassLogConfig defaultClassLogConfig(const QString &classId) {
    ClassLogConfig config = ClassLogConfig::defaults(QString(QLatin1String("")));
    // Put in after the defaults, so that a save of this configuration writes the row of the right
    // class.
    config.classId = classId;
    return config;
}

// The configuration is taken by value, so the coroutine keeps its own copy while the write is
// under way. A failure leaves through the co_await.
QCoro::Task<void> saveClassLogConfig(ProviderContainer &container, ClassLogConfig config) {
    SupabaseClient *client = container.read(supabaseClientProvider);
    auto query = client->from(kLogConfigTable);
    // With class_id as the conflict column, a first save inserts the class's row and a later one
    // updates it.
    query.upsert(config.toMap(), QStringLiteral("class_id"));
    auto write = query.execute();
    co_await write;
}

const FutureProvider<QList<SchoolClass>> schoolClassesProvider("schoolClassesProvider", &loadSchoolClasses);
// The object works by being constructed and is not named again. It has to follow its provider:
// static objects of one source file are built in the order of their definitions.
static const RefreshOnReconnect schoolClassesOnReconnect(schoolClassesProvider);

const Family<FutureProvider<QList<Child>>, QString> schoolChildrenProvider =
    futureFamily<QList<Child>, QString>("schoolChildrenProvider", &loadSchoolChildren);
static const RefreshOnReconnect schoolChildrenOnReconnect(schoolChildrenProvider);

const Family<FutureProvider<QList<Child>>, QString> classChildrenProvider =
    futureFamily<QList<Child>, QString>("classChildrenProvider", &loadClassChildren);
static const RefreshOnReconnect classChildrenOnReconnect(classChildrenProvider);

// This provider and those below have no reconnect registration beside them.
const Family<FutureProvider<Child>, QString> childDetailProvider =
    futureFamily<Child, QString>("childDetailProvider", &loadChildDetail);
const Family<FutureProvider<SchoolClass>, QString> classDetailProvider =
    futureFamily<SchoolClass, QString>("classDetailProvider", &loadClassDetail);
const FutureProvider<QList<Child>> visibleChildrenProvider("visibleChildrenProvider", &loadVisibleChildren);
const FutureProvider<std::optional<QString>> myClassIdProvider("myClassIdProvider", &loadMyClassId);
const Family<FutureProvider<ClassLogConfig>, QString> classLogConfigProvider =
    futureFamily<ClassLogConfig, QString>("classLogConfigProvider", &loadClassLogConfig);

} // namespace kestrin
