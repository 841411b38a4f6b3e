/*
 * Ties the providers of other features to the signed-in user, with helpers that compare by user id
 * and school role.
 */
#include "signed_in_user.h"

namespace kestrin {

std::optional<QString> signedInUserIdOf(const AsyncValue<MaybeUser> &state) {
    const MaybeUser *user = state.valueOrNull();
    if (!user || !*user)
        return std::nullopt;
    return (*user)->authUser.id();
}

bool isMemberOf(const MaybeUser &user, const QString &schoolId) {
    if (!user)
        return false;
    for (const UserSchoolRole &role : user->roles)
        if (role.schoolId == schoolId)
            return true;
    return false;
}

QCoro::Task<MaybeUser> watchSignedInUser(Ref ref) {
    // Watches only the id, so a reload of the same user does not count as a change of user.
    ref.watchScope(currentUserProvider, &signedInUserIdOf);
    auto userTask = ref.future(currentUserProvider);
    MaybeUser user = co_await userTask;
    // The build may have been replaced during the await.
    if (!ref.mounted())
        co_return std::nullopt;
    co_return user;
}

} // namespace kestrin
