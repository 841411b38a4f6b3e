#include "heap_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kestrin {

namespace {
int s_releases = 0;

std::function<void()> &releaseFunction() {
    static std::function<void()> function = [] {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    };
    return function;
}

std::function<void(QQuickWindow *)> &sceneReleaseFunction() {
    static std::function<void(QQuickWindow *)> function = [](QQuickWindow *window) { window->releaseResources(); };
    return function;
}
} // namespace

HeapRelease::HeapRelease(QObject *parent) : QObject(parent) {
    m_soon.setSingleShot(true);
    m_soon.setInterval(kDelayMs);
    connect(&m_soon, &QTimer::timeout, this, &HeapRelease::deletionsRan);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &HeapRelease::windowAtRest);
    m_ceiling.setSingleShot(true);
    m_ceiling.setInterval(kMostWaitMs);
    connect(&m_ceiling, &QTimer::timeout, this, &HeapRelease::release);
}

void HeapRelease::pagesClosed(QQuickWindow *window) {
    if (m_step != Step::Idle && m_step != Step::Deleting) {
        // Pages closed after the wait began: another round once this one ends.
        m_again = true;
        if (window)
            m_window = window;
        return;
    }
    if (window)
        m_window = window;
    if (m_step == Step::Idle) {
        m_step = Step::Deleting;
        m_soon.start();
    }
}

void HeapRelease::deletionsRan() {
    if (!m_window || !m_window->isVisible()) {
        release();
        return;
    }
    // Each frame the window draws puts the rest off; the frames are swapped
    // on the render thread, the signal reaches this thread queued.
    m_step = Step::AwaitingRest;
    m_frames = connect(m_window.data(), &QQuickWindow::frameSwapped, this, &HeapRelease::frameSwapped,
                       Qt::QueuedConnection);
    m_quiet.start();
    m_ceiling.start();
}

void HeapRelease::frameSwapped() {
    if (m_step == Step::AwaitingRest)
        m_quiet.start();
    else if (m_step == Step::AwaitingFrame)
        release();
}

void HeapRelease::windowAtRest() {
    if (m_step != Step::AwaitingRest)
        return;
    QQuickWindow *window = m_window.data();
    if (!window) {
        release();
        return;
    }
    m_step = Step::AwaitingFrame;
    if (sceneReleaseFunction())
        sceneReleaseFunction()(window);
    // The same scene again, at rest: the graphics objects let go of are
    // destroyed as it begins, and what it needs is built now rather than at
    // the first frame of whatever moves next. The heap is trimmed after it.
    window->update();
    m_ceiling.start();
}

void HeapRelease::release() {
    QObject::disconnect(m_frames);
    m_quiet.stop();
    m_ceiling.stop();
    m_soon.stop();
    m_step = Step::Idle;
    ++s_releases;
    if (releaseFunction())
        releaseFunction()();
    finish();
}

void HeapRelease::finish() {
    if (m_again) {
        m_again = false;
        pagesClosed();
    }
}

int HeapRelease::releases() { return s_releases; }

void HeapRelease::setReleaseFunction(std::function<void()> release) { releaseFunction() = std::move(release); }

void HeapRelease::setSceneReleaseFunction(std::function<void(QQuickWindow *)> release) {
    sceneReleaseFunction() = std::move(release);
}

} // namespace kestrin

#include "moc_heap_release.cpp"
