/*
 * Runs one HTTP/1.1 connection, one request at a time. Arriving bytes are first peeked at, so that
 * a websocket handshake can be handed over unread, then buffered and parsed into a request that is
 * emitted as a signal. From there m_busy holds back further reading until send has written the
 * answer and the socket has taken it, after which the next request is looked for. Timers bound the
 * wait for a head, a body, an idle client and an untaken answer. A refusal sets m_closing for
 * good, and from then on input is only thrown away.
 */
#include "http/http_connection.h"

#include <QDeadlineTimer>
#include <QUrl>

#include <memory>

#include <nlohmann/json.hpp>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace kestrin::standin {

namespace {
// How long a closing connection still reads (and drops) what the client sends.
constexpr int kLingerMs = 2000;
// A chunk-size line or a trailer line longer than this is not HTTP.
constexpr qsizetype kMaxChunkLine = 4096;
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
    case 408: return "Request Timeout";
    case 406: return "Not Acceptable";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 426: return "Upgrade Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 520: return "Unknown Error";
    default: return "Status";
    }
}

// The read buffer must hold one byte more than the largest head: onReadyRead waits while it sees
// maxHeadBytes or fewer, so without that byte an oversized head would never be noticed.
HttpConnection::HttpConnection(QTcpSocket *socket, const HttpLimits &limits, QObject *parent)
    : QObject(parent), m_socket(socket), m_limits(limits) {
    // Qt reads no further than this ahead of us: a client that sends faster
    // than it is answered is slowed down by TCP instead of filling memory.
    socket->setReadBufferSize(std::max<qint64>(256 * 1024, m_limits.maxHeadBytes + 1));
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_idleTimer.stop();
        m_headerTimer.stop();
        m_bodyTimer.stop();
        if (!m_handedOver) emit closed(this);
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        // A refusal that was still being written may be out by now, so the closing is tried again.
        if (m_closing) {
            lingerClose();
            return;
        }
        armTimers();
        // The answer is taken: the next request may be read.
        if (!answerPending() && m_writeTimer.isActive()) {
            m_writeTimer.stop();
            if (!m_busy) readNext();
        }
    });
    m_idleTimer.setSingleShot(true);
    m_headerTimer.setSingleShot(true);
    m_bodyTimer.setSingleShot(true);
    m_writeTimer.setSingleShot(true);
    connect(&m_writeTimer, &QTimer::timeout, this, [this] {
        if (!live() || m_closing || !answerPending()) return;
        qWarning("stand-in: a client did not take its answer in %d ms; its connection is dropped", m_limits.writeTimeoutMs);
        drop();
    });
    // While an answer waits to be taken, the write timeout alone decides.
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (!live() || m_busy || m_handedOver || m_closing || answerPending()) return;
        // A client that sent nothing is closed without a word; one that left a request half sent
        // is told 408.
        if (m_buffer.isEmpty() && m_socket->bytesAvailable() == 0) m_socket->disconnectFromHost();
        else refuse(408, "the request was not completed in time");
    });
    connect(&m_headerTimer, &QTimer::timeout, this, [this] {
        if (!live() || m_busy || m_handedOver || m_closing || answerPending()) return;
        refuse(408, "the request head was not completed in time");
    });
    // A body has one deadline from the end of its head, which the bytes that
    // trickle in never put off.
    connect(&m_bodyTimer, &QTimer::timeout, this, [this] {
        if (!live() || m_busy || m_handedOver || m_closing || answerPending()) return;
        refuse(408, "the request body was not completed in time");
    });
    // Bytes may have arrived before readyRead was connected, so one read is queued. It waits for
    // the event loop, which lets the creator connect to the signals first.
    QTimer::singleShot(0, this, &HttpConnection::onReadyRead);
    armTimers();
}

// Brings the timers in line with the current state, so it is called after each change of it. The
// idle timer starts afresh on each call, while a running head timer is left alone.
void HttpConnection::armTimers() {
    if (!live() || m_handedOver || m_closing || m_busy) {
        m_idleTimer.stop();
        m_headerTimer.stop();
        m_bodyTimer.stop();
        if (m_busy || m_closing) m_requestStartedMs = -1;
        return;
    }
    m_idleTimer.start(m_limits.idleTimeoutMs);
    const bool pending = !m_buffer.isEmpty() || m_socket->bytesAvailable() > 0;
    if (!pending) {
        m_headerTimer.stop();
        m_requestStartedMs = -1;
    } else {
        // Set by the first call that sees bytes and kept until the request is taken up, so later
        // bytes do not make it look younger.
        if (m_requestStartedMs < 0) m_requestStartedMs = QDeadlineTimer::current().deadline();
        // Bytes that trickle in do not extend this deadline, because a running timer is not
        // restarted.
        if (!m_headerTimer.isActive() && !m_bodyTimer.isActive() && !m_buffer.contains("\r\n\r\n"))
            m_headerTimer.start(m_limits.headerTimeoutMs);
    }
}

// tryParse calls this each time a body is still short, and only the first call starts the clock. A
// timeout of zero or less means no body deadline.
void HttpConnection::startBodyClock() {
    if (!m_bodyTimer.isActive() && m_limits.bodyTimeoutMs > 0) m_bodyTimer.start(m_limits.bodyTimeoutMs);
}

// Answers when the request still being received began, in milliseconds of the QDeadlineTimer
// clock, or -1 when none is under way.
qint64 HttpConnection::unfinishedRequestSince() const {
    if (!live() || m_busy || m_handedOver || m_closing || answerPending()) return -1;
    if (m_buffer.isEmpty() && m_socket->bytesAvailable() == 0) return -1;
    // Bytes not looked at yet: a request that has only just begun.
    return m_requestStartedMs >= 0 ? m_requestStartedMs : QDeadlineTimer::current().deadline();
}

void HttpConnection::evict() { refuse(408, "the request was not completed in time"); }

void HttpConnection::onReadyRead() {
    if (!live() || m_handedOver) return;
    if (m_closing) {
        m_socket->readAll(); // thrown away: the answer is already on its way
        return;
    }
    if (m_busy || answerPending()) return; // read on once the request in hand is answered and its answer taken
    // Only with an empty buffer can the socket be at the start of a request. Otherwise the new
    // bytes continue what is already buffered.
    if (m_buffer.isEmpty()) {
        // Look at the head without consuming it: a websocket handshake must stay unread.
        const QByteArray peeked = m_socket->peek(m_socket->bytesAvailable());
        const qsizetype end = peeked.indexOf("\r\n\r\n");
        if (end >= 0) {
            RecordedRequest req;
            // A head that cannot be parsed falls through to tryParse, which answers it with 400.
            if (parseHead(peeked.left(end), req) && req.header("upgrade").toLower() == "websocket") {
                m_handedOver = true;
                m_idleTimer.stop();
                m_headerTimer.stop();
                // Cut before the signal, so that this object no longer reacts to the socket once
                // the receiver has it. The head is still unread there.
                disconnect(m_socket, nullptr, this, nullptr);
                // Zero lifts Qt's limit on the read buffer.
                m_socket->setReadBufferSize(0);
                emit upgradeRequested(this, req);
                return;
            }
        } else if (peeked.size() <= m_limits.maxHeadBytes) {
            armTimers(); // wait for the whole head
            return;
        }
    }
    m_buffer += m_socket->readAll();
    parsePending();
    armTimers();
}

void HttpConnection::parsePending() {
    // One read may bring several requests. A handler can answer at once, which clears m_busy
    // inside tryParse, so the loop also asks whether that answer is still waiting to be sent.
    while (!m_busy && !m_closing && !answerPending() && tryParse()) {
    }
}

// Splits a head, without its final empty line, into method, path, query and headers. For "GET
// /a%20b?x=%31 HTTP/1.1" the path is "/a b" and the query stays encoded as "x=%31". On false, req
// may be partly filled.
bool HttpConnection::parseHead(const QByteArray &head, RecordedRequest &req) {
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty()) return false;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || !requestLine[2].startsWith("HTTP/")) return false;
    req.method = requestLine[0];
    const QByteArray target = requestLine[1];
    if (!target.startsWith('/')) return false;
    const qsizetype q = target.indexOf('?');
    req.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
    req.query = q < 0 ? QString() : QString::fromLatin1(target.mid(q + 1));
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(':');
        // A colon in first place would mean an empty name, so it is refused like a missing one.
        if (colon <= 0) return false;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Repeated headers become one list. Two content-length lines of 5 give "5, 5", which is no
        // number and is later refused with 400.
        if (req.headers.contains(name)) req.headers[name] += ", " + value;
        else req.headers.insert(name, value);
    }
    return true;
}

// Takes one complete request off the front of m_buffer and emits it. While anything is missing it
// returns false and removes nothing, so the next call parses again from the start.
bool HttpConnection::tryParse() {
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_buffer.size() > m_limits.maxHeadBytes) refuse(431, "the request head is too large");
        return false;
    }
    if (end > m_limits.maxHeadBytes) {
        refuse(431, "the request head is too large");
        return false;
    }
    RecordedRequest req;
    req.remoteAddress = m_socket->peerAddress().toString();
    if (!parseHead(m_buffer.left(end), req)) {
        refuse(400, "the request could not be read");
        return false;
    }
    // The head is complete; from here the body clock takes over.
    m_headerTimer.stop();
    if (m_admission) {
        // Emptied before the call, so a connection is asked about once, at its first readable
        // head, and later requests skip this.
        const auto admission = std::exchange(m_admission, {});
        if (!admission(this)) {
            refuse(503, "Too many open connections");
            return false;
        }
    }
    qsizetype consumed = end + 4;
    if (req.header("transfer-encoding").toLower().contains("chunked")) {
        QByteArray body;
        qsizetype pos = consumed;
        // Example, counted from the body's start: in "4\r\nwiki\r\n0\r\n\r\n" the first size line
        // moves pos to 3, the data and its CRLF to 9, the zero size to 12 and the empty trailer
        // line to 14, where the request ends.
        for (;;) {
            const qsizetype lineEnd = m_buffer.indexOf("\r\n", pos);
            if (lineEnd < 0) {
                if (m_buffer.size() - pos > kMaxChunkLine) refuse(400, "a chunk size could not be read");
                else startBodyClock();
                return false;
            }
            bool ok = false;
            const QByteArray sizeText = m_buffer.mid(pos, lineEnd - pos).split(';').first().trimmed();
            // Fifteen hex digits stay below 2^60 and so fit the 64-bit result; longer text counts
            // as unreadable. Anything after a semicolon was cut off above.
            const qsizetype size = sizeText.size() <= 15 ? sizeText.toLongLong(&ok, 16) : -1;
            if (!ok || size < 0) {
                refuse(400, "a chunk size could not be read");
                return false;
            }
            // Written as a subtraction so that a huge size cannot overflow a sum. With a limit of
            // 100 and 60 bytes gathered, a chunk of 40 passes and one of 41 is refused.
            if (size > m_limits.maxBodyBytes - body.size()) {
                refuse(413, "the request body is too large");
                return false;
            }
            pos = lineEnd + 2;
            if (size == 0) {
                // Trailer lines up to an empty one.
                for (;;) {
                    const qsizetype trailerEnd = m_buffer.indexOf("\r\n", pos);
                    if (trailerEnd < 0) {
                        if (m_buffer.size() - pos > kMaxChunkLine) refuse(400, "a trailer could not be read");
                        else startBodyClock();
                        return false;
                    }
                    // Trailer lines are skipped over, not added to the headers.
                    const bool last = trailerEnd == pos;
                    pos = trailerEnd + 2;
                    if (last) break;
                }
                break;
            }
            if (m_buffer.size() < pos + size + 2) {
                startBodyClock();
                return false;
            }
            if (m_buffer.mid(pos + size, 2) != "\r\n") {
                refuse(400, "a chunk is not followed by CRLF");
                return false;
            }
            body += m_buffer.mid(pos, size);
            pos += size + 2;
        }
        req.body = body;
        consumed = pos;
    } else {
        bool ok = true;
        const QByteArray cl = req.header("content-length");
        // Without a content length the body is empty.
        const qsizetype length = cl.isEmpty() ? 0 : cl.toLongLong(&ok);
        if (!ok || length < 0) {
            refuse(400, "the content length could not be read");
            return false;
        }
        if (length > m_limits.maxBodyBytes) {
            refuse(413, "the request body is too large");
            return false;
        }
        if (m_buffer.size() < consumed + length) {
            startBodyClock();
            return false;
        }
        req.body = m_buffer.mid(consumed, length);
        consumed += length;
    }
    // Only this request's bytes go; a following one that came along stays for the next round.
    m_buffer.remove(0, consumed);
    m_bodyTimer.stop();
    const QByteArray connection = req.header("connection").toLower();
    m_keepAlive = !connection.contains("close");
    // Set before the signal, because a handler may call send directly, and finishAnswer then
    // clears it. Setting it afterwards would leave the connection busy with nothing to answer.
    m_busy = true;
    armTimers();
    emit requestReceived(this, req);
    return true;
}

void HttpConnection::send(const HttpResponse &response, bool headOnly, int dripIntervalMs) {
    if (!live() || m_closing) return;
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
    // m_busy stays set until the last byte is dripped, so no further request is read in between.
    if (dripIntervalMs > 0) {
        drip(out, dripIntervalMs);
        return;
    }
    m_socket->write(out);
    finishAnswer();
}

// Writes one byte per tick, so 200 bytes at 10 ms take about two seconds. The position is shared
// because the lambda holds its captures as constants.
void HttpConnection::drip(const QByteArray &out, int intervalMs) {
    auto *timer = new QTimer(this);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, this, [this, timer, out, sent] {
        // A refusal, a drop or a lost connection in mid-answer ends the dripping.
        if (!live() || m_closing || m_socket->state() != QAbstractSocket::ConnectedState) {
            timer->deleteLater();
            return;
        }
        m_socket->write(out.mid(*sent, 1));
        if (++*sent < out.size())
            return;
        timer->deleteLater();
        finishAnswer();
    });
    timer->start(intervalMs);
}

bool HttpConnection::answerPending() const { return m_socket && m_socket->bytesToWrite() > 0; }

void HttpConnection::finishAnswer() {
    m_busy = false;
    // The clock runs only when bytes are left over; bytesWritten stops it once they are gone.
    if (answerPending()) m_writeTimer.start(m_limits.writeTimeoutMs);
    if (!m_keepAlive) {
        // Qt sends what is still waiting to be written before it closes.
        m_socket->disconnectFromHost();
        return;
    }
    armTimers();
    // Requests that arrived meanwhile: in the buffer, or still in the socket.
    QTimer::singleShot(0, this, [this] { readNext(); });
}

// The buffer is parsed first, as its bytes came before those in the socket. Only if that yields no
// request in hand is the socket read.
void HttpConnection::readNext() {
    if (!live() || m_closing || m_busy || answerPending()) return; // again once the answer is taken
    parsePending();
    if (!m_busy) onReadyRead();
}

void HttpConnection::sendRaw(int status, const QByteArray &contentType, const QByteArray &body) {
    HttpResponse r;
    r.status = status;
    r.setHeader("Content-Type", contentType);
    r.body = body;
    send(r);
}

// Answers with an error and gives up the connection, since the rest of the input can no longer be
// split into requests reliably. Setting m_closing makes any later send or refuse return at once.
void HttpConnection::refuse(int status, const QByteArray &message) {
    if (!live() || m_closing) return;
    const QByteArray body = QByteArray::fromStdString(
        nlohmann::ordered_json{{"code", status}, {"message", message.toStdString()}}.dump());
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                    "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    m_closing = true;
    m_busy = false;
    m_buffer.clear();
    m_idleTimer.stop();
    m_headerTimer.stop();
    m_bodyTimer.stop();
    // Ends the connection even if the client never closes its side.
    QTimer::singleShot(kLingerMs, this, [this] {
        if (m_socket) m_socket->abort();
    });
    lingerClose();
}

// Closes only the sending side and keeps reading. Closing fully with unread input can make TCP
// reset the connection, and the client might then lose the answer before reading it.
void HttpConnection::lingerClose() {
    if (!live() || m_socket->bytesToWrite() > 0) return; // again after bytesWritten
#ifdef Q_OS_UNIX
    if (m_socket->socketDescriptor() >= 0) {
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        m_socket->readAll();
        return; // the client closes its side once it has the answer
    }
#endif
    m_socket->disconnectFromHost();
}

// Gives up without an answer: abort throws away what is unsent, where disconnectFromHost would
// wait for it. The state is cleared first, as abort can emit disconnected right away.
void HttpConnection::drop() {
    m_busy = false;
    m_buffer.clear();
    m_idleTimer.stop();
    m_headerTimer.stop();
    m_bodyTimer.stop();
    m_writeTimer.stop();
    if (m_socket) m_socket->abort();
}

} // namespace kestrin::standin

#include "moc_http_connection.cpp"
