// Stand-ins for the App library, for the launch tests of the host.
#include "platform/host_context.h"
#include "platform/platform_registry.h"
#include "platform/window_manager.h"
#include "plugins/host_plugins.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <csignal>
#include <cstdio>

#if defined(KESTRIN_STUB_MODE_term)
// The session asks the program to end while the app library is still being
// loaded (its static objects are made as the host loads it).
static const int s_terminationRequested = [] { return std::raise(SIGTERM); }();
#endif

// Shows the window once the event loop runs, and closes it as a user would.
[[maybe_unused]] static void showThenClose(QQuickWindow *window) {
    QTimer::singleShot(0, window, [window] {
        window->show();
        QTimer::singleShot(100, window, [window] { window->close(); });
    });
}

#if defined(KESTRIN_STUB_MODE_prepare)
// The preparation: what it finds, and which engine it was given.
static QQmlEngine *s_preparedEngine = nullptr;
static int s_preparations = 0;
static int s_windowsAtPreparation = -1;

extern "C" Q_DECL_EXPORT void kestrinAppPrepare(QQmlEngine *engine) {
    s_preparedEngine = engine;
    ++s_preparations;
    s_windowsAtPreparation = int(QGuiApplication::allWindows().size());
}
#endif

extern "C" Q_DECL_EXPORT int kestrinAppMain(KestrinHostContext *context) {
#if defined(KESTRIN_STUB_MODE_fail)
    (void)context;
    return 1;
#elif defined(KESTRIN_STUB_MODE_term)
    QQuickWindow *window = context->window;
    QTimer::singleShot(0, window, [window] { window->show(); });
    return 0;
#elif defined(KESTRIN_STUB_MODE_prepare)
    std::printf("prepare: times=%d windows=%d sameEngine=%d\n", s_preparations, s_windowsAtPreparation,
                s_preparedEngine && s_preparedEngine == context->engine ? 1 : 0);
    std::fflush(stdout);
    showThenClose(context->window);
    return 0;
#else
    // Report what the entry finds, then show the window and close it as a
    // user would.
    kestrin::PlatformRegistry *platform = context->platform;
    const int services = platform ? platform->interfaces().size() : 0;
    std::printf("entry: services=%d windowManager=%d visible=%d\n", services,
                platform && platform->has<kestrin::WindowManager>() ? 1 : 0,
                context->window && context->window->isVisible() ? 1 : 0);
    std::fflush(stdout);
    showThenClose(context->window);
    return 0;
#endif
}
