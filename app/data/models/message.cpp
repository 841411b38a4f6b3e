/*
 * Builds messages and threads from backend rows and formats a message's time for display.
 * MessageThread::fromRow goes through the embedded messages once, counting the unread ones and
 * noting their dates, then hands the latest to Message::fromRow. Sender names come from a map the
 * caller supplies.
 */
#include "data/models/message.h"

#include <QLocale>

#include <algorithm>

namespace kestrin {

Message Message::fromRow(const Json &r, const QHash<QString, QString> &names) {
    Message m;
    m.id = row::requireText(r, "id");
    m.threadId = row::requireText(r, "thread_id");
    m.senderId = row::requireText(r, "sender_id");
    m.body = row::optText(r, "body").value_or(QString(QLatin1String("")));
    m.readAt = row::optDateTime(r, "read_at");
    m.createdAt = row::requireDateTime(r, "created_at");
    auto it = names.constFind(m.senderId);
    if (it != names.constEnd())
        m.senderName = *it;
    return m;
}

QString Message::timeFormatted(const QDateTime &nowIn) const {
    const QDateTime now = nowIn.toLocalTime();
    const QDateTime t = createdAt.toLocalTime();
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (t.date() == now.date())
        return english.toString(t, QStringLiteral("HH:mm"));
    // Full 24-hour spans, not calendar days: 6 days 23 hours gives 6 and still shows the weekday,
    // 7 days gives 7 and shows the date.
    const qint64 wholeDays = t.msecsTo(now) / (24LL * 3600 * 1000); // toward zero
    if (wholeDays > 6)
        return english.toString(t, QStringLiteral("d MMM"));
    return english.toString(t, QStringLiteral("ddd HH:mm"));
}

MessageThread MessageThread::fromRow(const Json &r, const QString &userId, const QHash<QString, QString> &senderNames,
                                     const std::optional<QString> &childName) {
    MessageThread t;
    t.id = row::requireText(r, "id");
    (void)row::requireText(r, "school_id");
    row::checkOptText(r, "child_id");
    t.subject = row::optText(r, "subject").value_or(QStringLiteral("(No subject)"));
    t.isClosed = row::optBool(r, "is_closed", false);
    // A name passed in for a thread without a child is dropped.
    t.childName = row::isAbsentOrNull(r, "child_id") ? std::nullopt : childName;

    const auto messages = row::optObjectArray(r, "messages");
    std::vector<std::pair<QDateTime, const Json *>> dated;
    for (const Json *m : messages) {
        // The date is required of each message, so one bad row fails the thread even if it isn't
        // the latest.
        dated.emplace_back(row::requireDateTime(*m, "created_at"), m);
        const QString sender = row::requireText(*m, "sender_id");
        if (sender != userId && row::isAbsentOrNull(*m, "read_at"))
            ++t.unreadCount;
    }
    if (!dated.empty()) {
        // With equal dates, max_element gives the one that comes first in the array.
        auto latest = std::max_element(dated.begin(), dated.end(),
                                       [](const auto &a, const auto &b) { return a.first < b.first; });
        t.lastMessage = Message::fromRow(*latest->second, senderNames);
    }
    return t;
}

} // namespace kestrin
