#pragma once

// What the host hands to the app's entry `kestrinAppMain`, and the app's
// optional preparation `kestrinAppPrepare`.

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace kestrin {
class PlatformRegistry;
}

struct KestrinHostContext {
    int version = 1;
    QQmlEngine *engine = nullptr;       // the host's engine, one per process
    QQuickWindow *window = nullptr;     // the main window (hidden until the app shows it)
    QQuickItem *view = nullptr;         // the content view the app's root fills
    kestrin::PlatformRegistry *platform = nullptr; // the layers the host's plugins published
};

// Answers 0 when the app started; any other value ends the launch with exit
// code 1. A failure after the entry returned ends the event loop with 1.
using KestrinAppEntry = int (*)(KestrinHostContext *context);
inline constexpr const char *kKestrinAppEntryName = "kestrinAppMain";

// Optional. Called once, before the main window exists, while the host starts
// the graphics driver on another thread: the app may set up its toolkit and
// compile the documents of its first frame in `engine`, so that less is left
// for after the window. It must not show anything, touch the graphics or need
// the window. Errors are not reported here: the entry meets them again.
using KestrinAppPrepare = void (*)(QQmlEngine *engine);
inline constexpr const char *kKestrinAppPrepareName = "kestrinAppPrepare";
