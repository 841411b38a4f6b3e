/*
 * Ties the /home path to its QML screen, named by module and type.
 */
#include "dashboard_routes.h"

namespace kestrin {

Route homeBranchRoute() {
    return Route::screen(QStringLiteral("/home"), QStringLiteral("Kestrin.Features.Dashboard"),
                         QStringLiteral("DashboardScreen"));
}

} // namespace kestrin
