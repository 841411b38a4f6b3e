#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

namespace kestrin {

enum class ConnectionKind { Wifi, Mobile, Ethernet, Vpn, Bluetooth, Satellite, Other, None };

QString connectionKindName(ConnectionKind kind);
using ConnectionKinds = QList<ConnectionKind>;

// Online means that the kinds include wifi, mobile or ethernet.
bool isOnline(const ConnectionKinds &kinds);

// The kinds of the network interfaces that are up and running with an
// address (loopback left out), sorted, or {None}.
ConnectionKinds interfaceConnectionKinds();

// What to report while the system says "disconnected": {None}, unless an
// interface of an online kind has come up that was not up when the system
// said so (`atDisconnect`) — then the interfaces' kinds. Some system backends
// never notice a network that appears after they started without one.
ConnectionKinds kindsWhileDisconnected(const ConnectionKinds &atDisconnect, const ConnectionKinds &interfacesNow);

// Answers the machine's current connection kinds and reports every change.
class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kInterfaceId = "kestrin.ConnectivityMonitor";
    using QObject::QObject;

    // Never empty: no connection at all is {None}.
    virtual ConnectionKinds current() const = 0;
    virtual QCoro::Task<ConnectionKinds> check() = 0;

signals:
    void changed(const kestrin::ConnectionKinds &kinds);
};

// A monitor whose kinds a test sets.
class ScriptedConnectivityMonitor : public ConnectivityMonitor {
    Q_OBJECT
public:
    explicit ScriptedConnectivityMonitor(ConnectionKinds initial = {ConnectionKind::Wifi}, QObject *parent = nullptr);
    ConnectionKinds current() const override { return m_kinds; }
    QCoro::Task<ConnectionKinds> check() override;
    // Reports the change (every call, as a real monitor reports every event).
    void setKinds(ConnectionKinds kinds);

private:
    ConnectionKinds m_kinds;
};

} // namespace kestrin
