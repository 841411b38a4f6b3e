#pragma once

// The classes and children lists that the shell reloads on a return to online.
// Each belongs to the signed-in user: empty without one, dropped when the user
// signs out or another user signs in.

#include "data/models/child.h"
#include "data/models/school_class.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QList>

#include <optional>

namespace kestrin {

// The classes of the signed-in user's first school (empty without one).
extern const FutureProvider<QList<SchoolClass>> schoolClassesProvider;
// The children of a school, by school id (empty unless the user holds a role in it).
extern const Family<FutureProvider<QList<Child>>, QString> schoolChildrenProvider;
// The children of a class, by class id.
extern const Family<FutureProvider<QList<Child>>, QString> classChildrenProvider;
// One child, by child id; the cached row when the backend fails, else its error.
extern const Family<FutureProvider<Child>, QString> childDetailProvider;
// One class, by class id; the cached row when the backend fails, else its error.
extern const Family<FutureProvider<SchoolClass>, QString> classDetailProvider;
// The children the user may pick from: a class-scoped teacher's class, else
// the whole school of the first role; empty without a user or a role.
extern const FutureProvider<QList<Child>> visibleChildrenProvider;
// The class of the user's first role; none without a user, a role or for
// whole-school roles.
extern const FutureProvider<std::optional<QString>> myClassIdProvider;

// Which sections of the daily care log a class records, by class id, read
// from the backend without a cache: a class without a row records mood and
// meals only (school id ""); a failed read is the provider's error.
extern const Family<FutureProvider<ClassLogConfig>, QString> classLogConfigProvider;
// The configuration a class without a row of its own records with.
ClassLogConfig defaultClassLogConfig(const QString &classId);
// Writes a class's switches (one row per class); the backend's error is thrown.
// The caller invalidates classLogConfigProvider of the class.
QCoro::Task<void> saveClassLogConfig(ProviderContainer &container, ClassLogConfig config);

} // namespace kestrin
