#pragma once

// What the screens need of the reachability monitor: whether the machine is
// online, and a tick that rises each time it comes back online.

#include "reachability.h"

#include "state/provider.h"

namespace kestrin {

// Online now: the monitor's current kinds once they are known, then every
// change report. No value until the first answer.
extern const StreamProvider<bool> connectivityOnlineProvider;

// 1, 2, 3, … each time a change report brings the machine from offline to
// online (logged as "[Connectivity] restored — tick=N"). The first report
// never ticks, and there is no value before the first tick.
extern const StreamProvider<int> connectivityRefreshProvider;

} // namespace kestrin
