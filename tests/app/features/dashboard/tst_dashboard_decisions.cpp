// What the home dashboard decides without a window: the greeting of the hour,
// the three stat cards, the overdue texts, the quick actions by role, the
// attendance percentages and the ring's arcs, and what a pull invalidates.
#include "features/dashboard/dashboard_decisions.h"
#include "features/dashboard/dashboard_providers.h"
#include "features/dashboard/dashboard_view_model.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::dashboard;

// The data tables below use these types as columns, and QTest stores and fetches a column's values
// through Qt's meta-type system. The declarations stand at global scope, outside the unnamed
// namespace, because the macro specialises a Qt template.
Q_DECLARE_METATYPE(std::optional<KestrinRole>)
Q_DECLARE_METATYPE(std::optional<billing::BillingSummary>)
Q_DECLARE_METATYPE(AttendanceSummary)
Q_DECLARE_METATYPE(RingSweeps)

namespace {
// Amount and count are set independently, so a row can pair values that disagree, such as 80 rand
// overdue on 0 accounts. The total outstanding simply repeats the overdue amount, and other fields
// keep their defaults.
billing::BillingSummary summary(double overdueAmount, int overdueCount) {
    billing::BillingSummary s;
    s.overdueAmount = overdueAmount;
    s.overdueCount = overdueCount;
    s.totalOutstanding = overdueAmount;
    return s;
}

// "kind value badge accent target push", one card.
QString describe(const StatCard &c) {
    // Indexed by the numeric value of the card's kind, so the names must keep the order of that
    // enum and cover every value of it.
    static const char *kinds[] = {"Messages", "Children", "Incidents", "Overdue"};
    // The colour name comes as "#" and eight hex digits; mid(1) drops its "#" because the pattern
    // writes one itself. A card without a target leaves a space at the end, which is why the
    // expected texts for Children end in one. The arguments go in with one call, so a "%" inside a
    // value is not taken for a placeholder.
    return QStringLiteral("%1 %2 [%3] #%4 %5%6")
        .arg(QLatin1String(kinds[int(c.kind)]), c.value, c.badge, c.accent.name(QColor::HexArgb).toUpper().mid(1),
             c.target, c.push ? QStringLiteral(" push") : QString());
}
} // namespace

// Each test with a matching _data slot runs once for every row that slot adds. The class has no
// fields, so nothing carries over from one row or test to the next.
class TestDashboardDecisions : public QObject {
    Q_OBJECT

private slots:
    // The greeting and the emoji change at different hours, so the rows cover both sets of limits.
    // At 10:00 only the emoji changes, at 14:00 again only the emoji, and at 17:00 the words turn
    // to evening while the rain cloud stays until 18:00.
    void greetingByHour_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("emoji");
        // The sun and the rain cloud carry the variation selector U+FE0F after the symbol. The
        // comparison is by code unit, so a result without the selector would fail even if it
        // looked the same.
        const QString moon = QStringLiteral("\U0001F31C"), sun = QStringLiteral("\u2600\uFE0F"),
                      bright = QStringLiteral("\U0001F31E"), rain = QStringLiteral("\U0001F327\uFE0F"),
                      crescent = QStringLiteral("\U0001F319");
        QTest::newRow("00:00") << QTime(0, 0) << "Good night" << moon;
        QTest::newRow("05:59") << QTime(5, 59) << "Good night" << moon;
        QTest::newRow("06:00") << QTime(6, 0) << "Good morning" << sun;
        QTest::newRow("09:59") << QTime(9, 59) << "Good morning" << sun;
        QTest::newRow("10:00") << QTime(10, 0) << "Good morning" << bright;
        QTest::newRow("12:30") << QTime(12, 30) << "Good afternoon" << bright;
        QTest::newRow("14:00") << QTime(14, 0) << "Good afternoon" << rain;
        QTest::newRow("17:00") << QTime(17, 0) << "Good evening" << rain;
        QTest::newRow("18:00") << QTime(18, 0) << "Good evening" << crescent;
        QTest::newRow("23:59") << QTime(23, 59) << "Good evening" << crescent;
    }
    void greetingByHour() {
        QFETCH(QTime, time);
        QFETCH(QString, greeting);
        QFETCH(QString, emoji);
        // The namespace is needed: the fetched variable of the same name hides the function. Only
        // the hour is passed on, so 05:59 tests hour 5 and its minutes have no effect.
        QCOMPARE(dashboard::greeting(time.hour()), greeting);
        QCOMPARE(greetingEmoji(time.hour()), emoji);
    }

    // The first name is whatever stands before the first space, so "Anna Maria van Wyk" gives
    // "Anna". A name without a space comes back whole, and an empty one stays empty.
    void header_data() {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("firstName");
        QTest::newRow("two names") << "Thandi Mokoena" << "Thandi";
        QTest::newRow("three names") << "Anna Maria van Wyk" << "Anna";
        QTest::newRow("one name") << "Sipho" << "Sipho";
        QTest::newRow("empty") << "" << "";
    }
    void header() {
        QFETCH(QString, fullName);
        QFETCH(QString, firstName);
        QCOMPARE(firstNameOf(fullName), firstName);
    }

    void headerDateInTheLanguage() {
        // This day is a Monday with a one-digit date, so the expected texts also show that the day
        // gets no leading zero, while the hour does (08:05). The language is an argument, so the
        // result does not hang on the machine's locale.
        const QDate day(2026, 3, 2);
        QCOMPARE(headerDate(day, QStringLiteral("en")), QStringLiteral("Monday, 2 March"));
        QCOMPARE(headerDate(day, QStringLiteral("af")), QStringLiteral("Maandag, 2 Maart"));
        QCOMPARE(noticeTime(QDateTime(day, QTime(8, 5)), QStringLiteral("en")), QStringLiteral("2 Mar, 08:05"));
    }

    void administrative_data() {
        QTest::addColumn<std::optional<KestrinRole>>("role");
        QTest::addColumn<bool>("administrative");
        // Each value is wrapped in std::optional because QTest checks that a streamed value has
        // exactly the type of its column; a bare role would be refused.
        QTest::newRow("super admin") << std::optional(KestrinRole::SuperAdmin) << true;
        QTest::newRow("admin") << std::optional(KestrinRole::Admin) << true;
        QTest::newRow("headmaster") << std::optional(KestrinRole::Headmaster) << true;
        QTest::newRow("teacher") << std::optional(KestrinRole::Teacher) << false;
        QTest::newRow("relief teacher") << std::optional(KestrinRole::TempTeacher) << false;
        QTest::newRow("parent") << std::optional(KestrinRole::Parent) << false;
        QTest::newRow("no role") << std::optional<KestrinRole>() << false;
    }
    void administrative() {
        QFETCH(std::optional<KestrinRole>, role);
        QFETCH(bool, administrative);
        QCOMPARE(isAdministrative(role), administrative);
        // The actions depend on the role only through this yes or no, so a relief teacher, a
        // parent and a user with no role get the same two.
        const QList<QuickAction> actions = quickActions(isAdministrative(role));
        QStringList described;
        for (const QuickAction &a : actions)
            described << a.title + QLatin1Char(' ') + a.target + (a.push ? QStringLiteral(" push") : QString());
        // The whole list is compared, so order, targets and the push flag all count. The extra
        // parentheses keep the preprocessor from splitting the braced list at its commas.
        if (administrative)
            QCOMPARE(described, (QStringList{"Daily Logs /classes", "Families /families", "Enrol Child /add-child push",
                                             "Incidents /admin/incidents push"}));
        else
            QCOMPARE(described, (QStringList{"Incidents /admin/incidents push", "Notices /announcements"}));
        // A failed QCOMPARE returns from the test, so once this line is reached the list is known
        // to have a first entry.
        QCOMPARE(actions.first().subtitle,
                 administrative ? QStringLiteral("View class registers") : QStringLiteral("Report an incident"));
    }

    // The limit is exclusive: a width of exactly 600 still gets two columns, and 600.5 gets four.
    void quickActionGrid_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("aspect");
        QTest::newRow("wide") << 720.0 << 4 << 1.6;
        QTest::newRow("just over 600") << 600.5 << 4 << 1.6;
        QTest::newRow("600") << 600.0 << 2 << 1.35;
        QTest::newRow("narrow") << 380.0 << 2 << 1.35;
    }
    void quickActionGrid() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, aspect);
        QCOMPARE(quickActionColumns(width), columns);
        // The aspect follows from the number of columns and not from the width, so the two cannot
        // disagree about where the limit lies.
        QCOMPARE(quickActionAspect(columns), aspect);
    }

    // Each row expects three cards by position. The first is Messages, or Children when messages
    // are off; the second is Incidents; the third is Overdue only when billing is shown and its
    // summary has arrived, otherwise Children.
    void statCards_data() {
        QTest::addColumn<bool>("showBilling");
        QTest::addColumn<bool>("messagesOn");
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("incidents");
        QTest::addColumn<std::optional<billing::BillingSummary>>("billing");
        QTest::addColumn<QStringList>("cards");
        // A typed empty optional, since std::nullopt itself would not match the column's type.
        const std::optional<billing::BillingSummary> none;
        // Children can fill the first and the third place at once. The accent then follows the
        // place, not the kind: blue in the first, yellow in the third. Children has no target
        // here.
        QTest::newRow("everything off: two children cards, blue and yellow")
            << false << false << 0 << 0 << none
            << QStringList{"Children 14 [] #FF8FB5DE ", "Incidents 0 [] #FFB8E0C8 /admin/incidents push",
                           "Children 14 [] #FFF5C430 "};
        // A count above zero brings the badge on both cards, and for incidents it also changes the
        // accent from #B8E0C8 to #E8B89A.
        QTest::newRow("messages with unread, incidents today")
            << false << true << 3 << 2 << none
            << QStringList{"Messages 3 [3 new] #FF8FB5DE /messages", "Incidents 2 [today] #FFE8B89A /admin/incidents push",
                           "Children 14 [] #FFF5C430 "};
        QTest::newRow("messages without unread: no badge")
            << false << true << 0 << 0 << none
            << QStringList{"Messages 0 [] #FF8FB5DE /messages", "Incidents 0 [] #FFB8E0C8 /admin/incidents push",
                           "Children 14 [] #FFF5C430 "};
        QTest::newRow("billing before its summary: children")
            << true << true << 0 << 0 << none
            << QStringList{"Messages 0 [] #FF8FB5DE /messages", "Incidents 0 [] #FFB8E0C8 /admin/incidents push",
                           "Children 14 [] #FFF5C430 "};
        QTest::newRow("billing, nothing overdue")
            << true << true << 0 << 0 << std::optional(summary(0, 0))
            << QStringList{"Messages 0 [] #FF8FB5DE /messages", "Incidents 0 [] #FFB8E0C8 /admin/incidents push",
                           "Overdue 0 [] #FF9DC49C /billing push"};
        // The half rand is rounded up, so 12345.5 shows as R12346, while the badge gives the
        // number of accounts.
        QTest::newRow("billing, overdue rounded to whole rand")
            << true << false << 0 << 0 << std::optional(summary(12345.5, 2))
            << QStringList{"Children 14 [] #FF8FB5DE ", "Incidents 0 [] #FFB8E0C8 /admin/incidents push",
                           "Overdue R12346 [2 accts] #FFE79A9A /billing push"};
        // The account count decides whether anything is overdue. With 80 rand and 0 accounts the
        // card shows a plain 0, no badge and the same accent as when nothing is owed.
        QTest::newRow("billing, an amount without a count shows 0")
            << true << false << 0 << 0 << std::optional(summary(80, 0))
            << QStringList{"Children 14 [] #FF8FB5DE ", "Incidents 0 [] #FFB8E0C8 /admin/incidents push",
                           "Overdue 0 [] #FF9DC49C /billing push"};
        // The role's flag goes before the data: a summary left in the inputs must not bring up the
        // Overdue card when billing is not shown.
        QTest::newRow("a summary without billing shown is not used")
            << false << false << 0 << 0 << std::optional(summary(500, 1))
            << QStringList{"Children 14 [] #FF8FB5DE ", "Incidents 0 [] #FFB8E0C8 /admin/incidents push",
                           "Children 14 [] #FFF5C430 "};
    }
    void statCards() {
        QFETCH(bool, showBilling);
        QFETCH(bool, messagesOn);
        QFETCH(int, unread);
        QFETCH(int, incidents);
        QFETCH(std::optional<billing::BillingSummary>, billing);
        QFETCH(QStringList, cards);
        QStringList described;
        // The namespace is needed because this slot has the same name as the function and hides
        // it. The fixed 14 is the number of children seen in the expected cards.
        const QList<StatCard> made = dashboard::statCards(StatInputs{showBilling, messagesOn, unread, incidents, 14, billing});
        for (const StatCard &c : made)
            described << describe(c);
        QCOMPARE(described, cards);
        // The ids belong to the places, not to the kinds: they hold for every row, whichever card
        // fills the first or third place.
        QCOMPARE(made.at(0).id, QStringLiteral("1"));
        QCOMPARE(made.at(2).id, QStringLiteral("3"));
    }

    // The amounts 999.5 and 1234.49 lie on either side of the rounding rule. The millions row
    // guards the number format: Qt's default for a double would turn 1234567 into an exponent form
    // with fewer digits.
    void wholeRandAmounts_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 2150.0 << "R2150";
        QTest::newRow("half rounds up") << 999.5 << "R1000";
        QTest::newRow("below half") << 1234.49 << "R1234";
        QTest::newRow("no separator for millions") << 1234567.0 << "R1234567";
        QTest::newRow("zero") << 0.0 << "R0";
    }
    void wholeRandAmounts() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(wholeRand(amount), text);
    }

    // An empty title in a row stands for no banner at all. That is expected both before the
    // summary has arrived and when it reports nothing overdue.
    void overdueBanner_data() {
        QTest::addColumn<std::optional<billing::BillingSummary>>("billing");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::newRow("none yet") << std::optional<billing::BillingSummary>() << QString() << QString();
        QTest::newRow("nothing overdue") << std::optional(summary(0, 0)) << QString() << QString();
        QTest::newRow("two accounts") << std::optional(summary(2150.4, 2)) << "R2150 overdue"
                                      << "2 accounts need attention";
        QTest::newRow("seven accounts") << std::optional(summary(7000, 7)) << "R7000 overdue"
                                        << "7 accounts need attention";
    }
    void overdueBanner() {
        QFETCH(std::optional<billing::BillingSummary>, billing);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        const std::optional<OverdueAlert> alert = overdueAlert(billing);
        // Presence is checked first, so a banner that wrongly appears or is missing fails here,
        // and the texts are compared only when there is one to read.
        QCOMPARE(alert.has_value(), !title.isEmpty());
        if (alert) {
            QCOMPARE(alert->title, title);
            QCOMPARE(alert->detail, detail);
        }
    }

    // One account takes the singular noun (from the English catalogue).
    void overdueBannerOneAccount() {
        const std::optional<OverdueAlert> alert = overdueAlert(summary(350, 1));
        // Stops the test on an empty result, before the lines below dereference it.
        QVERIFY(alert);
        QCOMPARE(alert->title, QStringLiteral("R350 overdue"));
        QVERIFY(alert->detail.startsWith(QStringLiteral("1 account")));
        QVERIFY(alert->detail.endsWith(QStringLiteral(" need attention")));
    }

    // The three exact halves are 12.5, 62.5 and 2.5, which must give 13, 63 and 3; rounding halves
    // to the even number would give 12, 62 and 2. A total of zero or less gives 0 instead of a
    // division, and results are held between 0 and 100.
    void percentages_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("half") << 10 << 20 << 50;
        QTest::newRow("a third rounds down") << 1 << 3 << 33;
        QTest::newRow("two thirds rounds up") << 2 << 3 << 67;
        QTest::newRow("exact half rounds away from zero") << 1 << 8 << 13;
        QTest::newRow("another exact half") << 5 << 8 << 63;
        QTest::newRow("a half of forty") << 1 << 40 << 3;
        QTest::newRow("zero total") << 5 << 0 << 0;
        QTest::newRow("negative total") << 5 << -1 << 0;
        QTest::newRow("more than all is all") << 12 << 10 << 100;
        QTest::newRow("below nothing is nothing") << -2 << 10 << 0;
    }
    void percentages() {
        QFETCH(int, count);
        QFETCH(int, total);
        QFETCH(int, percent);
        QCOMPARE(percentOf(count, total), percent);
    }

    void attendance_data() {
        QTest::addColumn<AttendanceSummary>("summary");
        QTest::addColumn<QList<int>>("shown"); // present, absent, not logged, total, and their percentages
        QTest::addColumn<double>("presentShare");
        QTest::addColumn<double>("absentShare");
        QTest::newRow("a usual day") << AttendanceSummary{10, 3, 7, 20} << QList<int>{10, 3, 7, 20, 50, 15, 35} << 0.5
                                     << 0.15;
        // Each percentage is rounded on its own, so three thirds show 33 each and sum to 99.
        // Nothing is adjusted to reach 100.
        QTest::newRow("thirds do not add up") << AttendanceSummary{1, 1, 1, 3} << QList<int>{1, 1, 1, 3, 33, 33, 33}
                                              << 1.0 / 3 << 1.0 / 3;
        QTest::newRow("nobody absent") << AttendanceSummary{2, 0, 6, 8} << QList<int>{2, 0, 6, 8, 25, 0, 75} << 0.25
                                       << 0.0;
        QTest::newRow("nobody enrolled") << AttendanceSummary{0, 0, 0, 0} << QList<int>{0, 0, 0, 0, 0, 0, 0} << 0.0
                                         << 0.0;
        // Logs of children deactivated since: more logged than active.
        QTest::newRow("more logged than active") << AttendanceSummary{9, 4, -3, 10}
                                                 << QList<int>{9, 4, 0, 10, 90, 40, 0} << 0.9 << 0.1;
        // Counts, percentages and shares are limited separately. The count stays 12, its
        // percentage stops at 100 and its share at 1.0. The absent child still shows as 10
        // percent, but the present share has used up the ring, so the absent share is 0. The
        // negative number not logged is shown as 0.
        QTest::newRow("more present than active") << AttendanceSummary{12, 1, -3, 10}
                                                  << QList<int>{12, 1, 0, 10, 100, 10, 0} << 1.0 << 0.0;
    }
    void attendance() {
        QFETCH(AttendanceSummary, summary);
        QFETCH(QList<int>, shown);
        QFETCH(double, presentShare);
        QFETCH(double, absentShare);
        const AttendanceFigures f = attendanceFigures(summary);
        QCOMPARE((QList<int>{f.present, f.absent, f.notLogged, f.total, f.presentPercent, f.absentPercent,
                             f.notLoggedPercent}),
                 shown);
        // qFuzzyCompare works relative to the size of its arguments and is of no use when one of
        // them is zero, so both sides are moved up by one.
        QVERIFY(qFuzzyCompare(1 + f.presentShare, 1 + presentShare));
        QVERIFY(qFuzzyCompare(1 + f.absentShare, 1 + absentShare));
        // The two shares together must not pass a full ring; the small allowance is for
        // floating-point error in the sum.
        QVERIFY(f.presentShare + f.absentShare <= 1.0 + 1e-9);
    }

    // Angles start at -90 degrees, which is 12 o'clock, and a share is multiplied by 360. For 0.5
    // and 0.15 the present arc sweeps 180 from -90, and the absent arc starts where it ends, at
    // 90, and sweeps 54. With 0.9 and 0.4 the present arc takes 324, leaving 36 for the absent one
    // from 234.
    void ringArcs_data() {
        QTest::addColumn<double>("present");
        QTest::addColumn<double>("absent");
        QTest::addColumn<QList<double>>("arcs"); // start and sweep of each arc drawn, in degrees
        QTest::newRow("10 present, 3 absent of 20") << 0.5 << 0.15 << QList<double>{-90, 180, 90, 54};
        QTest::newRow("2 present of 8: no absent arc") << 0.25 << 0.0 << QList<double>{-90, 90};
        QTest::newRow("only absent") << 0.0 << 0.5 << QList<double>{-90, 180};
        QTest::newRow("first frame: only the track") << 0.0 << 0.0 << QList<double>{};
        QTest::newRow("past a full turn: clamped") << 0.9 << 0.4 << QList<double>{-90, 324, 234, 36};
    }
    void ringArcs() {
        QFETCH(double, present);
        QFETCH(double, absent);
        QFETCH(QList<double>, arcs);
        // Half of 100 less an inset of 6 gives the radius of 44.
        const RingGeometry g = ringGeometry(QSizeF(100, 100), present, absent);
        QCOMPARE(g.centre, QPointF(50, 50));
        QCOMPARE(g.radius, 44.0);
        // Only arcs that exist are added, so a share of zero must give no arc rather than one with
        // a sweep of 0. Rounding to thousandths removes floating-point noise before the lists are
        // compared value by value.
        QList<double> drawn;
        for (const std::optional<RingArc> &a : {g.present, g.absent})
            if (a)
                drawn << std::round(a->startDegrees * 1000) / 1000 << std::round(a->sweepDegrees * 1000) / 1000;
        QCOMPARE(drawn, arcs);
        double total = 0;
        for (const std::optional<RingArc> &a : {g.present, g.absent})
            total += a ? a->sweepDegrees : 0;
        QVERIFY(total <= 360.0 + 1e-9);
    }

    void ringOnOtherCanvases() {
        // Half the shorter side less the inset.
        QCOMPARE(ringGeometry(QSizeF(200, 120), 0, 0).radius, 54.0);
        QCOMPARE(ringGeometry(QSizeF(200, 120), 0, 0).centre, QPointF(100, 60));
        // Half of 8 less the inset would be -2; the radius is held at 0 so that it never turns
        // negative on a tiny canvas.
        QCOMPARE(ringGeometry(QSizeF(8, 8), 0.5, 0).radius, 0.0);
    }

    // A change in either sweep is enough to ask for a repaint, while equal pairs, including two
    // empty ones, ask for none.
    void repaintOnlyOnChange_data() {
        QTest::addColumn<RingSweeps>("previous");
        QTest::addColumn<RingSweeps>("next");
        QTest::addColumn<bool>("repaint");
        QTest::newRow("same") << RingSweeps{0.5, 0.15} << RingSweeps{0.5, 0.15} << false;
        QTest::newRow("present grew") << RingSweeps{0.25, 0.15} << RingSweeps{0.5, 0.15} << true;
        QTest::newRow("absent grew") << RingSweeps{0.5, 0.1} << RingSweeps{0.5, 0.15} << true;
        QTest::newRow("both nothing") << RingSweeps{} << RingSweeps{} << false;
    }
    void repaintOnlyOnChange() {
        QFETCH(RingSweeps, previous);
        QFETCH(RingSweeps, next);
        QFETCH(bool, repaint);
        QCOMPARE(ringNeedsRepaint(previous, next), repaint);
    }

    // The two lists differ only in the billing summary, which stands between the children count
    // and the announcements for roles that see billing. The rest keeps the same order.
    void refreshOrderByRole_data() {
        QTest::addColumn<bool>("showBilling");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("billing role")
            << true
            << QStringList{"dashboardAttendanceProvider", "dashboardIncidentCountProvider", "dashboardUnreadProvider",
                           "dashboardChildrenCountProvider", "billingSummaryProvider", "announcementsNotifierProvider",
                           "schoolModulesProvider"};
        QTest::newRow("others")
            << false
            << QStringList{"dashboardAttendanceProvider", "dashboardIncidentCountProvider", "dashboardUnreadProvider",
                           "dashboardChildrenCountProvider", "announcementsNotifierProvider", "schoolModulesProvider"};
    }
    void refreshOrderByRole() {
        QFETCH(bool, showBilling);
        QFETCH(QStringList, order);
        QStringList names;
        // The providers are compared by their name strings, so renaming one means changing the
        // expected lists too.
        for (const ProviderBase *p : refreshOrder(showBilling))
            names << QString::fromStdString(p->name());
        QCOMPARE(names, order);
    }

    // The three newest notices, in the order given.
    void recentNotices() {
        QList<Announcement> list;
        for (int i = 0; i < 5; ++i) {
            Announcement a;
            a.id = QString::number(i);
            a.title = QStringLiteral("Notice %1").arg(i);
            a.isUrgent = i == 1;
            // Later entries get later times, so the list runs from oldest to newest.
            a.createdAt = QDateTime(QDate(2026, 3, 2), QTime(9 + i, 0));
            list << a;
        }
        // The first three entries are taken as they come, without sorting by time: the 09:00
        // notice stays on top although it is the oldest. To show the newest, the list passed in
        // must already have them first.
        const QList<NoticeRow> rows = noticeRows(list, QStringLiteral("af"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).title, QStringLiteral("Notice 0"));
        QCOMPARE(rows.at(2).title, QStringLiteral("Notice 2"));
        QVERIFY(rows.at(1).urgent && !rows.at(0).urgent);
        // The dot belongs to the Afrikaans short month name; the English text for the same day has
        // "Mar" without one.
        QCOMPARE(rows.at(0).time, QStringLiteral("2 Mrt., 09:00"));
        QCOMPARE(noticeRows({}, QStringLiteral("en")).size(), 0);
    }
};

// The class is defined in a .cpp file, so the moc output has to be included here, after the class,
// for its meta-object and slots to be built in.
QTEST_MAIN(TestDashboardDecisions)
#include "tst_dashboard_decisions.moc"
