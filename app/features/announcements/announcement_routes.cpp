/*
 * Maps the path "/announcements" to the AnnouncementsScreen type, named by module and type
 * strings.
 */
#include "announcement_routes.h"

namespace kestrin {

Route announcementsBranchRoute() {
    return Route::screen(QStringLiteral("/announcements"), QStringLiteral("Kestrin.Features.Announcements"),
                         QStringLiteral("AnnouncementsScreen"));
}

} // namespace kestrin
