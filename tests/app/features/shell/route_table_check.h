#pragma once

// Every route of the app's route table, opened through the screen harness as
// every demo user who can reach it, in English and Afrikaans: the screen
// shows its content (not a placeholder forever, not an error page) without a
// warning off the allow-list, and a screen opened over another goes back to
// it with its app bar's back (or Esc). The table below names each route of
// the code with a concrete location; a route without a row fails
// everyRouteHasARow().

#include "screen_harness.h"

#include "core/router/router.h"
#include "features/gallery/gallery_routes.h"
#include "features/shell/app_routes.h"
#include "test_waits.h"

#include <QSet>
#include <QFloat16>
#include <QTest>

#include <memory>

namespace route_table {

using kestrin::test::DemoUser;
using kestrin::test::ScreenHarness;
using kestrin::test::ScreenOptions;

// Who opens a route: a demo user, or nobody signed in.
enum class Who { Owner, Headmaster, Teacher, Waiting, SignedOut };


inline const char *whoName(Who who) {
    switch (who) {
    case Who::Owner:
        return "owner";
    case Who::Headmaster:
        return "headmaster";
    case Who::Teacher:
        return "teacher";
    case Who::Waiting:
        return "waiting";
    case Who::SignedOut:
        return "signed out";
    }
    return "";
}

// Signs `who` in on a fresh harness (nobody, for SignedOut).
inline bool signInAs(ScreenHarness &h, Who who) {
    switch (who) {
    case Who::Owner:
        return h.signInQuickly(DemoUser::Owner);
    case Who::Headmaster:
        return h.signInQuickly(DemoUser::Headmaster);
    case Who::Teacher:
        return h.signInQuickly(DemoUser::Teacher);
    case Who::Waiting:
        return h.signInQuickly(DemoUser::Waiting);
    case Who::SignedOut:
        return true;
    }
    return false;
}

// How a route is met.
enum class Kind {
    Branch,   // a destination of the shell: gone to, nothing to go back to
    Root,     // a page of its own outside the shell (sign-in, waiting): gone to
    Pushed,   // opened over `from`; back returns there
    Redirect, // gives way to `lands`
};

struct Row {
    QString pattern;  // the route's path as the table names it
    QString location; // a concrete location, real demo ids for the parameters
    QList<Who> who;
    Kind kind;
    QString screen;   // the object name of the screen shown
    QString from;     // Pushed: where it is opened from
    QString lands;    // Redirect: the location shown instead
    QVariant extra;   // what the screen that opens it passes along
    QString tap;      // Pushed: the item of `from` a user taps to open it (else the router's push)
};

inline const QString kSchool = QString::fromLatin1(kestrin::standin::StandinServer::kDemoSchoolId);
inline const QString kButterflies = QString::fromLatin1(kestrin::standin::StandinServer::kDemoClassId);
inline const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
inline const QString kKhumaloFamily = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f1");
inline const QString kAmahleTuition = QStringLiteral("5c4f2a10-0000-4000-8000-000000000401");
inline const QString kNapThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");

inline const QList<Row> &rows() {
    using enum Who;
    const QList<Who> staff{Owner, Headmaster, Teacher};
    const QList<Who> admins{Owner, Headmaster};
    const QString classPage = QStringLiteral("/classes/") + kButterflies;
    const QString childPage = QStringLiteral("/child/") + kAmahle;
    static const QList<Row> table{
        // Signing in.
        {"/splash", "/splash", {SignedOut}, Kind::Redirect, "loginScreen", {}, "/login"},
        {"/splash", "/splash", staff, Kind::Redirect, "dashboardScreen", {}, "/home"},
        {"/login", "/login", {SignedOut}, Kind::Root, "loginScreen"},
        {"/login", "/login", staff, Kind::Redirect, "dashboardScreen", {}, "/home"},
        {"/waiting", "/waiting", {Waiting}, Kind::Root, "waitingScreen"},
        {"/waiting", "/waiting", staff, Kind::Redirect, "dashboardScreen", {}, "/home"},
        {kestrin::kComponentGalleryPath, kestrin::kComponentGalleryPath, staff, Kind::Redirect, "dashboardScreen", {},
         "/home"},

        // The shell's destinations.
        {"/home", "/home", staff, Kind::Branch, "dashboardScreen"},
        {"/classes", "/classes", staff, Kind::Branch, "classListScreen"},
        {"/classes/:classId", classPage, staff, Kind::Pushed, "classDetailScreen", "/classes", {}, true},
        {"/calendar", "/calendar", staff, Kind::Branch, "calendarScreen"},
        {"/families", "/families", admins, Kind::Branch, "familiesScreen"},
        {"/announcements", "/announcements", staff, Kind::Branch, "announcementsScreen"},
        {"/messages", "/messages", staff, Kind::Branch, "messagesScreen"},
        {"/gallery", "/gallery", staff, Kind::Branch, "photoGalleryScreen"},
        {"/admin", "/admin", admins, Kind::Branch, "adminScreen"},
        {"/profile", "/profile", staff, Kind::Branch, "profileScreen"},

        // Children and classes.
        {"/child/:childId", childPage, staff, Kind::Pushed, "childProfileScreen", classPage},
        {"/child/:childId/incidents", childPage + "/incidents", staff, Kind::Pushed, "childIncidentsScreen", childPage},
        {"/incident/new", "/incident/new?childId=" + kAmahle, staff, Kind::Pushed, "incidentReportScreen",
         childPage + "/incidents"},
        {"/daily-log/:classId", "/daily-log/" + kButterflies, staff, Kind::Pushed, "dailyLogScreen", classPage},
        {"/weekly-content/:classId", "/weekly-content/" + kButterflies, staff, Kind::Pushed, "weeklyContentScreen",
         classPage},
        {"/messages/thread/:threadId", "/messages/thread/" + kNapThread, staff, Kind::Pushed, "threadScreen",
         "/messages"},
        {"/photos/gallery", "/photos/gallery", staff, Kind::Pushed, "photoGalleryScreen", "/home"},
        {"/photos/upload", "/photos/upload?classId=" + kButterflies, staff, Kind::Pushed, "photoUploadScreen",
         "/gallery"},
        {"/admin/incidents", "/admin/incidents", staff, Kind::Pushed, "incidentsListScreen", "/home"},

        // Families and billing.
        {"/families/:familyId", "/families/" + kKhumaloFamily, admins, Kind::Pushed, "familyDetailScreen", "/families"},
        {"/billing", "/billing", admins, Kind::Pushed, "billingHubScreen", "/admin"},
        {"/billing/families", "/billing/families", admins, Kind::Redirect, "familiesScreen", {}, "/families"},
        {"/billing/families/:familyId", "/billing/families/" + kKhumaloFamily, admins, Kind::Redirect,
         "familyDetailScreen", {}, "/families/" + kKhumaloFamily},
        {"/billing/templates", "/billing/templates", admins, Kind::Pushed, "feeTemplatesScreen", "/billing"},
        {"/billing/settings", "/billing/settings", admins, Kind::Pushed, "billingSettingsScreen", "/billing"},
        {"/billing/invoices", "/billing/invoices", admins, Kind::Pushed, "invoicesScreen", "/billing"},
        // Opened from its tile, with the record the list holds: by its location
        // alone the invoice never loads.
        {"/billing/invoices/:id", "/billing/invoices/" + kAmahleTuition, admins, Kind::Pushed, "invoiceDetailScreen",
         "/billing/invoices", {}, {}, "invoice_" + kAmahleTuition},
        {"/billing/overdue", "/billing/overdue", admins, Kind::Pushed, "overdueScreen", "/billing"},
        {"/billing/generate", "/billing/generate", admins, Kind::Pushed, "generateInvoicesScreen", "/billing"},

        // Administration.
        {"/add-child", "/add-child", admins, Kind::Pushed, "addChildScreen", "/admin/children"},
        {"/admin/staff", "/admin/staff", admins, Kind::Pushed, "staffInviteScreen", "/admin"},
        {"/admin/children", "/admin/children", admins, Kind::Pushed, "manageChildrenScreen", "/admin"},
        {"/admin/invite-codes", "/admin/invite-codes", admins, Kind::Pushed, "inviteCodesScreen", "/admin"},
        {"/admin/audit", "/admin/audit", admins, Kind::Pushed, "auditLogScreen", "/admin"},
        {"/admin/school-settings", "/admin/school-settings", admins, Kind::Pushed, "schoolSettingsScreen", "/admin"},
        {"/admin/classes", "/admin/classes", admins, Kind::Pushed, "manageClassesScreen", "/admin"},
        {"/admin/classes/:classId", "/admin/classes/" + kButterflies, admins, Kind::Pushed, "classDetailScreen",
         "/admin/classes"},
    };
    return table;
}

// Every path of the app's route table, child routes joined to their parents.
inline void collectPaths(const kestrin::Route &route, const QString &parent, QStringList &out) {
    QString path = route.path;
    if (!path.startsWith(u'/'))
        path = (parent.endsWith(u'/') ? parent : parent + u'/') + path;
    out << path;
    for (const kestrin::Route &child : route.routes)
        collectPaths(child, path, out);
}

inline QStringList routePaths() {
    QStringList out;
    for (const kestrin::RouteEntry &entry : kestrin::appRoutes()) {
        if (entry.route)
            collectPaths(*entry.route, QString(), out);
        if (entry.shell)
            for (const kestrin::ShellBranch &branch : entry.shell->branches)
                for (const kestrin::Route &route : branch.routes)
                    collectPaths(route, QString(), out);
    }
    return out;
}

// The rows name exactly the routes of the table.
inline void checkEveryRouteHasARow() {
    QStringList inTable = routePaths();
    inTable.removeDuplicates();
    inTable.sort();
    QStringList inRows;
    for (const Row &row : rows())
        inRows << row.pattern;
    inRows.removeDuplicates();
    inRows.sort();
    const QSet<QString> table(inTable.begin(), inTable.end());
    const QSet<QString> named(inRows.begin(), inRows.end());
    QStringList missing = (table - named).values();
    QStringList unknown = (named - table).values();
    missing.sort();
    unknown.sort();
    QVERIFY2(missing.isEmpty(), qPrintable("routes without a row: " + missing.join(u", ")));
    QVERIFY2(unknown.isEmpty(), qPrintable("rows of no route: " + unknown.join(u", ")));
}

// The data rows: every row for every one of `people` who reaches it, in both languages.
inline void addRows(const QList<Who> &people) {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("who");
    QTest::addColumn<QString>("language");
    for (const char *language : {"en", "af"})
        for (Who who : people)
            for (int i = 0; i < rows().size(); ++i)
                if (rows().at(i).who.contains(who))
                    QTest::addRow("%s %s %s", whoName(who), language, qPrintable(rows().at(i).location))
                        << i << int(who) << QString::fromLatin1(language);
}

// One signed-in app per user and language, kept across the rows.
class Session {
public:
    ScreenHarness *open(Who who, const QString &language) {
        if (m_harness && m_who == who && m_language == language)
            return m_harness.get();
        m_harness.reset();
        ScreenOptions options;
        options.language = language;
        ScreenHarness::keepAppDebugLines();
        m_harness = std::make_unique<ScreenHarness>(options);
        m_who = who;
        m_language = language;
        const bool ok = signInAs(*m_harness, who);
        if (!ok)
            m_harness.reset();
        return m_harness.get();
    }
    void close() { m_harness.reset(); }

private:
    std::unique_ptr<ScreenHarness> m_harness;
    Who m_who = Who::SignedOut;
    QString m_language;
};

// Something on the page still stands for content on its way: a shimmer, a
// spinning indicator, an item named as a loading state, content being made.
inline QString loadingItem(QQuickItem *page) {
    if (!page)
        return QStringLiteral("no page");
    QList<QQuickItem *> todo{page};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeFirst();
        // Content still being made in the background (hidden till then).
        if (item->inherits("QQuickLoader") && item->property("status").toInt() == 2)
            return QStringLiteral("%1 being made").arg(item->objectName());
        if (!item->isVisible())
            continue;
        const QByteArray type = item->metaObject()->className();
        if (type.startsWith("ShimmerCard") || type.startsWith("ShimmerList") ||
            item->objectName().endsWith(QLatin1String("Loading")) ||
            (item->inherits("QQuickBusyIndicator") && item->property("running").toBool()))
            return QString::fromLatin1(type) + u' ' + item->objectName();
        todo << item->childItems();
    }
    return {};
}

// An error state shown on the page (the screens name them "…Error").
inline QString errorItem(QQuickItem *page) {
    QList<QQuickItem *> todo{page};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeFirst();
        if (!item || !item->isVisible())
            continue;
        if (item->objectName().endsWith(QLatin1String("Error")))
            return QStringLiteral("%1 %2 [%3]")
                .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(),
                     item->property("text").toString());
        if (QByteArray(item->metaObject()->className()).startsWith("RouterErrorPage"))
            return QStringLiteral("the router's error page");
        todo << item->childItems();
    }
    return {};
}

// The screen named is on top, its content has come, and no error shows.
inline bool screenShown(ScreenHarness &h, const QString &screen, QString &why) {
    if (!QTest::qWaitFor([&] {
            QQuickItem *page = h.currentPage();
            return page && page->objectName() == screen && page->isVisible();
        }, kestrin::test::kPatienceMs)) {
        QQuickItem *page = h.currentPage();
        why = QStringLiteral("%1 is not shown (on top: %2 %3)")
                  .arg(screen, page ? QString::fromLatin1(page->metaObject()->className()) : QStringLiteral("nothing"),
                       page ? page->objectName() : QString());
        return false;
    }
    QString loading;
    if (!QTest::qWaitFor([&] { return (loading = loadingItem(h.currentPage())).isEmpty(); },
                         kestrin::test::kPatienceMs)) {
        why = QStringLiteral("%1 is still loading: %2").arg(screen, loading);
        return false;
    }
    h.settle(50);
    const QString error = errorItem(h.currentPage());
    if (!error.isEmpty()) {
        why = QStringLiteral("%1 shows an error: %2\nlast lines written:\n%3")
                  .arg(screen, error, ScreenHarness::recentLog().join(u'\n'));
        return false;
    }
    return true;
}

// Nothing was written since the row before was checked (while the app went
// from one screen to the next, or signed in): a warning is never let go
// unseen between rows.
inline void checkSinceLastRow(ScreenHarness &h) {
    const QStringList since = h.unexpectedWarnings();
    h.clearWarnings();
    QVERIFY2(since.isEmpty(), qPrintable("written before this row opened:\n" + since.join(u'\n')));
}

// Opens one data row with the session's app.
inline void openRow(Session &session) {
    QFETCH(int, row);
    QFETCH(int, who);
    QFETCH(QString, language);
    const Row &r = rows().at(row);
    ScreenHarness *h = session.open(Who(who), language);
    QVERIFY2(h, "could not sign in");
    QString why;

    switch (r.kind) {
    case Kind::Branch:
    case Kind::Root:
        checkSinceLastRow(*h);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(h->go(r.location), qPrintable("went to " + h->location()));
        QVERIFY2(screenShown(*h, r.screen, why), qPrintable(why));
        break;
    case Kind::Redirect:
        checkSinceLastRow(*h);
        if (QTest::currentTestFailed())
            return;
        h->router()->go(r.location);
        KESTRIN_TRY_COMPARE(h->location(), r.lands);
        QVERIFY2(screenShown(*h, r.screen, why), qPrintable(why));
        break;
    case Kind::Pushed: {
        // Rows opened from one place follow each other: back has brought the app there.
        if (h->location() != r.from)
            QVERIFY2(h->go(r.from), qPrintable("went to " + h->location() + " instead of " + r.from));
        QVERIFY(QTest::qWaitFor([&] { return h->currentPage() != nullptr; }, kestrin::test::kPatienceMs));
        const QString fromScreen = h->currentPage()->objectName();
        checkSinceLastRow(*h);
        if (QTest::currentTestFailed())
            return;
        if (r.tap.isEmpty()) {
            QVERIFY2(h->push(r.location, r.extra), qPrintable("went to " + h->location()));
        } else {
            QVERIFY2(
                QTest::qWaitFor([&] { return loadingItem(h->currentPage()).isEmpty(); }, kestrin::test::kPatienceMs),
                qPrintable(r.from + " is still loading"));
            QQuickItem *tap = h->scrollTo(r.tap);
            if (!tap) {
                QStringList named;
                for (QQuickItem *i : h->findAll(r.tap))
                    named << i->objectName();
                QList<QQuickItem *> todo{h->currentPage()};
                while (!todo.isEmpty()) {
                    QQuickItem *i = todo.takeFirst();
                    if (i->objectName().startsWith(r.tap.left(6)))
                        named << i->objectName();
                    todo << i->childItems();
                }
                QFAIL(qPrintable("no " + r.tap + " to tap; like it: " + named.join(u' ')));
            }
            QVERIFY(h->click(tap));
            KESTRIN_TRY_COMPARE(h->location(), r.location);
        }
        QVERIFY2(screenShown(*h, r.screen, why), qPrintable(why));
        QVERIFY2(h->back(), "no way back");
        KESTRIN_TRY_COMPARE(h->location(), r.from);
        KESTRIN_TRY_COMPARE(h->currentPage()->objectName(), fromScreen);
        break;
    }
    }
    // The page gone back from is destroyed once its exit has run.
    h->settle(100);
    QVERIFY2(h->unexpectedWarnings().isEmpty(), qPrintable(h->unexpectedWarnings().join(u'\n')));
    h->clearWarnings();
}

} // namespace route_table
