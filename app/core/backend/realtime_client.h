#pragma once

// The realtime connection ("/realtime/v1/websocket", Phoenix channels,
// protocol 1.0.0): channels joined with postgres_changes bindings, the
// heartbeat, access-token updates, and reconnect and rejoin with back-off.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

class QWebSocket;

namespace kestrin {

struct RealtimeOptions {
    int heartbeatIntervalMs = 25000;
    int pushTimeoutMs = 10000; // a join without a reply in this time is retried
    // Wait before reconnect / rejoin attempt n (1, 2, ...): 1 s, 2 s, 4 s, 8 s, then 10 s.
    std::function<int(int attempt)> backoffMs = [](int attempt) {
        return attempt >= 5 ? 10000 : 1000 << (attempt - 1);
    };
    QByteArray clientInfo;
};

// A change as app code sees it: eventType "INSERT", "UPDATE" or "DELETE";
// newRecord / oldRecord are objects ({} where the event has none).
struct PostgresChangePayload {
    QString schema;
    QString table;
    QString commitTimestamp;
    QString eventType;
    nlohmann::ordered_json newRecord = nlohmann::ordered_json::object();
    nlohmann::ordered_json oldRecord = nlohmann::ordered_json::object();
    nlohmann::ordered_json errors;

    // From the server's payload.data, converting text cells by column type.
    static PostgresChangePayload fromWire(const nlohmann::ordered_json &data);
};

enum class RealtimeSubscribeStatus { Subscribed, ChannelError, TimedOut, Closed };

class RealtimeClient;

class RealtimeChannel : public QObject {
    Q_OBJECT

public:
    enum class State { Closed, Joining, Joined, Leaving, Errored };
    Q_ENUM(State)
    using ChangeCallback = std::function<void(const PostgresChangePayload &)>;
    using StatusCallback = std::function<void(RealtimeSubscribeStatus, const QString &error)>;

    // event: "*", "INSERT", "UPDATE" or "DELETE"; filter e.g. "thread_id=eq.<uuid>" (may be empty).
    // Bindings are added before subscribe().
    RealtimeChannel &onPostgresChanges(const QString &event, const QString &schema, const QString &table,
                                       const QString &filter, ChangeCallback callback);
    // Joins (connecting the socket if needed); status reports Subscribed,
    // ChannelError, TimedOut or Closed, possibly several times over a
    // channel's life (after every rejoin).
    void subscribe(StatusCallback status = {});
    // Leaves the channel; no rejoin follows.
    void unsubscribe();

    State state() const { return m_state; }
    QString topic() const { return m_topic; }
    // The server reported its database subscription ready after the last join.
    bool isReady() const { return m_ready; }

signals:
    void stateChanged(kestrin::RealtimeChannel::State state);
    void subscribed();
    void ready();
    void channelError(const QString &message);

private:
    friend class RealtimeClient;
    struct Binding {
        QString event, schema, table, filter;
        ChangeCallback callback;
        qint64 id = -1;
    };
    RealtimeChannel(RealtimeClient *client, QString topic);
    void setState(State state);
    void join();
    void handle(const nlohmann::ordered_json &message);
    void handleJoinReply(const nlohmann::ordered_json &payload);
    void onSocketClosed();
    void onSocketOpened();
    void scheduleRejoin();
    void report(RealtimeSubscribeStatus status, const QString &error);
    nlohmann::ordered_json joinPayload() const;

    RealtimeClient *m_client;
    QString m_topic;
    QList<Binding> m_bindings;
    State m_state = State::Closed;
    QString m_joinRef;
    bool m_ready = false;
    bool m_wanted = false; // subscribe() called and not unsubscribed
    StatusCallback m_status;
    QTimer m_joinTimeout;
    QTimer m_rejoinTimer;
    int m_rejoinAttempts = 0;
};

class RealtimeClient : public QObject {
    Q_OBJECT

public:
    // endpoint: ws(s)://host/realtime/v1 ; apiKey: the publishable key.
    RealtimeClient(QUrl endpoint, QString apiKey, RealtimeOptions options = {}, QObject *parent = nullptr);
    ~RealtimeClient() override;

    // A channel on topic "realtime:<name>", owned by this client.
    RealtimeChannel *channel(const QString &name);
    void removeChannel(RealtimeChannel *channel);
    QList<RealtimeChannel *> channels() const;

    void connectSocket();
    // Closes on purpose: no reconnect follows.
    void disconnectSocket();
    bool isConnected() const { return m_open; }
    // Whether the socket has been made (it is on the first connect, once
    // the TLS library is loaded).
    bool hasSocket() const { return m_socket != nullptr; }

    // The token channels join with (the user's access token, else the
    // publishable key). Joined channels are told at once; later joins use it.
    void setAuth(const QString &token);
    QString accessToken() const { return m_accessToken; }

    QUrl socketUrl() const;

signals:
    void connected();
    void disconnected();
    void heartbeatAcknowledged();

private:
    // Opens the socket (made on first use).
    void openSocket();
    friend class RealtimeChannel;
    QString makeRef();
    void push(const nlohmann::ordered_json &message);
    void onTextMessage(const QString &text);
    void onOpened();
    void onClosed();
    void sendHeartbeat();
    void scheduleReconnect();
    // The socket, made on the first connect (a web socket loads the TLS
    // libraries: a client that never connects never pays for them).
    QWebSocket &socket();

    QUrl m_endpoint;
    QString m_apiKey;
    RealtimeOptions m_options;
    QString m_accessToken;
    std::unique_ptr<QWebSocket> m_socket;
    bool m_open = false;
    bool m_wantConnected = false;
    QTimer m_heartbeatTimer;
    QTimer m_reconnectTimer;
    int m_reconnectAttempts = 0;
    QString m_pendingHeartbeatRef;
    quint64 m_ref = 0;
    QList<QString> m_sendBuffer;
    QList<QPointer<RealtimeChannel>> m_channels;
};

} // namespace kestrin
