#include "announcement_providers.h"

#include "core/sync/reconnect_refresh.h"
#include "data/repositories/announcements_repository.h"
#include "data/repositories/incidents_repository.h"
#include "features/auth/signed_in_user.h"

namespace kestrin {

namespace {

QCoro::Task<QList<Announcement>> loadAnnouncements(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school || !ref.mounted())
        co_return QList<Announcement>{};
    const std::shared_ptr<AnnouncementsRepository> repo = ref.read(announcementsRepositoryProvider);
    auto task = repo->getAnnouncements(*school);
    co_return co_await task;
}

QCoro::Task<QList<Incident>> loadIncidents(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school || !ref.mounted())
        co_return QList<Incident>{};
    const std::shared_ptr<IncidentsRepository> repo = ref.read(incidentsRepositoryProvider);
    auto task = repo->getIncidents(*school);
    co_return co_await task;
}

} // namespace

QCoro::Task<QList<Announcement>> AnnouncementsNotifier::build() { return loadAnnouncements(ref()); }
QCoro::Task<QList<Incident>> IncidentsNotifier::build() { return loadIncidents(ref()); }

const AsyncNotifierProvider<AnnouncementsNotifier> announcementsNotifierProvider("announcementsNotifierProvider");
static const RefreshOnReconnect announcementsNotifierOnReconnect(announcementsNotifierProvider);
const AsyncNotifierProvider<IncidentsNotifier> incidentsNotifierProvider("incidentsNotifierProvider");
static const RefreshOnReconnect incidentsNotifierOnReconnect(incidentsNotifierProvider);

} // namespace kestrin
