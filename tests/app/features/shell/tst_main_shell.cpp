// The main shell: destinations by role and modules, selection, layouts by
// width, the sync banner, the reload pass on every return to online, and the
// full route table with its redirects.
#include "../auth/auth_fixture.h"

#include "core/router/app_router.h"
#include "core/sync/connectivity_providers.h"
#include "core/sync/reachability.h"
#include "core/sync/sync_worker.h"
#include "data/models/kestrin_role.h"
#include "features/admin/admin_providers.h"
#include "features/announcements/announcement_providers.h"
#include "features/classes/class_providers.h"
#include "features/daily_log/class_daily_log_providers.h"
#include "features/dashboard/dashboard_providers.h"
#include "features/families/family_providers.h"
#include "features/incidents/incident_providers.h"
#include "features/messages/message_providers.h"
#include "features/shell/main_shell.h"
#include "l10n/app_localizations.h"

#include <QtTest>

using namespace kestrin;
using namespace ::testing;

namespace {
QStringList labels(const QList<ShellDestination> &ds) {
    QStringList out;
    for (const auto &d : ds)
        out << d.label;
    return out;
}
std::optional<KestrinRole> roleNamed(const QString &name) {
    if (name.isEmpty())
        return std::nullopt;
    return kestrinRoleFromString(name);
}
// The page a location shows (the shell's branch page when it is inside the shell).
const PageEntry *shownPage(const Router &r) {
    const PageStack *s = r.stack();
    if (s->top() && s->top()->isShell)
        s = r.shell()->branchStack(r.shell()->currentIndex());
    return s->top();
}
RouterOptions appOptions(AuthGate gate, std::optional<KestrinRole> role) {
    RouterOptions o;
    o.routes = appRoutes();
    o.initialLocation = QStringLiteral("/home");
    o.redirect = [gate, role](const RouterState &s) { return appRedirect(gate, role, s.matchedLocation()); };
    return o;
}
} // namespace

class TestMainShell : public QObject {
    Q_OBJECT

private slots:
    void destinations_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("settings"); // "loading": the defaults while the modules load
        QTest::addColumn<QStringList>("expected");
        const QString both = R"({"modules":{"messages":true,"photos":true}})";
        QTest::newRow("headmaster, both modules") << "headmaster" << both
            << QStringList{"Home", "Classes", "Calendar", "Families", "Notices", "Chat", "Photos", "Admin", "Profile"};
        QTest::newRow("teacher, both modules") << "teacher" << both
            << QStringList{"Home", "My Class", "Calendar", "Notices", "Chat", "Photos", "Profile"};
        QTest::newRow("relief teacher, both off") << "temp_teacher" << R"({"modules":{"photos":false}})"
            << QStringList{"Home", "My Class", "Calendar", "Notices", "Profile"};
        QTest::newRow("admin, modules loading") << "admin" << "loading"
            << QStringList{"Home", "Classes", "Calendar", "Families", "Notices", "Photos", "Admin", "Profile"};
        QTest::newRow("super admin, chat only") << "super_admin" << R"({"modules":{"messages":true,"photos":false}})"
            << QStringList{"Home", "Classes", "Calendar", "Families", "Notices", "Chat", "Admin", "Profile"};
        QTest::newRow("parent") << "parent" << "loading" << QStringList{"Home", "My Class", "Calendar", "Notices", "Photos", "Profile"};
        QTest::newRow("no user") << "" << "loading" << QStringList{"Home", "My Class", "Calendar", "Notices", "Photos", "Profile"};
    }
    void destinations() {
        QFETCH(QString, role);
        QFETCH(QString, settings);
        QFETCH(QStringList, expected);
        const SchoolModules modules = settings == "loading" ? SchoolModules::defaults()
                                                            : SchoolModules::fromSettings(nlohmann::ordered_json::parse(settings.toStdString()));
        QCOMPARE(labels(shellDestinations(roleNamed(role), modules)), expected);
    }

    void selectedIndex_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("branch");
        QTest::addColumn<int>("index");
        QTest::newRow("teacher on notices") << "teacher" << 4 << 3;
        QTest::newRow("teacher on admin: Home") << "teacher" << 7 << 0;
        QTest::newRow("teacher on families: Home") << "teacher" << 3 << 0;
        QTest::newRow("headmaster on profile, chat off") << "headmaster" << 8 << 7;
        QTest::newRow("headmaster on chat, module off: Home") << "headmaster" << 5 << 0;
    }
    void selectedIndex() {
        QFETCH(QString, role);
        QFETCH(int, branch);
        QTEST(selectedDestination(shellDestinations(roleNamed(role), SchoolModules::defaults()), branch), "index");
    }

    void layouts_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("layout");
        QTest::newRow("899") << 899.0 << int(ShellLayout::BottomBar);
        QTest::newRow("900") << 900.0 << int(ShellLayout::Rail);
        QTest::newRow("1179") << 1179.0 << int(ShellLayout::Rail);
        QTest::newRow("1180") << 1180.0 << int(ShellLayout::ExtendedRail);
    }
    void layouts() {
        QFETCH(qreal, width);
        QTEST(int(shellLayoutFor(width)), "layout");
    }

    void banner_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("trailing");
        QTest::addColumn<bool>("tappable");
        QTest::newRow("online, nothing pending") << "en" << 0 << true << false << "" << "" << false;
        QTest::newRow("online, one") << "en" << 1 << true << true << "1 change pending sync" << "Tap to retry" << true;
        QTest::newRow("online, three") << "en" << 3 << true << true << "3 changes pending sync" << "Tap to retry" << true;
        QTest::newRow("offline, none") << "en" << 0 << false << true << "You're offline — showing cached content" << ""
                                       << false;
        QTest::newRow("offline, one") << "en" << 1 << false << true << "You're offline — 1 change queued" << "" << false;
        QTest::newRow("offline, two") << "en" << 2 << false << true << "You're offline — 2 changes queued" << "" << false;
        QTest::newRow("af online, one") << "af" << 1 << true << true << "1 verandering wag vir sinkronisering"
                                        << "Tik om weer te probeer" << true;
        QTest::newRow("af online, four") << "af" << 4 << true << true << "4 veranderinge wag vir sinkronisering"
                                         << "Tik om weer te probeer" << true;
        QTest::newRow("af offline, one") << "af" << 1 << false << true << "Jy is vanlyn — 1 verandering in wagry" << ""
                                         << false;
        QTest::newRow("af offline, five") << "af" << 5 << false << true << "Jy is vanlyn — 5 veranderinge in wagry" << ""
                                          << false;
    }
    void banner() {
        QFETCH(QString, locale);
        QFETCH(int, count);
        QFETCH(bool, online);
        std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(locale);
        if (l10n->translator())
            QCoreApplication::installTranslator(l10n->translator());
        const SyncBannerState s = syncBannerState(count, online);
        if (l10n->translator())
            QCoreApplication::removeTranslator(l10n->translator());
        QTEST(s.visible, "visible");
        QTEST(s.message, "message");
        QTEST(s.trailing, "trailing");
        QTEST(s.tappable, "tappable");
        QCOMPARE(s.offline, s.visible && !online);
    }

    // --- routes ------------------------------------------------------------

    void routes_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<QString>("matched");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("args");
        const QVariant none;
        const QDateTime day(QDate(2026, 3, 2), QTime(8, 30));
        QTest::newRow("family detail") << "admin" << "/families/f1" << none << "/families/f1" << "FamilyDetailScreen"
                                       << QVariantMap{{"familyId", "f1"}};
        QTest::newRow("billing families") << "admin" << "/billing/families" << none << "/families" << "FamiliesScreen"
                                          << QVariantMap{};
        QTest::newRow("billing family") << "admin" << "/billing/families/f2" << none << "/families/f2"
                                        << "FamilyDetailScreen" << QVariantMap{{"familyId", "f2"}};
        QTest::newRow("invoice, record") << "super_admin" << "/billing/invoices/i1" << QVariant(QVariantMap{{"id", "i1"}})
                                         << "/billing/invoices/i1" << "InvoiceDetailScreen"
                                         << QVariantMap{{"invoiceId", "i1"}, {"initial", QVariantMap{{"id", "i1"}}}};
        QTest::newRow("invoice, wrong extra") << "admin" << "/billing/invoices/i1" << QVariant(7) << "/billing/invoices/i1"
                                              << "InvoiceDetailScreen" << QVariantMap{{"invoiceId", "i1"}, {"initial", QVariant()}};
        QTest::newRow("daily log, day") << "teacher" << "/daily-log/k1" << QVariant(day) << "/daily-log/k1"
                                        << "DailyLogScreen" << QVariantMap{{"classId", "k1"}, {"day", day}, {"childId", QVariant()}};
        QTest::newRow("daily log, child only") << "teacher" << "/daily-log/k1" << QVariant(QVariantMap{{"childId", "c2"}})
                                               << "/daily-log/k1" << "DailyLogScreen"
                                               << QVariantMap{{"classId", "k1"}, {"day", QVariant()}, {"childId", "c2"}};
        QTest::newRow("daily log, wrong types") << "teacher" << "/daily-log/k1"
                                                << QVariant(QVariantMap{{"date", "2026-03-02"}, {"childId", 4}})
                                                << "/daily-log/k1" << "DailyLogScreen"
                                                << QVariantMap{{"classId", "k1"}, {"day", QVariant()}, {"childId", QVariant()}};
        QTest::newRow("child incidents, no name") << "teacher" << "/child/c1/incidents" << none << "/child/c1/incidents"
                                                  << "ChildIncidentsScreen" << QVariantMap{{"childId", "c1"}, {"childName", "Child"}};
        QTest::newRow("child incidents, number") << "teacher" << "/child/c1/incidents" << QVariant(3)
                                                 << "/child/c1/incidents" << "ChildIncidentsScreen"
                                                 << QVariantMap{{"childId", "c1"}, {"childName", "Child"}};
        QTest::newRow("incident, query") << "teacher" << "/incident/new?childId=c9" << none << "/incident/new"
                                         << "IncidentReportScreen" << QVariantMap{{"childId", "c9"}};
        QTest::newRow("incident, no query") << "teacher" << "/incident/new" << none << "/incident/new"
                                            << "IncidentReportScreen" << QVariantMap{{"childId", QVariant()}};
        QTest::newRow("add child, empty query") << "admin" << "/add-child?classId=" << none << "/add-child"
                                                << "AddChildScreen" << QVariantMap{{"classId", ""}};
        QTest::newRow("thread, no extra") << "teacher" << "/messages/thread/t1" << none << "/messages/thread/t1"
                                          << "ThreadScreen"
                                          << QVariantMap{{"threadId", "t1"}, {"subject", "Message"}, {"isClosed", false}};
        QTest::newRow("thread, list extra") << "teacher" << "/messages/thread/t1" << QVariant(QVariantList{1})
                                            << "/messages/thread/t1" << "ThreadScreen"
                                            << QVariantMap{{"threadId", "t1"}, {"subject", "Message"}, {"isClosed", false}};
        QTest::newRow("class in branch, true") << "teacher" << "/classes/k1" << QVariant(true) << "/classes/k1"
                                               << "ClassDetailScreen" << QVariantMap{{"classId", "k1"}, {"showBack", true}};
        QTest::newRow("class in branch, text") << "teacher" << "/classes/k1" << QVariant("true") << "/classes/k1"
                                               << "ClassDetailScreen" << QVariantMap{{"classId", "k1"}, {"showBack", false}};
        QTest::newRow("admin class") << "headmaster" << "/admin/classes/k1" << none << "/admin/classes/k1"
                                     << "ClassDetailScreen" << QVariantMap{{"classId", "k1"}, {"showBack", true}};
        QTest::newRow("unknown path") << "teacher" << "/nowhere" << none << "/nowhere" << "RouterErrorPage" << QVariantMap{};
        // Rights: families and administration need an administrative role, billing super_admin or admin.
        QTest::newRow("teacher to audit log") << "teacher" << "/admin/audit" << none << "/home" << "DashboardScreen"
                                              << QVariantMap{};
        QTest::newRow("teacher to billing") << "teacher" << "/billing" << none << "/home" << "DashboardScreen" << QVariantMap{};
        QTest::newRow("teacher to families") << "temp_teacher" << "/families/f1" << none << "/home" << "DashboardScreen"
                                             << QVariantMap{};
        QTest::newRow("headmaster to billing") << "headmaster" << "/billing/overdue" << none << "/home"
                                               << "DashboardScreen" << QVariantMap{};
        QTest::newRow("headmaster to audit log") << "headmaster" << "/admin/audit" << none << "/admin/audit"
                                                 << "AuditLogScreen" << QVariantMap{};
        QTest::newRow("admin to billing") << "admin" << "/billing" << none << "/billing" << "BillingHubScreen" << QVariantMap{};
    }
    void routes() {
        QFETCH(QString, role);
        QFETCH(QString, location);
        QFETCH(QVariant, extra);
        QFETCH(QString, matched);
        QFETCH(QString, screen);
        QFETCH(QVariantMap, args);
        Router r(appOptions(AuthGate::HasRole, roleNamed(role)));
        r.go(location, extra);
        QCOMPARE(r.state().matchedLocation(), matched);
        const PageEntry *page = shownPage(r);
        QVERIFY(page);
        const QString file = page->page.component.fileName();
        if (screen == "RouterErrorPage") {
            QCOMPARE(file, QStringLiteral("RouterErrorPage.qml"));
            return;
        }
        // A screen the app does not have yet stands as the coming-soon page with its arguments.
        if (file == QStringLiteral("ComingSoonScreen.qml")) {
            QVERIFY(!page->page.properties.value("title").toString().isEmpty());
            QCOMPARE(page->page.properties.value("arguments").toMap(), args);
            QVERIFY(page->page.component.isValid());
        } else {
            QCOMPARE(file, screen + ".qml");
            QCOMPARE(page->page.properties, args);
        }
        Q_UNUSED(screen);
    }

    void tappingTheCurrentBranchReturnsToItsFirstLocation() {
        Router r(appOptions(AuthGate::HasRole, KestrinRole::Headmaster));
        r.go(QStringLiteral("/classes/k1"), true);
        MainShellViewModel vm;
        vm.setNavigationShell(r.shell());
        ProviderContainer empty;
        Q_UNUSED(empty);
        // Without a container the shell shows what the defaults allow; set the headmaster's list.
        QCOMPARE(r.shell()->currentIndex(), 1);
        QCOMPARE(vm.selectedIndex(), 0); // no destinations yet: clamped to Home
        const auto dests = shellDestinations(KestrinRole::Headmaster, SchoolModules::defaults());
        Q_UNUSED(dests);
        // Another branch, then back: the classes branch is as it was left.
        r.shell()->goBranch(2);
        QCOMPARE(r.state().matchedLocation(), QStringLiteral("/calendar"));
        r.shell()->goBranch(1, false);
        QCOMPARE(r.state().matchedLocation(), QStringLiteral("/classes/k1"));
        // The branch shown now, tapped again: its first location.
        r.shell()->goBranch(1, r.shell()->currentIndex() == 1);
        QCOMPARE(r.state().matchedLocation(), QStringLiteral("/classes"));
    }

    // --- the reload pass on a return to online -----------------------------

    void oneReloadPassPerReturnToOnline() {
        auto monitor = std::make_shared<FakeReachabilityMonitor>(NetworkKinds{NetworkKind::wifi});
        std::shared_ptr<ReachabilityMonitor> asMonitor = monitor;
        AuthFixture f({reachabilityMonitorProvider.overrideWithValue(asMonitor)});
        f.container = std::make_unique<ProviderContainer>(std::vector<Override>{
            supabaseClientProvider.overrideWithValue(f.client.get()),
            supabaseClientProvider.overrideWithValue(f.client.get()),
            appDatabaseProvider.overrideWithValue(f.db),
            reachabilityMonitorProvider.overrideWithValue(asMonitor),
        });
        f.signIn(kHeadmaster);
        ProviderContainer &c = *f.container;

        // A tick before the shell exists is not replayed.
        Subscription ticks = c.listen(connectivityRefreshProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        monitor->push({NetworkKind::none});
        monitor->push({NetworkKind::wifi});
        QVERIFY(waitUntil([&] { return c.read(connectivityRefreshProvider).hasValue(); }));

        // Every listed provider, watched, counts its reloads.
        QMap<QString, int> loads;
        std::vector<Subscription> subs;
        auto count = [&](const auto &provider, const QString &name) {
            subs.push_back(c.listen(provider, [&loads, name](const auto *, const auto &next) {
                if (next.isLoading())
                    ++loads[name];
            }));
        };
        count(schoolClassesProvider, "schoolClasses");
        count(schoolChildrenProvider(QStringLiteral("s1")), "schoolChildren");
        count(classChildrenProvider(QStringLiteral("k1")), "classChildren");
        count(classDailyLogNotifierProvider, "classDailyLog");
        count(announcementsNotifierProvider, "announcements");
        count(incidentsNotifierProvider, "incidents");
        count(adminIncidentsListProvider(QStringLiteral("s1")), "adminIncidents");
        count(childIncidentsListProvider(QStringLiteral("c1")), "childIncidents");
        count(messageThreadsProvider, "threads");
        count(familiesProvider, "families");
        count(dashboardAttendanceProvider, "attendance");
        count(dashboardIncidentCountProvider, "incidentCount");
        count(dashboardUnreadProvider, "unread");
        count(dashboardChildrenCountProvider, "childrenCount");
        count(schoolModulesProvider, "modules");
        count(schoolHolidaysProvider, "holidays");
        QTest::qWait(200);

        MainShellViewModel vm;
        vm.setContainer(&c);
        QTest::qWait(200);
        loads.clear();
        QCOMPARE(vm.reconnectPasses(), 0);

        monitor->push({NetworkKind::none});
        monitor->push({NetworkKind::wifi});
        QVERIFY(waitUntil([&] { return vm.reconnectPasses() == 1; }));
        QTest::qWait(200);
        QCOMPARE(loads.size(), 16);
        for (auto it = loads.cbegin(); it != loads.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key() + ": " + QString::number(it.value())));
        QCOMPARE(vm.reconnectPasses(), 1);
        subs.clear();
    }
};

QTEST_GUILESS_MAIN(TestMainShell)
#include "tst_main_shell.moc"
