#pragma once

#include "core/router/route.h"

namespace kestrin {

// "/announcements": the notices branch of the shell.
Route announcementsBranchRoute();

} // namespace kestrin
