#pragma once

#include "core/router/route.h"

namespace kestrin {

// "/weekly-content/:classId": a class's weekly content.
Route weeklyContentRoute();

} // namespace kestrin
