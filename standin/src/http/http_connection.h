#pragma once
// One HTTP/1.1 connection: reads requests (Content-Length or chunked
// bodies, keep-alive), writes answers, and hands a websocket upgrade over
// untouched so the websocket server can read the handshake itself.

#include "http/http_types.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

namespace kestrin::standin {

class HttpConnection : public QObject {
    Q_OBJECT
public:
    explicit HttpConnection(QTcpSocket *socket, QObject *parent = nullptr);

    void send(const HttpResponse &response, bool headOnly = false);
    void sendRaw(int status, const QByteArray &contentType, const QByteArray &body);
    void drop();                         // closes without an answer
    QTcpSocket *socket() const { return m_socket; }
    // The request being answered; no further request is read until it is.
    bool busy() const { return m_busy; }

signals:
    void requestReceived(kestrin::standin::HttpConnection *connection, const kestrin::standin::RecordedRequest &request);
    void upgradeRequested(kestrin::standin::HttpConnection *connection, const kestrin::standin::RecordedRequest &request);
    void closed(kestrin::standin::HttpConnection *connection);

private:
    void onReadyRead();
    bool tryParse();
    static bool parseHead(const QByteArray &head, RecordedRequest &req);

    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
    bool m_busy = false;
    bool m_keepAlive = true;
    bool m_handedOver = false;
};

QByteArray reasonPhrase(int status);

} // namespace kestrin::standin
