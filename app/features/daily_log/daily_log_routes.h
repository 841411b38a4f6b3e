#pragma once

#include "core/router/route.h"

namespace kestrin {

// "/daily-log/:classId": a class's day. The extra object gives the day and
// the child: a date-time is the day; a map holds the day under "date" and the
// child id under "childId"; anything else gives neither (the screen shows today).
Route dailyLogRoute();

} // namespace kestrin
