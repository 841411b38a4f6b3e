#pragma once

#include "core/router/route.h"

namespace kestrin {

// "/child/:childId/incidents": a child's incidents; the child's name is the
// extra object when it is a text, else "Child".
Route childIncidentsRoute();
// "/incident/new": the incident report, the child to preselect from the
// query parameter "childId".
Route incidentReportRoute();

} // namespace kestrin
