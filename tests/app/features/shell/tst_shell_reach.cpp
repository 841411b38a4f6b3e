// Every destination of every role can be reached with the mouse in the
// smallest windows the app allows: in the narrow rail of a 900×560 window
// (scrolling with the wheel where the rail is too short) and in the bottom bar
// of a 720×560 window; the selected destination is scrolled into view.
#include "../auth/auth_fixture.h"

#include "core/desktop/app_startup.h"
#include "core/router/router.h"
#include "core/router/screen_components.h"
#include "core/sync/reachability.h"
#include "data/models/kestrin_role.h"
#include "features/shell/kestrin_staff_app.h"
#include "features/shell/main_shell.h"
#include "features/shell/shell_branches.h"
#include "providers/shared_preferences.h"

#include "item_reach.h"
#include "test_waits.h"

#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QFloat16>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace kestrin;
using namespace ::testing;
using namespace kestrin::test;

namespace {

const char *const kHeadmasterId = "5c4f2a10-0000-4000-8000-0000000000a1";

// A router whose shell branches show a plain page each.
RouterOptions shellOptions(std::optional<MainShellBranch> realCalendar = std::nullopt) {
    ShellRoute shell;
    shell.builder = [](const RouterState &) {
        return Page{QStringLiteral("Kestrin.Features.Shell"), QStringLiteral("MainShell"), {}};
    };
    for (MainShellBranch b : shellBranches()) {
        const QString name = shellBranchName(b);
        if (realCalendar == b)
            shell.branches.push_back({name,
                                      {Route::screen(QLatin1Char('/') + name, QStringLiteral("Kestrin.Features.Calendar"),
                                                     QStringLiteral("CalendarScreen"))},
                                      {}});
        else
            shell.branches.push_back({name,
                                      {Route::screen(QLatin1Char('/') + name, QStringLiteral("Kestrin.App"),
                                                     QStringLiteral("HomePlaceholder"))},
                                      {}});
    }
    RouterOptions o;
    o.routes.emplace_back(std::move(shell));
    o.initialLocation = QStringLiteral("/home");
    return o;
}

// The signed-in demo headmaster, holding `role`, over the stand-in with both
// modules on; the main shell in a window of `size`.
struct ShellInWindow {
    ShellInWindow(const QString &role, QSize size, bool online, RouterOptions options = shellOptions()) {
        auto monitor = std::make_shared<FakeReachabilityMonitor>(online ? NetworkKinds{NetworkKind::wifi} : NetworkKinds{});
        std::shared_ptr<ReachabilityMonitor> asMonitor = monitor;
        f = std::make_unique<AuthFixture>();
        f->server.store().exec("UPDATE user_roles SET role = ? WHERE user_id = ?", QVariantList{role, QString::fromLatin1(kHeadmasterId)});
        prefs = FilePreferencesStore::open(dir.filePath(QStringLiteral("prefs.json")));
        f->container = std::make_unique<ProviderContainer>(std::vector<Override>{
            supabaseClientProvider.overrideWithValue(f->client.get()),
            appDatabaseProvider.overrideWithValue(f->db),
            reachabilityMonitorProvider.overrideWithValue(asMonitor),
            sharedPreferencesProvider.overrideWithValue(std::shared_ptr<SharedPreferences>(prefs)),
        });
        f->signIn(kHeadmaster);
        router = std::make_unique<Router>(std::move(options));

        engine = std::make_unique<QQmlEngine>();
        prepareToolkit(engine.get());
        app = std::make_unique<KestrinStaffApp>(*f->container, engine.get());
        KestrinStaffApp::setInstance(app.get());
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
        window->show();
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Kestrin/Features/Shell/MainShell.qml")));
        if (!component.isReady()) {
            qWarning() << component.errorString();
            return;
        }
        shell.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("navigationShell"), QVariant::fromValue<QObject *>(router->shell())}})));
        if (!shell)
            qWarning() << component.errorString();
        else {
            shell->setParentItem(window->contentItem());
            shell->setSize(window->size());
        }
    }
    ~ShellInWindow() {
        shell.reset();
        window.reset();
        if (KestrinStaffApp::instance() == app.get())
            KestrinStaffApp::setInstance(nullptr);
        app.reset();
        engine.reset();
        router.reset();
    }

    QQuickItem *find(const QString &name) const { return findItem(shell.get(), name); }
    QString currentBranch() const { return router->shell()->currentBranch(); }

    QTemporaryDir dir;
    std::shared_ptr<FilePreferencesStore> prefs;
    std::unique_ptr<AuthFixture> f;
    std::unique_ptr<Router> router;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<KestrinStaffApp> app;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> shell;
};

SchoolModules bothModules() {
    SchoolModules m = SchoolModules::defaults();
    m.messages = true;
    m.photos = true;
    return m;
}

} // namespace

class TestShellReach : public QObject {
    Q_OBJECT

    static void addRoles() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("online");
        for (const KestrinRole role : {KestrinRole::SuperAdmin, KestrinRole::Admin, KestrinRole::Headmaster,
                                       KestrinRole::Teacher, KestrinRole::TempTeacher, KestrinRole::Parent}) {
            const QString value = kestrinRoleValue(role);
            QTest::addRow("%s", qPrintable(value)) << value << true;
            // Offline, the banner above everything takes some of the height.
            QTest::addRow("%s, offline banner", qPrintable(value)) << value << false;
        }
    }

private slots:
    void railReachesEveryDestination_data() { addRoles(); }
    void railReachesEveryDestination() {
        QFETCH(QString, role);
        QFETCH(bool, online);
        ShellInWindow s(role, QSize(900, 560), online);
        QVERIFY(s.shell);
        const QList<ShellDestination> expected = shellDestinations(kestrinRoleFromString(role), bothModules());
        QQuickItem *rail = s.find(QStringLiteral("navigationRail"));
        QVERIFY(rail && rail->isVisible());
        auto *vm = s.shell->findChild<MainShellViewModel *>();
        QVERIFY(vm);
        KESTRIN_TRY_COMPARE(vm->destinations().size(), expected.size());
        QTest::qWait(50); // the layout places a destination that came late
        if (!online)
            KESTRIN_TRY_VERIFY(s.find(QStringLiteral("syncPendingBanner"))->isVisible());

        for (int i = 0; i < expected.size(); ++i) {
            const QString name = QStringLiteral("railDestination%1").arg(i);
            // From wherever the rail stands, the wheel brings the destination into view.
            QVERIFY2(scrollIntoView(s.window.get(), s.shell.get(), rail, name),
                     qPrintable(name + " cannot be scrolled into view"));
            QQuickItem *item = s.find(name);
            QTest::mouseClick(s.window.get(), Qt::LeftButton, {}, sceneRect(item).center().toPoint());
            KESTRIN_TRY_COMPARE(s.currentBranch(), shellBranchName(expected[i].branch));
            QVERIFY(wholeIn(s.find(name), rail, s.window.get()));
        }

        // Shown another way (a link, the router), the last destination is
        // selected and scrolled into view even from the top of the rail.
        wheel(s.window.get(), rail, 30);
        s.router->shell()->goBranch(QStringLiteral("home"));
        s.router->shell()->goBranch(shellBranchName(expected.last().branch));
        const QString last = QStringLiteral("railDestination%1").arg(expected.size() - 1);
        KESTRIN_TRY_VERIFY2(wholeIn(s.find(last), rail, s.window.get()), "the selected destination is out of view");
    }

    // Every destination of the bar lies whole inside it, its label inside
    // its own place (elided when the window is too narrow for all of it),
    // also for the owner's nine destinations at the narrowest width.
    void barReachesEveryDestination_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("width");
        for (const KestrinRole role : {KestrinRole::SuperAdmin, KestrinRole::Admin, KestrinRole::Headmaster,
                                       KestrinRole::Teacher, KestrinRole::TempTeacher, KestrinRole::Parent}) {
            const QString value = kestrinRoleValue(role);
            QTest::addRow("%s", qPrintable(value)) << value << true << 720;
            QTest::addRow("%s, offline banner", qPrintable(value)) << value << false << 720;
            QTest::addRow("%s, 420 wide", qPrintable(value)) << value << true << 420;
        }
    }
    void barReachesEveryDestination() {
        QFETCH(QString, role);
        QFETCH(bool, online);
        QFETCH(int, width);
        ShellInWindow s(role, QSize(width, 560), online);
        QVERIFY(s.shell);
        const QList<ShellDestination> expected = shellDestinations(kestrinRoleFromString(role), bothModules());
        auto *vm = s.shell->findChild<MainShellViewModel *>();
        QVERIFY(vm);
        KESTRIN_TRY_COMPARE(vm->destinations().size(), expected.size());
        QTest::qWait(50); // the layout places a destination that came late
        QQuickItem *bar = s.find(QStringLiteral("navigationBar"));
        QVERIFY(bar && bar->isVisible());
        KESTRIN_TRY_VERIFY(s.find(QStringLiteral("barDestination%1").arg(expected.size() - 1)));
        QVERIFY(!s.find(QStringLiteral("barDestination%1").arg(expected.size())));
        for (int i = 0; i < expected.size(); ++i) {
            QQuickItem *item = s.find(QStringLiteral("barDestination%1").arg(i));
            QVERIFY2(wholeIn(item, bar, s.window.get()), qPrintable(expected[i].label));
            QQuickItem *label = nullptr;
            for (QQuickItem *child : item->findChildren<QQuickItem *>())
                if (child->inherits("QQuickText") && child->property("text").toString() == expected[i].label)
                    label = child;
            QVERIFY2(label, qPrintable(expected[i].label));
            QVERIFY2(wholeIn(label, item, s.window.get()), qPrintable(expected[i].label));
            QTest::mouseClick(s.window.get(), Qt::LeftButton, {}, sceneRect(item).center().toPoint());
            KESTRIN_TRY_COMPARE(s.currentBranch(), shellBranchName(expected[i].branch));
        }
    }

    // A pointer resting a moment on a destination whose branch was never
    // shown has its first screen compiled in the background; one passing
    // over it does not, and neither does the branch already shown.
    void aDestinationThePointerRestsOnIsPrepared_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("rail") << 900 << "railDestination";
        QTest::newRow("bar") << 720 << "barDestination";
    }
    void aDestinationThePointerRestsOnIsPrepared() {
        QFETCH(int, width);
        QFETCH(QString, prefix);
        ShellInWindow s(QStringLiteral("headmaster"), QSize(width, 560), true, shellOptions(MainShellBranch::Calendar));
        QVERIFY(s.shell);
        auto *vm = s.shell->findChild<MainShellViewModel *>();
        QVERIFY(vm);
        const QList<ShellDestination> destinations = shellDestinations(KestrinRole::Headmaster, bothModules());
        KESTRIN_TRY_COMPARE(vm->destinations().size(), destinations.size());
        const int calendar = int(std::find_if(destinations.cbegin(), destinations.cend(),
                                              [](const ShellDestination &d) { return d.branch == MainShellBranch::Calendar; }) -
                                 destinations.cbegin());
        QQmlComponent reach(s.engine.get());
        reach.setData("import QtQml\nimport Kestrin.App\nQtObject { property QtObject components: ScreenComponents }",
                      QUrl(QStringLiteral("file:///test/Reach.qml")));
        std::unique_ptr<QObject> reached(reach.create());
        auto *components = qobject_cast<ScreenComponents *>(reached->property("components").value<QObject *>());
        QVERIFY(components);
        const QUrl calendarScreen(QStringLiteral("qrc:/Kestrin/Features/Calendar/CalendarScreen.qml"));
        // What the calendar makes in the background is compiled with it.
        const QUrl calendarContent(QStringLiteral("qrc:/Kestrin/Features/Calendar/CalendarContent.qml"));
        const QUrl placeholder(QStringLiteral("qrc:/Kestrin/App/HomePlaceholder.qml"));
        KESTRIN_TRY_VERIFY(s.find(prefix + QString::number(destinations.size() - 1)));
        // Where a destination is now (the bar lays its places out again as
        // destinations arrive).
        const auto centreOf = [&](int index) {
            return sceneRect(s.find(prefix + QString::number(index))).center().toPoint();
        };

        // Passing over it on the way elsewhere (delivered one after the
        // other, with no time between them for a loaded machine to stretch).
        for (const QPoint at : {centreOf(0), centreOf(calendar), QPoint(width - 5, 5)}) {
            QMouseEvent move(QEvent::MouseMove, at, at, s.window->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(s.window.get(), &move);
        }
        QTest::qWait(500);
        QVERIFY(!components->isPrepared(calendarScreen));

        // Resting on the home destination, whose branch is shown: nothing.
        QTest::mouseMove(s.window.get(), centreOf(0));
        QTest::qWait(500);
        QVERIFY(!components->isPrepared(placeholder));

        QTest::mouseMove(s.window.get(), centreOf(calendar));
        KESTRIN_TRY_VERIFY(components->isPrepared(calendarScreen));
        KESTRIN_TRY_VERIFY(components->isPrepared(calendarContent));
    }
};

QTEST_MAIN(TestShellReach)
#include "tst_shell_reach.moc"
