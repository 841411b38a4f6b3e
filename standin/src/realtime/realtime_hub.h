#pragma once
// Realtime over websockets (Phoenix channels, frames of version 1.0.0 or
// 2.0.0): channel joins with postgres_changes bindings and filters,
// replies, heartbeats, access-token updates, leave, and a change event for
// every write made through the stand-in.

#include "store.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>

namespace kestrin::standin {

// What realtime sockets may hold of the server. A socket is closed when it
// has joined no channel a while after it opened, when nothing (not even a
// heartbeat) has come from it for a while, as the hosted realtime closes a
// socket that misses its heartbeats, or when more waits to be sent to it
// than it may have queued (a reader that stopped reading); what was queued
// is freed with it. The app joins at once and beats every 25 s.
struct RealtimeLimits {
    int maxSockets = 500;                         // open at once; one more is refused at the handshake (503)
    int joinTimeoutMs = 30000;                    // from the socket's opening to its first joined channel
    int heartbeatTimeoutMs = 60000;               // without a frame from the socket
    qint64 maxQueuedBytes = 16 * 1024 * 1024;     // waiting to be sent to one socket
};

class RealtimeHub : public QObject {
    Q_OBJECT
public:
    // tokenCheck: answers the user of a valid access token and when it
    // expires (seconds since the epoch), an empty user for the publishable
    // key or an "sb_" key, or throws a text reason.
    struct TokenInfo {
        QString userId;
        qint64 expiresAt = 0;   // 0: never
        QString sessionId;      // of a user's token
    };
    using TokenCheck = std::function<TokenInfo(const QString &token)>;
    // Whether a sign-in session is still signed in.
    using SessionCheck = std::function<bool(const QString &sessionId)>;

    RealtimeHub(Store &store, TokenCheck tokenCheck, QObject *parent = nullptr);

    void accept(QTcpSocket *socket);
    void dropAll();
    int connectionCount() const { return int(m_clients.size()); }
    // What waits to be sent to the open sockets, in bytes.
    qint64 queuedBytes() const;
    // How many channels one socket may join (default 100); a join past it is refused.
    void setMaxChannelsPerSocket(int n) { m_maxChannels = n; }
    void setLimits(const RealtimeLimits &limits);
    RealtimeLimits limits() const { return m_limits; }
    // Whether one more socket may open.
    bool hasRoom() const { return m_limits.maxSockets <= 0 || connectionCount() < m_limits.maxSockets; }
    void setSessionCheck(SessionCheck check) { m_sessionCheck = std::move(check); }
    // Closes the channels joined with a token of a session that has been
    // signed out (or removed with its account), as it closes expired ones.
    void closeEndedSessions();

    struct Filter {
        QString column, op, value;
        QStringList list;
        bool negated = false;
    };
    // "col=op.value"; throws a text reason.
    static Filter parseFilter(const QString &text);
    static bool matches(const Filter &f, const nlohmann::ordered_json &record);

private:
    struct Binding {
        qint64 id = 0;
        QString event, schema, table, filterText;
        std::optional<Filter> filter;
        bool valid = true;
    };
    struct Channel {
        QString topic;
        QString joinRef;
        QList<Binding> bindings;
        QString userId;
        qint64 expiresAt = 0;   // of the channel's token; 0: never
        QString sessionId;      // of the channel's token
    };
    struct Client {
        QPointer<QWebSocket> socket;
        bool arrayFrames = false;
        QHash<QString, Channel> channels;
        QElapsedTimer opened;
        QElapsedTimer lastFrame;     // since the socket's last frame
        bool joined = false;         // has joined a channel
        bool dropping = false;       // closed for a limit: nothing more is sent to it
    };

    void onMessage(QWebSocket *socket, const QString &text);
    // Closes the sockets that joined nothing in time or went silent.
    void closeIdleSockets();
    // Ends a socket at once (its queue freed), after the current work.
    void drop(Client &client, const char *why);
    void releaseFreedMemory();
    void handleFrame(QWebSocket *socket, const QString &text);
    void onChange(const RowChange &change);
    // Closes the channels whose token has expired, with the hosted server's message.
    void closeExpiredChannels();
    // Sends a channel's server-side close: a system error with the reason, then phx_close.
    void closeChannel(Client &client, const QString &topic, const QString &message);
    void send(Client &client, const QString &topic, const QString &event, const nlohmann::ordered_json &payload,
              const nlohmann::ordered_json &ref, const nlohmann::ordered_json &joinRef = nullptr);
    void reply(Client &client, const QString &topic, const QString &ref, const QString &joinRef, const QString &status,
               const nlohmann::ordered_json &response);

    Store &m_store;
    TokenCheck m_tokenCheck;
    QWebSocketServer m_server;
    QHash<QWebSocket *, Client> m_clients;
    int m_maxChannels = 100;
    QTimer *m_expiryTimer = nullptr;
    QTimer *m_idleTimer = nullptr;
    QTimer *m_trimTimer = nullptr;
    RealtimeLimits m_limits;
    SessionCheck m_sessionCheck;
};

} // namespace kestrin::standin
