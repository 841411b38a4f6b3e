/*
 * Reads the children of a school, of a class or one by id through the entity cache, and sends new
 * and changed children straight to the backend. The two list reads differ in filter, columns and
 * cache scope and meet in readList, which hands the query to the shared read-through helper; the
 * get variants unwrap the result and drop the word on where it came from. The writes do not touch
 * the cache here: they ask the backend for the stored row and build the child from it, and an
 * error of the request passes on to the caller.
 */
#include "data/repositories/children_repository.h"

#include "core/backend/backend_client_provider.h"
#include "core/logging.h"
#include "data/repositories/repository_support.h"
#include "support/clock.h"

namespace kestrin {

const QString ChildrenRepository::kSelect = QStringLiteral("*, child_allergies(*), child_conditions(*)");
const QString ChildrenRepository::kSchoolSelect =
    QStringLiteral("*, child_allergies(*), child_conditions(*), classes(name)");

namespace {
// Used both as the backend table and as the kind the cache files rows under, so a change here also
// changes where cached rows are looked up.
const QString kChildrenKind = QStringLiteral("children");

Json optionalText(const std::optional<QString> &v) {
    return row::toJson(v);
}
} // namespace

// With firstName "Mia" and classId holding an empty inner value the result is
// {"first_name":"Mia","class_id":null}: the child leaves its class, and the columns without a key
// keep their stored values.
Json ChildChanges::toMap() const {
    Json m = Json::object();
    if (firstName)
        m["first_name"] = firstName->toStdString();
    if (lastName)
        m["last_name"] = lastName->toStdString();
    if (dateOfBirth)
        m["date_of_birth"] = row::dayText(*dateOfBirth).toStdString();
    if (gender)
        m["gender"] = optionalText(*gender);
    if (classId)
        m["class_id"] = optionalText(*classId);
    if (photoConsent)
        m["photo_consent"] = *photoConsent;
    if (medicalNotes)
        m["medical_notes"] = optionalText(*medicalNotes);
    if (dietaryNotes)
        m["dietary_notes"] = optionalText(*dietaryNotes);
    return m;
}

// An empty clock is replaced, so newChildRow can call m_now without testing it. The client is kept
// by reference and must outlive the repository.
ChildrenRepository::ChildrenRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache, Clock now)
    : m_client(client), m_cache(std::move(cache)), m_now(now ? std::move(now) : nowFunction(nullptr)) {}

// The scope keeps a school's list and a class's list apart although both are cached under the same
// kind.
QCoro::Task<repo::Fetched<QList<Child>>> ChildrenRepository::readList(PostgrestBuilder query, QString scope,
                                                                      QString line) {
    auto read = repo::readListThrough<Child>(std::move(query), m_cache, {kChildrenKind, scope, std::nullopt},
                                             {lcChildren, line});
    co_return co_await read;
}

QCoro::Task<QList<Child>> ChildrenRepository::getChildrenForSchool(QString schoolId) {
    auto read = readChildrenForSchool(std::move(schoolId));
    const repo::Fetched<QList<Child>> fetched = co_await read;
    co_return fetched.value;
}

QCoro::Task<QList<Child>> ChildrenRepository::getChildrenForClass(QString classId) {
    auto read = readChildrenForClass(std::move(classId));
    const repo::Fetched<QList<Child>> fetched = co_await read;
    co_return fetched.value;
}

QCoro::Task<repo::Fetched<QList<Child>>> ChildrenRepository::readChildrenForSchool(QString schoolId) {
    auto query = m_client.from(kChildrenKind);
    query.select(kSchoolSelect).eq("school_id", schoolId).eq("is_active", true).order("first_name");
    auto read = readList(std::move(query), repo::schoolScope(schoolId),
                         QStringLiteral("[Children] getChildrenForSchool offline → cache: "));
    co_return co_await read;
}

QCoro::Task<repo::Fetched<QList<Child>>> ChildrenRepository::readChildrenForClass(QString classId) {
    auto query = m_client.from(kChildrenKind);
    query.select(kSelect).eq("class_id", classId).eq("is_active", true).order("first_name");
    auto read = readList(std::move(query), repo::classScope(classId),
                         QStringLiteral("[Children] getChildrenForClass offline → cache: "));
    co_return co_await read;
}

QCoro::Task<Child> ChildrenRepository::getChild(QString childId) {
    auto query = m_client.from(kChildrenKind);
    // There is no is_active filter, so an inactive child can still be read by id. single() asks
    // for exactly one row, which makes an unknown id an error and not an empty answer.
    query.select(kSelect).eq("id", childId).single();
    auto read = repo::readOneThrough<Child>(std::move(query), m_cache, kChildrenKind, childId,
                                            {lcChildren, QStringLiteral("[Children] getChild offline → cache: ")});
    const repo::Fetched<Child> fetched = co_await read;
    co_return fetched.value;
}

// Holds no id; createChild learns it from the row that comes back. The enrollment day is taken
// from the repository's clock.
Json ChildrenRepository::newChildRow(const NewChild &c) const {
    Json m = Json::object();
    m["school_id"] = c.schoolId.toStdString();
    m["class_id"] = optionalText(c.classId);
    m["first_name"] = c.firstName.toStdString();
    m["last_name"] = c.lastName.toStdString();
    m["date_of_birth"] = row::dayText(c.dateOfBirth).toStdString();
    m["gender"] = optionalText(c.gender);
    m["photo_consent"] = c.photoConsent;
    m["enrollment_date"] = row::dayText(m_now().date()).toStdString();
    m["is_active"] = true;
    m["medical_notes"] = optionalText(c.medicalNotes);
    m["dietary_notes"] = optionalText(c.dietaryNotes);
    return m;
}

QCoro::Task<Child> ChildrenRepository::createChild(NewChild child) {
    auto query = m_client.from(kChildrenKind);
    query.insert(newChildRow(child)).select(kSelect).single();
    const Json row = co_await query.execute();
    co_return Child::fromMap(row);
}

QCoro::Task<Child> ChildrenRepository::updateChild(QString childId, ChildChanges changes) {
    auto query = m_client.from(kChildrenKind);
    // Without the id filter the update would match other children too. If no row matches, single()
    // makes the request fail.
    query.update(changes.toMap()).eq("id", childId).select(kSelect).single();
    const Json row = co_await query.execute();
    co_return Child::fromMap(row);
}

const Provider<std::shared_ptr<ChildrenRepository>> childrenRepositoryProvider(
    "childrenRepositoryProvider", [](Ref ref) {
        return std::make_shared<ChildrenRepository>(*ref.watch(supabaseClientProvider),
                                                    ref.watch(entityCacheServiceProvider),
                                                    nowFunction(ref.watch(clockProvider)));
    });

} // namespace kestrin
