#pragma once

// A school's announcements: listed with the entity cache as fallback,
// published and deleted on the backend.

#include "data/models/announcement.h"
#include "data/repositories/repository_support.h"

#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kestrin {

struct NewAnnouncement {
    QString schoolId;
    std::optional<QString> classId; // none: the whole school
    QString title;
    QString body;
    bool isUrgent = false;
    QString createdBy; // the user id
    std::optional<QStringList> photoKeys;
};

class AnnouncementsRepository {
public:
    using Clock = std::function<QDateTime()>;

    AnnouncementsRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache, Clock now = {});

    // The 50 newest, newest first; offline the 50 most recently cached of the school.
    QCoro::Task<QList<Announcement>> getAnnouncements(QString schoolId);
    // The same, telling whether the local copy answered.
    QCoro::Task<repo::Fetched<QList<Announcement>>> readAnnouncements(QString schoolId);
    QCoro::Task<Announcement> createAnnouncement(NewAnnouncement announcement);
    QCoro::Task<void> deleteAnnouncement(QString id);

    // The announcements row createAnnouncement inserts (sent now).
    Json newAnnouncementRow(const NewAnnouncement &announcement) const;

    static constexpr int kLimit = 50;
    static const QString kSelect;

private:
    SupabaseClient &m_client;
    std::shared_ptr<EntityCacheService> m_cache;
    Clock m_now;
};

extern const Provider<std::shared_ptr<AnnouncementsRepository>> announcementsRepositoryProvider;

} // namespace kestrin
