#pragma once

// What the daily-log screen, its child tiles and the view-only summary show:
// free functions over the children, the day's logs and the school's days.

#include "data/models/child.h"
#include "data/models/daily_log.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>

#include <optional>

namespace kestrin {

struct SchoolModules;

namespace dailylog {

// The colours that carry meaning on the screen and its tiles.
inline constexpr QRgb kPresentColour = 0xFF9DC49C;
inline constexpr QRgb kAbsentColour = 0xFFE79A9A;
inline constexpr QRgb kInProgressColour = 0xFFF5C430;

// The state of a child's log of the day, as its tile shows it.
enum class TileStatus { Absent, Complete, InProgress, NotStarted };

TileStatus tileStatus(const std::optional<DailyLog> &log);
QString tileStatusLabel(TileStatus status);
// A Material icon name.
QString tileStatusIcon(TileStatus status);
// The status colour; invalid for NotStarted (the theme's muted text colour).
QColor tileStatusColour(TileStatus status);
// Under the child's name: the absence reason or "Marked absent", the arrival
// mood, "Present", or the child's age when there is no log.
QString tileSubtitle(const Child &child, const std::optional<DailyLog> &log, const QDate &today);

// The arrival mood's emoji and its label in the active language.
QString moodEmoji(ArrivalMood mood);
QString localizedArrivalMood(ArrivalMood mood);

// The children in the order of their full names in lower case.
QList<Child> sortedChildren(QList<Child> children);
// The first log of the child, or none.
std::optional<DailyLog> logFor(const QList<DailyLog> &logs, const QString &childId);

// The header's counters over every loaded log.
struct DayCounts {
    int present = 0;
    int absent = 0;   // not present, with an id
    int complete = 0; // present, with breakfast and lunch
    bool operator==(const DayCounts &) const = default;
};
DayCounts dayCounts(const QList<DailyLog> &logs);

// What replaces the list on a day the school does not operate.
enum class ClosedDay { Open, SchoolClosed, Weekend };
ClosedDay closedDayOf(const QDate &day, const SchoolModules &modules, const QSet<QString> &holidays);
// The picture over a closed day's notice; none on a school day (a colour
// emoji is laid out only where it shows).
QString closedDayGlyph(ClosedDay closed);

bool isSameDay(const QDateTime &a, const QDateTime &b);
// A step of whole 24-hour spans; the time of day carries over.
QDateTime stepDay(const QDateTime &selected, int delta);
// Stepping forward is allowed on every day but today.
bool nextDayEnabled(const QDateTime &selected, const QDateTime &now);

// The header's date: "Today", else the day as "EEEE, d MMM" in the locale's
// language; the second line "d MMMM yyyy" (none for today).
QString headerDate(const QDateTime &selected, const QDateTime &now, const QLocale &locale);
QString headerSubline(const QDateTime &selected, const QDateTime &now, const QLocale &locale);
// The day as "EEEE, d MMM" in the locale's language.
QString dayTitle(const QDate &day, const QLocale &locale);
// What the child log editor says of the day it edits when that day is no
// longer today (the app's clock passed midnight while it was open): which
// day it is. Empty while the day is today.
QString editorDayNotice(const QDate &day, const QDate &today, const QLocale &locale);

// "12 children marked present".
QString markedPresentMessage(int children);

// One row of the view-only summary.
struct ViewRow {
    QString key;
    QString label;
    QString value;
    bool operator==(const ViewRow &) const = default;
};
QList<ViewRow> viewOnlyRows(const DailyLog &log);

// What the child log editor opens with: the child, its log as the list holds
// it now, its place in the list (from 1) and its neighbours (empty at the ends).
struct EditorOpening {
    Child child;
    std::optional<DailyLog> log;
    QString classId;
    QDate date;
    int position = 0;
    int total = 0;
    QString previousChildId;
    QString nextChildId;
};
// None when the child is not in `children` (the sorted list of the screen).
std::optional<EditorOpening> editorOpening(const QList<Child> &children, const QList<DailyLog> &logs,
                                           const QString &childId, const QString &classId, const QDate &date);

// The child whose editor opens by itself when the screen was given a child
// id: that child, or the first of the list when none matches; none for an
// empty list.
std::optional<QString> autoOpenTarget(const QList<Child> &children, const QString &childId);

} // namespace dailylog
} // namespace kestrin
