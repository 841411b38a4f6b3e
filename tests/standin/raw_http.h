#pragma once
// Raw bytes to the stand-in and back, for requests a well-behaved client
// never sends: broken heads, oversized or chunked bodies, slow senders.
#include "test_waits.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace kestrin::standin::testing {

struct RawAnswer {
    int status = 0;             // 0: no answer
    QByteArray head;
    QByteArray body;
    bool closed = false;        // the server closed the connection
    bool complete = false;      // the whole body (per Content-Length) arrived
};

// Parses one answer from the start of `data`; answers whether it is complete.
inline bool parseRawAnswer(const QByteArray &data, RawAnswer &out, qsizetype *consumed = nullptr) {
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) return false;
    out.head = data.left(end);
    const QList<QByteArray> first = out.head.split('\n').first().trimmed().split(' ');
    out.status = first.size() >= 2 ? first[1].toInt() : -1;
    qsizetype length = 0;
    for (const QByteArray &line : out.head.split('\n')) {
        const QByteArray l = line.trimmed().toLower();
        if (l.startsWith("content-length:")) length = l.mid(15).trimmed().toLongLong();
    }
    if (data.size() < end + 4 + length) return false;
    out.body = data.mid(end + 4, length);
    out.complete = true;
    if (consumed) *consumed = end + 4 + length;
    return true;
}

class RawConnection {
public:
    explicit RawConnection(quint16 port) {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] { m_closed = true; });
        QObject::connect(&m_socket, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError || e == QAbstractSocket::NetworkError) m_closed = true;
        });
    }
    void write(const QByteArray &bytes) { m_socket.write(bytes); }
    // Waits until an answer is complete, the server closes, or the time is up.
    RawAnswer answer(int timeoutMs = kestrin::test::kPatienceMs) {
        waitUntil([this] {
            RawAnswer a;
            return m_closed || parseRawAnswer(m_received, a);
        }, timeoutMs);
        RawAnswer a;
        qsizetype consumed = 0;
        if (parseRawAnswer(m_received, a, &consumed)) m_received.remove(0, consumed);
        a.closed = m_closed;
        return a;
    }
    // Waits until the server closes the connection.
    bool waitClosed(int timeoutMs = kestrin::test::kPatienceMs) {
        waitUntil([this] { return m_closed; }, timeoutMs);
        return m_closed;
    }
    bool closed() const { return m_closed; }
    QTcpSocket &socket() { return m_socket; }

private:
    template <typename Done>
    void waitUntil(Done done, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < timeoutMs) {
            QEventLoop loop;
            QObject::connect(&m_socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
            QObject::connect(&m_socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
            QObject::connect(&m_socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
            if (m_socket.bytesAvailable() > 0) m_received += m_socket.readAll();
            if (m_socket.state() == QAbstractSocket::UnconnectedState) m_closed = true;
        }
    }
    QTcpSocket m_socket;
    QByteArray m_received;
    bool m_closed = false;
};

// One request over a fresh connection.
inline RawAnswer rawExchange(quint16 port, const QByteArray &bytes, int timeoutMs = kestrin::test::kPatienceMs) {
    RawConnection c(port);
    c.write(bytes);
    return c.answer(timeoutMs);
}

} // namespace kestrin::standin::testing
