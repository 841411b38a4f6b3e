#pragma once

// The signed-in user as the providers of the feature areas read it. What such
// a provider holds belongs to that user: it is dropped when the user signs
// out or another user signs in (the provider then loads from nothing), and a
// new load of the same user rebuilds the provider while it keeps its value.

#include "features/auth/auth_providers.h"

#include <QCoroTask>

namespace kestrin {

// Watches the signed-in user for the provider being built (call it before the
// provider's first suspension) and waits for the user: none without a user,
// or when the caller's build has been replaced meanwhile. Failures of the
// user's load reach the caller.
QCoro::Task<MaybeUser> watchSignedInUser(Ref ref);

// The id of the user a state of currentUserProvider offers, or none.
std::optional<QString> signedInUserIdOf(const AsyncValue<MaybeUser> &state);

// The user's first school; none without a user or a role.
inline std::optional<QString> firstSchoolOf(const MaybeUser &user) { return user ? user->schoolId() : std::nullopt; }

// Whether the user holds a role in the school.
bool isMemberOf(const MaybeUser &user, const QString &schoolId);

// The class a count or list is limited to: the first role's class for
// class-scoped staff, none for everybody else.
inline std::optional<QString> scopedClassOf(const AppUser &user) {
    return user.isClassScopedOnly() ? user.classId() : std::nullopt;
}

} // namespace kestrin
