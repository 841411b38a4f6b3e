#pragma once

// The staff member's conversations with parents: the thread list, each
// thread's messages, and whether a thread is closed. What the list and the
// messages hold belongs to the signed-in user: it is dropped when the user
// signs out or another user signs in.

#include "data/models/message.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QList>

#include <stdexcept>

namespace kestrin {

// The message threads of the signed-in user's first school (class-scoped
// staff: their class's threads and those about no child), newest first.
class MessageThreadsNotifier : public AsyncNotifier<QList<MessageThread>> {
public:
    QCoro::Task<QList<MessageThread>> build() override;

    // Loads the list again; returns when the new list (or its error) is held.
    // A failure of the load reaches the caller too.
    QCoro::Task<void> refresh();
    // Puts a thread made here at the top of a held list; a list that is
    // loading or failed stays as it is.
    void addThread(const MessageThread &thread);
};

// One thread's messages, oldest first.
class ThreadMessagesNotifier : public AsyncNotifier<QList<Message>> {
public:
    explicit ThreadMessagesNotifier(QString threadId) : m_threadId(std::move(threadId)) {}
    QCoro::Task<QList<Message>> build() override;

    const QString &threadId() const { return m_threadId; }

    // Sends `body` (as given) as the signed-in user and appends the stored
    // message to a held list. Answers it; none without a user. Failures of
    // the backend reach the caller and change nothing.
    // `messageId`: the id of the message (a retry sends the same one again).
    QCoro::Task<std::optional<Message>> sendMessage(QString body, std::optional<QString> messageId = std::nullopt);
    // Marks the messages of others that are unread as read, at the backend
    // and then in a held list. Failures reach the caller and change nothing.
    QCoro::Task<void> markRead();

private:
    QString m_threadId;
};

// A thread id that is not one (it never reaches a query or a channel).
class InvalidThreadIdError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using ThreadMessagesProvider = AsyncNotifierProvider<ThreadMessagesNotifier>;

extern const AsyncNotifierProvider<MessageThreadsNotifier> messageThreadsProvider;
// Keyed by thread id; kept while the app runs.
extern const Family<ThreadMessagesProvider, QString> threadMessagesProvider;
// Whether the thread is closed, read afresh by every screen that opens it;
// every failure (no such thread, no answer) reads as open.
extern const Family<FutureProvider<bool>, QString> threadClosedProvider;

// Local updates of a held list (the decisions of the notifiers above).
// The messages after marking the thread read for `userId` at `now`: the
// unread messages of others get `now`; everything else stays as it was.
QList<Message> markedReadBy(const QList<Message> &messages, const QString &userId, const QDateTime &now);

} // namespace kestrin
