#pragma once

#include <QDateTime>
#include <QString>

namespace kestrin::timetext {

// A moment as the backend receives it: the local wall-clock time followed by
// the machine's offset from UTC at that moment, yyyy-MM-ddTHH:mm:ss.zzz+hh:mm.
// An invalid moment gives an empty text.
QString localTimestamp(const QDateTime &moment);

// A date-time text without an offset (a local wall time) with the offset the
// machine has for that wall time; a text with an offset, a plain day or
// anything else comes back unchanged.
QString withLocalOffset(const QString &text);

} // namespace kestrin::timetext
