// The stand-in under hostile input: nesting limits, tokens of the wrong
// shape, bounded memory (request log, body caps, slow connections) and
// error answers that arrive in full before the connection closes.
#include "raw_http.h"
#include "realtime_socket.h"
#include "standin_client.h"
#include "test_waits.h"

#include "auth/jwt.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QWebSocket>
#include <QFloat16>
#include <QTest>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

namespace {

// Repeats the opener and the closer depth times around inner. With no inner the innermost pair
// stays empty, so nested('[', ']', 2) gives [[]], which is valid JSON. A depth of 1 with an inner
// wraps that text once, as one of the realtime frames below does.
QByteArray nested(char open, char close, int depth, const QByteArray &inner = {}) {
    return QByteArray(depth, open) + inner + QByteArray(depth, close);
}

// A token signed with the right secret whose header or payload is given as raw JSON text.
QByteArray forgedToken(const QByteArray &header, const QByteArray &payload, const QByteArray &secret) {
    // Header and payload are encoded as given and never parsed here, so even text that is not JSON
    // gets a matching signature. A refusal must then come from the shape of the token, not from a
    // failed signature check.
    const QByteArray input = jwt::base64Url(header) + '.' + jwt::base64Url(payload);
    return input + '.' + jwt::base64Url(QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256));
}


} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each row
// gets its own seeded server and changed limits, extra procedures or altered rows do not leak into
// the next one. Functions ending in _data fill the table that the function of the same name reads
// with QFETCH. Requests go through Client, through RawConnection where exact bytes or the closing
// of the connection matter, or through a realtime Socket. Most tests end with stillServes(), which
// shows that the server survived the input.
class TestStandinRobustness : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<Client> http;
    QByteArray headmasterToken;

    // Builds a complete request head, signed in as the headmaster, up to and including the blank
    // line. Entries in extra come without a line ending, since CRLF is added here. Nothing
    // describes a body automatically: a caller that appends one must pass Content-Length or
    // Transfer-Encoding itself.
    QByteArray head(const QByteArray &method, const QByteArray &target, const QList<QByteArray> &extra = {}) {
        QByteArray out = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " +
                         server->publishableKey().toUtf8() + "\r\nAuthorization: Bearer " + headmasterToken + "\r\n";
        for (const QByteArray &h : extra) out += h + "\r\n";
        return out + "\r\n";
    }
    // The server is up and still answers a plain read.
    bool stillServes() {
        // A new Client is used, so the check does not depend on the state the tested connection
        // was left in.
        Client c(*server);
        c.bearer = headmasterToken;
        return c.get("/rest/v1/schools?select=id").status == 200;
    }

private slots:
    void init() {
        server = std::make_unique<StandinServer>();
        server->seedDemo();
        // If the start fails, QVERIFY leaves init() early with http still null. Qt Test then skips
        // the test function.
        QVERIFY(server->start());
        http = std::make_unique<Client>(*server);
        // The session belongs to a demo user, so the seeding above has to come first.
        headmasterToken = QByteArray::fromStdString(
            server->sessionFor(StandinServer::kDemoHeadmasterId)["access_token"].get<std::string>());
        http->bearer = headmasterToken;
        // Hands the parsed arguments straight back, which lets tests tell a body that was accepted
        // and read correctly from one that was refused.
        server->registerRpc("echo", [](StandinContext &, const json &args) -> json { return args; });
    }
    void cleanup() {
        // The client was built from the server, so it goes first.
        http.reset();
        server.reset();
    }

    void nestedFiltersAndEmbedsHaveALimit_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QString shallow = "id.eq." + kSchool;
        // Each pass wraps the previous text once: after the first it reads
        // and(id.eq.<kSchool>,id.not.is.null). Six passes give six nested groups inside the outer
        // or=(...), which must still be accepted.
        for (int i = 0; i < 6; ++i) shallow = "and(" + shallow + ",id.not.is.null)";
        QTest::newRow("six levels") << "select=id&or=(" + shallow + ")" << 200;
        QString deep = "id.eq.1";
        for (int i = 0; i < 40; ++i) deep = "or(" + deep + ")";
        QTest::newRow("forty levels") << "select=id&and=(" + deep + ")" << 400;
        // The brackets balance: 9000 groups and the outer parenthesis need 9001 closers. The
        // refusal is therefore about depth, while the next row leaves everything open.
        QTest::newRow("thousands of levels")
            << "select=id&or=(" + QString("and(").repeated(9000) + "id.eq.1" + QString(")").repeated(9001) << 400;
        QTest::newRow("unclosed thousands") << "select=id&or=(" + QString("or(").repeated(9000) << 400;
        // The same limit is tried on the select list, where nesting comes from embedded tables and
        // not from filter groups.
        QTest::newRow("embeds thousands deep")
            << "select=" + QString("classes(").repeated(5000) + "id" + QString(")").repeated(5000) << 400;
    }
    void nestedFiltersAndEmbedsHaveALimit() {
        QFETCH(QString, query);
        QFETCH(int, status);
        const Reply r = http->get("/rest/v1/schools?" + query);
        QCOMPARE(r.status, status);
        if (status == 400) {
            QCOMPARE(r.data()["code"], "PGRST100");
            QVERIFY(r.data().contains("details") && r.data().contains("hint") && r.data()["message"].is_string());
            // The longest queries here run to more than 45,000 characters, so an error message
            // that quoted its input whole would go well past this size.
            QVERIFY(r.body.size() < 2000); // the input is not echoed in full
        }
        QVERIFY(stillServes());
    }

    void deepJsonBodiesAreRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Two million bytes once both sides are counted. The rows expect 400 and not 413, so this
        // size has to pass the default body cap and be refused for its nesting.
        const QByteArray million = nested('[', ']', 1000000);
        QTest::newRow("table insert") << "/rest/v1/classes" << million << 400;
        // Objects have to count towards the limit just as arrays do. The text is complete, with
        // 200000 openers and as many closers around the value 1.
        QTest::newRow("object nesting") << "/rest/v1/classes" << QByteArray("{\"a\":").repeated(200000) + "1" + QByteArray(200000, '}') << 400;
        QTest::newRow("procedure") << "/rest/v1/rpc/echo" << "{\"x\":" + million + "}" << 400;
        QTest::newRow("sign-in") << "/auth/v1/token?grant_type=password" << million << 400;
        QTest::newRow("function") << "/functions/v1/photos" << million << 400;
        // Guards against a depth check that merely counts bracket characters: these 5000 sit
        // inside one string, so the real depth is 1.
        QTest::newRow("brackets inside strings are text")
            << "/rest/v1/rpc/echo" << "{\"x\":\"" + QByteArray(5000, '[') + "\"}" << 200;
        // Thirty arrays inside one object make 31 levels, which an ordinary client may send and
        // which must pass.
        QTest::newRow("moderate nesting") << "/rest/v1/rpc/echo" << "{\"x\":" + nested('[', ']', 30) + "}" << 200;
    }
    void deepJsonBodiesAreRefused() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const Reply r = http->send("POST", path, body);
        QCOMPARE(r.status, status);
        // The error code is compared for the table and procedure paths alone; for sign-in and
        // functions the status is enough.
        if (path.startsWith("/rest/") && status == 400) QCOMPARE(r.data()["code"], "PGRST102");
        QVERIFY(stillServes());
    }

    void tokensOfTheWrongShape_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("payload");
        const QByteArray goodHeader = "{\"alg\":\"HS256\",\"typ\":\"JWT\"}";
        // An hour ahead, so that a token carrying this value cannot be refused for having expired.
        const QByteArray exp = QByteArray::number(QDateTime::currentSecsSinceEpoch() + 3600);
        const QByteArray goodPayload = "{\"sub\":\"" + QByteArray(StandinServer::kDemoHeadmasterId) +
                                       "\",\"role\":\"authenticated\",\"exp\":" + exp + "}";
        QTest::newRow("alg a number") << QByteArray("{\"alg\":256,\"typ\":\"JWT\"}") << goodPayload;
        QTest::newRow("header an array") << QByteArray("[\"HS256\"]") << goodPayload;
        QTest::newRow("typ an object") << QByteArray("{\"alg\":\"HS256\",\"typ\":{}}") << goodPayload;
        QTest::newRow("header not JSON") << QByteArray("alg=HS256") << goodPayload;
        QTest::newRow("header nested deep") << nested('[', ']', 5000) << goodPayload;
        QTest::newRow("sub a number") << goodHeader << QByteArray("{\"sub\":42,\"exp\":" + exp + "}");
        QTest::newRow("sub null") << goodHeader << QByteArray("{\"sub\":null,\"exp\":" + exp + "}");
        QTest::newRow("exp text") << goodHeader << QByteArray("{\"sub\":\"x\",\"exp\":\"later\"}");
        QTest::newRow("role an array") << goodHeader << QByteArray("{\"sub\":\"x\",\"role\":[],\"exp\":" + exp + "}");
        QTest::newRow("session_id a number")
            << goodHeader << QByteArray("{\"sub\":\"x\",\"session_id\":7,\"exp\":" + exp + "}");
        // Valid JSON, but a bare string where an object with claims is expected.
        QTest::newRow("payload a string") << goodHeader << QByteArray("\"sub\"");
    }
    void tokensOfTheWrongShape() {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, payload);
        // Signing with the server's own secret gets the token past the signature check, so the
        // code that reads the header and claims is reached.
        const QByteArray token = forgedToken(header, payload, server->jwtSecret());
        Client c(*server);
        c.bearer = token;
        Reply r = c.get("/rest/v1/schools?select=id");
        QCOMPARE(r.status, 401);
        QCOMPARE(r.data()["code"], "PGRST301");
        QCOMPARE(r.data()["message"], "JWT cryptographic operation failed");
        QVERIFY(r.header("www-authenticate").startsWith("Bearer error=\"invalid_token\""));
        // The same token goes through each entrance, because the expected answers differ: 401 with
        // a code from the tables, 403 from the auth endpoint and 401 from the function.
        r = c.get("/auth/v1/user");
        QCOMPARE(r.status, 403);
        r = c.post("/functions/v1/photos", {{"action", "url"}});
        QCOMPARE(r.status, 401);
        // This request goes through http, whose bearer is the valid headmaster token. The 401 can
        // then only be caused by the user_token field in the body.
        r = http->post("/functions/v1/photos", {{"action", "url"}, {"key", "x"}, {"user_token", token.toStdString()}});
        QCOMPARE(r.status, 401);

        Socket s(*server);
        QVERIFY(s.waitConnected());
        s.ws.sendTextMessage(QString::fromStdString(
            json{{"topic", "realtime:x"}, {"event", "phx_join"},
                 {"payload", {{"config", {{"postgres_changes", json::array()}}}, {"access_token", token.toStdString()}}},
                 {"ref", "1"}, {"join_ref", "1"}}.dump()));
        // Over the socket a bad token is an error reply to the join and not a disconnect; the
        // heartbeat below shows that the connection is still usable.
        const json reply = s.next("phx_reply");
        QCOMPARE(reply["payload"]["status"], "error");
        QVERIFY(QString::fromStdString(reply["payload"]["response"]["reason"].get<std::string>()).startsWith("InvalidJWTToken"));
        QVERIFY(s.heartbeatAnswered("2"));
        QVERIFY(stillServes());
    }

    void hostileRealtimeFrames() {
        Socket s(*server);
        QVERIFY(s.waitConnected());
        // The first two frames are too deep, the second mixing array, object and arrays. The
        // others are shallow, valid JSON with wrong types where a topic, event, ref, token or
        // filter is read.
        const QList<QByteArray> frames = {
            nested('[', ']', 500000),
            "[" + nested('{', '}', 1, "\"a\":" + nested('[', ']', 70000)) + "]",
            R"({"topic":"realtime:x","event":"phx_join","payload":{"config":{"postgres_changes":[1,"x",null,{"filter":5}]},"access_token":7},"ref":1.5})",
            R"({"topic":7,"event":["phx_join"],"payload":"x","ref":{"a":1},"join_ref":[1]})",
            R"([null,null,null,null,null])",
            R"({"topic":"realtime:y","event":"access_token","payload":{"access_token":12}})",
            R"({"topic":"realtime:x","event":"phx_leave","payload":null,"ref":-1e300})",
        };
        int ref = 0;
        for (const QByteArray &f : frames) {
            s.ws.sendTextMessage(QString::fromUtf8(f));
            // A heartbeat after every frame pins a failure on the frame that caused it, and the
            // growing ref keeps its reply apart from earlier ones. Only 60 bytes are printed on
            // failure, as the first frame is a million bytes long.
            QVERIFY2(s.heartbeatAnswered(std::to_string(++ref)), f.left(60).constData());
        }
        QVERIFY(stillServes());
    }

    void upsertOfDefaultsOnly() {
        // A replacing write with no columns at all is refused (its row names
        // no school the caller runs), not a broken statement.
        Reply r = http->send("PUT", "/rest/v1/classes", "{}");
        QCOMPARE(r.status, 403);
        QCOMPARE(r.data()["code"], "42501");
        // The other spelling of an upsert, a POST with a merge preference and one empty row, has
        // to end in the same refusal.
        r = http->send("POST", "/rest/v1/classes", "[{}]", {{"Prefer", "resolution=merge-duplicates"}});
        QCOMPARE(r.status, 403);
        // A table without row security: the missing column is the client's error.
        server->store().addSchema("CREATE TABLE notes (id integer PRIMARY KEY, text text NOT NULL)");
        r = http->send("PUT", "/rest/v1/notes", "{}");
        QCOMPARE(r.status, 400);
        // 23502 is PostgreSQL's code for a missing NOT NULL value, here the column text. With no
        // row security in the way, the answer is 400 and not 403.
        QCOMPARE(r.data()["code"], "23502");
    }

    void requestLogIsBounded() {
        // Keeps at most 3 requests and 8 bytes of each body. Of the six sent, n=0 to n=2 are
        // dropped and n=3 to n=5 remain, and {"value":"0123456789"} is cut to its first 8 bytes,
        // {"value".
        server->setRequestLogLimits(3, 8);
        server->clearRequests();
        for (int i = 0; i < 6; ++i)
            http->send("POST", QString("/rest/v1/rpc/echo?n=%1").arg(i), R"({"value":"0123456789"})");
        const QList<RecordedRequest> log = server->requests();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.first().query, "n=3");
        QCOMPARE(log.last().query, "n=5");
        for (const RecordedRequest &r : log) QCOMPARE(r.body, R"({"value")");
    }

    void oversizedBodiesAreAnsweredInFull_data() {
        QTest::addColumn<QByteArray>("start");   // request line and extra header lines; "" = no head of ours
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<int>("status");
        // 200 is hexadecimal for 512 bytes. Eight such chunks reach the cap of 4096 set in the
        // test exactly and the ninth exceeds it. No closing zero chunk is sent, so the server must
        // answer without waiting for the end of the body.
        const QByteArray chunked = "200\r\n" + QByteArray(512, 'x') + "\r\n";
        // Only 65536 of the declared 100000 bytes are ever sent, so a server that waited for the
        // whole body would not answer.
        QTest::newRow("declared too long") << QByteArray("POST /rest/v1/rpc/echo\nContent-Length: 100000")
                                           << QByteArray(65536, 'x') << 413;
        QTest::newRow("chunks adding up too long")
            << QByteArray("POST /rest/v1/rpc/echo\nTransfer-Encoding: chunked") << chunked.repeated(40) << 413;
        // The 4096 bytes that follow would fit under the cap, so the announced size alone has to
        // cause the 413. It also needs more than 32 bits to hold.
        QTest::newRow("one huge chunk") << QByteArray("POST /rest/v1/rpc/echo\nTransfer-Encoding: chunked")
                                        << "7fffffffffff\r\n" + QByteArray(4096, 'x') << 413;
        QTest::newRow("chunk size not a number") << QByteArray("POST /rest/v1/rpc/echo\nTransfer-Encoding: chunked")
                                                 << QByteArray("zz\r\nab\r\n0\r\n\r\n") << 400;
        QTest::newRow("length not a number") << QByteArray("POST /rest/v1/rpc/echo\nContent-Length: ten")
                                             << QByteArray("{}") << 400;
        QTest::newRow("not HTTP") << QByteArray() << QByteArray("HELLO THERE\r\n\r\n") << 400;
        QTest::newRow("head too large") << "GET /rest/v1/schools\nX-Pad: " + QByteArray(70000, 'p') << QByteArray() << 431;
    }
    void oversizedBodiesAreAnsweredInFull() {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, rest);
        QFETCH(int, status);
        server->setMaxBodyBytes(4096);
        QByteArray request = rest;
        if (!start.isEmpty()) {
            // Splits the row's text into a request line and headers. "POST
            // /rest/v1/rpc/echo\nContent-Length: 100000" becomes the method, the target and one
            // extra header for head(), which adds the HTTP version itself.
            QList<QByteArray> lines = start.split('\n');
            const QList<QByteArray> line = lines.takeFirst().split(' ');
            request = head(line[0], line[1], lines) + rest;
        }
        RawConnection c(server->port());
        c.write(request);
        const RawAnswer a = c.answer();
        QCOMPARE(a.status, status);
        // Closing a TCP socket while received bytes are still unread can reset the connection and
        // lose an answer already on its way. This check and waitClosed() together require the full
        // answer first and the close after it.
        QVERIFY(a.complete);
        QVERIFY(a.head.toLower().contains("connection: close"));
        // With exceptions turned off, a body that is not JSON yields a discarded value, which is
        // no object, so the test fails here with a normal message.
        QVERIFY(json::parse(a.body.toStdString(), nullptr, false).is_object());
        QVERIFY(c.waitClosed());
        QVERIFY(stillServes());
    }

    void chunkedBodiesWithinTheCapWork() {
        server->setMaxBodyBytes(4096);
        RawConnection c(server->port());
        // Chunks of 6, 5 and 2 bytes join to {"a":1,"b":2}. The cuts fall between JSON tokens, and
        // neither the chunk extension ;ext=1 nor the trailer line may end up in the body.
        c.write(head("POST", "/rest/v1/rpc/echo", {"Transfer-Encoding: chunked", "Content-Type: application/json"}) +
                "6\r\n{\"a\":1\r\n5;ext=1\r\n,\"b\":\r\n2\r\n2}\r\n0\r\nX-Trailer: yes\r\n\r\n");
        const RawAnswer a = c.answer();
        QCOMPARE(a.status, 200);
        QCOMPARE(json::parse(a.body.toStdString()), json({{"a", 1}, {"b", 2}}));
        // The connection stays open for the next request.
        c.write(head("POST", "/rest/v1/rpc/echo", {"Content-Length: 7"}) + R"({"c":3})");
        // This also shows that the first request was consumed to its last byte: a leftover piece
        // of the trailer would be read as the start of this one.
        QCOMPARE(c.answer().status, 200);
        QVERIFY(!c.closed());
    }

    void slowConnectionsAreClosed() {
        server->setConnectionTimeouts(300, 400);
        // Nothing at all.
        RawConnection silent(server->port());
        QVERIFY(silent.waitClosed());
        // A head that trickles in never completes; it is cut off with 408.
        RawConnection trickle(server->port());
        const QByteArray partial = "GET /rest/v1/schools?select=id HTTP/1.1\r\nX-Slow: ";
        trickle.write(partial);
        QElapsedTimer t;
        t.start();
        // A byte every 50 ms arrives well within the 300 limit, so a timer restarted by each byte
        // would never run out; the limit has to cover the head as a whole. The patience bound ends
        // the loop if the server never closes, and qWait() keeps events running between writes.
        while (!trickle.closed() && t.elapsed() < kestrin::test::kPatienceMs) {
            trickle.write("a");
            QTest::qWait(50);
        }
        QVERIFY(trickle.closed());
        // Idle after an answered request on a kept-alive connection.
        RawConnection idle(server->port());
        idle.write(head("GET", "/rest/v1/schools?select=id"));
        QCOMPARE(idle.answer().status, 200);
        QVERIFY(idle.waitClosed());
        QVERIFY(stillServes());
    }

    // Connections cut while they still had work scheduled (a request in
    // hand, the next one to read) leave their closed sockets alone: no read
    // of a closed socket, and the server serves again once reachable.
    void cutConnectionsReadNothingMore() {
        // Qt warns with this text when a closed device is read. From here to the end of the test
        // such a warning counts as a failure, so no separate check is needed below.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
        // The procedure cuts the connections from inside the request being served, so its own
        // answer has no socket left to go to.
        server->registerRpc("cut", [this](StandinContext &, const json &) -> json {
            server->setUnreachable(true);
            return json::object();
        });
        RawConnection c(server->port());
        const QByteArray body = "{}";
        // Two requests at once: the second is still to be read when the first cuts.
        const QByteArray request = head("POST", "/rest/v1/rpc/cut",
                                        {"Content-Type: application/json",
                                         "Content-Length: " + QByteArray::number(body.size())}) +
                                   body;
        // A single write puts the second request right behind the first, so it is waiting when the
        // handler runs.
        c.write(request + request);
        QVERIFY(c.waitClosed());
        // Everything the cut left scheduled has run once a later event has.
        bool flushed = false;
        // A zero timer fires only after control is back in the event loop, which the waiting macro
        // below keeps turning.
        QTimer::singleShot(0, this, [&flushed] { flushed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(flushed, kestrin::test::kPatienceMs);
        // Must come before stillServes(), whose request could not get through otherwise.
        server->setUnreachable(false);
        QVERIFY(stillServes());
    }

    void unfinishedHeadGetsItsAnswer() {
        // The second limit is set far above the first, so the 408 comes from the limit on the
        // head. Unlike the trickling case above, the client sends nothing more and reads the
        // answer.
        server->setConnectionTimeouts(300, 60000);
        RawConnection c(server->port());
        // The request line is finished, but the blank line that ends a head is missing.
        c.write("GET /rest/v1/schools HTTP/1.1\r\n");
        const RawAnswer a = c.answer();
        QCOMPARE(a.status, 408);
        QVERIFY(a.complete);
        QVERIFY(c.waitClosed());
    }

    void photoUploadIsAllOrNothing() {
        // The table name is pasted into the SQL text, so pass only fixed names, as the calls here
        // do. Counts are compared with those taken beforehand, so the test does not depend on how
        // many rows the demo data holds.
        const auto count = [this](const char *table) {
            return server->store().query(QString("SELECT count(*) AS n FROM %1").arg(table))[0]["n"].get<qint64>();
        };
        const qint64 objects = count("storage_objects"), photos = count("photos"), tags = count("photo_child_tags");
        // The first child id is known, as the successful upload below shows, and the second is
        // not. With the good one in front, an upload that wrote as it went would leave rows
        // behind.
        const json upload = {{"action", "upload"},
                             {"user_token", headmasterToken.toStdString()},
                             {"school_id", kSchool.toStdString()},
                             {"file_ext", "jpg"},
                             {"file_base64", QByteArray("picture bytes").toBase64().toStdString()},
                             {"child_ids", json::array({"5c4f2a10-0000-4000-8000-0000000000d1",
                                                        "5c4f2a10-0000-4000-8000-00000000dead"})}};
        Reply r = http->post("/functions/v1/photos", upload);
        QVERIFY2(r.status >= 400 && r.status < 500, r.body.constData());
        QCOMPARE(r.data()["success"], false);
        QCOMPARE(count("storage_objects"), objects);
        QCOMPARE(count("photos"), photos);
        QCOMPARE(count("photo_child_tags"), tags);
        // A tag that is not a child id at all, and a flag of the wrong type.
        json odd = upload;
        // Here the second entry is a number and not a string. The next variant has a valid child
        // list, so only the flag can be at fault.
        odd["child_ids"] = json::array({"5c4f2a10-0000-4000-8000-0000000000d1", 17});
        QCOMPARE(http->post("/functions/v1/photos", odd).data()["success"], false);
        odd = upload;
        odd["child_ids"] = json::array({"5c4f2a10-0000-4000-8000-0000000000d1"});
        odd["is_class_photo"] = "yes";
        QCOMPARE(http->post("/functions/v1/photos", odd).data()["success"], false);
        QCOMPARE(count("storage_objects"), objects);
        QCOMPARE(count("photos"), photos);
        // The same upload with known children stores all three parts.
        json good = upload;
        // One object, one photo and one tag for each of the two children, hence the increases of
        // 1, 1 and 2.
        good["child_ids"] = json::array({"5c4f2a10-0000-4000-8000-0000000000d1", "5c4f2a10-0000-4000-8000-0000000000d2"});
        r = http->post("/functions/v1/photos", good);
        QCOMPARE(r.status, 200);
        QCOMPARE(count("storage_objects"), objects + 1);
        QCOMPARE(count("photos"), photos + 1);
        QCOMPARE(count("photo_child_tags"), tags + 2);
        QVERIFY(stillServes());
    }

    // Only pictures are stored, and a stored object is served from this
    // server's address only as a picture or as bytes to download, never as a page.
    void uploadsArePicturesOnly_data() {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("servedAs"); // empty: refused
        QTest::newRow("html") << "text/html" << "";
        QTest::newRow("html with a charset") << "text/html; charset=utf-8" << "";
        QTest::newRow("svg, which runs scripts") << "image/svg+xml" << "";
        QTest::newRow("javascript") << "application/javascript" << "";
        QTest::newRow("xhtml") << "application/xhtml+xml" << "";
        QTest::newRow("jpeg") << "image/jpeg" << "image/jpeg";
        QTest::newRow("png in capitals") << "IMAGE/PNG" << "image/png";
        QTest::newRow("webp with a parameter") << "image/webp; q=1" << "image/webp";
        // An empty content type means that the field is left out of the request altogether.
        QTest::newRow("none: a jpeg") << "" << "image/jpeg";
    }
    void uploadsArePicturesOnly() {
        QFETCH(QString, contentType);
        QFETCH(QString, servedAs);
        const auto count = [this](const char *table) {
            return server->store().query(QString("SELECT count(*) AS n FROM %1").arg(table))[0]["n"].get<qint64>();
        };
        const qint64 objects = count("storage_objects"), photos = count("photos");
        // The bytes and the extension are the same in each row, and the bytes are script text and
        // no picture. Only the declared content type varies, so it alone decides between refusal
        // and storage.
        json upload = {{"action", "upload"},
                       {"user_token", headmasterToken.toStdString()},
                       {"school_id", kSchool.toStdString()},
                       {"file_ext", "jpg"},
                       {"file_base64", QByteArray("<script>alert(document.cookie)</script>").toBase64().toStdString()}};
        if (!contentType.isEmpty()) upload["content_type"] = contentType.toStdString();
        const Reply r = http->post("/functions/v1/photos", upload);
        // A refused upload must leave no rows, and there is no key to fetch, so the row ends here.
        if (servedAs.isEmpty()) {
            QCOMPARE(r.status, 400);
            QCOMPARE(r.data()["success"], false);
            QCOMPARE(count("storage_objects"), objects);
            QCOMPARE(count("photos"), photos);
            return;
        }
        QCOMPARE(r.status, 200);
        const std::string key = r.data()["r2_key"].get<std::string>();
        const Reply url = http->post("/functions/v1/photos",
                                     {{"action", "url"}, {"user_token", headmasterToken.toStdString()}, {"key", key}});
        QCOMPARE(url.status, 200);
        // The function returns an absolute address. Cutting off as many characters as the base URL
        // has leaves the path and query that Client::get() is given elsewhere, which relies on the
        // address starting with that base URL.
        const QString address = QString::fromStdString(url.data()["url"].get<std::string>()).mid(server->baseUrl().toString().size());
        Reply picture = http->get(address);
        QCOMPARE(picture.status, 200);
        // The type comes back in lower case and without parameters: IMAGE/PNG is served as
        // image/png, and image/webp; q=1 as image/webp.
        QCOMPARE(picture.header("content-type"), servedAs.toLatin1());
        QCOMPARE(picture.header("x-content-type-options"), QByteArray("nosniff"));
        // An object stored as a page (written around the upload) is served as bytes to download.
        server->store().exec("UPDATE storage_objects SET content_type = 'text/html' WHERE key = ?", {QString::fromStdString(key)});
        // The same address is fetched again after the row was changed, so the type has to be
        // checked when the object is served and not just when it is uploaded.
        picture = http->get(address);
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.header("content-type"), QByteArray("application/octet-stream"));
        QCOMPARE(picture.header("content-disposition"), QByteArray("attachment"));
        QCOMPARE(picture.header("x-content-type-options"), QByteArray("nosniff"));
    }
};

// Runs the tests under a QCoreApplication, which gives sockets and timers an event loop without
// needing a display. The .moc include below is required because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestStandinRobustness)
#include "tst_standin_robustness.moc"
