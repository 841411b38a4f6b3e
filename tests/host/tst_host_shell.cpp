/*
 * Checks the window host without a real app library: the order in which plugins ask for a
 * registrar and publish, what waking a window from its nib frame builds, when the graphics driver
 * is started early, and which nib texts are refused. RecordingRegistry takes the place of the
 * host's registry and shares one log with the registrars it owns, so requests and publications can
 * be compared as one list of text. The window tests give MainWindow a factory for a controller
 * whose library path does not exist: view and registrations can be examined first, and the launch
 * fails afterwards from the event loop.
 */
#include "plugins/host_plugins.h"
#include "platform/connectivity.h"
#include "platform/platform_services.h"
#include "platform/window_manager.h"
#include "shell/graphics_warm_up.h"
#include "shell/main_window.h"
#include "shell/window_nib.h"
#include "test_waits.h"

#include <QFloat16>
#include <QTest>
#include <QSignalSpy>

using namespace kestrin;

namespace {
// A registry that writes down every registrar it hands out and every
// interface published through one.
class RecordingRegistry : public PluginRegistry {
public:
    // Registrars write here through a reference. Declared before m_registrars, this list and
    // `platform` are destroyed after the registrars that refer to them.
    QStringList log;
    PlatformRegistry platform;

    class Registrar : public PluginRegistrar {
    public:
        Registrar(QString key, PlatformRegistry &p, QStringList &log) : PluginRegistrar(std::move(key), p, nullptr), m_log(log) {}
    protected:
        // Ignores the argument and logs the plugin's key, so two calls for one plugin leave two
        // equal lines and break the exact comparison in registrationsInOrder.
        void didPublish(const QString &) override { m_log << "register " + key(); }
    private:
        QStringList &m_log;
    };

    // Makes a new registrar on each call, also for a key seen before. The returned pointer is
    // borrowed; it stays valid when the vector grows, because growth moves the unique_ptrs and not
    // the registrars they own.
    PluginRegistrar *registrarForPlugin(const QString &key) override {
        log << "registrar " + key;
        m_registrars.push_back(std::make_unique<Registrar>(key, platform, log));
        return m_registrars.back().get();
    }

private:
    std::vector<std::unique_ptr<Registrar>> m_registrars;
};
} // namespace

class TestHostShell : public QObject {
    Q_OBJECT
private slots:
    void registrationsInOrder() {
        RecordingRegistry registry;
        RegisterGeneratedPlugins(&registry);
        const QStringList keys = generatedPluginKeys();
        QCOMPARE(keys.size(), 19);
        QStringList expected;
        for (const QString &key : keys) {
            expected << "registrar " + key;
            // This plugin asks for a registrar but publishes nothing. 19 keys therefore give 19
            // "registrar" lines and 18 "register" lines, and the platform ends up with 18
            // interfaces.
            if (key != QLatin1String("SqliteLibrariesPlugin"))
                expected << "register " + key;
        }
        QCOMPARE(registry.log, expected);
        QCOMPARE(keys.indexOf("SqliteLibrariesPlugin"), 16);
        QCOMPARE(keys.first(), QStringLiteral("DeepLinksPlugin"));
        QCOMPARE(keys.last(), QStringLiteral("WindowManagerPlugin"));
        QCOMPARE(registry.platform.interfaces().size(), 18);
    }

    void awakeFromNibKeepsTheFrame() {
        const QRect nibFrame(120, 90, 1280, 820);
        MainWindow window(nibFrame, TitleBarStyle::Normal, [] {
            // No App here: the view still asks for its own size.
            return std::make_unique<EngineViewController>(QStringLiteral("/nonexistent/libApp.so"));
        });
        window.awakeFromNib();
        QCOMPARE(window.frame(), nibFrame);
        EngineViewController *controller = window.contentViewController();
        QVERIFY(controller);
        // The implicit size is what the view asks for, the size further down is what it was given:
        // 800 wide against the 1280 by 820 of the nib frame.
        QCOMPARE(controller->view()->implicitWidth(), 800.0);
        QCOMPARE(controller->view()->parentItem(), window.contentItem());
        QCOMPARE(controller->view()->size(), QSizeF(1280, 820));
        QCOMPARE(controller->registrarRequests(), generatedPluginKeys());
        QStringList registered = generatedPluginKeys();
        registered.removeAll("SqliteLibrariesPlugin");
        QCOMPARE(controller->registrations(), registered);
        QVERIFY(!window.isVisible());
        // The window manager reaches this very window.
        auto wm = controller->platform().get<WindowManager>();
        QVERIFY(wm);
        QVERIFY(!wm->isVisible());
        // Without the library the launch ends with the loader's message.
        QVERIFY(!controller->isLoaded());
        // The spy is attached after awakeFromNib() and still has to catch the signal, so the
        // failure must be reported from the event loop and not from inside that call.
        QSignalSpy failed(controller, &EngineViewController::launchFailed);
        QVERIFY(failed.wait(kestrin::test::kPatienceMs));
        QCOMPARE(failed.at(0).at(0).toInt(), 2);
        QVERIFY(failed.at(0).at(1).toString().contains("libApp.so"));
    }

    // The driver is started early only where the scene graph will draw with
    // OpenGL on X11; with the software renderer, another graphics API or
    // another platform there is nothing to start.
    void graphicsWarmUp_data() {
        QTest::addColumn<QSGRendererInterface::GraphicsApi>("api");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("warms");
        // The one row that expects a start. A check of the API alone would fail the off-screen and
        // Wayland rows, a check of the platform alone the software and Vulkan rows.
        QTest::newRow("OpenGL on X11") << QSGRendererInterface::OpenGL << "xcb" << true;
        QTest::newRow("software on X11") << QSGRendererInterface::Software << "xcb" << false;
        QTest::newRow("Vulkan on X11") << QSGRendererInterface::Vulkan << "xcb" << false;
        QTest::newRow("OpenGL off screen") << QSGRendererInterface::OpenGL << "offscreen" << false;
        QTest::newRow("OpenGL on Wayland") << QSGRendererInterface::OpenGL << "wayland" << false;
        QTest::newRow("unknown") << QSGRendererInterface::Unknown << "" << false;
    }
    void graphicsWarmUp() {
        QFETCH(QSGRendererInterface::GraphicsApi, api);
        QFETCH(QString, platform);
        QFETCH(bool, warms);
        QCOMPARE(warmsGraphicsDriver(api, platform), warms);
    }

    // Here (off screen) nothing starts, and waiting returns at once, as often
    // as asked; a window made afterwards works as before.
    void graphicsWarmUpOffScreen() {
        GraphicsWarmUp graphics;
        QVERIFY(!graphics.started());
        graphics.wait();
        graphics.wait();
        MainWindow window(QRect(0, 0, 320, 200), TitleBarStyle::Normal, [] {
            return std::make_unique<EngineViewController>(QStringLiteral("/nonexistent/libApp.so"));
        });
        window.awakeFromNib();
        QVERIFY(window.contentViewController());
        // No App: nothing to prepare.
        QVERIFY(!window.contentViewController()->prepareApp());
    }

    void delegate() {
        AppDelegate d;
        QVERIFY(d.applicationShouldTerminateAfterLastWindowClosed());
        QVERIFY(d.applicationSupportsSecureRestorableState());
    }

    void nib_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::newRow("project nib") << QByteArray() << true;
        QTest::newRow("no frame") << QByteArray(R"({"window":{"title":"x"}})") << false;
        QTest::newRow("unknown style") << QByteArray(R"({"window":{"frame":{"width":10,"height":10},"titleBarStyle":"odd"}})") << false;
        QTest::newRow("not json") << QByteArray("<nib/>") << false;
    }
    void nib() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        // A row without text stands for the nib resource built into the program: its fields are
        // compared here and the check for a throw below is skipped.
        if (json.isEmpty()) {
            const WindowNib nib = WindowNib::load(":/kestrin/host/MainWindow.nib.json");
            QCOMPARE(nib.title, QStringLiteral("Kestrin Staff"));
            QCOMPARE(nib.frame.size(), QSize(1280, 820));
            QCOMPARE(nib.titleBarStyle, TitleBarStyle::Normal);
            return;
        }
        bool threw = false;
        try {
            // The parsed nib is dropped, since just the throw is of interest. Only
            // std::runtime_error counts as a refusal; an exception of another type would leave the
            // test.
            WindowNib::fromJson(json);
        } catch (const std::runtime_error &) {
            threw = true;
        }
        QCOMPARE(threw, !valid);
    }

    // A layer this platform lacks is still published: get() returns an object, and the caller
    // learns of the gap from the call itself, with a message naming the interface and the method.
    void unavailableLayers() {
        RecordingRegistry registry;
        RegisterGeneratedPlugins(&registry);
        auto storage = registry.platform.get<SecureStorage>();
        QVERIFY(storage);
        try {
            storage->call("read");
            // Reached when the call returns without throwing; QFAIL records the failure and leaves
            // the function.
            QFAIL("no error");
        } catch (const PlatformUnavailableError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("SecureStorage.read: not available on this platform"));
        }
        QVERIFY(registry.platform.get<Printing>());
        QVERIFY(registry.platform.get<PushMessagingCore>());
        QVERIFY(registry.platform.get<ConnectivityMonitor>());
        QVERIFY(!registry.platform.get<ConnectivityMonitor>()->current().isEmpty());
    }
};

// The tests create windows, so they need an application object with GUI support, which the guiless
// main would not give.
QTEST_MAIN(TestHostShell)
#include "tst_host_shell.moc"
