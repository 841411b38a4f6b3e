#pragma once

// Conversations between staff and parents: a thread and its messages.

#include "data/models/row_reader.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace kestrin {

struct Message {
    QString id;
    QString threadId;
    QString senderId;
    QString body;
    std::optional<QDateTime> readAt;
    QDateTime createdAt;
    std::optional<QString> senderName;

    // A `messages` row; the sender's name is looked up in `names` (user id → name).
    static Message fromRow(const Json &row, const QHash<QString, QString> &names = {});

    // The time for a thread tile: "HH:mm" today, "ddd HH:mm" within six whole
    // days, else "d MMM"; English names whatever the screen's language.
    QString timeFormatted(const QDateTime &now = QDateTime::currentDateTime()) const;

    bool operator==(const Message &) const = default;
};

struct MessageThread {
    QString id;
    std::optional<QString> childName;
    QString subject;
    std::optional<Message> lastMessage;
    int unreadCount = 0;
    bool isClosed = false;

    // A message_threads row with its embedded `messages` array. The last
    // message is the one created latest; unread are the messages of others
    // without read_at.
    static MessageThread fromRow(const Json &row, const QString &userId, const QHash<QString, QString> &senderNames,
                                 const std::optional<QString> &childName);

    bool operator==(const MessageThread &) const = default;
};

} // namespace kestrin
