#include "announcement_providers.h"

namespace kestrin {

// The lists load with their screens; until those exist they are empty.
QCoro::Task<QList<Announcement>> AnnouncementsNotifier::build() { co_return QList<Announcement>{}; }
QCoro::Task<QList<Incident>> IncidentsNotifier::build() { co_return QList<Incident>{}; }

const AsyncNotifierProvider<AnnouncementsNotifier> announcementsNotifierProvider("announcementsNotifierProvider");
const AsyncNotifierProvider<IncidentsNotifier> incidentsNotifierProvider("incidentsNotifierProvider");

} // namespace kestrin
