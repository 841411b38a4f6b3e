/*
 * Keeps one web socket open to a Phoenix-style realtime server and runs channels over it that
 * deliver database changes to callbacks. RealtimeClient owns the socket, the heartbeat, the
 * reconnect timer and the ref counter. Each RealtimeChannel is a small state machine that sends
 * its join through push() and gets its replies through handle(). Incoming text goes from
 * onTextMessage() to the channels with the matching topic, where row cells are converted from text
 * before callbacks run. Bindings must be added before subscribe(), since the join message carries
 * them and the reply is matched to them by position.
 */
#include "realtime_client.h"
#include "support/network_json.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslSocket>
#include <QThreadPool>
#include <QUrlQuery>
#include <QWebSocket>

#include <atomic>
#include <functional>

namespace kestrin {

using json = nlohmann::ordered_json;

namespace {

// Gives an empty string for a non-object, a missing key or a value that is not a string, so
// callers can read fields of any message without checking its shape first.
QString messageText(const json &object, const char *key) {
    if (!object.is_object())
        return {};
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// Declared ahead because arrays and cells convert each other: convertCell() hands array types to
// parseArrayLiteral(), which converts each element through convertCell().
json convertCell(const std::string &type, const json &value);

json parseArrayLiteral(const std::string &elementType, const std::string &literal) {
    // {a,b,"c d"} → [a, b, "c d"], each element converted by its type.
    json out = json::array();
    // Text without the outer braces is returned as a plain string, so a value in another form
    // still reaches the caller as sent.
    if (literal.size() < 2 || literal.front() != '{' || literal.back() != '}')
        return literal;
    // wasQuoted remembers that the current element had quotes, which current alone can't show.
    // {a,NULL,"NULL",""} as text becomes ["a", null, "NULL", ""]: only the bare NULL is a null,
    // and the quoted empty element is kept.
    std::string current;
    bool quoted = false, escaped = false, wasQuoted = false;
    auto flush = [&] {
        if (!current.empty() || wasQuoted)
            out.push_back(!wasQuoted && current == "NULL" ? json(nullptr) : convertCell(elementType, json(current)));
        current.clear();
        wasQuoted = false;
    };
    // Runs from after the opening brace to before the closing one. For {} it does not run at all,
    // and flush() then finds nothing to add, which gives an empty array.
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        const char c = literal[i];
        // The character after a backslash is taken literally, so an escaped quote does not end the
        // quoted part and an escaped comma does not split the element.
        if (escaped) {
            current += c;
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            quoted = !quoted;
            wasQuoted = true;
        } else if (c == ',' && !quoted) {
            flush();
        } else {
            current += c;
        }
    }
    // The last element has no comma after it, so it is added here.
    flush();
    return out;
}

// Values that are not strings already have a JSON type and pass through. Text becomes a bool,
// number, JSON value or array according to the column type, and types not named here stay text.
json convertCell(const std::string &type, const json &value) {
    if (!value.is_string())
        return value;
    const std::string s = value.get<std::string>();
    // A leading underscore marks an array of the type that follows: _int4 with {1,2} is parsed
    // with element type int4 and gives [1, 2].
    if (!type.empty() && type[0] == '_')
        return parseArrayLiteral(type.substr(1), s);
    try {
        if (type == "bool") {
            if (s == "t" || s == "true")
                return true;
            if (s == "f" || s == "false")
                return false;
        } else if (type == "int2" || type == "int4" || type == "int8" || type == "oid") {
            // std::stoll throws when the text has no number or does not fit in 64 bits; the catch
            // below then leaves the original string in place.
            return std::stoll(s);
        } else if (type == "float4" || type == "float8" || type == "numeric") {
            return std::stod(s);
        } else if (type == "json" || type == "jsonb") {
            json parsed = parseNetworkJson(s);
            // JSON that cannot be parsed comes back as discarded, and the cell then keeps its
            // text.
            return parsed.is_discarded() ? value : parsed;
        } else if (type == "timestamp") {
            std::string t = s;
            // Only the first space is replaced, the one between date and time, which gives the ISO
            // form with a T.
            if (auto pos = t.find(' '); pos != std::string::npos)
                t[pos] = 'T';
            return t;
        }
    } catch (const std::exception &) {
        // A value that does not read as its type stays as sent.
    }
    return value;
}

json convertRecord(const json &columns, const json &record) {
    if (!record.is_object())
        return json::object();
    // Starts from a copy, so fields without a column description are kept unchanged.
    json out = record;
    if (!columns.is_array())
        return out;
    for (const auto &column : columns) {
        const std::string name = column.value("name", std::string());
        const std::string type = column.value("type", std::string());
        // Without this test, out[name] would add a null field for each column that the record does
        // not carry.
        if (out.contains(name))
            out[name] = convertCell(type, out[name]);
    }
    return out;
}

} // namespace

PostgresChangePayload PostgresChangePayload::fromWire(const json &data) {
    PostgresChangePayload p;
    p.schema = messageText(data, "schema");
    p.table = messageText(data, "table");
    p.commitTimestamp = messageText(data, "commit_timestamp");
    p.eventType = messageText(data, "type").toUpper();
    // The contains() test has to come first: operator[] on a const JSON object must not be used
    // with a missing key.
    const json columns = data.is_object() && data.contains("columns") ? data["columns"] : json();
    // An INSERT fills only newRecord, a DELETE only oldRecord and an UPDATE both. When data is not
    // an object, eventType is empty, so neither branch runs and data.value(), which throws on
    // other JSON types, is not reached.
    if (p.eventType == QLatin1String("INSERT") || p.eventType == QLatin1String("UPDATE"))
        p.newRecord = convertRecord(columns, data.value("record", json::object()));
    if (p.eventType == QLatin1String("UPDATE") || p.eventType == QLatin1String("DELETE"))
        p.oldRecord = convertRecord(columns, data.value("old_record", json::object()));
    p.errors = data.is_object() && data.contains("errors") ? data["errors"] : json(nullptr);
    return p;
}

// --- channel ----------------------------------------------------------------

RealtimeChannel::RealtimeChannel(RealtimeClient *client, QString topic)
    : QObject(client), m_client(client), m_topic(std::move(topic)) {
    // Both timers fire once per start and check the state again when they fire, because a reply, a
    // close or unsubscribe() may have changed the channel in the meantime.
    m_joinTimeout.setSingleShot(true);
    connect(&m_joinTimeout, &QTimer::timeout, this, [this] {
        if (m_state != State::Joining)
            return;
        setState(State::Errored);
        report(RealtimeSubscribeStatus::TimedOut, QStringLiteral("The join timed out"));
        scheduleRejoin();
    });
    m_rejoinTimer.setSingleShot(true);
    connect(&m_rejoinTimer, &QTimer::timeout, this, [this] {
        if (!m_wanted || m_state != State::Errored)
            return;
        // With the socket down a join could not be answered, so the channel waits another, longer
        // step instead.
        if (m_client->isConnected())
            join();
        else
            scheduleRejoin();
    });
}

RealtimeChannel &RealtimeChannel::onPostgresChanges(const QString &event, const QString &schema, const QString &table,
                                                    const QString &filter, ChangeCallback callback) {
    // The event is put in upper case here because fromWire() and the join reply check do the same
    // with the server's names. The position in the list matters too: the server's ids are assigned
    // by index.
    m_bindings.append(Binding{event.toUpper(), schema, table, filter, std::move(callback)});
    return *this;
}

// Emits only on a real change, so setting the same state twice is silent.
void RealtimeChannel::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

// Failures go out twice, first as the channelError signal and then through the status callback;
// Subscribed and Closed reach only the callback.
void RealtimeChannel::report(RealtimeSubscribeStatus status, const QString &error) {
    if (status == RealtimeSubscribeStatus::ChannelError || status == RealtimeSubscribeStatus::TimedOut)
        emit channelError(error);
    if (m_status)
        m_status(status, error);
}

// Built anew for every join, so a rejoin carries the token last given to setAuth(). The bindings
// keep their order, on which handleJoinReply() relies, and an empty filter is left out of the
// message.
json RealtimeChannel::joinPayload() const {
    json changes = json::array();
    for (const auto &b : m_bindings) {
        json binding{{"event", b.event.toStdString()}, {"schema", b.schema.toStdString()}, {"table", b.table.toStdString()}};
        if (!b.filter.isEmpty())
            binding["filter"] = b.filter.toStdString();
        changes.push_back(std::move(binding));
    }
    return json{{"config",
                 {{"broadcast", {{"ack", false}, {"self", false}}},
                  {"presence", {{"key", ""}, {"enabled", false}}},
                  {"postgres_changes", changes},
                  {"private", false}}},
                {"access_token", m_client->accessToken().toStdString()}};
}

void RealtimeChannel::subscribe(StatusCallback status) {
    m_status = std::move(status);
    m_wanted = true;
    m_rejoinAttempts = 0;
    // Errored is the state that onSocketOpened() looks for, so setting it here is what makes the
    // channel join once the connection is up.
    if (!m_client->isConnected()) {
        // Joined as soon as the socket opens.
        setState(State::Errored);
        m_client->connectSocket();
        return;
    }
    join();
}

void RealtimeChannel::join() {
    // Readiness belongs to one join; the server has to report it again after each rejoin.
    m_ready = false;
    // The new ref identifies this attempt. handle() compares replies with it, so a late answer to
    // an earlier join is ignored.
    m_joinRef = m_client->makeRef();
    setState(State::Joining);
    m_client->push(json{{"topic", m_topic.toStdString()},
                        {"event", "phx_join"},
                        {"payload", joinPayload()},
                        {"ref", m_joinRef.toStdString()},
                        {"join_ref", m_joinRef.toStdString()}});
    m_joinTimeout.start(m_client->m_options.pushTimeoutMs);
}

void RealtimeChannel::unsubscribe() {
    // Cleared before anything else, since scheduleRejoin() and the rejoin timer both give up when
    // it is false.
    m_wanted = false;
    m_rejoinTimer.stop();
    m_joinTimeout.stop();
    // The leave message is sent only if the server may know the channel. The state passes through
    // Leaving to Closed at once, without waiting for an answer, and Closed is reported even if the
    // channel had never joined.
    if (m_client->isConnected() && (m_state == State::Joined || m_state == State::Joining)) {
        setState(State::Leaving);
        m_client->push(json{{"topic", m_topic.toStdString()},
                            {"event", "phx_leave"},
                            {"payload", json::object()},
                            {"ref", m_client->makeRef().toStdString()},
                            {"join_ref", m_joinRef.toStdString()}});
    }
    setState(State::Closed);
    report(RealtimeSubscribeStatus::Closed, {});
}

void RealtimeChannel::scheduleRejoin() {
    if (!m_wanted)
        return;
    // Counted before the wait is worked out, so attempts start at 1: with the default back-off,
    // three failures in a row wait 1000, 2000 and 4000 ms.
    ++m_rejoinAttempts;
    m_rejoinTimer.start(m_client->m_options.backoffMs(m_rejoinAttempts));
}

void RealtimeChannel::onSocketClosed() {
    // Both timers stop because the client's reconnect now drives recovery: the next
    // onSocketOpened() joins the channel again.
    m_joinTimeout.stop();
    m_rejoinTimer.stop();
    if (m_wanted && m_state != State::Closed)
        setState(State::Errored);
}

void RealtimeChannel::onSocketOpened() {
    // Covers both a first subscribe() made while offline and a channel that lost its connection. A
    // channel already Joining, for example because a connected() slot subscribed it, is not joined
    // twice.
    if (m_wanted && m_state == State::Errored) {
        m_rejoinTimer.stop();
        join();
    }
}

void RealtimeChannel::handleJoinReply(const json &payload) {
    m_joinTimeout.stop();
    const QString status = messageText(payload, "status");
    const json response = payload.is_object() ? payload.value("response", json::object()) : json::object();
    // A refusal is treated as temporary: it is reported and then tried again after the back-off.
    if (status != QLatin1String("ok")) {
        const QString reason = messageText(response, "reason");
        setState(State::Errored);
        report(RealtimeSubscribeStatus::ChannelError, reason.isEmpty() ? QStringLiteral("The join was refused") : reason);
        scheduleRejoin();
        return;
    }
    const json serverBindings = response.is_object() ? response.value("postgres_changes", json::array()) : json::array();
    // The server must answer with one entry per binding, because the loop below pairs them by
    // index. A mismatch is not retried: unsubscribe() clears m_wanted, so the status callback gets
    // Closed and then ChannelError.
    if (!serverBindings.is_array() || serverBindings.size() != size_t(m_bindings.size())) {
        unsubscribe();
        report(RealtimeSubscribeStatus::ChannelError, QStringLiteral("mismatch between server and client bindings"));
        return;
    }
    for (int i = 0; i < m_bindings.size(); ++i) {
        const json &server = serverBindings[size_t(i)];
        Binding &b = m_bindings[i];
        // Comparing every field makes sure that an id is not given to the wrong binding, which
        // would send changes to the wrong callback. A missing filter reads as empty and so equals
        // a binding without one.
        const bool same = messageText(server, "event").toUpper() == b.event && messageText(server, "schema") == b.schema &&
                          messageText(server, "table") == b.table && messageText(server, "filter") == b.filter;
        if (!same || !server.contains("id") || !server["id"].is_number()) {
            unsubscribe();
            report(RealtimeSubscribeStatus::ChannelError, QStringLiteral("mismatch between server and client bindings"));
            return;
        }
        // Change messages name bindings by this id alone.
        b.id = server["id"].get<qint64>();
    }
    // A successful join ends the run of failures, so the next one starts again from the shortest
    // wait.
    m_rejoinAttempts = 0;
    setState(State::Joined);
    emit subscribed();
    report(RealtimeSubscribeStatus::Subscribed, {});
}

void RealtimeChannel::handle(const json &message) {
    const QString event = messageText(message, "event");
    const QString ref = messageText(message, "ref");
    const json payload = message.value("payload", json::object());

    if (event == QLatin1String("phx_reply")) {
        // Only the answer to the current join counts. Replies to leave and access_token messages
        // carry other refs and end here.
        if (!ref.isEmpty() && ref == m_joinRef && m_state == State::Joining)
            handleJoinReply(payload);
        return;
    }
    if (event == QLatin1String("phx_close")) {
        // A close or error with a ref from an earlier join is passed over, so that it cannot end
        // the present one. One without a ref is taken to concern the channel as it is now.
        if (ref.isEmpty() || ref == m_joinRef) {
            m_joinTimeout.stop();
            setState(State::Closed);
            // After unsubscribe() m_wanted is already false and Closed was reported there, so this
            // does not report it again. When the server closes the channel, clearing the flag also
            // prevents a rejoin.
            if (m_wanted) {
                m_wanted = false;
                report(RealtimeSubscribeStatus::Closed, {});
            }
        }
        return;
    }
    if (event == QLatin1String("phx_error")) {
        if (ref.isEmpty() || ref == m_joinRef) {
            setState(State::Errored);
            report(RealtimeSubscribeStatus::ChannelError, QStringLiteral("The channel failed on the server"));
            scheduleRejoin();
        }
        return;
    }
    if (event == QLatin1String("system")) {
        const QString status = messageText(payload, "status");
        const QString msg = messageText(payload, "message");
        // Joining and being ready are separate steps: this message arrives on its own and says
        // that the database subscription is running.
        if (status == QLatin1String("ok") && messageText(payload, "extension") == QLatin1String("postgres_changes")) {
            m_ready = true;
            emit ready();
        } else if (status == QLatin1String("error")) {
            report(RealtimeSubscribeStatus::ChannelError, msg);
        }
        return;
    }
    if (event == QLatin1String("postgres_changes")) {
        if (m_state != State::Joined)
            return;
        const json ids = payload.value("ids", json::array());
        const json data = payload.value("data", json::object());
        const PostgresChangePayload change = PostgresChangePayload::fromWire(data);
        // Copy the callbacks first: one of them may change the bindings.
        QList<ChangeCallback> targets;
        // A binding takes the change when its id is listed and its event fits. With ids [7, 9] and
        // an UPDATE, a binding with id 7 runs for "*" or "UPDATE" but not for "INSERT". An id
        // listed twice still calls it once.
        for (const auto &b : std::as_const(m_bindings)) {
            bool matched = false;
            for (const auto &id : ids)
                if (id.is_number() && id.get<qint64>() == b.id)
                    matched = true;
            if (matched && (b.event == QLatin1String("*") || b.event == change.eventType) && b.callback)
                targets.append(b.callback);
        }
        for (const auto &callback : targets)
            callback(change);
    }
}

// --- socket -----------------------------------------------------------------

namespace {

// A web socket reads the TLS library's default settings as it is made, and
// the first one made in the process loads that library: tens of milliseconds
// of loading and linking that would hold up the frame of the screen that
// subscribes first. It is loaded once, on a pool thread; `then` runs (on the
// thread of `context`, while `context` lives) once it is.
void afterTlsLoaded(QObject *context, std::function<void()> then) {
    // Atomic because the pool thread sets it while the application's thread reads it.
    static std::atomic<bool> loaded{false};
    // Touched on the application's thread only.
    static bool started = false;
    static QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
    // Once the library is loaded, later callers run at once, inside this call.
    if (loaded) {
        then();
        return;
    }
    waiting.append({context, std::move(then)});
    // The load is already running, so the entry just added is served when that one finishes.
    if (started)
        return;
    started = true;
    QThreadPool::globalInstance()->start([] {
#ifndef QT_NO_SSL
        // Asking whether TLS is supported makes Qt load the library, which is the slow part.
        QSslSocket::supportsSsl();
#endif
        loaded = true;
        // Goes back to the application's thread, so that the waiting list is not touched from the
        // pool thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                // The list is emptied before any callback runs, so a callback that calls
                // afterTlsLoaded() does not change the list being walked. Entries whose context
                // was destroyed are skipped through their QPointer.
                const auto ready = std::exchange(waiting, {});
                for (const auto &[context, then] : ready)
                    if (context)
                        QMetaObject::invokeMethod(context, then, Qt::AutoConnection);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

// The access token starts as the API key. That works because m_apiKey is declared before
// m_accessToken and so is already set when it is copied.
RealtimeClient::RealtimeClient(QUrl endpoint, QString apiKey, RealtimeOptions options, QObject *parent)
    : QObject(parent), m_endpoint(std::move(endpoint)), m_apiKey(std::move(apiKey)), m_options(std::move(options)),
      m_accessToken(m_apiKey) {
    m_heartbeatTimer.setInterval(m_options.heartbeatIntervalMs);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &RealtimeClient::sendHeartbeat);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        // disconnectSocket() or another connect may have come during the wait, so the wish and the
        // state are both checked again.
        if (m_wantConnected && !m_open)
            connectSocket();
    });
}

RealtimeClient::~RealtimeClient() {
    m_wantConnected = false;
    if (m_socket) {
        // Signals are cut before the abort; otherwise the disconnected signal would call
        // onClosed() on a client that is being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QWebSocket &RealtimeClient::socket() {
    if (!m_socket) {
        // One socket for the client's life: reconnects open it again, so its
        // signals are connected once.
        m_socket = std::make_unique<QWebSocket>();
        connect(m_socket.get(), &QWebSocket::connected, this, &RealtimeClient::onOpened);
        connect(m_socket.get(), &QWebSocket::disconnected, this, &RealtimeClient::onClosed);
        connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &RealtimeClient::onTextMessage);
    }
    return *m_socket;
}

QUrl RealtimeClient::socketUrl() const {
    QUrl url(m_endpoint.toString() + QStringLiteral("/websocket"));
    QUrlQuery query;
    // Percent-encoding keeps characters such as & in the key from being read as the start of
    // another query item.
    query.addQueryItem(QStringLiteral("apikey"), QString::fromLatin1(QUrl::toPercentEncoding(m_apiKey)));
    query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("1.0.0"));
    url.setQuery(query);
    return url;
}

RealtimeChannel *RealtimeClient::channel(const QString &name) {
    // The client is the channel's QObject parent and deletes it. Each call makes a new channel,
    // even for a name in use; messages on that topic then reach both.
    auto *ch = new RealtimeChannel(this, QStringLiteral("realtime:") + name);
    m_channels.append(ch);
    return ch;
}

void RealtimeClient::removeChannel(RealtimeChannel *channel) {
    if (!channel)
        return;
    channel->unsubscribe();
    m_channels.removeAll(channel);
    // Deletion is deferred so that a channel can be removed from inside one of its own callbacks,
    // while its code is still running.
    channel->deleteLater();
}

// Returns a separate list without destroyed channels. The loops in this class walk it rather than
// m_channels, so slots and callbacks may add or remove channels meanwhile.
QList<RealtimeChannel *> RealtimeClient::channels() const {
    QList<RealtimeChannel *> out;
    for (const auto &c : m_channels)
        if (c)
            out.append(c);
    return out;
}

// One counter serves joins, leaves, heartbeats and token updates, so no two messages of a client
// share a ref by chance.
QString RealtimeClient::makeRef() {
    return QString::number(++m_ref);
}

void RealtimeClient::connectSocket() {
    m_wantConnected = true;
    if (!m_socket) {
        // The first socket is made once the TLS library is loaded.
        afterTlsLoaded(this, [this] {
            // disconnectSocket() may have been called while the library was loading, in which case
            // no socket is made.
            if (m_wantConnected)
                openSocket();
        });
        return;
    }
    openSocket();
}

void RealtimeClient::openSocket() {
    QWebSocket &ws = socket();
    // Repeated calls are harmless while a connection is open or being set up.
    if (m_open || ws.state() == QAbstractSocket::ConnectingState || ws.state() == QAbstractSocket::HostLookupState)
        return;
    QNetworkRequest request(socketUrl());
    request.setRawHeader("apikey", m_apiKey.toUtf8());
    if (!m_options.clientInfo.isEmpty())
        request.setRawHeader("X-Client-Info", m_options.clientInfo);
    ws.open(request);
}

void RealtimeClient::disconnectSocket() {
    // Cleared before the close, because onClosed() reads it to decide whether to reconnect.
    m_wantConnected = false;
    m_reconnectTimer.stop();
    m_heartbeatTimer.stop();
    if (m_socket)
        m_socket->close();
}

void RealtimeClient::push(const json &message) {
    const QString text = QString::fromStdString(message.dump());
    // Text pushed while the socket is down waits in m_sendBuffer until onOpened() sends it or
    // onClosed() drops it.
    if (m_open)
        m_socket->sendTextMessage(text);
    else
        m_sendBuffer.append(text);
}

void RealtimeClient::onOpened() {
    // Set first, so that joins made below or in a connected() slot are sent directly instead of
    // buffered.
    m_open = true;
    m_reconnectAttempts = 0;
    m_pendingHeartbeatRef.clear();
    m_heartbeatTimer.start();
    // Emitted before the channels join, so a slot that calls setAuth() here still affects the
    // token in those joins.
    emit connected();
    for (const auto &c : channels())
        c->onSocketOpened();
    const auto buffered = std::exchange(m_sendBuffer, {});
    for (const auto &text : buffered)
        m_socket->sendTextMessage(text);
}

void RealtimeClient::onClosed() {
    const bool wasOpen = m_open;
    m_open = false;
    m_heartbeatTimer.stop();
    m_pendingHeartbeatRef.clear();
    // Buffered pushes belong to joins that are redone on reconnect.
    m_sendBuffer.clear();
    for (const auto &c : channels())
        c->onSocketClosed();
    // A connection attempt that fails also ends here. It has nothing to announce, but it still
    // leads to the next reconnect below.
    if (wasOpen)
        emit disconnected();
    if (m_wantConnected)
        scheduleReconnect();
}

void RealtimeClient::scheduleReconnect() {
    // Works like the channel's rejoin count and is reset by onOpened(), so only failures in a row
    // lengthen the wait.
    ++m_reconnectAttempts;
    m_reconnectTimer.start(m_options.backoffMs(m_reconnectAttempts));
}

void RealtimeClient::sendHeartbeat() {
    if (!m_open)
        return;
    // At most one heartbeat is outstanding. With the default interval, one sent at 25 s and still
    // unanswered at 50 s ends the connection; the abort leads to onClosed(), which schedules the
    // reconnect.
    if (!m_pendingHeartbeatRef.isEmpty()) {
        // The previous heartbeat was never answered: the connection is dead.
        m_pendingHeartbeatRef.clear();
        qDebug().noquote() << QStringLiteral("[Realtime] heartbeat timeout; reconnecting");
        m_socket->abort();
        return;
    }
    m_pendingHeartbeatRef = makeRef();
    push(json{{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", json::object()},
              {"ref", m_pendingHeartbeatRef.toStdString()}});
}

void RealtimeClient::setAuth(const QString &token) {
    // An empty token means going back to the API key, for instance when no user is signed in.
    const QString next = token.isEmpty() ? m_apiKey : token;
    if (next == m_accessToken)
        return;
    m_accessToken = next;
    for (const auto &c : channels()) {
        if (c->state() != RealtimeChannel::State::Joined)
            continue;
        // The join_ref ties the new token to the channel's current join.
        push(json{{"topic", c->topic().toStdString()},
                  {"event", "access_token"},
                  {"payload", {{"access_token", next.toStdString()}}},
                  {"ref", makeRef().toStdString()},
                  {"join_ref", c->m_joinRef.toStdString()}});
    }
}

void RealtimeClient::onTextMessage(const QString &text) {
    const json message = parseNetworkJson(text.toUtf8());
    // Text that is not valid JSON is discarded by the parser, is not an object and is dropped
    // here.
    if (!message.is_object())
        return;
    const QString topic = kestrin::messageText(message, "topic");
    const QString event = kestrin::messageText(message, "event");
    if (topic == QLatin1String("phoenix")) {
        // The pending ref must also be non-empty: a reply without a ref reads as an empty string
        // and would otherwise match when no heartbeat is waiting.
        if (event == QLatin1String("phx_reply") && kestrin::messageText(message, "ref") == m_pendingHeartbeatRef &&
            !m_pendingHeartbeatRef.isEmpty()) {
            m_pendingHeartbeatRef.clear();
            emit heartbeatAcknowledged();
        }
        return;
    }
    for (const auto &c : channels())
        if (c->topic() == topic)
            c->handle(message);
}

} // namespace kestrin

#include "moc_realtime_client.cpp"
