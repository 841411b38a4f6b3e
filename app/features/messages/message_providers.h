#pragma once

#include "data/models/message.h"
#include "state/provider.h"

#include <QList>

namespace kestrin {

// The message threads of the signed-in user's first school.
class MessageThreadsNotifier : public AsyncNotifier<QList<MessageThread>> {
public:
    QCoro::Task<QList<MessageThread>> build() override;
};

extern const AsyncNotifierProvider<MessageThreadsNotifier> messageThreadsProvider;

} // namespace kestrin
