#pragma once
// Realtime over websockets (Phoenix channels, frames of version 1.0.0 or
// 2.0.0): channel joins with postgres_changes bindings and filters,
// replies, heartbeats, access-token updates, leave, and a change event for
// every write made through the stand-in.

#include "store.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>

namespace kestrin::standin {

class RealtimeHub : public QObject {
    Q_OBJECT
public:
    // tokenCheck: answers the user id of a valid access token, an empty
    // string for the publishable key or an "sb_" key, or throws a text reason.
    using TokenCheck = std::function<QString(const QString &token)>;

    RealtimeHub(Store &store, TokenCheck tokenCheck, QObject *parent = nullptr);

    void accept(QTcpSocket *socket);
    void dropAll();
    int connectionCount() const { return int(m_clients.size()); }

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
    };
    struct Client {
        QPointer<QWebSocket> socket;
        bool arrayFrames = false;
        QHash<QString, Channel> channels;
    };

    void onMessage(QWebSocket *socket, const QString &text);
    void handleFrame(QWebSocket *socket, const QString &text);
    void onChange(const RowChange &change);
    void send(Client &client, const QString &topic, const QString &event, const nlohmann::ordered_json &payload,
              const nlohmann::ordered_json &ref, const nlohmann::ordered_json &joinRef = nullptr);
    void reply(Client &client, const QString &topic, const QString &ref, const QString &joinRef, const QString &status,
               const nlohmann::ordered_json &response);

    Store &m_store;
    TokenCheck m_tokenCheck;
    QWebSocketServer m_server;
    QHash<QWebSocket *, Client> m_clients;
};

} // namespace kestrin::standin
