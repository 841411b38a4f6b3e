/*
 * Turns the reports of one ReachabilityMonitor into two streams. Each provider connects to
 * kindsChanged, reduces the kinds to online or not with isOnline, and disconnects when it is
 * disposed. The first passes on each result and also asks for the current state; the second
 * compares each result with the one before it.
 */
#include "connectivity_providers.h"

#include <QDebug>

#include <optional>

namespace kestrin {

const StreamProvider<bool> connectivityOnlineProvider(
    "connectivityOnlineProvider", [](Ref ref, StreamSink<bool> sink) {
        const std::shared_ptr<ReachabilityMonitor> monitor = ref.watch(reachabilityMonitorProvider);
        // Connected before checkKinds is asked, so a change reported while that answer is pending
        // still reaches the sink.
        const auto connection = QObject::connect(monitor.get(), &ReachabilityMonitor::kindsChanged,
                                                 [sink](const NetworkKinds &kinds) { sink.add(isOnline(kinds)); });
        ref.onDispose([connection] { QObject::disconnect(connection); });
        whenDone<NetworkKinds>(
            monitor->checkKinds(), [sink](NetworkKinds kinds) { sink.add(isOnline(kinds)); },
            [sink](std::exception_ptr error) { sink.addError(error); });
    });

namespace {
struct RefreshState {
    int tick = 0;
    std::optional<bool> previousOnline;
};
} // namespace

const StreamProvider<int> connectivityRefreshProvider(
    "connectivityRefreshProvider", [](Ref ref, StreamSink<int> sink) {
        const std::shared_ptr<ReachabilityMonitor> monitor = ref.watch(reachabilityMonitorProvider);
        auto state = std::make_shared<RefreshState>();
        const auto connection = QObject::connect(
            monitor.get(), &ReachabilityMonitor::kindsChanged, [sink, state](const NetworkKinds &kinds) {
                const bool online = isOnline(kinds);
                // Reports of offline, online, online, offline, online give ticks 1 and 2: just a
                // known offline followed by online counts.
                if (state->previousOnline.has_value() && !*state->previousOnline && online) {
                    ++state->tick;
                    qDebug().noquote() << QStringLiteral("[Connectivity] restored — tick=%1").arg(state->tick);
                    sink.add(state->tick);
                }
                state->previousOnline = online;
            });
        ref.onDispose([connection] { QObject::disconnect(connection); });
    });

} // namespace kestrin
