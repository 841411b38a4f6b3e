#include "message_providers.h"

namespace kestrin {

QCoro::Task<QList<MessageThread>> MessageThreadsNotifier::build() { co_return QList<MessageThread>{}; }

const AsyncNotifierProvider<MessageThreadsNotifier> messageThreadsProvider("messageThreadsProvider");

} // namespace kestrin
