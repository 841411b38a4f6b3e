/*
 * Hands the path's childId to the screen: "/child/42" opens ChildProfileScreen with childId set to
 * "42".
 */
#include "child_routes.h"

namespace kestrin {

Route childProfileRoute() {
    return Route::screen(QStringLiteral("/child/:childId"), QStringLiteral("Kestrin.Features.Children"),
                         QStringLiteral("ChildProfileScreen"), [](const RouterState &s) {
                             return QVariantMap{{QStringLiteral("childId"), s.pathParameter(QStringLiteral("childId"))}};
                         });
}

} // namespace kestrin
