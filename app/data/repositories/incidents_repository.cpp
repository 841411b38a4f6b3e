#include "data/repositories/incidents_repository.h"

#include "core/backend/backend_client_provider.h"
#include "core/db/sql_value.h"
#include "core/logging.h"
#include "data/repositories/repository_support.h"
#include "support/clock.h"

#include <QHash>
#include <QStringList>
#include <QUuid>

#include <algorithm>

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
      m_now(now ? std::move(now) : nowFunction(nullptr)) {}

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

namespace {

QCoro::Task<Json> insertIncident(SupabaseClient *client, Json row) {
    auto query = client->from(kTable);
    query.insert(row).select(IncidentsRepository::kSelect).single();
    const Json stored = co_await query.execute();
    co_return stored;
}

} // namespace

QCoro::Task<Incident> IncidentsRepository::createIncident(NewIncident incident) {
    const QString id = m_uuid();
    const Json row = incidentRow(id, incident);
    const QString admin = adminKind(incident.schoolId);
    const QString child = childKind(incident.childId);

    // Kept locally before any network traffic, so the lists that answer from
    // these kinds show the report at once. A failure here reaches the caller.
    auto keepIncident = cacheIncident(row);
    co_await keepIncident;
    auto keepAdmin = m_cache->put(admin, id, row);
    co_await keepAdmin;
    auto keepChild = m_cache->put(child, id, row);
    co_await keepChild;

    std::function<QCoro::Task<Json>()> send = [client = &m_client, row]() { return insertIncident(client, row); };
    auto sending = repo::sendOrQueue<Json>(m_outbox, {QStringLiteral("incident"), QStringLiteral("insert"), id, row},
                                           std::move(send),
                                           {lcIncidents, QStringLiteral("[Incident] create offline → outbox: ")});
    const std::optional<Json> stored = co_await sending;
    if (!stored)
        co_return Incident{id};

    const Incident created = Incident::fromMap(*stored);
    // The backend holds the report from here on: a local copy that cannot be
    // refreshed is no reason to queue it again (an insert that could only
    // fail on its own id). The copies stay as written above.
    std::exception_ptr localFailure;
    try {
        auto refreshAdmin = m_cache->put(admin, id, *stored);
        co_await refreshAdmin;
        auto refreshChild = m_cache->put(child, id, *stored);
        co_await refreshChild;
    } catch (const sql::DatabaseError &) {
        localFailure = std::current_exception();
    } catch (const sql::DatabaseClosedError &) {
        localFailure = std::current_exception();
    }
    if (localFailure)
        repo::logFailure(lcIncidents, QStringLiteral("[Incident] create saved, local refresh failed: "), localFailure);
    co_return created;
}

QCoro::Task<QList<Incident>> IncidentsRepository::getIncidents(QString schoolId) {
    auto query = m_client.from(kTable);
    query.select(kSelect).eq("school_id", schoolId).order("occurred_at").limit(kLimit);
    auto read = repo::readListThrough<Incident>(std::move(query), m_cache, {kKind, repo::schoolScope(schoolId), kLimit},
                                                {lcIncidents, QStringLiteral("[Incidents] offline → cache: ")});
    const repo::Fetched<QList<Incident>> fetched = co_await read;
    co_return fetched.value;
}

namespace {

// A text value of a row, or "" when it is missing or not a text.
QString textOf(const Json &row, const char *key) {
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

// How one list of incident rows is read and kept for offline use.
struct IncidentRowsQuery {
    QString select;
    QString column; // the filter column, matched with equality
    QString value;
    std::optional<int> limit;
    QString cacheKind; // replaced on every online read
};

// Reads the rows newest occurrence first, adds each reporter's name
// ("Unknown" when there is none) and replaces the cache kind with them.
QCoro::Task<QList<Json>> readIncidentRowsOnline(SupabaseClient *client, std::shared_ptr<EntityCacheService> cache,
                                                IncidentRowsQuery q) {
    auto incidents = client->from(kTable);
    incidents.select(q.select).eq(q.column, q.value).order(QStringLiteral("occurred_at"));
    if (q.limit)
        incidents.limit(*q.limit);
    const Json answer = co_await incidents.execute();
    const std::vector<Json> rows = repo::rowsOf(answer);
    QStringList reporters;
    for (const Json &row : rows) {
        const QString id = textOf(row, "reported_by");
        if (!id.isEmpty() && !reporters.contains(id))
            reporters << id;
    }
    QHash<QString, QString> names;
    if (!reporters.isEmpty()) {
        auto profiles = client->from(QStringLiteral("user_profiles"));
        profiles.select(QStringLiteral("id, full_name")).inFilter(QStringLiteral("id"), reporters);
        const Json found = co_await profiles.execute();
        for (const Json &p : repo::rowsOf(found)) {
            const auto name = p.find("full_name");
            const bool named = name != p.end() && name->is_string();
            names.insert(textOf(p, "id"),
                         named ? QString::fromStdString(name->get<std::string>()) : QStringLiteral("Unknown"));
        }
    }
    QList<Json> out;
    std::vector<Json> toCache;
    for (const Json &row : rows) {
        Json copy = row;
        copy["reporter_name"] = names.value(textOf(row, "reported_by"), QStringLiteral("Unknown")).toStdString();
        out << copy;
        toCache.push_back(std::move(copy));
    }
    auto keep = repo::replaceThrough(cache, q.cacheKind, std::move(toCache), std::nullopt, lcIncidents);
    co_await keep;
    co_return out;
}

} // namespace

void IncidentsRepository::sortByOccurrence(QList<Json> &rows) {
    // By the moment, not the text: the backend answers instants in UTC, rows
    // reported here carry the local offset, and rows cached by earlier
    // versions local time without one.
    std::vector<std::pair<QDateTime, Json>> keyed;
    keyed.reserve(size_t(rows.size()));
    for (Json &r : rows)
        keyed.emplace_back(row::parseDateTime(textOf(r, "occurred_at")), std::move(r));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.first.isValid() != b.first.isValid())
            return a.first.isValid();
        return a.first.isValid() && a.first > b.first;
    });
    rows.clear();
    for (auto &k : keyed)
        rows << std::move(k.second);
}

namespace {

// Every cached row of the kind, newest occurrence first (a row without one last).
QCoro::Task<std::optional<QList<Json>>> readIncidentRowsCached(std::shared_ptr<EntityCacheService> cache,
                                                                QString kind) {
    auto list = cache->list(kind);
    const std::vector<Json> cached = co_await list;
    QList<Json> out(cached.begin(), cached.end());
    IncidentsRepository::sortByOccurrence(out);
    co_return out;
}

QCoro::Task<QList<Json>> readIncidentRows(SupabaseClient *client, std::shared_ptr<EntityCacheService> cache,
                                          IncidentRowsQuery query, QString offlineLine) {
    std::function<QCoro::Task<QList<Json>>()> online = [client, cache, query]() {
        return readIncidentRowsOnline(client, cache, query);
    };
    std::function<QCoro::Task<std::optional<QList<Json>>>()> offline = [cache, kind = query.cacheKind]() {
        return readIncidentRowsCached(cache, kind);
    };
    auto read = repo::readThrough<QList<Json>>({lcIncidents, offlineLine}, std::move(online), std::move(offline));
    const repo::Fetched<QList<Json>> fetched = co_await read;
    co_return fetched.value;
}

} // namespace

QCoro::Task<QList<Json>> IncidentsRepository::getChildIncidentRows(QString childId) {
    IncidentRowsQuery q;
    q.select = QStringLiteral("id, severity, occurred_at, description, action_taken, body_location, "
                              "first_aid_given, parent_notified_at, witnessed_by, reported_by");
    q.column = QStringLiteral("child_id");
    q.value = childId;
    q.cacheKind = childKind(childId);
    auto read = readIncidentRows(&m_client, m_cache, q, QStringLiteral("[ChildIncidents] offline → cache: "));
    co_return co_await read;
}

QCoro::Task<QList<Json>> IncidentsRepository::getSchoolIncidentRows(QString schoolId) {
    IncidentRowsQuery q;
    q.select = QStringLiteral(
        "id, child_id, severity, occurred_at, description, action_taken, body_location, first_aid_given, "
        "parent_notified_at, witnessed_by, reported_by, children(id, first_name, last_name, class_id, "
        "classes(name)), incident_children(id, child_id, role, notes, children(first_name, last_name))");
    q.column = QStringLiteral("school_id");
    q.value = schoolId;
    q.limit = kAdminLimit;
    q.cacheKind = adminKind(schoolId);
    auto read = readIncidentRows(&m_client, m_cache, q, QStringLiteral("[Incidents] list offline → cache: "));
    co_return co_await read;
}

const Provider<std::shared_ptr<IncidentsRepository>> incidentsRepositoryProvider(
    "incidentsRepositoryProvider", [](Ref ref) {
        return std::make_shared<IncidentsRepository>(*ref.watch(supabaseClientProvider), ref.watch(appDatabaseProvider),
                                                     ref.watch(outboxServiceProvider),
                                                     ref.watch(entityCacheServiceProvider), IncidentsRepository::UuidGenerator{},
                                                     nowFunction(ref.watch(clockProvider)));
    });

} // namespace kestrin
