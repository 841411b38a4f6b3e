#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrin::standin {

class Store;

// One request as it arrived on the wire.
struct RecordedRequest {
    QByteArray method;
    QString path;                               // percent-decoded path
    QString query;                              // raw, still percent-encoded, without '?'
    QMap<QByteArray, QByteArray> headers;       // lower-case names; repeated headers joined with ", "
    QByteArray body;
    QString remoteAddress;                      // the peer's address
    QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    void setHeader(const QByteArray &name, const QByteArray &value) {
        for (auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
                h.second = value;
                return;
            }
        headers.append({name, value});
    }
    static HttpResponse json(int status, const nlohmann::ordered_json &body,
                             const QByteArray &contentType = "application/json; charset=utf-8") {
        HttpResponse r;
        r.status = status;
        r.headers.append({"Content-Type", contentType});
        r.body = QByteArray::fromStdString(body.dump());
        return r;
    }
};

// What one connection may cost the server.
struct HttpLimits {
    qsizetype maxHeadBytes = 64 * 1024;
    qsizetype maxBodyBytes = 64 * 1024 * 1024;   // also the sum of a chunked body's chunks
    int headerTimeoutMs = 10000;                  // from the first byte of a request to the end of its head
    // From the end of a request's head to the end of its body, however
    // steadily the body trickles in (each byte keeps the idle timeout away,
    // never this one): 408 past it. A body of maxBodyBytes takes well under
    // a second on loopback; 30 s leaves a loaded machine room.
    int bodyTimeoutMs = 30000;
    int idleTimeoutMs = 60000;                    // no byte in either direction (and no answer pending)
    // An answer not taken in full by the client this long after it was
    // written drops the connection (and no further request of it is read
    // before): a client that does not read holds one answer, for a while. An
    // answer is at most a few MB, which a reading client on loopback takes in
    // well under a second; 30 s leaves a loaded machine room.
    int writeTimeoutMs = 30000;
    // Open HTTP connections (realtime sockets have their own bound, so that
    // open sockets never keep requests out); one more is answered 503 and
    // closed. The app opens at most 6 HTTP connections and one websocket, a
    // test a few dozen; 256 bounds what a flood of connections may hold
    // (each a read buffer of 256 KiB and a request of up to maxBodyBytes).
    // When they are all open, the request of one more is let in only in
    // place of the oldest unfinished request (a head or body still
    // arriving), which is answered 408: a client that sends slowly on many
    // connections keeps nobody out.
    int maxConnections = 256;
    // Connections past maxConnections wait, at most headerTimeoutMs after
    // they open and this many at once (one more closes the oldest), for
    // their first head: a websocket handshake then goes to realtime, whose
    // sockets have their own bound, so open HTTP connections never keep a
    // socket out; a request is answered as above. 0: answered 503 at once.
    int maxWaitingConnections = 64;
};

// What a procedure or function sees of the caller.
struct StandinContext {
    Store &store;
    std::optional<QString> userId;   // from the bearer token, if valid
    QString role;                    // "anon" or "authenticated"
    // A function may answer raw bytes of its own type (a stored picture) here.
    std::optional<HttpResponse> rawAnswer = std::nullopt;
};

} // namespace kestrin::standin
