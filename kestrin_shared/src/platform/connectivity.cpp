#include "connectivity.h"

#include <QNetworkInterface>

#include <algorithm>

namespace kestrin {

QString connectionKindName(ConnectionKind kind) {
    switch (kind) {
    case ConnectionKind::Wifi: return QStringLiteral("wifi");
    case ConnectionKind::Mobile: return QStringLiteral("mobile");
    case ConnectionKind::Ethernet: return QStringLiteral("ethernet");
    case ConnectionKind::Vpn: return QStringLiteral("vpn");
    case ConnectionKind::Bluetooth: return QStringLiteral("bluetooth");
    case ConnectionKind::Satellite: return QStringLiteral("satellite");
    case ConnectionKind::Other: return QStringLiteral("other");
    case ConnectionKind::None: return QStringLiteral("none");
    }
    return QStringLiteral("none");
}

bool isOnline(const ConnectionKinds &kinds) {
    return kinds.contains(ConnectionKind::Wifi) || kinds.contains(ConnectionKind::Mobile) ||
           kinds.contains(ConnectionKind::Ethernet);
}

ConnectionKinds interfaceConnectionKinds() {
    ConnectionKinds kinds;
    for (const QNetworkInterface &nif : QNetworkInterface::allInterfaces()) {
        const auto flags = nif.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack) || nif.addressEntries().isEmpty())
            continue;
        ConnectionKind kind = ConnectionKind::Other;
        switch (nif.type()) {
        case QNetworkInterface::Ethernet: kind = ConnectionKind::Ethernet; break;
        case QNetworkInterface::Wifi: kind = ConnectionKind::Wifi; break;
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ieee802154: kind = ConnectionKind::Mobile; break;
        case QNetworkInterface::Virtual: kind = ConnectionKind::Vpn; break;
        default: kind = ConnectionKind::Other; break;
        }
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    std::sort(kinds.begin(), kinds.end());
    return kinds.isEmpty() ? ConnectionKinds{ConnectionKind::None} : kinds;
}

ConnectionKinds kindsWhileDisconnected(const ConnectionKinds &atDisconnect, const ConnectionKinds &interfacesNow) {
    for (ConnectionKind kind : {ConnectionKind::Wifi, ConnectionKind::Mobile, ConnectionKind::Ethernet})
        if (interfacesNow.contains(kind) && !atDisconnect.contains(kind))
            return interfacesNow;
    return {ConnectionKind::None};
}

ScriptedConnectivityMonitor::ScriptedConnectivityMonitor(ConnectionKinds initial, QObject *parent)
    : ConnectivityMonitor(parent), m_kinds(initial.isEmpty() ? ConnectionKinds{ConnectionKind::None} : initial) {}

QCoro::Task<ConnectionKinds> ScriptedConnectivityMonitor::check() {
    ConnectionKinds kinds = m_kinds; // a copy: the member stays
    co_return kinds;
}

void ScriptedConnectivityMonitor::setKinds(ConnectionKinds kinds) {
    m_kinds = kinds.isEmpty() ? ConnectionKinds{ConnectionKind::None} : std::move(kinds);
    emit changed(m_kinds);
}

} // namespace kestrin

#include "moc_connectivity.cpp"
