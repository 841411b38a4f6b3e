#pragma once
// Realtime over websockets (Phoenix channels, frames of version 1.0.0 or
// 2.0.0): channel joins with postgres_changes bindings and filters,
// replies, heartbeats, access-token updates, leave, and a change event for
// every write made through the stand-in.

#include "store.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>

namespace kestrin::standin {

class RealtimeHub : public QObject {
    Q_OBJECT
public:
    // tokenCheck: answers the user of a valid access token and when it
    // expires (seconds since the epoch), an empty user for the publishable
    // key or an "sb_" key, or throws a text reason.
    struct TokenInfo {
        QString userId;
        qint64 expiresAt = 0;   // 0: never
    };
    using TokenCheck = std::function<TokenInfo(const QString &token)>;

    RealtimeHub(Store &store, TokenCheck tokenCheck, QObject *parent = nullptr);

    void accept(QTcpSocket *socket);
    void dropAll();
    int connectionCount() const { return int(m_clients.size()); }
    // How many channels one socket may join (default 100); a join past it is refused.
    void setMaxChannelsPerSocket(int n) { m_maxChannels = n; }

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
    };
    struct Client {
        QPointer<QWebSocket> socket;
        bool arrayFrames = false;
        QHash<QString, Channel> channels;
    };

    void onMessage(QWebSocket *socket, const QString &text);
    void handleFrame(QWebSocket *socket, const QString &text);
    void onChange(const RowChange &change);
    // Closes the channels whose token has expired, with the hosted server's message.
    void closeExpiredChannels();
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
};

} // namespace kestrin::standin
