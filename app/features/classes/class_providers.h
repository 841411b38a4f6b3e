#pragma once

// The classes and children lists that the shell reloads on a return to online.

#include "data/models/child.h"
#include "data/models/school_class.h"
#include "state/provider.h"

#include <QList>

namespace kestrin {

// The classes of the signed-in user's first school (empty without one).
extern const FutureProvider<QList<SchoolClass>> schoolClassesProvider;
// The children of a school, by school id.
extern const Family<FutureProvider<QList<Child>>, QString> schoolChildrenProvider;
// The children of a class, by class id.
extern const Family<FutureProvider<QList<Child>>, QString> classChildrenProvider;

} // namespace kestrin
