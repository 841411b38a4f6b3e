#pragma once

#include "core/router/route.h"

namespace kestrin {

// "/home": the home branch of the shell.
Route homeBranchRoute();

} // namespace kestrin
