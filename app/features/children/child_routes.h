#pragma once

#include "core/router/route.h"

namespace kestrin {

// "/child/:childId": a child's profile over the shell.
Route childProfileRoute();

} // namespace kestrin
