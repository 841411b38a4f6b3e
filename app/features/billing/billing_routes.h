#pragma once

#include "core/router/route.h"

#include <vector>

namespace kestrin {

// The billing screens over the shell, in the order the router tries them:
// "/billing", the two forwards of "/billing/families" to the families
// screens, then templates, settings, invoices, an invoice, overdue accounts
// and invoice generation.
std::vector<Route> billingRoutes();

} // namespace kestrin
