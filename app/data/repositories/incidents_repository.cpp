#include "data/repositories/incidents_repository.h"

#include "data/repositories/repository_support.h"

#include <QUuid>

namespace kestrin {

const QString IncidentsRepository::kSelect = QStringLiteral("*, children(first_name, last_name)");

namespace {
const QString kKind = QStringLiteral("incidents");
const QString kTable = QStringLiteral("incidents");
} // namespace

QString newUuidV4() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

IncidentsRepository::IncidentsRepository(SupabaseClient &client, std::shared_ptr<AppDatabase> db,
                                         std::shared_ptr<OutboxService> outbox,
                                         std::shared_ptr<EntityCacheService> cache, UuidGenerator uuid, Clock now)
    : m_client(client), m_db(std::move(db)), m_outbox(std::move(outbox)), m_cache(std::move(cache)),
      m_uuid(uuid ? std::move(uuid) : UuidGenerator(newUuidV4)),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTime(); })) {}

QString IncidentsRepository::adminKind(const QString &schoolId) {
    return QStringLiteral("incidents_admin_") + schoolId;
}

QString IncidentsRepository::childKind(const QString &childId) {
    return QStringLiteral("child_incidents_") + childId;
}

Json IncidentsRepository::incidentRow(const QString &id, const NewIncident &i) {
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["child_id"] = i.childId.toStdString();
    m["school_id"] = i.schoolId.toStdString();
    m["class_id"] = row::toJson(i.classId);
    m["severity"] = i.severity.toStdString();
    m["occurred_at"] = row::localTimestamp(i.occurredAt).toStdString();
    m["description"] = i.description.toStdString();
    m["body_location"] = row::toJson(i.bodyLocation);
    m["action_taken"] = i.actionTaken.toStdString();
    m["first_aid_given"] = i.firstAidGiven;
    m["witnessed_by"] = row::toJson(i.witnessedBy);
    m["reported_by"] = i.reportedBy.toStdString();
    return m;
}

QCoro::Task<void> IncidentsRepository::cacheIncident(Json r) {
    IncidentsCacheCompanion c;
    c.id = row::requireText(r, "id");
    c.childId = row::requireText(r, "child_id");
    c.schoolId = row::requireText(r, "school_id");
    c.classId = row::optText(r, "class_id");
    c.severity = row::requireText(r, "severity");
    c.occurredAt = row::requireText(r, "occurred_at");
    c.description = row::requireText(r, "description");
    c.bodyLocation = row::optText(r, "body_location");
    c.actionTaken = row::requireText(r, "action_taken");
    c.firstAidGiven = row::optBool(r, "first_aid_given", false);
    c.witnessedBy = row::optText(r, "witnessed_by");
    c.reportedBy = row::requireText(r, "reported_by");
    c.updatedAt = m_now();
    co_await m_db->insertOrUpdate(m_db->incidentsCache(), std::move(c));
}

QCoro::Task<Incident> IncidentsRepository::createIncident(NewIncident incident) {
    const QString id = m_uuid();
    const Json row = incidentRow(id, incident);
    const QString admin = adminKind(incident.schoolId);
    const QString child = childKind(incident.childId);

    // Kept locally before any network traffic, so the lists that answer from
    // these kinds show the report at once. A failure here reaches the caller.
    co_await cacheIncident(row);
    co_await m_cache->put(admin, id, row);
    co_await m_cache->put(child, id, row);

    bool inserted = false;
    std::exception_ptr failure;
    try {
        auto query = m_client.from(kTable);
        query.insert(row).select(kSelect).single();
        const Json stored = co_await query.execute();
        inserted = true;
        co_await m_cache->put(admin, id, stored);
        co_await m_cache->put(child, id, stored);
        co_return Incident::fromMap(stored);
    } catch (...) {
        failure = std::current_exception();
    }
    if (inserted) {
        // The backend holds the report: queuing it again would only send an
        // insert that fails on its own id. The local copies stay as written.
        repo::logFailure(QStringLiteral("[Incident] create saved, local refresh failed: "), failure);
        co_return Incident{id};
    }
    repo::logFailure(QStringLiteral("[Incident] create offline → outbox: "), failure);
    co_await m_outbox->enqueue(QStringLiteral("incident"), QStringLiteral("insert"), id, row);
    co_return Incident{id};
}

QCoro::Task<QList<Incident>> IncidentsRepository::getIncidents(QString schoolId) {
    const QString scope = repo::schoolScope(schoolId);
    std::exception_ptr failure;
    try {
        auto query = m_client.from(kTable);
        query.select(kSelect).eq("school_id", schoolId).order("occurred_at").limit(kLimit);
        const Json answer = co_await query.execute();
        const std::vector<Json> rows = repo::rowsOf(answer);
        co_await m_cache->putMany(kKind, rows, repo::idOf, scope);
        co_return repo::buildAll<Incident>(rows);
    } catch (...) {
        failure = std::current_exception();
    }
    repo::logFailure(QStringLiteral("[Incidents] offline → cache: "), failure);
    const std::vector<Json> cached = co_await m_cache->list(kKind, scope, kLimit);
    co_return repo::buildAll<Incident>(cached);
}

const Provider<std::shared_ptr<IncidentsRepository>> incidentsRepositoryProvider(
    "incidentsRepositoryProvider", [](Ref ref) {
        return std::make_shared<IncidentsRepository>(SupabaseClient::instance(), ref.watch(appDatabaseProvider),
                                                     ref.watch(outboxServiceProvider),
                                                     ref.watch(entityCacheServiceProvider));
    });

} // namespace kestrin
