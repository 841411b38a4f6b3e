#pragma once

// Closed pages free their items, view models and rows, but the C library
// keeps the freed heap for the process: a tour of a few screens leaves
// megabytes resident that nothing uses. Once a view that closed pages has
// stopped moving (its pop transition over, the pages deleted), the freed
// heap is handed back to the system. Never during a transition: the release
// walks the heap on the GUI thread.
//
// The window's scene graph keeps what every frame it drew needed: a
// graphics pipeline for each material and state seen (a fade, a slide, a
// placeholder's shimmer, the splash), their shaders and vertex buffers. Most
// of it only ever served frames that are gone. So when the page view names
// its window, the release waits until the window has drawn nothing for a
// while (no animation runs), has the scene graph drop its cached resources
// (the render thread lets go of them before the call returns), draws the
// same scene once more at rest (the graphics objects let go of are destroyed
// at that frame's start, and it builds again only what the page on screen
// needs, so the next frame that moves pays nothing), and trims the heap after
// that frame. A window that never comes to rest gets the heap trim alone.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <functional>

namespace kestrin {

class HeapRelease : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit HeapRelease(QObject *parent = nullptr);

    // A page view closed pages and is at rest: release the freed heap once
    // the deletions queued with them have run (and, given the view's window,
    // the scene graph's cached resources once that window is at rest). Calls
    // in between are one.
    Q_INVOKABLE void pagesClosed(QQuickWindow *window = nullptr);

    // How many heap releases ran in this process.
    static int releases();
    // What a release does (tests watch it); the C library's trim by default.
    static void setReleaseFunction(std::function<void()> release);
    // What releasing a window's scene graph does (tests watch it);
    // QQuickWindow::releaseResources by default.
    static void setSceneReleaseFunction(std::function<void(QQuickWindow *)> release);

    // Long enough for the closed pages' deferred deletions to have run.
    static constexpr int kDelayMs = 200;
    // A window that drew no frame for this long runs no animation: longer
    // than an animation's frame on a loaded machine, shorter than a text
    // cursor's blink.
    static constexpr int kQuietMs = 250;
    // How long the release waits for the window to come to rest (and then
    // for the frame drawn at rest) before it trims the heap anyway.
    static constexpr int kMostWaitMs = 4000;

private:
    enum class Step { Idle, Deleting, AwaitingRest, AwaitingFrame };

    void deletionsRan();
    void frameSwapped();
    void windowAtRest();
    void release();
    void finish();

    Step m_step = Step::Idle;
    bool m_again = false;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frames;
    QTimer m_soon;
    QTimer m_quiet;
    QTimer m_ceiling;
};

} // namespace kestrin
