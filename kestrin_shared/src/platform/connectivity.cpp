#include "connectivity.h"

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
