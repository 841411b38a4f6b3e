// The stand-in as test equipment: the request log, injected faults, the
// unreachable switch, edge functions and the demo school.
#include "standin_client.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

// Drives a StandinServer living in the test process over HTTP and checks both the answers and what
// the server recorded. init() gives each test a newly built, seeded and started server, and
// cleanup() discards it, so faults, logged requests and sign-ins do not carry over. Tests arrange
// state by calling the server object directly, then send requests through http, whose bearer
// decides which user they are made as. fileStoreKeepsData() also builds two servers of its own on
// one database file.
class TestStandinServer : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    // Built from *server and dropped before it: cleanup() resets it first, and the reverse order
    // of member destruction would do the same.
    std::unique_ptr<Client> http;

private slots:
    void init() {
        server = std::make_unique<StandinServer>();
        server->seedDemo();
        // A failed start returns here, before http exists; Qt Test then skips the test function,
        // so the tests can use http without checking it.
        QVERIFY(server->start());
        http = std::make_unique<Client>(*server);
    }
    // School data reads only for the school's staff.
    void signInHeadmaster() {
        // The token comes straight from the server object, so no password is posted. The bearer
        // stays on http until a test changes it.
        http->bearer = QByteArray::fromStdString(server->sessionFor(StandinServer::kDemoHeadmasterId)["access_token"].get<std::string>());
    }
    void cleanup() {
        http.reset();
        server.reset();
    }

    void recordsTheExactWireForm() {
        server->clearRequests();
        // enc() must escape the value: a raw & would end the filter, a raw # would start a
        // fragment, and a + can be read as a blank. They travel as %26, %23 and %2B.
        const QString query = "select=id,first_name&first_name=eq." + enc("a+b & c#d") + "&order=first_name.desc.nullslast";
        http->send("POST", "/rest/v1/children?" + query, R"({"x":1})",
                   {{"Prefer", "return=representation"}, {"Content-Profile", "public"}, {"X-Client-Info", "kestrin-staff/0.1.0"}});
        QCOMPARE(server->requests().size(), 1);
        const RecordedRequest req = server->requests().first();
        QCOMPARE(req.method, "POST");
        QCOMPARE(req.path, "/rest/v1/children");
        // The log keeps the query apart from the path, without its question mark and still
        // percent-encoded.
        QCOMPARE(req.query, query);
        QVERIFY(req.query.contains("%2B") && req.query.contains("%26") && req.query.contains("%23"));
        // Sent as "Prefer" but looked up in lower case, as are the other header names here.
        QCOMPARE(req.headers.value("prefer"), "return=representation");
        QCOMPARE(req.headers.value("content-profile"), "public");
        QCOMPARE(req.headers.value("apikey"), server->publishableKey().toUtf8());
        // No bearer was set, so the client sends the publishable key as the bearer too. This is
        // what a request without a signed-in user looks like.
        QCOMPARE(req.headers.value("authorization"), "Bearer " + server->publishableKey().toUtf8());
        QCOMPARE(req.headers.value("x-client-info"), "kestrin-staff/0.1.0");
        QCOMPARE(req.body, R"({"x":1})");
        server->clearRequests();
        QVERIFY(server->requests().isEmpty());
    }

    void injectedFaults() {
        // An error status with a body, once, on one method and path.
        server->injectFault("GET", "/rest/v1/children", Fault{503, R"({"code":"PGRST002","message":"busy"})", false, 0, false, 1});
        Reply r = http->get("/rest/v1/children?select=id");
        QCOMPARE(r.status, 503);
        QCOMPARE(r.data()["code"], "PGRST002");
        QCOMPARE(http->get("/rest/v1/children?select=id").status, 200);
        // Other methods and paths are untouched.
        server->injectFault("POST", "/rest/v1/", Fault{500, {}});
        QCOMPARE(http->get("/rest/v1/classes?select=id").status, 200);
        QCOMPARE(http->post("/rest/v1/classes", {{"name", "x"}}).status, 500);
        server->clearFaults();
        // A dropped connection gives no answer at all.
        Fault drop;
        drop.dropConnection = true;
        server->injectFault("", "/auth/v1/token", drop);
        r = http->post("/auth/v1/token?grant_type=password", {{"email", "a@b.cd"}, {"password", "x"}});
        // Without an HTTP answer the status is 0, and the network error is what tells the failure
        // apart.
        QCOMPARE(r.status, 0);
        QVERIFY(r.error != QNetworkReply::NoError);
        server->clearFaults();
        // Malformed JSON with a success status.
        Fault malformed;
        malformed.malformedJson = true;
        server->injectFault("", "/rest/v1/schools", malformed);
        r = http->get("/rest/v1/schools?select=id");
        QCOMPARE(r.status, 200);
        // data() returns a discarded JSON value for a body that does not parse, so a 200 alone
        // does not prove there is anything to read.
        QVERIFY(r.data().is_discarded());
        server->clearFaults();
        // A delay alone answers normally, later.
        Fault slow;
        slow.delayMs = 300;
        slow.times = 1;
        server->injectFault("", "/rest/v1/schools", slow);
        // Needed for the row read below: without a signed-in user the school tables answer with an
        // empty array.
        signInHeadmaster();
        QElapsedTimer t;
        t.start();
        r = http->get("/rest/v1/schools?select=name");
        // Only a lower bound, 10 ms under the injected 300, so timer rounding or a slow machine
        // does not fail the test.
        QVERIFY(t.elapsed() >= 290);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.data()[0]["name"], "Sunbird Preschool");
        // Faulted requests are still recorded.
        QVERIFY(server->requests().size() >= 6);
    }

    void unreachableSwitch() {
        server->setUnreachable(true);
        server->clearRequests();
        Reply r = http->get("/rest/v1/schools?select=id");
        QVERIFY(r.error != QNetworkReply::NoError);
        QCOMPARE(r.status, 0);
        r = http->post("/auth/v1/token?grant_type=password", {{"email", "a@b.cd"}, {"password", "x"}});
        QVERIFY(r.error != QNetworkReply::NoError);
        // Unlike an injected fault, which still leaves a record, the unreachable switch keeps
        // requests out of the log.
        QVERIFY(server->requests().isEmpty());
        server->setUnreachable(false);
        QCOMPARE(http->get("/rest/v1/schools?select=id").status, 200);
    }

    void edgeFunctions() {
        // A handler returns a status with its JSON, or throws. The StandinError below reaches the
        // caller as status 400 with its message in the "error" field.
        server->registerFunction("photos", [](StandinContext &ctx, const json &body, const RecordedRequest &req) {
            if (body.value("action", std::string()) == "boom") throw StandinError{400, "bad_action", "Unknown action"};
            return std::pair<int, json>{200, {{"action", body.value("action", std::string())},
                                              {"user", ctx.userId ? ctx.userId->toStdString() : "anon"},
                                              {"method", req.method.toStdString()}}};
        });
        Reply r = http->post("/functions/v1/photos", {{"action", "url"}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.data().dump(), json({{"action", "url"}, {"user", "anon"}, {"method", "POST"}}).dump());
        http->bearer = QByteArray::fromStdString(server->sessionFor(StandinServer::kDemoHeadmasterId)["access_token"].get<std::string>());
        QCOMPARE(http->post("/functions/v1/photos", {{"action", "url"}}).data()["user"], StandinServer::kDemoHeadmasterId);
        r = http->post("/functions/v1/photos", {{"action", "boom"}});
        QCOMPARE(r.status, 400);
        QCOMPARE(r.data()["error"], "Unknown action");
        QCOMPARE(http->post("/functions/v1/nothing", json::object()).status, 404);
        http->bearer = "not-a-token";
        // An unknown token is refused outright, not treated as anonymous; the anonymous call above
        // got 200.
        QCOMPARE(http->post("/functions/v1/photos", {{"action", "url"}}).status, 401);
        QCOMPARE(http->get("/elsewhere").status, 404);
    }

    void demoSchool() {
        // The owner, the headmaster, the teacher and a user waiting for a school.
        QCOMPARE(server->demoAccounts().size(), 4);
        QStringList roles;
        for (const DemoAccount &a : server->demoAccounts()) roles << a.role;
        QCOMPARE(roles, (QStringList{"super_admin", "headmaster", "teacher", "none"}));
        for (const DemoAccount &a : server->demoAccounts()) {
            const Reply r = http->post("/auth/v1/token?grant_type=password",
                                       {{"email", a.email.toStdString()}, {"password", server->demoPassword().toStdString()}});
            QCOMPARE(r.status, 200);
            // A separate client for each account keeps http without a bearer, so every password
            // sign-in in this loop goes out unauthenticated.
            Client asUser(*server);
            asUser.bearer = QByteArray::fromStdString(r.data()["access_token"].get<std::string>());
            // The name after the ! picks the foreign key to follow, and the school comes back as
            // an object nested in the role row.
            const json roles = asUser.get("/rest/v1/user_roles?select=role,class_id,schools!user_roles_school_id_fkey(name)"
                                          "&user_id=eq." + a.userId + "&is_active=eq.true").data();
            // The school's data reads for its staff; the waiting user reads only their own profile.
            const size_t children = asUser.get("/rest/v1/children?select=id").data().size();
            const json profiles = asUser.get("/rest/v1/user_profiles?select=id").data();
            if (a.role == "none") {
                QCOMPARE(roles, json::array());
                QCOMPARE(children, 0u);
                QVERIFY(profiles.size() <= 1u);
                for (const json &p : profiles) QCOMPARE(p["id"], a.userId.toStdString());
            } else {
                // The owner, the headmaster and the teacher all see the same 14 children, so
                // reading goes by school and not by class; the class filter further down narrows
                // them to 12.
                QCOMPARE(children, 14u);
                QVERIFY(profiles.size() >= 3u);
                QCOMPARE(roles.size(), 1u);
                QCOMPARE(QString::fromStdString(roles[0]["role"].get<std::string>()), a.role);
                QCOMPARE(roles[0]["schools"]["name"], "Sunbird Preschool");
            }
        }
        signInHeadmaster();
        QCOMPARE(http->get("/rest/v1/children?select=id&class_id=eq." + kButterflies).data().size(), 12u);
        const json settings = http->get("/rest/v1/schools?select=settings").data()[0]["settings"];
        QCOMPARE(settings["operating_days"], json::array({1, 2, 3, 4, 5}));
        // The publishable key alone reads no school data.
        Client anonymous(*server);
        // Missing access shows as an empty list, not as an error, so a test that forgets to sign
        // in sees no rows.
        QCOMPARE(anonymous.get("/rest/v1/children?select=id").data(), json::array());
        server->seedDemo(); // seeding again changes nothing
        QCOMPARE(http->get("/rest/v1/schools?select=id").data().size(), 1u);
    }

    void fileStoreKeepsData() {
        QTemporaryDir dir;
        const QString path = dir.filePath("standin.sqlite");
        {
            // The scope destroys the first server before the second opens the same file. It is
            // never started: seeding and the store work without listening.
            StandinServer first(path);
            first.seedDemo();
            first.store().insertRow("classes", {{"school_id", kSchool.toStdString()}, {"name", "Kept"}});
        }
        StandinServer second(path);
        QVERIFY(!second.store().isNew());
        QCOMPARE(second.store().query("SELECT name FROM classes WHERE name = 'Kept'").size(), 1);
        // Seeding runs on a store that already holds the demo data, and the teacher's password
        // must still work afterwards.
        second.seedDemo();
        QVERIFY(second.start());
        Client c(second);
        QCOMPARE(c.post("/auth/v1/token?grant_type=password",
                        {{"email", "teacher@demo.kestrin.test"}, {"password", second.demoPassword().toStdString()}}).status, 200);
    }
};

// Supplies main() with a QCoreApplication, enough for networking without a display. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStandinServer)
#include "tst_standin_server.moc"
