#include "data/repositories/children_repository.h"

#include "data/repositories/repository_support.h"

namespace kestrin {

const QString ChildrenRepository::kSelect = QStringLiteral("*, child_allergies(*), child_conditions(*)");
const QString ChildrenRepository::kSchoolSelect =
    QStringLiteral("*, child_allergies(*), child_conditions(*), classes(name)");

namespace {
const QString kKind = QStringLiteral("children");

Json optionalText(const std::optional<QString> &v) {
    return row::toJson(v);
}
} // namespace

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

ChildrenRepository::ChildrenRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache, Clock now)
    : m_client(client), m_cache(std::move(cache)), m_now(now ? std::move(now) : Clock([] {
          return QDateTime::currentDateTime();
      })) {}

QCoro::Task<QList<Child>> ChildrenRepository::readList(PostgrestBuilder query, QString scope, QString tag) {
    std::exception_ptr failure;
    try {
        const Json answer = co_await query.execute();
        const std::vector<Json> rows = repo::rowsOf(answer);
        co_await m_cache->putMany(kKind, rows, repo::idOf, scope);
        co_return repo::buildAll<Child>(rows);
    } catch (...) {
        failure = std::current_exception();
    }
    repo::logFailure(tag, failure);
    const std::vector<Json> cached = co_await m_cache->list(kKind, scope);
    co_return repo::buildAll<Child>(cached);
}

QCoro::Task<QList<Child>> ChildrenRepository::getChildrenForSchool(QString schoolId) {
    auto query = m_client.from(kKind);
    query.select(kSchoolSelect).eq("school_id", schoolId).eq("is_active", true).order("first_name");
    co_return co_await readList(std::move(query), repo::schoolScope(schoolId),
                                QStringLiteral("[Children] getChildrenForSchool offline → cache: "));
}

QCoro::Task<QList<Child>> ChildrenRepository::getChildrenForClass(QString classId) {
    auto query = m_client.from(kKind);
    query.select(kSelect).eq("class_id", classId).eq("is_active", true).order("first_name");
    co_return co_await readList(std::move(query), repo::classScope(classId),
                                QStringLiteral("[Children] getChildrenForClass offline → cache: "));
}

QCoro::Task<Child> ChildrenRepository::getChild(QString childId) {
    std::exception_ptr failure;
    try {
        auto query = m_client.from(kKind);
        query.select(kSelect).eq("id", childId).single();
        const Json row = co_await query.execute();
        co_await m_cache->put(kKind, childId, row);
        co_return Child::fromMap(row);
    } catch (...) {
        failure = std::current_exception();
    }
    repo::logFailure(QStringLiteral("[Children] getChild offline → cache: "), failure);
    const std::optional<Json> cached = co_await m_cache->get(kKind, childId);
    if (!cached)
        std::rethrow_exception(failure);
    co_return Child::fromMap(*cached);
}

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
    auto query = m_client.from(kKind);
    query.insert(newChildRow(child)).select(kSelect).single();
    const Json row = co_await query.execute();
    co_return Child::fromMap(row);
}

QCoro::Task<Child> ChildrenRepository::updateChild(QString childId, ChildChanges changes) {
    auto query = m_client.from(kKind);
    query.update(changes.toMap()).eq("id", childId).select(kSelect).single();
    const Json row = co_await query.execute();
    co_return Child::fromMap(row);
}

const Provider<std::shared_ptr<ChildrenRepository>> childrenRepositoryProvider(
    "childrenRepositoryProvider", [](Ref ref) {
        return std::make_shared<ChildrenRepository>(SupabaseClient::instance(), ref.watch(entityCacheServiceProvider));
    });

} // namespace kestrin
