/*
 * Reads a school's active classes, or one class by id, through the entity cache, and inserts or
 * updates classes directly on the backend. The reads hand a query, a cache key and a log text to
 * the shared read-through helpers. The writes leave the cache alone and build their result from
 * the row the backend returns.
 */
#include "data/repositories/classes_repository.h"

#include "core/backend/backend_client_provider.h"
#include "core/logging.h"
#include "data/repositories/repository_support.h"

namespace kestrin {

// Embeds the ids of the children without their other columns. Reads and writes share this text, so
// SchoolClass::fromMap meets one row shape.
const QString ClassesRepository::kSelect = QStringLiteral("*, children(id)");

namespace {
const QString kClassesKind = QStringLiteral("classes");
}

Json ClassChanges::toMap() const {
    Json m = Json::object();
    if (name)
        m["name"] = name->toStdString();
    if (color)
        m["color"] = row::toJson(*color);
    if (ageGroup)
        m["age_group"] = row::toJson(*ageGroup);
    // Three states: an empty outer value leaves the stored capacity alone, an empty inner value
    // writes null, and an inner 12 writes 12.
    if (capacity)
        m["capacity"] = *capacity ? Json(**capacity) : Json(nullptr);
    return m;
}

ClassesRepository::ClassesRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache)
    : m_client(client), m_cache(std::move(cache)) {}

QCoro::Task<QList<SchoolClass>> ClassesRepository::getClassesForSchool(QString schoolId) {
    auto read = readClassesForSchool(schoolId);
    const repo::Fetched<QList<SchoolClass>> fetched = co_await read;
    co_return fetched.value;
}

QCoro::Task<repo::Fetched<QList<SchoolClass>>> ClassesRepository::readClassesForSchool(QString schoolId) {
    auto query = m_client.from(kClassesKind);
    query.select(kSelect).eq("school_id", schoolId).eq("is_active", true).order("name");
    auto read = repo::readListThrough<SchoolClass>(
        std::move(query), m_cache, {kClassesKind, repo::schoolScope(schoolId), std::nullopt},
        {lcClasses, QStringLiteral("[Classes] getClassesForSchool offline → cache: ")});
    co_return co_await read;
}

QCoro::Task<SchoolClass> ClassesRepository::getClass(QString classId) {
    auto query = m_client.from(kClassesKind);
    // Not limited to active classes, so a class missing from the school's list can still be opened
    // by id.
    query.select(kSelect).eq("id", classId).single();
    auto read = repo::readOneThrough<SchoolClass>(std::move(query), m_cache, kClassesKind, classId,
                                                  {lcClasses, QStringLiteral("[Classes] getClass offline → cache: ")});
    const repo::Fetched<SchoolClass> fetched = co_await read;
    co_return fetched.value;
}

// Empty optionals become explicit nulls, where ClassChanges::toMap leaves unset columns out: a new
// row has no earlier value to preserve.
Json ClassesRepository::newClassRow(const NewClass &c) {
    Json m = Json::object();
    m["school_id"] = c.schoolId.toStdString();
    m["name"] = c.name.toStdString();
    m["color"] = row::toJson(c.color);
    m["age_group"] = row::toJson(c.ageGroup);
    m["capacity"] = c.capacity ? Json(*c.capacity) : Json(nullptr);
    m["is_active"] = true;
    return m;
}

QCoro::Task<SchoolClass> ClassesRepository::createClass(NewClass newClass) {
    auto query = m_client.from(kClassesKind);
    query.insert(newClassRow(newClass)).select(kSelect).single();
    const Json row = co_await query.execute();
    co_return SchoolClass::fromMap(row);
}

QCoro::Task<SchoolClass> ClassesRepository::updateClass(QString classId, ClassChanges changes) {
    auto query = m_client.from(kClassesKind);
    // An id that matches no row makes the request fail, because single() requires exactly one row
    // back.
    query.update(changes.toMap()).eq("id", classId).select(kSelect).single();
    const Json row = co_await query.execute();
    co_return SchoolClass::fromMap(row);
}

const Provider<std::shared_ptr<ClassesRepository>> classesRepositoryProvider(
    "classesRepositoryProvider", [](Ref ref) {
        // The repository keeps a reference to the dereferenced client, so the client must outlive
        // it.
        return std::make_shared<ClassesRepository>(*ref.watch(supabaseClientProvider),
                                                   ref.watch(entityCacheServiceProvider));
    });

} // namespace kestrin
