/*
 * Tests the host's plugins inside the test process. In the plugin tests a fresh registry is filled
 * through Registrar, the interface is fetched back from it, and only that interface is driven.
 * Tasks are turned into plain values by await and awaitVoid, which keep the event loop turning, so
 * a local HTTP server on the same thread can answer while a test waits. Version comparison, feed
 * parsing and the scripted monitor are tested directly, with no registry. The application version
 * set before the first test is shared by them all, and the feeds are written around it.
 */
#include "plugins/appcast.h"
#include "plugins/host_plugins.h"
#include "platform/auto_updater.h"
#include "platform/connectivity.h"
#include "platform/platform_services.h"

#include "state/async.h"
#include "test_waits.h"

#include <QCoreApplication>
#include <QFile>
#include <QHttpServer>
#include <QNetworkInformation>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>
#include <QSignalSpy>

using namespace kestrin;

namespace {
class Registrar : public PluginRegistrar {
public:
    // The window stays null except in the connectivity test, the one that shows a window.
    explicit Registrar(PlatformRegistry &p, QQuickWindow *window = nullptr) : PluginRegistrar("test", p, window) {}
};

// Gives the task's result, or T{} when it throws or runs out of time. The two failures look alike,
// so a caller should expect a value that differs from T{}; for a pointer, test it for null first.
template<class T>
T await(QCoro::Task<T> task) {
    std::optional<T> value;
    whenDone(std::move(task), [&](T v) { value = std::move(v); }, [](std::exception_ptr) {});
    QDeadlineTimer deadline(kestrin::test::kPatienceMs);
    // A task that ends at once skips this loop; otherwise qWait runs the event loop that timers
    // and network replies need to resume the task.
    while (!value && !deadline.hasExpired())
        QTest::qWait(5);
    return value.value_or(T{});
}

// True only when the task ends without an exception. A throw and a timeout both give false, but
// only a throw fills `error`, so checking its text tells them apart.
bool awaitVoid(QCoro::Task<void> task, QString *error = nullptr) {
    bool done = false, ok = false;
    whenDone(std::move(task), [&] { done = ok = true; },
             [&](std::exception_ptr e) {
                 done = true;
                 try {
                     // An exception_ptr cannot be read directly; rethrowing it is the way to reach
                     // the message.
                     std::rethrow_exception(e);
                 } catch (const std::exception &ex) {
                     if (error)
                         *error = ex.what();
                 }
             });
    QDeadlineTimer deadline(kestrin::test::kPatienceMs);
    while (!done && !deadline.hasExpired())
        QTest::qWait(5);
    return ok;
}

// The newest item comes second, so taking the first one fails, and so does comparing as text,
// where "1.2.0" sorts above "1.10.0". The second item gives its version only on the enclosure,
// while the first also has an element for it.
const QByteArray kFeed = "<?xml version=\"1.0\"?>\n"
    "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
    "<channel><title>Kestrin Staff</title>\n"
    "<item><title>1.2</title><sparkle:version>1.2.0</sparkle:version>\n"
    "  <sparkle:releaseNotesLink>https://updates.example.org/notes/1.2.html</sparkle:releaseNotesLink>\n"
    "  <enclosure url=\"https://updates.example.org/1.2.zip\" sparkle:version=\"1.2.0\" sparkle:shortVersionString=\"1.2\"/></item>\n"
    "<item><title>1.10</title>\n"
    "  <enclosure url=\"https://updates.example.org/1.10.zip\" sparkle:version=\"1.10.0\" sparkle:shortVersionString=\"1.10\"/></item>\n"
    "</channel></rss>";
} // namespace

class TestHostPlugins : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other tests. Against 1.2.0, the feed's 1.10.0 is an
    // update and a feed offering 1.2.0 is not.
    void initTestCase() { QCoreApplication::setApplicationVersion("1.2.0"); }

    void compareVersions_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // The second parts decide: 10 is above 9, though as text "10" sorts before "9" and the
        // order would be -1.
        QTest::newRow("numeric not textual") << "1.10.0" << "1.9.9" << 1;
        QTest::newRow("missing parts are 0") << "1.2" << "1.2.0" << 0;
        QTest::newRow("older") << "0.9" << "1.0" << -1;
        QTest::newRow("release beats beta") << "1.2.0" << "1.2.0-beta" << 1;
    }
    void compareVersions() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // Compares the exact number, so the function must return -1, 0 or 1, not just a value of
        // the right sign.
        QCOMPARE(kestrin::compareVersions(a, b), order);
    }

    void appcast() {
        const auto newest = newestAppcastItem(kFeed);
        QVERIFY(newest);
        QCOMPARE(newest->version, QStringLiteral("1.10.0"));
        QCOMPARE(newest->displayVersion, QStringLiteral("1.10"));
        // A well-formed feed without items is an empty result, while the cut-off XML below is an
        // error.
        QVERIFY(!newestAppcastItem("<rss><channel></channel></rss>"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, newestAppcastItem("<rss><channel>"));
    }

    void updaterFeedMustBeSecure_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://updates.example.org/staff/macos/appcast.xml" << true;
        QTest::newRow("plain http") << "http://updates.example.org/staff/macos/appcast.xml" << false;
        // Plain HTTP is accepted for this machine itself, which the next test needs for its local
        // server.
        QTest::newRow("loopback http") << "http://127.0.0.1:8080/staff/macos/appcast.xml" << true;
        QTest::newRow("file") << "file:///tmp/appcast.xml" << false;
    }
    void updaterFeedMustBeSecure() {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        PlatformRegistry platform;
        Registrar registrar(platform);
        AutoUpdaterPlugin::registerWithRegistrar(&registrar);
        // A refused address comes out of the task as an exception, which awaitVoid turns into
        // false.
        QCOMPARE(awaitVoid(platform.get<AutoUpdater>()->setFeedUrl(url)), accepted);
    }

    void updaterReportsWhatItFinds() {
        QHttpServer server;
        QByteArray feed = kFeed;
        // The route holds a reference to `feed`, so assigning a new text below changes what the
        // next check downloads.
        server.route("/staff/macos/appcast.xml", [&feed] { return feed; });
        // Port 0 lets the system pick a free one; a result of 0 means that listening failed.
        const quint16 port = server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port);
        PlatformRegistry platform;
        Registrar registrar(platform);
        AutoUpdaterPlugin::registerWithRegistrar(&registrar);
        auto updater = platform.get<AutoUpdater>();
        QString error;
        // Has to come before setFeedUrl, as it checks the error for an updater with no address
        // yet.
        QVERIFY(!awaitVoid(updater->checkForUpdates(true), &error));
        QVERIFY(error.contains("no update feed"));
        QVERIFY(awaitVoid(updater->setFeedUrl(QStringLiteral("http://127.0.0.1:%1/staff/macos/appcast.xml").arg(port))));
        QVERIFY(awaitVoid(updater->setScheduledCheckInterval(14400)));

        QSignalSpy found(updater.get(), &AutoUpdater::updateAvailable);
        QSignalSpy upToDate(updater.get(), &AutoUpdater::upToDate);
        QSignalSpy failed(updater.get(), &AutoUpdater::checkFailed);
        QVERIFY(awaitVoid(updater->checkForUpdates(true)));
        // wait() counts only signals that arrive during the wait, so this relies on the check's
        // task ending before the finding is announced.
        QVERIFY(found.wait(kestrin::test::kPatienceMs));
        QCOMPARE(found.at(0).at(0).value<UpdateInfo>().version, QStringLiteral("1.10.0"));

        feed = "<rss><channel><item><enclosure sparkle:version=\"1.2.0\" xmlns:sparkle=\"x\"/></item></channel></rss>";
        QVERIFY(awaitVoid(updater->checkForUpdates(false)));
        QVERIFY(upToDate.wait(kestrin::test::kPatienceMs));

        // An unreachable server: silent in the background, reported in the foreground.
        QVERIFY(awaitVoid(updater->setFeedUrl("http://127.0.0.1:9/staff/macos/appcast.xml")));
        // True asks for a background check and false for a foreground one; both fail here, but
        // only the second may emit checkFailed.
        QVERIFY(awaitVoid(updater->checkForUpdates(true)));
        QVERIFY(awaitVoid(updater->checkForUpdates(false)));
        QVERIFY(failed.wait(kestrin::test::kPatienceMs));
        QCOMPARE(failed.count(), 1);
        // Still the one from the first feed: neither the equal version nor the failed checks added
        // another.
        QCOMPARE(found.count(), 1);
    }

    void deepLinksOnlyHandSignInCallbacks() {
        PlatformRegistry platform;
        Registrar registrar(platform);
        DeepLinksPlugin::registerWithRegistrar(&registrar);
        auto links = platform.get<DeepLinks>();
        links->deliver(QUrl("kestrin-staff://login-callback?code=abc")); // waits for the handler
        QList<QUrl> handed;
        links->setSignInCallbackHandler([&](const QUrl &u) { handed << u; });
        links->deliver(QUrl("kestrin-staff://daily-log/123"));             // a route: dropped
        links->deliver(QUrl("https://evil.example.org/?code=abc"));        // another scheme: dropped
        // A refused sign-in is handed over too, not only one that brings a code.
        links->deliver(QUrl("kestrin-staff://login-callback?error=access_denied&error_description=x"));
        // The link kept from before the handler was set, then the refusal. No event loop runs in
        // between, so links are handed over within the calls themselves.
        QCOMPARE(handed.size(), 2);
        QCOMPARE(handed[0].query(), QStringLiteral("code=abc"));
    }

    void preferencesAndFolders() {
        QTemporaryDir dir;
        // Set before the plugins register, so that they find the temporary folder whenever they
        // read it.
        qputenv("KESTRIN_DATA_DIR", dir.path().toLocal8Bit());
        PlatformRegistry platform;
        Registrar registrar(platform);
        PreferencesPlugin::registerWithRegistrar(&registrar);
        SqliteDatabasePlugin::registerWithRegistrar(&registrar);
        auto prefs = platform.get<PreferencesPlatform>();
        auto first = await(prefs->open());
        auto second = await(prefs->open());
        QVERIFY(first);
        // Opening twice must give the same object, not two stores over the same data.
        QCOMPARE(first.get(), second.get());
        QCOMPARE(platform.get<AppDirectories>()->documentsDirectory(), dir.path());
        // The folder is deleted when the test returns, so later tests must not be pointed at it.
        qunsetenv("KESTRIN_DATA_DIR");
    }

    // The connection kinds come from the network interfaces: no network
    // information plugin is loaded for them (Qt's loader loads every backend
    // it finds, the GLib one with GIO and its libraries among them), neither
    // when the plugin registers nor when it is asked.
    void connectivityLoadsNoNetworkInformationPlugin() {
        const auto loadedPlugins = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            // An unreadable map gives a non-empty list, so the comparisons fail instead of passing
            // without having looked.
            if (!maps.open(QIODevice::ReadOnly))
                return QStringList{QStringLiteral("no /proc/self/maps")};
            QStringList found;
            for (const QByteArray &line : maps.readAll().split('\n'))
                if (line.contains("/networkinformation/") || line.contains("libgio-2.0"))
                    found << QString::fromLatin1(line.mid(line.lastIndexOf(' ') + 1));
            // A library is mapped in several segments, each with a line of its own.
            found.removeDuplicates();
            return found;
        };
        // The starting point: a library loaded earlier in this process would otherwise be blamed
        // on the plugin.
        QCOMPARE(loadedPlugins(), QStringList{});
        PlatformRegistry platform;
        QQuickWindow window;
        Registrar registrar(platform, &window);
        ConnectivityPlugin::registerWithRegistrar(&registrar);
        const auto monitor = platform.get<ConnectivityMonitor>();
        QVERIFY(monitor);
        window.resize(120, 80);
        window.show();
        // Waiting runs the event loop, so work put off until the window shows is covered by the
        // checks below as well.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(monitor->current(), interfaceConnectionKinds());
        QCOMPARE(await(monitor->check()), interfaceConnectionKinds());
        // instance() stays null until a backend has been loaded.
        QVERIFY(!QNetworkInformation::instance());
        QCOMPARE(loadedPlugins(), QStringList{});
    }

    void scriptedConnectivity() {
        ScriptedConnectivityMonitor monitor({ConnectionKind::Vpn});
        // A VPN alone does not count as online.
        QVERIFY(!isOnline(monitor.current()));
        QSignalSpy changed(&monitor, &ConnectivityMonitor::changed);
        monitor.setKinds({ConnectionKind::Wifi, ConnectionKind::Vpn});
        monitor.setKinds({});
        QCOMPARE(changed.count(), 2);
        // An empty set is stored as None, so a reader finds a kind even when offline.
        QCOMPARE(monitor.current(), ConnectionKinds{ConnectionKind::None});
        QCOMPARE(await(monitor.check()), ConnectionKinds{ConnectionKind::None});
        // Asking again gives the same answer: a check does not use up the scripted kinds.
        QCOMPARE(await(monitor.check()), ConnectionKinds{ConnectionKind::None});
        QCOMPARE(connectionKindName(ConnectionKind::Satellite), QStringLiteral("satellite"));
    }
};

QTEST_MAIN(TestHostPlugins)
#include "tst_host_plugins.moc"
