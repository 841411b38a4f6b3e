/*
 * Publishes the clock's current minute and derives the current date from it. build() and tick()
 * both end up in schedule(), which arms a one-shot timer that calls tick() again, so the updates
 * go on only because each tick rearms it.
 */
#include "clock_tick.h"

#include <algorithm>

namespace kestrin {

QDateTime minuteOf(const QDateTime &moment) {
    if (!moment.isValid())
        return moment;
    const QTime t = moment.time();
    return QDateTime(moment.date(), QTime(t.hour(), t.minute()), moment.timeSpec());
}

QDateTime MinuteTicker::build() {
    m_clock = ref().watch(clockProvider);
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { tick(); });
    }
    schedule();
    return minuteOf(m_clock ? m_clock->now() : QDateTime::currentDateTime());
}

void MinuteTicker::tick() {
    setState(minuteOf(m_clock ? m_clock->now() : QDateTime::currentDateTime()));
    schedule();
}

void MinuteTicker::schedule() {
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTime();
    const QDateTime next = minuteOf(now).addSecs(60);
    // At 10:15:58.000 the boundary is 2000 ms off and the wait is 2020; at 10:15:10.000 it would
    // be 50020, cut to 5000. The extra 20 ms puts the read just past the boundary.
    const qint64 toNext = now.msecsTo(next) + 20;
    m_timer->start(int(std::clamp<qint64>(toNext, 20, kClockPollMs)));
}

const NotifierProvider<MinuteTicker> minuteTickProvider(
    "minuteTickProvider", [] { return std::make_unique<MinuteTicker>(); }, /*autoDispose=*/true);

const Provider<QDate> todayProvider(
    "todayProvider", [](Ref ref) { return ref.watch(minuteTickProvider).date(); }, /*autoDispose=*/true);

} // namespace kestrin
