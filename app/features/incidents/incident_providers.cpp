/*
 * Reads a child's incidents through a provider family keyed by child id, and files new reports.
 * Filing waits for the user, finds the child's class, passes the finished report to the incidents
 * notifier and then invalidates the lists that show incidents. Involved-child rows can also be
 * written on their own, directly or through the outbox. The registrations at the end tie the list
 * to reconnects and to writes of "incidents".
 */
#include "incident_providers.h"

#include "core/backend/backend_client_provider.h"
#include "core/backend/backend_errors.h"
#include "core/logging.h"
#include "core/sync/outbox_service.h"
#include "core/sync/reconnect_refresh.h"
#include "core/sync/write_refresh.h"
#include "data/repositories/children_repository.h"
#include "data/repositories/incidents_repository.h"
#include "data/repositories/repository_support.h"
#include "features/admin/admin_providers.h"
#include "features/announcements/announcement_providers.h"
#include "features/auth/signed_in_user.h"
#include "features/classes/class_providers.h"
#include "incident_forms.h"

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

// Takes its arguments by value because the coroutine frame must still own them after a suspension;
// a reference could dangle by then.
QCoro::Task<QList<Json>> loadChildIncidents(Ref ref, QString childId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    if (!user)
        co_return QList<Json>{};
    const std::shared_ptr<IncidentsRepository> repo = ref.read(incidentsRepositoryProvider);
    auto read = repo->readChildIncidentRows(childId);
    const repo::Fetched<QList<Json>> fetched = co_await read;
    // Passes on whether the rows came from the cache, which the returned list itself does not
    // tell.
    ref.markFromCache(fetched.fromCache());
    co_return fetched.value;
}

// The rows live in this frame until the request is done. The client is a plain pointer, so it must
// outlive the await.
QCoro::Task<Json> insertInvolved(SupabaseClient *client, Json rows) {
    auto query = client->from(QStringLiteral("incident_children"));
    query.insert(rows);
    const Json answer = co_await query.execute();
    co_return answer;
}

// The class of the reported child: from the children offered when it is
// among them, else from its own record.
QCoro::Task<std::optional<QString>> classOfChild(ProviderContainer *c, QString childId) {
    auto offered = c->future(visibleChildrenProvider);
    const QList<Child> children = co_await offered;
    for (const Child &child : children)
        if (child.id == childId)
            co_return child.classId;
    const std::shared_ptr<ChildrenRepository> repo = c->read(childrenRepositoryProvider);
    // A failure here is not caught, so it ends the filing before anything is written.
    auto read = repo->getChild(childId);
    const Child child = co_await read;
    co_return child.classId;
}

} // namespace

QCoro::Task<void> recordInvolvedChildren(SupabaseClient *client, std::shared_ptr<OutboxService> outbox,
                                         QString incidentId, std::vector<Json> rows) {
    if (rows.empty())
        co_return;
    // An incident that waits in the outbox is not on the backend yet: its
    // children wait behind it instead of being refused for it.
    auto queued = outbox->hasPending(QStringLiteral("incident"), incidentId);
    const bool incidentWaits = co_await queued;
    if (!incidentWaits) {
        // co_await is not allowed inside a catch handler, so the exception is kept here and the
        // queueing is done after the block.
        std::exception_ptr failure;
        // Only a BackendException leads to the outbox; any other exception goes to the caller.
        try {
            Json all = Json::array();
            for (const Json &r : rows)
                all.push_back(r);
            auto insert = insertInvolved(client, std::move(all));
            co_await insert;
        } catch (const BackendException &) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return;
        repo::logFailure(lcIncidents, QStringLiteral("[Incident] incident_children offline → outbox: "), failure);
    }
    // Awaits each entry before the next, which keeps the rows in order. Every row must hold a
    // string "id", as involvedRows() writes it, because it becomes the entry's id.
    for (const Json &r : rows) {
        auto enqueue = outbox->enqueue(QStringLiteral("incident_child"), QStringLiteral("insert"),
                                       QString::fromStdString(r["id"].get<std::string>()), r);
        co_await enqueue;
    }
    // Asked for once, after the last row is queued.
    outbox->requestDrain();
}

QCoro::Task<std::optional<QString>> fileIncidentReport(ProviderContainer *c, IncidentDraft draft) {
    auto userTask = c->future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    // Checked before any other work, so a user without a school leaves no trace.
    if (!firstSchoolOf(user))
        co_return std::nullopt;

    auto classTask = classOfChild(c, draft.childId);
    IncidentReport report;
    report.classId = co_await classTask;
    report.childId = draft.childId;
    report.severity = draft.severity;
    report.occurredAt = draft.occurredAt;
    // Trimmed here because validateReport() trims only for its check and the draft still holds the
    // text as typed.
    report.description = draft.description.trimmed();
    report.actionTaken = draft.actionTaken.trimmed();
    report.bodyLocation = bodyLocationText(draft.bodyLocations);
    report.firstAidGiven = draft.firstAidGiven;
    report.witnessedBy = optionalText(draft.witnessedBy);
    // The involved children are saved and queued with the incident, in one step.
    for (const InvolvedChild &i : draft.involved)
        report.involved << NewIncidentChild{i.childId, optionalText(i.parentMessage)};
    auto creating = c->notifier(incidentsNotifierProvider).create(report);
    const std::optional<Incident> created = co_await creating;
    if (!created)
        co_return std::nullopt;
    // Reached only after an incident was created. The child list is named without a key, so the
    // call addresses the family and not one child's list.
    c->invalidate(adminIncidentsListProvider);
    c->invalidate(childIncidentsListProvider);
    refreshAfterWrite(*c, QStringLiteral("incidents"));
    co_return created->id;
}

const Family<FutureProvider<QList<Json>>, QString> childIncidentsListProvider =
    futureFamily<QList<Json>, QString>("childIncidentsListProvider", &loadChildIncidents, /*autoDispose=*/true);
// These two must stay below the family: objects in one source file are initialised in order of
// definition, and both take the family when they are constructed.
static const RefreshOnReconnect childIncidentsListOnReconnect(childIncidentsListProvider);
static const RefreshAfterWrite childIncidentsListAfterWrite(childIncidentsListProvider, {"incidents"});

} // namespace kestrin
