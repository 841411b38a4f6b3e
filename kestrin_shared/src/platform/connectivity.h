#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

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

// Tells when the kernel reports a change of the network links or their
// addresses (a netlink route socket). Where there is none (another system,
// a socket that cannot be opened) it never tells, and isWatching() is false.
class NetworkChangeNotifier : public QObject {
    Q_OBJECT
public:
    explicit NetworkChangeNotifier(QObject *parent = nullptr);
    ~NetworkChangeNotifier() override;
    bool isWatching() const { return m_fd >= 0; }

signals:
    void changed();

private:
    void drain();
    int m_fd = -1;
};

// The machine's connection kinds as its network interfaces show them
// (interfaceConnectionKinds), read again shortly after the kernel reports a
// change of links or addresses, or every few seconds where it cannot report.
// It needs nothing but the interfaces: no network-information plugin, no
// system service. A change is reported only when the kinds differ.
class InterfaceConnectivityMonitor : public ConnectivityMonitor {
    Q_OBJECT
public:
    using Source = std::function<ConnectionKinds()>;
    struct Options {
        Source source;            // interfaceConnectionKinds() when empty
        bool watchKernel = true;  // false: only the poll
        int pollMs = 5000;        // when the kernel's reports are not heard
        int settleMs = 200;       // a burst of reports is read once
    };

    explicit InterfaceConnectivityMonitor(QObject *parent = nullptr);
    explicit InterfaceConnectivityMonitor(Options options, QObject *parent = nullptr);

    ConnectionKinds current() const override { return m_kinds; }
    // Reads the interfaces again (reporting a change) and answers them.
    QCoro::Task<ConnectionKinds> check() override;
    bool watchesKernel() const { return m_notifier && m_notifier->isWatching(); }
    void refresh();

private:
    ConnectionKinds read() const;
    Options m_options;
    ConnectionKinds m_kinds;
    NetworkChangeNotifier *m_notifier = nullptr;
    QTimer m_settle;
    QTimer m_poll;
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
