// Edge function calls against the stand-in backend.
#include "backend_contract_watch.h"
#include "standin_fixture.h"

#include <QTest>

using namespace kestrin;
using json = nlohmann::ordered_json;
using testing::await;

// Calls one registered function through the client and checks both directions: what the server
// recorded of the request, and how its answer comes back as JSON or as an exception. A single
// server and client are set up once and shared by all tests, while the recorded requests are
// cleared before each one. Because the client is shared, a test that signs in must sign out again,
// or the next one would run as that user.
class TestSupabaseFunctions : public QObject {
    Q_OBJECT

#if KESTRIN_HAVE_STANDIN
    std::unique_ptr<testing::StandinServer> m_server;
    std::unique_ptr<SupabaseClient> m_client;
#endif

private slots:
    void initTestCase() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        m_server = std::make_unique<testing::StandinServer>();
        QVERIFY(m_server->start());
        // The handler reports what it was given: the body under "echo" and the caller's user id,
        // or null when the request came without a user. The action "fail" gives a 400 instead, so
        // one function serves both the success and the failure test.
        m_server->registerFunction("photos", [](kestrin::standin::StandinContext &ctx, const json &body,
                                                const kestrin::standin::RecordedRequest &) -> std::pair<int, json> {
            if (body.value("action", std::string()) == "fail")
                return {400, json{{"error", "unknown action"}}};
            return {200, json{{"user", ctx.userId ? json(ctx.userId->toStdString()) : json(nullptr)}, {"echo", body}}};
        });
        m_client = std::make_unique<SupabaseClient>(testing::clientOptions(*m_server, std::make_shared<MemorySecretStore>()));
        // Awaited here so that the tests find a started client; the fresh store means it begins
        // without a session.
        await(m_client->start());
#endif
    }

    void init() {
#if KESTRIN_HAVE_STANDIN
        if (m_server)
            m_server->clearRequests();
#endif
    }

    void invokeSendsJsonAndAnswersJson() {
#if KESTRIN_HAVE_STANDIN
        const json body{{"action", "list"}, {"class_id", "c1"}};
        json answer = await(m_client->functions().invoke("photos", body));
        QCOMPARE_JSON(answer["echo"], body);
        // The publishable key is sent as the bearer token but stands for no user, so the function
        // sees null.
        QVERIFY(answer["user"].is_null());
        auto r = m_server->requests().last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QString("/functions/v1/photos"));
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(r.headers.value("apikey"), m_server->publishableKey().toUtf8());
        QCOMPARE(r.headers.value("authorization"), "Bearer " + m_server->publishableKey().toUtf8());
        QCOMPARE_JSON(json::parse(r.body.toStdString()), body);

        // Signed in, the function sees the user; a header the caller sets is kept.
        const QString userId = m_server->createUser("fn@example.org", "a long passphrase");
        await(m_client->auth().signInWithPassword("fn@example.org", "a long passphrase"));
        answer = await(m_client->functions().invoke("photos", body, {{"X-Trace", "42"}}));
        QCOMPARE(QString::fromStdString(answer["user"].get<std::string>()), userId);
        // Read again because r is a copy of the earlier request and does not follow the new one.
        r = m_server->requests().last();
        const QByteArray accessToken = m_client->auth().currentSession()->accessToken.toUtf8();
        QCOMPARE(r.headers.value("authorization"), "Bearer " + accessToken);
        QCOMPARE(r.headers.value("x-trace"), QByteArray("42"));
        // Puts the shared client back on the publishable key for the tests that follow.
        await(m_client->auth().signOut());
#endif
    }

    void failuresBecomeExceptions() {
#if KESTRIN_HAVE_STANDIN
        const kestrin::test::ProbesOutsideTheContract probes; // a function no backend has
        try {
            await(m_client->functions().invoke("photos", json{{"action", "fail"}}));
            QFAIL("no exception");
        } catch (const FunctionException &e) {
            QCOMPARE(e.status(), 400);
            // The message is taken from the "error" field of the body, while details() keeps the
            // whole body for callers that need more than the text.
            QCOMPARE(e.message(), QString("unknown action"));
            QCOMPARE_JSON(e.details(), json({{"error", "unknown action"}}));
            QVERIFY(!e.isRelayError());
        }
        try {
            await(m_client->functions().invoke("no-such-function", json::object()));
            QFAIL("no exception");
        } catch (const FunctionException &e) {
            QCOMPARE(e.status(), 404);
        }
        m_server->setUnreachable(true);
        // No answer arrived at all, so this is a NetworkException and not a FunctionException with
        // some status.
        QVERIFY_THROWS_EXCEPTION(NetworkException, await(m_client->functions().invoke("photos", json::object())));
        m_server->setUnreachable(false);
        // Never retried: one attempt each.
        QCOMPARE(testing::recorded(*m_server, "/functions/v1/photos").size(), 1);
#endif
    }

    void cleanupTestCase() {
#if KESTRIN_HAVE_STANDIN
        // The client goes first, so it never outlives the server it is connected to.
        m_client.reset();
        m_server.reset();
#endif
    }
};

QTEST_GUILESS_MAIN(TestSupabaseFunctions)
#include "tst_supabase_functions.moc"
