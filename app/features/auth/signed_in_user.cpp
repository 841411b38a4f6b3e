#include "signed_in_user.h"

#include <QCoroTimer>

#include <chrono>

namespace kestrin {

QCoro::Task<MaybeUser> watchSignedInUser(Ref ref) {
    // A new load of the user rebuilds its watchers from inside its own build,
    // where it cannot be read yet: watch it from the next turn of the event loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!ref.mounted())
        co_return std::nullopt;
    ref.watch(currentUserProvider);
    auto userTask = ref.future(currentUserProvider);
    MaybeUser user = co_await userTask;
    co_return user;
}

} // namespace kestrin
