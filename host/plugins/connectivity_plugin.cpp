#include "host_plugins.h"

#include "platform/connectivity.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>

namespace kestrin {
namespace {

// Follows the system's reachability. Where the system names no transport
// medium, the kinds come from the network interfaces that are up.
class NetworkConnectivityMonitor : public ConnectivityMonitor {
public:
    NetworkConnectivityMonitor() {
        m_info = QNetworkInformation::instance();
        if (!m_info && (QNetworkInformation::loadDefaultBackend() ||
                        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)))
            m_info = QNetworkInformation::instance();
        if (m_info) {
            connect(m_info, &QNetworkInformation::reachabilityChanged, this, [this] { refresh(); });
            if (m_info->supports(QNetworkInformation::Feature::TransportMedium))
                connect(m_info, &QNetworkInformation::transportMediumChanged, this, [this] { refresh(); });
        }
        // Interfaces come and go without a signal; look again now and then.
        m_poll.setInterval(5000);
        connect(&m_poll, &QTimer::timeout, this, [this] { refresh(); });
        m_poll.start();
        m_kinds = compute();
    }

    ConnectionKinds current() const override { return m_kinds; }
    QCoro::Task<ConnectionKinds> check() override {
        refresh();
        ConnectionKinds kinds = m_kinds; // a copy: the member stays
        co_return kinds;
    }

private:
    void refresh() {
        ConnectionKinds next = compute();
        if (next != m_kinds) {
            m_kinds = std::move(next);
            emit changed(m_kinds);
        }
    }

    ConnectionKinds compute() const {
        if (m_info) {
            const auto reach = m_info->reachability();
            if (reach == QNetworkInformation::Reachability::Disconnected)
                return {ConnectionKind::None};
            if (m_info->supports(QNetworkInformation::Feature::TransportMedium)) {
                switch (m_info->transportMedium()) {
                case QNetworkInformation::TransportMedium::Ethernet: return {ConnectionKind::Ethernet};
                case QNetworkInformation::TransportMedium::WiFi: return {ConnectionKind::Wifi};
                case QNetworkInformation::TransportMedium::Cellular: return {ConnectionKind::Mobile};
                case QNetworkInformation::TransportMedium::Bluetooth: return {ConnectionKind::Bluetooth};
                case QNetworkInformation::TransportMedium::Unknown: break;
                }
            }
        }
        return fromInterfaces();
    }

    static ConnectionKinds fromInterfaces() {
        ConnectionKinds kinds;
        for (const QNetworkInterface &nif : QNetworkInterface::allInterfaces()) {
            const auto flags = nif.flags();
            if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
                (flags & QNetworkInterface::IsLoopBack) || nif.addressEntries().isEmpty())
                continue;
            ConnectionKind kind = ConnectionKind::Other;
            switch (nif.type()) {
            case QNetworkInterface::Ethernet: kind = ConnectionKind::Ethernet; break;
            case QNetworkInterface::Wifi:
            kind = ConnectionKind::Wifi; break;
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

    QNetworkInformation *m_info = nullptr;
    QTimer m_poll;
    ConnectionKinds m_kinds;
};

} // namespace

void ConnectivityPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<ConnectivityMonitor>(std::make_shared<NetworkConnectivityMonitor>());
}

} // namespace kestrin
