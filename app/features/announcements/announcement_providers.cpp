/*
 * Loads the announcements and incidents of the signed-in user's first school, and keeps the ids of
 * cleared announcements in the device preferences. Loading and creating both go from user to
 * school to repository, and stop early when there is no school. Backend writes come first and the
 * held list is changed only after they succeed, while the cleared ids go the other way: state
 * first, storage second. The provider objects at the end are what the rest of the program uses to
 * reach the three notifiers.
 */
#include "announcement_providers.h"

#include "core/sync/reconnect_refresh.h"
#include "data/repositories/announcements_repository.h"
#include "data/repositories/incidents_repository.h"
#include "features/auth/signed_in_user.h"
#include "providers/shared_preferences.h"

namespace kestrin {

namespace {

QCoro::Task<QList<Announcement>> loadAnnouncements(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    // The provider can be disposed while the user is awaited, so the ref is checked again before
    // anything is read through it.
    if (!school || !ref.mounted())
        co_return QList<Announcement>{};
    const std::shared_ptr<AnnouncementsRepository> repo = ref.read(announcementsRepositoryProvider);
    auto read = repo->readAnnouncements(*school);
    const repo::Fetched<QList<Announcement>> fetched = co_await read;
    // The task's result is only the list, so whether it came from the cache is passed on through
    // the ref.
    ref.markFromCache(fetched.fromCache());
    co_return fetched.value;
}

// Takes the same path as loadAnnouncements, but the repository answers with the plain list, so no
// cache mark is set here.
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

// The list with `item` in front, when the state holds a settled list; a
// loading or failed state stays as it is.
template<class T>
std::optional<AsyncValue<QList<T>>> withFirst(const AsyncValue<QList<T>> &state, const T &item) {
    // Adding to a list that is still loading would present one item as the whole list.
    if (!state.isData())
        return std::nullopt;
    // Works on a copy, so the state passed in stays unchanged: [b, a] with c gives [c, b, a].
    QList<T> next = state.value();
    next.prepend(item);
    // The cache flag is carried over, because one new item does not make the older ones fresh.
    return AsyncValue<QList<T>>::data(std::move(next), state.isFromCache());
}

} // namespace

QCoro::Task<QList<Announcement>> AnnouncementsNotifier::build() { return loadAnnouncements(ref()); }
QCoro::Task<QList<Incident>> IncidentsNotifier::build() { return loadIncidents(ref()); }

QCoro::Task<void> AnnouncementsNotifier::create(QString title, QString body, std::optional<QString> classId,
                                                bool isUrgent, std::optional<QStringList> photoIds) {
    // Taken before the first suspension, so the mounted check after the backend call asks about
    // the same ref the call began with.
    const Ref owner = ref();
    auto userTask = owner.future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school)
        co_return;
    NewAnnouncement a;
    a.schoolId = *school;
    a.classId = classId;
    a.title = title;
    a.body = body;
    a.isUrgent = isUrgent;
    // The dereference relies on firstSchoolOf giving no school when there is no user; the early
    // return above covers that case.
    a.createdBy = user->authUser.id();
    a.photoKeys = photoIds;
    const std::shared_ptr<AnnouncementsRepository> repo = owner.read(announcementsRepositoryProvider);
    auto creating = repo->createAnnouncement(a);
    const Announcement created = co_await creating;
    // By now the announcement exists on the backend; an unmounted provider only skips the update
    // of the local list.
    if (!owner.mounted())
        co_return;
    // The state is read after the await, so changes made to the list during the call are kept.
    if (auto next = withFirst(state(), created))
        setState(std::move(*next));
}

QCoro::Task<void> AnnouncementsNotifier::remove(QString id) {
    const Ref owner = ref();
    const std::shared_ptr<AnnouncementsRepository> repo = owner.read(announcementsRepositoryProvider);
    auto deleting = repo->deleteAnnouncement(id);
    // A failed delete throws here, before the list is touched, so the announcement stays in it.
    co_await deleting;
    if (!owner.mounted() || !state().isData())
        co_return;
    QList<Announcement> next = state().value();
    // An id that is not in the list removes nothing, and the same items are set again.
    next.removeIf([&](const Announcement &a) { return a.id == id; });
    setState(AsyncValue<QList<Announcement>>::data(std::move(next), state().isFromCache()));
}

// Follows the steps of AnnouncementsNotifier::create, but hands the stored incident back to the
// caller.
QCoro::Task<std::optional<Incident>> IncidentsNotifier::create(IncidentReport report) {
    const Ref owner = ref();
    auto userTask = owner.future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school)
        co_return std::nullopt;
    NewIncident incident;
    incident.childId = report.childId;
    incident.schoolId = *school;
    incident.classId = report.classId;
    incident.severity = report.severity;
    incident.occurredAt = report.occurredAt;
    incident.description = report.description;
    incident.bodyLocation = report.bodyLocation;
    incident.actionTaken = report.actionTaken;
    incident.firstAidGiven = report.firstAidGiven;
    incident.witnessedBy = report.witnessedBy;
    incident.reportedBy = user->authUser.id();
    incident.involved = report.involved;
    const std::shared_ptr<IncidentsRepository> repo = owner.read(incidentsRepositoryProvider);
    auto creating = repo->createIncident(incident);
    const Incident created = co_await creating;
    // Being unmounted skips only the list update; the incident has been recorded and is still
    // returned below.
    if (owner.mounted())
        if (auto next = withFirst(state(), created))
            setState(std::move(*next));
    co_return created;
}

// With ids [a, b, a], clearing c gives [a, b, c], clearing a gives [a, b], and unclearing a gives
// [b].
QStringList clearedIdsAfter(const QStringList &ids, const QString &id, bool cleared) {
    QStringList out;
    for (const QString &each : ids)
        if (!out.contains(each) && (cleared || each != id))
            out << each;
    // An id that was already cleared keeps its old place instead of moving to the end.
    if (cleared && !out.contains(id))
        out << id;
    return out;
}

QStringList StaffClearedNotifier::build() {
    const std::shared_ptr<SharedPreferences> prefs = ref().read(sharedPreferencesProvider);
    // A key that was never written reads as an empty list, so nothing counts as cleared.
    const QStringList stored = prefs->getStringList(QLatin1String(kClearedAnnouncementsKey)).value_or(QStringList{});
    // Read as a set: a repeated id counts once, where it first appears.
    QStringList ids;
    for (const QString &id : stored)
        if (!ids.contains(id))
            ids << id;
    return ids;
}

QCoro::Task<void> StaffClearedNotifier::clear(QString announcementId) {
    QStringList next = clearedIdsAfter(state(), announcementId, true);
    // The state takes its copy before the list is moved into save; swapping the two steps would
    // set a moved-from list.
    setState(next);
    auto saving = save(std::move(next));
    co_await saving;
}

QCoro::Task<void> StaffClearedNotifier::unclear(QString announcementId) {
    // Unclearing an id that is not held leaves the same ids, which are still set and saved.
    QStringList next = clearedIdsAfter(state(), announcementId, false);
    setState(next);
    auto saving = save(std::move(next));
    co_await saving;
}

// Writes the complete list over the stored one, so the caller must pass every id that should
// remain.
QCoro::Task<void> StaffClearedNotifier::save(QStringList ids) {
    const std::shared_ptr<SharedPreferences> prefs = ref().read(sharedPreferencesProvider);
    auto writing = prefs->setStringList(QLatin1String(kClearedAnnouncementsKey), ids);
    // The store reports failure as false; turning it into an exception lets it reach whoever
    // awaits clear or unclear.
    const bool saved = co_await writing;
    if (!saved)
        throw PreferencesWriteError("the cleared announcements could not be saved");
}

// The extern declarations in the header give these const objects external linkage; without them
// they would be private to this source.
const AsyncNotifierProvider<AnnouncementsNotifier> announcementsNotifierProvider("announcementsNotifierProvider");
// Must stay below the provider it takes, since statics in one source file are initialised in order
// of definition.
static const RefreshOnReconnect announcementsNotifierOnReconnect(announcementsNotifierProvider);
const AsyncNotifierProvider<IncidentsNotifier> incidentsNotifierProvider("incidentsNotifierProvider");
static const RefreshOnReconnect incidentsNotifierOnReconnect(incidentsNotifierProvider);
// Has no reconnect entry like the two above: its ids come from the device preferences, not from a
// repository.
const NotifierProvider<StaffClearedNotifier> staffClearedAnnouncementIdsProvider("staffClearedAnnouncementIdsProvider");

} // namespace kestrin
