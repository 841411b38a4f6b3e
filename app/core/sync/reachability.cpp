/*
 * Turns what the machine says about its connections into lists of NetworkKind and announces
 * changes. Each monitor class reads its own source (a test's value, a reachability state with an
 * interface list, or the platform plugin) and passes changes to the shared report(), which drops
 * repeats before it emits kindsChanged. checkKinds answers from the source and leaves the last
 * report alone. processReachabilityMonitor builds the plugin-backed monitor and shares one
 * instance among its holders.
 */
#include "reachability.h"

#include "platform/connectivity.h"
#include "platform/platform_registry.h"

#include <QCoreApplication>
#include <QStringList>

namespace kestrin {

QString networkKindName(NetworkKind kind) {
    switch (kind) {
    case NetworkKind::wifi: return QStringLiteral("wifi");
    case NetworkKind::mobile: return QStringLiteral("mobile");
    case NetworkKind::ethernet: return QStringLiteral("ethernet");
    case NetworkKind::vpn: return QStringLiteral("vpn");
    case NetworkKind::bluetooth: return QStringLiteral("bluetooth");
    case NetworkKind::satellite: return QStringLiteral("satellite");
    case NetworkKind::other: return QStringLiteral("other");
    case NetworkKind::none: return QStringLiteral("none");
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return QStringLiteral("none");
}

QString networkKindsText(const NetworkKinds &kinds) {
    QStringList names;
    for (NetworkKind k : kinds)
        names << networkKindName(k);
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

bool isOnline(const NetworkKinds &kinds) {
    return kinds.contains(NetworkKind::wifi) || kinds.contains(NetworkKind::mobile) ||
           kinds.contains(NetworkKind::ethernet);
}

void ReachabilityMonitor::report(NetworkKinds kinds) {
    // Made {none} before the comparison, so that an empty list and {none} count as the same report
    // and no listener sees an empty list.
    if (kinds.isEmpty())
        kinds = {NetworkKind::none};
    // m_lastReport starts unset, so the first report is emitted whatever it holds, {none}
    // included.
    if (m_lastReport && *m_lastReport == kinds)
        return;
    // Stored before the signal goes out, so a listener that leads back into report() with the same
    // kinds is stopped by the check above.
    m_lastReport = kinds;
    emit kindsChanged(kinds);
}

// ---------------------------------------------------------------------------

FakeReachabilityMonitor::FakeReachabilityMonitor(NetworkKinds current, QObject *parent)
    : ReachabilityMonitor(parent), m_current(current.isEmpty() ? NetworkKinds{NetworkKind::none} : current) {}

QCoro::Task<NetworkKinds> FakeReachabilityMonitor::checkKinds() {
    ++m_checks;
    co_return m_current;
}

void FakeReachabilityMonitor::setCurrent(NetworkKinds kinds) {
    m_current = kinds.isEmpty() ? NetworkKinds{NetworkKind::none} : std::move(kinds);
}

void FakeReachabilityMonitor::push(NetworkKinds kinds) {
    // Set before the report, so that a listener that calls checkKinds() from the signal reads the
    // new kinds.
    setCurrent(kinds);
    report(m_current);
}

int FakeReachabilityMonitor::listenerCount() const {
    // The signature text has to name the type with its namespace, as the signal's declaration
    // does, or no connection is found.
    return receivers(SIGNAL(kindsChanged(kestrin::NetworkKinds)));
}

// ---------------------------------------------------------------------------

namespace {
NetworkKind fromPlatform(ConnectionKind kind);
NetworkKinds fromPlatform(const ConnectionKinds &kinds);
} // namespace

SystemReachabilityMonitor::SystemReachabilityMonitor(Sources sources, QObject *parent)
    : ReachabilityMonitor(parent), m_sources(std::move(sources)) {
    m_poll.setInterval(m_sources.pollMs);
    // Each tick reads the sources again; report() keeps unchanged readings quiet.
    connect(&m_poll, &QTimer::timeout, this, &SystemReachabilityMonitor::refresh);
    m_poll.start();
}

void SystemReachabilityMonitor::refresh() { report(currentKinds()); }

NetworkKinds SystemReachabilityMonitor::kindsFor(QNetworkInformation::Reachability reachability,
                                                 QNetworkInformation::TransportMedium medium) {
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    if (reachability == R::Disconnected)
        return {NetworkKind::none};
    switch (medium) {
    case M::Ethernet: return {NetworkKind::ethernet};
    case M::WiFi: return {NetworkKind::wifi};
    case M::Cellular: return {NetworkKind::mobile};
    case M::Bluetooth: return {NetworkKind::bluetooth};
    case M::Unknown: break;
    }
    if (reachability == R::Online || reachability == R::Unknown)
        return {NetworkKind::ethernet};
    // What is left is local or site reachability over an unknown medium; isOnline() answers false
    // for this kind.
    return {NetworkKind::other};
}

NetworkKinds SystemReachabilityMonitor::currentKinds() {
    const std::optional<SystemState> system = m_sources.system ? m_sources.system() : std::nullopt;
    if (!system)
        return {NetworkKind::ethernet};
    if (system->reachability != QNetworkInformation::Reachability::Disconnected) {
        // Forgets the snapshot, so that the next disconnect is measured from its own start and not
        // from an earlier one.
        m_atDisconnect.reset();
        return kindsFor(system->reachability, system->medium);
    }
    const NetworkKinds interfaces = m_sources.interfaces ? m_sources.interfaces() : NetworkKinds{NetworkKind::none};
    // The first reading after the disconnect is the baseline: an interface already up at that
    // moment is no sign of a new network.
    if (!m_atDisconnect)
        m_atDisconnect = interfaces;
    // The same rule as the host's monitor, on this layer's kinds.
    bool cameUp = false;
    // Example: wifi is up at the disconnect, so the answer is {none}. A later reading of [wifi,
    // ethernet] has ethernet outside the baseline, and the whole list is answered.
    for (NetworkKind kind : {NetworkKind::wifi, NetworkKind::mobile, NetworkKind::ethernet})
        cameUp = cameUp || (interfaces.contains(kind) && !m_atDisconnect->contains(kind));
    // A kind that went down since counts again when it comes back.
    m_atDisconnect->removeIf([&](NetworkKind kind) { return !interfaces.contains(kind); });
    // The new kind is not added to the baseline, so it goes on counting at later readings while
    // the system still says "disconnected".
    return cameUp ? interfaces : NetworkKinds{NetworkKind::none};
}

QCoro::Task<NetworkKinds> SystemReachabilityMonitor::checkKinds() { co_return currentKinds(); }

// ---------------------------------------------------------------------------

namespace {
NetworkKind fromPlatform(ConnectionKind kind) {
    switch (kind) {
    case ConnectionKind::Wifi: return NetworkKind::wifi;
    case ConnectionKind::Mobile: return NetworkKind::mobile;
    case ConnectionKind::Ethernet: return NetworkKind::ethernet;
    case ConnectionKind::Vpn: return NetworkKind::vpn;
    case ConnectionKind::Bluetooth: return NetworkKind::bluetooth;
    case ConnectionKind::Satellite: return NetworkKind::satellite;
    case ConnectionKind::Other: return NetworkKind::other;
    case ConnectionKind::None: return NetworkKind::none;
    }
    return NetworkKind::none;
}

NetworkKinds fromPlatform(const ConnectionKinds &kinds) {
    NetworkKinds out;
    for (ConnectionKind k : kinds)
        out << fromPlatform(k);
    // checkKinds() returns this without passing through report(), so the empty list has to become
    // {none} here as well.
    return out.isEmpty() ? NetworkKinds{NetworkKind::none} : out;
}
} // namespace

PlatformReachabilityMonitor::PlatformReachabilityMonitor(std::shared_ptr<ConnectivityMonitor> platform,
                                                         QObject *parent)
    : ReachabilityMonitor(parent), m_platform(std::move(platform)) {
    // With this as the context the connection ends with the monitor, even if the plugin lives on
    // elsewhere.
    connect(m_platform.get(), &ConnectivityMonitor::changed, this,
            [this](const ConnectionKinds &kinds) { report(fromPlatform(kinds)); });
}

QCoro::Task<NetworkKinds> PlatformReachabilityMonitor::checkKinds() {
    auto platform = m_platform; // keeps the plugin alive across the wait
    auto check = platform->check();
    const ConnectionKinds kinds = co_await check;
    co_return fromPlatform(kinds);
}

// ---------------------------------------------------------------------------

std::shared_ptr<ReachabilityMonitor> processReachabilityMonitor() {
    // Weak, so the monitor goes when its last holder lets go of it; the next call then builds a
    // new one.
    static std::weak_ptr<ReachabilityMonitor> shared;
    if (auto existing = shared.lock())
        return existing;
    std::shared_ptr<ReachabilityMonitor> monitor;
    PlatformRegistry *registry = PlatformRegistry::current();
    std::shared_ptr<ConnectivityMonitor> platform = registry ? registry->get<ConnectivityMonitor>() : nullptr;
    if (!platform)
        platform = std::make_shared<InterfaceConnectivityMonitor>();
    monitor = std::make_shared<PlatformReachabilityMonitor>(std::move(platform));
    shared = monitor;
    return monitor;
}

const Provider<std::shared_ptr<ReachabilityMonitor>> reachabilityMonitorProvider(
    "reachabilityMonitorProvider", [](Ref) { return processReachabilityMonitor(); });

} // namespace kestrin

#include "moc_reachability.cpp"
