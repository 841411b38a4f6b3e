// The app's route table: every route's screen exists in its QML module or is
// listed as pending (never both), the arguments each route takes from the
// location, the sign-in redirect for every kind of user, and the view that
// makes the pages from their module and type.
#include "qml_test_environment.h"
#include "test_waits.h"

#include "core/router/screen_components.h"
#include "data/models/kestrin_role.h"
#include "features/auth/auth_routes.h"
#include "features/gallery/gallery_routes.h"
#include "features/shell/app_routes.h"

#include <QQuickItem>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// One built page along with the full pattern of the route it came from, so that a failure can say
// which route named the screen. The shell's own page has no path and carries the text "(shell)"
// instead.
struct BuiltPage {
    QString pattern;
    Page page;
};

// Builds the page of every route of `table` (and of the shell), with each
// path parameter set, as the router would for a matching location.
QList<BuiltPage> everyPage(const std::vector<RouteEntry> &table) {
    QList<BuiltPage> out;
    // A std::function rather than auto, because the lambda calls itself for child routes and so
    // has to capture itself by reference.
    std::function<void(const Route &, const QString &)> visit = [&](const Route &route, const QString &parent) {
        // A child path is relative to its parent unless it starts with a slash: parent "/a" and
        // child "b" give "/a/b", while a child "/c" stays "/c".
        const QString pattern = route.path.startsWith('/') || parent.isEmpty() ? route.path : parent + '/' + route.path;
        QHash<QString, QString> params;
        QStringList segments;
        for (const QString &seg : pattern.split('/', Qt::SkipEmptyParts)) {
            // Each parameter gets a value made from its own name. A pattern "/child/:childId"
            // gives childId the value "childId-1" and the location "/child/childId-1", so
            // parameters and location agree as they would after a real match.
            if (seg.startsWith(':')) {
                params.insert(seg.mid(1), seg.mid(1) + "-1");
                segments << seg.mid(1) + "-1";
            } else {
                segments << seg;
            }
        }
        const QString location = '/' + segments.join('/');
        // A route without a builder makes no page of its own, but its children are still visited
        // below.
        if (route.builder)
            out << BuiltPage{pattern, route.builder(RouterState(location, location, pattern, params, {}, {}))};
        for (const Route &child : route.routes)
            visit(child, pattern);
    };
    for (const RouteEntry &entry : table) {
        if (entry.route)
            visit(*entry.route, {});
        // The shell adds its own frame page as well as those of its branches. Branch routes start
        // with an empty parent, so their paths are taken as they stand.
        if (entry.shell) {
            out << BuiltPage{QStringLiteral("(shell)"), entry.shell->builder(RouterState())};
            for (const ShellBranch &b : entry.shell->branches)
                for (const Route &r : b.routes)
                    visit(r, {});
        }
    }
    return out;
}

// Module and type must both match, so a screen of the same type name in another module is not
// taken for a pending one.
bool isPending(const Page &page) {
    for (const PendingScreen &p : pendingScreens())
        if (p.module == page.module && p.type == page.type)
            return true;
    return false;
}

// A signed-in state with one role, a signed-in user without roles, no user,
// loading, or a failed reload that still carries a teacher.
AsyncValue<MaybeUser> authState(const QString &who) {
    // Loading and "no user" are different states: the first has no answer yet, the second is an
    // answer with an empty optional. The redirect treats them differently, see redirects_data().
    if (who == "loading")
        return AsyncValue<MaybeUser>::loading();
    if (who == "no user")
        return AsyncValue<MaybeUser>::data(std::nullopt);
    AppUser user;
    // The error keeps the earlier teacher through withPrevious, so the state holds a failure and a
    // user at once. The redirect table expects it to behave like a signed-in teacher, not to fall
    // back to the login page.
    if (who == "failed reload, teacher") {
        UserSchoolRole role;
        role.role = KestrinRole::Teacher;
        user.roles << role;
        return AsyncValue<MaybeUser>::error(std::make_exception_ptr(std::runtime_error("offline")))
            .withPrevious(AsyncValue<MaybeUser>::data(MaybeUser(user)));
    }
    // "no role" skips this block and leaves the user with an empty role list. Other names reach
    // kestrinRoleFromString as they are, so they must be spelled as that function expects.
    if (who != "no role") {
        UserSchoolRole role;
        role.role = kestrinRoleFromString(who);
        user.roles << role;
    }
    return AsyncValue<MaybeUser>::data(MaybeUser(user));
}

// Options for a router over the app's real routes, with the sign-in state fixed for its whole
// life. The tests change who is signed in by building another router.
RouterOptions appOptions(AsyncValue<MaybeUser> state, QString initial = QStringLiteral("/splash")) {
    RouterOptions o;
    o.routes = appRoutes();
    o.initialLocation = std::move(initial);
    // The state is captured by value because the router calls this function long after
    // appOptions() has returned.
    o.redirect = [state](const RouterState &s) { return signInRedirect(state, s.matchedLocation()); };
    return o;
}

// The page a location shows (the shell's branch page when it is inside the shell).
const PageEntry *shownPage(const Router &r) {
    const PageStack *s = r.stack();
    // With the shell on top, the outer stack only holds the shell's entry; the visible page is on
    // top of the current branch's own stack. A page pushed over the shell is found on the outer
    // stack directly.
    if (s->top() && s->top()->isShell)
        s = r.shell()->branchStack(r.shell()->currentIndex());
    return s->top();
}

} // namespace

// The first tests check the table from featureRoutes() against the QML modules, without a router.
// The later ones run a Router over appRoutes(), where a pending screen is replaced by the
// coming-soon page. Qt Test pairs each function with its _data function by name and runs it once
// per row, building a fresh router each time.
class TestAppRoutes : public QObject {
    Q_OBJECT

private slots:
    // --- every screen is there or listed as to come --------------------------

    void everyRouteShowsAScreenOrIsPending() {
        QmlTestEnvironment env;
        // Declared after env and therefore destroyed before it, so the engine given to
        // makeScreenComponent() outlives this owner.
        QObject owner;
        // Faults are collected and reported together at the end, so one run lists every route that
        // needs attention instead of stopping at the first.
        QStringList faults;
        const QList<BuiltPage> pages = everyPage(featureRoutes());
        // A lower bound, so that an empty or badly cut table cannot pass just because the loop has
        // nothing to check.
        QVERIFY(pages.size() >= 30);
        for (const BuiltPage &b : pages) {
            QQmlComponent *c = makeScreenComponent(env.engine(), b.page.module, b.page.type, &owner);
            // The pointer is tested first because makeScreenComponent() can return null, as
            // missingScreenIsCaught() shows. Readiness is read at once, without waiting for a
            // compile.
            const bool exists = c && c->isReady();
            // Two of the four combinations are faults: a screen that exists and is pending, and
            // one that neither exists nor is pending. When a pending screen gets its QML file, its
            // entry has to leave the list in the same change.
            if (exists && isPending(b.page))
                faults << QStringLiteral("%1: %2 %3 exists, yet is listed as pending")
                              .arg(b.pattern, b.page.module, b.page.type);
            if (!exists && !isPending(b.page))
                faults << QStringLiteral("%1: %2 %3 does not exist: %4")
                              .arg(b.pattern, b.page.module, b.page.type, c ? c->errorString() : QString());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The list holds only screens that are still to come and that a route names.
    void pendingListIsHonest() {
        QmlTestEnvironment env;
        QObject owner;
        const QList<BuiltPage> pages = everyPage(featureRoutes());
        QStringList keys;
        for (const PendingScreen &p : pendingScreens()) {
            const QString key = p.module + ' ' + p.type;
            // Checked before the key is added, otherwise each entry would find itself and count as
            // a duplicate.
            QVERIFY2(!keys.contains(key), qPrintable(key + " is listed twice"));
            keys << key;
            // The title is what the coming-soon page shows for this screen, so it may not be
            // empty.
            QVERIFY2(QString::fromUtf8(p.title).size() > 0, qPrintable(key));
            QQmlComponent *c = makeScreenComponent(env.engine(), p.module, p.type, &owner);
            // A null component fails here too: a pending entry must have a well-formed module and
            // type, even though its screen does not load yet.
            QVERIFY2(c && !c->isReady(), qPrintable(key + " exists: take it off the pending list"));
            // An entry whose route has been removed or renamed is caught here, since no built page
            // carries its module and type any longer.
            const bool named = std::any_of(pages.cbegin(), pages.cend(), [&](const BuiltPage &b) {
                return b.page.module == p.module && b.page.type == p.type;
            });
            QVERIFY2(named, qPrintable(key + " is named by no route"));
        }
    }

    // The check itself: a route naming a screen that is nowhere is caught.
    void missingScreenIsCaught() {
        QmlTestEnvironment env;
        QObject owner;
        // A real module with an unknown type. The result is a component in error whose text names
        // the type, and that text is what makes the failure in everyRouteShowsAScreenOrIsPending()
        // readable.
        QQmlComponent *c = makeScreenComponent(env.engine(), "Kestrin.Features.Auth", "NoSuchScreen", &owner);
        QVERIFY(c && !c->isReady());
        QVERIFY(c->errorString().contains("NoSuchScreen"));
        // The reverse case: the type name is one that exists elsewhere, but the module does not.
        c = makeScreenComponent(env.engine(), "Kestrin.Features.Nowhere", "LoginScreen", &owner);
        QVERIFY(c && !c->isReady());
        // Text that is more than a plain module or type name gives null, not a component in error.
        // Here a line break or braces would otherwise bring extra QML into the document.
        QVERIFY(!makeScreenComponent(env.engine(), "Kestrin.App\nItem {}", "X", &owner));
        QVERIFY(!makeScreenComponent(env.engine(), "Kestrin.App", "x {}", &owner));
    }

    // A page compiled ahead on the loader thread is made as any other: asked
    // for while that compile is still under way, it is that compile's
    // component, ready once it ends; a document that is not there costs
    // nothing, and its page still fails by name.
    void preparedPages() {
        QmlTestEnvironment env;
        ScreenComponents components;
        // An object made in C++ has no QML context, and qmlEngine() returns null for it until one
        // is set. This therefore comes before the first prepare().
        QQmlEngine::setContextForObject(&components, env.engine().rootContext());
        const QUrl login(QStringLiteral("qrc:/Kestrin/Features/Auth/LoginScreen.qml"));
        components.prepare(login);
        // A repeated address, one with no document behind it and an empty one must all be accepted
        // without disturbing the login page's compile.
        components.prepare(login);
        components.prepare(QUrl(QStringLiteral("qrc:/Kestrin/Features/Auth/NoSuchScreen.qml")));
        components.prepare(QUrl());
        // Asked for straight after prepare(), with no turn of the event loop between, so the
        // compile may still be running. That is why readiness is awaited below rather than checked
        // once.
        QQmlComponent *c = components.component(QStringLiteral("Kestrin.Features.Auth"), QStringLiteral("LoginScreen"));
        QVERIFY(c);
        KESTRIN_TRY_VERIFY2(c->isReady(), qPrintable(c->errorString()));
        // The same pointer comes back, so a second request neither compiles again nor replaces the
        // component already handed out.
        QCOMPARE(components.component(QStringLiteral("Kestrin.Features.Auth"), QStringLiteral("LoginScreen")), c);
        QQmlComponent *missing = components.component(QStringLiteral("Kestrin.Features.Auth"), QStringLiteral("NoSuchScreen"));
        QVERIFY(missing && !missing->isReady());
        QVERIFY(missing->errorString().contains("NoSuchScreen"));
        QTest::qWait(50); // the failed compile ends quietly
    }

    // --- arguments from the location -----------------------------------------

    void routes_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QVariant>("extra");
        // The location after all redirects and without the query, which may differ from the one
        // asked for. The args column is the complete property map the page should get.
        QTest::addColumn<QString>("matched");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("args");
        const QVariant none;
        const QDateTime day(QDate(2026, 3, 2), QTime(8, 30));
        // The rows run as a signed-in headmaster, so the sign-in redirect turns the login page
        // into the dashboard.
        QTest::newRow("login") << "/login" << none << "/home" << "DashboardScreen" << QVariantMap{};
        QTest::newRow("family detail") << "/families/f1" << none << "/families/f1" << "FamilyDetailScreen"
                                       << QVariantMap{{"familyId", "f1"}};
        // The billing addresses of families are forwarded: the matched location is the target, and
        // the id survives in "/billing/families/f2" becoming "/families/f2".
        QTest::newRow("billing families") << "/billing/families" << none << "/families" << "FamiliesScreen"
                                          << QVariantMap{};
        QTest::newRow("billing family") << "/billing/families/f2" << none << "/families/f2" << "FamilyDetailScreen"
                                        << QVariantMap{{"familyId", "f2"}};
        QTest::newRow("billing hub") << "/billing" << none << "/billing" << "BillingHubScreen" << QVariantMap{};
        QTest::newRow("invoice, record") << "/billing/invoices/i1" << QVariant(QVariantMap{{"id", "i1"}})
                                         << "/billing/invoices/i1" << "InvoiceDetailScreen"
                                         << QVariantMap{{"invoiceId", "i1"}, {"initial", QVariantMap{{"id", "i1"}}}};
        // An extra of the wrong type is dropped, but the key "initial" stays with an invalid
        // QVariant. The maps are compared whole, so leaving the key out would fail.
        QTest::newRow("invoice, wrong extra") << "/billing/invoices/i1" << QVariant(7) << "/billing/invoices/i1"
                                              << "InvoiceDetailScreen"
                                              << QVariantMap{{"invoiceId", "i1"}, {"initial", QVariant()}};
        QTest::newRow("child") << "/child/c1" << none << "/child/c1" << "ChildProfileScreen"
                               << QVariantMap{{"childId", "c1"}};
        // The daily log takes its extra in two shapes: a bare date and time, as here, or a map as
        // in the next rows. Whatever is not given is still passed as an invalid value.
        QTest::newRow("daily log, day") << "/daily-log/k1" << QVariant(day) << "/daily-log/k1" << "DailyLogScreen"
                                        << QVariantMap{{"classId", "k1"}, {"day", day}, {"childId", QVariant()}};
        QTest::newRow("daily log, child only") << "/daily-log/k1" << QVariant(QVariantMap{{"childId", "c2"}})
                                               << "/daily-log/k1" << "DailyLogScreen"
                                               << QVariantMap{{"classId", "k1"}, {"day", QVariant()}, {"childId", "c2"}};
        // Values are not converted: a date written as text and a number for the child are both
        // ignored, though the map itself is accepted.
        QTest::newRow("daily log, wrong types") << "/daily-log/k1"
                                                << QVariant(QVariantMap{{"date", "2026-03-02"}, {"childId", 4}})
                                                << "/daily-log/k1" << "DailyLogScreen"
                                                << QVariantMap{{"classId", "k1"}, {"day", QVariant()}, {"childId", QVariant()}};
        QTest::newRow("weekly content") << "/weekly-content/k1" << none << "/weekly-content/k1" << "WeeklyContentScreen"
                                        << QVariantMap{{"classId", "k1"}};
        // Without a text extra the name falls back to "Child", and the number in the next row is
        // not turned into "3".
        QTest::newRow("child incidents, no name") << "/child/c1/incidents" << none << "/child/c1/incidents"
                                                  << "ChildIncidentsScreen" << QVariantMap{{"childId", "c1"}, {"childName", "Child"}};
        QTest::newRow("child incidents, number") << "/child/c1/incidents" << QVariant(3) << "/child/c1/incidents"
                                                 << "ChildIncidentsScreen" << QVariantMap{{"childId", "c1"}, {"childName", "Child"}};
        QTest::newRow("incident, query") << "/incident/new?childId=c9" << none << "/incident/new"
                                         << "IncidentReportScreen" << QVariantMap{{"childId", "c9"}};
        // A missing query value gives the key with an invalid value here, whereas "upload, no
        // class" below expects no key at all. The two routes differ on this point.
        QTest::newRow("incident, no query") << "/incident/new" << none << "/incident/new" << "IncidentReportScreen"
                                            << QVariantMap{{"childId", QVariant()}};
        // A query key that is present but empty arrives as an empty string, which is not equal to
        // the invalid value used for a missing one.
        QTest::newRow("add child, empty query") << "/add-child?classId=" << none << "/add-child" << "AddChildScreen"
                                                << QVariantMap{{"classId", ""}};
        QTest::newRow("photos over the shell") << "/photos/gallery" << none << "/photos/gallery"
                                               << "PhotoGalleryScreen" << QVariantMap{};
        QTest::newRow("upload, no class") << "/photos/upload" << none << "/photos/upload"
                                          << "PhotoUploadScreen" << QVariantMap{};
        QTest::newRow("upload, class") << "/photos/upload?classId=k3" << none << "/photos/upload"
                                       << "PhotoUploadScreen" << QVariantMap{{"classId", "k3"}};
        QTest::newRow("audit log") << "/admin/audit" << none << "/admin/audit" << "AuditLogScreen" << QVariantMap{};
        // The defaults when no usable extra comes along; the next row shows that a list in place
        // of the expected extra leads to the same ones.
        QTest::newRow("thread, no extra") << "/messages/thread/t1" << none << "/messages/thread/t1" << "ThreadScreen"
                                          << QVariantMap{{"threadId", "t1"}, {"subject", "Message"}, {"isClosed", false}};
        QTest::newRow("thread, list extra") << "/messages/thread/t1" << QVariant(QVariantList{1})
                                            << "/messages/thread/t1" << "ThreadScreen"
                                            << QVariantMap{{"threadId", "t1"}, {"subject", "Message"}, {"isClosed", false}};
        QTest::newRow("class in branch, true") << "/classes/k1" << QVariant(true) << "/classes/k1"
                                               << "ClassDetailScreen" << QVariantMap{{"classId", "k1"}, {"showBack", true}};
        // Only a real bool counts. QVariant's own conversion would read the text "true" as true,
        // so the route has to check the type first.
        QTest::newRow("class in branch, text") << "/classes/k1" << QVariant("true") << "/classes/k1"
                                               << "ClassDetailScreen" << QVariantMap{{"classId", "k1"}, {"showBack", false}};
        // The same screen as the branch route, but here the back button is on without any extra.
        QTest::newRow("admin class") << "/admin/classes/k1" << none << "/admin/classes/k1" << "ClassDetailScreen"
                                     << QVariantMap{{"classId", "k1"}, {"showBack", true}};
        QTest::newRow("gallery branch") << "/gallery" << none << "/gallery" << "PhotoGalleryScreen" << QVariantMap{};
        // An unknown path keeps its location and shows the router's error page; no redirect takes
        // the user elsewhere.
        QTest::newRow("unknown path") << "/nowhere" << none << "/nowhere" << "RouterErrorPage" << QVariantMap{};
    }
    void routes() {
        QFETCH(QString, location);
        QFETCH(QVariant, extra);
        QFETCH(QString, matched);
        QFETCH(QString, screen);
        QFETCH(QVariantMap, args);
        // The router starts at "/splash" and is then sent to the row's location, so each row is a
        // move within a running router.
        Router r(appOptions(authState("headmaster")));
        r.go(location, extra);
        QCOMPARE(r.state().matchedLocation(), matched);
        const PageEntry *page = shownPage(r);
        QVERIFY(page);
        // The error page is checked by type alone; its properties are not compared.
        if (screen == "RouterErrorPage") {
            QCOMPARE(page->page.type, screen);
            return;
        }
        // A screen still to come stands as the coming-soon page titled for it, with its arguments.
        const auto pending = std::find_if(pendingScreens().cbegin(), pendingScreens().cend(),
                                          [&](const PendingScreen &p) { return p.type == screen; });
        // The search and this test call pendingScreens() separately, so it must hand out the same
        // container each time; iterators of two copies could not be compared. The search is by
        // type only, unlike isPending().
        if (pending != pendingScreens().cend()) {
            QCOMPARE(page->page.module, QStringLiteral("Kestrin.App"));
            QCOMPARE(page->page.type, QStringLiteral("ComingSoonScreen"));
            QCOMPARE(page->page.properties.value("title").toString(), QString::fromUtf8(pending->title));
            // The arguments meant for the real screen are nested under "arguments", so a route's
            // parameters are tested before its screen is there.
            QCOMPARE(page->page.properties.value("arguments").toMap(), args);
        } else {
            QCOMPARE(page->page.type, screen);
            // Whole maps are compared, so a property too many fails just as a missing one does.
            QCOMPARE(page->page.properties, args);
        }
    }

    // --- the sign-in redirect, and nothing else ---------------------------------

    void redirects_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        // Ten kinds of user and eighteen locations make 180 rows. The six role names are expected
        // to give the same results, the admin locations included: this redirect asks whether a
        // user has a role, not which one.
        const QStringList people{"super_admin", "admin",   "headmaster", "teacher",  "temp_teacher",
                                 "parent",      "no role", "no user",    "loading", "failed reload, teacher"};
        const QStringList locations{"/splash",   "/login",      "/waiting",           "/home",
                                    "/admin/audit", "/admin",   "/admin/incidents",   "/admin/staff",
                                    "/billing",  "/billing/overdue", "/billing/families", "/billing/families/f1",
                                    "/families", "/families/f1", "/add-child",        "/classes/k1",
                                    "/messages/thread/t1", "/profile"};
        // The three rules, per kind of user; then the two forwards of routes 6 and 7.
        const auto forwarded = [](const QString &l) {
            if (l == "/billing/families")
                return QStringLiteral("/families");
            // Sections are counted from the empty text before the first slash, so in
            // "/billing/families/f1" section 3 is "f1" and the result is "/families/f1".
            if (l.startsWith("/billing/families/"))
                return QStringLiteral("/families/") + l.section('/', 3);
            return l;
        };
        for (const QString &who : people) {
            for (const QString &location : locations) {
                QString expected;
                // While loading, the sign-in redirect holds back: even "/splash" and "/login" stay
                // as they are, and only the route table's own forwards apply.
                if (who == "loading")
                    expected = forwarded(location);
                else if (who == "no user")
                    expected = QStringLiteral("/login");
                else if (who == "no role")
                    expected = QStringLiteral("/waiting");
                else if (location == "/splash" || location == "/login" || location == "/waiting")
                    expected = QStringLiteral("/home");
                else
                    expected = forwarded(location);
                // Both names go into the row's tag, which keeps it unique and lets a single
                // combination be run by itself.
                QTest::addRow("%s %s", qPrintable(who), qPrintable(location)) << who << location << expected;
            }
        }
    }
    void redirects() {
        QFETCH(QString, who);
        QFETCH(QString, location);
        QFETCH(QString, expected);
        // From a page reached before, as a tap in the app would.
        Router r(appOptions(authState(who), QStringLiteral("/profile")));
        r.go(location);
        QCOMPARE(r.state().matchedLocation(), expected);
        // Arriving at the right location is not enough; the router must not have recorded an error
        // on the way.
        QCOMPARE(r.state().error(), QString());
    }

    // The developers' gallery opens only when asked for, signed in or not.
    void componentGalleryGate_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("signIn"); // the sign-in redirect's answer; empty: none
        QTest::addColumn<QString>("expected"); // empty: no redirect
        // With the gallery on, its location gets no redirect at all, so the sign-in answer
        // "/login" is dropped.
        QTest::newRow("on, signed out") << true << kComponentGalleryPath << "/login" << "";
        QTest::newRow("on, signed in") << true << kComponentGalleryPath << "" << "";
        // With the gallery off, the sign-in answer comes first; only when there is none does the
        // gallery's location lead to "/home", as in the next row.
        QTest::newRow("off, signed out") << false << kComponentGalleryPath << "/login" << "/login";
        QTest::newRow("off, signed in") << false << kComponentGalleryPath << "" << "/home";
        QTest::newRow("other location untouched") << false << "/home" << "" << "";
    }
    void componentGalleryGate() {
        QFETCH(bool, enabled);
        QFETCH(QString, location);
        QFETCH(QString, signIn);
        QFETCH(QString, expected);
        // An empty text in the row stands for "no answer" and becomes nullopt, as the function
        // tells the two apart by the optional.
        const auto answer = componentGalleryRedirect(enabled, location,
                                                     signIn.isEmpty() ? std::nullopt : std::optional(signIn));
        QCOMPARE(answer.value_or(QString()), expected);
        // Independent of the row: either the command line flag or the second argument is enough to
        // ask for the gallery, and without both it stays closed.
        QVERIFY(componentGalleryRequested({QStringLiteral("app"), QStringLiteral("--component-gallery")}, {}));
        QVERIFY(componentGalleryRequested({QStringLiteral("app")}, "1"));
        QVERIFY(!componentGalleryRequested({QStringLiteral("app")}, {}));
    }

    // --- pages made from module and type ----------------------------------------

    void routerViewMakesPagesByModuleAndType() {
        QmlTestEnvironment env;
        // A small table of two routes and no redirect, so that only the view's making of pages is
        // under test.
        RouterOptions o;
        o.initialLocation = QStringLiteral("/soon");
        o.routes.emplace_back(Route::page(QStringLiteral("/soon"), [](const RouterState &) {
            return Page{QStringLiteral("Kestrin.App"), QStringLiteral("ComingSoonScreen"),
                        {{QStringLiteral("title"), QStringLiteral("Soon")}}};
        }));
        o.routes.emplace_back(Route::screen(QStringLiteral("/missing"), QStringLiteral("Kestrin.Features.Nowhere"),
                                            QStringLiteral("MissingScreen")));
        Router router(std::move(o));
        QObject *view = env.create(QUrl(QStringLiteral("qrc:/Kestrin/App/core/router/RouterView.qml")),
                                   {{QStringLiteral("pageStack"), QVariant::fromValue<QObject *>(router.stack())}});
        QVERIFY(view);
        env.settle(50);
        // Read afresh on each call, because the view's current item changes when a page is pushed.
        auto current = [view] { return view->property("currentItem").value<QQuickItem *>(); };
        QVERIFY(current());
        QCOMPARE(current()->objectName(), QStringLiteral("comingSoonScreen"));
        QCOMPARE(current()->property("title").toString(), QStringLiteral("Soon"));
        // The page description gave only a title, so the router property was set by the view
        // itself.
        QCOMPARE(current()->property("router").value<QObject *>(), &router);

        // A type that is nowhere: the error page, telling why.
        env.clearWarnings();
        // The push itself succeeds, since the route exists; the failure only comes when the view
        // tries to make the page.
        router.push(QStringLiteral("/missing"));
        // A longer wait than for the first page, leaving time for the failed load and the change
        // of page.
        env.settle(400);
        QVERIFY(current());
        QVERIFY2(current()->property("error").toString().contains("Kestrin.Features.Nowhere"),
                 qPrintable(current()->property("error").toString()));
    }
};

// The class is declared in this source file, so the moc output has to be included after it for its
// Q_OBJECT code to be built.
QTEST_MAIN(TestAppRoutes)
#include "tst_app_routes.moc"
