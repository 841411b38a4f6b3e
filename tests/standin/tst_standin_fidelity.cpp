// Places where the stand-in answers as the hosted backend does although a
// simpler answer would do: moments of `timestamptz` columns (a text without
// an offset is UTC), wall times of `timestamp` columns, the reuse
// interval of a rotated refresh token, unknown procedure arguments, and a
// refused websocket handshake.
#include "raw_http.h"
#include "standin_client.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

namespace {
// Ids of rows that seedDemo creates. They are fixed, so the tests can refer to the child and its
// daily log without looking them up first.
const QString kAmahle = "5c4f2a10-0000-4000-8000-0000000000d1";
const QString kAmahlesLog = "5c4f2a10-0000-4000-8000-0000000000e1";
// Asks for the inserted row in the answer. Without it an insert returns no body, and the tests
// could not read back what was stored.
const QList<QPair<QByteArray, QByteArray>> kRepresentation = {{"Prefer", "return=representation"}};
const QList<QPair<QByteArray, QByteArray>> kApiVersion = {{"X-Supabase-Api-Version", "2024-01-01"}};
// For members that must be there and hold text; get throws on a null or a number.
QString text(const json &j, const char *key) { return QString::fromStdString(j[key].get<std::string>()); }
} // namespace

// Every test starts from the demo data with the headmaster signed in on http. Tests about stored
// times go through REST as that user, tests about refresh tokens create a user of their own, and
// the handshake tests write raw bytes to the port, bypassing the client.
class TestStandinFidelity : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<Client> http;

    // http also sends the headmaster's access token here, but the refresh token in the body
    // decides whose session is answered.
    Reply refresh(const QString &token) {
        return http->post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", token.toStdString()}}, kApiVersion);
    }
    // Takes a separate client, so that http keeps the headmaster's token. Returns only the status,
    // which is enough to tell whether the session is alive.
    int userStatus(const json &session) {
        Client c(*server);
        c.bearer = QByteArray::fromStdString(session["access_token"].get<std::string>());
        return c.get("/auth/v1/user").status;
    }

private slots:
    void init() {
        // Only a zone away from UTC shows an offset where none belongs.
        QVERIFY2(QDateTime::currentDateTime().offsetFromUtc() != 0, "run in a time zone away from UTC");
        server = std::make_unique<StandinServer>();
        // Must come before sessionFor, which needs the demo headmaster to exist.
        server->seedDemo();
        QVERIFY(server->start());
        http = std::make_unique<Client>(*server);
        // Takes a session straight from the server, so no demo password is needed here.
        http->bearer = QByteArray::fromStdString(
            server->sessionFor(StandinServer::kDemoHeadmasterId)["access_token"].get<std::string>());
    }
    void cleanup() {
        http.reset();
        server.reset();
    }

    void momentsAreKeptInUtc_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("stored");
        QTest::newRow("without an offset: UTC") << "2025-03-04T10:00:00" << "2025-03-04T10:00:00+00:00";
        // Trailing zeros of a fraction are dropped: ".250" comes back as ".25", and ".000" in a
        // later row disappears together with its point.
        QTest::newRow("fraction") << "2025-03-04T10:00:00.250" << "2025-03-04T10:00:00.25+00:00";
        QTest::newRow("blank separator") << "2025-03-04 10:00:00" << "2025-03-04T10:00:00+00:00";
        // An offset is subtracted to reach UTC: 10:00 at +02:00 is 08:00.
        QTest::newRow("an offset names the instant") << "2025-03-04T10:00:00.000+02:00" << "2025-03-04T08:00:00+00:00";
        // 22:30 at -03:00 is three hours later in UTC, 01:30, so the date has to move on as well.
        QTest::newRow("west of Greenwich, the next day") << "2025-03-04T22:30:00-03:00" << "2025-03-05T01:30:00+00:00";
        QTest::newRow("Z") << "2025-03-04T10:00:00Z" << "2025-03-04T10:00:00+00:00";
    }
    void momentsAreKeptInUtc() {
        QFETCH(QString, sent);
        QFETCH(QString, stored);
        // The note marks the row, so that the filter below cannot pick up one of the seeded sleep
        // entries.
        Reply r = http->post("/rest/v1/sleep_entries",
                             {{"child_id", kAmahle.toStdString()}, {"daily_log_id", kAmahlesLog.toStdString()},
                              {"sleep_start", sent.toStdString()}, {"sleep_end", nullptr}, {"notes", "fidelity"}},
                             kRepresentation);
        QCOMPARE(r.status, 201);
        QCOMPARE(text(r.data()[0], "sleep_start"), stored);
        // A filter compares instants: the text sent, or the same moment in UTC, finds it.
        for (const QString &bound : {sent, stored}) {
            // The bound has to be encoded, because a bare "+" in a query string may be read as a
            // blank and would spoil the offset.
            r = http->get("/rest/v1/sleep_entries?select=sleep_start&notes=eq.fidelity&sleep_start=eq." + enc(bound));
            QCOMPARE(r.status, 200);
            // Exactly one row for either spelling. For 10:00+02:00 the second pass asks for
            // 08:00+00:00, which a comparison of the texts as sent would not match.
            QCOMPARE(r.data().size(), 1u);
            QCOMPARE(text(r.data()[0], "sleep_start"), stored);
        }
    }

    void timestampsWithoutZoneComeBackAsStored_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "2025-03-04T10:00:00" << "2025-03-04T10:00:00";
        QTest::newRow("fraction") << "2025-03-04T10:00:00.250" << "2025-03-04T10:00:00.25";
        QTest::newRow("blank separator") << "2025-03-04 10:00:00" << "2025-03-04T10:00:00";
        // Unlike a timestamptz column, this one drops the offset without applying it: 10:00+02:00
        // stays 10:00 and does not become 08:00.
        QTest::newRow("an offset is ignored") << "2025-03-04T10:00:00+02:00" << "2025-03-04T10:00:00";
        QTest::newRow("Z is ignored") << "2025-03-04T10:00:00Z" << "2025-03-04T10:00:00";
    }
    void timestampsWithoutZoneComeBackAsStored() {
        QFETCH(QString, sent);
        QFETCH(QString, stored);
        // Adds a table with a plain timestamp column while the server is already running; REST
        // serves it right away. It vanishes with the server, so each data row can create it anew
        // and use id 1.
        server->store().addSchema("CREATE TABLE wall_clock (id integer PRIMARY KEY, at timestamp, notes text)");
        Reply r = http->post("/rest/v1/wall_clock", {{"id", 1}, {"at", sent.toStdString()}, {"notes", "fidelity"}},
                             kRepresentation);
        QCOMPARE(r.status, 201);
        QCOMPARE(text(r.data()[0], "at"), stored);
        // The filter uses the text as sent, offset included, so the offset must be ignored in
        // comparisons just as it is when storing.
        r = http->get("/rest/v1/wall_clock?select=at&notes=eq.fidelity&at=eq." + enc(sent));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.data().size(), 1u);
        QCOMPARE(text(r.data()[0], "at"), stored);
    }

    void seededTimesAreMomentsOfToday() {
        // Gives an invalid QDateTime for any text that does not end in the UTC offset. The
        // comparison then fails, instead of a time without a zone being read as local and passing
        // by accident.
        const auto local = [](const json &row, const char *key) {
            const QString t = text(row, key);
            return t.endsWith("+00:00") ? QDateTime::fromString(t, Qt::ISODate).toLocalTime() : QDateTime();
        };
        const QDate today = QDate::currentDate();
        json rows = http->get("/rest/v1/sleep_entries?select=sleep_start,sleep_end&notes=eq.Slept%20soundly").data();
        QCOMPARE(rows.size(), 1u);
        // The demo data means local wall time, while the wire carries UTC. In a zone at +02:00 the
        // answer would hold 10:15+00:00, and converting it back gives 12:15 today.
        QCOMPARE(local(rows[0], "sleep_start"), QDateTime(today, QTime(12, 15)));
        QCOMPARE(local(rows[0], "sleep_end"), QDateTime(today, QTime(13, 30)));
        rows = http->get("/rest/v1/nappy_entries?select=entry_time&daily_log_id=eq." + kAmahlesLog).data();
        QCOMPARE(rows.size(), 1u);
        // The filter by daily log leaves one nappy entry; its time goes through the same
        // conversion as the sleep times.
        QCOMPARE(local(rows[0], "entry_time"), QDateTime(today, QTime(10, 5)));
        rows = http->get("/rest/v1/daily_logs?select=arrival_time&id=eq." + kAmahlesLog).data();
        QCOMPARE(local(rows[0], "arrival_time"), QDateTime(today, QTime(7, 40)));
    }

    void rotatedRefreshTokenWithinTheReuseInterval() {
        // The reuse interval keeps its default of ten seconds here, and the whole test has to
        // finish within it to mean anything.
        server->createUser("lead@example.org", "correct horse", json::object());
        const json first = http->post("/auth/v1/token?grant_type=password",
                                      {{"email", "lead@example.org"}, {"password", "correct horse"}}, kApiVersion).data();
        const json second = refresh(text(first, "refresh_token")).data();
        QVERIFY(text(second, "refresh_token") != text(first, "refresh_token"));
        // The answer of the refresh got lost: the spent token answers the active session.
        Reply again = refresh(text(first, "refresh_token"));
        QCOMPARE(again.status, 200);
        // The repeated request gets the second token again and not a third one, so both answers
        // lead to the same active token.
        QCOMPARE(text(again.data(), "refresh_token"), text(second, "refresh_token"));
        // Shows that the session belongs to the user of the refresh token, although http sent the
        // headmaster's access token along.
        QCOMPARE(again.data()["user"]["email"], "lead@example.org");
        // Both the repeated and the first answer must hold a usable access token: answering twice
        // does not end the session.
        QCOMPARE(userStatus(again.data()), 200);
        QCOMPARE(userStatus(second), 200);
        // The active token rotates on as usual.
        const Reply third = refresh(text(second, "refresh_token"));
        QCOMPARE(third.status, 200);
        // The first token's successor is spent now: reusing it is no longer a lost answer.
        again = refresh(text(first, "refresh_token"));
        // Still within ten seconds, but the chain is now first, second, third. Only the direct
        // predecessor of the active token is forgiven, and the first is one step too old.
        QCOMPARE(again.status, 400);
        QCOMPARE(again.data()["code"], "refresh_token_already_used");
        // The third token was active and unused until the reuse above revoked the session.
        QCOMPARE(refresh(text(third.data(), "refresh_token")).data()["code"], "refresh_token_already_used");
    }

    void rotatedRefreshTokenAfterTheReuseInterval() {
        server->createUser("lead@example.org", "correct horse", json::object());
        const json first = http->post("/auth/v1/token?grant_type=password",
                                      {{"email", "lead@example.org"}, {"password", "correct horse"}}, kApiVersion).data();
        const json second = refresh(text(first, "refresh_token")).data();
        // Eleven seconds later (the default interval is ten).
        server->store().exec("UPDATE _auth_refresh_tokens SET revoked_ms = revoked_ms - 11000 WHERE revoked = 1");
        // Only the stored time of revocation was moved back, so the token looks eleven seconds old
        // without the test having to wait.
        const Reply late = refresh(text(first, "refresh_token"));
        QCOMPARE(late.status, 400);
        QCOMPARE(late.data()["code"], "refresh_token_already_used");
        // The whole session is revoked.
        QCOMPARE(refresh(text(second, "refresh_token")).data()["code"], "refresh_token_already_used");
        // A settable interval: zero turns the grace off.
        server->setRefreshTokenReuseInterval(0);
        // The earlier session is revoked as a whole, so a new sign-in has to supply a token that
        // still works.
        const json other = http->post("/auth/v1/token?grant_type=password",
                                      {{"email", "lead@example.org"}, {"password", "correct horse"}}, kApiVersion).data();
        QCOMPARE(refresh(text(other, "refresh_token")).status, 200);
        // Immediately after the first use, yet refused: with an interval of zero there is no
        // moment in which a repeat is forgiven.
        QCOMPARE(refresh(text(other, "refresh_token")).status, 400);
    }

    // The texts are compared to the letter. They vary with the number of arguments: "parameter"
    // for one, "parameters" for several, "without parameters" for none.
    void procedureWithUnknownArgumentNames_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("hint");
        const QString fn = "public.redeem_staff_invite_code";
        // The function exists but takes p_code, so the hint can offer the real signature.
        QTest::newRow("one wrong name")
            << QByteArray("POST") << "/rest/v1/rpc/redeem_staff_invite_code" << QByteArray(R"({"code":"ABC123"})")
            << "Could not find the function " + fn + "(code) in the schema cache"
            << "Searched for the function " + fn + " with parameter code or with a single unnamed json/jsonb "
               "parameter, but no matches were found in the schema cache."
            << "Perhaps you meant to call the function " + fn + "(p_code)";
        // The names are listed in alphabetical order, not as sent: p_code, z, b becomes b, p_code,
        // z. One right name among wrong ones does not make a match.
        QTest::newRow("a right and a wrong name")
            << QByteArray("POST") << "/rest/v1/rpc/redeem_staff_invite_code" << QByteArray(R"({"p_code":"A","z":1,"b":2})")
            << "Could not find the function " + fn + "(b, p_code, z) in the schema cache"
            << "Searched for the function " + fn + " with parameters b, p_code, z or with a single unnamed json/jsonb "
               "parameter, but no matches were found in the schema cache."
            << "Perhaps you meant to call the function " + fn + "(p_code)";
        // For a read the arguments come from the query string, and they are matched by name just
        // like those of a body.
        QTest::newRow("read with a wrong name")
            << QByteArray("GET") << "/rest/v1/rpc/redeem_staff_invite_code?invite=ABC" << QByteArray()
            << "Could not find the function " + fn + "(invite) in the schema cache"
            << "Searched for the function " + fn + " with parameter invite or with a single unnamed json/jsonb "
               "parameter, but no matches were found in the schema cache."
            << "Perhaps you meant to call the function " + fn + "(p_code)";
        // No hint is expected for this name; the empty text here stands for a null in the answer.
        QTest::newRow("unknown function")
            << QByteArray("POST") << "/rest/v1/rpc/no_such_function" << QByteArray("{}")
            << "Could not find the function public.no_such_function without parameters in the schema cache"
            << "Searched for the function public.no_such_function without parameters or with a single unnamed "
               "json/jsonb parameter, but no matches were found in the schema cache."
            << QString();
    }
    void procedureWithUnknownArgumentNames() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, details);
        QFETCH(QString, hint);
        const Reply r = http->send(method, path, body);
        QCOMPARE(r.status, 404);
        // The hint is always present in the answer. When there is nothing to suggest it is null,
        // not an empty text and not left out.
        const json expected = {{"code", "PGRST202"},
                               {"details", details.toStdString()},
                               {"hint", hint.isEmpty() ? json() : json(hint.toStdString())},
                               {"message", message.toStdString()}};
        // Compares the whole body, so an unexpected extra member fails as well.
        QCOMPARE(r.data().dump(), expected.dump());
        // The right name reaches the procedure.
        QVERIFY(http->post("/rest/v1/rpc/redeem_staff_invite_code", {{"p_code", "NOSUCH"}}).status != 404);
    }

    void refusedWebsocketHandshake_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong key") << QByteArray("/realtime/v1/websocket?apikey=sb_publishable_wrong&vsn=1.0.0") << 401
                                   << "Invalid API key";
        QTest::newRow("no key") << QByteArray("/realtime/v1/websocket?vsn=1.0.0") << 401 << "No API key found in request";
        // The key is wrong here too, yet the answer is 404 and not 401: an unknown path is settled
        // before the key is looked at.
        QTest::newRow("elsewhere") << QByteArray("/realtime/v2/socket?apikey=x") << 404 << "no Route matched with those values";
    }
    void malformedWebsocketHandshake_data() {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        // The version is right but Sec-WebSocket-Key is missing, so the request is malformed: 400.
        QTest::newRow("no key") << QByteArray("Sec-WebSocket-Version: 13\r\n") << 400;
        // The key is there but the version is not 13, which HTTP answers with 426, Upgrade
        // Required.
        QTest::newRow("old version") << QByteArray("Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 8\r\n")
                                     << 426;
    }
    void malformedWebsocketHandshake() {
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        RawConnection c(server->port());
        // Written by hand, because a websocket client would add the very headers left out here.
        // Each row ends its headers with a line break, so the last one appended makes the blank
        // line that closes the request head. The API key is valid, leaving the headers as the only
        // cause for refusal.
        c.write("GET /realtime/v1/websocket?apikey=" + server->publishableKey().toUtf8() +
                "&vsn=1.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + headers + "\r\n");
        const RawAnswer a = c.answer();
        QCOMPARE(a.status, status);
        // Parsing without exceptions turns a broken body into a discarded value, which contains
        // nothing, so the check fails cleanly instead of throwing.
        QVERIFY(json::parse(a.body.toStdString(), nullptr, false).contains("message"));
        QVERIFY(c.waitClosed());
    }

    void refusedWebsocketHandshake() {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QString, message);
        RawConnection c(server->port());
        // These headers form a complete handshake, so only the path or the API key in the target
        // can cause the refusal.
        c.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        const RawAnswer a = c.answer();
        QCOMPARE(a.status, status);
        QVERIFY(a.complete);
        // A refusal is an ordinary HTTP answer with a JSON body. The head is lowered first because
        // header names may come in any case.
        QVERIFY(a.head.toLower().contains("content-type: application/json"));
        const json body = json::parse(a.body.toStdString(), nullptr, false);
        // An object without a message yields an empty text, which matches none of the rows.
        QCOMPARE(QString::fromStdString(body.value("message", std::string())), message);
        QVERIFY(c.waitClosed());
        // The refused socket must not be counted as a realtime connection, not even after it was
        // closed.
        QCOMPARE(server->realtimeConnectionCount(), 0);
    }
};

// The class lives in this source file, so the generated moc code has to be included below it,
// where the class is already declared.
QTEST_GUILESS_MAIN(TestStandinFidelity)
#include "tst_standin_fidelity.moc"
