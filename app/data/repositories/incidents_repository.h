#pragma once

// Incident reports: written offline-first (local incident cache, entity
// cache, then the backend, queued in the outbox when the backend cannot be
// reached) and listed with the entity cache as fallback: the school's
// incidents as records, a child's history and the administration list as
// rows with the reporter's name.

#include "data/models/incident.h"
#include "data/repositories/repository_support.h"

#include "core/backend/supabase_client.h"
#include "core/db/app_database.h"
#include "core/db/entity_cache_service.h"
#include "core/sync/outbox_service.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace kestrin {

// A child involved in an incident besides the one it happened to.
struct NewIncidentChild {
    QString childId;
    std::optional<QString> parentMessage;
};

struct NewIncident {
    QString childId;
    QString schoolId;
    std::optional<QString> classId;
    QString severity;
    QDateTime occurredAt; // sent as local time with the offset it has
    QString description;
    std::optional<QString> bodyLocation;
    QString actionTaken;
    bool firstAidGiven = false;
    std::optional<QString> witnessedBy;
    QString reportedBy;
    // One incident_children row each (role "involved").
    QList<NewIncidentChild> involved;
};

class IncidentsRepository {
public:
    using UuidGenerator = std::function<QString()>;
    using Clock = std::function<QDateTime()>;

    IncidentsRepository(SupabaseClient &client, std::shared_ptr<AppDatabase> db, std::shared_ptr<OutboxService> outbox,
                        std::shared_ptr<EntityCacheService> cache, UuidGenerator uuid = {}, Clock now = {});

    // Answers the new incident (its id made here) whether or not the backend
    // was reached. The report's local copies and its queued writes (the
    // incident and one incident_children row per involved child) are written
    // in one transaction before anything is sent; each write the backend
    // proves it took leaves the queue. A definite refusal of the backend
    // takes the copies and the queued writes back out and reaches the
    // caller; when the backend cannot be reached they stay queued.
    QCoro::Task<Incident> createIncident(NewIncident incident);
    // The 50 latest by occurrence; offline the 50 most recently cached of the school.
    QCoro::Task<QList<Incident>> getIncidents(QString schoolId);

    // The incident rows of the history and administration lists, as maps,
    // newest occurrence first, each with the reporter's name under
    // "reporter_name" ("Unknown" without a profile name). Every online read
    // replaces the rows kept under childKind / adminKind; offline those rows
    // are answered, sorted again by occurrence.
    QCoro::Task<QList<Json>> getChildIncidentRows(QString childId);
    // A school's rows with the children involved (at most 200).
    QCoro::Task<QList<Json>> getSchoolIncidentRows(QString schoolId);
    // The same reads, telling whether the local copy answered.
    QCoro::Task<repo::Fetched<QList<Json>>> readChildIncidentRows(QString childId);
    QCoro::Task<repo::Fetched<QList<Json>>> readSchoolIncidentRows(QString schoolId);

    // Newest occurrence first by the moment each row's occurred_at names
    // (with an offset, or local time without one); rows without a readable
    // one last, in their order.
    static void sortByOccurrence(QList<Json> &rows);

    // The twelve-key incidents row (also the outbox payload).
    static Json incidentRow(const QString &id, const NewIncident &incident);
    // An incident_children row (also the outbox payload).
    static Json involvedRow(const QString &id, const QString &incidentId, const NewIncidentChild &child);
    static QString adminKind(const QString &schoolId);  // "incidents_admin_<school>"
    static QString childKind(const QString &childId);   // "child_incidents_<child>"
    static const QString kSelect;                       // "*, children(first_name, last_name)"
    static constexpr int kLimit = 50;
    static constexpr int kAdminLimit = 200;

private:
    IncidentsCacheCompanion localRow(const Json &row) const;
    // The involved rows after the incident reached the backend: sent, and out
    // of the queue when the backend proves it took them; else left queued.
    QCoro::Task<void> sendInvolved(std::vector<Json> rows);

    SupabaseClient &m_client;
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<OutboxService> m_outbox;
    std::shared_ptr<EntityCacheService> m_cache;
    UuidGenerator m_uuid;
    Clock m_now;
};

// A random version-4 UUID in its 36-character text form.
QString newUuidV4();

extern const Provider<std::shared_ptr<IncidentsRepository>> incidentsRepositoryProvider;

} // namespace kestrin
