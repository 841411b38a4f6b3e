/*
 * Reports incidents and reads them back, with the local database standing in when the backend
 * cannot be reached. A new report is first saved locally together with its queued inserts, then
 * sent; the outcome decides whether the queue entries are removed, left for the sync worker or
 * undone. Lists are read from the backend, copied into the entity cache and answered from there
 * when offline. The two halves meet in the cache kinds from adminKind and childKind:
 * createIncident puts its row under the same kinds that the row lists read, so a report still
 * waiting to be sent can appear in them.
 */
#include "data/repositories/incidents_repository.h"

#include "core/backend/backend_client_provider.h"
#include "core/db/sql_value.h"
#include "core/logging.h"
#include "core/sync/sync_worker.h"
#include "data/repositories/repository_support.h"
#include "support/clock.h"

#include <QHash>
#include <QStringList>
#include <QUuid>

#include <algorithm>

namespace kestrin {

// Asked for both when an incident is inserted and when getIncidents lists them, so both answers
// have the shape that goes into an Incident.
const QString IncidentsRepository::kSelect = QStringLiteral("*, children(first_name, last_name)");

namespace {
const QString kIncidentsKind = QStringLiteral("incidents");
const QString kIncidentsTable = QStringLiteral("incidents");
} // namespace

QString newUuidV4() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// An empty `uuid` or `now` is replaced by a working default, so both can be called without a
// check.
IncidentsRepository::IncidentsRepository(SupabaseClient &client, std::shared_ptr<AppDatabase> db,
                                         std::shared_ptr<OutboxService> outbox,
                                         std::shared_ptr<EntityCacheService> cache, UuidGenerator uuid, Clock now)
    : m_client(client), m_db(std::move(db)), m_outbox(std::move(outbox)), m_cache(std::move(cache)),
      m_uuid(uuid ? std::move(uuid) : UuidGenerator(newUuidV4)),
      m_now(now ? std::move(now) : nowFunction(nullptr)) {}

// Each school has a kind of its own, because an online read replaces a whole kind: with a shared
// one, reading one school would drop another's rows. School s1 gives "incidents_admin_s1".
QString IncidentsRepository::adminKind(const QString &schoolId) {
    return QStringLiteral("incidents_admin_") + schoolId;
}

// One kind per child, for the same reason as adminKind.
QString IncidentsRepository::childKind(const QString &childId) {
    return QStringLiteral("child_incidents_") + childId;
}

// The same row feeds the local table, the cached lists, the outbox and the backend, so a replayed
// insert carries exactly what was first saved. Its keys must be the backend's column names, and
// localRow must find the ones it requires.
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

// Each involved child is a row with an id of its own, linked to the report by `incident_id`; that
// id is what the queue entry and the backend's answer are matched on.
Json IncidentsRepository::involvedRow(const QString &id, const QString &incidentId, const NewIncidentChild &child) {
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["incident_id"] = incidentId.toStdString();
    m["child_id"] = child.childId.toStdString();
    m["role"] = "involved";
    m["parent_message"] = row::toJson(child.parentMessage);
    return m;
}

IncidentsCacheCompanion IncidentsRepository::localRow(const Json &r) const {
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
    // Stamped with this machine's clock; the row itself carries no such value.
    c.updatedAt = m_now();
    return c;
}

namespace {

// Queued writes are filed under these names and removed by them again, so enqueueing and removal
// must use the same constant.
const QString kIncidentEntity = QStringLiteral("incident");
const QString kInvolvedEntity = QStringLiteral("incident_child");
const QString kInsert = QStringLiteral("insert");

QCoro::Task<Json> insertIncident(SupabaseClient *client, Json row) {
    auto query = client->from(kIncidentsTable);
    // Asks for the stored row back, with the child's name embedded: it proves the insert and then
    // replaces the local copies.
    query.insert(row).select(IncidentsRepository::kSelect).single();
    const Json stored = co_await query.execute();
    co_return stored;
}

QCoro::Task<Json> insertInvolved(SupabaseClient *client, Json rows) {
    auto query = client->from(QStringLiteral("incident_children"));
    // All rows go in one request; only the ids come back, which is all that answerNamesAll
    // compares.
    query.insert(rows).select(QStringLiteral("id"));
    const Json stored = co_await query.execute();
    co_return stored;
}

// Whether every row of `rows` is named in the answer.
bool answerNamesAll(const Json &answer, const std::vector<Json> &rows) {
    if (!answer.is_array())
        return false;
    // Order does not matter and extra rows are ignored, but one missing id makes the whole answer
    // unproven.
    for (const Json &r : rows) {
        const bool found = std::any_of(answer.begin(), answer.end(), [&r](const Json &a) {
            return a.is_object() && a.contains("id") && a["id"] == r["id"];
        });
        if (!found)
            return false;
    }
    return true;
}

// A local store that cannot be written here is logged: the backend holds the write.
QCoro::Task<void> tolerateLocalFailure(QCoro::Task<void> work, QString line) {
    std::exception_ptr failure;
    try {
        // Only the two database errors are held back; anything else the work throws passes through
        // to the caller.
        co_await work;
    } catch (const sql::DatabaseError &) {
        failure = std::current_exception();
    } catch (const sql::DatabaseClosedError &) {
        failure = std::current_exception();
    }
    if (failure)
        repo::logFailure(lcIncidents, line, failure);
}

QCoro::Task<void> removeQueued(std::shared_ptr<OutboxService> outbox, QString entity, QStringList rowIds) {
    // Removed one by one, so a failure part way leaves the remaining writes queued.
    for (const QString &rowId : rowIds) {
        auto removing = outbox->removeOperationsOf(entity, rowId);
        co_await removing;
    }
}

QCoro::Task<void> keepStoredCopies(std::shared_ptr<EntityCacheService> cache, QStringList kinds, QString id,
                                   Json stored) {
    for (const QString &kind : kinds) {
        auto keeping = cache->put(kind, id, stored);
        co_await keeping;
    }
}

} // namespace

// Runs in a fixed order: save everything locally with its queued inserts, send the incident,
// settle the outcome, then send the involved children. The caller gets the stored incident, or one
// holding only the id when the backend's row is not at hand. A refusal reaches the caller as an
// exception.
QCoro::Task<Incident> IncidentsRepository::createIncident(NewIncident incident) {
    // The id is chosen here, not by the backend, so a repeated send hits the same key and shows up
    // as a duplicate instead of creating a second report.
    const QString id = m_uuid();
    const Json row = incidentRow(id, incident);
    std::vector<Json> involved;
    for (const NewIncidentChild &c : incident.involved)
        involved.push_back(involvedRow(m_uuid(), id, c));
    const QString admin = adminKind(incident.schoolId);
    const QString child = childKind(incident.childId);

    // Saved before any network traffic, all or nothing: the local copy, the
    // copies the incident lists answer from, and the queued writes. From
    // here the report is either sent or waits in the outbox. A failure here
    // reaches the caller and nothing is sent.
    const bool cacheHere = m_cache->database() == m_db;
    sql::Batch saved;
    saved.insertOrUpdate(m_db->incidentsCache(), localRow(row));
    if (cacheHere) {
        m_cache->addPut(saved, admin, id, row);
        m_cache->addPut(saved, child, id, row);
    }
    // The incident is queued ahead of its involved children, whose rows refer to it and can only
    // be stored once it exists.
    m_outbox->addEnqueue(saved, kIncidentEntity, kInsert, id, row);
    for (const Json &r : involved)
        m_outbox->addEnqueue(saved, kInvolvedEntity, kInsert, QString::fromStdString(r["id"].get<std::string>()), r);
    auto saving = m_db->batch(std::move(saved));
    co_await saving;
    if (!cacheHere) {
        // A cache in a store of its own: written after the report is safe.
        auto keepAdmin = m_cache->put(admin, id, row);
        co_await keepAdmin;
        auto keepChild = m_cache->put(child, id, row);
        co_await keepChild;
    }

    std::optional<Json> stored;
    // The exception is carried out of the handlers because C++ does not allow co_await inside a
    // catch block, and settling a refusal has to await the undo.
    std::exception_ptr failure;
    try {
        auto sending = insertIncident(&m_client, row);
        Json answer = co_await sending;
        // An answer that does not name the new id is no proof of storage, so it is treated as a
        // failure and the queued insert is not dropped on its word.
        if (!answerProvesRow(answer, id))
            throw UnprovenReplayError("the answer does not name the new incident");
        stored = std::move(answer);
    } catch (const BackendException &) {
        failure = std::current_exception();
    } catch (const UnprovenReplayError &) {
        failure = std::current_exception();
    }

    if (failure) {
        // Three outcomes follow: a refusal is undone and rethrown, a duplicate goes on as if the
        // send had succeeded, and anything else leaves the report queued.
        const ReplayFailureKind kind = classifyReplayFailure(failure, true);
        if (kind == ReplayFailureKind::refused) {
            // The backend will never take it: the report is not kept as saved.
            sql::Batch undo;
            undo.deleteWhere(m_db->incidentsCache(), m_db->incidentsCache().id.equals(id));
            m_cache->addRemove(undo, admin, id);
            m_cache->addRemove(undo, child, id);
            const auto &ops = m_db->pendingOperations();
            // The queued inserts of the incident and of its involved children go in the same batch
            // as the local row, so that no later replay sends children of a report the backend
            // refused.
            undo.deleteWhere(ops, ops.entity.equals(kIncidentEntity) && ops.rowId.equals(id));
            for (const Json &r : involved)
                undo.deleteWhere(ops, ops.entity.equals(kInvolvedEntity) &&
                                          ops.rowId.equals(QString::fromStdString(r["id"].get<std::string>())));
            auto undoing = m_db->batch(std::move(undo));
            // Awaited before the rethrow, so the caller hears of the refusal only after the undo
            // is done. If the undo itself fails, its error reaches the caller instead.
            co_await undoing;
            std::rethrow_exception(failure);
        }
        if (kind != ReplayFailureKind::duplicate) {
            repo::logFailure(lcIncidents, QStringLiteral("[Incident] create offline → outbox: "), failure);
            // The involved children are not tried now: their incident is not known to be stored,
            // so their inserts wait behind it in the outbox.
            co_return Incident{id};
        }
        // A duplicate id: an earlier send of this very report reached the backend.
    }

    // The backend holds the report: its queued insert goes, and the local
    // copies take the stored row. A local store that cannot be written now
    // only leaves the insert queued (its replay counts as done then).
    const QString line = QStringLiteral("[Incident] create saved, local refresh failed: ");
    // Only the incident's own insert is removed here; those of the involved children stay queued
    // until sendInvolved has proof of them.
    auto removing = tolerateLocalFailure(removeQueued(m_outbox, kIncidentEntity, {id}), line);
    co_await removing;
    // After a duplicate there is no stored row to copy, so the local copies keep the values saved
    // at the start.
    if (stored) {
        auto refreshing = tolerateLocalFailure(keepStoredCopies(m_cache, {admin, child}, id, *stored), line);
        co_await refreshing;
    }
    if (!involved.empty()) {
        auto sendingInvolved = sendInvolved(std::move(involved));
        co_await sendingInvolved;
    }
    co_return stored ? Incident::fromMap(*stored) : Incident{id};
}

// Sends the involved children of an incident the backend already holds. Their inserts were queued
// by createIncident, so a failed or unproven send loses nothing: it is logged, a drain is
// requested and the caller still gets its incident.
QCoro::Task<void> IncidentsRepository::sendInvolved(std::vector<Json> rows) {
    std::exception_ptr failure;
    try {
        Json all = Json::array();
        for (const Json &r : rows)
            all.push_back(r);
        auto sending = insertInvolved(&m_client, std::move(all));
        const Json answer = co_await sending;
        // The rows are proven together or not at all: if two of three ids are named, all three
        // inserts stay queued.
        if (!answerNamesAll(answer, rows))
            throw UnprovenReplayError("the answer does not name the involved children");
    } catch (const BackendException &) {
        failure = std::current_exception();
    } catch (const UnprovenReplayError &) {
        failure = std::current_exception();
    }
    if (failure) {
        // Left queued: the sync worker sends them (and counts a refusal) in order.
        repo::logFailure(lcIncidents, QStringLiteral("[Incident] incident_children offline → outbox: "), failure);
        m_outbox->requestDrain();
        co_return;
    }
    // Reached only when every row was named, so each queued insert can go.
    QStringList ids;
    for (const Json &r : rows)
        ids << QString::fromStdString(r["id"].get<std::string>());
    auto removing = tolerateLocalFailure(removeQueued(m_outbox, kInvolvedEntity, ids),
                                         QStringLiteral("[Incident] involved children saved, local refresh failed: "));
    co_await removing;
}

QCoro::Task<QList<Incident>> IncidentsRepository::getIncidents(QString schoolId) {
    auto query = m_client.from(kIncidentsTable);
    // The same school and limit go to the backend query and to the cached read, so both sides
    // describe the same list.
    query.select(kSelect).eq("school_id", schoolId).order("occurred_at").limit(kLimit);
    auto read = repo::readListThrough<Incident>(std::move(query), m_cache, {kIncidentsKind, repo::schoolScope(schoolId), kLimit},
                                                {lcIncidents, QStringLiteral("[Incidents] offline → cache: ")});
    const repo::Fetched<QList<Incident>> fetched = co_await read;
    co_return fetched.value;
}

namespace {

// A text value of a row, or "" when it is missing or not a text.
QString textOf(const Json &row, const char *key) {
    // A null counts as no text, so callers test for an empty string only: a row without a reporter
    // is skipped in the name lookup, and one without a time sorts last.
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
    // None reads every matching row, as the list of a single child does.
    std::optional<int> limit;
    QString cacheKind; // replaced on every online read
};

// Reads the rows newest occurrence first, adds each reporter's name
// ("Unknown" when there is none) and replaces the cache kind with them.
QCoro::Task<QList<Json>> readIncidentRowsOnline(SupabaseClient *client, std::shared_ptr<EntityCacheService> cache,
                                                IncidentRowsQuery q) {
    auto incidents = client->from(kIncidentsTable);
    incidents.select(q.select).eq(q.column, q.value).order(QStringLiteral("occurred_at"));
    if (q.limit)
        incidents.limit(*q.limit);
    const Json answer = co_await incidents.execute();
    const std::vector<Json> rows = repo::rowsOf(answer);
    // Each reporter is collected once, so the names take one extra query however many rows there
    // are. Rows by u1, u2 and u1 ask for u1 and u2.
    QStringList reporters;
    for (const Json &row : rows) {
        const QString id = textOf(row, "reported_by");
        if (!id.isEmpty() && !reporters.contains(id))
            reporters << id;
    }
    QHash<QString, QString> names;
    // Without any reporter the profile query is skipped, and the rows get "Unknown" below.
    if (!reporters.isEmpty()) {
        auto profiles = client->from(QStringLiteral("user_profiles"));
        profiles.select(QStringLiteral("id, full_name")).inFilter(QStringLiteral("id"), reporters);
        const Json found = co_await profiles.execute();
        for (const Json &p : repo::rowsOf(found)) {
            const auto name = p.find("full_name");
            const bool named = name != p.end() && name->is_string();
            // A profile without a name is entered as "Unknown"; a reporter whose profile is not
            // answered at all gets the same text from the lookup default below.
            names.insert(textOf(p, "id"),
                         named ? QString::fromStdString(name->get<std::string>()) : QStringLiteral("Unknown"));
        }
    }
    QList<Json> out;
    std::vector<Json> toCache;
    for (const Json &row : rows) {
        // The name is written into the row itself, and the same row is returned and cached, so an
        // offline list shows names without reading profiles.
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
    // The time is parsed once per row, not on every comparison. It is read before the row is
    // emptied: std::move is only a cast here, and the move happens inside emplace_back, after both
    // arguments are evaluated.
    for (Json &r : rows)
        keyed.emplace_back(row::parseDateTime(textOf(r, "occurred_at")), std::move(r));
    // 10:00Z comes before 11:30+02:00, which is 09:30Z, although the text order would say
    // otherwise. Two rows without a valid time compare as equal both ways, which the sort
    // requires, and keep their order.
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
    // The query's limit is not applied to the cached rows.
    QList<Json> out(cached.begin(), cached.end());
    IncidentsRepository::sortByOccurrence(out);
    // An empty kind answers an empty list, not none.
    co_return out;
}

QCoro::Task<repo::Fetched<QList<Json>>> readIncidentRows(SupabaseClient *client,
                                                         std::shared_ptr<EntityCacheService> cache,
                                                         IncidentRowsQuery query, QString offlineLine) {
    // The captures are copied into the coroutine's parameters, so the read does not depend on this
    // lambda or on the caller's query object. The client is only a pointer and must outlive the
    // read.
    std::function<QCoro::Task<QList<Json>>()> online = [client, cache, query]() {
        return readIncidentRowsOnline(client, cache, query);
    };
    std::function<QCoro::Task<std::optional<QList<Json>>>()> offline = [cache, kind = query.cacheKind]() {
        return readIncidentRowsCached(cache, kind);
    };
    auto read = repo::readThrough<QList<Json>>({lcIncidents, offlineLine}, std::move(online), std::move(offline));
    co_return co_await read;
}

} // namespace

// Gives the rows alone; readChildIncidentRows also tells where they came from.
QCoro::Task<QList<Json>> IncidentsRepository::getChildIncidentRows(QString childId) {
    auto read = readChildIncidentRows(std::move(childId));
    const repo::Fetched<QList<Json>> fetched = co_await read;
    co_return fetched.value;
}

QCoro::Task<QList<Json>> IncidentsRepository::getSchoolIncidentRows(QString schoolId) {
    auto read = readSchoolIncidentRows(std::move(schoolId));
    const repo::Fetched<QList<Json>> fetched = co_await read;
    co_return fetched.value;
}

QCoro::Task<repo::Fetched<QList<Json>>> IncidentsRepository::readChildIncidentRows(QString childId) {
    IncidentRowsQuery q;
    q.select = QStringLiteral("id, severity, occurred_at, description, action_taken, body_location, "
                              "first_aid_given, parent_notified_at, witnessed_by, reported_by");
    q.column = QStringLiteral("child_id");
    q.value = childId;
    // The kind createIncident writes to for the reported child.
    q.cacheKind = childKind(childId);
    auto read = readIncidentRows(&m_client, m_cache, q, QStringLiteral("[ChildIncidents] offline → cache: "));
    co_return co_await read;
}

QCoro::Task<repo::Fetched<QList<Json>>> IncidentsRepository::readSchoolIncidentRows(QString schoolId) {
    IncidentRowsQuery q;
    // The embedded child, class and involved children arrive with each row, so they are cached
    // with it and need no queries of their own offline.
    q.select = QStringLiteral(
        "id, child_id, severity, occurred_at, description, action_taken, body_location, first_aid_given, "
        "parent_notified_at, witnessed_by, reported_by, children(id, first_name, last_name, class_id, "
        "classes(name)), incident_children(id, child_id, role, notes, children(first_name, last_name))");
    q.column = QStringLiteral("school_id");
    q.value = schoolId;
    // Caps both the answer and what the cache keeps of it, since the kind is replaced with exactly
    // the rows read.
    q.limit = kAdminLimit;
    q.cacheKind = adminKind(schoolId);
    auto read = readIncidentRows(&m_client, m_cache, q, QStringLiteral("[Incidents] list offline → cache: "));
    co_return co_await read;
}

const Provider<std::shared_ptr<IncidentsRepository>> incidentsRepositoryProvider(
    "incidentsRepositoryProvider", [](Ref ref) {
        // The empty generator makes the constructor fall back to newUuidV4.
        return std::make_shared<IncidentsRepository>(*ref.watch(supabaseClientProvider), ref.watch(appDatabaseProvider),
                                                     ref.watch(outboxServiceProvider),
                                                     ref.watch(entityCacheServiceProvider), IncidentsRepository::UuidGenerator{},
                                                     nowFunction(ref.watch(clockProvider)));
    });

} // namespace kestrin
