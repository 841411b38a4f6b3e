// Realtime over a websocket: joins with postgres_changes bindings, replies,
// heartbeats, change events for writes, filters, access tokens and drops.
#include "realtime_socket.h"
#include "standin_client.h"
#include "test_waits.h"

#include <QSignalSpy>
#include <QWebSocket>
#include <QFloat16>
#include <QTest>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

namespace {

// Builds one entry of a join's postgres_changes list for the public schema. The filter key is left
// out when the argument is empty, so the server sees a binding without a filter and not one with
// an empty filter: binding("*", "children") gives event, schema and table alone.
json binding(const char *event, const char *table, const QString &filter = {}) {
    json b = {{"event", event}, {"schema", "public"}, {"table", table}};
    if (!filter.isEmpty()) b["filter"] = filter.toStdString();
    return b;
}

} // namespace

// Runs websocket clients against an in-process server and checks the frames they get. init() gives
// each test a fresh seeded server, writes go through the headmaster's HTTP client or straight into
// the store, and sockets mostly join with the teacher's token, so the writer and the listener are
// different users. A test joins first and writes afterwards, since a change made before the join
// is not sent later. Silence is shown either by a short wait or by a heartbeat whose reply must
// come after anything sent earlier.
class TestStandinRealtime : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    // Built from the running server in init() and destroyed before it in cleanup(). It carries the
    // headmaster's bearer token unless a test changes it.
    std::unique_ptr<Client> http;
    // The teacher's access token, issued once per test in init() and passed in the join payload.
    // Tests that need a second session or an expired token ask the server for another one.
    QString token;

    // Inserts a child over REST as the headmaster, so that one INSERT change reaches the
    // listeners. The class id is the part that matters to the tests: it decides whether a binding
    // filtered on class_id matches.
    void addChild(const QString &name, const QString &classId) {
        const Reply r = http->post("/rest/v1/children", {{"school_id", kSchool.toStdString()}, {"class_id", classId.toStdString()},
                                                         {"first_name", name.toStdString()}, {"last_name", "Test"},
                                                         {"date_of_birth", "2022-02-02"}});
        QCOMPARE(r.status, 201);
    }

private slots:
    // Qt Test calls this before each test function and before each data row, so connection counts,
    // recorded requests and rows start afresh. Seeding comes before the sessions because those are
    // made for users of the demo data.
    void init() {
        server = std::make_unique<StandinServer>();
        server->seedDemo();
        QVERIFY(server->start());
        http = std::make_unique<Client>(*server);
        // The headmaster writes; the teacher listens.
        http->bearer = QByteArray::fromStdString(server->sessionFor(StandinServer::kDemoHeadmasterId)["access_token"].get<std::string>());
        token = QString::fromStdString(server->sessionFor(StandinServer::kDemoTeacherId)["access_token"].get<std::string>());
    }
    // The client goes first because it was made from the server.
    void cleanup() {
        http.reset();
        server.reset();
    }

    // A heartbeat needs no join: it goes to the topic phoenix and is answered there with the same
    // ref. The odd ref 17 shows that the reply repeats what was sent.
    void heartbeat() {
        Socket s(*server);
        QVERIFY(s.waitConnected());
        s.push({{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", json::object()}, {"ref", "17"}});
        const json reply = s.next("phx_reply");
        // Comparing the dumped text covers the whole frame, so an additional field fails the test
        // as surely as a wrong one.
        QCOMPARE(reply.dump(), json({{"topic", "phoenix"}, {"event", "phx_reply"},
                                     {"payload", {{"status", "ok"}, {"response", json::object()}}}, {"ref", "17"}}).dump());
        QCOMPARE(server->realtimeConnectionCount(), 1);
        // This test makes no HTTP call after connecting, so the last recorded request is the
        // websocket upgrade itself.
        const RecordedRequest upgrade = server->requests().last();
        QCOMPARE(upgrade.path, "/realtime/v1/websocket");
        QVERIFY(upgrade.query.contains("vsn=1.0.0"));
    }

    // Follows one channel with two bindings, a filtered INSERT and an unfiltered *, through
    // insert, update and delete. A second channel with the same filtered binding shows that ids
    // depend on the binding and that each channel gets its own event.
    void subscriberReceivesInsertUpdateDelete() {
        Socket s(*server);
        QVERIFY(s.waitConnected());
        const json reply = s.join("realtime:class-children",
                                  json::array({binding("INSERT", "children", "class_id=eq." + kButterflies),
                                               binding("*", "children")}),
                                  token, "4");
        QCOMPARE(reply["ref"], "4");
        QCOMPARE(reply["payload"]["status"], "ok");
        const json echoed = reply["payload"]["response"]["postgres_changes"];
        // The reply lists the bindings in the order of the join, so index 0 is the filtered one
        // and index 1 the catch-all. The id checks below rest on that order.
        QCOMPARE(echoed.size(), 2u);
        QCOMPARE(echoed[0]["filter"], ("class_id=eq." + kButterflies).toStdString());
        QCOMPARE(echoed[1]["event"], "*");
        QVERIFY(!echoed[0].contains("select"));
        // Change events name the bindings they matched by these ids only, so both are kept to tell
        // later which binding caused an event.
        const qint64 filteredId = echoed[0]["id"].get<qint64>(), allId = echoed[1]["id"].get<qint64>();
        // The same binding gets the same id.
        QCOMPARE(echoed[0]["id"], s.join("realtime:again", json::array({binding("INSERT", "children", "class_id=eq." + kButterflies)}),
                                         token, "5")["payload"]["response"]["postgres_changes"][0]["id"]);
        // The confirmation that the subscription works is a frame of its own after the join reply.
        // It answers no request, hence the null ref.
        const json system = s.next("system");
        QCOMPARE(system["payload"]["message"], "Subscribed to PostgreSQL");
        QCOMPARE(system["payload"]["status"], "ok");
        QVERIFY(system["ref"].is_null());

        addChild("Kagiso", kButterflies);
        // Both channels match; their events may come in either order.
        json event = s.next("postgres_changes");
        json other = s.next("postgres_changes");
        // Swapping puts the two-binding channel in event whichever frame arrived first. If both
        // came from one channel, one of the topic checks below would fail.
        if (event["topic"] != "realtime:class-children") std::swap(event, other);
        QCOMPARE(other["topic"], "realtime:again");
        QCOMPARE(event["topic"], "realtime:class-children");
        QVERIFY(event["ref"].is_null());
        // A channel gets one event per change, not one per matching binding. Kagiso is in the
        // Butterflies, so both bindings match and both ids are listed, in join order.
        QCOMPARE(event["payload"]["ids"], json::array({filteredId, allId}));
        json data = event["payload"]["data"];
        QCOMPARE(data["type"], "INSERT");
        QCOMPARE(data["table"], "children");
        QCOMPARE(data["record"]["first_name"], "Kagiso");
        QCOMPARE(data["record"]["is_active"], true);
        // An insert has no earlier row, so the key is absent and not null.
        QVERIFY(!data.contains("old_record"));
        QVERIFY(data["errors"].is_null());
        QVERIFY(QString::fromStdString(data["commit_timestamp"].get<std::string>()).endsWith('Z'));
        // The columns list describes the record's fields with database type names. The loop looks
        // for is_active with the type bool, wherever it stands in the list.
        bool sawBool = false;
        for (const json &c : data["columns"]) sawBool |= c["name"] == "is_active" && c["type"] == "bool";
        QVERIFY(sawBool);

        // Another class: only the unfiltered binding matches, and the other channel stays quiet.
        s.push({{"topic", "realtime:again"}, {"event", "phx_leave"}, {"payload", json::object()}, {"ref", "9"}, {"join_ref", "5"}});
        // Waiting for the close makes sure the server has handled the leave before the next
        // insert, so later events can belong to the remaining channel only.
        QCOMPARE(s.next("phx_close")["topic"], "realtime:again");
        addChild("Lwazi", kLions);
        event = s.next("postgres_changes");
        // Lwazi joins the Lions, so class_id=eq.<Butterflies> does not match and the id of the
        // catch-all stands alone.
        QCOMPARE(event["payload"]["ids"], json::array({allId}));
        QVERIFY(s.quietFor("postgres_changes", 150));

        // Update: new record, old record cut to the key.
        const QString id = "5c4f2a10-0000-4000-8000-0000000000d4";
        // The filtered binding listens for INSERT only, so this update arrives through the *
        // binding.
        QCOMPARE(http->patch("/rest/v1/children?id=eq." + id, {{"dietary_notes", "no pork"}}).status, 204);
        data = s.next("postgres_changes")["payload"]["data"];
        QCOMPARE(data["type"], "UPDATE");
        QCOMPARE(data["record"]["dietary_notes"], "no pork");
        // The old record holds nothing but the id, so a listener can't learn from it which column
        // changed or what its value was.
        QCOMPARE(data["old_record"].dump(), json({{"id", id.toStdString()}}).dump());
        // Delete: old record only.
        QCOMPARE(http->send("DELETE", "/rest/v1/children?first_name=eq.Lwazi").status, 204);
        data = s.next("postgres_changes")["payload"]["data"];
        QCOMPARE(data["type"], "DELETE");
        QVERIFY(!data.contains("record"));
        QVERIFY(data["old_record"].contains("id"));
        // Writes that fail send nothing.
        http->post("/rest/v1/children", {{"first_name", "NoSchool"}});
        QVERIFY(s.quietFor("postgres_changes", 150));
    }

    // Covers the two ways a single channel ends while its socket stays open: a rejected token,
    // closed by the server, and a leave asked for by the client.
    void leaveAndAccessToken() {
        Socket s(*server);
        QVERIFY(s.waitConnected());
        s.join("realtime:thread-1", json::array({binding("INSERT", "classes")}), token, "1");
        // A valid token update gets no reply.
        s.push({{"topic", "realtime:thread-1"}, {"event", "access_token"}, {"payload", {{"access_token", token.toStdString()}}},
                {"ref", "2"}, {"join_ref", "1"}});
        QVERIFY(s.quietFor("phx_reply", 150));
        // An invalid one closes the channel.
        s.push({{"topic", "realtime:thread-1"}, {"event", "access_token"}, {"payload", {{"access_token", "x.y.z"}}},
                {"ref", "3"}, {"join_ref", "1"}});
        // The join's own subscription message may still be waiting, and it has the event name
        // system too. The loop reads past it to the one whose extension is system; a null, when no
        // further frame comes, ends the loop as well.
        json system = s.next("system");
        while (!system.is_null() && system["payload"]["extension"] != "system") system = s.next("system");
        QCOMPARE(system["payload"]["status"], "error");
        // The close carries the ref of the join, 1, and not the ref 3 of the rejected token
        // message. A client can thus tell which join has ended.
        QCOMPARE(s.next("phx_close")["ref"], "1");
        // Leave: a reply, then phx_close with the join ref.
        s.join("realtime:thread-2", json::array(), token, "6");
        s.push({{"topic", "realtime:thread-2"}, {"event", "phx_leave"}, {"payload", json::object()}, {"ref", "7"}, {"join_ref", "6"}});
        // The two refs differ on purpose: the reply answers the leave message, ref 7, while the
        // close names the join, ref 6.
        QCOMPARE(s.next("phx_reply")["ref"], "7");
        QCOMPARE(s.next("phx_close")["ref"], "6");
        // The first channel was bound to inserts into classes and the second had no bindings.
        // Silence after this insert shows that the closed channel is no longer served.
        http->post("/rest/v1/classes", {{"school_id", kSchool.toStdString()}, {"name", "Quiet"}});
        QVERIFY(s.quietFor("postgres_changes", 150));
    }

    // Signing out ends the session's channels at once: a system error and
    // phx_close, and no change after it; other sessions keep theirs until
    // they are signed out too.
    void signOutEndsTheSessionsChannels_data() {
        // The scope goes into the logout request as it stands. The second column says whether
        // another session of the same teacher still gets changes afterwards.
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("otherSessionKeepsItsChannel");
        QTest::newRow("this session") << "local" << true;
        QTest::newRow("every session") << "global" << false;
    }
    void signOutEndsTheSessionsChannels() {
        QFETCH(QString, scope);
        QFETCH(bool, otherSessionKeepsItsChannel);
        // Asking again for the same user gives a separate session, so a local sign-out with the
        // first token has another session to spare.
        const QString other = QString::fromStdString(server->sessionFor(StandinServer::kDemoTeacherId)["access_token"].get<std::string>());
        Socket s(*server), t(*server);
        QVERIFY(s.waitConnected());
        QVERIFY(t.waitConnected());
        QCOMPARE(s.join("realtime:classes", json::array({binding("INSERT", "classes")}), token, "1")["payload"]["status"], "ok");
        QCOMPARE(t.join("realtime:classes", json::array({binding("INSERT", "classes")}), other, "1")["payload"]["status"], "ok");
        // Reading the confirmations now takes them out of the way, so the next system message on
        // either socket is the one caused by the sign-out.
        QCOMPARE(s.next("system")["payload"]["status"], "ok");
        QCOMPARE(t.next("system")["payload"]["status"], "ok");
        // Both channels must be seen working first, otherwise silence after the sign-out would
        // prove nothing.
        http->post("/rest/v1/classes", {{"school_id", kSchool.toStdString()}, {"name", "Before"}});
        QVERIFY(!s.next("postgres_changes").is_null());
        QVERIFY(!t.next("postgres_changes").is_null());

        // The logout must be sent with the very token whose session is to end. The shared client
        // is the headmaster and would end another session.
        Client signedIn(*server);
        signedIn.bearer = token.toUtf8();
        QCOMPARE(signedIn.send("POST", "/auth/v1/logout?scope=" + scope).status, 204);
        // Closed before any further change.
        const json system = s.next("system");
        QCOMPARE(system["topic"], "realtime:classes");
        QCOMPARE(system["payload"]["extension"], "system");
        QCOMPARE(system["payload"]["status"], "error");
        QCOMPARE(s.next("phx_close")["ref"], "1");

        // The headmaster's session is not touched by either scope, so this write still goes
        // through and gives the surviving channel something to receive.
        http->post("/rest/v1/classes", {{"school_id", kSchool.toStdString()}, {"name", "After"}});
        if (otherSessionKeepsItsChannel) {
            QCOMPARE(t.next("postgres_changes")["payload"]["data"]["record"]["name"], "After");
        } else {
            // With the global scope the second socket was closed too, so it holds the same pair of
            // frames as the first one.
            QCOMPARE(t.next("system")["payload"]["status"], "error");
            QVERIFY(!t.next("phx_close").is_null());
        }
        QVERIFY(s.quietFor("postgres_changes", 150));
        QVERIFY(t.quietFor("postgres_changes", 150));
    }

    // Goes through joins that are refused, a join that is accepted but can't deliver, and a
    // connection that is refused before a join is possible.
    void joinErrors() {
        // The lifetime applies to tokens issued from here on. The teacher's token from init() was
        // made before and still works in the second join.
        server->setAccessTokenLifetime(0);
        const QString expired = QString::fromStdString(server->sessionFor(StandinServer::kDemoTeacherId)["access_token"].get<std::string>());
        Socket s(*server);
        QVERIFY(s.waitConnected());
        json reply = s.join("realtime:x", json::array({binding("INSERT", "classes")}), expired, "1");
        QCOMPARE(reply["payload"]["status"], "error");
        QVERIFY(QString::fromStdString(reply["payload"]["response"]["reason"].get<std::string>()).startsWith("InvalidJWTToken"));
        // A topic with nothing after the realtime: prefix is refused even with a valid token.
        reply = s.join("realtime:", json::array(), token, "2");
        QCOMPARE(reply["payload"]["status"], "error");
        // A bad filter joins but reports a system error.
        reply = s.join("realtime:y", json::array({binding("INSERT", "classes", "name=fts.x")}), server->publishableKey(), "3");
        // The reply alone doesn't tell whether changes will come: here it is ok and the error
        // about the filter follows in a system message.
        QCOMPARE(reply["payload"]["status"], "ok");
        const json system = s.next("system");
        QCOMPARE(system["payload"]["status"], "error");
        QVERIFY(QString::fromStdString(system["payload"]["message"].get<std::string>()).startsWith("Error parsing `filter` params"));
        // A wrong key refuses the connection.
        Socket refused(*server, "1.0.0", "sb_publishable_wrong");
        // The spy catches a disconnect that happens during the wait; the state check accepts a
        // socket that is unconnected without the signal having been seen.
        QSignalSpy spy(&refused.ws, &QWebSocket::disconnected);
        QVERIFY(spy.wait(kestrin::test::kPatienceMs) || refused.ws.state() == QAbstractSocket::UnconnectedState);
        // Only the first socket counts. The refused one never became a realtime connection, and
        // failed joins do not close the socket they came over.
        QCOMPARE(server->realtimeConnectionCount(), 1);
    }

    // Changes reach only signed-in listeners who may read the row: not a join
    // without a user token, not staff of another school; a deleted row as it was.
    void changesOnlyForThoseWhoMayReadTheRow() {
        // The second school, its headmaster and later its classes are written straight into the
        // store, since the demo users of the first school have no part in them.
        const QString otherSchool = "5c4f2a10-0000-4000-8000-0000000000ee";
        server->store().exec("INSERT INTO schools (id, name) VALUES (?, 'Other school')", {otherSchool});
        const QString outsider = server->createUser("outsider@example.test", "secret-password-1");
        server->store().exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'headmaster')", {outsider, otherSchool});
        const QString outsiderToken =
            QString::fromStdString(server->sessionFor(outsider)["access_token"].get<std::string>());
        Socket teacher(*server), anonymous(*server), stranger(*server), keyOnly(*server);
        for (Socket *s : {&teacher, &anonymous, &stranger, &keyOnly}) QVERIFY(s->waitConnected());
        // The four sockets use the same bindings, so the credential in the join is the one thing
        // that can make their results differ.
        const json bindings = json::array({binding("*", "children")});
        QCOMPARE(teacher.join("realtime:kids", bindings, token, "1")["payload"]["status"], "ok");
        // An empty token still joins with ok, as do the outsider and the bare key below. The right
        // to read is applied to each change and not to the join.
        QCOMPARE(anonymous.join("realtime:kids", bindings, {}, "1")["payload"]["status"], "ok");
        QCOMPARE(stranger.join("realtime:kids", bindings, outsiderToken, "1")["payload"]["status"], "ok");
        QCOMPARE(keyOnly.join("realtime:kids", bindings, server->publishableKey(), "1")["payload"]["status"], "ok");

        addChild("Kagiso", kButterflies);
        const json inserted = teacher.next("postgres_changes");
        QCOMPARE(inserted["payload"]["data"]["record"]["first_name"], "Kagiso");
        const std::string id = inserted["payload"]["data"]["record"]["id"].get<std::string>();
        QCOMPARE(http->send("DELETE", "/rest/v1/children?id=eq." + QString::fromStdString(id)).status, 204);
        // The row is gone by now, yet the teacher still gets the event, because the right to read
        // is judged on the row before its removal. The event itself gives only the id.
        const json deleted = teacher.next("postgres_changes");
        QCOMPARE(deleted["payload"]["data"]["type"], "DELETE");
        QCOMPARE(deleted["payload"]["data"]["old_record"].dump(), json({{"id", id}}).dump());
        // Frames of one socket arrive in order: whatever the others were sent came before this reply.
        for (Socket *s : {&anonymous, &stranger, &keyOnly}) {
            s->push({{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", json::object()}, {"ref", "9"}});
            QVERIFY(!s->next("phx_reply").is_null());
            QVERIFY(!s->holds("postgres_changes"));
        }
        // A change in the other school reaches its staff only.
        server->store().insertRow("classes", {{"school_id", otherSchool.toStdString()}, {"name", "Elsewhere"}});
        // The class Elsewhere was inserted before these joins. The next event must therefore be
        // Elsewhere too, which also shows that earlier changes are not replayed.
        QCOMPARE(stranger.join("realtime:classes", json::array({binding("INSERT", "classes")}), outsiderToken, "2")["payload"]["status"], "ok");
        QCOMPARE(teacher.join("realtime:classes", json::array({binding("INSERT", "classes")}), token, "2")["payload"]["status"], "ok");
        server->store().insertRow("classes", {{"school_id", otherSchool.toStdString()}, {"name", "Elsewhere too"}});
        QCOMPARE(stranger.next("postgres_changes")["payload"]["data"]["record"]["name"], "Elsewhere too");
        // The heartbeat reply follows anything sent to this socket before it, so the held frames
        // can be checked at once without a timed wait.
        teacher.push({{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", json::object()}, {"ref", "10"}});
        QVERIFY(!teacher.next("phx_reply").is_null());
        QVERIFY(!teacher.holds("postgres_changes"));
    }

    // Version 2.0.0 of the protocol sends arrays in the order join ref, ref, topic, event,
    // payload. The test then cuts connections from the server's side and makes the server
    // unreachable for a while.
    void arrayFramesAndDrops() {
        Socket s(*server, "2.0.0");
        QVERIFY(s.waitConnected());
        // The frame is written out by hand to fix the array form: index 3 names the event and
        // index 4 holds the bindings and the token.
        s.ws.sendTextMessage(QString::fromStdString(
            json::array({"1", "1", "realtime:v2", "phx_join",
                         {{"config", {{"postgres_changes", json::array({binding("INSERT", "classes")})}}},
                          {"access_token", token.toStdString()}}})
                .dump()));
        json reply = s.next("phx_reply");
        QVERIFY(reply.is_array());
        QCOMPARE(reply[1], "1");
        QCOMPARE(reply[4]["status"], "ok");
        // A row written straight into the store is announced too, so change events do not depend
        // on the REST interface.
        server->store().insertRow("classes", {{"school_id", kSchool.toStdString()}, {"name", "Owls"}});
        const json event = s.next("postgres_changes");
        QCOMPARE(event[2], "realtime:v2");
        QCOMPARE(event[4]["data"]["record"]["name"], "Owls");

        // The spy has to exist before the drop, or the signal could be missed.
        QSignalSpy closed(&s.ws, &QWebSocket::disconnected);
        server->dropRealtimeConnections();
        QVERIFY(closed.wait(kestrin::test::kPatienceMs));
        // The client may notice the disconnect before the server has updated its count, so the
        // count is polled until it reaches 0.
        KESTRIN_TRY_COMPARE(server->realtimeConnectionCount(), 0);
        // Unreachable: the handshake never completes.
        server->setUnreachable(true);
        Socket none(*server);
        // The connection must fail, so this wait runs to its end; 500 keeps it short.
        QVERIFY(!none.waitConnected(500));
        server->setUnreachable(false);
        // A new socket is opened because the failed one says nothing about whether the server
        // accepts connections again.
        Socket again(*server);
        QVERIFY(again.waitConnected());
    }
};

// The sockets need an event loop but no display, so the main function uses a core application. The
// .moc file is included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestStandinRealtime)
#include "tst_standin_realtime.moc"
