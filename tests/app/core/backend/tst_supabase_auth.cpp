// The sign-in client against the stand-in backend: sign-in, the stored
// session across restarts, refresh, sign-out, sign-up and the PKCE flow.
#include "standin_fixture.h"

#include "log_capture.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrin;
using json = nlohmann::ordered_json;
using ::testing::await;

namespace {
const QString kEmail = "lead@example.org";
const QString kPassword = "correct horse";
// The entry under which the session is stored. The first sign-in test compares it with the
// client's own sessionStorageKey(), so a change in how the client forms its key shows up there and
// not as puzzling empty reads elsewhere.
const QString kSessionKey = "sb-127-auth-token";

// Every auth event a client announces, in order.
struct EventLog {
    // Holds whole states rather than bare events, so a test can also look at the session that came
    // with an event.
    QList<AuthState> states;
    explicit EventLog(AuthClient &auth) {
        // The lambda captures this, so a log must stay at its address and be alive whenever the
        // client emits. The connection's context is the client, which means it ends with the
        // client and not with the log.
        QObject::connect(&auth, &AuthClient::authStateChanged, &auth, [this](const AuthState &s) { states.append(s); });
    }
    // Drops the sessions and keeps the order, so one comparison with a literal list checks which
    // events came, how many and in what sequence.
    QList<AuthChangeEvent> events() const {
        QList<AuthChangeEvent> out;
        for (const auto &s : states)
            out.append(s.event);
        return out;
    }
};

[[maybe_unused]] json storedSession(const MemorySecretStore &store) {
    const auto value = store.value(kSessionKey);
    return value ? json::parse(value->toStdString(), nullptr, false) : json(nullptr);
}
} // namespace

// Without KESTRIN_HAVE_STANDIN the bodies that need a server compile to nothing, while the slots
// themselves remain. The table test of refusesSession() needs no server and runs in both builds.
class TestSupabaseAuth : public QObject {
    Q_OBJECT

#if KESTRIN_HAVE_STANDIN
    std::unique_ptr<::testing::StandinServer> m_server;
    // Shared with the clients, so what one client wrote is still here after it is destroyed. Tests
    // also read and seed it directly.
    std::shared_ptr<MemorySecretStore> m_store;

    // Automatic refresh is off unless asked for, because a background refresh would add requests
    // and events to tests that count them exactly. The 50 ms tick keeps the test that does turn it
    // on short.
    std::unique_ptr<SupabaseClient> makeClient(bool autoRefresh = false) {
        auto options = ::testing::clientOptions(*m_server, m_store);
        options.auth.autoRefreshToken = autoRefresh;
        options.auth.autoRefreshTickMs = 50;
        return std::make_unique<SupabaseClient>(options);
    }
    // Signs in through the real flow, then clears the recorded requests. The sign-in itself posts
    // to /auth/v1/token, the endpoint refreshes use too, so without the clearing a test expecting
    // one refresh request would count two.
    std::unique_ptr<SupabaseClient> signedInClient() {
        auto client = makeClient();
        await(client->start());
        await(client->auth().signInWithPassword(kEmail, kPassword));
        m_server->clearRequests();
        return client;
    }
#endif

private slots:
    // Qt Test runs this before each test function and again before each data row, so users,
    // faults, token lifetime and stored sessions do not carry over from one row to the next.
    void init() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        m_server = std::make_unique<::testing::StandinServer>();
        QVERIFY(m_server->start());
        m_server->createUser(kEmail, kPassword, json{{"full_name", "Jo Lead"}});
        m_store = std::make_shared<MemorySecretStore>();
#endif
    }

    // Clients are locals of the test functions and are gone by now, even when a failed check
    // returned early, so none of them outlives the server it talks to.
    void cleanup() {
#if KESTRIN_HAVE_STANDIN
        m_server.reset();
        m_store.reset();
#endif
    }

    void passwordSignInStoresTheSessionAndAnnouncesIt() {
#if KESTRIN_HAVE_STANDIN
        auto client = makeClient();
        QCOMPARE(client->sessionStorageKey(), kSessionKey);
        // Attached before start(), since the initial event is announced during start() and would
        // otherwise be missed.
        EventLog log(client->auth());
        await(client->start());
        const AuthResponse response = await(client->auth().signInWithPassword(kEmail, kPassword));
        QVERIFY(response.session);
        QCOMPARE(response.user->email(), kEmail);

        // A mismatch here leaves the test, so the indexed reads of states[0] and states[1] below
        // stay within the list.
        QCOMPARE(log.events(), (QList<AuthChangeEvent>{AuthChangeEvent::InitialSession, AuthChangeEvent::SignedIn}));
        QVERIFY(!log.states[0].session);
        QCOMPARE(log.states[1].session->accessToken, response.session->accessToken);
        // The store must hold the same token pair the caller received, as that entry is all a
        // later client has to restore from. The expiry is compared in seconds since the epoch.
        const json stored = storedSession(*m_store);
        QCOMPARE(QString::fromStdString(stored.value("access_token", std::string())), response.session->accessToken);
        QCOMPARE(QString::fromStdString(stored.value("refresh_token", std::string())), response.session->refreshToken);
        QVERIFY(stored["expires_at"].get<qint64>() > QDateTime::currentSecsSinceEpoch());

        const auto token = ::testing::recorded(*m_server, "/auth/v1/token").first();
        QCOMPARE(token.query, QString("grant_type=password"));
        QCOMPARE(token.headers.value("apikey"), m_server->publishableKey().toUtf8());
        // Before there is a session the publishable key fills both roles: it goes out as apikey
        // and as the bearer token.
        QCOMPARE(token.headers.value("authorization"), "Bearer " + m_server->publishableKey().toUtf8());
        QCOMPARE(token.headers.value("x-supabase-api-version"), QByteArray("2024-01-01"));

        // REST requests now carry the access token.
        await(client->from("schools").select("id").execute());
        QCOMPARE(::testing::recorded(*m_server, "/rest/v1/schools").last().headers.value("authorization"),
                 "Bearer " + response.session->accessToken.toUtf8());
#endif
    }

    void wrongPasswordIsRefused() {
#if KESTRIN_HAVE_STANDIN
        auto client = makeClient();
        await(client->start());
        // Attached after start(), so the initial event is not in it and an empty list means that
        // the failed sign-in announced nothing.
        EventLog log(client->auth());
        try {
            await(client->auth().signInWithPassword(kEmail, "wrong"));
            // Reached just when the sign-in did not throw; without it a client that accepted the
            // wrong password would pass over the catch block unnoticed.
            QFAIL("no exception");
        } catch (const AuthException &e) {
            QCOMPARE(e.code(), QString("invalid_credentials"));
            QCOMPARE(e.status(), 400);
            QVERIFY(!e.message().isEmpty());
        }
        QVERIFY(log.states.isEmpty());
        QVERIFY(!client->auth().currentSession());
        QCOMPARE(m_store->value(kSessionKey), std::nullopt);
#endif
    }

    void restartRestoresTheStoredSession() {
#if KESTRIN_HAVE_STANDIN
        QString accessToken;
        {
            // The inner block destroys the first client before the second is made. Only the token
            // text and the store survive it, which is what a restart leaves behind.
            auto first = signedInClient();
            accessToken = first->auth().currentSession()->accessToken;
        }
        auto second = makeClient();
        EventLog log(second->auth());
        await(second->start());
        // A restored session arrives inside the initial event; no SignedIn follows. Code that
        // waits for SignedIn alone would miss a user who was already signed in.
        QCOMPARE(log.events(), QList<AuthChangeEvent>{AuthChangeEvent::InitialSession});
        QVERIFY(log.states[0].session);
        QCOMPARE(log.states[0].session->accessToken, accessToken);
        QCOMPARE(second->auth().currentUser()->email(), kEmail);
        // Restoring has to reach the realtime connection and REST requests too, not just the auth
        // client.
        QCOMPARE(second->realtime().accessToken(), accessToken);
        await(second->from("schools").select("id").execute());
        QCOMPARE(m_server->requests().last().headers.value("authorization"), "Bearer " + accessToken.toUtf8());
#endif
    }

    void withoutASessionTheBearerIsThePublishableKey() {
#if KESTRIN_HAVE_STANDIN
        auto client = makeClient();
        EventLog log(client->auth());
        await(client->start());
        QCOMPARE(log.events(), QList<AuthChangeEvent>{AuthChangeEvent::InitialSession});
        QVERIFY(!log.states[0].session);
        await(client->from("schools").select("id").execute());
        QCOMPARE(m_server->requests().last().headers.value("authorization"), "Bearer " + m_server->publishableKey().toUtf8());
#endif
    }

    // Two kinds of unusable entry. Text that does not parse gives a plain start without a session,
    // while JSON that parses but lacks the access token or the user also announces SignedOut and
    // has its entry removed.
    void unusableStoredSessions_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("not JSON") << "{not json" << false;
        QTest::newRow("no access token") << "{\"refresh_token\":\"r\",\"user\":{\"id\":\"u\"}}" << true;
        QTest::newRow("no user") << "{\"access_token\":\"a\"}" << true;
    }
    void unusableStoredSessions() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(QString, stored);
        QFETCH(bool, signedOut);
        // Seeded before the client exists, because start() is what reads the entry.
        m_store->setValue(kSessionKey, stored);
        auto client = makeClient();
        EventLog log(client->auth());
        await(client->start());
        // The initial event comes first in all three rows and carries no session, so in the rows
        // that sign out, SignedOut follows it and does not replace it.
        QCOMPARE(log.states.first().event, AuthChangeEvent::InitialSession);
        QVERIFY(!log.states.first().session);
        QCOMPARE(log.events().contains(AuthChangeEvent::SignedOut), signedOut);
        QVERIFY(!client->auth().currentSession());
        if (signedOut)
            QCOMPARE(m_store->value(kSessionKey), std::nullopt);
#endif
    }

    void refreshRotatesTheTokensAndAnnouncesIt() {
#if KESTRIN_HAVE_STANDIN
        auto client = signedInClient();
        // A copy, taken because the refresh replaces the current session and the old refresh token
        // is needed for two comparisons below.
        const Session before = *client->auth().currentSession();
        EventLog log(client->auth());
        const Session after = await(client->auth().refreshSession());
        QVERIFY(after.refreshToken != before.refreshToken);
        QCOMPARE(log.events(), QList<AuthChangeEvent>{AuthChangeEvent::TokenRefreshed});
        // The rotated token must reach the store: the old one has been spent, and a restart that
        // read it back would be left with a token the service may refuse.
        QCOMPARE(QString::fromStdString(storedSession(*m_store)["refresh_token"].get<std::string>()), after.refreshToken);
        QCOMPARE(client->realtime().accessToken(), after.accessToken);
        const auto r = ::testing::recorded(*m_server, "/auth/v1/token").last();
        QCOMPARE(r.query, QString("grant_type=refresh_token"));
        // Compares the whole body, so the refresh sends the old refresh token and no other field.
        QCOMPARE_JSON(json::parse(r.body.toStdString()), json({{"refresh_token", before.refreshToken.toStdString()}}));
#endif
    }

    void concurrentRefreshesShareOneRequest() {
#if KESTRIN_HAVE_STANDIN
        auto client = signedInClient();
        auto first = client->auth().refreshSession();
        // Started before the first is awaited, so it finds a refresh already under way and joins
        // it. Two separate requests would spend the same refresh token twice, and the later one
        // could be refused as already used.
        auto second = client->auth().refreshSession();
        const Session a = await(std::move(first));
        const Session b = await(std::move(second));
        QCOMPARE(a.accessToken, b.accessToken);
        QCOMPARE(::testing::recorded(*m_server, "/auth/v1/token").size(), 1);
#endif
    }

    void refusedRefreshSignsOut() {
#if KESTRIN_HAVE_STANDIN
        auto client = signedInClient();
        EventLog log(client->auth());
        kestrin::standin::Fault fault;
        fault.status = 400;
        fault.body = "{\"code\":\"refresh_token_not_found\",\"message\":\"Invalid Refresh Token: Refresh Token Not Found\"}";
        // Injected after the sign-in, which posts to the same path and would otherwise have been
        // the call that failed.
        m_server->injectFault("POST", "/auth/v1/token", fault);
        try {
            await(client->auth().refreshSession());
            QFAIL("no exception");
        } catch (const AuthException &e) {
            QCOMPARE(e.code(), QString("refresh_token_not_found"));
        }
        // One refusal undoes everything the session had reached: a single SignedOut, no current
        // session, no stored entry, and realtime back on the publishable key.
        QCOMPARE(log.events(), QList<AuthChangeEvent>{AuthChangeEvent::SignedOut});
        QVERIFY(!client->auth().currentSession());
        QCOMPARE(m_store->value(kSessionKey), std::nullopt);
        QCOMPARE(client->realtime().accessToken(), m_server->publishableKey());
#endif
    }

    void unreachableServerKeepsTheSession() {
#if KESTRIN_HAVE_STANDIN
        auto client = signedInClient();
        const auto storedBefore = m_store->value(kSessionKey);
        EventLog log(client->auth());
        m_server->setUnreachable(true);
        // The exception type carries the difference: NetworkException means no verdict on the
        // token was received, so the session, its stored form and the event log must all be
        // unchanged afterwards.
        QVERIFY_THROWS_EXCEPTION(NetworkException, await(client->auth().refreshSession()));
        m_server->setUnreachable(false);
        QVERIFY(log.states.isEmpty());
        QVERIFY(client->auth().currentSession());
        QCOMPARE(m_store->value(kSessionKey), storedBefore);
#endif
    }

    void serverFailuresAreRetried() {
#if KESTRIN_HAVE_STANDIN
        auto client = signedInClient();
        kestrin::standin::Fault fault;
        fault.status = 503;
        fault.body = "{\"message\":\"try later\"}";
        // Two answers of 503 and then the server's real one make three recorded requests within a
        // single refreshSession() call. The caller sees neither failure, and the log shows one
        // TokenRefreshed, not one per attempt.
        fault.times = 2;
        m_server->injectFault("POST", "/auth/v1/token", fault);
        EventLog log(client->auth());
        await(client->auth().refreshSession());
        QCOMPARE(log.events(), QList<AuthChangeEvent>{AuthChangeEvent::TokenRefreshed});
        QCOMPARE(::testing::recorded(*m_server, "/auth/v1/token").size(), 3);
#endif
    }

    // What a school network puts between the client and the sign-in service
    // (a captive portal, a proxy, a rate limit, a server that takes the
    // connection and never answers) is no refusal: the session stays, and
    // the refresh succeeds once the fault is gone. Only the service's own
    // refusal of the refresh token signs out.
    void refreshFaults_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<bool>("noAnswer");
        QTest::addColumn<bool>("signsOut");
        // Success by status alone is not enough: a 200 whose body is no session counts as a
        // network failure. The truncated JSON row below checks the same with the right content
        // type.
        QTest::newRow("portal page with 200") << 200 << QByteArray("text/html") << QByteArray("<html><body>Accept the terms</body></html>") << QByteArray() << false << false;
        QTest::newRow("redirect 302") << 302 << QByteArray("text/html") << QByteArray() << QByteArray("http://portal.example/login") << false << false;
        // Pairs with the last row. Both are 403, but this one is a page without an error code and
        // keeps the session, while that one names session_not_found and ends it.
        QTest::newRow("proxy page with 403") << 403 << QByteArray("text/html") << QByteArray("<html><h1>Access denied by proxy</h1></html>") << QByteArray() << false << false;
        QTest::newRow("truncated JSON with 200") << 200 << QByteArray("application/json") << QByteArray("{\"access_token\":\"eyJ\",\"refresh_tok") << QByteArray() << false << false;
        QTest::newRow("server unavailable 503") << 503 << QByteArray("application/json") << QByteArray(R"({"message":"upstream unavailable"})") << QByteArray() << false << false;
        QTest::newRow("request timeout 408") << 408 << QByteArray("text/plain") << QByteArray("Request Timeout") << QByteArray() << false << false;
        // Has a well-formed error code and still keeps the session, so a code by itself does not
        // make a refusal.
        QTest::newRow("rate limit 429") << 429 << QByteArray("application/json") << QByteArray(R"({"code":"over_request_rate_limit","message":"Request rate limit reached"})") << QByteArray() << false << false;
        // Status 0 and the empty fields are fillers here, as noAnswer is what this row is about.
        QTest::newRow("no answer") << 0 << QByteArray() << QByteArray() << QByteArray() << true << false;
        QTest::newRow("refused: token not found") << 400 << QByteArray("application/json") << QByteArray(R"({"code":"refresh_token_not_found","message":"Invalid Refresh Token: Refresh Token Not Found"})") << QByteArray() << false << true;
        // The older error form names its code in "error" instead of "code"; it has to be
        // understood as a refusal as well.
        QTest::newRow("refused: legacy invalid_grant") << 400 << QByteArray("application/json") << QByteArray(R"({"error":"invalid_grant","error_description":"Invalid Refresh Token: Already Used"})") << QByteArray() << false << true;
        QTest::newRow("refused: session revoked 403") << 403 << QByteArray("application/json") << QByteArray(R"({"code":"session_not_found","message":"Session from session_id claim in JWT does not exist"})") << QByteArray() << false << true;
    }
    void refreshFaults() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, location);
        QFETCH(bool, noAnswer);
        QFETCH(bool, signsOut);
        auto options = ::testing::clientOptions(*m_server, m_store);
        // Bounds the row in which the server never answers, so that the refresh fails by timeout
        // in a short time.
        options.requestTimeoutMs = 1500;
        auto client = std::make_unique<SupabaseClient>(options);
        await(client->start());
        await(client->auth().signInWithPassword(kEmail, kPassword));
        const auto storedBefore = m_store->value(kSessionKey);
        EventLog log(client->auth());

        kestrin::standin::Fault fault;
        fault.status = status;
        fault.contentType = contentType;
        fault.body = body;
        // The header is added just for the redirect row, the one row with a location.
        if (!location.isEmpty())
            fault.headers.append(qMakePair(QByteArray("Location"), location));
        fault.noAnswer = noAnswer;
        m_server->injectFault("POST", "/auth/v1/token", fault);

        if (signsOut) {
            QVERIFY_THROWS_EXCEPTION(AuthException, await(client->auth().refreshSession()));
            QCOMPARE(log.events(), QList<AuthChangeEvent>{AuthChangeEvent::SignedOut});
            QVERIFY(!client->auth().currentSession());
            QCOMPARE(m_store->value(kSessionKey), std::nullopt);
            // No session is left to refresh, so the recovery part below applies just to the rows
            // that keep it.
            return;
        }
        QVERIFY_THROWS_EXCEPTION(NetworkException, await(client->auth().refreshSession()));
        QVERIFY(log.states.isEmpty());
        QVERIFY(client->auth().currentSession());
        QCOMPARE(m_store->value(kSessionKey), storedBefore);

        // With the fault gone the kept refresh token must still work. The log was empty until now,
        // so the one TokenRefreshed belongs to this second call.
        m_server->clearFaults();
        const Session after = await(client->auth().refreshSession());
        QCOMPARE(log.events(), QList<AuthChangeEvent>{AuthChangeEvent::TokenRefreshed});
        QCOMPARE(client->auth().currentSession()->refreshToken, after.refreshToken);
#endif
    }

    // The rule as a table of status and code. A 400 or 401 that carries a code refuses; a 403
    // refuses for session_not_found but not for "forbidden"; an empty code, 408, 429, 500 and an
    // undecodable 200 do not refuse.
    void onlyTheServicesOwnRefusalEndsTheSession_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("refuses");
        QTest::newRow("400 token not found") << 400 << "refresh_token_not_found" << true;
        QTest::newRow("400 already used") << 400 << "refresh_token_already_used" << true;
        QTest::newRow("400 legacy grant") << 400 << "invalid_grant" << true;
        QTest::newRow("401 with a code") << 401 << "no_authorization" << true;
        QTest::newRow("403 session gone") << 403 << "session_not_found" << true;
        QTest::newRow("403 without a code (a page)") << 403 << "" << false;
        QTest::newRow("403 other code") << 403 << "forbidden" << false;
        QTest::newRow("400 without a code") << 400 << "" << false;
        QTest::newRow("408") << 408 << "request_timeout" << false;
        QTest::newRow("429") << 429 << "over_request_rate_limit" << false;
        QTest::newRow("500") << 500 << "unexpected_failure" << false;
        QTest::newRow("200 undecodable") << 200 << "invalid_response" << false;
    }
    void onlyTheServicesOwnRefusalEndsTheSession() {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, refuses);
        // Both forms of refusesSession() must agree on each row. For 403 with "session_not_found"
        // the plain form and the AuthException form give true, yet a NetworkException with that
        // same status and code gives false: the type outweighs its contents.
        QCOMPARE(refusesSession(status, code), refuses);
        QCOMPARE(refusesSession(AuthException("x", code, status)), refuses);
        QVERIFY(!refusesSession(NetworkException("x", code, status)));
    }

    // A read whose token the backend no longer takes is refreshed and tried
    // once more; a refused refresh signs out with the sign-out line.
    void aRejectedTokenIsRefreshedAndTheReadRetried() {
#if KESTRIN_HAVE_STANDIN
        auto client = signedInClient();
        const QString before = client->auth().currentSession()->accessToken;
        kestrin::standin::Fault fault;
        fault.status = 401;
        fault.body = R"({"code":"PGRST303","details":null,"hint":null,"message":"JWT expired"})";
        // Limits the rejection to the first read, so the retry gets the server's real answer.
        fault.times = 1;
        m_server->injectFault("GET", "/rest/v1/schools", fault);
        const json rows = await(client->from("schools").select("id").execute());
        QVERIFY(rows.is_array());
        const auto requests = m_server->requests();
        // The three requests are the rejected read, the refresh and the repeated read, in that
        // order. The exact count also guards the indexed reads below and rules out a second retry.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[1].path, QString("/auth/v1/token"));
        QVERIFY(client->auth().currentSession()->accessToken != before);
        QCOMPARE(requests[2].headers.value("authorization"),
                 "Bearer " + client->auth().currentSession()->accessToken.toUtf8());
#endif
    }

    void aRejectedTokenWithARefusedRefreshSignsOut() {
#if KESTRIN_HAVE_STANDIN
        auto client = signedInClient();
        EventLog log(client->auth());
        kestrin::standin::Fault expired;
        expired.status = 401;
        expired.body = R"({"code":"PGRST301","details":null,"hint":null,"message":"JWT could not be decoded"})";
        m_server->injectFault("GET", "/rest/v1/schools", expired);
        kestrin::standin::Fault refused;
        refused.status = 400;
        // The raw string has the delimiter x because its text contains a closing parenthesis
        // followed by a quote, which would end a plain raw string early.
        refused.body = R"x({"code":"session_expired","message":"Session Expired (Revoked by Newer Login)"})x";
        m_server->injectFault("POST", "/auth/v1/token", refused);
        kestrin::testing::LogCapture lines;
        // The caller gets the error of the read it asked for, not the AuthException of the refresh
        // that failed behind it. The sign-out is visible through the event and the log line.
        QVERIFY_THROWS_EXCEPTION(PostgrestException, await(client->from("schools").select("id").execute()));
        QVERIFY(!client->auth().currentSession());
        QCOMPARE(log.events(), QList<AuthChangeEvent>{AuthChangeEvent::SignedOut});
        QCOMPARE(lines.startingWith(QStringLiteral("[Auth] session refresh failed, signing out: ")).size(), 1);
        QCOMPARE(::testing::recorded(*m_server, "/rest/v1/schools").size(), 1); // not tried again
#endif
    }

    void sessionsAreRefreshedBeforeTheyExpire() {
#if KESTRIN_HAVE_STANDIN
        m_server->setAccessTokenLifetime(20); // inside the 40 s threshold from the start
        auto client = makeClient(true);
        await(client->start());
        // Attached before the sign-in, because with a 50 ms tick the first refresh can follow very
        // soon after it.
        EventLog log(client->auth());
        await(client->auth().signInWithPassword(kEmail, kPassword));
        QVERIFY(::testing::waitUntil([&] { return log.events().contains(AuthChangeEvent::TokenRefreshed); }));
        // Renewed tokens last 20 s as well and are due again at once, so the refreshing is stopped
        // before the client and server are torn down.
        client->auth().stopAutoRefresh();
#endif
    }

    void anExpiringTokenIsRefreshedBeforeARequest() {
#if KESTRIN_HAVE_STANDIN
        m_server->setAccessTokenLifetime(20); // inside the 30 s expiry margin
        auto client = signedInClient();
        // True straight after sign-in although the token has 20 s left, since the margin counts a
        // token as expired 30 s early. The read below must therefore refresh first.
        QVERIFY(client->auth().isSessionExpired());
        await(client->from("schools").select("id").execute());
        const auto requests = m_server->requests();
        // One refresh and one read. The new token is inside the margin too, so this also shows
        // that a request refreshes once and then goes ahead instead of looping.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].path, QString("/auth/v1/token"));
        QCOMPARE(requests[1].headers.value("authorization"),
                 "Bearer " + client->auth().currentSession()->accessToken.toUtf8());
#endif
    }

    void signOutEndsTheSessionEvenWhenUnreachable_data() {
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("server reachable") << false;
        QTest::newRow("server unreachable") << true;
    }
    void signOutEndsTheSessionEvenWhenUnreachable() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(bool, unreachable);
        auto client = signedInClient();
        // Kept aside because the session is gone after signOut(), and the logout request has to be
        // matched with the token it ended.
        const QString token = client->auth().currentSession()->accessToken;
        EventLog log(client->auth());
        m_server->setUnreachable(unreachable);
        // Must complete without throwing in both rows: a user without a network still has to be
        // able to sign out on this device.
        await(client->auth().signOut());
        // Restored before the second client is started further down, so both rows check it under
        // the same conditions.
        m_server->setUnreachable(false);
        QCOMPARE(log.events(), QList<AuthChangeEvent>{AuthChangeEvent::SignedOut});
        QVERIFY(!client->auth().currentSession());
        QCOMPARE(m_store->value(kSessionKey), std::nullopt);
        if (!unreachable) {
            const auto logout = ::testing::recorded(*m_server, "/auth/v1/logout");
            QCOMPARE(logout.size(), 1);
            QCOMPARE(logout[0].query, QString("scope=local"));
            QCOMPARE(logout[0].headers.value("authorization"), "Bearer " + token.toUtf8());
        }
        // Signed out for good: a new client finds nothing.
        auto next = makeClient();
        await(next->start());
        QVERIFY(!next->auth().currentSession());
#endif
    }

    // The server decides which way a sign-up goes. Confirmed at once, the answer holds a session;
    // otherwise it holds just a user, and the session comes later through the code exchange.
    void signUpWithAndWithoutASession_data() {
        QTest::addColumn<bool>("autoConfirm");
        QTest::newRow("confirmed at once") << true;
        QTest::newRow("confirmation pending") << false;
    }
    void signUpWithAndWithoutASession() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(bool, autoConfirm);
        m_server->setAutoConfirm(autoConfirm);
        auto client = makeClient();
        await(client->start());
        EventLog log(client->auth());
        const AuthResponse response =
            await(client->auth().signUp("new@example.org", "a long passphrase", json{{"full_name", "Sam New"}}));
        QVERIFY(response.user);
        QCOMPARE(response.user->email(), QString("new@example.org"));
        QCOMPARE(QString::fromStdString(response.user->userMetadata().value("full_name", std::string())), QString("Sam New"));

        const auto signup = ::testing::recorded(*m_server, "/auth/v1/signup").first();
        const json body = json::parse(signup.body.toStdString());
        QCOMPARE_JSON(body["data"], json({{"full_name", "Sam New"}}));
        // The challenge goes out in both rows, since the client cannot know beforehand whether a
        // confirmation will be needed.
        QCOMPARE_JSON(body["code_challenge_method"], json("s256"));

        if (autoConfirm) {
            QVERIFY(response.session);
            QCOMPARE(log.events(), QList<AuthChangeEvent>{AuthChangeEvent::SignedIn});
            QVERIFY(m_store->value(kSessionKey));
            // A session that arrives directly leaves no code to exchange, so the verifier must not
            // linger in the store.
            QCOMPARE(m_store->value(AuthClient::codeVerifierKey()), std::nullopt);
        } else {
            QVERIFY(!response.session);
            QVERIFY(log.states.isEmpty());
            QCOMPARE(m_store->value(kSessionKey), std::nullopt);
            // The flow is under way: its verifier is kept, and the challenge sent is its hash.
            const auto verifier = m_store->value(AuthClient::codeVerifierKey());
            QVERIFY(verifier);
            // The bounds are the verifier lengths PKCE allows.
            QVERIFY(verifier->size() >= 43 && verifier->size() <= 128);
            QCOMPARE(QString::fromStdString(body["code_challenge"].get<std::string>()), AuthClient::codeChallenge(*verifier));
        }
#endif
    }

    void pkceFlowEndsWithTheCodeExchange_data() {
        QTest::addColumn<bool>("recovery");
        QTest::newRow("sign-up confirmation") << false;
        QTest::newRow("password recovery") << true;
    }
    // Runs a flow from its start to the session: the request leaves a verifier in the store, the
    // mail brings the code, and the exchange needs both. The same client and store must serve both
    // halves.
    void pkceFlowEndsWithTheCodeExchange() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(bool, recovery);
        auto client = makeClient();
        await(client->start());
        QString email = kEmail;
        if (recovery) {
            await(client->auth().resetPasswordForEmail(kEmail));
            QCOMPARE(m_server->passwordRecoveryRequests(), QList<QString>{kEmail});
            // The suffix marks the stored verifier as belonging to a recovery. Both flows return
            // through the same kind of callback address, and this one has to end in
            // PasswordRecovery instead of SignedIn.
            QVERIFY(m_store->value(AuthClient::codeVerifierKey())->endsWith("/passwordRecovery"));
        } else {
            // Without this the sign-up would be confirmed at once and there would be no code to
            // exchange.
            m_server->setAutoConfirm(false);
            email = "new@example.org";
            await(client->auth().signUp(email, "a long passphrase"));
            QVERIFY(m_store->value(AuthClient::codeVerifierKey()));
        }
        const auto mails = m_server->sentEmails();
        QVERIFY(!mails.isEmpty());
        const QString code = mails.last().authCode;
        QVERIFY(!code.isEmpty());

        EventLog log(client->auth());
        const AuthResponse response = await(client->auth().getSessionFromUrl(QUrl("kestrin://auth-callback?code=" + code)));
        QVERIFY(response.session);
        QCOMPARE(response.user->email(), email);
        QCOMPARE(log.events(), QList<AuthChangeEvent>{recovery ? AuthChangeEvent::PasswordRecovery : AuthChangeEvent::SignedIn});
        // A finished exchange uses up the verifier and stores the session in the same step.
        QCOMPARE(m_store->value(AuthClient::codeVerifierKey()), std::nullopt);
        QVERIFY(m_store->value(kSessionKey));
        const auto exchange = ::testing::recorded(*m_server, "/auth/v1/token").last();
        QCOMPARE(exchange.query, QString("grant_type=pkce"));

        // A second use of the code is refused and needs a new flow.
        QVERIFY_THROWS_EXCEPTION(AuthException, await(client->auth().exchangeCodeForSession(code)));
#endif
    }

    void updateUserAnnouncesTheChange() {
#if KESTRIN_HAVE_STANDIN
        auto client = signedInClient();
        EventLog log(client->auth());
        // The nested braces build {"data":{"full_name":"Jo Renamed"}}: a list of key and value
        // pairs becomes an object. The new name must appear in the returned user and in the
        // client's current user alike.
        const AuthUser user = await(client->auth().updateUser(json{{"data", {{"full_name", "Jo Renamed"}}}}));
        QCOMPARE(QString::fromStdString(user.userMetadata()["full_name"].get<std::string>()), QString("Jo Renamed"));
        QCOMPARE(log.events(), QList<AuthChangeEvent>{AuthChangeEvent::UserUpdated});
        QCOMPARE_JSON(client->auth().currentUser()->userMetadata()["full_name"], json("Jo Renamed"));
        QCOMPARE(m_server->requests().last().method, QByteArray("PUT"));
#endif
    }
};

// Supplies a main() with a core application and no GUI, enough for the event loop these tests wait
// on. The moc include after it is needed because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestSupabaseAuth)
#include "tst_supabase_auth.moc"
