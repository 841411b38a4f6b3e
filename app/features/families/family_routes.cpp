/*
 * Builds the routes to the families list and to one family's detail, both screens of the same
 * module.
 */
#include "family_routes.h"

namespace kestrin {

static const QString kModule = QStringLiteral("Kestrin.Features.Families");

Route familyDetailRoute() {
    return Route::screen(QStringLiteral("/families/:familyId"), kModule, QStringLiteral("FamilyDetailScreen"),
                         [](const RouterState &s) {
                             // The name read here must match `:familyId` in the path above.
                             return QVariantMap{{QStringLiteral("familyId"), s.pathParameter(QStringLiteral("familyId"))}};
                         });
}

Route familiesBranchRoute() {
    return Route::screen(QStringLiteral("/families"), kModule, QStringLiteral("FamiliesScreen"));
}

} // namespace kestrin
