// What one request, channel or connection may cost the stand-in, which
// answers one request at a time: write requests are held to a row cap and to
// the statement time limit (cut off with 57014, nothing of them kept, the
// server answering the next request), realtime channels to a number of
// bindings, and connections to a number, to a write timeout and to a
// deadline for a body; slow senders and open connections keep neither
// another school's requests nor its realtime sockets out.
#include "raw_http.h"
#include "realtime_socket.h"
#include "standin_client.h"
#include "test_waits.h"

#include <QElapsedTimer>
#include <QFloat16>
#include <QTest>

#include <algorithm>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

namespace {

json childRows(int n, const QString &lastName) {
    json rows = json::array();
    for (int i = 0; i < n; ++i)
        rows.push_back({{"school_id", kSchool.toStdString()},
                        {"class_id", kLions.toStdString()},
                        {"first_name", QString("Child %1").arg(i).toStdString()},
                        {"last_name", lastName.toStdString()},
                        {"date_of_birth", "2022-02-02"}});
    return rows;
}

const QString kOther = "5c4f2a10-0000-4000-8000-0000000000ee"; // another school

} // namespace

class TestStandinLimits : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<Client> http;

    qint64 count(const QString &sql) { return server->store().query(sql)[0]["n"].get<qint64>(); }
    qint64 childrenNamed(const QString &lastName) {
        return count(QString("SELECT count(*) AS n FROM children WHERE last_name = '%1'").arg(lastName));
    }
    // Children written around the REST interface, for updates and deletes to reach.
    void seedChildren(int n, const QString &lastName) {
        server->store().begin();
        for (int i = 0; i < n; ++i)
            server->store().exec("INSERT INTO children (school_id, class_id, first_name, last_name, date_of_birth) "
                                 "VALUES (?, ?, ?, ?, '2022-02-02')",
                                 {kSchool, kLions, QString("Child %1").arg(i), lastName});
        server->store().commit();
    }
    // The server answers a plain read again.
    void verifyStillServes() {
        const Reply r = http->get("/rest/v1/classes?select=id,name&order=name");
        QCOMPARE(r.status, 200);
        QVERIFY(r.data().size() >= 2);
    }
    static void verifyCancelled(const Reply &r) {
        QVERIFY2(r.status == 500, r.body.constData());
        QCOMPARE(r.data()["code"], "57014");
        QCOMPARE(r.data()["message"], "canceling statement due to statement timeout");
    }

private slots:
    void init() {
        server = std::make_unique<StandinServer>();
        server->seedDemo();
        QVERIFY(server->start());
        http = std::make_unique<Client>(*server);
        // The school's owner may write every table of the demo school.
        http->bearer = QByteArray::fromStdString(server->sessionFor(StandinServer::kDemoOwnerId)["access_token"].get<std::string>());
    }
    void cleanup() {
        http.reset();
        server.reset();
    }

    // An ordered page of a long table with its embeds costs what the
    // database pays for it: the page and its embeds. With a budget of 1,000
    // rows, the newest 20 of 10,000 invoice lines come back newest first,
    // each with its fee and child; a read whose shaping may drop lines (an
    // inner embed) still reads them all and is cancelled.
    void orderedPageWithEmbedsCostsThePage() {
        auto &store = server->store();
        store.begin();
        store.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                   "INSERT INTO fees (school_id, name, due_date) SELECT ?, 'Fee ' || i, '2026-01-07' FROM n",
                   {kSchool});
        store.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                   "INSERT INTO children (school_id, class_id, first_name, last_name, date_of_birth) "
                   "SELECT ?, ?, 'Child ' || i, 'Paged', '2022-02-02' FROM n",
                   {kSchool, kLions});
        store.exec("INSERT INTO fee_assignments (fee_id, child_id, base_amount, final_amount, created_at) "
                   "SELECT f.id, c.id, 100, 100, strftime('%Y-%m-%dT%H:%M:%S+00:00', '2026-01-01', "
                   "'+' || (f.rowid * 1000 + c.rowid) || ' seconds') "
                   "FROM fees f CROSS JOIN children c WHERE f.name LIKE 'Fee %' AND c.last_name = 'Paged'");
        store.commit();
        QCOMPARE(count("SELECT count(*) AS n FROM fee_assignments WHERE child_id IN "
                       "(SELECT id FROM children WHERE last_name = 'Paged')"),
                 qint64(10000));
        rest::RequestBudget budget;
        budget.maxRows = 1000;
        server->setRequestBudget(budget);

        const QString select = "select=id,created_at,fees(name,due_date),children(first_name,last_name)";
        const Reply page = http->get("/rest/v1/fee_assignments?" + select + "&order=created_at.desc,id.desc&offset=20&limit=20");
        QVERIFY2(page.status == 200, page.body.constData());
        const json rows = page.data();
        QCOMPARE(rows.size(), size_t(20));
        const QList<json> expected = store.query(
            "SELECT id FROM fee_assignments ORDER BY created_at DESC, id DESC LIMIT 20 OFFSET 20");
        for (size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i]["id"], expected[int(i)]["id"]);
            QVERIFY(rows[i]["fees"]["name"].is_string());
            QCOMPARE(rows[i]["children"]["last_name"], "Paged");
        }

        verifyCancelled(http->get("/rest/v1/fee_assignments?select=id,fees!inner(name)&order=created_at.desc&limit=20"));
        verifyStillServes();
    }

    // An insert far past anything the app sends is refused before it is
    // parsed or written, and the next request is answered.
    void hugeInsertIsRefused() {
        QCOMPARE(server->requestBudget().maxWriteRows, rest::kMaxWriteRows);
        const qint64 audits = count("SELECT count(*) AS n FROM audit_log");
        const Reply r = http->post("/rest/v1/children", childRows(50000, "Bulk"));
        verifyCancelled(r);
        QVERIFY(QString::fromStdString(r.data()["details"].get<std::string>()).contains(QString::number(rest::kMaxWriteRows)));
        QCOMPARE(childrenNamed("Bulk"), 0);
        QCOMPARE(count("SELECT count(*) AS n FROM audit_log"), audits);
        verifyStillServes();
    }

    // The cap counts the rows a request writes: an insert's or upsert's body,
    // the rows an update or delete reaches (those of the caller's rights).
    void writesHaveARowCap_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("rows"); // given in the body (insert) or reached (update, delete)
        QTest::addColumn<bool>("refused");
        QTest::newRow("insert at the cap") << QByteArray("POST") << "/rest/v1/children" << 20 << false;
        QTest::newRow("insert past the cap") << QByteArray("POST") << "/rest/v1/children" << 21 << true;
        QTest::newRow("upsert past the cap") << QByteArray("POST") << "/rest/v1/children?on_conflict=id" << 21 << true;
        QTest::newRow("update at the cap") << QByteArray("PATCH") << "/rest/v1/children?last_name=eq.Bulk" << 20 << false;
        QTest::newRow("update past the cap") << QByteArray("PATCH") << "/rest/v1/children?last_name=eq.Bulk" << 21 << true;
        QTest::newRow("delete at the cap") << QByteArray("DELETE") << "/rest/v1/children?last_name=eq.Bulk" << 20 << false;
        QTest::newRow("delete past the cap") << QByteArray("DELETE") << "/rest/v1/children?last_name=eq.Bulk" << 21 << true;
    }
    void writesHaveARowCap() {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(int, rows);
        QFETCH(bool, refused);
        rest::RequestBudget budget;
        budget.maxWriteRows = 20;
        server->setRequestBudget(budget);
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        if (method == "POST") {
            body = QByteArray::fromStdString(childRows(rows, "Bulk").dump());
            if (target.contains("on_conflict")) headers << qMakePair(QByteArray("Prefer"), QByteArray("resolution=merge-duplicates"));
        } else {
            seedChildren(rows, "Bulk");
            if (method == "PATCH") body = QByteArray::fromStdString(json({{"dietary_notes", "halal"}}).dump());
        }
        const qint64 before = childrenNamed("Bulk");
        const qint64 audits = count("SELECT count(*) AS n FROM audit_log");
        const Reply r = http->send(method, target, body, headers);
        if (refused) {
            verifyCancelled(r);
            QCOMPARE(childrenNamed("Bulk"), before);
            QCOMPARE(count("SELECT count(*) AS n FROM children WHERE dietary_notes = 'halal'"), 0);
            QCOMPARE(count("SELECT count(*) AS n FROM audit_log"), audits);
        } else {
            QVERIFY2(r.status >= 200 && r.status < 300, r.body.constData());
            QCOMPARE(count("SELECT count(*) AS n FROM audit_log"), audits + rows);
        }
        verifyStillServes();
    }

    // A write is held to the statement time limit as a read is: cut off
    // with 57014, the whole request rolled back, the next one answered.
    // (A limit of 1 ms cuts every request below short; the same requests pass
    // under a limit no busy machine's ordinary write reaches.)
    void writesAreHeldToTheTimeLimit_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::newRow("insert") << QByteArray("POST") << "/rest/v1/children";
        QTest::newRow("update") << QByteArray("PATCH") << "/rest/v1/children?last_name=eq.Slow";
        QTest::newRow("delete") << QByteArray("DELETE") << "/rest/v1/children?last_name=eq.Slow";
        QTest::newRow("procedure") << QByteArray("POST") << "/rest/v1/rpc/add_children";
    }
    void writesAreHeldToTheTimeLimit() {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        constexpr int kRows = 2000;
        // A procedure that writes row after row.
        server->registerRpc("add_children", [](StandinContext &ctx, const json &) -> json {
            for (const json &row : childRows(kRows, "Slow")) ctx.store.insertRow("children", row);
            return nullptr;
        });
        QByteArray body;
        if (method == "POST" && target == "/rest/v1/children") body = QByteArray::fromStdString(childRows(kRows, "Slow").dump());
        else if (method == "POST") body = "{}";
        else seedChildren(kRows, "Slow");
        if (method == "PATCH") body = QByteArray::fromStdString(json({{"dietary_notes", "halal"}}).dump());
        const qint64 before = childrenNamed("Slow");
        const qint64 audits = count("SELECT count(*) AS n FROM audit_log");

        rest::RequestBudget budget;
        budget.statementTimeoutMs = 1;
        server->setRequestBudget(budget);
        verifyCancelled(http->send(method, target, body));
        QCOMPARE(childrenNamed("Slow"), before);
        QCOMPARE(count("SELECT count(*) AS n FROM children WHERE dietary_notes = 'halal'"), 0);
        QCOMPARE(count("SELECT count(*) AS n FROM audit_log"), audits);

        rest::RequestBudget roomy;
        roomy.statementTimeoutMs = kestrin::test::kPatienceMs;
        server->setRequestBudget(roomy);
        verifyStillServes();
        const Reply r = http->send(method, target, body, {}, 2 * kestrin::test::kPatienceMs);
        server->setRequestBudget({});
        QVERIFY2(r.status >= 200 && r.status < 300, r.body.constData());
        QCOMPARE(count("SELECT count(*) AS n FROM audit_log"), audits + kRows);
    }

    // A channel joins with at most 100 postgres_changes bindings; a join
    // with more is refused and costs the socket nothing else.
    void channelBindingsHaveACap() {
        const QString token =
            QString::fromStdString(server->sessionFor(StandinServer::kDemoTeacherId)["access_token"].get<std::string>());
        auto bindings = [](int n) {
            json out = json::array();
            for (int i = 0; i < n; ++i)
                out.push_back({{"event", "INSERT"}, {"schema", "public"}, {"table", "classes"},
                               {"filter", QString("name=eq.Class %1").arg(i).toStdString()}});
            return out;
        };
        Socket s(*server);
        QVERIFY(s.waitConnected());
        json reply = s.join("realtime:many", bindings(101), token, "1");
        QCOMPARE(reply["payload"]["status"], "error");
        QVERIFY(QString::fromStdString(reply["payload"]["response"]["reason"].get<std::string>())
                    .startsWith("ChannelRateLimitReached: Too many postgres_changes bindings"));
        reply = s.join("realtime:enough", bindings(100), token, "2");
        QCOMPARE(reply["payload"]["status"], "ok");
        QCOMPARE(reply["payload"]["response"]["postgres_changes"].size(), 100u);
        // The refused channel gets nothing; the joined one its changes.
        QCOMPARE(http->post("/rest/v1/classes", {{"school_id", kSchool.toStdString()}, {"name", "Class 99"}}).status, 201);
        const json change = s.next("postgres_changes");
        QCOMPARE(change["topic"], "realtime:enough");
        QVERIFY(s.quietFor("postgres_changes", 150));
        QVERIFY(s.heartbeatAnswered("7"));
    }

    QByteArray requestHead(const QByteArray &target) {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + server->publishableKey().toUtf8() + "\r\n\r\n";
    }
    QByteArray signedHead(const QByteArray &method, const QByteArray &target, const QByteArray &token,
                          const QList<QByteArray> &extra = {}) {
        QByteArray out = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " +
                         server->publishableKey().toUtf8() + "\r\nAuthorization: Bearer " + token + "\r\n";
        for (const QByteArray &h : extra) out += h + "\r\n";
        return out + "\r\n";
    }
    // Another school, with a class, and the token of its headmaster: the
    // client whom the demo school's connections must not keep out.
    QByteArray otherSchoolsHeadmaster() {
        server->store().exec("INSERT INTO schools (id, name) VALUES (?, 'Other school')", {kOther});
        server->store().exec("INSERT INTO classes (school_id, name) VALUES (?, 'Elsewhere')", {kOther});
        const QString head = server->createUser("other.head@example.test", "a-long-password-1");
        server->store().exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'headmaster')", {head, kOther});
        return QByteArray::fromStdString(server->sessionFor(head)["access_token"].get<std::string>());
    }
    QByteArray teacherToken() {
        return QByteArray::fromStdString(server->sessionFor(StandinServer::kDemoTeacherId)["access_token"].get<std::string>());
    }
    // The other school's headmaster reads their classes over a new
    // connection (kept open when a place for it is given).
    RawAnswer othersRead(const QByteArray &token, std::unique_ptr<RawConnection> *keep = nullptr) {
        auto c = std::make_unique<RawConnection>(server->port());
        c->write(signedHead("GET", "/rest/v1/classes?select=name", token));
        const RawAnswer a = c->answer();
        if (keep) *keep = std::move(c);
        return a;
    }

    // A client that asks and never reads its answers holds one answer until
    // the write timeout, then its connection is dropped; the server answers
    // others all the while.
    void aClientThatDoesNotReadIsDropped() {
        HttpLimits limits = server->connectionLimits();
        limits.writeTimeoutMs = 300;
        server->setConnectionLimits(limits);
        // An answer larger than what the sockets' buffers take on their own.
        Fault big;
        big.status = 200;
        big.contentType = "application/octet-stream";
        big.body = QByteArray(32 * 1024 * 1024, 'x');
        server->injectFault("GET", "/rest/v1/big", big);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("did not take its answer"));
        QTcpSocket deaf;
        deaf.setReadBufferSize(1); // takes a byte and reads no further
        deaf.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(deaf.waitForConnected(kestrin::test::kPatienceMs));
        KESTRIN_TRY_COMPARE(server->httpConnectionCount(), 1);
        // Asked again and again, as a client that pipelines requests.
        for (int i = 0; i < 20; ++i) deaf.write(requestHead("/rest/v1/big"));
        deaf.flush();
        KESTRIN_TRY_COMPARE(server->httpConnectionCount(), 0);
        server->clearFaults();
        verifyStillServes();
    }

    // A body has one deadline from the end of its head, which a byte now and
    // then never puts off: past it the request is answered 408 and the
    // connection closed, and another school's requests are served.
    void aBodyHasOneDeadline_data() {
        QTest::addColumn<QByteArray>("framing");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("content length") << QByteArray("Content-Length: 100000") << QByteArray("{\"p_body\":\"");
        QTest::newRow("chunked") << QByteArray("Transfer-Encoding: chunked") << QByteArray("186a0\r\n{\"p_body\":\"");
    }
    void aBodyHasOneDeadline() {
        QFETCH(QByteArray, framing);
        QFETCH(QByteArray, start);
        const QByteArray other = otherSchoolsHeadmaster();
        HttpLimits limits = server->connectionLimits();
        limits.bodyTimeoutMs = 500; // the bound under test
        server->setConnectionLimits(limits);
        RawConnection slow(server->port());
        slow.write(signedHead("POST", "/rest/v1/rpc/create_message_thread", teacherToken(),
                              {framing, "Content-Type: application/json"}) +
                   start);
        // A byte every 50 ms: each keeps the idle timeout away, none the body's deadline.
        QElapsedTimer sending;
        sending.start();
        while (!slow.closed() && sending.elapsed() < kestrin::test::kPatienceMs) {
            slow.write("x");
            QTest::qWait(50);
        }
        const RawAnswer cut = slow.answer();
        QCOMPARE(cut.status, 408);
        QVERIFY2(cut.body.contains("the request body was not completed in time"), cut.body.constData());
        QVERIFY(slow.waitClosed());
        const RawAnswer served = othersRead(other);
        QCOMPARE(served.status, 200);
        QCOMPARE(json::parse(served.body.toStdString()), json::parse(R"([{"name":"Elsewhere"}])"));
    }

    // A client that holds every connection with bodies it sends slowly keeps
    // nobody out: each new request takes the place of the oldest of them,
    // which is answered 408, whatever the body's own deadline. Connections
    // that are merely open make no way.
    void slowBodiesKeepNobodyOut() {
        const QByteArray other = otherSchoolsHeadmaster();
        HttpLimits limits = server->connectionLimits();
        limits.maxConnections = 4;
        limits.bodyTimeoutMs = 10 * 60 * 1000; // the deadline is not what makes way here
        server->setConnectionLimits(limits);
        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int i = 0; i < 4; ++i) {
            slow.push_back(std::make_unique<RawConnection>(server->port()));
            slow.back()->write(signedHead("POST", "/rest/v1/rpc/create_message_thread", teacherToken(),
                                          {"Content-Length: 100000", "Content-Type: application/json"}) +
                               "{\"p_body\":\"");
            KESTRIN_TRY_COMPARE(server->httpConnectionCount(), i + 1);
        }
        auto cut = [&slow] {
            return int(std::count_if(slow.cbegin(), slow.cend(), [](const auto &c) { return c->closed(); }));
        };
        std::vector<std::unique_ptr<RawConnection>> served(4); // each keeps the place it took
        for (int round = 1; round <= 4; ++round) {
            const RawAnswer answer = othersRead(other, &served[round - 1]);
            QCOMPARE(answer.status, 200);
            QCOMPARE(json::parse(answer.body.toStdString()), json::parse(R"([{"name":"Elsewhere"}])"));
            KESTRIN_TRY_COMPARE(cut(), round);
        }
        for (const auto &c : slow) QCOMPARE(c->answer().status, 408);
        // Connections that are only open (kept alive, idle) make no way: the cap holds.
        QCOMPARE(server->httpConnectionCount(), 4);
        QCOMPARE(othersRead(other).status, 503);
    }

    // Open HTTP connections never keep a realtime socket out, nor open
    // sockets a request: with every HTTP connection held open (idle and kept
    // alive), the other school's headmaster opens a socket, joins and gets
    // their changes, while HTTP keeps its own cap; with the sockets' cap
    // reached, the open connections are answered.
    void httpConnectionsKeepNoSocketOut() {
        const QString other = QString::fromLatin1(otherSchoolsHeadmaster());
        HttpLimits limits = server->connectionLimits();
        limits.maxConnections = 3;
        server->setConnectionLimits(limits);
        std::vector<std::unique_ptr<RawConnection>> open;
        for (int i = 0; i < 3; ++i) {
            open.push_back(std::make_unique<RawConnection>(server->port()));
            open.back()->write(signedHead("GET", "/rest/v1/classes?select=id", teacherToken()));
            QCOMPARE(open.back()->answer().status, 200);
        }
        QCOMPARE(server->httpConnectionCount(), 3);
        Socket socket(*server);
        QVERIFY(socket.waitConnected());
        const json classes = json::array({{{"event", "*"}, {"schema", "public"}, {"table", "classes"}}});
        QCOMPARE(socket.join("realtime:classes", classes, other, "1")["payload"]["status"], "ok");
        RawConnection extra(server->port());
        extra.write(requestHead("/rest/v1/classes?select=id"));
        QCOMPARE(extra.answer().status, 503);
        QCOMPARE(server->httpConnectionCount(), 3);

        RealtimeLimits sockets = server->realtimeLimits();
        sockets.maxSockets = 1;
        server->setRealtimeLimits(sockets);
        Socket refused(*server);
        KESTRIN_TRY_COMPARE(refused.ws.state(), QAbstractSocket::UnconnectedState);
        open[0]->write(signedHead("GET", "/rest/v1/classes?select=id", teacherToken()));
        QCOMPARE(open[0]->answer().status, 200);
        server->store().insertRow("classes", {{"school_id", kOther.toStdString()}, {"name", "Annex"}});
        QVERIFY(!socket.next("postgres_changes").is_null());
    }

    // Connections past the cap wait for their head a bounded while, a
    // bounded number of them: one more closes the one that waited longest,
    // and each is closed once a head should have come.
    void waitingConnectionsAreBounded() {
        HttpLimits limits = server->connectionLimits();
        limits.maxConnections = 1;
        limits.maxWaitingConnections = 2;
        server->setConnectionLimits(limits);
        RawConnection held(server->port());
        KESTRIN_TRY_COMPARE(server->httpConnectionCount(), 1);
        std::vector<std::unique_ptr<RawConnection>> waiting;
        for (int i = 0; i < 4; ++i) waiting.push_back(std::make_unique<RawConnection>(server->port()));
        QVERIFY(waiting[0]->waitClosed());
        QVERIFY(waiting[1]->waitClosed());
        QVERIFY(!waiting[2]->closed() && !waiting[3]->closed());
        limits.headerTimeoutMs = 300; // the bound under test
        server->setConnectionLimits(limits);
        RawConnection late(server->port());
        QVERIFY(waiting[2]->waitClosed());
        QVERIFY(late.waitClosed());
        QVERIFY(!held.closed());
        QCOMPARE(server->httpConnectionCount(), 1);
    }

    // Connections past the cap are answered 503 and closed; once one closes,
    // a new one is served again.
    void openConnectionsHaveACap() {
        HttpLimits limits = server->connectionLimits();
        limits.maxConnections = 3;
        server->setConnectionLimits(limits);
        std::vector<std::unique_ptr<RawConnection>> open;
        for (int i = 0; i < 3; ++i) open.push_back(std::make_unique<RawConnection>(server->port()));
        KESTRIN_TRY_COMPARE(server->httpConnectionCount(), 3);
        RawConnection extra(server->port());
        extra.write(requestHead("/rest/v1/classes?select=id"));
        const RawAnswer refused = extra.answer();
        QCOMPARE(refused.status, 503);
        QVERIFY(refused.complete);
        QVERIFY(extra.waitClosed());
        QCOMPARE(server->httpConnectionCount(), 3);
        // The open ones are served.
        open[0]->write(requestHead("/rest/v1/classes?select=id"));
        QCOMPARE(open[0]->answer().status, 200);
        // One closes: a new connection is served.
        open.pop_back();
        KESTRIN_TRY_COMPARE(server->httpConnectionCount(), 2);
        RawConnection next(server->port());
        next.write(requestHead("/rest/v1/classes?select=id"));
        QCOMPARE(next.answer().status, 200);
    }
};

QTEST_GUILESS_MAIN(TestStandinLimits)
#include "tst_standin_limits.moc"
