/*
 * Turns care-log entries into editor rows, and a row's clock times back into moments on a given
 * day. A row starts from a stored entry or from the time of a tap; either way only hour and minute
 * are kept, so the date must be supplied again when a moment is rebuilt. The remaining functions
 * convert milk amounts to and from text and supply the choices a row offers. No state is kept
 * between calls except two constant lists.
 */
#include "child_log_sessions.h"

#include <QCoreApplication>

namespace kestrin::carelog {

namespace {
// Looks the text up at each call, under the same context that the QT_TRANSLATE_NOOP marks below
// name; if the two differ, the translation is not found.
QString rowText(const char *text) { return QCoreApplication::translate("ChildLogEditor", text); }
} // namespace

QString formatClock(const ClockTime &time) {
    return QStringLiteral("%1:%2").arg(time.hour, 2, 10, QLatin1Char('0')).arg(time.minute, 2, 10, QLatin1Char('0'));
}

// Without the conversion, a moment held in UTC would give its UTC hour.
ClockTime clockOf(const QDateTime &moment) { return clockOf(moment.toLocalTime().time()); }

ClockTime clockOf(const QTime &time) { return ClockTime{time.hour(), time.minute()}; }

ClockTime hourLater(const ClockTime &time) { return ClockTime{(time.hour + 1) % 24, time.minute}; }

QDateTime entryTimeOn(const QDate &day, const ClockTime &time) {
    return QDateTime(day, QTime(time.hour, time.minute, 0), Qt::LocalTime);
}

QDateTime sleepEndOn(const QDate &day, const ClockTime &start, const ClockTime &end) {
    // Compared as minutes since midnight: 23:40 is 1420 and 00:40 is 40, so that end moves to the
    // next day. Equal times stay on the same day, a nap of no length.
    const bool pastMidnight = end.hour * 60 + end.minute < start.hour * 60 + start.minute;
    return entryTimeOn(pastMidnight ? day.addDays(1) : day, end);
}

SleepSession sleepSessionOf(const SleepEntry &entry, const QString &key) {
    const ClockTime start = clockOf(entry.sleepStart);
    // Once filled in, an assumed end looks like a recorded one.
    return SleepSession{key, start, entry.sleepEnd ? clockOf(*entry.sleepEnd) : hourLater(start),
                        entry.notes.value_or(QString())};
}

NappySession nappySessionOf(const NappyEntry &entry, const QString &key) {
    return NappySession{key, clockOf(entry.entryTime), entry.nappyType, entry.notes.value_or(QString())};
}

MilkSession milkSessionOf(const MilkEntry &entry, const QString &key) {
    return MilkSession{key, clockOf(entry.entryTime), entry.amountMl, entry.milkSource, entry.notes.value_or(QString())};
}

SleepSession newSleepSession(const QTime &now, const QString &key) {
    const ClockTime start = clockOf(now);
    return SleepSession{key, start, hourLater(start), {}};
}

NappySession newNappySession(const QTime &now, const QString &key) {
    return NappySession{key, clockOf(now), NappyType::wet, {}};
}

MilkSession newMilkSession(const QTime &now, const QString &key) {
    return MilkSession{key, clockOf(now), std::nullopt, MilkSource::unspecified, {}};
}

std::optional<qint64> parseMilkAmount(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    // Text such as "12.5" or "120 ml", or a number too large for qint64, ends here.
    if (!ok)
        return std::nullopt;
    return value;
}

// Tests for presence, not value, so an amount of 0 shows as "0".
QString milkAmountText(const std::optional<qint64> &amount) { return amount ? QString::number(*amount) : QString(); }

const QList<NappyType> &nappyTypes() {
    static const QList<NappyType> types{NappyType::wet, NappyType::dirty, NappyType::both, NappyType::dry};
    return types;
}

QString nappyTypeEmoji(NappyType type) {
    switch (type) {
    case NappyType::wet: return QStringLiteral("💧");
    case NappyType::dirty: return QStringLiteral("💩");
    case NappyType::both: return QStringLiteral("💧💩");
    case NappyType::dry: return QStringLiteral("✅");
    }
    // Reached only by a value outside the cases above.
    return {};
}

QString nappyTypeLabel(NappyType type) {
    switch (type) {
    case NappyType::wet: return rowText(QT_TRANSLATE_NOOP("ChildLogEditor", "Wet"));
    case NappyType::dirty: return rowText(QT_TRANSLATE_NOOP("ChildLogEditor", "Dirty"));
    case NappyType::both: return rowText(QT_TRANSLATE_NOOP("ChildLogEditor", "Wet & Dirty"));
    case NappyType::dry: return rowText(QT_TRANSLATE_NOOP("ChildLogEditor", "Dry"));
    }
    return {};
}

const QList<MilkSource> &milkSources() {
    static const QList<MilkSource> sources{MilkSource::breast, MilkSource::formula, MilkSource::unspecified};
    return sources;
}

} // namespace kestrin::carelog
