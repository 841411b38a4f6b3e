#include "host_plugins.h"

#include "platform/connectivity.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QQuickWindow>
#include <QTimer>

#include <optional>

namespace kestrin {
namespace {

// Follows the system's reachability. Where the system names no transport
// medium, the kinds come from the network interfaces that are up.
//
// The system's network information (a plugin that brings its own libraries)
// is loaded a while after the window's first frame, once start-up (the stored
// session, the first page) has had the event loop, or earlier when someone
// asks for the connection first; until then nobody has seen a value, so
// nothing a listener hears changes.
class NetworkConnectivityMonitor : public ConnectivityMonitor {
public:
    explicit NetworkConnectivityMonitor(QQuickWindow *window) {
        m_poll.setInterval(5000);
        connect(&m_poll, &QTimer::timeout, this, [this] { refresh(); });
        if (window) {
            connect(window, &QQuickWindow::frameSwapped, this, &NetworkConnectivityMonitor::loadSoon,
                    Qt::SingleShotConnection);
        }
        // A window that draws nothing (or none at all) does not hold it back long.
        QTimer::singleShot(window ? kLatestLoadMs : 0, this, &NetworkConnectivityMonitor::load);
    }

    ConnectionKinds current() const override {
        const_cast<NetworkConnectivityMonitor *>(this)->load();
        return m_kinds;
    }
    QCoro::Task<ConnectionKinds> check() override {
        load();
        refresh();
        ConnectionKinds kinds = m_kinds; // a copy: the member stays
        co_return kinds;
    }

    bool isLoaded() const { return m_loaded; }

private:
    static constexpr int kLatestLoadMs = 3000;
    static constexpr int kAfterFirstFrameMs = 1000;

    // Not in the middle of start-up: the first page follows the first frame.
    void loadSoon() { QTimer::singleShot(kAfterFirstFrameMs, this, &NetworkConnectivityMonitor::load); }

    void load() {
        if (m_loaded)
            return;
        m_loaded = true;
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
        m_poll.start();
        m_kinds = compute();
    }

    void refresh() {
        ConnectionKinds next = compute();
        if (next != m_kinds) {
            m_kinds = std::move(next);
            emit changed(m_kinds);
        }
    }

    ConnectionKinds compute() {
        if (m_info) {
            const auto reach = m_info->reachability();
            if (reach == QNetworkInformation::Reachability::Disconnected) {
                // Some backends stay "disconnected" after a network appears:
                // an interface that comes up since then counts.
                const ConnectionKinds interfaces = interfaceConnectionKinds();
                if (!m_atDisconnect)
                    m_atDisconnect = interfaces;
                ConnectionKinds kinds = kindsWhileDisconnected(*m_atDisconnect, interfaces);
                // A kind that went down since counts again when it comes back.
                m_atDisconnect->removeIf([&](ConnectionKind kind) { return !interfaces.contains(kind); });
                return kinds;
            }
            m_atDisconnect.reset();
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

    static ConnectionKinds fromInterfaces() { return interfaceConnectionKinds(); }

    bool m_loaded = false;
    QNetworkInformation *m_info = nullptr;
    std::optional<ConnectionKinds> m_atDisconnect; // the interfaces when the system said "disconnected"
    QTimer m_poll;
    ConnectionKinds m_kinds;
};

} // namespace

void ConnectivityPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<ConnectivityMonitor>(std::make_shared<NetworkConnectivityMonitor>(registrar->window()));
}

} // namespace kestrin
