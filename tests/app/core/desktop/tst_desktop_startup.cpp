/*
 * Drives the app's start-up and its desktop parts against recording platform layers, and checks
 * the order of calls, the mounted root view and what a failure leaves behind. The recording
 * classes write through one global log pointer, which init aims at the test object's list and
 * cleanup clears. A Fixture publishes them in a PlatformRegistry and supplies the host context and
 * settings for AppStartup; runToEnd then turns the event loop until the coroutine ends and gives a
 * plain yes or no. Bootstrap debug lines reach a second global list through a message handler
 * installed around each test.
 */
#include "app_entry.h"
#include "core/desktop/app_startup.h"
#include "core/desktop/desktop_bootstrap.h"
#include "core/desktop/messaging_background.h"
#include "core/desktop/update_notice.h"
#include "features/shell/kestrin_staff_app.h"
#include "platform/auto_updater.h"
#include "platform/platform_registry.h"
#include "platform/platform_services.h"
#include "platform/window_manager.h"
#include "providers/theme_mode_provider.h"
#include "state/async.h"
#include "test_waits.h"
#include "theme/kestrin_theme.h"

#include <QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

using namespace kestrin;

namespace {

// The recording classes stand outside the test class and cannot reach its members, so they go
// through this pointer. It is null between tests, when record drops the line.
QStringList *g_log = nullptr;
void record(const QString &line) {
    if (g_log)
        *g_log << line;
}

// None of these coroutines waits for anything, so each finishes within the call and the log order
// is the order in which start-up made the calls.
class RecordingWindowManager : public WindowManager {
public:
    // Holds the options of the latest waitUntilReadyToShow, for windowOptions to inspect.
    WindowOptions applied;
    bool visible = false;
    QCoro::Task<void> ensureInitialized() override {
        record("window.ensureInitialized");
        co_return;
    }
    QCoro::Task<void> waitUntilReadyToShow(WindowOptions options, std::function<void()> onReady) override {
        applied = options;
        record("window.waitUntilReadyToShow");
        // Calls back at once, before this task ends, so whatever the callback asks of the window
        // is logged straight after this line.
        onReady();
        co_return;
    }
    QCoro::Task<void> show() override {
        record("window.show");
        // Set nowhere else, so isVisible() being true proves that show() was called.
        visible = true;
        co_return;
    }
    QCoro::Task<void> focus() override {
        record("window.focus");
        co_return;
    }
    bool isVisible() const override { return visible; }
};

// The two switches make one call each fail. The line is logged before the throw, so a failing call
// still shows in the log, and the exception reaches whoever awaits the task.
class RecordingUpdater : public AutoUpdater {
public:
    bool failSetup = false;
    bool failCheck = false;
    QCoro::Task<void> setFeedUrl(const QString &url) override {
        record("updater.setFeedUrl " + url);
        if (failSetup)
            throw std::runtime_error("no updater here");
        co_return;
    }
    QCoro::Task<void> setScheduledCheckInterval(int seconds) override {
        record(QStringLiteral("updater.setScheduledCheckInterval %1").arg(seconds));
        co_return;
    }
    QCoro::Task<void> checkForUpdates(bool inBackground) override {
        // Records which kind of check was asked for: start-up makes a background one, the manual
        // check a foreground one.
        record(QStringLiteral("updater.checkForUpdates %1").arg(inBackground ? "background" : "foreground"));
        if (failCheck)
            throw std::runtime_error("the check could not start");
        co_return;
    }
};

// Logs only how many orientations were passed, not which.
class RecordingChrome : public SystemChrome {
public:
    QCoro::Task<void> setPreferredOrientations(QList<DeviceOrientation> o) override {
        record(QStringLiteral("chrome.orientations %1").arg(o.size()));
        co_return;
    }
    QCoro::Task<void> setEnabledSystemUiMode(SystemUiMode) override {
        record("chrome.systemUiMode");
        co_return;
    }
};

class RecordingPreferences : public PreferencesPlatform {
public:
    // The store is opened here, when the fixture is built, so the log holds a "preferences.open"
    // line only when start-up asks for it.
    explicit RecordingPreferences(QString path) : store(FilePreferencesStore::open(path)) {}
    std::shared_ptr<SharedPreferences> store;
    QCoro::Task<std::shared_ptr<SharedPreferences>> open() override {
        record("preferences.open");
        // Returns a second pointer to the same store and keeps the member set, which lets
        // startupOrder compare the two by address.
        std::shared_ptr<SharedPreferences> copy = store;
        co_return copy;
    }
};

// Keeps the options it was given, so a test can check that they arrive unchanged.
class RecordingPushCore : public PushMessagingCore {
public:
    MessagingOptions received;
    QCoro::Task<void> initializeApp(MessagingOptions options) override {
        received = options;
        record("push.initializeApp");
        co_return;
    }
};

// Collects the debug lines of the bootstrap.
QStringList g_debug;
// The handler that was in place before the test; collect passes messages on to it and cleanup puts
// it back.
QtMessageHandler g_previous = nullptr;
// Only lines with the bootstrap's prefix are kept, so unrelated Qt messages cannot upset the
// counts. Everything is still passed on, so the test output loses nothing.
void collect(QtMsgType type, const QMessageLogContext &ctx, const QString &msg) {
    if (msg.startsWith(QLatin1String("[DesktopBootstrap]")))
        g_debug << msg;
    if (g_previous)
        g_previous(type, ctx, msg);
}

// Runs a task to its end from ordinary test code. True means it finished without an exception.
// False means it threw or ran out of time; in the second case the error text stays untouched, so a
// test that expects a certain failure should check the text as well. A returned value is dropped.
template<class T>
bool runToEnd(QCoro::Task<T> task, QString *error = nullptr) {
    bool done = false, ok = false;
    auto onError = [&](std::exception_ptr e) {
        done = true;
        try {
            // An exception_ptr cannot be looked into directly; rethrowing it is the way to get at
            // the message.
            std::rethrow_exception(e);
        } catch (const std::exception &ex) {
            if (error)
                *error = QString::fromUtf8(ex.what());
        }
    };
    // The success callback takes no argument for a void task and one otherwise. The choice must be
    // made at compile time, because the other branch would not compile.
    if constexpr (std::is_void_v<T>)
        whenDone(std::move(task), [&] { done = ok = true; }, onError);
    else
        whenDone(std::move(task), [&](T) { done = ok = true; }, onError);
    QDeadlineTimer deadline(kestrin::test::kPatienceMs);
    // Each short wait turns the event loop, which timers and signals need to resume the task. A
    // task that ended at once skips the loop.
    while (!done && !deadline.hasExpired())
        QTest::qWait(5);
    return ok;
}

} // namespace

class TestDesktopStartup : public QObject {
    Q_OBJECT

    // What start-up does, in order, with the fixture's layers.
    static QStringList startupLog() {
        // The feed line follows the fixture's updateServer and the backend line its config, so a
        // change in Fixture::settings() must be repeated here. The interval of 14400 seconds is
        // four hours.
        return {
            "window.ensureInitialized",
            "window.waitUntilReadyToShow",
            "window.show",
            "window.focus",
            "updater.setFeedUrl https://updates.example.org/staff/macos/appcast.xml",
            "updater.setScheduledCheckInterval 14400",
            "updater.checkForUpdates background",
            "chrome.orientations 2",
            "chrome.systemUiMode",
            "backend.initialize https://school.example.org",
            "preferences.open",
        };
    }

    // Start-up with the system chrome and the backend client writing down what
    // they are asked.
    static void recordEveryStep(AppStartup &startup) {
        // Must be called before run(). Tests that compare the whole log need it, since the chrome
        // and backend lines come only from these two recorders.
        startup.setSystemChrome(std::make_shared<RecordingChrome>());
        startup.setBackendInitializer([](KestrinConfig config, PlatformRegistry *) -> QCoro::Task<void> {
            record("backend.initialize " + config.backendUrl);
            co_return;
        });
    }

    // Looks for the holder among the engine's direct children. Anything other than exactly one
    // holder gives an empty list, so a second holder would fail the size checks instead of going
    // unnoticed.
    static QList<QQmlComponent *> preparedDocuments(QQmlEngine &engine) {
        const auto holders = engine.findChildren<QObject *>(QStringLiteral("kestrinFirstFrameDocuments"),
                                                            Qt::FindDirectChildrenOnly);
        if (holders.size() != 1)
            return {};
        return holders.first()->findChildren<QQmlComponent *>();
    }

    // Member order matters: the folder must exist before the preferences file is placed in it, and
    // since destruction runs backwards, the view goes before its window and the folder goes last.
    // Declare the fixture before the AppStartup that uses it, so that it outlives it.
    struct Fixture {
        QTemporaryDir dir;
        PlatformRegistry platform;
        std::shared_ptr<RecordingWindowManager> window = std::make_shared<RecordingWindowManager>();
        std::shared_ptr<RecordingUpdater> updater = std::make_shared<RecordingUpdater>();
        std::shared_ptr<RecordingPreferences> preferences;
        QQmlEngine engine;
        QQuickWindow quickWindow;
        QQuickItem view;
        Fixture() {
            preferences = std::make_shared<RecordingPreferences>(dir.filePath("preferences.json"));
            // The template argument names the interface the layer is published under. Without it
            // the recording type would be deduced, and not the WindowManager that start-up asks
            // for.
            platform.publish<WindowManager>(window);
            platform.publish<AutoUpdater>(updater);
            platform.publish<PreferencesPlatform>(preferences);
            // Only the visual parent is set; the fixture still owns both the view and the window.
            view.setParentItem(quickWindow.contentItem());
        }
        // Hands out plain pointers to the fixture's own members, so the context is good only while
        // the fixture lives.
        KestrinHostContext host() { return {1, &engine, &quickWindow, &view, &platform}; }
        // Builds a new value on each call, so a test may alter its copy without touching
        // another's.
        AppSettings settings() {
            AppSettings s;
            s.config = {QStringLiteral("https://school.example.org"), QStringLiteral("sb_publishable_x")};
            s.updateServer = QStringLiteral("https://updates.example.org");
            return s;
        }
    };

private slots:
    // Runs before each test function. Log and debug list are emptied first, so exact comparisons
    // and counts see only the test about to run.
    void init() {
        m_log.clear();
        g_log = &m_log;
        g_debug.clear();
        g_previous = qInstallMessageHandler(collect);
    }
    // Runs after a failed test too. The current registry may be a member of a fixture that has
    // already gone out of scope, so the pointer is cleared before another test can follow it.
    void cleanup() {
        qInstallMessageHandler(g_previous);
        g_log = nullptr;
        PlatformRegistry::setCurrent(nullptr);
    }

    void startupOrder() {
        Fixture f;
        AppStartup startup(f.host(), f.settings());
        recordEveryStep(startup);
        QVERIFY(runToEnd(startup.run()));
        // The whole list is compared, so a missing, additional or swapped call fails here.
        QCOMPARE(m_log, startupLog());
        QVERIFY(g_debug.isEmpty());

        // The root: the two overrides, the root view in the host's view.
        QVERIFY(startup.container());
        // Compares addresses: the container must hold the very store the platform opened, not a
        // second one on the same file.
        QCOMPARE(startup.container()->read(sharedPreferencesProvider).get(), f.preferences->store.get());
        QCOMPARE(startup.container()->read(kestrinConfigProvider).backendUrl, QStringLiteral("https://school.example.org"));
        QVERIFY(startup.rootItem());
        QCOMPARE(startup.rootItem()->parentItem(), &f.view);
        // The root view's state is the app's, made by its composition.
        auto *app = qobject_cast<KestrinStaffApp *>(startup.rootState());
        // The cast gives null for any other type, so this also checks the class of the root state.
        QVERIFY(app);
        QCOMPARE(app->initialRoute(), QStringLiteral("/splash"));
        QCOMPARE(KestrinStaffApp::instance(), app);
    }

    // Before the window exists the host lets the app prepare its first frame:
    // the toolkit, and the root view and sign-in page compiled and held. Asked
    // twice, one set is held. Start-up then runs in its usual order, mounts
    // the root and lets go of them.
    void firstFramePreparedBeforeTheWindow() {
        Fixture f;
        // No AppStartup exists yet; preparing needs nothing but the engine. The second call must
        // add nothing.
        kestrinAppPrepare(&f.engine);
        kestrinAppPrepare(&f.engine);
        const QList<QQmlComponent *> documents = preparedDocuments(f.engine);
        // One for the root view and one for the sign-in page. Preparing twice without reuse would
        // give either four or, with two holders, none.
        QCOMPARE(documents.size(), 2);
        for (QQmlComponent *document : documents)
            QVERIFY2(document->isReady(), qPrintable(document->errorString()));
        // The root view comes first in the list; firstFrameWithAMissingPage leans on the same
        // order.
        QCOMPARE(documents.first()->url(), rootViewUrl());
        QCOMPARE(QQuickStyle::name(), QStringLiteral("Material"));
        QVERIFY(f.engine.imageProvider(QStringLiteral("asset")));
        QVERIFY(f.engine.networkAccessManagerFactory());
        // Preparing must not call any of the recording layers; their turn comes with start-up.
        QVERIFY(m_log.isEmpty());

        AppStartup startup(f.host(), f.settings());
        recordEveryStep(startup);
        QVERIFY(runToEnd(startup.run()));
        // The same log as without preparation: preparing early neither skips a step nor repeats
        // one.
        QCOMPARE(m_log, startupLog());
        QVERIFY(startup.rootItem());
        QCOMPARE(startup.rootItem()->parentItem(), &f.view);
        QVERIFY(preparedDocuments(f.engine).isEmpty());
        QVERIFY(g_debug.isEmpty());
    }

    // A page that is not there, or a name that is not one, is left for the
    // router to report: preparing neither throws nor stops the rest.
    void firstFrameWithAMissingPage() {
        Fixture f;
        prepareFirstFrame(&f.engine, {{QStringLiteral("Kestrin.Features.Auth"), QStringLiteral("NoSuchScreen")},
                                      {QStringLiteral("not a module"), QStringLiteral("LoginScreen")},
                                      {QStringLiteral("Kestrin.Features.Auth"), QStringLiteral("LoginScreen")}});
        const QList<QQmlComponent *> documents = preparedDocuments(f.engine);
        // The root view plus two pages. "not a module" gets no document at all, whereas a missing
        // page in a proper module gets one that holds its error. So the positions are root,
        // NoSuchScreen, LoginScreen.
        QCOMPARE(documents.size(), 3);
        QVERIFY(documents.at(0)->isReady());
        QVERIFY(documents.at(1)->isError());
        QVERIFY(documents.at(1)->errorString().contains(QStringLiteral("NoSuchScreen")));
        QVERIFY(documents.at(2)->isReady());
        releaseFirstFrame(&f.engine);
        QVERIFY(preparedDocuments(f.engine).isEmpty());
        // Releasing when nothing is held, and passing a null engine to either function, must
        // simply do nothing. There is no result to compare; getting through these calls is the
        // check.
        releaseFirstFrame(&f.engine);
        releaseFirstFrame(nullptr);
        prepareFirstFrame(nullptr, {});
    }

    // The root view comes up on its splash while the backend client still
    // reads the stored session; start-up ends when that is done, and a
    // backend that fails still fails start-up.
    void rootMountsWhileTheBackendLoads_data() {
        QTest::addColumn<bool>("backendFails");
        QTest::newRow("backend ready") << false;
        QTest::newRow("backend fails") << true;
    }
    void rootMountsWhileTheBackendLoads() {
        QFETCH(bool, backendFails);
        Fixture f;
        AppStartup startup(f.host(), f.settings());
        startup.setSystemChrome(std::make_shared<RecordingChrome>());
        // Holds the backend back: its coroutine sleeps until this object's name changes, so the
        // test decides when the session has been "read".
        QObject gate;
        bool backendDone = false;
        startup.setBackendInitializer([&](KestrinConfig, PlatformRegistry *) -> QCoro::Task<void> {
            // Resumes on the signal, which setObjectName emits only when the new name differs from
            // the old one. The failure is thrown after this point, so the root is already up when
            // it happens.
            co_await qCoro(&gate, &QObject::objectNameChanged);
            backendDone = true;
            if (backendFails)
                throw std::runtime_error("the session could not be read");
        });
        bool finished = false, ok = false;
        QString error;
        // runToEnd would block until the end, but this test has to look at the app while start-up
        // is still under way. So it takes the callbacks itself and keeps the result in locals.
        whenDone(
            startup.run(), [&] { finished = ok = true; },
            [&](std::exception_ptr e) {
                finished = true;
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception &ex) {
                    error = QString::fromUtf8(ex.what());
                }
            });
        // Turns the event loop until the root is mounted. The two checks after it show that this
        // happened before the backend or start-up had ended.
        KESTRIN_TRY_VERIFY(startup.rootItem());
        QVERIFY(!backendDone);
        QVERIFY(!finished);
        QCOMPARE(startup.rootItem()->parentItem(), &f.view);
        auto *app = qobject_cast<KestrinStaffApp *>(startup.rootState());
        QVERIFY(app);
        QCOMPARE(app->initialRoute(), QStringLiteral("/splash"));
        // The backend initializer in this test logs nothing, so the last line is the opening of
        // the preferences, which therefore does not wait for the backend.
        QCOMPARE(m_log.last(), QStringLiteral("preferences.open"));

        // Changes the name from empty to "ready", which wakes the backend coroutine.
        gate.setObjectName(QStringLiteral("ready"));
        KESTRIN_TRY_VERIFY(finished);
        // Start-up ends in both rows, but it succeeds only if the backend did. A failure must come
        // through with its own message, even with the root view already showing.
        QCOMPARE(ok, !backendFails);
        if (backendFails)
            QCOMPARE(error, QStringLiteral("the session could not be read"));
    }

    void windowOptions() {
        Fixture f;
        // initialize() takes no registry, so the fixture's has to be made the current one first.
        PlatformRegistry::setCurrent(&f.platform);
        QVERIFY(runToEnd(DesktopBootstrap::initialize()));
        const WindowOptions &o = f.window->applied;
        QCOMPARE(o.title, QStringLiteral("Kestrin Staff"));
        QCOMPARE(o.titleBarStyle, TitleBarStyle::Normal);
        QCOMPARE(o.size, QSize(1280, 820));
        QVERIFY(o.center);
        QCOMPARE(o.minimumSize, QSize(720, 560));
        // Opaque, in alpha-red-green-blue order, and the same value themeFollowsMode expects for
        // the light theme's page.
        QCOMPARE(o.backgroundColor->rgba(), 0xFFFAF8F4u);
        QVERIFY(f.window->isVisible());
    }

    // A failing updater costs one debug line; the window opens and start-up ends.
    void updaterFailureAtStartup_data() {
        QTest::addColumn<bool>("withUpdater");
        QTest::newRow("calls fail") << true;
        QTest::newRow("no updater at all") << false;
    }
    void updaterFailureAtStartup() {
        QFETCH(bool, withUpdater);
        Fixture f;
        // Makes setFeedUrl throw, the first updater call in the start-up order. In the second row
        // it plays no part, because a null pointer is published in place of the updater.
        f.updater->failSetup = true;
        if (!withUpdater)
            f.platform.publish<AutoUpdater>(std::shared_ptr<AutoUpdater>());
        AppStartup startup(f.host(), f.settings());
        QVERIFY(runToEnd(startup.run()));
        // Exactly one line in both rows, so a failed set-up is not reported once per step. Only
        // its beginning is compared, as the reason differs between the rows.
        QCOMPARE(g_debug.size(), 1);
        QVERIFY(g_debug[0].startsWith("[DesktopBootstrap] auto-update setup failed: "));
        QVERIFY(f.window->isVisible());
        QVERIFY(startup.rootItem());
    }

    // Without an update server the app asks no one: no feed, no check, no
    // lookup of a made-up host.
    void noUpdateServerNoUpdateCheck() {
        Fixture f;
        AppSettings settings = f.settings();
        // An empty server is how the settings say that there is none.
        settings.updateServer.clear();
        AppStartup startup(f.host(), settings);
        QVERIFY(runToEnd(startup.run()));
        QVERIFY(m_log.filter(QStringLiteral("updater.")).isEmpty());
        QVERIFY(f.window->isVisible());
        // The manual check ends normally although it cannot be made: the reason goes into a debug
        // line, not to the caller. The updater must still not have been asked anything.
        QVERIFY(runToEnd(DesktopBootstrap::checkForUpdatesNow()));
        QVERIFY(m_log.filter(QStringLiteral("updater.")).isEmpty());
        // One line in total, so start-up itself made no such complaint; only the manual check did.
        QCOMPARE(g_debug.filter(QStringLiteral("[DesktopBootstrap] manual update check failed: ")).size(), 1);
    }

    void manualCheck() {
        Fixture f;
        PlatformRegistry::setCurrent(&f.platform);
        // The server is set by hand because no AppStartup runs here. Without one the manual check
        // would not reach the updater, as noUpdateServerNoUpdateCheck shows.
        DesktopBootstrap::setUpdateServer(QStringLiteral("https://updates.example.org"));
        QVERIFY(runToEnd(DesktopBootstrap::checkForUpdatesNow()));
        // A single call: the manual check sets neither the feed nor the interval again.
        QCOMPARE(m_log, QStringList{"updater.checkForUpdates foreground"});
        QVERIFY(g_debug.isEmpty());

        f.updater->failCheck = true;
        // The task still succeeds when the updater throws; the exception's text ends up in the
        // debug line.
        QVERIFY(runToEnd(DesktopBootstrap::checkForUpdatesNow()));
        QCOMPARE(g_debug.size(), 1);
        QCOMPARE(g_debug[0], QStringLiteral("[DesktopBootstrap] manual update check failed: the check could not start"));
    }

    void missingPreferencesFailsStartup() {
        Fixture f;
        f.platform.publish<PreferencesPlatform>(std::shared_ptr<PreferencesPlatform>());
        AppStartup startup(f.host(), f.settings());
        QString error;
        // Unlike the updater, the preferences are required, so start-up itself fails. The message
        // is checked too, because a timeout would also make runToEnd return false.
        QVERIFY(!runToEnd(startup.run(), &error));
        QVERIFY(error.contains("preferences"));
    }

    // A stored language wins over the system's. Otherwise the system list is searched in order for
    // a supported language: "fr" is passed over, "en" is taken, and "en-ZA" counts as "en". If
    // nothing fits, or the list is empty, the answer is "af".
    void localeResolution_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("expected");
        QTest::newRow("explicit en") << "en" << QStringList{"fr"} << "en";
        QTest::newRow("explicit af over English system") << "af" << QStringList{"en-GB"} << "af";
        QTest::newRow("system fr") << "" << QStringList{"fr"} << "af";
        QTest::newRow("system fr, en") << "" << QStringList{"fr", "en"} << "en";
        QTest::newRow("system en-ZA") << "" << QStringList{"en-ZA"} << "en";
        QTest::newRow("nothing") << "" << QStringList{} << "af";
    }
    void localeResolution() {
        QFETCH(QString, stored);
        QFETCH(QStringList, system);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        auto prefs = FilePreferencesStore::open(dir.filePath("p.json"));
        // An empty text stands for a choice never made, so nothing is written under the key.
        if (!stored.isEmpty())
            QVERIFY(runToEnd(prefs->setString(kLocaleKey, stored)));
        // The pointer is turned into the base type first, because the provider holds the
        // SharedPreferences interface and not the file store.
        ProviderContainer container({sharedPreferencesProvider.overrideWithValue(std::shared_ptr<SharedPreferences>(prefs))});
        KestrinStaffApp app(container, nullptr);
        // Replaces the languages of the machine the test runs on, which would otherwise decide the
        // result.
        app.setSystemLanguages(system);
        QCOMPARE(app.localeName(), expected);
        QCOMPARE(app.supportedLocales(), (QStringList{"af", "en"}));
    }

    // The stored mode picks the theme; a change animates over 200 ms.
    void themeFollowsMode() {
        QTemporaryDir dir;
        auto prefs = FilePreferencesStore::open(dir.filePath("p.json"));
        // Stored before the app is made, since the app takes its first theme from the preferences.
        QVERIFY(runToEnd(prefs->setString(kThemeModeKey, "dark")));
        ProviderContainer container({sharedPreferencesProvider.overrideWithValue(std::shared_ptr<SharedPreferences>(prefs))});
        KestrinStaffApp app(container, nullptr);
        KestrinTheme *theme = KestrinTheme::instance();
        QVERIFY(theme->isDark());
        // The first theme is applied at once; only a later change is animated.
        QVERIFY(!theme->isAnimating());
        QCOMPARE(theme->page().rgba(), 0xFF1A1A1Au);
        QVERIFY(runToEnd(container.notifier(themeModeProvider).setMode(ThemeMode::Light)));
        // The mode switches immediately while the colours are still on their way, so isDark()
        // alone does not mean that the page has its final colour.
        QVERIFY(!theme->isDark());
        QVERIFY(theme->isAnimating());
        // The page colour is compared only after the animation has ended; before that it could be
        // anywhere between the two themes.
        KESTRIN_TRY_VERIFY(!theme->isAnimating());
        QCOMPARE(theme->page().rgba(), 0xFFFAF8F4u);
    }

    // The test emits the updater's signals itself, so no check has to run. The notice needs only
    // the updater, not a window or an engine.
    void updateNotice() {
        auto updater = std::make_shared<RecordingUpdater>();
        UpdateNotice notice(updater);
        QVERIFY(!notice.isOpen());
        emit updater->updateAvailable({"9.1.0", "9.1", QUrl("https://updates.example.org/notes/9.1.html")}, true);
        QVERIFY(notice.isOpen());
        QCOMPARE(notice.title(), QStringLiteral("Update available"));
        QVERIFY(notice.message().contains("9.1"));
        QVERIFY(notice.hasReleaseNotes());
        notice.dismiss();
        QVERIFY(!notice.isOpen());
        // The notice was dismissed just before, yet the next signal sets a new title. The release
        // notes of the earlier update must not linger.
        emit updater->upToDate();
        QCOMPARE(notice.title(), QStringLiteral("You're up to date"));
        QVERIFY(!notice.hasReleaseNotes());
        emit updater->checkFailed("timeout");
        QCOMPARE(notice.title(), QStringLiteral("Update check failed"));
    }

    // The updater's dialog is not built with the root view; it comes up
    // the first time the updater has something to say, closes when
    // dismissed, and comes up again (the same dialog) with the next notice.
    void updateDialogComesUpWhenTheUpdaterSpeaks() {
        Fixture f;
        f.quickWindow.resize(800, 600);
        AppStartup startup(f.host(), f.settings());
        startup.setSystemChrome(std::make_shared<RecordingChrome>());
        startup.setBackendInitializer([](KestrinConfig, PlatformRegistry *) -> QCoro::Task<void> { co_return; });
        QVERIFY(runToEnd(startup.run()));
        QQuickItem *root = startup.rootItem();
        QVERIFY(root);
        // Holds only if the updater has not spoken yet, which is the case because the recording
        // updater emits nothing by itself.
        QVERIFY(!root->findChild<QObject *>(QStringLiteral("updateDialog")));
        // Asks the engine for the singleton under its QML module and name, so this is the same
        // object the views are bound to and not a second notice.
        auto *notice = f.engine.singletonInstance<UpdateNotice *>(qmlTypeId("Kestrin.App", 1, 0, "UpdateNotice"));
        QVERIFY(notice);

        emit f.updater->updateAvailable({"9.1.0", "9.1", QUrl("https://updates.example.org/notes/9.1.html")}, true);
        QObject *dialog = nullptr;
        // The assignment sits inside the polled condition, so the search repeats until the dialog
        // has been built and the pointer is kept for the rest of the test.
        KESTRIN_TRY_VERIFY((dialog = root->findChild<QObject *>(QStringLiteral("updateDialog"))));
        KESTRIN_TRY_VERIFY(dialog->property("visible").toBool());
        QVERIFY(notice->isOpen());
        QCOMPARE(dialog->property("title").toString(), notice->title());

        // Closes the dialog from its own side, as a view would, without calling dismiss(). The
        // notice must then be closed too, or the two would disagree about being open.
        QVERIFY(QMetaObject::invokeMethod(dialog, "close"));
        // Polled, not checked at once, because a closing dialog may stay visible until its
        // transition has run.
        KESTRIN_TRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(!notice->isOpen());

        emit f.updater->checkFailed("timeout");
        KESTRIN_TRY_VERIFY(dialog->property("visible").toBool());
        // Compares addresses: the dialog built the first time is shown again, so repeated notices
        // do not pile up dialogs.
        QCOMPARE(root->findChild<QObject *>(QStringLiteral("updateDialog")), dialog);
        QVERIFY(notice->isOpen());
        QCOMPARE(dialog->property("title").toString(), notice->title());
    }

    void messagingBackgroundEntry() {
        // Starts out empty, so the first call finds no push core and must fail with a message that
        // says so. Publishing one in the same registry is all that changes before the second call.
        PlatformRegistry platform;
        MessagingSettings options{"key", "1:123:ios:abc", "123", "project", "bucket", "client", "org.kestrin.staff"};
        QString error;
        QVERIFY(!runToEnd(firebaseMessagingBackgroundHandler({}, options, &platform), &error));
        QVERIFY(error.contains("not available on this platform"));

        auto core = std::make_shared<RecordingPushCore>();
        platform.publish<PushMessagingCore>(core);
        // The registry is passed in, so the handler depends neither on a current registry nor on a
        // running AppStartup. Only the options are checked afterwards, not the message.
        QVERIFY(runToEnd(firebaseMessagingBackgroundHandler({{"data", "ignored"}}, options, &platform)));
        QCOMPARE(core->received.projectId, QStringLiteral("project"));
        QCOMPARE(core->received.iosBundleId, QStringLiteral("org.kestrin.staff"));
    }

private:
    // Declared in the test object and not in the fixture, so it is still there when a fixture is
    // torn down while the recorders are logging.
    QStringList m_log;
};

// Windows and Qt Quick items need a GUI application, so the guiless main would not do here.
QTEST_MAIN(TestDesktopStartup)
#include "tst_desktop_startup.moc"
