#pragma once

// The classes and children lists that the shell reloads on a return to online.
// Each belongs to the signed-in user: empty without one, dropped when the user
// signs out or another user signs in.

#include "data/models/child.h"
#include "data/models/school_class.h"
#include "state/provider.h"

#include <QList>

namespace kestrin {

// The classes of the signed-in user's first school (empty without one).
extern const FutureProvider<QList<SchoolClass>> schoolClassesProvider;
// The children of a school, by school id (empty unless the user holds a role in it).
extern const Family<FutureProvider<QList<Child>>, QString> schoolChildrenProvider;
// The children of a class, by class id.
extern const Family<FutureProvider<QList<Child>>, QString> classChildrenProvider;

} // namespace kestrin
