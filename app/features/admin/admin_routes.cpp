/*
 * Declares the routes of the administration screens, each naming a QML screen in the one module
 * kModule. Only the add-child route hands its screen a property taken from the address, and only
 * the classes route has a child route.
 */
#include "admin_routes.h"

#include "features/classes/class_routes.h"

namespace kestrin {

// Set up during static initialisation, so the functions below must not be called from another
// file's static initialisers.
static const QString kModule = QStringLiteral("Kestrin.Features.Admin");

Route addChildRoute() {
    return Route::screen(QStringLiteral("/add-child"), kModule, QStringLiteral("AddChildScreen"),
                         [](const RouterState &s) {
                             const auto classId = s.queryParameter(QStringLiteral("classId"));
                             // The property is passed even when the query lacks it, then as an
                             // invalid QVariant, which differs from an empty text given in the
                             // address.
                             return QVariantMap{{QStringLiteral("classId"), classId ? QVariant(*classId) : QVariant()}};
                         });
}

std::vector<Route> adminScreenRoutes() {
    return {
        Route::screen(QStringLiteral("/admin/staff"), kModule, QStringLiteral("StaffInviteScreen")),
        Route::screen(QStringLiteral("/admin/children"), kModule, QStringLiteral("ManageChildrenScreen")),
        Route::screen(QStringLiteral("/admin/invite-codes"), kModule, QStringLiteral("InviteCodesScreen")),
        Route::screen(QStringLiteral("/admin/incidents"), kModule, QStringLiteral("IncidentsListScreen")),
        Route::screen(QStringLiteral("/admin/audit"), kModule, QStringLiteral("AuditLogScreen")),
        Route::screen(QStringLiteral("/admin/school-settings"), kModule, QStringLiteral("SchoolSettingsScreen")),
    };
}

// The class detail is nested here, so its path is resolved beneath "/admin/classes".
Route manageClassesRoute() {
    return Route::screen(QStringLiteral("/admin/classes"), kModule, QStringLiteral("ManageClassesScreen"),
                         {classDetailRoute(true)});
}

Route adminBranchRoute() { return Route::screen(QStringLiteral("/admin"), kModule, QStringLiteral("AdminScreen")); }

} // namespace kestrin
