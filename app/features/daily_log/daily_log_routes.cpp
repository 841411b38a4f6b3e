/*
 * Builds the route to a class's day and turns whatever came along with the navigation into the
 * three values the screen is opened with.
 */
#include "daily_log_routes.h"

namespace kestrin {

Route dailyLogRoute() {
    return Route::screen(QStringLiteral("/daily-log/:classId"), QStringLiteral("Kestrin.Features.DailyLog"),
                         QStringLiteral("DailyLogScreen"), [](const RouterState &s) {
                             // Both stay invalid unless the extra supplies them, and a plain
                             // date-time never supplies a child. DailyLogViewModel copes with
                             // that: setDay leaves the selected day alone, and autoOpen does
                             // nothing for an empty id.
                             QVariant day, child;
                             if (const auto dt = s.extraDateTime()) {
                                 day = *dt;
                             } else if (const auto m = s.extraMap()) {
                                 if (const auto d = RouterState::dateTimeIn(*m, QStringLiteral("date")))
                                     day = *d;
                                 if (const auto c = RouterState::stringIn(*m, QStringLiteral("childId")))
                                     child = *c;
                             }
                             return QVariantMap{{QStringLiteral("classId"), s.pathParameter(QStringLiteral("classId"))},
                                                {QStringLiteral("day"), day},
                                                {QStringLiteral("childId"), child}};
                         });
}

} // namespace kestrin
