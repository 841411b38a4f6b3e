#pragma once

// Conversations between staff and parents: thread lists and a thread's
// messages (with the entity cache as fallback), thread creation, sending,
// read marking, closing and reopening.

#include "data/models/message.h"
#include "data/repositories/repository_support.h"

#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kestrin {

class MessageRepository {
public:
    using Clock = std::function<QDateTime()>;

    MessageRepository(SupabaseClient &client, std::shared_ptr<EntityCacheService> cache, Clock now = {});

    // The school's 100 most recently created threads; with a class id only
    // those about the class's active children and those about no child, online
    // and offline alike.
    QCoro::Task<QList<MessageThread>> fetchThreads(QString schoolId, QString userId,
                                                   std::optional<QString> classId = std::nullopt);
    // The thread's newest 500 messages, oldest first, with sender names.
    QCoro::Task<QList<Message>> fetchMessages(QString threadId);
    // The same reads, telling whether the local copy answered.
    QCoro::Task<repo::Fetched<QList<MessageThread>>> readThreads(QString schoolId, QString userId,
                                                                 std::optional<QString> classId);
    QCoro::Task<repo::Fetched<QList<Message>>> readMessages(QString threadId);
    // Sends a message under `messageId` (a new version-4 UUID when none): the
    // same id sent again (a retry after a lost answer) stores no second
    // message and answers the stored one.
    QCoro::Task<Message> sendMessage(QString body, QString senderId, QString threadId,
                                     std::optional<QString> messageId = std::nullopt);
    // Starts a conversation under `ids` (new version-4 UUIDs when empty):
    // the thread, its participants (the sender, who is the signed-in caller,
    // and the child's guardians) and its first message. The conversation is
    // known by ids.clientId and its first message by ids.messageId, so a
    // create repeated with the same ids (by the network layer after a lost
    // answer, by the user, by the app started again) stores one thread with
    // one first message, and answers that thread. Where the backend has the
    // optional migration's create_message_thread, it is made in one
    // transaction, all or nothing; elsewhere in a request per table, and a
    // repeat finishes what an earlier attempt left.
    struct NewThreadIds {
        QString clientId;
        QString messageId;
    };
    QCoro::Task<MessageThread> createThread(QString body, std::optional<QString> childId, QString schoolId,
                                            QString senderId, QString subject, NewThreadIds ids = {});
    // Marks the messages of others that are still unread as read now (UTC).
    QCoro::Task<void> markThreadRead(QString threadId, QString userId);
    QCoro::Task<void> closeThread(QString threadId);
    QCoro::Task<void> reopenThread(QString threadId);

    static const QString kThreadSelect;
    static const QString kMessageSelect;
    static constexpr int kThreadLimit = 100;
    static constexpr int kMessageLimit = 500;

private:
    QCoro::Task<QList<MessageThread>> fetchThreadsNetwork(QString schoolId, QString userId,
                                                          std::optional<QString> classId);
    QCoro::Task<std::optional<QList<MessageThread>>> fetchThreadsFromCache(QString schoolId, QString userId,
                                                                           std::optional<QString> classId);
    QCoro::Task<QList<Message>> fetchMessagesNetwork(QString threadId);
    QCoro::Task<std::optional<QList<Message>>> fetchMessagesFromCache(QString threadId);
    QCoro::Task<QHash<QString, QString>> resolveNames(QStringList userIds);
    QCoro::Task<QHash<QString, QString>> resolveChildNames(QStringList childIds);
    QCoro::Task<void> setClosed(QString threadId, bool closed);
    // The thread row of a conversation made through the tables.
    QCoro::Task<Json> createThreadThroughTables(QString body, std::optional<QString> childId, QString schoolId,
                                                QString senderId, QString subject, NewThreadIds ids);

    SupabaseClient &m_client;
    std::shared_ptr<EntityCacheService> m_cache;
    Clock m_now;
};

extern const Provider<std::shared_ptr<MessageRepository>> messageRepositoryProvider;

} // namespace kestrin
