/*
 * Maps the weekly planner's path to its QML screen and passes the path's class id on under the
 * property name "classId".
 */
#include "weekly_content_routes.h"

namespace kestrin {

Route weeklyContentRoute() {
    return Route::screen(QStringLiteral("/weekly-content/:classId"), QStringLiteral("Kestrin.Features.WeeklyContent"),
                         QStringLiteral("WeeklyContentScreen"), [](const RouterState &s) {
                             return QVariantMap{{QStringLiteral("classId"), s.pathParameter(QStringLiteral("classId"))}};
                         });
}

} // namespace kestrin
