#pragma once

// The network-reachability monitor: it answers the machine's current
// connection kinds and reports every change. One monitor serves the whole
// process (reachabilityMonitorProvider); tests put a FakeReachabilityMonitor
// in its place.

#include "state/provider.h"

#include <QCoroTask>
#include <QList>
#include <QNetworkInformation>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

#include <memory>
#include <optional>

namespace kestrin {

enum class NetworkKind { wifi, mobile, ethernet, vpn, bluetooth, satellite, other, none };
using NetworkKinds = QList<NetworkKind>;

QString networkKindName(NetworkKind kind);
// "[wifi, vpn]"
QString networkKindsText(const NetworkKinds &kinds);
// Online means the kinds hold wifi, mobile or ethernet; vpn, bluetooth,
// satellite, other or none alone are offline.
bool isOnline(const NetworkKinds &kinds);

class ReachabilityMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The current connection kinds (never empty: no connection is {none}).
    virtual QCoro::Task<NetworkKinds> checkKinds() = 0;

signals:
    // A change report. A report equal to the previous one (same kinds in the
    // same order) is not delivered.
    void kindsChanged(const kestrin::NetworkKinds &kinds);

protected:
    // Delivers `kinds` unless it equals the previous report.
    void report(NetworkKinds kinds);

private:
    std::optional<NetworkKinds> m_lastReport;
};

// A monitor driven by a test: setCurrent changes what checkKinds answers,
// push also reports the change.
class FakeReachabilityMonitor : public ReachabilityMonitor {
    Q_OBJECT
public:
    explicit FakeReachabilityMonitor(NetworkKinds current = {NetworkKind::wifi}, QObject *parent = nullptr);

    QCoro::Task<NetworkKinds> checkKinds() override;
    void setCurrent(NetworkKinds kinds);
    void push(NetworkKinds kinds);
    int checks() const { return m_checks; }
    // How many receivers the change reports have.
    int listenerCount() const;

private:
    NetworkKinds m_current;
    int m_checks = 0;
};

// A monitor over a system's reachability and transport medium (the source
// it is given); a machine without one counts as always online on ethernet
// (a replay that cannot reach the backend simply waits for the next
// trigger). While the system says "disconnected" the network interfaces are
// watched too (looked at every few seconds): some systems never notice a
// network that appears after they started without one.
class SystemReachabilityMonitor : public ReachabilityMonitor {
    Q_OBJECT
public:
    struct SystemState {
        QNetworkInformation::Reachability reachability;
        QNetworkInformation::TransportMedium medium;
    };
    // What the monitor reads; the system's own by default.
    struct Sources {
        std::function<std::optional<SystemState>()> system; // none: no backend
        std::function<NetworkKinds()> interfaces;
        int pollMs = 5000;
    };

    explicit SystemReachabilityMonitor(Sources sources, QObject *parent = nullptr);

    QCoro::Task<NetworkKinds> checkKinds() override;
    // Reads the sources again and reports a change (the poll's step).
    void refresh();

    // The connection kinds of one reachability and transport medium:
    // disconnected is {none}; otherwise the medium's kind (ethernet, wifi,
    // mobile for cellular, bluetooth); an unknown medium counts as ethernet
    // when the machine is online or its reachability is unknown, else other.
    static NetworkKinds kindsFor(QNetworkInformation::Reachability reachability,
                                 QNetworkInformation::TransportMedium medium);

private:
    NetworkKinds currentKinds();
    Sources m_sources;
    QTimer m_poll;
    std::optional<NetworkKinds> m_atDisconnect; // the interfaces when the system said "disconnected"
};

class ConnectivityMonitor;

// The host's connectivity plugin as a reachability monitor.
class PlatformReachabilityMonitor : public ReachabilityMonitor {
    Q_OBJECT
public:
    explicit PlatformReachabilityMonitor(std::shared_ptr<ConnectivityMonitor> platform, QObject *parent = nullptr);

    QCoro::Task<NetworkKinds> checkKinds() override;

private:
    std::shared_ptr<ConnectivityMonitor> m_platform;
};

// The process-wide monitor, made on first use: the host's connectivity
// plugin when the host published one, else the network interfaces as the
// host's plugin reads them.
std::shared_ptr<ReachabilityMonitor> processReachabilityMonitor();

// The monitor the connectivity watchers and the sync worker listen to.
extern const Provider<std::shared_ptr<ReachabilityMonitor>> reachabilityMonitorProvider;

} // namespace kestrin

Q_DECLARE_METATYPE(kestrin::NetworkKinds)
