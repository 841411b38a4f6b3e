/*
 * Checks a router from URL-like locations to stacks of pages, without drawing anything. Helpers
 * build one route table, and each test makes its own router from it, navigates, then compares page
 * types, page properties and the reported location. A location passes through redirects and route
 * matching to a page builder, whose page lands on the root stack or, for locations in the shell,
 * on the stack of one branch. Tests that look at a shell location therefore read the branch's
 * stack, because the root stack shows only the shell page. Failures such as no match, a throwing
 * builder or endless redirects are expected to end on an error page.
 */
#include "core/router/router.h"
#include "test_waits.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrin;

namespace {

// Pages built by the table carry this module, while the router's own error page carries
// "Kestrin.App", so a test can tell the two apart.
const QString kModule = QStringLiteral("Test.Screens");

// The type of the page on top of a stack.
QString topComponent(const PageStack *s) { return s && s->top() ? s->top()->page.type : QString(); }

// Lists page types from the bottom of the stack to the top, so the last entry is the page on show.
// Unlike topComponent, it needs a stack that is not null.
QStringList components(const PageStack *s) {
    QStringList out;
    for (const auto &e : s->entries())
        out << e.page.type;
    return out;
}

Page withArgs(const char *name, QVariantMap args) { return Page{kModule, QString::fromLatin1(name), std::move(args)}; }

// Makes a route whose page is fixed and has no properties. Children give paths relative to this
// one and are stacked above its page.
Route screen(const char *path, const char *name, std::vector<Route> children = {}) {
    return Route::screen(QString::fromLatin1(path), kModule, QString::fromLatin1(name), std::move(children));
}

// A table shaped like the app's: plain routes, nested routes, redirect-only
// routes, extras of several kinds and a shell of three branches.
std::vector<RouteEntry> table() {
    // Order is part of the test: "/child/:childId" stands before "/child/:childId/incidents", so a
    // router that took the first matching prefix would show the wrong page.
    std::vector<RouteEntry> t;
    t.emplace_back(screen("/splash", "Splash"));
    t.emplace_back(screen("/login", "Login"));
    t.emplace_back(Route::page("/families/:familyId", [](const RouterState &s) {
        return withArgs("FamilyDetail", {{"familyId", s.pathParameter("familyId")}});
    }));
    // A redirect-only route has no page of its own. Its target is matched afresh, here ending in
    // the shell's families branch although the route itself stands outside the shell.
    t.emplace_back(Route::redirectOnly("/billing/families", [](const RouterState &) { return QStringLiteral("/families"); }));
    t.emplace_back(Route::redirectOnly("/billing/families/:familyId", [](const RouterState &s) {
        return QStringLiteral("/families/") + s.pathParameter("familyId");
    }));
    t.emplace_back(Route::page("/child/:childId", [](const RouterState &s) {
        return withArgs("ChildProfile", {{"childId", s.pathParameter("childId")}});
    }));
    t.emplace_back(Route::page("/child/:childId/incidents", [](const RouterState &s) {
        return withArgs("ChildIncidents", {{"childId", s.pathParameter("childId")},
                                           {"childName", s.extraString().value_or("Child")}});
    }));
    // Two kinds of extra are accepted: a date-time by itself, or a map with "date" and "childId".
    // Whatever is absent or of another type stays an invalid QVariant, which the expected
    // arguments spell as QVariant().
    t.emplace_back(Route::page("/daily-log/:classId", [](const RouterState &s) {
        QVariant day, child;
        if (auto dt = s.extraDateTime()) {
            day = *dt;
        } else if (auto m = s.extraMap()) {
            if (auto d = RouterState::dateTimeIn(*m, "date"))
                day = *d;
            if (auto c = RouterState::stringIn(*m, "childId"))
                child = *c;
        }
        return withArgs("DailyLog", {{"classId", s.pathParameter("classId")}, {"day", day}, {"childId", child}});
    }));
    // Keeps a missing parameter apart from an empty one: no "childId" in the query gives an
    // invalid QVariant, while "?childId=" gives an empty string.
    t.emplace_back(Route::page("/incident/new", [](const RouterState &s) {
        const auto c = s.queryParameter("childId");
        return withArgs("IncidentReport", {{"childId", c ? QVariant(*c) : QVariant()}});
    }));
    // Any extra that is not a map becomes an empty map, so no extra, a list and a map with wrong
    // types all reach the same fallbacks, "Message" and false.
    t.emplace_back(Route::page("/messages/thread/:threadId", [](const RouterState &s) {
        const QVariantMap m = s.extraMap().value_or(QVariantMap{});
        return withArgs("Thread", {{"threadId", s.pathParameter("threadId")},
                                   {"subject", RouterState::stringIn(m, "subject").value_or("Message")},
                                   {"isClosed", RouterState::boolIn(m, "isClosed").value_or(false)}});
    }));
    // The child path has no leading slash and continues its parent's, so "/admin/classes/k1"
    // matches both and stacks ClassDetail on ManageClasses. Here showBack is fixed to true; the
    // shell's ClassDetail takes it from the extra instead.
    t.emplace_back(screen("/admin/classes", "ManageClasses",
                          {Route::page(":classId", [](const RouterState &s) {
                              return withArgs("ClassDetail", {{"classId", s.pathParameter("classId")},
                                                              {"showBack", true}});
                          })}));
    // Matches like any other route but fails while its page is being built, which exercises the
    // error page and the empty answer of firstPage.
    t.emplace_back(Route::page("/broken", [](const RouterState &) -> Page { throw std::runtime_error("cannot build"); }));

    // The order in which branches are added is their index: home 0, classes 1, profile 2, families
    // 3. Tests use those numbers directly, as in branchStack(1), so a new branch belongs at the
    // end or the numbers must change too.
    ShellRoute shell;
    shell.builder = [](const RouterState &) { return withArgs("Shell", {}); };
    shell.branches.push_back({"home", {screen("/home", "Dashboard")}, {}});
    shell.branches.push_back({"classes",
                              {screen("/classes", "ClassList",
                                      {Route::page(":classId", [](const RouterState &s) {
                                          return withArgs("ClassDetail", {{"classId", s.pathParameter("classId")},
                                                                          {"showBack", s.extraBool().value_or(false)}});
                                      })})},
                              {}});
    shell.branches.push_back({"profile", {screen("/profile", "Profile")}, {}});
    shell.branches.push_back({"families", {screen("/families", "Families")}, {}});
    t.emplace_back(std::move(shell));
    return t;
}

// Builds a fresh table on each call, so a test may add a redirect or a listenable to its options
// without touching another test's router.
RouterOptions options(QString initial = "/splash") {
    RouterOptions o;
    o.routes = table();
    o.initialLocation = std::move(initial);
    return o;
}

} // namespace

// Qt Test runs the private slots in turn, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class TestRouter : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a location, the matched location expected from it (redirects followed, query
    // and trailing slash dropped), the type of the page on show and its properties.
    void matchesLocations_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("matched");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QVariantMap>("args");
        QTest::newRow("plain") << "/login" << "/login" << "Login" << QVariantMap{};
        QTest::newRow("trailing slash") << "/login/" << "/login" << "Login" << QVariantMap{};
        QTest::newRow("parameter") << "/families/f-1" << "/families/f-1" << "FamilyDetail"
                                   << QVariantMap{{"familyId", "f-1"}};
        // The matched location keeps its encoding while the parameter given to the builder is
        // decoded: "a%20b" stays in the path and arrives as "a b".
        QTest::newRow("encoded parameter") << "/families/a%20b" << "/families/a%20b" << "FamilyDetail"
                                           << QVariantMap{{"familyId", "a b"}};
        QTest::newRow("longer path wins over prefix") << "/child/c1/incidents" << "/child/c1/incidents"
                                                      << "ChildIncidents"
                                                      << QVariantMap{{"childId", "c1"}, {"childName", "Child"}};
        QTest::newRow("route redirect") << "/billing/families" << "/families" << "Families" << QVariantMap{};
        QTest::newRow("route redirect with parameter") << "/billing/families/f9" << "/families/f9"
                                                       << "FamilyDetail" << QVariantMap{{"familyId", "f9"}};
        QTest::newRow("query present") << "/incident/new?childId=c7" << "/incident/new" << "IncidentReport"
                                       << QVariantMap{{"childId", "c7"}};
        QTest::newRow("query empty") << "/incident/new?childId=" << "/incident/new" << "IncidentReport"
                                     << QVariantMap{{"childId", ""}};
        QTest::newRow("query missing") << "/incident/new" << "/incident/new" << "IncidentReport"
                                       << QVariantMap{{"childId", QVariant()}};
        // The query has to be split before it is decoded. Decoding first would turn "%26" into "&"
        // and cut the value off after "a+b".
        QTest::newRow("query encoded") << "/incident/new?childId=a%2Bb%26c" << "/incident/new" << "IncidentReport"
                                       << QVariantMap{{"childId", "a+b&c"}};
        QTest::newRow("nested child") << "/admin/classes/k1" << "/admin/classes/k1" << "ClassDetail"
                                      << QVariantMap{{"classId", "k1"}, {"showBack", true}};
        // No extra comes with an initial location, so showBack falls back to false here.
        QTest::newRow("shell branch") << "/classes/k2" << "/classes/k2" << "ClassDetail"
                                      << QVariantMap{{"classId", "k2"}, {"showBack", false}};
    }
    void matchesLocations() {
        QFETCH(QString, location);
        QFETCH(QString, matched);
        QFETCH(QString, top);
        QFETCH(QVariantMap, args);
        Router r(options(location));
        QCOMPARE(r.state().matchedLocation(), matched);
        const PageStack *stack = r.stack();
        // For a location in the shell the root stack's top is only the shell page; the page that
        // was matched is on the current branch's stack.
        if (r.stack()->top()->isShell)
            stack = r.shell()->branchStack(r.shell()->currentIndex());
        QCOMPARE(topComponent(stack), top);
        QCOMPARE(stack->top()->page.properties, args);
    }

    // Going straight to a nested location also puts the parent's page beneath it, so there is
    // something to go back to, and after the pop the location is the parent's.
    void nestedRouteStacksParentUnderChild() {
        Router r(options("/admin/classes/k1"));
        QCOMPARE(components(r.stack()), (QStringList{"ManageClasses", "ClassDetail"}));
        QVERIFY(r.canPop());
        QVERIFY(r.pop());
        QCOMPARE(r.location(), QStringLiteral("/admin/classes"));
    }

    // Three ways to fail: nothing matches, a path stops before its required parameter ("/child"
    // without an id), and a route matches but its builder throws.
    void unknownLocationShowsTheErrorPage_data() {
        QTest::addColumn<QString>("location");
        QTest::newRow("no route") << "/nowhere";
        QTest::newRow("missing parameter") << "/child";
        QTest::newRow("builder throws") << "/broken";
    }
    // The router starts on a good page, so the failure comes from go alone. The error page takes
    // the place of Login rather than covering it, and the location stays the one asked for, not
    // the last that worked.
    void unknownLocationShowsTheErrorPage() {
        QFETCH(QString, location);
        Router r(options("/login"));
        r.go(location);
        QCOMPARE(r.stack()->count(), 1);
        QCOMPARE(r.stack()->top()->page.module, QStringLiteral("Kestrin.App"));
        QCOMPARE(r.stack()->top()->page.type, QStringLiteral("RouterErrorPage"));
        QVERIFY(!r.stack()->top()->page.properties.value("error").toString().isEmpty());
        QCOMPARE(r.location(), location);
    }

    // Extras of the wrong kind give the route's fallback, never a crash.
    void extrasAreReadByTypeOnly_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<QVariantMap>("args");
        const QDateTime day(QDate(2026, 3, 2), QTime(9, 0));
        QTest::newRow("incidents: text") << "/child/c1/incidents" << QVariant("Ayanda")
                                         << QVariantMap{{"childId", "c1"}, {"childName", "Ayanda"}};
        // A number is not turned into text: 42 gives the fallback "Child", not "42".
        QTest::newRow("incidents: number") << "/child/c1/incidents" << QVariant(42)
                                           << QVariantMap{{"childId", "c1"}, {"childName", "Child"}};
        QTest::newRow("thread: none") << "/messages/thread/t1" << QVariant()
                                      << QVariantMap{{"threadId", "t1"}, {"subject", "Message"}, {"isClosed", false}};
        QTest::newRow("thread: map") << "/messages/thread/t1"
                                     << QVariant(QVariantMap{{"subject", "Fees"}, {"isClosed", true}})
                                     << QVariantMap{{"threadId", "t1"}, {"subject", "Fees"}, {"isClosed", true}};
        QTest::newRow("thread: wrong types in map") << "/messages/thread/t1"
                                                    << QVariant(QVariantMap{{"subject", 3}, {"isClosed", "yes"}})
                                                    << QVariantMap{{"threadId", "t1"}, {"subject", "Message"}, {"isClosed", false}};
        QTest::newRow("thread: list") << "/messages/thread/t1" << QVariant(QVariantList{1, 2})
                                      << QVariantMap{{"threadId", "t1"}, {"subject", "Message"}, {"isClosed", false}};
        QTest::newRow("daily log: date-time") << "/daily-log/k1" << QVariant(day)
                                              << QVariantMap{{"classId", "k1"}, {"day", day}, {"childId", QVariant()}};
        QTest::newRow("daily log: map with child only") << "/daily-log/k1" << QVariant(QVariantMap{{"childId", "c3"}})
                                                        << QVariantMap{{"classId", "k1"}, {"day", QVariant()}, {"childId", "c3"}};
        // Both keys are present with the wrong type, text for the date and a number for the child,
        // and each is treated as missing rather than converted.
        QTest::newRow("daily log: date as text") << "/daily-log/k1"
                                                 << QVariant(QVariantMap{{"date", "2026-03-02"}, {"childId", 5}})
                                                 << QVariantMap{{"classId", "k1"}, {"day", QVariant()}, {"childId", QVariant()}};
        QTest::newRow("class: true") << "/classes/k1" << QVariant(true)
                                     << QVariantMap{{"classId", "k1"}, {"showBack", true}};
        // QVariant would convert both the text "true" and the number 1 to true if asked with
        // toBool. Only a real bool may count, so this row and the next expect false.
        QTest::newRow("class: text true") << "/classes/k1" << QVariant("true")
                                          << QVariantMap{{"classId", "k1"}, {"showBack", false}};
        QTest::newRow("class: 1") << "/classes/k1" << QVariant(1) << QVariantMap{{"classId", "k1"}, {"showBack", false}};
    }
    void extrasAreReadByTypeOnly() {
        QFETCH(QString, location);
        QFETCH(QVariant, extra);
        QFETCH(QVariantMap, args);
        // The initial location has no place for an extra in these options, so the router starts
        // elsewhere and the extra travels with go.
        Router r(options("/login"));
        r.go(location, extra);
        const PageStack *stack = r.stack()->top()->isShell ? r.shell()->branchStack(r.shell()->currentIndex()) : r.stack();
        QCOMPARE(stack->top()->page.properties, args);
    }

    // "/billing/families" first passes the global redirect, then its own route sends it to
    // "/families". The global redirect runs again there and gives "/login", and runs once more on
    // "/login", where it has no objection. That makes the three entries expected in seen.
    void globalRedirectRunsBeforeRouteRedirects() {
        QStringList seen;
        RouterOptions o = options("/login");
        o.redirect = [&](const RouterState &s) -> std::optional<QString> {
            seen << s.matchedLocation();
            if (s.matchedLocation() == "/families")
                return QStringLiteral("/login");
            return std::nullopt;
        };
        Router r(std::move(o));
        // Making the router already navigated to "/login" and ran the redirect, so that entry is
        // dropped before the navigation under test.
        seen.clear();
        r.go("/billing/families");
        // The global redirect saw the route's target too, and sent it on.
        QCOMPARE(seen, (QStringList{"/billing/families", "/families", "/login"}));
        QCOMPARE(r.location(), QStringLiteral("/login"));
    }

    // Two kinds of endless redirect. The loop goes from a to b and back to a, so a location
    // repeats; the chain goes to 1, 2, 3 and on without repeating, so only a limit on the number
    // of redirects can end it.
    void redirectLoopsEndOnTheErrorPage_data() {
        QTest::addColumn<bool>("loop");
        QTest::newRow("loop") << true;
        QTest::newRow("endless chain") << false;
    }
    void redirectLoopsEndOnTheErrorPage() {
        QFETCH(bool, loop);
        int n = 0;
        RouterOptions o = options("/login");
        o.redirect = [&, loop](const RouterState &s) -> std::optional<QString> {
            // Locations outside "/families" are let through, so the router can start on "/login"
            // normally.
            if (!s.matchedLocation().startsWith("/families"))
                return std::nullopt;
            return loop ? QStringLiteral("/families/%1").arg(s.pathParameter("familyId") == "a" ? "b" : "a")
                        : QStringLiteral("/families/%1").arg(++n);
        };
        Router r(std::move(o));
        r.go("/families/a");
        QCOMPARE(r.stack()->top()->page.type, QStringLiteral("RouterErrorPage"));
        // The text must name the right cause, which shows that the loop was recognised as a repeat
        // and not merely stopped by the limit.
        QVERIFY(r.stack()->top()->page.properties.value("error").toString().contains(loop ? "loop" : "too many"));
    }

    void refreshRerunsTheRedirectAndReplacesPlainPages() {
        bool signedIn = false;
        // The options keep a pointer to this notifier and the redirect refers to signedIn, so both
        // are declared before the router and outlive it.
        ChangeNotifier refresh;
        RouterOptions o = options("/login");
        o.refreshListenable = &refresh;
        o.redirect = [&](const RouterState &s) -> std::optional<QString> {
            if (!signedIn)
                return s.matchedLocation() == "/login" ? std::nullopt : std::optional<QString>("/login");
            return s.matchedLocation() == "/login" ? std::optional<QString>("/home") : std::nullopt;
        };
        Router r(std::move(o));
        r.go("/home");
        QCOMPARE(r.location(), QStringLiteral("/login"));
        // A page pushed without a location lies above Login while the router still reports
        // "/login". The later refresh has to deal with both pages.
        r.pushPage(kModule, "SignUp");
        QCOMPARE(components(r.stack()), (QStringList{"Login", "SignUp"}));
        QCOMPARE(r.location(), QStringLiteral("/login")); // a plain page keeps the location

        QSignalSpy changes(r.stack(), &PageStack::changed);
        refresh.notifyListeners(); // nothing changed: the redirect lets it be
        // Gives the event loop a turn, so that a rerun put off until after notifyListeners returns
        // is counted as well.
        QTest::qWait(10);
        QCOMPARE(changes.count(), 0);

        signedIn = true;
        refresh.notifyListeners();
        // The refresh may take effect after the call returns, so the test waits for the location.
        // Now that the redirect sends "/login" to "/home", Login and the plain page above it both
        // go, leaving the shell alone.
        QVERIFY(QTest::qWaitFor([&] { return r.location() == "/home"; }, kestrin::test::kPatienceMs));
        QCOMPARE(components(r.stack()), QStringList{"Shell"});
    }

    void shellKeepsEachBranchStack() {
        Router r(options("/home"));
        ShellNavigation *shell = r.shell();
        QVERIFY(shell);
        QCOMPARE(shell->currentIndex(), 0);
        QCOMPARE(shell->currentBranch(), QStringLiteral("home"));
        QCOMPARE(shell->branchIndex("classes"), 1);
        QCOMPARE(shell->branchIndex("nowhere"), -1);
        // Only the branch that is shown has a stack at first; others are built when they are first
        // needed.
        QVERIFY(!shell->isBranchBuilt(1));

        shell->goBranch("nowhere"); // no such branch: nothing happens
        QCOMPARE(r.location(), QStringLiteral("/home"));
        shell->goBranch("classes");
        QCOMPARE(shell->currentBranch(), QStringLiteral("classes"));
        QCOMPARE(r.location(), QStringLiteral("/classes"));
        // The route belongs to the classes branch, so the page goes on that branch's stack above
        // ClassList, and the root stack is not used. The extra, true, becomes showBack.
        r.push("/classes/k1", true);
        QCOMPARE(components(shell->branchStack(1)), (QStringList{"ClassList", "ClassDetail"}));
        QCOMPARE(r.location(), QStringLiteral("/classes/k1"));

        shell->goBranch("profile");
        QCOMPARE(r.location(), QStringLiteral("/profile"));
        // The key identifies this one entry. Comparing types would not do, since a stack rebuilt
        // from its location would show the same types with new pages.
        const int detailKey = shell->branchStack(1)->top()->key;
        shell->goBranch("classes"); // back: the stack and its pages are the same
        QCOMPARE(r.location(), QStringLiteral("/classes/k1"));
        QCOMPARE(shell->branchStack(1)->top()->key, detailKey);

        QVERIFY(r.pop());
        QCOMPARE(r.location(), QStringLiteral("/classes"));
        // The branch is down to its first page and the shell is alone on the root stack, so
        // nothing is left to pop, and pop reports that with false.
        QVERIFY(!r.canPop());
        QVERIFY(!r.pop());

        shell->goBranch("classes", true); // to the branch's first location
        QCOMPARE(components(shell->branchStack(1)), QStringList{"ClassList"});
    }

    // What a branch shows first is told without navigating: its first
    // location's page after every redirect, without properties.
    void branchFirstPageIsToldWithoutNavigating() {
        // The redirect gives each kind of answer: home and classes show their own page, profile
        // leads to a page that cannot be built, and families leads to a page outside the shell.
        RouterOptions o = options("/home");
        o.redirect = [](const RouterState &s) -> std::optional<QString> {
            if (s.matchedLocation() == QLatin1String("/families"))
                return QStringLiteral("/login");
            if (s.matchedLocation() == QLatin1String("/profile"))
                return QStringLiteral("/broken");
            return std::nullopt;
        };
        Router r(std::move(o));
        // The expected list follows the branch indexes, with an empty string at 2 for profile,
        // where firstPage must return no value.
        ShellNavigation *shell = r.shell();
        // A page that cannot be built is nothing (choosing it shows the error page).
        const QStringList expected{"Dashboard", "ClassList", QString(), "Login"};
        for (int i = 0; i < expected.size(); ++i) {
            const std::optional<Page> page = shell->firstPage(i);
            if (expected[i].isEmpty()) {
                QVERIFY(!page);
                continue;
            }
            QVERIFY2(page, qPrintable(expected[i]));
            QCOMPARE(page->module, kModule);
            QCOMPARE(page->type, expected[i]);
            QVERIFY(page->properties.isEmpty());
        }
        // Indexes just outside the range, -1 and 4 for four branches, give no value either.
        QVERIFY(!shell->firstPage(-1));
        QVERIFY(!shell->firstPage(expected.size()));
        QCOMPARE(r.location(), QStringLiteral("/home"));
        // Asking about the classes branch must not have built its stack, just as it must not have
        // moved the location.
        QVERIFY(!shell->isBranchBuilt(1));
    }

    void goingAcrossTheShellKeepsTheShellPage() {
        Router r(options("/home"));
        // The same key afterwards, together with no changed signal from the root stack, means the
        // shell page stayed in place while only the branch within it changed.
        const int shellKey = r.stack()->top()->key;
        QSignalSpy changes(r.stack(), &PageStack::changed);
        r.go("/classes/k9");
        QCOMPARE(r.stack()->top()->key, shellKey);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(r.shell()->currentIndex(), 1);
        QCOMPARE(components(r.shell()->branchStack(1)), (QStringList{"ClassList", "ClassDetail"}));

        r.push("/child/c1"); // a route outside the shell covers it
        QCOMPARE(components(r.stack()), (QStringList{"Shell", "ChildProfile"}));
        QCOMPARE(r.location(), QStringLiteral("/child/c1"));
        // The pop uncovers the shell, and the location comes from the branch still current there,
        // including its nested page.
        r.pop();
        QCOMPARE(r.location(), QStringLiteral("/classes/k9"));

        r.go("/login");
        QCOMPARE(components(r.stack()), QStringList{"Login"});
        QVERIFY(r.shell()->isBranchBuilt(1)); // branch stacks outlive the shell page
    }

    // A screen that leads on to another without leaving itself on the stack:
    // Back from the new page returns to what was under the old one.
    void replacePutsALocationInPlaceOfTheTopmostPage() {
        Router r(options("/home"));
        r.push("/child/c1");
        r.push("/child/c1/incidents", QStringLiteral("Ada"));
        QCOMPARE(components(r.stack()), (QStringList{"Shell", "ChildProfile", "ChildIncidents"}));
        // Both watchers start after the pushes, so they see only what replace does.
        QSignalSpy changes(r.stack(), &PageStack::changed);
        QSignalSpy moved(&r, &Router::locationChanged);
        r.replace("/families/f1");
        QCOMPARE(components(r.stack()), (QStringList{"Shell", "ChildProfile", "FamilyDetail"}));
        // One signal with the value 2: Shell and ChildProfile were kept and only the third page is
        // new. Doing it as a pop and then a push would show up as two changes.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().at(0).toInt(), 2);
        QVERIFY(moved.size() >= 1);
        QCOMPARE(r.location(), QStringLiteral("/families/f1"));
        QVERIFY(r.pop());
        QCOMPARE(r.location(), QStringLiteral("/child/c1"));

        // Within a branch of the shell, the branch's topmost page.
        r.pop();
        // The pops left the home branch on show, so this push also moves to the classes branch and
        // gives it ClassList beneath the detail page.
        r.push("/classes/k1");
        r.replace("/classes/k2");
        QCOMPARE(components(r.stack()), QStringList{"Shell"});
        QCOMPARE(components(r.shell()->branchStack(1)), (QStringList{"ClassList", "ClassDetail"}));
        QCOMPARE(r.location(), QStringLiteral("/classes/k2"));
        QVERIFY(r.pop());
        QCOMPARE(r.location(), QStringLiteral("/classes"));

        // The only page of its stack, or another stack: the same as go.
        r.replace("/classes/k3");
        // ClassList was alone in its branch. Swapping it out would leave ClassDetail with nothing
        // beneath it; acting as go, replace builds the usual pair for the nested location.
        QCOMPARE(components(r.shell()->branchStack(1)), (QStringList{"ClassList", "ClassDetail"}));
        r.go("/login");
        r.replace("/splash");
        QCOMPARE(components(r.stack()), QStringList{"Splash"});
        QVERIFY(!r.canPop());
    }

    // The signal's argument is how many pages, counted from the bottom, stayed. From Login to the
    // nested classes none stay, so 0; from k1 to k2 ManageClasses stays, so 1; a push above those
    // two keeps 2, and the pop back to them keeps 2 again.
    void changedSignalTellsHowManyPagesWereKept() {
        Router r(options("/login"));
        QSignalSpy changes(r.stack(), &PageStack::changed);
        r.go("/admin/classes/k1");
        QCOMPARE(changes.takeLast().at(0).toInt(), 0);
        r.go("/admin/classes/k2");
        QCOMPARE(changes.takeLast().at(0).toInt(), 1);
        r.push("/login");
        QCOMPARE(changes.takeLast().at(0).toInt(), 2);
        r.pop();
        QCOMPARE(changes.takeLast().at(0).toInt(), 2);
    }
};

// Runs with an event loop but no GUI application, which is enough since the router deals in page
// descriptions and creates no items. The event loop is needed for the waits in the refresh test.
QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
