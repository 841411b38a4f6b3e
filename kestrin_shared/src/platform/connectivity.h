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
