#pragma once

#include "data/models/announcement.h"
#include "data/models/incident.h"
#include "state/provider.h"

#include <QList>

namespace kestrin {

// The announcements of the signed-in user's first school.
class AnnouncementsNotifier : public AsyncNotifier<QList<Announcement>> {
public:
    QCoro::Task<QList<Announcement>> build() override;
};
// The incidents of the signed-in user's first school.
class IncidentsNotifier : public AsyncNotifier<QList<Incident>> {
public:
    QCoro::Task<QList<Incident>> build() override;
};

extern const AsyncNotifierProvider<AnnouncementsNotifier> announcementsNotifierProvider;
extern const AsyncNotifierProvider<IncidentsNotifier> incidentsNotifierProvider;

} // namespace kestrin
