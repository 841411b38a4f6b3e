/*
 * Builds the two incident routes, each pairing a path with a QML screen and a function that turns
 * the router's state into the screen's values.
 */
#include "incident_routes.h"

namespace kestrin {

static const QString kModule = QStringLiteral("Kestrin.Features.Incidents");

Route childIncidentsRoute() {
    return Route::screen(QStringLiteral("/child/:childId/incidents"), kModule, QStringLiteral("ChildIncidentsScreen"),
                         [](const RouterState &s) {
                             // The name read here has to match the placeholder in the path:
                             // "/child/c7/incidents" gives "c7".
                             return QVariantMap{
                                 {QStringLiteral("childId"), s.pathParameter(QStringLiteral("childId"))},
                                 {QStringLiteral("childName"), s.extraString().value_or(QStringLiteral("Child"))}};
                         });
}

Route incidentReportRoute() {
    return Route::screen(QStringLiteral("/incident/new"), kModule, QStringLiteral("IncidentReportScreen"),
                         [](const RouterState &s) {
                             const auto child = s.queryParameter(QStringLiteral("childId"));
                             // Without the parameter the value is an invalid QVariant, not an
                             // empty string, so the key is still present.
                             return QVariantMap{{QStringLiteral("childId"), child ? QVariant(*child) : QVariant()}};
                         });
}

} // namespace kestrin
