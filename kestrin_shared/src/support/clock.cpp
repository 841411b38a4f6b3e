/*
 * Supplies the current time through a provider or a plain function.
 */
#include "clock.h"

namespace kestrin {

std::function<QDateTime()> nowFunction(std::shared_ptr<const Clock> clock) {
    if (!clock)
        return [] { return QDateTime::currentDateTime(); };
    // The capture shares ownership, so the clock lives as long as the function.
    return [clock] { return clock->now(); };
}

const Provider<std::shared_ptr<Clock>> clockProvider("clockProvider", [](Ref) -> std::shared_ptr<Clock> {
    return std::make_shared<SystemClock>();
});

} // namespace kestrin
