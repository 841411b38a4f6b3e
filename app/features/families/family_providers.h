#pragma once

#include "data/models/billing_records.h"
#include "state/provider.h"

#include <QList>

namespace kestrin {

// The families of the signed-in user's first school (empty without one).
extern const FutureProvider<QList<billing::Family>> familiesProvider;

} // namespace kestrin
