#pragma once

// A realtime client for the stand-in's tests: a websocket on the stand-in,
// the frames it received (unreadable ones kept as discarded values) and the
// few Phoenix messages the tests send.
#include "standin_client.h"
#include "test_waits.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <string>

namespace kestrin::standin::testing {

class Socket {
public:
    explicit Socket(StandinServer &server, const QString &vsn = "1.0.0", const QString &key = {}) {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString &t) {
            frames << json::parse(t.toStdString(), nullptr, false);
        });
        QUrl url(QString("ws://127.0.0.1:%1/realtime/v1/websocket?apikey=%2&vsn=%3")
                     .arg(server.port())
                     .arg(key.isEmpty() ? server.publishableKey() : key, vsn));
        ws.open(url);
    }
    bool waitConnected(int timeoutMs = kestrin::test::kPatienceMs) {
        QSignalSpy spy(&ws, &QWebSocket::connected);
        return ws.state() == QAbstractSocket::ConnectedState || spy.wait(timeoutMs);
    }
    void push(const json &frame) { ws.sendTextMessage(QString::fromStdString(frame.dump())); }
    // Waits for a frame with this event, removing it from the queue.
    json next(const QString &event, int timeoutMs = kestrin::test::kPatienceMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            for (int i = 0; i < frames.size(); ++i)
                if (eventOf(frames[i]) == event.toStdString())
                    return frames.takeAt(i);
            QTest::qWait(10);
        }
        return nullptr;
    }
    bool quietFor(const QString &event, int ms) { return next(event, ms).is_null(); }
    // Whether a frame with this event has arrived (without waiting).
    bool holds(const QString &event) const {
        for (const json &f : frames)
            if (eventOf(f) == event.toStdString())
                return true;
        return false;
    }
    json join(const QString &topic, const json &bindings, const QString &token, const QString &ref) {
        push({{"topic", topic.toStdString()},
              {"event", "phx_join"},
              {"payload", {{"config", {{"broadcast", {{"ack", false}, {"self", false}}},
                                       {"presence", {{"key", ""}, {"enabled", false}}},
                                       {"postgres_changes", bindings},
                                       {"private", false}}},
                           {"access_token", token.toStdString()}}},
              {"ref", ref.toStdString()},
              {"join_ref", ref.toStdString()}});
        return next("phx_reply");
    }
    // Whether the server still answers a heartbeat with this reference.
    bool heartbeatAnswered(const std::string &ref) {
        push(json{{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", json::object()}, {"ref", ref}});
        for (json reply = next("phx_reply"); !reply.is_null(); reply = next("phx_reply"))
            if (reply.is_object() && reply["ref"] == ref && reply["topic"] == "phoenix")
                return true;
        return false;
    }
    QWebSocket ws;
    QList<json> frames;

private:
    // The event of a frame in either serialiser's form (object or array).
    static std::string eventOf(const json &f) {
        const json *e = nullptr;
        if (f.is_array() && f.size() > 3)
            e = &f[3];
        else if (f.is_object() && f.contains("event"))
            e = &f["event"];
        return e && e->is_string() ? e->get<std::string>() : std::string();
    }
};

} // namespace kestrin::standin::testing
