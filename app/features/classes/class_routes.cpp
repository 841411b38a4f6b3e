/*
 * Builds the classes branch as a list screen with the class detail nested under it, and hands the
 * detail its class id and back button choice as properties.
 */
#include "class_routes.h"

namespace kestrin {

static const QString kModule = QStringLiteral("Kestrin.Features.Classes");

Route classDetailRoute(bool backAlways) {
    return Route::screen(QStringLiteral(":classId"), kModule, QStringLiteral("ClassDetailScreen"),
                         [backAlways](const RouterState &s) {
                             // An extra object that is absent or not a bool counts as false.
                             return QVariantMap{
                                 {QStringLiteral("classId"), s.pathParameter(QStringLiteral("classId"))},
                                 {QStringLiteral("showBack"), backAlways || s.extraBool().value_or(false)}};
                         });
}

Route classesBranchRoute() {
    return Route::screen(QStringLiteral("/classes"), kModule, QStringLiteral("ClassListScreen"),
                         {classDetailRoute(false)});
}

} // namespace kestrin
