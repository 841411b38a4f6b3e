/*
 * Turns the age of a moment into short translated words, from whole seconds divided down to days.
 */
#include "time_ago.h"

#include "date_format.h"

namespace kestrin {

QString TimeAgo::text(const QDateTime &then, const QDateTime &now, std::optional<int> dateFromDays) {
    if (!then.isValid() || !now.isValid())
        return {};
    const qint64 seconds = qMax<qint64>(0, then.secsTo(now));
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (hours < 1)
        return tr("%1m ago").arg(minutes);
    if (days < 1)
        return tr("%1h ago").arg(hours);
    // Reached only from one full day on, so even a limit of 0 leaves "23h ago" as it is.
    if (dateFromDays && days >= *dateFromDays)
        return formatUs(then.toLocalTime(), QStringLiteral("d MMM"));
    return tr("%1d ago").arg(days);
}

} // namespace kestrin
