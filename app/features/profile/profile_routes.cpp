/*
 * Ties the path "/profile" to ProfileScreen in Kestrin.Features.Profile, as a screen route.
 */
#include "profile_routes.h"

namespace kestrin {

Route profileBranchRoute() {
    return Route::screen(QStringLiteral("/profile"), QStringLiteral("Kestrin.Features.Profile"),
                         QStringLiteral("ProfileScreen"));
}

} // namespace kestrin
