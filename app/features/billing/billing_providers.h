#pragma once

#include "data/repositories/billing_repository.h"
#include "state/provider.h"

namespace kestrin {

// The billing summary of the signed-in user's first school (the zero summary
// without one). The billing hub and the home dashboard watch this one provider,
// so a refresh on either screen refreshes both.
extern const FutureProvider<billing::BillingSummary> billingSummaryProvider;

// The families of the signed-in user's first school as billing lists them (empty
// without one). A provider of its own: the family screens keep another one over
// the same operation, and invalidating one does not refresh the other.
extern const FutureProvider<QList<billing::Family>> billingFamiliesProvider;

} // namespace kestrin
