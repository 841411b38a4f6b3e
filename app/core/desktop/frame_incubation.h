#pragma once

// Content made in the background (asynchronous loaders, the rows of a view
// made ahead) is made a turn at a time, one short turn each frame interval
// of the window. The window's own controller gives the background two
// thirds of the GUI thread (a 10 ms turn every 5 ms), so a page made in
// the background together with the rows that arrive with it can hold one
// frame up for 20 ms or more: here a turn never starts before the frame
// interval that holds the last one has passed.

#include <QElapsedTimer>
#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

class QQuickWindow;

namespace kestrin {

struct IncubationPace {
    int turnMs = 4;      // what one turn may take (an object is never cut short)
    int intervalMs = 16; // a turn starts at most once in this long
};

// The wait before the next turn, `sinceLastTurnMs` after the last one began
// (negative: none yet): none when a whole interval has passed.
int incubationWaitMs(qint64 sinceLastTurnMs, const IncubationPace &pace);

class FrameIncubationController : public QObject, public QQmlIncubationController {
    Q_OBJECT

public:
    // Paced by the window's screen (its refresh rate), or by `pace`.
    explicit FrameIncubationController(QQuickWindow *window);
    FrameIncubationController(const IncubationPace &pace, QObject *parent);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    void schedule();
    void turn();

    IncubationPace m_pace;
    QTimer m_timer;
    QElapsedTimer m_lastTurn;
};

} // namespace kestrin
