/*
 * Small decisions of the message screens, kept free of state: each function answers from its
 * arguments, with its fixed texts passed through the translator.
 */
#include "message_rules.h"

#include "support/date_format.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace kestrin {

bool isThreadId(const QString &text) {
    // \A and \z bind the pattern to the whole text; a $ at the end would also accept a line break
    // after the id.
    static const QRegularExpression uuid(QStringLiteral(
        "\\A[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\z"));
    return uuid.match(text).hasMatch();
}

QString unreadBadgeText(int count) {
    // Negative counts show no badge either. 99 gives "99" and 100 gives "99+".
    if (count <= 0)
        return {};
    if (count < 100)
        return QString::number(count);
    return QCoreApplication::translate("MessagesScreen", "99+");
}

QString dayDividerLabel(const QDate &day, const QDate &today, const QString &language) {
    if (day == today)
        return QCoreApplication::translate("ThreadScreen", "Today");
    // addDays() crosses months: on 1 March 2025, 28 February is "Yesterday".
    if (day == today.addDays(-1))
        return QCoreApplication::translate("ThreadScreen", "Yesterday");
    return formatInLanguage(day, QStringLiteral("d MMMM yyyy"), language);
}

bool changeReloadsThread(const std::optional<QString> &newRowSender, const std::optional<QString> &userId) {
    // Two empty values are equal: a delete reloads the conversation for a signed-in user, but not
    // when there is no user.
    return newRowSender != userId;
}

QList<Child> childPickerChoices(const QList<Child> &children, const QString &query) {
    // The query is not trimmed, so a single blank is searched for as typed.
    if (query.isEmpty())
        return children;
    const QString needle = query.toLower();
    QList<Child> out;
    for (const Child &c : children)
        if (c.fullName().toLower().contains(needle) ||
            (c.className && c.className->toLower().contains(needle)))
            out << c;
    return out;
}

QString childPickerNoMatchText(const QString &query) {
    return QCoreApplication::translate("ChildPickerSheet", "No children match \"%1\"").arg(query);
}

std::optional<QString> newThreadError(const QString &subject, const QString &message) {
    if (subject.trimmed().isEmpty() || message.trimmed().isEmpty())
        return QCoreApplication::translate("NewThreadSheet", "Subject and message are required");
    return std::nullopt;
}

QString restoredDraft(const QString &failed, const QString &typedSince) {
    if (typedSince.isEmpty())
        return failed;
    return failed + QLatin1Char('\n') + typedSince;
}

} // namespace kestrin
