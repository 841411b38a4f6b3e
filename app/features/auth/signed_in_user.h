#pragma once

// The signed-in user as the lists of the feature areas read it: watched, so
// a new load of the user builds the caller again.

#include "features/auth/auth_providers.h"

#include <QCoroTask>

namespace kestrin {

// The current user once known; none without a user, or when the caller's
// build has been replaced meanwhile. Failures of the user's load reach the caller.
QCoro::Task<MaybeUser> watchSignedInUser(Ref ref);

// The user's first school; none without a user or a role.
inline std::optional<QString> firstSchoolOf(const MaybeUser &user) { return user ? user->schoolId() : std::nullopt; }

// The class a count or list is limited to: the first role's class for
// class-scoped staff, none for everybody else.
inline std::optional<QString> scopedClassOf(const AppUser &user) {
    return user.isClassScopedOnly() ? user.classId() : std::nullopt;
}

} // namespace kestrin
