#pragma once

// The days left on an invite code, as both invite screens count them (the
// staff codes' cards and the parent codes' badges).

#include <QDateTime>

namespace kestrin {

// The whole days from `now` to `expires`, truncated toward zero (24-hour
// days, whatever the clocks do in between): 6 days and 23 hours are 6 days,
// 23 hours are 0; a moment past is 0 or less.
inline qint64 wholeDaysLeft(const QDateTime &now, const QDateTime &expires) {
    constexpr qint64 kDay = 24 * 3600;
    return now.secsTo(expires) / kDay;
}

} // namespace kestrin
