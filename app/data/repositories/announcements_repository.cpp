/*
 * Listing goes through readListThrough, which gets both the backend query and the school's place
 * in the entity cache, so one call covers the online and the offline answer. Callers who need to
 * know which of the two answered use readAnnouncements; getAnnouncements awaits it and drops that
 * flag. Creating and deleting talk to the client alone and leave m_cache as it is. The client is
 * held by reference and must outlive the repository, while the cache is shared.
 */
#include "data/repositories/announcements_repository.h"

#include "core/backend/backend_client_provider.h"
#include "core/logging.h"
#include "data/repositories/repository_support.h"
#include "support/clock.h"

namespace kestrin {

const QString AnnouncementsRepository::kSelect = QStringLiteral(
    "id, school_id, class_id, title, body, is_urgent, scheduled_at, sent_at, created_by, created_at, photo_keys");

namespace {
const QString kAnnouncementsKind = QStringLiteral("announcements");
}

// Calling an empty std::function throws, so a missing clock is replaced here and m_now can be
// called unchecked.
AnnouncementsRepository::AnnouncementsRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache,
                                                 Clock now)
    : m_client(client), m_cache(std::move(cache)),
      m_now(now ? std::move(now) : nowFunction(nullptr)) {}

QCoro::Task<QList<Announcement>> AnnouncementsRepository::getAnnouncements(QString schoolId) {
    auto read = readAnnouncements(std::move(schoolId));
    const repo::Fetched<QList<Announcement>> fetched = co_await read;
    co_return fetched.value;
}

QCoro::Task<repo::Fetched<QList<Announcement>>> AnnouncementsRepository::readAnnouncements(QString schoolId) {
    auto query = m_client.from(kAnnouncementsKind);
    // The same kLimit goes into the cache list below, which keeps the online and offline lists to
    // one length.
    query.select(kSelect).eq("school_id", schoolId).order("created_at").limit(kLimit);
    auto read = repo::readListThrough<Announcement>(std::move(query), m_cache,
                                                    {kAnnouncementsKind, repo::schoolScope(schoolId), kLimit},
                                                    {lcAnnouncements, QStringLiteral("[Announcements] offline → cache: ")});
    co_return co_await read;
}

Json AnnouncementsRepository::newAnnouncementRow(const NewAnnouncement &a) const {
    Json m = Json::object();
    m["school_id"] = a.schoolId.toStdString();
    m["class_id"] = row::toJson(a.classId);
    m["title"] = a.title.toStdString();
    m["body"] = a.body.toStdString();
    m["is_urgent"] = a.isUrgent;
    m["scheduled_at"] = nullptr;
    m["created_by"] = a.createdBy.toStdString();
    m["sent_at"] = row::localTimestamp(m_now()).toStdString();
    // No list and an empty list are treated alike: the key is left out of the row.
    if (a.photoKeys && !a.photoKeys->isEmpty())
        m["photo_keys"] = row::toJson(*a.photoKeys);
    return m;
}

QCoro::Task<Announcement> AnnouncementsRepository::createAnnouncement(NewAnnouncement announcement) {
    auto query = m_client.from(kAnnouncementsKind);
    // The result is built from the row the backend stored, so it carries values the insert never
    // sent, such as the id.
    query.insert(newAnnouncementRow(announcement)).select().single();
    const Json row = co_await query.execute();
    co_return Announcement::fromMap(row);
}

QCoro::Task<void> AnnouncementsRepository::deleteAnnouncement(QString id) {
    auto query = m_client.from(kAnnouncementsKind);
    // Selecting the id makes the delete answer the rows it removed, which writeAtLeastOne needs to
    // notice that nothing matched.
    query.remove().eq("id", id).select("id");
    co_await repo::writeAtLeastOne(query);
}

const Provider<std::shared_ptr<AnnouncementsRepository>> announcementsRepositoryProvider(
    "announcementsRepositoryProvider", [](Ref ref) {
        return std::make_shared<AnnouncementsRepository>(*ref.watch(supabaseClientProvider),
                                                         ref.watch(entityCacheServiceProvider),
                                                         nowFunction(ref.watch(clockProvider)));
    });

} // namespace kestrin
