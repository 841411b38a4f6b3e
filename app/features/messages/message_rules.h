#pragma once

// The decisions of the message screens: which ids are thread ids, the unread
// badge, the day labels of a conversation, which live changes reload a
// conversation, the child picker's filter, the new thread's check and what
// the input holds after a message could not be sent.

#include "data/models/child.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kestrin {

// A thread id as the backend makes them: a UUID in its 36-character form
// (8-4-4-4-12 hexadecimal digits). Anything else never reaches a query filter
// or a channel's filter.
bool isThreadId(const QString &text);

// The unread count on a thread tile: none for 0 (no badge), the number below
// 100, else "99+".
QString unreadBadgeText(int count);

// The label above the first message of a day: "Today", "Yesterday" (the
// calendar day before today, however few hours ago), else the date as
// "d MMMM yyyy" in the active language ("af" or "en").
QString dayDividerLabel(const QDate &day, const QDate &today, const QString &language);

// Whether a live change in a conversation reloads it: when the sender of the
// change's new row (none for a delete) is not the signed-in user (none
// without a user). The user's own messages, and read times set on them, do
// not.
bool changeReloadsThread(const std::optional<QString> &newRowSender, const std::optional<QString> &userId);

// The children the new thread's picker lists for `query`: all of them for an
// empty query, else those whose full name or class name holds it in any
// letter case; the given order stays.
QList<Child> childPickerChoices(const QList<Child> &children, const QString &query);
// The picker's text when nothing matches: the query exactly as typed.
QString childPickerNoMatchText(const QString &query);

// The new thread's check: subject and message are required (blanks only do
// not count); none when both are there.
std::optional<QString> newThreadError(const QString &subject, const QString &message);

// The input after a message could not be sent: the text that failed, with
// whatever was typed meanwhile kept after it on a line of its own.
QString restoredDraft(const QString &failed, const QString &typedSince);

} // namespace kestrin
