#pragma once

// Opening a screen over rows a provider still holds from an earlier visit
// (a list kept alive, or one another screen keeps watched): the held rows
// show at once, and the provider reads them again behind them, so what
// others changed since appears without a sign-out.
//
// Call it right after the screen's view model bound the provider (follow,
// bindAsync, bindList or listen). A provider that was not built before, or
// whose read is still under way, is already reading: nothing more is asked.

#include "state/provider.h"

namespace kestrin {

inline void readAgainIfHeld(ProviderContainer &container, const ProviderBase &provider) {
    const ElementBase *element = container.find(provider);
    if (element && element->isSettled())
        container.invalidate(provider);
}

} // namespace kestrin
