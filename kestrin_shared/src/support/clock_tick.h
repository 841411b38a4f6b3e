#pragma once

// Time that moves on screen: the app's clock (clockProvider) read again every
// minute. Texts that depend on now (an age such as "5m ago", the greeting)
// follow minuteTickProvider; figures of "today" follow todayProvider, which
// changes only when the local date does (at midnight, or when the clock is
// set to another day). Both live while something watches them.

#include "clock.h"
#include "state/provider.h"

#include <QDate>
#include <QDateTime>
#include <QTimer>

#include <memory>

namespace kestrin {

// The clock's now cut to the whole minute, read again on a timer: at each
// minute boundary of the clock, and at least every kClockPollMs (so a clock
// that jumps, after a sleep or when set by a test, is seen soon).
class MinuteTicker : public Notifier<QDateTime> {
public:
    static constexpr int kClockPollMs = 5000;

    QDateTime build() override;
    // Reads the clock now (the timer does this by itself).
    void tick();

private:
    void schedule();

    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<QTimer> m_timer;
};

// The minute a clock shows: seconds and milliseconds dropped.
QDateTime minuteOf(const QDateTime &moment);

extern const NotifierProvider<MinuteTicker> minuteTickProvider;
// The local date of the app's clock.
extern const Provider<QDate> todayProvider;

} // namespace kestrin
