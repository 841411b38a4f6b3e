// redeem_staff_invite_code on the stand-in: who may redeem which code, what
// a redemption grants, and that a code works once.
#include "standin_client.h"

#include <QtTest>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

class TestStandinStaffInvites : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<Client> http;

    QByteArray tokenOf(const QString &userId) {
        return QByteArray::fromStdString(server->sessionFor(userId)["access_token"].get<std::string>());
    }
    json redeem(const QByteArray &bearer, const json &args) {
        http->bearer = bearer;
        const Reply r = http->post("/rest/v1/rpc/redeem_staff_invite_code", args);
        http->bearer.clear();
        if (r.status != 200)
            return json{{"status", r.status}};
        return r.data();
    }
    json rolesOf(const QString &userId) {
        return json(server->store().query(
            "SELECT school_id, role, class_id, is_active FROM user_roles WHERE user_id = ?", {userId}));
    }

private slots:
    void init() {
        server = std::make_unique<StandinServer>();
        server->seedDemo();
        QVERIFY(server->start());
        http = std::make_unique<Client>(*server);
        server->store().exec(
            "INSERT INTO staff_invite_codes (school_id, code, role, expires_at) VALUES (?, 'OLD1-CODE', 'teacher', "
            "'2001-01-01T00:00:00+00:00')",
            {kSchool});
        server->store().exec(
            "INSERT INTO staff_invite_codes (school_id, code, role, invited_email) VALUES (?, 'MAIL-ONLY', 'admin', "
            "'someone.else@demo.kestrin.test')",
            {kSchool});
    }
    void cleanup() {
        http.reset();
        server.reset();
    }

    void refusals_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("not signed in") << false << "SUNB-2025" << "You must be signed in to redeem an invite code";
        QTest::newRow("unknown code") << true << "ABCD-EFGH" << "Invalid or expired invite code";
        QTest::newRow("used code") << true << "USED-0001" << "Invalid or expired invite code";
        QTest::newRow("expired code") << true << "OLD1-CODE" << "Invalid or expired invite code";
        QTest::newRow("issued for another address") << true << "MAIL-ONLY"
                                                   << "This invite code was issued for another email address";
    }
    void refusals() {
        QFETCH(bool, signedIn);
        QFETCH(QString, code);
        QFETCH(QString, error);
        const json answer =
            redeem(signedIn ? tokenOf(StandinServer::kDemoWaitingUserId) : QByteArray(), {{"p_code", code.toStdString()}});
        QCOMPARE(answer["success"], false);
        QCOMPARE(QString::fromStdString(answer["error"].get<std::string>()), error);
        QVERIFY(rolesOf(StandinServer::kDemoWaitingUserId).empty());
    }

    void redemptionGrantsTheRoleOnce() {
        const QByteArray token = tokenOf(StandinServer::kDemoWaitingUserId);
        // Case and surrounding blanks do not matter; the dash stays.
        const json answer = redeem(token, {{"p_code", " lion-4455 "}});
        QCOMPARE(answer["success"], true);
        const json roles = rolesOf(StandinServer::kDemoWaitingUserId);
        QCOMPARE(roles.size(), 1u);
        QCOMPARE(roles[0]["role"], "temp_teacher");
        QCOMPARE(QString::fromStdString(roles[0]["class_id"].get<std::string>()), kLions);
        QCOMPARE(roles[0]["is_active"], true);
        const auto code = server->store().query("SELECT is_used, used_by FROM staff_invite_codes WHERE code = 'LION-4455'");
        QCOMPARE(code.front()["is_used"], true);
        QCOMPARE(QString::fromStdString(code.front()["used_by"].get<std::string>()),
                 QString(StandinServer::kDemoWaitingUserId));
        // The same code a second time, by anyone, is refused.
        QCOMPARE(redeem(tokenOf(StandinServer::kDemoTeacherId), {{"p_code", "LION-4455"}})["success"], false);
    }

    void aWithdrawnRoleIsRestored() {
        server->store().exec("UPDATE user_roles SET is_active = 0 WHERE user_id = ?", {QString(StandinServer::kDemoTeacherId)});
        QCOMPARE(redeem(tokenOf(StandinServer::kDemoTeacherId), {{"p_code", "SUNB-2025"}})["success"], true);
        const json roles = rolesOf(StandinServer::kDemoTeacherId);
        QCOMPARE(roles.size(), 1u);
        QCOMPARE(roles[0]["is_active"], true);
    }
};

QTEST_GUILESS_MAIN(TestStandinStaffInvites)
#include "tst_standin_staff_invites.moc"
