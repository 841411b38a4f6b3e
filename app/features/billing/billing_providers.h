#pragma once

#include "data/repositories/billing_repository.h"
#include "state/provider.h"

namespace kestrin {

// The billing summary of the signed-in user's first school (the zero summary
// without one). The billing hub and the home dashboard watch this one provider,
// so a refresh on either screen refreshes both.
extern const FutureProvider<billing::BillingSummary> billingSummaryProvider;

} // namespace kestrin
