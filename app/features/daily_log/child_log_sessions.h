#pragma once

// The naps, nappy changes and milk feeds of the child log editor: one record
// per row, made from a log's entries or by an add button, each with a key of
// its own so that a row keeps showing its own record when another row goes.

#include "data/models/daily_log.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace kestrin::carelog {

// A time of day, hour and minute, on a 24-hour clock.
struct ClockTime {
    int hour = 0;
    int minute = 0;
    bool operator==(const ClockTime &) const = default;
};

// "07:05".
QString formatClock(const ClockTime &time);
// The hour and minute of a moment in local time.
ClockTime clockOf(const QDateTime &moment);
ClockTime clockOf(const QTime &time);
// One hour later on the clock (23 becomes 0), same minute.
ClockTime hourLater(const ClockTime &time);
// The moment `time` on `day`, seconds 0, local time.
QDateTime entryTimeOn(const QDate &day, const ClockTime &time);
// The end of a nap that starts at `start` on `day`: an end earlier on the
// clock than the start falls on the next day (23:40 to 00:40 lasts an hour);
// otherwise the same day.
QDateTime sleepEndOn(const QDate &day, const ClockTime &start, const ClockTime &end);

struct SleepSession {
    QString key;
    ClockTime start;
    ClockTime end;
    QString notes;
    bool operator==(const SleepSession &) const = default;
};

struct NappySession {
    QString key;
    ClockTime time;
    NappyType type = NappyType::wet;
    QString notes;
    bool operator==(const NappySession &) const = default;
};

struct MilkSession {
    QString key;
    ClockTime time;
    std::optional<qint64> amountMl;
    MilkSource source = MilkSource::unspecified;
    QString notes;
    bool operator==(const MilkSession &) const = default;
};

// From a log's entries (a nap without an end ends an hour after its start).
SleepSession sleepSessionOf(const SleepEntry &entry, const QString &key);
NappySession nappySessionOf(const NappyEntry &entry, const QString &key);
MilkSession milkSessionOf(const MilkEntry &entry, const QString &key);

// What the add buttons append, `now` being the local time of the tap.
SleepSession newSleepSession(const QTime &now, const QString &key);
NappySession newNappySession(const QTime &now, const QString &key);
MilkSession newMilkSession(const QTime &now, const QString &key);

// The amount field's text as millilitres: trimmed and read as a whole
// number; empty or anything else gives none. No range is enforced.
std::optional<qint64> parseMilkAmount(const QString &text);
// The amount as the field shows it first (empty for none).
QString milkAmountText(const std::optional<qint64> &amount);

// The nappy types in the order the type sheet lists them.
const QList<NappyType> &nappyTypes();
QString nappyTypeEmoji(NappyType type);
QString nappyTypeLabel(NappyType type);

// The milk sources in the order of their chips.
const QList<MilkSource> &milkSources();

} // namespace kestrin::carelog
