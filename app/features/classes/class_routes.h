#pragma once

#include "core/router/route.h"

namespace kestrin {

// ":classId" under a class list: a class's detail. Its back button shows
// always when `backAlways`, else only when the extra object is exactly true.
Route classDetailRoute(bool backAlways);
// "/classes" with a class's detail under it: the classes branch of the shell.
Route classesBranchRoute();

} // namespace kestrin
