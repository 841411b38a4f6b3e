#pragma once

// What the home dashboard shows: free functions over the signed-in user, the
// school's switches, the live counts, the billing summary and today's
// attendance. Texts are in the active language (the translator installed).

#include "data/models/billing_records.h"
#include "data/models/kestrin_role.h"
#include "data/repositories/dashboard_repository.h"
#include "state/provider.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace kestrin::dashboard {

// The colours that carry meaning on the dashboard.
inline constexpr QRgb kMessagesBlue = 0xFF8FB5DE;
inline constexpr QRgb kChildrenYellow = 0xFFF5C430;
inline constexpr QRgb kQuietGreen = 0xFFB8E0C8;   // no incident today
inline constexpr QRgb kIncidentOrange = 0xFFE8B89A;
inline constexpr QRgb kPresentGreen = 0xFF9DC49C;  // also: nothing overdue
inline constexpr QRgb kAlertRed = 0xFFE79A9A;      // absent, overdue, urgent
inline constexpr QRgb kNoticeYellow = 0xFFF5C430;

// ---------------------------------------------------------------------------
// Header.

// "Good morning" … by the local hour (0 to 23).
QString greeting(int hour);
// The weather of the hour, an emoji; its bands differ from the greeting's.
QString greetingEmoji(int hour);
// The full name up to its first blank (the whole name without one).
QString firstNameOf(const QString &fullName);
// Today as "EEEE, d MMMM" in `language` ("en" or "af").
QString headerDate(const QDate &day, const QString &language);

// Super admins, admins and headmasters; nobody without a role.
bool isAdministrative(std::optional<KestrinRole> role);

// ---------------------------------------------------------------------------
// Stat cards.

enum class StatKind { Messages, Children, Incidents, Overdue };

struct StatCard {
    QString id; // the place: "1", "2" or "3"
    StatKind kind = StatKind::Children;
    QString icon; // a Material icon name
    QString label;
    QString value;
    QString badge; // empty: no badge
    QColor accent;
    QString target; // empty: the card takes no tap
    bool push = false; // push the target over the dashboard, else go to its branch
    bool operator==(const StatCard &) const = default;
};

struct StatInputs {
    bool showBilling = false;
    bool messagesOn = false;
    // None: not read (yet, or it failed with nothing kept): shown as a dash, never as 0.
    std::optional<int> unread = 0;
    std::optional<int> incidents = 0;
    std::optional<int> children = 0;
    std::optional<billing::BillingSummary> billing; // none while loading or failed
};

// The three cards, in their places.
QList<StatCard> statCards(const StatInputs &in);

// An amount of rand rounded to whole rand, "R" before it, no separators: "R1235".
QString wholeRand(double amount);

// The overdue banner's two lines; none while there is no summary or nothing is overdue.
struct OverdueAlert {
    QString title;  // "R2150 overdue"
    QString detail; // "2 accounts need attention"
    bool operator==(const OverdueAlert &) const = default;
};
std::optional<OverdueAlert> overdueAlert(const std::optional<billing::BillingSummary> &summary);

// ---------------------------------------------------------------------------
// Quick actions.

struct QuickAction {
    QString id;
    QString icon;
    QString title;
    QString subtitle;
    QColor from; // the tile's diagonal gradient
    QColor to;
    QString target;
    bool push = false;
    bool operator==(const QuickAction &) const = default;
};
QList<QuickAction> quickActions(bool administrative);

// Four tiles across when the space is wider than 600 points, else two.
int quickActionColumns(double width);
// Width over height of a tile for that many columns.
double quickActionAspect(int columns);

// ---------------------------------------------------------------------------
// Recent notices.

// At most this many of the newest announcements.
inline constexpr int kRecentNotices = 3;
// "d MMM, HH:mm" in `language`.
QString noticeTime(const QDateTime &createdAt, const QString &language);

// ---------------------------------------------------------------------------
// Attendance.

// count / total as a whole percentage, halves away from zero; 0 when the
// total is below 1. Kept between 0 and 100 on a day when more children are
// logged than are active.
int percentOf(int count, int total);

// What the attendance card shows of a summary. On a day with more logs than
// active children (logs of children since deactivated), the shares are
// clamped so that the arcs never run past a full turn, and "not logged"
// never falls below zero.
struct AttendanceFigures {
    int present = 0;
    int absent = 0;
    int notLogged = 0;
    int total = 0;
    int presentPercent = 0;
    int absentPercent = 0;
    int notLoggedPercent = 0;
    double presentShare = 0; // of a full turn
    double absentShare = 0;
    bool operator==(const AttendanceFigures &) const = default;
};
AttendanceFigures attendanceFigures(const AttendanceSummary &summary);

// The painted ring on a square canvas: a track circle, then the present arc
// from 12 o'clock clockwise, then the absent arc from where it ends.
inline constexpr double kRingStroke = 10;
inline constexpr double kRingInset = 6;
struct RingArc {
    double startDegrees = 0; // clockwise from 3 o'clock, as the painter turns (-90: 12 o'clock)
    double sweepDegrees = 0; // clockwise
    bool operator==(const RingArc &) const = default;
};
struct RingGeometry {
    QPointF centre;
    double radius = 0;
    std::optional<RingArc> present;
    std::optional<RingArc> absent;
};
// `presentSweep` and `absentSweep` are fractions of a full turn (the shares
// times the animation's value); an arc of zero is not drawn.
RingGeometry ringGeometry(const QSizeF &canvas, double presentSweep, double absentSweep);

// Whether a ring painted with `next` sweeps must be painted again after one
// with `previous`.
struct RingSweeps {
    double present = 0;
    double absent = 0;
    bool operator==(const RingSweeps &) const = default;
};
bool ringNeedsRepaint(const RingSweeps &previous, const RingSweeps &next);

// ---------------------------------------------------------------------------
// Refresh.

// What a pull on the dashboard invalidates, in order.
std::vector<const ProviderBase *> refreshOrder(bool showBilling);

} // namespace kestrin::dashboard
