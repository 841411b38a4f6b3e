#include "http/http_connection.h"

#include <QTimer>
#include <QUrl>

namespace kestrin::standin {

namespace {
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;
} // namespace

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 520: return "Unknown Error";
    default: return "Status";
    }
}

HttpConnection::HttpConnection(QTcpSocket *socket, QObject *parent) : QObject(parent), m_socket(socket) {
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_handedOver) emit closed(this);
    });
    QTimer::singleShot(0, this, &HttpConnection::onReadyRead);
}

void HttpConnection::onReadyRead() {
    if (!m_socket || m_handedOver) return;
    if (m_buffer.isEmpty() && !m_busy) {
        // Look at the head without consuming it: a websocket handshake must stay unread.
        const QByteArray peeked = m_socket->peek(m_socket->bytesAvailable());
        const qsizetype end = peeked.indexOf("\r\n\r\n");
        if (end >= 0) {
            RecordedRequest req;
            if (parseHead(peeked.left(end), req) && req.header("upgrade").toLower() == "websocket") {
                m_handedOver = true;
                disconnect(m_socket, nullptr, this, nullptr);
                emit upgradeRequested(this, req);
                return;
            }
        } else if (peeked.size() < kMaxHeadBytes) {
            return; // wait for the whole head
        }
    }
    m_buffer += m_socket->readAll();
    while (!m_busy && tryParse()) {
    }
}

bool HttpConnection::parseHead(const QByteArray &head, RecordedRequest &req) {
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty()) return false;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3) return false;
    req.method = requestLine[0];
    const QByteArray target = requestLine[1];
    const qsizetype q = target.indexOf('?');
    req.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
    req.query = q < 0 ? QString() : QString::fromLatin1(target.mid(q + 1));
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return false;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (req.headers.contains(name)) req.headers[name] += ", " + value;
        else req.headers.insert(name, value);
    }
    return true;
}

bool HttpConnection::tryParse() {
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_buffer.size() > kMaxHeadBytes) sendRaw(431, "text/plain", "request head too large"), drop();
        return false;
    }
    RecordedRequest req;
    if (!parseHead(m_buffer.left(end), req)) {
        sendRaw(400, "text/plain", "bad request");
        drop();
        return false;
    }
    qsizetype consumed = end + 4;
    if (req.header("transfer-encoding").toLower().contains("chunked")) {
        QByteArray body;
        qsizetype pos = consumed;
        for (;;) {
            const qsizetype lineEnd = m_buffer.indexOf("\r\n", pos);
            if (lineEnd < 0) return false;
            bool ok = false;
            const qsizetype size = m_buffer.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size > kMaxBodyBytes) {
                sendRaw(400, "text/plain", "bad chunk");
                drop();
                return false;
            }
            pos = lineEnd + 2;
            if (size == 0) {
                const qsizetype trailerEnd = m_buffer.indexOf("\r\n", pos);
                if (trailerEnd < 0) return false;
                pos = trailerEnd + 2;
                break;
            }
            if (m_buffer.size() < pos + size + 2) return false;
            body += m_buffer.mid(pos, size);
            pos += size + 2;
        }
        req.body = body;
        consumed = pos;
    } else {
        bool ok = true;
        const QByteArray cl = req.header("content-length");
        const qsizetype length = cl.isEmpty() ? 0 : cl.toLongLong(&ok);
        if (!ok || length < 0 || length > kMaxBodyBytes) {
            sendRaw(413, "text/plain", "body too large");
            drop();
            return false;
        }
        if (m_buffer.size() < consumed + length) return false;
        req.body = m_buffer.mid(consumed, length);
        consumed += length;
    }
    m_buffer.remove(0, consumed);
    const QByteArray connection = req.header("connection").toLower();
    m_keepAlive = !connection.contains("close");
    m_busy = true;
    emit requestReceived(this, req);
    return true;
}

void HttpConnection::send(const HttpResponse &response, bool headOnly) {
    if (!m_socket) return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool hasType = false;
    for (const auto &h : response.headers) {
        out += h.first + ": " + h.second + "\r\n";
        if (h.first.compare("content-type", Qt::CaseInsensitive) == 0) hasType = true;
    }
    if (!hasType && !response.body.isEmpty()) out += "Content-Type: application/json; charset=utf-8\r\n";
    out += "Content-Length: " + QByteArray::number(headOnly ? 0 : response.body.size()) + "\r\n";
    out += m_keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (!headOnly) out += response.body;
    m_socket->write(out);
    m_busy = false;
    if (!m_keepAlive) {
        m_socket->disconnectFromHost();
        return;
    }
    if (!m_buffer.isEmpty()) QTimer::singleShot(0, this, [this] {
        while (!m_busy && tryParse()) {
        }
    });
}

void HttpConnection::sendRaw(int status, const QByteArray &contentType, const QByteArray &body) {
    HttpResponse r;
    r.status = status;
    r.setHeader("Content-Type", contentType);
    r.body = body;
    send(r);
}

void HttpConnection::drop() {
    m_busy = false;
    m_buffer.clear();
    if (m_socket) m_socket->abort();
}

} // namespace kestrin::standin
