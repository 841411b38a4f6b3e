#include "realtime/realtime_hub.h"

#include "http/json_limits.h"
#include "rights/row_rights.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using json = nlohmann::ordered_json;

namespace kestrin::standin {

namespace {

constexpr quint64 kMaxFrameBytes = 1024 * 1024;
// postgres_changes bindings one channel may join with. The app binds one or
// two per channel; 100 is far above any real use, while a frame's worth
// (15,000) on each of a socket's 100 channels held 649 MB.
constexpr qsizetype kMaxBindingsPerChannel = 100;

QString s(const json &j, const char *key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
    return QString::fromStdString(j[key].get<std::string>());
}

QString refText(const json &v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number()) return QString::number(v.get<qint64>());
    return {};
}

qint64 bindingId(const QString &event, const QString &schema, const QString &table, const QString &filter) {
    const QByteArray h = QCryptographicHash::hash((event + '\n' + schema + '\n' + table + '\n' + filter).toUtf8(),
                                                  QCryptographicHash::Sha1);
    return qint64((quint32(quint8(h[0])) << 24 | quint32(quint8(h[1])) << 16 | quint32(quint8(h[2])) << 8 |
                   quint32(quint8(h[3]))) & 0x7ffffff);
}

QString valueText(const json &v, bool *isNull) {
    *isNull = v.is_null();
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_null()) return {};
    return QString::fromStdString(v.dump());
}

int compareValues(const QString &a, const QString &b) {
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA), db = b.toDouble(&okB);
    if (okA && okB) return da < db ? -1 : (da > db ? 1 : 0);
    return QString::compare(a, b);
}

} // namespace

RealtimeHub::RealtimeHub(Store &store, TokenCheck tokenCheck, QObject *parent)
    : QObject(parent), m_store(store), m_tokenCheck(std::move(tokenCheck)),
      m_server("kestrin-standin-realtime", QWebSocketServer::NonSecureMode) {
    connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *ws = m_server.nextPendingConnection()) {
            ws->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
            ws->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
            Client client;
            client.socket = ws;
            client.arrayFrames = QUrlQuery(ws->requestUrl()).queryItemValue("vsn") == "2.0.0";
            client.opened.start();
            client.lastFrame.start();
            m_clients.insert(ws, client);
            connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString &text) { onMessage(ws, text); });
            connect(ws, &QWebSocket::disconnected, this, [this, ws] {
                m_clients.remove(ws);
                ws->deleteLater();
                releaseFreedMemory();
            });
        }
    });
    connect(&m_store, &Store::changed, this, &RealtimeHub::onChange);
    m_expiryTimer = new QTimer(this);
    m_expiryTimer->setInterval(1000);
    connect(m_expiryTimer, &QTimer::timeout, this, &RealtimeHub::closeExpiredChannels);
    m_expiryTimer->start();
    m_trimTimer = new QTimer(this);
    m_trimTimer->setSingleShot(true);
    m_trimTimer->setInterval(50);
    connect(m_trimTimer, &QTimer::timeout, this, [] {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    });
    m_idleTimer = new QTimer(this);
    connect(m_idleTimer, &QTimer::timeout, this, &RealtimeHub::closeIdleSockets);
    setLimits(m_limits);
}

void RealtimeHub::setLimits(const RealtimeLimits &limits) {
    m_limits = limits;
    // Looked at a few times within the shorter timeout (at most every second).
    int shortest = 1000 * 4;
    for (int t : {limits.joinTimeoutMs, limits.heartbeatTimeoutMs})
        if (t > 0) shortest = std::min(shortest, t);
    m_idleTimer->start(std::max(10, shortest / 4));
}

qint64 RealtimeHub::queuedBytes() const {
    qint64 n = 0;
    for (const Client &client : m_clients)
        if (client.socket) n += client.socket->bytesToWrite();
    return n;
}

void RealtimeHub::closeIdleSockets() {
    for (Client &client : m_clients) {
        if (client.dropping) continue;
        if (m_limits.joinTimeoutMs > 0 && !client.joined && client.opened.hasExpired(m_limits.joinTimeoutMs))
            drop(client, "joined no channel");
        else if (m_limits.heartbeatTimeoutMs > 0 && client.lastFrame.hasExpired(m_limits.heartbeatTimeoutMs))
            drop(client, "heartbeat timeout");
    }
}

void RealtimeHub::drop(Client &client, const char *why) {
    if (client.dropping || !client.socket) return;
    client.dropping = true;
    // Aborted after the work under way (which may be walking the sockets):
    // the socket's queue goes with it, and the disconnected handler forgets it.
    QPointer<QWebSocket> socket = client.socket;
    QMetaObject::invokeMethod(
        this,
        [this, socket, why] {
            if (!socket) return;
            qInfo("realtime: closing a socket: %s", why);
            m_clients.remove(socket.data());
            socket->abort();
            delete socket.data();
            releaseFreedMemory();
        },
        Qt::QueuedConnection);
}

void RealtimeHub::releaseFreedMemory() {
    // What a closed socket had queued (megabytes for a reader that stopped
    // reading) goes back to the system, not only to the allocator: once, a
    // moment after the sockets that close together are gone.
    if (m_trimTimer->isActive()) return;
    m_trimTimer->start();
}

void RealtimeHub::closeExpiredChannels() {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (Client &client : m_clients) {
        QStringList expired;
        for (const Channel &channel : client.channels)
            if (channel.expiresAt > 0 && channel.expiresAt <= now) expired << channel.topic;
        for (const QString &topic : expired)
            closeChannel(client, topic,
                         QString("Token has expired %1 seconds ago").arg(now - client.channels.value(topic).expiresAt));
    }
}

void RealtimeHub::closeEndedSessions() {
    if (!m_sessionCheck) return;
    QHash<QString, bool> alive;
    for (Client &client : m_clients) {
        QStringList ended;
        for (const Channel &channel : client.channels) {
            if (channel.sessionId.isEmpty()) continue;
            auto known = alive.constFind(channel.sessionId);
            if (known == alive.constEnd()) known = alive.insert(channel.sessionId, m_sessionCheck(channel.sessionId));
            if (!*known) ended << channel.topic;
        }
        for (const QString &topic : ended)
            closeChannel(client, topic, QStringLiteral("Session from session_id claim in JWT does not exist"));
    }
}

void RealtimeHub::closeChannel(Client &client, const QString &topic, const QString &message) {
    const Channel channel = client.channels.take(topic);
    send(client, topic, "system",
         json{{"extension", "system"},
              {"status", "error"},
              {"message", message.toStdString()},
              {"channel", topic.mid(9).toStdString()}},
         nullptr);
    send(client, topic, "phx_close", json::object(), channel.joinRef.isEmpty() ? json() : json(channel.joinRef.toStdString()));
}

void RealtimeHub::accept(QTcpSocket *socket) {
    socket->setParent(nullptr);
    m_server.handleConnection(socket);
}

void RealtimeHub::dropAll() {
    const auto sockets = m_clients.keys();
    for (QWebSocket *ws : sockets) ws->abort();
}

RealtimeHub::Filter RealtimeHub::parseFilter(const QString &text) {
    Filter f;
    const int eq = text.indexOf('=');
    if (eq <= 0) throw QString("Error parsing `filter` params: [\"%1\"]").arg(text);
    f.column = text.left(eq);
    QString rest = text.mid(eq + 1);
    if (rest.startsWith("not.")) {
        f.negated = true;
        rest = rest.mid(4);
    }
    const int dot = rest.indexOf('.');
    if (dot <= 0) throw QString("Error parsing `filter` params: [\"%1\"]").arg(text);
    f.op = rest.left(dot);
    f.value = rest.mid(dot + 1);
    static const QStringList ops = {"eq", "neq", "lt", "lte", "gt", "gte", "in", "is"};
    if (!ops.contains(f.op)) throw QString("Error parsing `filter` params: [\"%1\"]").arg(text);
    if (f.op == "in") {
        if (!f.value.startsWith('(') || !f.value.endsWith(')'))
            throw QString("Error parsing `filter` params: [\"%1\"]").arg(text);
        for (QString item : f.value.mid(1, f.value.size() - 2).split(',')) {
            item = item.trimmed();
            if (item.size() >= 2 && item.startsWith('"') && item.endsWith('"')) item = item.mid(1, item.size() - 2);
            f.list << item;
        }
    }
    return f;
}

bool RealtimeHub::matches(const Filter &f, const json &record) {
    if (!record.is_object() || !record.contains(f.column.toStdString())) return false;
    bool isNull = false;
    const QString v = valueText(record[f.column.toStdString()], &isNull);
    bool result = false;
    if (f.op == "is") {
        const QString want = f.value.toLower();
        result = want == "null" ? isNull : (!isNull && v == want);
    } else if (isNull) {
        return false;
    } else if (f.op == "eq") result = v == f.value;
    else if (f.op == "neq") result = v != f.value;
    else if (f.op == "lt") result = compareValues(v, f.value) < 0;
    else if (f.op == "lte") result = compareValues(v, f.value) <= 0;
    else if (f.op == "gt") result = compareValues(v, f.value) > 0;
    else if (f.op == "gte") result = compareValues(v, f.value) >= 0;
    else if (f.op == "in") result = f.list.contains(v);
    return f.negated ? !result : result;
}

void RealtimeHub::send(Client &client, const QString &topic, const QString &event, const json &payload, const json &ref,
                       const json &joinRef) {
    if (!client.socket || client.dropping) return;
    QString text;
    if (client.arrayFrames) {
        text = QString::fromStdString(json::array({joinRef, ref, topic.toStdString(), event.toStdString(), payload}).dump());
    } else {
        json msg = json::object();
        msg["topic"] = topic.toStdString();
        msg["event"] = event.toStdString();
        msg["payload"] = payload;
        msg["ref"] = ref;
        text = QString::fromStdString(msg.dump());
    }
    // A reader that does not take what it is sent holds no more than its bound.
    // (The frame's length in characters stands for its bytes: the frames are JSON, nearly all ASCII.)
    if (m_limits.maxQueuedBytes > 0 && client.socket->bytesToWrite() + qint64(text.size()) > m_limits.maxQueuedBytes) {
        drop(client, "too much queued for a reader that does not read");
        return;
    }
    client.socket->sendTextMessage(text);
}

void RealtimeHub::reply(Client &client, const QString &topic, const QString &ref, const QString &joinRef,
                        const QString &status, const json &response) {
    send(client, topic, "phx_reply", json{{"status", status.toStdString()}, {"response", response}},
         ref.isEmpty() ? json() : json(ref.toStdString()), joinRef.isEmpty() ? json() : json(joinRef.toStdString()));
}

void RealtimeHub::onMessage(QWebSocket *socket, const QString &text) {
    // A frame that trips something unforeseen costs its sender the socket, not the server.
    try {
        handleFrame(socket, text);
    } catch (const std::exception &e) {
        qWarning("realtime: frame refused: %s", e.what());
        if (auto it = m_clients.find(socket); it != m_clients.end() && it->socket)
            it->socket->close(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("invalid frame"));
    } catch (const QString &reason) {
        qWarning("realtime: frame refused: %s", qPrintable(reason));
    }
}

void RealtimeHub::handleFrame(QWebSocket *socket, const QString &text) {
    auto it = m_clients.find(socket);
    if (it == m_clients.end()) return;
    Client &client = *it;
    client.lastFrame.restart();
    const QByteArray utf8 = text.toUtf8();
    const json parsed = parseJsonLimited(utf8);
    QString topic, event, ref, joinRef;
    json payload;
    if (parsed.is_array() && parsed.size() == 5) {
        joinRef = refText(parsed[0]);
        ref = refText(parsed[1]);
        topic = parsed[2].is_string() ? QString::fromStdString(parsed[2].get<std::string>()) : QString();
        event = parsed[3].is_string() ? QString::fromStdString(parsed[3].get<std::string>()) : QString();
        payload = parsed[4];
    } else if (parsed.is_object()) {
        topic = s(parsed, "topic");
        event = s(parsed, "event");
        ref = refText(parsed.value("ref", json()));
        joinRef = refText(parsed.value("join_ref", json()));
        payload = parsed.value("payload", json::object());
    } else {
        return; // not a frame: ignored, as the server does
    }

    if (topic == "phoenix" && event == "heartbeat") {
        reply(client, topic, ref, {}, "ok", json::object());
        return;
    }
    if (event == "phx_join") {
        if (!topic.startsWith("realtime:") || topic.size() <= int(QString("realtime:").size())) {
            reply(client, topic, ref, joinRef, "error", json{{"reason", "TopicNameRequired: You must provide a topic name"}});
            return;
        }
        Channel channel;
        channel.topic = topic;
        channel.joinRef = joinRef.isEmpty() ? ref : joinRef;
        if (!client.channels.contains(topic) && client.channels.size() >= m_maxChannels) {
            reply(client, topic, ref, joinRef, "error", json{{"reason", "ChannelRateLimitReached: Too many channels"}});
            return;
        }
        const QString token = s(payload, "access_token");
        try {
            if (!token.isEmpty()) {
                const TokenInfo info = m_tokenCheck(token);
                channel.userId = info.userId;
                channel.expiresAt = info.expiresAt;
                channel.sessionId = info.sessionId;
            }
        } catch (const QString &reason) {
            QTimer::singleShot(5, this, [this, socket, topic, ref, joinRef, reason] {
                auto c = m_clients.find(socket);
                if (c != m_clients.end()) reply(*c, topic, ref, joinRef, "error", json{{"reason", reason.toStdString()}});
            });
            return;
        }
        json bindingsIn = json::array();
        if (payload.contains("config") && payload["config"].is_object() && payload["config"].contains("postgres_changes") &&
            payload["config"]["postgres_changes"].is_array())
            bindingsIn = payload["config"]["postgres_changes"];
        if (qsizetype(bindingsIn.size()) > kMaxBindingsPerChannel) {
            reply(client, topic, ref, joinRef, "error",
                  json{{"reason", QString("ChannelRateLimitReached: Too many postgres_changes bindings (at most %1 a channel)")
                                      .arg(kMaxBindingsPerChannel)
                                      .toStdString()}});
            return;
        }
        json echoed = json::array();
        QStringList errors;
        for (const json &b : bindingsIn) {
            Binding binding;
            binding.event = s(b, "event").toUpper();
            if (binding.event != "INSERT" && binding.event != "UPDATE" && binding.event != "DELETE") binding.event = "*";
            binding.schema = s(b, "schema");
            binding.table = s(b, "table");
            binding.filterText = s(b, "filter");
            if (!binding.filterText.isEmpty()) {
                try {
                    binding.filter = parseFilter(binding.filterText);
                } catch (const QString &reason) {
                    binding.valid = false;
                    errors << reason;
                }
            }
            if (binding.valid && (binding.schema != "public" || !m_store.table(binding.table))) {
                binding.valid = false;
                errors << QString("Unable to subscribe to changes with given parameters. Please check Realtime is enabled "
                                  "for the given connect parameters: [event: %1, schema: %2, table: %3, filters: [%4]]")
                              .arg(binding.event, binding.schema, binding.table, binding.filterText);
            }
            binding.id = bindingId(binding.event, binding.schema, binding.table, binding.filterText);
            json e = json::object();
            e["id"] = binding.id;
            e["event"] = binding.event.toStdString();
            e["schema"] = binding.schema.toStdString();
            e["table"] = binding.table.toStdString();
            if (b.contains("filter")) e["filter"] = binding.filterText.toStdString();
            echoed.push_back(e);
            channel.bindings << binding;
        }
        const bool any = !channel.bindings.isEmpty();
        client.channels.insert(topic, channel);
        client.joined = true;
        reply(client, topic, ref, joinRef, "ok", json{{"postgres_changes", echoed}});
        if (any) {
            const QString name = topic.mid(9);
            QTimer::singleShot(0, this, [this, socket, topic, name, errors] {
                auto c = m_clients.find(socket);
                if (c == m_clients.end()) return;
                json p = json::object();
                p["extension"] = "postgres_changes";
                p["status"] = errors.isEmpty() ? "ok" : "error";
                p["message"] = errors.isEmpty() ? std::string("Subscribed to PostgreSQL") : errors.join("; ").toStdString();
                p["channel"] = name.toStdString();
                send(*c, topic, "system", p, nullptr);
            });
        }
        return;
    }
    auto ch = client.channels.find(topic);
    if (event == "access_token") {
        if (ch == client.channels.end()) return;
        const QString token = s(payload, "access_token");
        if (token.isEmpty() || token.startsWith("sb_")) return;
        try {
            const TokenInfo info = m_tokenCheck(token);
            ch->userId = info.userId;
            ch->expiresAt = info.expiresAt;
            ch->sessionId = info.sessionId;
        } catch (const QString &reason) {
            const QString jr = ch->joinRef;
            client.channels.erase(ch);
            send(client, topic, "system",
                 json{{"extension", "system"}, {"status", "error"}, {"message", reason.toStdString()},
                      {"channel", topic.mid(9).toStdString()}},
                 nullptr);
            send(client, topic, "phx_close", json::object(), jr.toStdString());
        }
        return;
    }
    if (event == "phx_leave") {
        const QString jr = ch != client.channels.end() ? ch->joinRef : joinRef;
        if (ch != client.channels.end()) client.channels.erase(ch);
        reply(client, topic, ref, joinRef, "ok", json::object());
        send(client, topic, "phx_close", json::object(), jr.isEmpty() ? json() : json(jr.toStdString()));
        return;
    }
    if (ch == client.channels.end() && !ref.isEmpty()) {
        reply(client, topic, ref, joinRef, "error", json{{"reason", "unmatched topic"}});
    }
}

void RealtimeHub::onChange(const RowChange &change) {
    const Table *table = m_store.table(change.table);
    if (!table) return;
    // Sent after the write's commit: the write's time limit is over.
    DeadlineScope unlimited(m_store, QDeadlineTimer(QDeadlineTimer::Forever));
    // No change reaches a channel whose token has run out or whose session was signed out.
    closeExpiredChannels();
    closeEndedSessions();
    json columns = json::array();
    for (const Column &c : table->columns)
        columns.push_back(json{{"name", c.name.toStdString()}, {"type", c.pgTypeName().toStdString()}});
    json oldPk = json::object();
    if (change.oldRecord.is_object())
        for (const QString &c : table->primaryKey())
            oldPk[c.toStdString()] = change.oldRecord.value(c.toStdString(), json());
    const json &subject = change.type == "DELETE" ? oldPk : change.record;
    json data = json::object();
    data["schema"] = "public";
    data["table"] = change.table.toStdString();
    data["commit_timestamp"] =
        QDateTime::currentDateTimeUtc().toString("yyyy-MM-ddTHH:mm:ss.zzzZ").toStdString();
    data["type"] = change.type.toStdString();
    data["columns"] = columns;
    if (change.type != "DELETE") data["record"] = change.record;
    if (change.type != "INSERT") data["old_record"] = oldPk;
    data["errors"] = nullptr;

    // A change reaches only signed-in users who may read the row (a deleted
    // row as it was).
    const json &visibleRow = change.type == "DELETE" ? change.oldRecord : change.record;
    QHash<QString, bool> mayRead;
    auto readableBy = [&](const QString &userId) {
        auto it = mayRead.constFind(userId);
        if (it != mayRead.constEnd()) return *it;
        bool ok = false;
        {
            CallerScope scope(m_store, rights::Caller{userId, QStringLiteral("authenticated")});
            ok = rights::mayRead(m_store, change.table, visibleRow);
        }
        mayRead.insert(userId, ok);
        return ok;
    };

    for (Client &client : m_clients) {
        for (const Channel &channel : client.channels) {
            if (channel.userId.isEmpty()) continue;
            json ids = json::array();
            for (const Binding &b : channel.bindings) {
                if (!b.valid || b.table != change.table) continue;
                if (b.event != "*" && b.event != change.type) continue;
                if (b.filter && !matches(*b.filter, subject)) continue;
                ids.push_back(b.id);
            }
            if (ids.empty() || !readableBy(channel.userId)) continue;
            send(client, channel.topic, "postgres_changes", json{{"ids", ids}, {"data", data}}, nullptr);
        }
    }
}

} // namespace kestrin::standin

#include "moc_realtime_hub.cpp"
