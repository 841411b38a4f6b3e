/*
 * Turns plain values into what the home dashboard shows, with no state of its own. The view model
 * passes in the role, the counts, the billing summary and the attendance, and compares most
 * results with the ones it holds before it replaces them. Texts are looked up at the moment of the
 * call, so they must be built again after a change of language. For the ring, the summary first
 * becomes shares of a turn, and sweeps in the same unit then become arcs in degrees.
 */
#include "dashboard_decisions.h"

#include "features/announcements/announcement_providers.h"
#include "features/billing/billing_providers.h"
#include "features/dashboard/dashboard_providers.h"
#include "features/school/school_modules.h"
#include "support/date_format.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace kestrin::dashboard {

namespace {

// The extraction tool can't see a literal through this wrapper, so callers mark theirs with
// QT_TRANSLATE_NOOP. The context there must match the one used here, or the lookup finds no
// translation.
QString text(const char *source) { return QCoreApplication::translate("DashboardScreen", source); }

} // namespace

// ---------------------------------------------------------------------------
// Header.

QString greeting(int hour) {
    // The bands are tested in rising order, so each needs only its upper bound: 11 passes the
    // first test and is morning, 12 is afternoon, and 17 and later are evening.
    if (hour < 6)
        return text(QT_TRANSLATE_NOOP("DashboardScreen", "Good night"));
    if (hour < 12)
        return text(QT_TRANSLATE_NOOP("DashboardScreen", "Good morning"));
    if (hour < 17)
        return text(QT_TRANSLATE_NOOP("DashboardScreen", "Good afternoon"));
    return text(QT_TRANSLATE_NOOP("DashboardScreen", "Good evening"));
}

QString greetingEmoji(int hour) {
    if (hour < 6)
        return QStringLiteral("\U0001F31C");
    if (hour < 10)
        return QStringLiteral("\u2600\uFE0F");
    if (hour < 14)
        return QStringLiteral("\U0001F31E");
    if (hour < 18)
        return QStringLiteral("\U0001F327\uFE0F");
    return QStringLiteral("\U0001F319");
}

QString firstNameOf(const QString &fullName) {
    // An empty name has no blank either and comes back empty.
    const qsizetype blank = fullName.indexOf(u' ');
    return blank < 0 ? fullName : fullName.left(blank);
}

QString headerDate(const QDate &day, const QString &language) {
    return formatInLanguage(day, QStringLiteral("EEEE, d MMMM"), language);
}

bool isAdministrative(std::optional<KestrinRole> role) {
    // The role is tested for presence first, so it is dereferenced only when there is one.
    return role && (*role == KestrinRole::SuperAdmin || *role == KestrinRole::Admin || *role == KestrinRole::Headmaster);
}

// ---------------------------------------------------------------------------
// Stat cards.

QString wholeRand(double amount) {
    // llround takes halves away from zero, so 1234.5 gives R1235. QString::number ignores the
    // locale and adds no group separators.
    return QStringLiteral("R") + QString::number(static_cast<qint64>(std::llround(amount)));
}

namespace {
// A figure as the card shows it: the number, or a dash when it is not known.
QString figureText(const std::optional<int> &figure) {
    return figure ? QString::number(*figure) : QStringLiteral("\u2014");
}
} // namespace

// The children card fills place 1 without messages and place 3 without billing. With both off it
// appears twice, so ids name the place and not the kind, and the two differ in accent.
QList<StatCard> statCards(const StatInputs &in) {
    // No target is set, so this card takes no tap.
    auto children = [&in](const QString &place, QRgb accent) {
        StatCard c;
        c.id = place;
        c.kind = StatKind::Children;
        c.icon = QStringLiteral("child_care");
        c.label = text(QT_TRANSLATE_NOOP("DashboardScreen", "Children"));
        c.value = figureText(in.children);
        c.accent = QColor::fromRgba(accent);
        return c;
    };

    QList<StatCard> cards;
    if (in.messagesOn) {
        StatCard c;
        c.id = QStringLiteral("1");
        c.kind = StatKind::Messages;
        c.icon = QStringLiteral("forum");
        c.label = text(QT_TRANSLATE_NOOP("DashboardScreen", "Messages"));
        c.value = figureText(in.unread);
        // An unknown count acts as 0 here, which gives a dash without a badge and keeps the
        // dereference below to a count that exists.
        if (in.unread.value_or(0) >= 1)
            c.badge = QCoreApplication::translate("DashboardScreen", "%1 new").arg(*in.unread);
        c.accent = QColor::fromRgba(kMessagesBlue);
        c.target = QStringLiteral("/messages");
        cards << c;
    } else {
        cards << children(QStringLiteral("1"), kMessagesBlue);
    }

    StatCard incidents;
    incidents.id = QStringLiteral("2");
    incidents.kind = StatKind::Incidents;
    incidents.icon = QStringLiteral("healing");
    incidents.label = text(QT_TRANSLATE_NOOP("DashboardScreen", "Incidents"));
    incidents.value = figureText(in.incidents);
    if (in.incidents.value_or(0) >= 1)
        incidents.badge = text(QT_TRANSLATE_NOOP("DashboardScreen", "today"));
    // An unknown count takes the quiet colour, as zero does.
    incidents.accent = QColor::fromRgba(in.incidents.value_or(0) >= 1 ? kIncidentOrange : kQuietGreen);
    incidents.target = QStringLiteral("/admin/incidents");
    incidents.push = true;
    cards << incidents;

    // While the summary is loading or has failed, the children card holds this place even for
    // those who may see billing.
    if (in.showBilling && in.billing) {
        const billing::BillingSummary &s = *in.billing;
        StatCard c;
        c.id = QStringLiteral("3");
        c.kind = StatKind::Overdue;
        c.icon = QStringLiteral("payments");
        c.label = text(QT_TRANSLATE_NOOP("DashboardScreen", "Overdue"));
        // The count decides, not the amount: with no overdue account the value is a bare 0 without
        // the R.
        c.value = s.overdueCount < 1 ? QStringLiteral("0") : wholeRand(s.overdueAmount);
        if (s.overdueCount >= 1)
            c.badge = QCoreApplication::translate("DashboardScreen", "%1 accts").arg(s.overdueCount);
        c.accent = QColor::fromRgba(s.overdueCount < 1 ? kPresentGreen : kAlertRed);
        c.target = QStringLiteral("/billing");
        c.push = true;
        cards << c;
    } else {
        cards << children(QStringLiteral("3"), kChildrenYellow);
    }
    return cards;
}

std::optional<OverdueAlert> overdueAlert(const std::optional<billing::BillingSummary> &summary) {
    if (!summary || summary->overdueCount == 0)
        return std::nullopt;
    OverdueAlert alert;
    alert.title = QCoreApplication::translate("DashboardScreen", "%1 overdue").arg(wholeRand(summary->overdueAmount));
    // The count goes in as a number, not through arg(), so that the translator can choose the
    // singular or plural form.
    alert.detail = QCoreApplication::translate("DashboardScreen", "%n accounts need attention", nullptr,
                                               summary->overdueCount);
    return alert;
}

// ---------------------------------------------------------------------------
// Quick actions.

QList<QuickAction> quickActions(bool administrative) {
    // The values follow the field order of QuickAction. The two colours are neighbours of one
    // type, so swapping them would still compile and only turn the gradient round.
    auto action = [](const char *id, const char *icon, const char *title, const char *subtitle, QRgb from, QRgb to,
                     const char *target, bool push) {
        return QuickAction{QString::fromLatin1(id),
                           QString::fromLatin1(icon),
                           text(title),
                           text(subtitle),
                           QColor::fromRgba(from),
                           QColor::fromRgba(to),
                           QString::fromLatin1(target),
                           push};
    };
    // Both lists hold an action with the id "incidents" and the same target, but with another
    // subtitle and place.
    if (administrative)
        return {
            action("dailyLogs", "menu_book", QT_TRANSLATE_NOOP("DashboardScreen", "Daily Logs"),
                   QT_TRANSLATE_NOOP("DashboardScreen", "View class registers"), 0xFF9DC49C, 0xFF6E9E6D, "/classes",
                   false),
            action("families", "family_restroom", QT_TRANSLATE_NOOP("DashboardScreen", "Families"),
                   QT_TRANSLATE_NOOP("DashboardScreen", "Manage households"), 0xFFA5D4DC, 0xFF6FA9B4, "/families",
                   false),
            action("enrol", "person_add", QT_TRANSLATE_NOOP("DashboardScreen", "Enrol Child"),
                   QT_TRANSLATE_NOOP("DashboardScreen", "Add a new learner"), 0xFFF5C430, 0xFFD9A21A, "/add-child",
                   true),
            action("incidents", "healing", QT_TRANSLATE_NOOP("DashboardScreen", "Incidents"),
                   QT_TRANSLATE_NOOP("DashboardScreen", "View & file reports"), 0xFFE8B89A, 0xFFCC8A66,
                   "/admin/incidents", true),
        };
    return {
        action("incidents", "healing", QT_TRANSLATE_NOOP("DashboardScreen", "Incidents"),
               QT_TRANSLATE_NOOP("DashboardScreen", "Report an incident"), 0xFFE8B89A, 0xFFCC8A66, "/admin/incidents",
               true),
        action("notices", "campaign", QT_TRANSLATE_NOOP("DashboardScreen", "Notices"),
               QT_TRANSLATE_NOOP("DashboardScreen", "Post to your class"), 0xFF8FB5DE, 0xFF5F8CBF, "/announcements",
               false),
    };
}

// A width of exactly 600 still gives two columns.
int quickActionColumns(double width) { return width > 600 ? 4 : 2; }

// A larger ratio means a flatter tile: 160 wide is 100 high at 1.6 and about 119 at 1.35.
double quickActionAspect(int columns) { return columns >= 4 ? 1.6 : 1.35; }

// ---------------------------------------------------------------------------
// Recent notices.

QString noticeTime(const QDateTime &createdAt, const QString &language) {
    return formatInLanguage(createdAt, QStringLiteral("d MMM, HH:mm"), language);
}

// ---------------------------------------------------------------------------
// Attendance.

int percentOf(int count, int total) {
    // Without this, 0 of 0 would be NaN, which has no defined conversion to int.
    if (total < 1)
        return 0;
    // Multiplied first, so that an exact half stays exact (1 of 8 is 12.5).
    const double percent = std::round(double(count) * 100.0 / double(total));
    // The limits are applied after rounding: 12 of 10 is 120 and becomes 100.
    return int(std::clamp(percent, 0.0, 100.0));
}

// Percentages are rounded one by one and need not add up to 100: three equal groups of one child
// give 33 each, 99 together. The shares stay unrounded for the ring.
AttendanceFigures attendanceFigures(const AttendanceSummary &summary) {
    AttendanceFigures f;
    f.present = std::max(0, summary.present);
    f.absent = std::max(0, summary.absent);
    f.notLogged = std::max(0, summary.notLogged);
    f.total = std::max(0, summary.total);
    // The counts are kept as given, while percentages and shares stay 0.
    if (f.total < 1)
        return f;
    f.presentPercent = percentOf(f.present, f.total);
    f.absentPercent = percentOf(f.absent, f.total);
    f.notLoggedPercent = percentOf(f.notLogged, f.total);
    f.presentShare = std::clamp(double(f.present) / f.total, 0.0, 1.0);
    // Needs the present share already clamped, so that the upper limit is not below 0. With 9
    // present and 3 absent of 10, present takes 0.9 and absent is cut from 0.3 to 0.1, though its
    // percentage stays 30.
    f.absentShare = std::clamp(double(f.absent) / f.total, 0.0, 1.0 - f.presentShare);
    return f;
}

RingGeometry ringGeometry(const QSizeF &canvas, double presentSweep, double absentSweep) {
    RingGeometry g;
    g.centre = QPointF(canvas.width() / 2, canvas.height() / 2);
    // The inset is more than half the stroke, so the line stays inside the canvas: a side of 100
    // gives radius 44, and the stroke reaches 49 of 50. A side under 12 gives radius 0 instead of
    // a negative one.
    g.radius = std::max(0.0, std::min(canvas.width(), canvas.height()) / 2 - kRingInset);
    const double present = std::clamp(presentSweep, 0.0, 1.0);
    const double absent = std::clamp(absentSweep, 0.0, 1.0 - present);
    if (present > 0)
        g.present = RingArc{-90.0, present * 360.0};
    // Starts where the present arc ends. With sweeps 0.75 and 0.25, present runs 270 degrees from
    // -90 and absent 90 degrees from 180; with nothing present, absent starts at 12 o'clock.
    if (absent > 0)
        g.absent = RingArc{-90.0 + present * 360.0, absent * 360.0};
    return g;
}

// The comparison is exact, without a tolerance, so even the smallest step of the animation counts
// as a change.
bool ringNeedsRepaint(const RingSweeps &previous, const RingSweeps &next) { return !(previous == next); }

// ---------------------------------------------------------------------------
// Refresh.

std::vector<const ProviderBase *> refreshOrder(bool showBilling) {
    // The pointers are borrowed from providers defined elsewhere, so the caller must not delete
    // them. The unread count is listed even when the messages card is off; only billing depends on
    // the argument.
    std::vector<const ProviderBase *> order{&dashboardAttendanceProvider, &dashboardIncidentCountProvider,
                                            &dashboardUnreadProvider, &dashboardChildrenCountProvider};
    if (showBilling)
        order.push_back(&dashboardBillingSummaryProvider);
    order.push_back(&announcementsNotifierProvider);
    order.push_back(&schoolModulesProvider);
    return order;
}

} // namespace kestrin::dashboard
