#pragma once

#include "core/router/route.h"

namespace kestrin {

// "/calendar": the calendar branch of the shell.
Route calendarBranchRoute();

} // namespace kestrin
