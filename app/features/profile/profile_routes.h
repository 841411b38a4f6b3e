#pragma once

#include "core/router/route.h"

namespace kestrin {

// "/profile": the profile branch of the shell.
Route profileBranchRoute();

} // namespace kestrin
