/*
 * Creates asynchronous QML content in short timed turns, leaving the rest of each interval to the
 * window's frames. A count above zero arms a single-shot timer; its turn incubates briefly and
 * arms it again while objects remain.
 */
#include "core/desktop/frame_incubation.h"

#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace kestrin {

int incubationWaitMs(qint64 sinceLastTurnMs, const IncubationPace &pace) {
    if (sinceLastTurnMs < 0)
        return 0;
    // With an interval of 16, a turn begun 5 ms ago means waiting 11, and one begun 20 ms ago
    // means no wait.
    return int(std::max<qint64>(0, pace.intervalMs - sinceLastTurnMs));
}

namespace {
IncubationPace paceOf(QQuickWindow *window) {
    IncubationPace pace;
    const QScreen *screen = window ? window->screen() : nullptr;
    const qreal rate = screen ? screen->refreshRate() : 0;
    // 60 Hz gives a 16 ms interval and 4 ms turns; 500 Hz gives 2, raised to 4, with 1 ms turns.
    // Rates outside the range keep the default pace.
    if (rate >= 24 && rate <= 500) {
        pace.intervalMs = std::max(4, int(std::floor(1000.0 / rate)));
        pace.turnMs = std::max(1, pace.intervalMs * 3 / 10);
    }
    return pace;
}
} // namespace

FrameIncubationController::FrameIncubationController(QQuickWindow *window)
    : FrameIncubationController(paceOf(window), window) {}

FrameIncubationController::FrameIncubationController(const IncubationPace &pace, QObject *parent)
    : QObject(parent), m_pace(pace) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameIncubationController::turn);
}

void FrameIncubationController::incubatingObjectCountChanged(int count) {
    if (count > 0)
        schedule();
}

void FrameIncubationController::schedule() {
    // Restarting a running timer would push the turn back.
    if (m_timer.isActive())
        return;
    m_timer.start(incubationWaitMs(m_lastTurn.isValid() ? m_lastTurn.elapsed() : -1, m_pace));
}

void FrameIncubationController::turn() {
    if (incubatingObjectCount() == 0)
        return;
    // Timed from the turn's start, so the interval includes the work itself.
    m_lastTurn.start();
    incubateFor(m_pace.turnMs);
    if (incubatingObjectCount() > 0)
        schedule();
}

} // namespace kestrin

#include "moc_frame_incubation.cpp"
