#pragma once

#include "data/models/billing_records.h"
#include "data/models/child.h"
#include "state/provider.h"

#include <QHash>
#include <QList>

namespace kestrin {

// The families of the signed-in user's first school (empty without one).
extern const FutureProvider<QList<billing::Family>> familiesProvider;
// One family's active children (youngest first), by family id.
extern const Family<FutureProvider<QList<Child>>, QString> familyChildrenProvider;
// One family's parent records (primary contacts first), by family id.
extern const Family<FutureProvider<QList<billing::ParentRecord>>, QString> familyParentsProvider;
// One family's invoice lines but cancelled ones (newest first), by family id.
extern const Family<FutureProvider<QList<billing::FeeAssignmentWithDetails>>, QString> familyAssignmentsProvider;

} // namespace kestrin
