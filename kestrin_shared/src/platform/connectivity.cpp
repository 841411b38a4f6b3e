/*
 * Reduces the machine's network interfaces to a sorted list of connection kinds and signals when
 * that list differs from the last one. A kernel message only wakes the monitor: the kinds come
 * from a fresh read of the interfaces, delayed by a single-shot timer so that a burst costs one
 * read. Where the kernel socket is not in use, a repeating timer drives the same refresh(). Every
 * list a monitor stores has at least one entry, with {None} put in place of an empty one.
 */
#include "connectivity.h"

#include <QNetworkInterface>
#include <QSocketNotifier>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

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
    // The other kinds do not count on their own: {Vpn, Other} is offline, {Ethernet, Vpn} is
    // online.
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
        // Two Ethernet cards give one entry, so the list says which kinds exist, not how many
        // interfaces.
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    // Puts the kinds in enumerator order, so Ethernet found before Wifi still gives {Wifi,
    // Ethernet}. refresh() compares lists with ==, and without the sort a new enumeration order
    // alone would be reported as a change.
    std::sort(kinds.begin(), kinds.end());
    return kinds.isEmpty() ? ConnectionKinds{ConnectionKind::None} : kinds;
}

ConnectionKinds kindsWhileDisconnected(const ConnectionKinds &atDisconnect, const ConnectionKinds &interfacesNow) {
    // With {Ethernet} at the disconnect and {Wifi, Ethernet} now, Wifi is new and both are
    // returned. With {Ethernet} both times nothing is new, and the system's "disconnected" stands.
    for (ConnectionKind kind : {ConnectionKind::Wifi, ConnectionKind::Mobile, ConnectionKind::Ethernet})
        if (interfacesNow.contains(kind) && !atDisconnect.contains(kind))
            return interfacesNow;
    return {ConnectionKind::None};
}

NetworkChangeNotifier::NetworkChangeNotifier(QObject *parent) : QObject(parent) {
#ifdef Q_OS_LINUX
    // Non-blocking, because drain() reads until nothing is left and would otherwise hang the event
    // loop on the last read.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return;
    // Zeroing leaves nl_pid at 0, which lets the kernel assign the socket's address.
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        // m_fd is still -1 here, so isWatching() answers false and the monitor falls back to
        // polling.
        return;
    }
    m_fd = fd;
    auto *notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        // The socket stays readable while messages are queued, so without emptying it first the
        // notifier would fire again at once.
        drain();
        emit changed();
    });
#endif
}

NetworkChangeNotifier::~NetworkChangeNotifier() {
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

// What the messages say is read from the interfaces themselves: the
// messages are only taken off the socket.
void NetworkChangeNotifier::drain() {
#ifdef Q_OS_LINUX
    // A message longer than this is cut off, which loses nothing as the content is not used.
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        break; // drained (EAGAIN), or an overrun (ENOBUFS): either way read the interfaces again
    }
#endif
}

InterfaceConnectivityMonitor::InterfaceConnectivityMonitor(QObject *parent)
    : InterfaceConnectivityMonitor(Options{}, parent) {}

InterfaceConnectivityMonitor::InterfaceConnectivityMonitor(Options options, QObject *parent)
    : ConnectivityMonitor(parent), m_options(std::move(options)) {
    // Read before any timer runs, so current() has an answer right after construction and the
    // first refresh() has a real list to compare with. No signal is sent for this first read.
    m_kinds = read();
    m_settle.setSingleShot(true);
    m_settle.setInterval(m_options.settleMs);
    connect(&m_settle, &QTimer::timeout, this, &InterfaceConnectivityMonitor::refresh);
    if (m_options.watchKernel) {
        m_notifier = new NetworkChangeNotifier(this);
        connect(m_notifier, &NetworkChangeNotifier::changed, this, [this] {
            // A running timer is not restarted. With 200 ms, reports at 0, 50 and 190 ms lead to
            // one read at 200 ms, whereas restarting would let a steady stream of reports put the
            // read off again and again.
            if (!m_settle.isActive())
                m_settle.start();
        });
    }
    // True both when the kernel watch is switched off and when its socket could not be set up.
    if (!watchesKernel()) {
        m_poll.setInterval(m_options.pollMs);
        connect(&m_poll, &QTimer::timeout, this, &InterfaceConnectivityMonitor::refresh);
        m_poll.start();
    }
}

ConnectionKinds InterfaceConnectivityMonitor::read() const {
    ConnectionKinds kinds = m_options.source ? m_options.source() : interfaceConnectionKinds();
    return kinds.isEmpty() ? ConnectionKinds{ConnectionKind::None} : kinds;
}

void InterfaceConnectivityMonitor::refresh() {
    ConnectionKinds next = read();
    if (next == m_kinds)
        return;
    // Stored before the signal, so a slot that calls current() sees the new list.
    m_kinds = std::move(next);
    emit changed(m_kinds);
}

QCoro::Task<ConnectionKinds> InterfaceConnectivityMonitor::check() {
    // A difference found here emits changed before the caller receives the result.
    refresh();
    ConnectionKinds kinds = m_kinds; // a copy: the member stays
    co_return kinds;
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
