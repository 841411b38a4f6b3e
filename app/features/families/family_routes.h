#pragma once

#include "core/router/route.h"

namespace kestrin {

// "/families/:familyId": a family's detail over the shell.
Route familyDetailRoute();
// "/families": the families branch of the shell.
Route familiesBranchRoute();

} // namespace kestrin
