#pragma once

// What the benchmarks that measure what a user sees share: a display to draw
// real frames on, and the clock of those frames.
//
// Without a display (the test run, a machine without a screen) the benchmark
// starts an X server of its own (Xvfb, software OpenGL) before it makes its
// application, and stops it when it ends; with neither a display nor Xvfb it
// fails. A benchmark never passes without having measured.

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QQuickWindow>
#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrin::bench {

// Call first in main(), before the application is made: false (with the
// reason on stderr) when there is no display to draw on.
class Display {
public:
    Display() = default;
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;
    ~Display() {
        if (m_server > 0) {
            ::kill(m_server, SIGTERM);
            ::waitpid(m_server, nullptr, 0);
        }
    }

    bool ensure() {
        // The test run asks for the offscreen platform, which draws no frames.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("QT_QUICK_BACKEND");
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            return true;
        int fds[2];
        if (::pipe(fds) != 0)
            return fail("no pipe for Xvfb");
        const pid_t pid = ::fork();
        if (pid < 0)
            return fail("no fork for Xvfb");
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM); // gone with the benchmark, however it ends
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2400x1000x24", "-nolisten", "tcp",
                     static_cast<char *>(nullptr));
            ::_exit(127);
        }
        m_server = pid;
        ::close(fds[1]);
        // Xvfb writes the number of the display it took once it takes clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 20000) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty())
            return fail("Xvfb did not start (is it installed?)");
        qputenv("DISPLAY", QByteArray(":") + number.c_str());
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
        std::printf("drawing on an X server of its own (Xvfb :%s, software OpenGL)\n", number.c_str());
        return true;
    }

private:
    static bool fail(const char *why) {
        std::fprintf(stderr, "FAIL: no display to draw on: %s\n", why);
        return false;
    }
    pid_t m_server = -1;
};

// The frames a window puts on screen, as the milliseconds since start().
// The window's frames are swapped on its render thread: recorded there.
class FrameClock {
public:
    explicit FrameClock(QQuickWindow *window) : m_window(window) {
        m_swapped = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const qint64 at = m_clock.nsecsElapsed();
                QMutexLocker held(&m_lock);
                if (m_recording)
                    m_swaps.push_back(double(at) / 1e6);
                if (m_targetInFrame && m_targetAt < 0)
                    m_targetAt = double(at) / 1e6;
                if (m_laterInFrame && m_laterAt < 0)
                    m_laterAt = double(at) / 1e6;
            },
            Qt::DirectConnection);
        // The scene is synchronised with the GUI thread blocked: what the
        // items show then is what the next swapped frame shows.
        m_synchronizing = QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [this] {
                QMutexLocker held(&m_lock);
                if (m_target && m_targetAt < 0 && m_target())
                    m_targetInFrame = true;
                if (m_later && m_laterAt < 0 && m_later())
                    m_laterInFrame = true;
            },
            Qt::DirectConnection);
    }
    ~FrameClock() {
        QObject::disconnect(m_swapped);
        QObject::disconnect(m_synchronizing);
    }

    // Starts the clock and the record of frames; `shows` (read with the GUI
    // thread blocked) tells a frame that shows what is waited for, and
    // `laterShows` a second thing that may come in a later frame.
    void start(std::function<bool()> shows = {}, std::function<bool()> laterShows = {}) {
        QMutexLocker held(&m_lock);
        m_swaps.clear();
        m_target = std::move(shows);
        m_targetInFrame = false;
        m_targetAt = -1;
        m_later = std::move(laterShows);
        m_laterInFrame = false;
        m_laterAt = -1;
        m_recording = true;
        m_clock.start();
    }
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    void stop() {
        QMutexLocker held(&m_lock);
        m_recording = false;
        m_target = {};
        m_later = {};
    }
    // The first frame that showed the target, in ms since start (< 0: none yet).
    double shownAt() {
        QMutexLocker held(&m_lock);
        return m_targetAt;
    }
    // The same for the second thing.
    double laterShownAt() {
        QMutexLocker held(&m_lock);
        return m_laterAt;
    }
    std::vector<double> swaps() {
        QMutexLocker held(&m_lock);
        return m_swaps;
    }
    // Runs the event loop until the target is shown or `ceilingMs` passed;
    // the time it was shown, or < 0.
    double waitShown(int ceilingMs = 30000) {
        while (shownAt() < 0 && elapsedMs() < ceilingMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            m_window->update();
        }
        return shownAt();
    }

private:
    QQuickWindow *m_window;
    QMetaObject::Connection m_swapped, m_synchronizing;
    QMutex m_lock;
    QElapsedTimer m_clock;
    std::vector<double> m_swaps;
    std::function<bool()> m_target, m_later;
    bool m_targetInFrame = false, m_laterInFrame = false;
    bool m_recording = false;
    double m_targetAt = -1, m_laterAt = -1;
};

// The frames of a span: the first one (ms after the span's start), then
// the gaps between frames: how many were longer than the budget, the longest.
struct FrameSpan {
    double first = -1;
    int frames = 0;
    int over = 0;
    double worst = 0;
};
inline FrameSpan frameSpan(const std::vector<double> &swaps, double fromMs, double untilMs, double budgetMs = 16.7) {
    FrameSpan span;
    double previous = -1;
    for (double at : swaps) {
        if (at < fromMs)
            continue;
        if (at > untilMs)
            break;
        ++span.frames;
        if (previous < 0) {
            span.first = at - fromMs;
        } else {
            span.over += at - previous > budgetMs ? 1 : 0;
            span.worst = std::max(span.worst, at - previous);
        }
        previous = at;
    }
    return span;
}

} // namespace kestrin::bench
