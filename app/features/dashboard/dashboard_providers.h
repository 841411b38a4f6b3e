#pragma once

#include "data/models/billing_records.h"
#include "data/repositories/dashboard_repository.h"
#include "state/provider.h"

namespace kestrin {

// Today's figures of the user's first school (class-scoped staff: their class).
extern const FutureProvider<AttendanceSummary> dashboardAttendanceProvider;
extern const FutureProvider<int> dashboardIncidentCountProvider;
extern const FutureProvider<int> dashboardUnreadProvider;
extern const FutureProvider<int> dashboardChildrenCountProvider;

// The school's billing summary as the dashboard shows it: not a provider of
// its own but the billing hub's billingSummaryProvider under a second name, so
// that a refresh on either screen refreshes both.
extern const FutureProvider<billing::BillingSummary> &dashboardBillingSummaryProvider;

} // namespace kestrin
