#pragma once

#include "data/models/child.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace kestrin {

class OutboxService;
class SupabaseClient;

// One child's incident rows (maps with the reporter's name), newest first;
// empty without a signed-in user.
extern const Family<FutureProvider<QList<nlohmann::ordered_json>>, QString> childIncidentsListProvider;

struct InvolvedChild {
    QString childId;
    QString parentMessage;
};

// What the report form hands over when it is submitted (already validated).
struct IncidentDraft {
    QString childId;
    QString severity;
    QDateTime occurredAt;
    QString description;
    QString actionTaken;
    QStringList bodyLocations; // in the order they were chosen
    bool firstAidGiven = false;
    QString witnessedBy;
    QList<InvolvedChild> involved;
};

// Files the report: the incident and one incident_children row per involved
// child, saved and queued together before they are sent (see
// IncidentsRepository::createIncident); then every incident list reloads.
// Answers the incident's id, or none when nobody with a school role is signed
// in (nothing is written then). A refusal of the backend reaches the caller.
QCoro::Task<std::optional<QString>> fileIncidentReport(ProviderContainer *container, IncidentDraft draft);

// Inserts the involved rows in one request; when the backend cannot take
// them, or the incident itself still waits in the outbox, queues one insert
// per row in order behind it.
QCoro::Task<void> recordInvolvedChildren(SupabaseClient *client, std::shared_ptr<OutboxService> outbox,
                                         QString incidentId, std::vector<nlohmann::ordered_json> rows);

} // namespace kestrin
