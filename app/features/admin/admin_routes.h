#pragma once

#include "core/router/route.h"

#include <vector>

namespace kestrin {

// "/add-child": adding a child, the class to preselect from the query
// parameter "classId".
Route addChildRoute();
// The administration screens over the shell, in the order the router tries
// them: staff, children, invite codes, incidents, audit log, school settings.
std::vector<Route> adminScreenRoutes();
// "/admin/classes" with a class's detail under it (its back button always shown).
Route manageClassesRoute();
// "/admin": the administration branch of the shell.
Route adminBranchRoute();

} // namespace kestrin
