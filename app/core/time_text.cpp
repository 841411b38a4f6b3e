/*
 * Turns moments into local timestamp text with an explicit UTC offset. Text without an offset is
 * matched, parsed as local time and sent through the same formatter.
 */
#include "time_text.h"

#include <QRegularExpression>

namespace kestrin::timetext {

namespace {

// The sign is split off first because integer division would lose it for small offsets: -1800
// gives 0 hours, yet must read -00:30.
QString offsetText(int seconds) {
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int magnitude = seconds < 0 ? -seconds : seconds;
    return sign + QStringLiteral("%1:%2")
                      .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
                      .arg((magnitude % 3600) / 60, 2, 10, QLatin1Char('0'));
}

// yyyy-MM-dd[T ]HH:mm[:ss[.fraction]] and nothing after it.
const QRegularExpression &wallTimeShape() {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[T ](\\d{2}:\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?$"));
    return re;
}

} // namespace

QString localTimestamp(const QDateTime &moment) {
    if (!moment.isValid())
        return {};
    const QDateTime local = moment.toLocalTime();
    // The offset is taken from the moment itself, so it follows daylight saving on that date.
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + offsetText(local.offsetFromUtc());
}

QString withLocalOffset(const QString &text) {
    const auto m = wallTimeShape().match(text.trimmed());
    if (!m.hasMatch())
        return text;
    // The fraction to milliseconds (digits past the third are dropped).
    const QString seconds = m.captured(3).isEmpty() ? QStringLiteral("00") : m.captured(3);
    // Padding comes before the cut: "5" becomes "500", and "123456" becomes "123".
    const QString fraction = (m.captured(4) + QStringLiteral("000")).left(3);
    const QDateTime wall = QDateTime::fromString(
        m.captured(1) + QLatin1Char('T') + m.captured(2) + QLatin1Char(':') + seconds + QLatin1Char('.') + fraction,
        QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    // The pattern checks digits only, so 2023-02-30 10:00 gets this far and is returned unchanged.
    if (!wall.isValid())
        return text;
    return localTimestamp(wall);
}

} // namespace kestrin::timetext
