// The stand-in's sign-in service over HTTP: password sign-in, refresh
// rotation, expiry, logout, PKCE, sign-up, recovery and the user endpoint.
#include "standin_client.h"

#include "auth/jwt.h"

#include <QCryptographicHash>
#include <QFloat16>
#include <QTest>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

namespace {
// Selects the newer error shape, in which "code" is a string such as "invalid_credentials".
// legacyErrorShapeWithoutApiVersion leaves this header out and gets a numeric "code" instead.
const QList<QPair<QByteArray, QByteArray>> kApiVersion = {{"X-Supabase-Api-Version", "2024-01-01"}};
// Reads a member that must be present and a string: get throws on another type, and the const
// operator[] does not add a missing key.
QString s(const json &j, const char *key) { return QString::fromStdString(j[key].get<std::string>()); }
} // namespace

// Each test function, and each data row, runs against its own server holding one known user. Tests
// talk to it over HTTP in two ways: http carries no user token, while asUser acts with the access
// token of a session. A few settings, such as token lifetimes and reuse intervals, are changed
// directly on the server object, and they last only until cleanup destroys it.
class TestStandinAuth : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    // Declared after the server it is built from, so that it is also destroyed first; cleanup
    // keeps the same order.
    std::unique_ptr<Client> http;
    QString userId;

    // Returns the whole reply and not the session, because several tests expect a refusal. The
    // captcha member is sent as null, so every password sign-in made through here also shows that
    // an empty captcha token is accepted.
    Reply signIn(const QString &email, const QString &password) {
        return http->post("/auth/v1/token?grant_type=password",
                          {{"email", email.toStdString()}, {"password", password.toStdString()},
                           {"gotrue_meta_security", {{"captcha_token", nullptr}}}},
                          kApiVersion);
    }
    // The refresh token in the body is what names the session; no access token goes along. That is
    // why accessTokensExpire can still refresh once its access token is useless.
    Reply refresh(const QString &token) {
        return http->post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", token.toStdString()}}, kApiVersion);
    }
    // Uses a client of its own, so the bearer token set here never leaks into later requests made
    // through http. A null body, the default, sends no bytes at all; a procedure without arguments
    // needs json::object(), which sends "{}".
    Reply asUser(const QByteArray &method, const QString &path, const QString &accessToken, const json &body = nullptr) {
        Client c(*server);
        c.bearer = accessToken.toUtf8();
        return c.send(method, path, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()), kApiVersion);
    }
    // The S256 method of PKCE: the raw digest bytes, not their hexadecimal text, are encoded with
    // the URL alphabet. Latin-1 is enough because verifiers consist of ASCII characters.
    static QString challengeFor(const QString &verifier) {
        return QString::fromLatin1(jwt::base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
    }

private slots:
    // Qt Test calls this before each test function and again for each data row. A failed QVERIFY
    // here leaves http null, but Qt Test then skips the test body.
    void init() {
        server = std::make_unique<StandinServer>();
        // passwordSignIn repeats this exact text to check token signatures itself, so the two must
        // be changed together.
        server->setJwtSecret("test-secret-of-some-length-0123456789");
        // The address, password and full name are repeated literally throughout the tests. The
        // returned id is kept because it is new to the test and cannot be written down as a
        // constant.
        userId = server->createUser("lead@example.org", "correct horse", {{"full_name", "Jo Lead"}});
        QVERIFY(server->start());
        http = std::make_unique<Client>(*server);
    }
    void cleanup() {
        http.reset();
        server.reset();
    }

    void passwordSignIn() {
        const Reply r = signIn("Lead@Example.org", "correct horse");
        QCOMPARE(r.status, 200);
        const json session = r.data();
        QCOMPARE(session["token_type"], "bearer");
        QCOMPARE(session["expires_in"], 3600);
        QCOMPARE(s(session["user"], "id"), userId);
        QCOMPARE(session["user"]["user_metadata"]["full_name"], "Jo Lead");
        QCOMPARE(session["user"]["aud"], "authenticated");
        QVERIFY(!s(session, "refresh_token").isEmpty());
        json claims;
        // The token is checked here without the server's help, using the shared secret and the
        // current time. On success claims holds the payload, which the next checks compare with
        // the session.
        QCOMPARE(jwt::verify(session["access_token"].get<std::string>().c_str(), "test-secret-of-some-length-0123456789",
                             QDateTime::currentSecsSinceEpoch(), &claims),
                 jwt::Check::Ok);
        QCOMPARE(s(claims, "sub"), userId);
        QCOMPARE(claims["role"], "authenticated");
        // The expiry inside the token and the one beside it in the session must be the same
        // second, so a client may plan its refresh from either.
        QCOMPARE(claims["exp"], session["expires_at"]);
        // The token is refused under another secret.
        QCOMPARE(jwt::verify(session["access_token"].get<std::string>().c_str(), "other", 0, nullptr), jwt::Check::BadSignature);
        // The bearer token's user reaches procedures.
        server->registerRpc("me", [](StandinContext &ctx, const json &) -> json { return ctx.userId.value_or("none").toStdString(); });
        // The procedure echoes the user id it was given. Had the bearer token not reached its
        // context, the answer would be "none".
        QCOMPARE(asUser("POST", "/rest/v1/rpc/me", s(session, "access_token"), json::object()).data(), userId.toStdString());
    }

    // A wrong password and an unknown address share one code, so the answer does not tell which
    // addresses have an account. An empty address is a different kind of error: the request itself
    // is incomplete.
    void rejectedSignIns_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::newRow("wrong password") << "lead@example.org" << "wrong" << "invalid_credentials";
        QTest::newRow("unknown user") << "nobody@example.org" << "correct horse" << "invalid_credentials";
        QTest::newRow("no email") << "" << "x" << "validation_failed";
    }
    void rejectedSignIns() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        const Reply r = signIn(email, password);
        QCOMPARE(r.status, 400);
        QCOMPARE(s(r.data(), "code"), code);
        // The code is sent twice, in the body and in this header, and both must agree. The version
        // header is echoed as well.
        QCOMPARE(QString::fromUtf8(r.header("x-sb-error-code")), code);
        QCOMPARE(r.header("x-supabase-api-version"), "2024-01-01");
    }

    void legacyErrorShapeWithoutApiVersion() {
        const Reply r = http->post("/auth/v1/token?grant_type=password", {{"email", "lead@example.org"}, {"password", "no"}});
        // Comparing the dumps pins the whole body, so an additional member would fail the test
        // too. Here the number sits in "code" and the name moves to "error_code".
        QCOMPARE(r.data().dump(), json({{"code", 400}, {"error_code", "invalid_credentials"}, {"msg", "Invalid login credentials"}}).dump());
    }

    void passwordsAreStoredHashed() {
        // Reads the table through the store directly, since REST answers 404 for it, as the end of
        // this test checks.
        const auto rows = server->store().query("SELECT password_hash FROM _auth_users WHERE id = ?", {userId});
        const QString hash = s(rows.first(), "password_hash");
        QVERIFY(hash.startsWith("pbkdf2-sha256$"));
        QVERIFY(!hash.contains("correct horse"));
        // verifyPassword gets nothing but the password and the stored text, so that text has to
        // carry everything needed to repeat the hash, the salt included.
        QVERIFY(AuthService::verifyPassword("correct horse", hash));
        QVERIFY(!AuthService::verifyPassword("correct horsE", hash));
        // Two hashes of one password differ, so a password can never be checked by hashing it
        // again and comparing the texts; verifyPassword has to be used.
        QVERIFY(AuthService::hashPassword("x") != AuthService::hashPassword("x")); // salted
        // Auth tables are not reachable over REST.
        QCOMPARE(http->get("/rest/v1/_auth_users").status, 404);
    }

    void refreshTokensRotate() {
        // With the default interval, reusing the first token at once would be answered with the
        // active session instead of an error, and the checks below would fail.
        server->setRefreshTokenReuseInterval(0); // every reuse comes "later"
        const json first = signIn("lead@example.org", "correct horse").data();
        Reply r = refresh(s(first, "refresh_token"));
        QCOMPARE(r.status, 200);
        const json second = r.data();
        QVERIFY(s(second, "refresh_token") != s(first, "refresh_token"));
        QCOMPARE(s(second["user"], "id"), userId);
        // The used token is spent; reusing it revokes the session's tokens.
        r = refresh(s(first, "refresh_token"));
        QCOMPARE(r.status, 400);
        QCOMPARE(r.data()["code"], "refresh_token_already_used");
        // The second token was never used before. It is refused only because the reuse of the
        // first one revoked the tokens of the whole session.
        r = refresh(s(second, "refresh_token"));
        QCOMPARE(r.status, 400);
        QCOMPARE(r.data()["code"], "refresh_token_already_used");
        // An unknown token
        r = refresh("made-up");
        // A token the server never issued gets another code than a spent one, so a client can tell
        // the two cases apart.
        QCOMPARE(r.data()["code"], "refresh_token_not_found");
        // A fresh sign-in rotates normally again
        const json third = signIn("lead@example.org", "correct horse").data();
        // The revocation above stays within its session: the same user can sign in and refresh
        // again.
        QCOMPARE(refresh(s(third, "refresh_token")).status, 200);
    }

    void accessTokensExpire() {
        // With a lifetime of zero the token expires in the second it is issued, so the test needs
        // no waiting.
        server->setAccessTokenLifetime(0);
        const json session = signIn("lead@example.org", "correct horse").data();
        const QString token = s(session, "access_token");
        Reply r = asUser("GET", "/rest/v1/schools?select=id", token);
        QCOMPARE(r.status, 401);
        QCOMPARE(r.data()["code"], "PGRST303");
        QCOMPARE(r.data()["message"], "JWT expired");
        QVERIFY(r.header("www-authenticate").startsWith("Bearer error=\"invalid_token\""));
        // The same expired token is reported differently by the two services: REST answers 401
        // with PGRST303, the user endpoint 403 with bad_jwt.
        r = asUser("GET", "/auth/v1/user", token);
        QCOMPARE(r.status, 403);
        QCOMPARE(r.data()["code"], "bad_jwt");
        // A refresh still works and gives a token that is valid for its lifetime.
        server->setAccessTokenLifetime(3600);
        r = refresh(s(session, "refresh_token"));
        QCOMPARE(asUser("GET", "/rest/v1/schools?select=id", s(r.data(), "access_token")).status, 200);
        // A forged token is refused.
        QByteArray forged = token.toUtf8();
        // Replaces the last two characters of the signature and leaves header and payload alone.
        // The token is also expired, yet the answer is PGRST301 and not PGRST303: the signature is
        // judged before the expiry.
        forged.chop(2);
        r = asUser("GET", "/rest/v1/schools?select=id", QString::fromUtf8(forged + "xx"));
        QCOMPARE(r.status, 401);
        QCOMPARE(r.data()["code"], "PGRST301");
    }

    void logoutRevokes() {
        // Two sign-ins of one user give two independent sessions, which is what separates a local
        // logout from a global one.
        const json a = signIn("lead@example.org", "correct horse").data();
        const json b = signIn("lead@example.org", "correct horse").data();
        Reply r = asUser("POST", "/auth/v1/logout?scope=local", s(a, "access_token"));
        QCOMPARE(r.status, 204);
        // After a logout the refresh token is unknown, unlike a rotated one, which is remembered
        // and reported as already used.
        QCOMPARE(refresh(s(a, "refresh_token")).data()["code"], "refresh_token_not_found");
        // This access token is correctly signed and not yet expired. It is refused because its
        // session is gone, so the endpoint must look beyond the token itself.
        r = asUser("GET", "/auth/v1/user", s(a, "access_token"));
        QCOMPARE(r.status, 403);
        QCOMPARE(r.data()["code"], "session_not_found");
        // The other session lives on until a global logout.
        QCOMPARE(asUser("GET", "/auth/v1/user", s(b, "access_token")).status, 200);
        QCOMPARE(asUser("POST", "/auth/v1/logout", s(b, "access_token")).status, 204);
        QCOMPARE(refresh(s(b, "refresh_token")).status, 400);
        // Logout needs a token, and a known scope.
        QCOMPARE(http->send("POST", "/auth/v1/logout", {}, kApiVersion).status, 403);
        const json c = signIn("lead@example.org", "correct horse").data();
        // A valid token is used on purpose: without one, the 403 checked above would hide the
        // answer to the unknown scope.
        QCOMPARE(asUser("POST", "/auth/v1/logout?scope=everything", s(c, "access_token")).status, 400);
    }

    // The path of a code: the request stores the challenge, the e-mail carries the code, and the
    // exchange must present the verifier whose hash is that challenge.
    void pkceExchange() {
        const QString verifier = "Vq0-verifier-with-enough-entropy_0123456789abcdefghijklmnopqrstuvwxyz";
        Reply r = http->post("/auth/v1/recover?redirect_to=" + enc("kestrin://reset"),
                             {{"email", "lead@example.org"}, {"code_challenge", challengeFor(verifier).toStdString()},
                              {"code_challenge_method", "s256"}},
                             kApiVersion);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.data(), json::object());
        QCOMPARE(server->passwordRecoveryRequests(), QList<QString>{"lead@example.org"});
        QCOMPARE(server->sentEmails().size(), 1);
        // Copied, because the code is used again at the end of the test to show that it is spent.
        const SentEmail mail = server->sentEmails().first();
        QCOMPARE(mail.type, "recovery");
        QCOMPARE(mail.redirectTo, "kestrin://reset");

        // A wrong verifier does not use up the code: the next request redeems the same code
        // successfully.
        r = http->post("/auth/v1/token?grant_type=pkce", {{"auth_code", mail.authCode.toStdString()}, {"code_verifier", "wrong"}}, kApiVersion);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.data()["code"], "bad_code_verifier");
        r = http->post("/auth/v1/token?grant_type=pkce",
                       {{"auth_code", mail.authCode.toStdString()}, {"code_verifier", verifier.toStdString()}}, kApiVersion);
        QCOMPARE(r.status, 200);
        const json session = r.data();
        QCOMPARE(s(session["user"], "id"), userId);
        // A recovery session may set a new password.
        r = asUser("PUT", "/auth/v1/user", s(session, "access_token"), {{"password", "a new long passphrase"}});
        QCOMPARE(r.status, 200);
        QCOMPARE(signIn("lead@example.org", "a new long passphrase").status, 200);
        // The change replaces the password, so the old one stops working at once.
        QCOMPARE(signIn("lead@example.org", "correct horse").status, 400);
        // The code is single use.
        r = http->post("/auth/v1/token?grant_type=pkce",
                       {{"auth_code", mail.authCode.toStdString()}, {"code_verifier", verifier.toStdString()}}, kApiVersion);
        // The code and verifier are the pair that worked above, so only the earlier redemption can
        // explain the refusal.
        QCOMPARE(r.status, 404);
        QCOMPARE(r.data()["code"], "flow_state_not_found");
        // Unknown addresses get the same answer and no e-mail.
        QCOMPARE(http->post("/auth/v1/recover", {{"email", "ghost@example.org"}}, kApiVersion).status, 200);
        QCOMPARE(server->sentEmails().size(), 1);
        // The request for the unknown address is recorded as well, although no e-mail went out:
        // two requests, one e-mail.
        QCOMPARE(server->passwordRecoveryRequests().size(), 2);
    }

    void pkceCodesExpire() {
        // Set before the code is requested, so the code is already issued under a lifetime of
        // zero.
        server->setFlowStateLifetime(0);
        const QString verifier = QString(50, 'v');
        // With the "plain" method the challenge is the verifier itself, without hashing. Fifty
        // characters satisfy the PKCE minimum of 43.
        http->post("/auth/v1/recover", {{"email", "lead@example.org"}, {"code_challenge", verifier.toStdString()},
                                        {"code_challenge_method", "plain"}});
        // Lets the clock move on, so that the age of the code is certainly greater than its
        // lifetime of zero.
        QTest::qWait(20);
        const Reply r = http->post("/auth/v1/token?grant_type=pkce",
                                   {{"auth_code", server->sentEmails().first().authCode.toStdString()},
                                    {"code_verifier", verifier.toStdString()}}, kApiVersion);
        // An expired code is still recognised and answers 422, while a redeemed one answers 404.
        QCOMPARE(r.status, 422);
        QCOMPARE(r.data()["code"], "flow_state_expired");
        // Five characters cannot be an S256 challenge, so the request is refused before any code
        // matters.
        QCOMPARE(http->post("/auth/v1/recover", {{"email", "lead@example.org"}, {"code_challenge", "short"},
                                                 {"code_challenge_method", "s256"}}).status, 400);
    }

    void signUp() {
        // Confirmation is off by default here, so signing up answers a complete session straight
        // away.
        Reply r = http->post("/auth/v1/signup", {{"email", "new@example.org"}, {"password", "long enough"},
                                                 {"data", {{"full_name", "Sam New"}, {"invite_code", "ABC123"}}}},
                             kApiVersion);
        QCOMPARE(r.status, 200);
        json session = r.data();
        QVERIFY(session.contains("access_token"));
        QCOMPARE(session["user"]["user_metadata"]["full_name"], "Sam New");
        QCOMPARE(session["user"]["identities"].size(), 1u);
        // The same address in other capitals counts as taken, in line with the lookup at sign-in.
        r = http->post("/auth/v1/signup", {{"email", "NEW@example.org"}, {"password", "long enough"}}, kApiVersion);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.data()["code"], "user_already_exists");
        r = http->post("/auth/v1/signup", {{"email", "short@example.org"}, {"password", "12345"}}, kApiVersion);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.data()["code"], "weak_password");
        QCOMPARE(r.data()["weak_password"]["reasons"], json::array({"length"}));
        r = http->post("/auth/v1/signup", {{"email", "not-an-address"}, {"password", "long enough"}}, kApiVersion);
        QCOMPARE(r.data()["code"], "email_address_invalid");

        // With confirmation on: no session; the e-mailed code confirms and signs in.
        server->setAutoConfirm(false);
        const QString verifier = QString(60, 'k');
        r = http->post("/auth/v1/signup", {{"email", "later@example.org"}, {"password", "long enough"},
                                           {"code_challenge", challengeFor(verifier).toStdString()}, {"code_challenge_method", "s256"}},
                       kApiVersion);
        QCOMPARE(r.status, 200);
        // The answer is now the user alone, without tokens, and says when the confirmation was
        // sent.
        QVERIFY(!r.data().contains("access_token"));
        QVERIFY(r.data().contains("confirmation_sent_at"));
        // The password is right; only the missing confirmation stands in the way. The same sign-in
        // succeeds after the exchange below.
        QCOMPARE(signIn("later@example.org", "long enough").data()["code"], "email_not_confirmed");
        r = http->post("/auth/v1/token?grant_type=pkce",
                       {{"auth_code", server->sentEmails().last().authCode.toStdString()}, {"code_verifier", verifier.toStdString()}},
                       kApiVersion);
        QCOMPARE(r.status, 200);
        QCOMPARE(signIn("later@example.org", "long enough").status, 200);
        // An address in use gets a look-alike user without identities.
        r = http->post("/auth/v1/signup", {{"email", "lead@example.org"}, {"password", "long enough"}}, kApiVersion);
        // With confirmation off the same case answered 422. Now it looks like a success, and only
        // the empty identities and an id other than the real one give it away.
        QCOMPARE(r.status, 200);
        QCOMPARE(r.data()["identities"], json::array());
        QVERIFY(s(r.data(), "id") != userId);
    }

    void userEndpoint() {
        const json session = signIn("lead@example.org", "correct horse").data();
        const QString token = s(session, "access_token");
        Reply r = asUser("GET", "/auth/v1/user", token);
        QCOMPARE(r.status, 200);
        QCOMPARE(s(r.data(), "id"), userId);
        r = asUser("PUT", "/auth/v1/user", token, {{"data", {{"avatar", "a.png"}}}});
        // New metadata is merged into the old: "avatar" is added while "full_name" from the
        // creation of the user stays.
        QCOMPARE(r.data()["user_metadata"].dump(), json({{"full_name", "Jo Lead"}, {"avatar", "a.png"}}).dump());
        r = asUser("PUT", "/auth/v1/user", token, {{"password", "correct horse"}});
        QCOMPARE(r.status, 422);
        QCOMPARE(r.data()["code"], "same_password");
        r = http->send("GET", "/auth/v1/user", {}, kApiVersion); // the publishable key is no user token
        QCOMPARE(r.status, 403);
        QCOMPARE(r.data()["code"], "bad_jwt");
    }

    void apiKeyIsRequired() {
        // Every request needs the API key, even one that carries a correct password. The client
        // belongs to this test alone, so its changed key needs no restoring.
        http->sendApiKey = false;
        Reply r = signIn("lead@example.org", "correct horse");
        QCOMPARE(r.status, 401);
        QCOMPARE(r.data()["message"], "No API key found in request");
        http->sendApiKey = true;
        // A missing and a wrong key share the status 401; only the message tells them apart.
        // Sending must be switched on again first, or this would repeat the missing-key case.
        http->apiKey = "sb_publishable_wrong";
        r = http->get("/rest/v1/schools");
        QCOMPARE(r.status, 401);
        QCOMPARE(r.data()["message"], "Invalid API key");
    }
};

// Supplies a main with a QCoreApplication, which gives the network code an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestStandinAuth)
#include "tst_standin_auth.moc"
