#include "message_providers.h"

#include "core/sync/reconnect_refresh.h"
#include "data/repositories/message_repository.h"
#include "features/auth/signed_in_user.h"

namespace kestrin {

namespace {

// Class-scoped staff see only the threads of their class.
QCoro::Task<QList<MessageThread>> loadThreads(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    const std::optional<QString> school = firstSchoolOf(user);
    if (!school || !ref.mounted())
        co_return QList<MessageThread>{};
    const std::shared_ptr<MessageRepository> repo = ref.read(messageRepositoryProvider);
    auto task = repo->fetchThreads(*school, user->authUser.id(), scopedClassOf(*user));
    co_return co_await task;
}

} // namespace

QCoro::Task<QList<MessageThread>> MessageThreadsNotifier::build() { return loadThreads(ref()); }

const AsyncNotifierProvider<MessageThreadsNotifier> messageThreadsProvider("messageThreadsProvider");
static const RefreshOnReconnect messageThreadsOnReconnect(messageThreadsProvider);

} // namespace kestrin
