/*
 * Loads a school's incident rows for its members and reduces the state of the signed-in user to
 * what a screen shows. The incident provider runs loadSchoolIncidents for each school id, and two
 * static objects tie it to reconnects and to writes of "incidents".
 */
#include "admin_providers.h"
#include "core/sync/reconnect_refresh.h"
#include "core/sync/write_refresh.h"

#include "data/repositories/incidents_repository.h"
#include "features/auth/signed_in_user.h"

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace {

// A school's incident rows, for a user who holds a role in it.
QCoro::Task<QList<Json>> loadSchoolIncidents(Ref ref, QString schoolId) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    // Someone without a role in the school gets an empty list, not an error, and the repository is
    // not asked.
    if (!isMemberOf(user, schoolId))
        co_return QList<Json>{};
    const std::shared_ptr<IncidentsRepository> repo = ref.read(incidentsRepositoryProvider);
    auto read = repo->readSchoolIncidentRows(schoolId);
    const repo::Fetched<QList<Json>> fetched = co_await read;
    ref.markFromCache(fetched.fromCache());
    co_return fetched.value;
}

} // namespace

const Family<FutureProvider<QList<Json>>, QString> adminIncidentsListProvider =
    futureFamily<QList<Json>, QString>("adminIncidentsListProvider", &loadSchoolIncidents);
// These two stay below the provider: statics of one file are initialised from top to bottom, and
// both take it as an argument.
static const RefreshOnReconnect adminIncidentsListOnReconnect(adminIncidentsListProvider);
static const RefreshAfterWrite adminIncidentsListAfterWrite(adminIncidentsListProvider, {"incidents"});

AdminUserView adminUserViewOf(const AsyncValue<MaybeUser> &user) {
    AdminUserView view;
    // A settled error wins over a value still held; an error during a reload falls through to that
    // value or to the loading state.
    if (user.hasError() && !user.isLoading()) {
        view.error = user.errorText();
        return view;
    }
    const MaybeUser *held = user.valueOrNull();
    if (!held) {
        view.loading = true;
        return view;
    }
    if (*held && (*held)->schoolId())
        view.schoolId = *(*held)->schoolId();
    return view;
}

} // namespace kestrin
