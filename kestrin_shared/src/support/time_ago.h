#pragma once

// How long ago something happened, in short words: "5m ago", "3h ago",
// "2d ago" (Afrikaans "5m gelede", "3u gelede", "2d gelede"), in the
// language of the installed translator.

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrin {

class TimeAgo {
    Q_DECLARE_TR_FUNCTIONS(kestrin::TimeAgo)
public:
    // The time from `then` to `now` in whole units, each cut towards zero:
    // minutes below an hour, hours below a day, days from then on. With
    // `dateFromDays`, an age of that many days or more gives the day of
    // `then` instead, as "d MMM" in US English ("3 Mar"). A `then` after
    // `now` (another machine's clock) counts as no time at all.
    static QString text(const QDateTime &then, const QDateTime &now, std::optional<int> dateFromDays = std::nullopt);
};

inline QString timeAgo(const QDateTime &then, const QDateTime &now, std::optional<int> dateFromDays = std::nullopt) {
    return TimeAgo::text(then, now, dateFromDays);
}

} // namespace kestrin
