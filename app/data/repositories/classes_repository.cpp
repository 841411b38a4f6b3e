#include "data/repositories/classes_repository.h"

#include "data/repositories/repository_support.h"

namespace kestrin {

const QString ClassesRepository::kSelect = QStringLiteral("*, children(id)");

namespace {
const QString kKind = QStringLiteral("classes");
}

Json ClassChanges::toMap() const {
    Json m = Json::object();
    if (name)
        m["name"] = name->toStdString();
    if (color)
        m["color"] = row::toJson(*color);
    if (ageGroup)
        m["age_group"] = row::toJson(*ageGroup);
    if (capacity)
        m["capacity"] = *capacity ? Json(**capacity) : Json(nullptr);
    return m;
}

ClassesRepository::ClassesRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache)
    : m_client(client), m_cache(std::move(cache)) {}

QCoro::Task<QList<SchoolClass>> ClassesRepository::getClassesForSchool(QString schoolId) {
    const QString scope = repo::schoolScope(schoolId);
    std::exception_ptr failure;
    try {
        auto query = m_client.from(kKind);
        query.select(kSelect).eq("school_id", schoolId).eq("is_active", true).order("name");
        const Json answer = co_await query.execute();
        const std::vector<Json> rows = repo::rowsOf(answer);
        co_await m_cache->putMany(kKind, rows, repo::idOf, scope);
        co_return repo::buildAll<SchoolClass>(rows);
    } catch (...) {
        failure = std::current_exception();
    }
    repo::logFailure(QStringLiteral("[Classes] getClassesForSchool offline → cache: "), failure);
    const std::vector<Json> cached = co_await m_cache->list(kKind, scope);
    co_return repo::buildAll<SchoolClass>(cached);
}

QCoro::Task<SchoolClass> ClassesRepository::getClass(QString classId) {
    std::exception_ptr failure;
    try {
        auto query = m_client.from(kKind);
        query.select(kSelect).eq("id", classId).single();
        const Json row = co_await query.execute();
        co_await m_cache->put(kKind, classId, row);
        co_return SchoolClass::fromMap(row);
    } catch (...) {
        failure = std::current_exception();
    }
    repo::logFailure(QStringLiteral("[Classes] getClass offline → cache: "), failure);
    const std::optional<Json> cached = co_await m_cache->get(kKind, classId);
    if (!cached)
        std::rethrow_exception(failure);
    co_return SchoolClass::fromMap(*cached);
}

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
    auto query = m_client.from(kKind);
    query.insert(newClassRow(newClass)).select(kSelect).single();
    const Json row = co_await query.execute();
    co_return SchoolClass::fromMap(row);
}

QCoro::Task<SchoolClass> ClassesRepository::updateClass(QString classId, ClassChanges changes) {
    auto query = m_client.from(kKind);
    query.update(changes.toMap()).eq("id", classId).select(kSelect).single();
    const Json row = co_await query.execute();
    co_return SchoolClass::fromMap(row);
}

const Provider<std::shared_ptr<ClassesRepository>> classesRepositoryProvider(
    "classesRepositoryProvider", [](Ref ref) {
        return std::make_shared<ClassesRepository>(SupabaseClient::instance(), ref.watch(entityCacheServiceProvider));
    });

} // namespace kestrin
