#include "application_main.h"

#include "graphics_warm_up.h"
#include "main_window.h"
#include "window_nib.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#ifndef KESTRIN_APP_VERSION
#define KESTRIN_APP_VERSION "0.0.0"
#endif

namespace kestrin {

namespace {
int s_signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(s_signalPipe[1], &byte, 1);
}

// A termination request from the session (logout, Ctrl+C) closes the window
// as the user would. The handler is installed before anything else runs, so a
// request that comes while the app is still loading waits in the pipe and is
// answered once the event loop runs, instead of killing the process half-way.
bool catchTerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_signalPipe) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

void closeOnTerminationSignals(MainWindow &window) {
    auto *notifier = new QSocketNotifier(s_signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte = 0;
        [[maybe_unused]] auto n = ::read(s_signalPipe[0], &byte, 1);
        if (window.isVisible())
            window.close();
        else
            QCoreApplication::exit(0);
    });
}

// The scene graph packs small pictures (icons drawn from files, avatars, the
// mascot) into one texture it sizes from the window: 2048 x 1024 pixels, 8 MB
// held for the life of the window, for the few dozen small pictures the app
// shows at a time. A quarter of a megapixel holds them; a picture that does
// not fit gets a texture of its own. A size set in the environment wins.
void sizeTextureAtlas() {
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH"))
        qputenv("QSG_ATLAS_WIDTH", "512");
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT"))
        qputenv("QSG_ATLAS_HEIGHT", "512");
}

void fail(const QString &message) {
    std::fprintf(stderr, "Kestrin_Staff: %s\n", qPrintable(message));
    std::fflush(stderr);
}
} // namespace

int applicationMain(int argc, char *argv[]) {
    const bool catchesSignals = catchTerminationSignals();
    sizeTextureAtlas();
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrin Staff"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRIN_APP_VERSION));

    WindowNib nib;
    try {
        nib = WindowNib::load(QStringLiteral(":/kestrin/host/MainWindow.nib.json"));
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
        return 2;
    }

    AppDelegate delegate;
    app.setQuitOnLastWindowClosed(delegate.applicationShouldTerminateAfterLastWindowClosed());

    // The window's constructor checks the graphics, which loads the OpenGL
    // driver: the longest part of starting on a machine that renders in
    // software. The driver loads on a thread of its own while the App
    // library loads and prepares its first frame, and the window is made
    // once both are done. The driver goes first: it loads fastest while few
    // libraries are loaded.
    GraphicsWarmUp graphics;
    auto controller = std::make_unique<EngineViewController>();
    controller->prepareApp();
    graphics.wait();

    MainWindow window(nib.frame, nib.titleBarStyle, [&controller] { return std::move(controller); });
    window.setTitle(nib.title);
    window.awakeFromNib();
    QObject::connect(window.contentViewController(), &EngineViewController::launchFailed, &app,
                     [](int exitCode, const QString &message) {
                         fail(message);
                         QCoreApplication::exit(exitCode);
                     });
    if (catchesSignals)
        closeOnTerminationSignals(window);
    return app.exec();
}

} // namespace kestrin
