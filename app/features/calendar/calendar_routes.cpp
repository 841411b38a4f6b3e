/*
 * Ties the path /calendar to the CalendarScreen of the Kestrin.Features.Calendar module.
 */
#include "calendar_routes.h"

namespace kestrin {

Route calendarBranchRoute() {
    return Route::screen(QStringLiteral("/calendar"), QStringLiteral("Kestrin.Features.Calendar"),
                         QStringLiteral("CalendarScreen"));
}

} // namespace kestrin
