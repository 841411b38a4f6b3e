// The main shell: destinations by role and modules, selection, layouts by
// width, the sync banner, switching branches by name, and the reload pass on
// every return to online.
#include "../auth/auth_fixture.h"

#include "core/sync/connectivity_providers.h"
#include "core/sync/reconnect_refresh.h"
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
#include "features/auth/auth_routes.h"
#include "features/shell/app_routes.h"
#include "features/shell/main_shell.h"
#include "l10n/app_localizations.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace ::testing;

// Lets the enum sit in a test-data column, which selectedIndex_data and its QFETCH rely on.
Q_DECLARE_METATYPE(kestrin::MainShellBranch)

namespace {
// Keeps the order of the destinations, so comparing two lists checks their order as well as their
// content.
QStringList labels(const QList<ShellDestination> &ds) {
    QStringList out;
    for (const auto &d : ds)
        out << d.label;
    return out;
}
// An empty name stands for no user at all and gives nullopt; other names go through the app's own
// role parser.
std::optional<KestrinRole> roleNamed(const QString &name) {
    if (name.isEmpty())
        return std::nullopt;
    return kestrinRoleFromString(name);
}
// A signed-out client over the stand-in whose reachability the test sets.
std::unique_ptr<AuthFixture> shellFixture(std::shared_ptr<FakeReachabilityMonitor> monitor) {
    // The override takes the provider's own pointer type, hence the copy to the base class. The
    // caller keeps its pointer to the fake and shares the same object, so a later push reaches the
    // container.
    std::shared_ptr<ReachabilityMonitor> asMonitor = monitor;
    auto f = std::make_unique<AuthFixture>(std::vector<Override>{reachabilityMonitorProvider.overrideWithValue(asMonitor)});
    // The fixture's container is replaced in a second step because these overrides need the client
    // and the database that the fixture has just built. The client goes in as a raw pointer and
    // stays owned by the fixture, so the fixture must be kept as long as its container is in use.
    f->container = std::make_unique<ProviderContainer>(std::vector<Override>{
        supabaseClientProvider.overrideWithValue(f->client.get()),
        appDatabaseProvider.overrideWithValue(f->db),
        reachabilityMonitorProvider.overrideWithValue(asMonitor),
    });
    return f;
}

// A router over the app's routes for a signed-in headmaster.
RouterOptions appOptions() {
    AppUser user;
    UserSchoolRole role;
    role.role = KestrinRole::Headmaster;
    user.roles << role;
    // The signed-in state is fixed here and copied into the redirect below, so the callback does
    // not depend on this function's locals and the router stays signed in for its whole life.
    const auto state = AsyncValue<MaybeUser>::data(MaybeUser(user));
    RouterOptions o;
    o.routes = appRoutes();
    o.initialLocation = QStringLiteral("/home");
    o.redirect = [state](const RouterState &s) { return signInRedirect(state, s.matchedLocation()); };
    return o;
}
} // namespace

// QtTest runs the private slots one by one and pairs each `_data` slot with the test of the same
// name, once per row. Tests build their own fixture, router or view model and share no members.
// What they do share is the application object, so a translator installed in one test has to be
// removed again before the next.
class TestMainShell : public QObject {
    Q_OBJECT

private slots:
    // Rows vary the role and the module settings together, since both decide the list. Staff who
    // manage the school get "Classes", "Families" and "Admin"; the others get "My Class" in place
    // of "Classes" and neither of the other two.
    void destinations_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("settings"); // "loading": the defaults while the modules load
        QTest::addColumn<QStringList>("expected");
        const QString both = R"({"modules":{"messages":true,"photos":true}})";
        QTest::newRow("headmaster, both modules") << "headmaster" << both
            << QStringList{"Home", "Classes", "Calendar", "Families", "Notices", "Chat", "Photos", "Admin", "Profile"};
        QTest::newRow("teacher, both modules") << "teacher" << both
            << QStringList{"Home", "My Class", "Calendar", "Notices", "Chat", "Photos", "Profile"};
        // The messages key is left out on purpose: a module missing from the settings must count
        // as off for chat, so "Chat" is absent although nothing turns it off.
        QTest::newRow("relief teacher, both off") << "temp_teacher" << R"({"modules":{"photos":false}})"
            << QStringList{"Home", "My Class", "Calendar", "Notices", "Profile"};
        // While modules load the defaults apply: photos on and messages off, so "Photos" is listed
        // and "Chat" is not.
        QTest::newRow("admin, modules loading") << "admin" << "loading"
            << QStringList{"Home", "Classes", "Calendar", "Families", "Notices", "Photos", "Admin", "Profile"};
        QTest::newRow("super admin, chat only") << "super_admin" << R"({"modules":{"messages":true,"photos":false}})"
            << QStringList{"Home", "Classes", "Calendar", "Families", "Notices", "Chat", "Admin", "Profile"};
        QTest::newRow("parent") << "parent" << "loading" << QStringList{"Home", "My Class", "Calendar", "Notices", "Photos", "Profile"};
        // Without a user the list equals the parent's, the narrowest one, so nothing meant for
        // staff flashes up before the role is known.
        QTest::newRow("no user") << "" << "loading" << QStringList{"Home", "My Class", "Calendar", "Notices", "Photos", "Profile"};
    }
    void destinations() {
        QFETCH(QString, role);
        QFETCH(QString, settings);
        QFETCH(QStringList, expected);
        // "loading" is a marker and not JSON, so it has to be caught before the parser sees it;
        // the conditional evaluates just the chosen side.
        const SchoolModules modules = settings == "loading" ? SchoolModules::defaults()
                                                            : SchoolModules::fromSettings(nlohmann::ordered_json::parse(settings.toStdString()));
        QCOMPARE(labels(shellDestinations(roleNamed(role), modules)), expected);
    }

    // Indexes count within the list for that role under the default modules. A teacher has Home 0,
    // My Class 1, Calendar 2, Notices 3. A branch that is missing from the list falls back to 0,
    // which is Home.
    void selectedIndex_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<MainShellBranch>("branch");
        QTest::addColumn<int>("index");
        QTest::newRow("teacher on notices") << "teacher" << MainShellBranch::Notices << 3;
        QTest::newRow("teacher on admin: Home") << "teacher" << MainShellBranch::Admin << 0;
        QTest::newRow("teacher on families: Home") << "teacher" << MainShellBranch::Families << 0;
        // Home, Classes, Calendar, Families, Notices, Photos and Admin take 0 to 6, which leaves 7
        // for Profile. With chat on it would be 8, so the index depends on the modules and must
        // not be stored as a constant.
        QTest::newRow("headmaster on profile, chat off") << "headmaster" << MainShellBranch::Profile << 7;
        QTest::newRow("headmaster on chat, module off: Home") << "headmaster" << MainShellBranch::Chat << 0;
    }
    void selectedIndex() {
        QFETCH(QString, role);
        QFETCH(MainShellBranch, branch);
        QTEST(selectedDestination(shellDestinations(roleNamed(role), SchoolModules::defaults()), branch), "index");
    }

    // The router's branches and the destinations come in one order, and each
    // name leads to its branch's first location.
    void branchesByName() {
        Router r(appOptions());
        ShellNavigation *shell = r.shell();
        // Checked before the loop, which uses one index for the router's names, the branch list
        // and the destinations; unequal lengths would make those lookups meaningless.
        QCOMPARE(shell->branchCount(), int(shellBranches().size()));
        // A headmaster with both modules on is a case that has a destination for every branch,
        // nine in all, so the two lists can be compared position by position.
        const auto all = shellDestinations(KestrinRole::Headmaster,
                                           SchoolModules::fromSettings(nlohmann::ordered_json::parse(
                                               R"({"modules":{"messages":true,"photos":true}})")));
        QCOMPARE(all.size(), int(shellBranches().size()));
        // Must stay in branch order. The paths differ from the names in places: the branch named
        // "chat" starts at "/messages", for instance.
        const QStringList firstLocations{"/home",          "/classes",  "/calendar", "/families", "/announcements",
                                         "/messages",      "/gallery",  "/admin",    "/profile"};
        for (int i = 0; i < all.size(); ++i) {
            QCOMPARE(all[i].branch, shellBranches()[i]);
            const QString name = shellBranchName(all[i].branch);
            QCOMPARE(shell->branchNames().at(i), name);
            // The name must also lead back to the same branch, because navigation passes names
            // while the destinations hold enum values.
            QCOMPARE(shellBranchNamed(name), std::optional(all[i].branch));
            // Each branch other than home is entered here for the first time, so it opens at its
            // first location; a branch visited before would come back where it was left.
            shell->goBranch(name);
            QCOMPARE(shell->currentBranch(), name);
            QCOMPARE(r.state().matchedLocation(), firstLocations.at(i));
        }
        // A name that is no branch gives nullopt, not a default branch.
        QCOMPARE(shellBranchNamed(QStringLiteral("billing")), std::nullopt);
    }

    // Each pair of rows sits on both sides of a threshold. The lower bound belongs to the wider
    // layout: 899 is still the bottom bar, 900 already the rail, and 1180 the extended rail.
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
        // Both sides are int because the column was declared as int; QTEST needs the expression
        // and the column to have the same type.
        QTEST(int(shellLayoutFor(width)), "layout");
    }

    // The banner is hidden just when online with nothing pending. The tap and its hint belong to
    // the online case with pending changes, since a retry makes no sense offline. Counts of one
    // and of several are both listed because each language has its own singular and plural: "1
    // verandering" but "4 veranderinge".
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
        // Offline shows the banner even with a count of 0, with a text about cached content in
        // place of a number.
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
        // Owns the translator, so it has to live at least until the translator is removed below.
        std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(locale);
        if (l10n->translator())
            QCoreApplication::installTranslator(l10n->translator());
        // The texts are looked up during this call, so the translator needs to be installed just
        // around it. It is removed before the first check because a failing QTEST returns from the
        // function at once.
        const SyncBannerState s = syncBannerState(count, online);
        if (l10n->translator())
            QCoreApplication::removeTranslator(l10n->translator());
        QTEST(s.visible, "visible");
        QTEST(s.message, "message");
        QTEST(s.trailing, "trailing");
        QTEST(s.tappable, "tappable");
        // The offline flag describes a shown banner. In the offline rows it is true, and in the
        // online rows it is false even when changes are pending.
        QCOMPARE(s.offline, s.visible && !online);
    }

    // Changes the backend refused for good are told with its reason: alone
    // (a tap hides them) or under the pending or offline message.
    void refusedChangesNotice_data() {
        // The columns separate two kinds of tap: tappable means retry the pending changes,
        // dismissable means hide the refused ones. No row has both.
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("failed");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("inMessage"); // the notice stands as the message, else under it
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<bool>("dismissable");
        QTest::addColumn<bool>("busy");
        QTest::newRow("online, nothing refused") << 0 << true << 0 << false << false << false << false << false;
        // With nothing pending and a connection, the refusal is the only news, so it becomes the
        // message itself and a tap hides it.
        QTest::newRow("online, two refused") << 0 << true << 2 << true << true << false << true << false;
        // Pending changes keep the message and the tap, so the refusal moves to the notice under
        // it and cannot be dismissed here. This is also the one row that expects busy.
        QTest::newRow("online, pending and refused") << 3 << true << 1 << true << false << true << false << true;
        // Offline the message tells about the connection, so the refusal stands under it and a tap
        // does nothing, whether or not changes are queued.
        QTest::newRow("offline and refused") << 0 << false << 1 << true << false << false << false << false;
        QTest::newRow("offline, queued and refused") << 2 << false << 4 << true << false << false << false << false;
    }
    void refusedChangesNotice() {
        QFETCH(int, pending);
        QFETCH(bool, online);
        QFETCH(int, failed);
        QFETCH(bool, inMessage);
        const QString reason = QStringLiteral("permission denied for table nappy_entries");
        const SyncBannerState s = syncBannerState(pending, online, failed, reason);
        QTEST(s.visible, "visible");
        QTEST(s.tappable, "tappable");
        QTEST(s.dismissable, "dismissable");
        QTEST(s.busy, "busy");
        // Picks the place where the refusal should be told; the checks below then apply to either
        // form.
        const QString told = inMessage ? s.message : s.notice;
        if (failed > 0) {
            QVERIFY2(told.contains(reason) && told.contains(QString::number(failed)), qPrintable(told));
            // Compares with the banner for the same state without refusals. For 3 pending and 1
            // refused the message must be unchanged, as the refusal is in the notice; for 0
            // pending and 2 refused it must differ, as the refusal replaced it.
            QCOMPARE(s.message == syncBannerState(pending, online).message, !inMessage);
        } else {
            QVERIFY(s.notice.isEmpty());
        }
        // A refusal told as the message must not be repeated under it.
        if (inMessage)
            QVERIFY(s.notice.isEmpty());
        // Without a reason the count alone is told.
        if (failed > 0)
            QVERIFY(!syncBannerState(pending, online, failed).notice.contains(QLatin1Char(':')) &&
                    !syncBannerState(pending, online, failed).message.contains(reason));
    }

    // The rail and the bar keep their delegates when destinations come and go.
    void destinationModelUpdatesByBranch() {
        // Updates must be applied row by row. A full reset would make the views rebuild their
        // delegates, which is what the spies and persistent indexes below detect.
        ShellDestinationModel model;
        // Watches the model through every later change and reports a broken signal or index as a
        // test failure, so it has to be created before the first setRecords.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        SchoolModules modules = SchoolModules::defaults();
        // Set explicitly, so that turning it on later adds exactly one row whatever the defaults
        // are.
        modules.messages = false;
        model.setRecords(shellDestinations(KestrinRole::Teacher, modules));
        // Persistent indexes follow their row as others are inserted and turn invalid on a reset
        // or when the row is removed. The first and last rows are held, so the insertion falls
        // between them.
        const QPersistentModelIndex home(model.index(0));
        const QPersistentModelIndex profile(model.index(model.rowCount() - 1));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        modules.messages = true;
        model.setRecords(shellDestinations(KestrinRole::Teacher, modules));
        // "Chat" goes in between "Notices" and "Photos" as a single insertion, and Profile moves
        // from row 5 to row 6 without being recreated.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);
        QVERIFY(home.isValid() && profile.isValid());
        // Roles are found by name, as a QML delegate would, because their numbers are the model's
        // own affair.
        QCOMPARE(home.data(model.roleNames().key("branch")).toString(), QStringLiteral("home"));
        QCOMPARE(profile.data(model.roleNames().key("branch")).toString(), QStringLiteral("profile"));
        QCOMPARE(model.get(model.indexOfId(QStringLiteral("chat")), QStringLiteral("label")).toString(),
                 QStringLiteral("Chat"));
        // Promoted to headmaster: "My Class" becomes "Classes" in place.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Taken before the promotion, so the new label read through it proves that the row was
        // updated and not removed and inserted again. The branch name is the row's identity; the
        // label may change.
        const QPersistentModelIndex classes(model.index(model.indexOfId(QStringLiteral("classes"))));
        model.setRecords(shellDestinations(KestrinRole::Headmaster, modules));
        // At least one, since the number of signals is left to the model; the label check that
        // follows is the exact one.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(classes.data(model.roleNames().key("label")).toString(), QStringLiteral("Classes"));
    }

    void tappingTheCurrentBranchReturnsToItsFirstLocation() {
        auto f = shellFixture(std::make_shared<FakeReachabilityMonitor>(NetworkKinds{NetworkKind::wifi}));
        f->signIn(kHeadmaster);
        ProviderContainer &c = *f->container;
        Router r(appOptions());
        // Starts inside a branch, below its first location, so returning to where it was left and
        // returning to its start give different paths.
        r.go(QStringLiteral("/classes/k1"), true);
        MainShellViewModel vm;
        vm.attachTo(c);
        vm.setNavigationShell(r.shell());
        // The role arrives asynchronously. The list has six entries without a user and eight for a
        // headmaster with the default modules, so reaching eight shows that the role has been
        // taken in.
        QVERIFY(waitUntil([&] { return vm.destinations().size() >= 8; }));
        // Finds a branch in the current list at the time of the call, because positions shift with
        // role and modules. Gives -1 when the branch has no destination.
        const auto position = [&vm](MainShellBranch b) {
            const auto &ds = vm.destinations();
            for (int i = 0; i < ds.size(); ++i)
                if (ds[i].branch == b)
                    return i;
            return -1;
        };
        QCOMPARE(vm.selectedIndex(), position(MainShellBranch::Classes));
        // Another destination, then back: the classes branch is as it was left.
        vm.select(position(MainShellBranch::Calendar));
        QCOMPARE(r.state().matchedLocation(), QStringLiteral("/calendar"));
        QCOMPARE(vm.selectedIndex(), position(MainShellBranch::Calendar));
        // Calendar is current at this point, so this selection switches branches and must restore
        // "/classes/k1", not open "/classes".
        vm.select(position(MainShellBranch::Classes));
        QCOMPARE(r.state().matchedLocation(), QStringLiteral("/classes/k1"));
        // The destination shown now, tapped again: its branch's first location.
        vm.select(position(MainShellBranch::Classes));
        QCOMPARE(r.state().matchedLocation(), QStringLiteral("/classes"));
        // A branch without a destination highlights Home.
        r.go(QStringLiteral("/messages"));
        QCOMPARE(r.shell()->currentBranch(), QStringLiteral("chat"));
        // With chat off, position gives -1 and the expected index becomes 0, Home. Should the
        // module be on, the same line expects chat's own position.
        QCOMPARE(vm.selectedIndex(), std::max(0, position(MainShellBranch::Chat)));
    }

    // A refused change stays in the store and shows on the banner until the
    // user taps it away; a later one shows again.
    void refusedChangesShowUntilDismissed() {
        auto f = shellFixture(std::make_shared<FakeReachabilityMonitor>(NetworkKinds{NetworkKind::wifi}));
        MainShellViewModel vm;
        vm.attachTo(*f->container);
        const auto &ops = f->db->pendingOperations();
        // Writes a row straight into the store in the state of a change that was given up:
        // attempts used up, the reason kept, and marked as dead-lettered. Each call uses a new id,
        // so the two rows stay separate.
        auto refused = [&](const QString &reason) {
            PendingOperationsCompanion rest;
            rest.attemptCount = OutboxService::kMaxAttempts;
            rest.lastError = reason;
            rest.deadLettered = true;
            ::testing::await(f->db->insert(ops, PendingOperationsCompanion::insert("nappy_entry", "insert",
                                                                         QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                                         rest)));
        };
        refused(QStringLiteral("permission denied"));
        // The view model learns of the row from the database asynchronously, hence the wait; after
        // the tap below, the banner must be gone at once.
        QVERIFY(waitUntil([&] { return vm.bannerVisible(); }));
        QVERIFY(vm.bannerMessage().contains(QStringLiteral("permission denied")));
        QVERIFY(!vm.bannerBusy());
        vm.tapBanner();
        QVERIFY(!vm.bannerVisible());
        // Dismissing changes what is shown, not what is stored: the row is still there and still
        // marked.
        QCOMPARE(::testing::await(f->db->count(ops, ops.deadLettered.equals(true))), qint64(1)); // still kept
        // A new refusal after the tap must bring the banner back. It then tells the latest reason
        // together with the full count, 2, which includes the one dismissed earlier.
        refused(QStringLiteral("new row violates row-level security policy"));
        QVERIFY(waitUntil([&] { return vm.bannerVisible(); }));
        QVERIFY(vm.bannerMessage().contains(QStringLiteral("row-level security")));
        QVERIFY(vm.bannerMessage().contains(QLatin1Char('2')));
    }

    // Labels and the banner follow a change of the installed language.
    void textsFollowTheLanguage() {
        // Being offline is enough to show a banner, so no pending changes are needed to get a text
        // to translate.
        auto monitor = std::make_shared<FakeReachabilityMonitor>(NetworkKinds{NetworkKind::none});
        auto f = shellFixture(monitor);
        MainShellViewModel vm;
        vm.attachTo(*f->container);
        // Both objects own their translators and must outlive the time these are installed.
        std::unique_ptr<AppLocalizations> en = lookupAppLocalizations(QStringLiteral("en"));
        std::unique_ptr<AppLocalizations> af = lookupAppLocalizations(QStringLiteral("af"));
        QCoreApplication::installTranslator(en->translator());
        QVERIFY(waitUntil([&] { return vm.bannerVisible() && vm.bannerOffline(); }));
        QCOMPARE(vm.destinations().first().label, QStringLiteral("Home"));
        QCOMPARE(vm.bannerMessage(), QStringLiteral("You're offline — showing cached content"));

        // Created after the English text has settled, so the signals it counts come from the
        // change of language.
        QSignalSpy banner(&vm, &MainShellViewModel::bannerChanged);
        // Qt asks the translator installed last first, so Afrikaans wins while English stays
        // installed. The application gets its language-change event within this call, which is why
        // the checks below need no wait.
        QCoreApplication::installTranslator(af->translator());
        QCOMPARE(vm.destinations().first().label, QStringLiteral("Tuis"));
        QCOMPARE(vm.bannerMessage(), QStringLiteral("Jy is vanlyn — wys gekaste inhoud"));
        QVERIFY(banner.count() >= 1);
        // The application object is shared by all tests, so translators left installed would
        // change the texts that later tests see.
        QCoreApplication::removeTranslator(af->translator());
        QCoreApplication::removeTranslator(en->translator());
    }

    // --- the reload pass on a return to online -----------------------------

    // The lists that load again on a return to online mark themselves; these
    // twenty-four, in this order (families stand for all their members).
    void reconnectMarks() {
        QStringList names;
        for (const ReconnectRefreshMark &mark : reconnectRefreshMarks())
            names << QString::fromStdString(mark.name());
        // The order is part of the check. A provider newly marked for the reload has to be added
        // here at the place where it turns up, and a removed one taken out.
        const QStringList expected{
            "schoolClassesProvider",         "schoolChildrenProvider",         "classChildrenProvider",
            "classDailyLogNotifierProvider", "classLogsProvider",              "announcementsNotifierProvider",
            "incidentsNotifierProvider",
            "adminIncidentsListProvider",    "staffInvitesProvider",           "staffRolesProvider",
            "childInviteCodesProvider",      "childIncidentsListProvider",     "messageThreadsProvider",
            "threadMessagesProvider",
            "familiesProvider",              "dashboardAttendanceProvider",    "dashboardIncidentCountProvider",
            "dashboardUnreadProvider",       "dashboardChildrenCountProvider", "schoolModulesProvider",
            "schoolHolidaysProvider",        "billingFamiliesProvider",        "feeAssignmentsProvider",
            "overdueAssignmentsProvider",
        };
        // Joined, so a failure shows both orders in full.
        QCOMPARE(names.join(QLatin1String(", ")), expected.join(QLatin1String(", ")));
    }

    void oneReloadPassPerReturnToOnline() {
        auto monitor = std::make_shared<FakeReachabilityMonitor>(NetworkKinds{NetworkKind::wifi});
        auto f = shellFixture(monitor);
        f->signIn(kHeadmaster);
        ProviderContainer &c = *f->container;

        // A tick before the shell exists is not replayed.
        Subscription ticks = c.listen(connectivityRefreshProvider, [](const AsyncValue<int> *, const AsyncValue<int> &) {});
        monitor->push({NetworkKind::none});
        monitor->push({NetworkKind::wifi});
        QVERIFY(waitUntil([&] { return c.read(connectivityRefreshProvider).hasValue(); }));

        // Every listed provider, watched, counts its reloads; each is held for
        // the headmaster's own school and class, where a reload asks the server
        // (a reload that answers at once with the same value tells no listener).
        const QString school = QString::fromLatin1(StandinServer::kDemoSchoolId);
        const QString klass = QString::fromLatin1(StandinServer::kDemoClassId);
        // The daily log has to be given a class and a day before it has anything to reload. The
        // returned work is not awaited; the next line waits for the provider's value instead.
        fireAndForget(c.notifier(classDailyLogNotifierProvider).load(klass, QDate::currentDate()));
        QVERIFY(waitUntil([&] { return c.read(classDailyLogNotifierProvider).hasValue(); }));

        // A name gets an entry with its first reload, so the size of this map tells how many
        // providers have reloaded, and each value how often.
        QMap<QString, int> loads;
        std::vector<Subscription> subs;
        QMap<QString, bool> loadingNow;
        // Generic because the providers hold different types. It counts each notification that is
        // in the loading state as one reload and keeps the subscription in subs, since a dropped
        // one would stop the counting.
        auto count = [&](const auto &provider, const QString &name) {
            subs.push_back(c.listen(provider, [&loads, &loadingNow, name](const auto *, const auto &next) {
                loadingNow[name] = next.isLoading();
                if (next.isLoading())
                    ++loads[name];
            }));
            // Records the state at the start, so a provider still in its first load is waited for
            // even before it notifies.
            loadingNow[name] = c.read(provider).isLoading();
        };
        // True when no watched provider is loading. On its own it can also be true before a reload
        // has begun, so the final wait checks the number of reloads too.
        const auto allSettled = [&loadingNow] { return !loadingNow.values().contains(true); };
        count(schoolClassesProvider, "schoolClasses");
        count(schoolChildrenProvider(school), "schoolChildren");
        count(classChildrenProvider(klass), "classChildren");
        count(classDailyLogNotifierProvider, "classDailyLog");
        count(announcementsNotifierProvider, "announcements");
        count(incidentsNotifierProvider, "incidents");
        count(adminIncidentsListProvider(school), "adminIncidents");
        count(childIncidentsListProvider(QStringLiteral("c1")), "childIncidents");
        count(messageThreadsProvider, "threads");
        count(familiesProvider, "families");
        count(dashboardAttendanceProvider, "attendance");
        count(dashboardIncidentCountProvider, "incidentCount");
        count(dashboardUnreadProvider, "unread");
        count(dashboardChildrenCountProvider, "childrenCount");
        count(schoolModulesProvider, "modules");
        count(schoolHolidaysProvider, "holidays");
        // Gives first loads time to start, including those that one provider sets off in another,
        // before the shell is attached.
        QTest::qWait(200);

        MainShellViewModel vm;
        vm.attachTo(c);
        QVERIFY(waitUntil(allSettled));
        QTest::qWait(100);
        // Drops the counts of the first loads, so whatever is counted from here on comes from the
        // return to online.
        loads.clear();
        // The tick from before the shell was attached must not count as a pass, even though its
        // provider still holds a value.
        QCOMPARE(vm.reconnectPasses(), 0);

        // Going offline first matters: the pass belongs to the change from offline to online, not
        // to being online.
        monitor->push({NetworkKind::none});
        monitor->push({NetworkKind::wifi});
        QVERIFY(waitUntil([&] { return vm.reconnectPasses() == 1; }));
        // Sixteen providers are watched above, so a size of 16 means that each has started to
        // reload, and allSettled that all have finished.
        QVERIFY(waitUntil([&] { return loads.size() == 16 && allSettled(); }));
        // Leaves room for an unwanted second pass to show up before the counts are read.
        QTest::qWait(100);
        QVERIFY2(loads.size() == 16, qPrintable(QStringList(loads.keys()).join(u',')));
        // Exactly one each. A 2 would mean that a provider reloads both through the pass and by
        // some other route, such as a dependency that reloads as well; the message names it.
        for (auto it = loads.cbegin(); it != loads.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key() + ": " + QString::number(it.value())));
        QCOMPARE(vm.reconnectPasses(), 1);
        // The callbacks write to loads and loadingNow by reference. Ending the subscriptions here,
        // while both maps still exist, keeps a late notification from reaching a destroyed one.
        subs.clear();
    }
};

// Creates the application object that translators, timers and queued events need, then runs the
// slots. The moc file is included because a class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestMainShell)
#include "tst_main_shell.moc"
