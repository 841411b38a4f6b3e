#pragma once
// One HTTP/1.1 connection: reads requests (Content-Length or chunked
// bodies, keep-alive), writes answers, and hands a websocket upgrade over
// untouched so the websocket server can read the handshake itself.
// A request that breaks the limits gets its error answer delivered in full
// before the connection closes; slow or idle connections are closed.

#include "http/http_types.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace kestrin::standin {

class HttpConnection : public QObject {
    Q_OBJECT
public:
    explicit HttpConnection(QTcpSocket *socket, const HttpLimits &limits = {}, QObject *parent = nullptr);

    // With dripIntervalMs, the answer goes out one byte at a time, one byte
    // each interval (a server or proxy that all but stalls).
    void send(const HttpResponse &response, bool headOnly = false, int dripIntervalMs = 0);
    void sendRaw(int status, const QByteArray &contentType, const QByteArray &body);
    void drop();                         // closes without an answer
    QTcpSocket *socket() const { return m_socket; }
    // The request being answered; no further request is read until it is.
    bool busy() const { return m_busy; }
    // Asked once, when the first request head has arrived (never for a
    // websocket handshake, which is handed over): whether the request may be
    // read and answered. Refused, it is answered 503 and the connection closed.
    void setAdmission(std::function<bool(HttpConnection *)> admission) { m_admission = std::move(admission); }
    // Since when (QDeadlineTimer::current() in ms) the request that is still
    // arriving began: its first byte; -1 when no request is arriving (idle,
    // or a request being answered).
    qint64 unfinishedRequestSince() const;
    // Makes way for another connection: the unfinished request is answered
    // 408 and the connection closed.
    void evict();

signals:
    void requestReceived(kestrin::standin::HttpConnection *connection, const kestrin::standin::RecordedRequest &request);
    void upgradeRequested(kestrin::standin::HttpConnection *connection, const kestrin::standin::RecordedRequest &request);
    void closed(kestrin::standin::HttpConnection *connection);

private:
    void onReadyRead();
    bool tryParse();
    void parsePending();
    // Answers and closes: the answer is written in full, the sending side shut,
    // and what the client still sends is read and thrown away for a moment
    // so that the close does not reset the connection under the answer.
    void refuse(int status, const QByteArray &message);
    void lingerClose();
    void armTimers();
    void drip(const QByteArray &out, int intervalMs);
    void finishAnswer(); // the answer is handed over: next request, once it is taken
    void readNext();
    static bool parseHead(const QByteArray &head, RecordedRequest &req);

    QPointer<QTcpSocket> m_socket;
    HttpLimits m_limits;
    QByteArray m_buffer;
    bool m_busy = false;
    bool m_keepAlive = true;
    bool m_handedOver = false;
    bool m_closing = false;
    QTimer m_idleTimer;
    QTimer m_headerTimer;
    QTimer m_bodyTimer;    // the body under way must have arrived by then
    QTimer m_writeTimer;   // the answer written must be taken by then
    qint64 m_requestStartedMs = -1;
    std::function<bool(HttpConnection *)> m_admission;
    void startBodyClock();
    bool answerPending() const;
    // The socket is there and open: a connection dropped or closed by its
    // client may still have a read or an answer scheduled, which then does
    // nothing.
    bool live() const { return m_socket && m_socket->isOpen(); }
};

QByteArray reasonPhrase(int status);

} // namespace kestrin::standin
