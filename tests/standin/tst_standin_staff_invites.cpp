// redeem_staff_invite_code on the stand-in: who may redeem which code, what
// a redemption grants, that a code works once, how codes compare, and the
// codes the backend makes (staff, parents' and a new family's).
#include "standin_client.h"

#include <QRegularExpression>
#include <QFloat16>
#include <QTest>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

// Redeems and generates invite codes through the RPC endpoints as different demo users, then reads
// the database directly to see what was really granted. init() rebuilds the seeded server for each
// test and each data row and adds codes that must be refused, so a code used up in one row is open
// again in the next. Most tests redeem as the waiting user, who starts without any role, so a role
// row found afterwards comes from the redemption. The helpers tie this together: tokenOf() signs a
// user in, redeem() posts the code and rolesOf() reads the outcome.
class TestStandinStaffInvites : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<Client> http;

    QByteArray tokenOf(const QString &userId) {
        return QByteArray::fromStdString(server->sessionFor(userId)["access_token"].get<std::string>());
    }
    // Sets the bearer for this one call and clears it again, so a test that goes on using http
    // must set its own afterwards. An empty bearer redeems without a signed-in user. A refused
    // code still arrives as status 200 with "success" false; another status is folded into an
    // object holding just that status.
    json redeem(const QByteArray &bearer, const json &args) {
        http->bearer = bearer;
        const Reply r = http->post("/rest/v1/rpc/redeem_staff_invite_code", args);
        http->bearer.clear();
        if (r.status != 200)
            return json{{"status", r.status}};
        return r.data();
    }
    // Reads the store and not the REST interface, so no access rule hides a row. Inactive rows are
    // included, which is what lets the tests tell a restored role from a second one.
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
        // The expiry lies far in the past, so the outcome does not hang on the clock or the time
        // zone.
        server->store().exec(
            "INSERT INTO staff_invite_codes (school_id, code, role, expires_at) VALUES (?, 'OLD1-CODE', 'teacher', "
            "'2001-01-01T00:00:00+00:00')",
            {kSchool});
        // Bound to an address other than the waiting user's, so this refusal has its own message
        // and not the general one.
        server->store().exec(
            "INSERT INTO staff_invite_codes (school_id, code, role, invited_email) VALUES (?, 'MAIL-ONLY', 'admin', "
            "'someone.else@demo.kestrin.test')",
            {kSchool});
        server->store().exec("INSERT INTO staff_invite_codes (school_id, code, role) VALUES (?, 'OWNR-0001', 'super_admin'), "
                             "(?, 'PRNT-0001', 'parent')",
                             {kSchool, kSchool});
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
        // Unknown, used and expired codes share one message, so the answer does not reveal which
        // of the three applied.
        QTest::newRow("unknown code") << true << "ABCD-EFGH" << "Invalid or expired invite code";
        QTest::newRow("used code") << true << "USED-0001" << "Invalid or expired invite code";
        QTest::newRow("expired code") << true << "OLD1-CODE" << "Invalid or expired invite code";
        QTest::newRow("issued for another address") << true << "MAIL-ONLY"
                                                   << "This invite code was issued for another email address";
        // A code that names a role no invitation gives (written in by someone with direct access).
        QTest::newRow("owner's role") << true << "OWNR-0001" << "Invalid invite code";
        QTest::newRow("parent's role") << true << "PRNT-0001" << "Invalid invite code";
        // Codes compare by letters and digits, and here none remain. The answer is the message for
        // a malformed code, not the one for a code that was looked up and not found.
        QTest::newRow("punctuation only") << true << "----" << "Invalid invite code";
    }
    void refusals() {
        QFETCH(bool, signedIn);
        QFETCH(QString, code);
        QFETCH(QString, error);
        const json answer =
            redeem(signedIn ? tokenOf(StandinServer::kDemoWaitingUserId) : QByteArray(), {{"p_code", code.toStdString()}});
        QCOMPARE(answer["success"], false);
        QCOMPARE(QString::fromStdString(answer["error"].get<std::string>()), error);
        // No row at all may exist, not even an inactive one, whatever the reason for the refusal.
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
        // The class comes from the code, not from the request, which carried nothing but p_code.
        QCOMPARE(QString::fromStdString(roles[0]["class_id"].get<std::string>()), kLions);
        QCOMPARE(roles[0]["is_active"], true);
        const auto code = server->store().query("SELECT is_used, used_by FROM staff_invite_codes WHERE code = 'LION-4455'");
        // The store returns flags as JSON booleans, although the SQL in these tests writes them as
        // 0.
        QCOMPARE(code.front()["is_used"], true);
        QCOMPARE(QString::fromStdString(code.front()["used_by"].get<std::string>()),
                 QString(StandinServer::kDemoWaitingUserId));
        // The same code a second time, by anyone else, is refused.
        QCOMPARE(redeem(tokenOf(StandinServer::kDemoTeacherId), {{"p_code", "LION-4455"}})["success"], false);
        // By the account that redeemed it (its answer lost), the success
        // again with its role, and nothing more stored.
        const json again = redeem(token, {{"p_code", "LION-4455"}});
        QCOMPARE(again["success"], true);
        QCOMPARE(again["role"], "temp_teacher");
        QCOMPARE(again["school_id"], answer["school_id"]);
        QCOMPARE(rolesOf(StandinServer::kDemoWaitingUserId).size(), 1u);
        // Once its access is taken away, the used code gives nothing back.
        server->store().exec("UPDATE user_roles SET is_active = 0 WHERE user_id = ?", {StandinServer::kDemoWaitingUserId});
        // The repeat answer depends on the role still being active, not just on who used the code:
        // used_by has not changed since the success above, yet the code is now refused like any
        // used one.
        const json withdrawn = redeem(token, {{"p_code", "LION-4455"}});
        QCOMPARE(withdrawn["success"], false);
        QCOMPARE(withdrawn["error"], "Invalid or expired invite code");
    }

    // Codes compare by their letters and digits in upper case: the form the
    // sign-up screen sends (XXXX-XXXX) redeems a code stored without the
    // dash, and the other way round.
    void codesCompareWithoutPunctuationOrCase_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("role");
        // Both sides reduce to SUNB2025: the stored SUNB-2025 loses its dash and the sent text is
        // put in upper case.
        QTest::newRow("stored with the dash, sent without") << "sunb2025" << "teacher";
        // The seeded code is stored as HM4TZ9RE, so here it is the sent text that loses the dash.
        QTest::newRow("stored without the dash, sent with it") << "HM4T-Z9RE" << "headmaster";
        QTest::newRow("blanks and a dot") << " hm4t.z9re " << "headmaster";
    }
    void codesCompareWithoutPunctuationOrCase() {
        QFETCH(QString, sent);
        QFETCH(QString, role);
        // The waiting user belongs to no school, so the refusal for existing members cannot get in
        // the way of the comparison.
        const json answer = redeem(tokenOf(StandinServer::kDemoWaitingUserId), {{"p_code", sent.toStdString()}});
        QCOMPARE(answer["success"], true);
        QCOMPARE(answer["role"], role.toStdString());
    }

    // The backend makes codes in the form the sign-up screen takes: XXXX-XXXX,
    // without letters that read alike.
    void generatedCodesAreFourDashFour() {
        // The set leaves out I, L and O as well as 0 and 1. Seeded codes such as LION-4455 or
        // SUNB-2025 would not match, so the pattern holds for generated codes only and must not be
        // used to check what may be redeemed.
        static const QRegularExpression form(QStringLiteral("^[A-HJKMNP-Z2-9]{4}-[A-HJKMNP-Z2-9]{4}$"));
        http->bearer = tokenOf(StandinServer::kDemoHeadmasterId);
        const Reply staff = http->post("/rest/v1/rpc/generate_staff_invite_code",
                                       {{"p_school_id", kSchool.toStdString()}, {"p_role", "teacher"}});
        QCOMPARE(staff.status, 200);
        // The raw body is the failure message, so a code of the wrong form shows up in the test
        // output.
        QVERIFY2(form.match(QString::fromStdString(staff.data().get<std::string>())).hasMatch(), staff.body);
        // No school is passed here, unlike in the staff call; the headmaster's token is all that
        // identifies the caller.
        const Reply parents = http->post("/rest/v1/rpc/generate_invite_code", json::object());
        QCOMPARE(parents.status, 200);
        QVERIFY2(form.match(QString::fromStdString(parents.data().get<std::string>())).hasMatch(), parents.body);
        // A headmaster does not invite administrators; the owner does.
        const Reply admin = http->post("/rest/v1/rpc/generate_staff_invite_code",
                                       {{"p_school_id", kSchool.toStdString()}, {"p_role", "admin"}});
        // Generating reports a missing right as an HTTP error with PostgreSQL's code for
        // insufficient privilege, whereas redeeming reports refusals inside a 200 answer.
        QCOMPARE(admin.status, 403);
        QCOMPARE(admin.data()["code"], "42501");
        http->bearer = tokenOf(StandinServer::kDemoOwnerId);
        QCOMPARE(http->post("/rest/v1/rpc/generate_staff_invite_code",
                            {{"p_school_id", kSchool.toStdString()}, {"p_role", "admin"}})
                     .status,
                 200);
        // And the new code signs someone up.
        const QString code = QString::fromStdString(staff.data().get<std::string>());
        const json answer = redeem(tokenOf(StandinServer::kDemoWaitingUserId), {{"p_code", code.toStdString()}});
        QCOMPARE(answer["success"], true);
    }

    // A new family gets its family code and the next debtor code of its
    // school from the backend; codes given with the row stay.
    void aNewFamilyGetsItsCodes() {
        static const QRegularExpression form(QStringLiteral("^[A-HJKMNP-Z2-9]{4}-[A-HJKMNP-Z2-9]{4}$"));
        // Gives one family a known number so that the next one has a floor: with 1041 present, a
        // new family must get 1042 or more. The check below is not an equality because other
        // families may already hold higher numbers.
        server->store().exec("UPDATE families SET debtor_code = '1041' WHERE rowid = (SELECT min(rowid) FROM families)");
        http->bearer = tokenOf(StandinServer::kDemoHeadmasterId);
        // Asks for the inserted row in the answer; the generated codes are read from it.
        const QList<QPair<QByteArray, QByteArray>> rep{{"Prefer", "return=representation"}};
        Reply r = http->post("/rest/v1/families", {{"school_id", kSchool.toStdString()}, {"display_name", "Dlamini"}}, rep);
        QCOMPARE(r.status, 201);
        // Copied out because r is reused for the later families, while these codes are still
        // compared with theirs.
        const json family = r.data()[0];
        QVERIFY2(form.match(QString::fromStdString(family["invite_code"].get<std::string>())).hasMatch(), r.body);
        QVERIFY2(family["debtor_code"].is_string(), r.body);
        const int debtor = QString::fromStdString(family["debtor_code"].get<std::string>()).toInt();
        QVERIFY2(debtor >= 1042, r.body);
        // Compares with the stored row, so codes made up for the answer but never saved would be
        // caught.
        const auto stored = server->store().query("SELECT invite_code, debtor_code FROM families WHERE id = ?",
                                                  {QString::fromStdString(family["id"].get<std::string>())});
        QCOMPARE(stored[0]["invite_code"], family["invite_code"]);
        QCOMPARE(stored[0]["debtor_code"], family["debtor_code"]);
        // The next family takes the next number.
        r = http->post("/rest/v1/families", {{"school_id", kSchool.toStdString()}, {"display_name", "Botha"}}, rep);
        // If the first family got 1042, this one must get exactly 1043, with a family code of its
        // own.
        QCOMPARE(QString::fromStdString(r.data()[0]["debtor_code"].get<std::string>()).toInt(), debtor + 1);
        QVERIFY(r.data()[0]["invite_code"] != family["invite_code"]);
        r = http->post("/rest/v1/families",
                       {{"school_id", kSchool.toStdString()}, {"display_name", "Pillay"}, {"debtor_code", "P-7"}}, rep);
        // The two codes are filled in independently: the given P-7 stays as it is, and the missing
        // family code is still generated.
        QCOMPARE(r.data()[0]["debtor_code"], "P-7");
        QVERIFY(r.data()[0]["invite_code"].is_string());
        http->bearer.clear();
    }

    // A member of the school keeps their membership whatever code of it they
    // redeem: the owner stays owner. The code stays open, and the answer says why.
    void aMemberKeepsTheirMembership_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("code");
        QTest::newRow("owner redeems a teacher code") << QString(StandinServer::kDemoOwnerId) << "SUNB-2025";
        // Written as stored, without the dash, because the test also finds the row by plain SQL
        // equality. HM4T-Z9RE would redeem the same code but match no row there.
        QTest::newRow("owner redeems a headmaster code") << QString(StandinServer::kDemoOwnerId) << "HM4TZ9RE";
        QTest::newRow("owner redeems their own admin code") << QString(StandinServer::kDemoOwnerId) << "ADMN-0002";
        QTest::newRow("headmaster redeems a relief teacher code") << QString(StandinServer::kDemoHeadmasterId) << "LION-4455";
        QTest::newRow("headmaster redeems the owner's admin code") << QString(StandinServer::kDemoHeadmasterId) << "ADMN-0002";
        QTest::newRow("teacher redeems a headmaster code") << QString(StandinServer::kDemoTeacherId) << "HM4TZ9RE";
    }
    void aMemberKeepsTheirMembership() {
        QFETCH(QString, user);
        QFETCH(QString, code);
        // Inserted for every data row, though only two of them redeem it. It names the owner as
        // maker, so it is a code its maker may grant and membership is what stands in the way.
        server->store().exec("INSERT INTO staff_invite_codes (school_id, code, role, created_by) VALUES (?, 'ADMN-0002', 'admin', ?)",
                             {kSchool, QString(StandinServer::kDemoOwnerId)});
        const json before = rolesOf(user);
        const json answer = redeem(tokenOf(user), {{"p_code", code.toStdString()}});
        QCOMPARE(answer["success"], false);
        QCOMPARE(answer["error"], "You are already a member of this school");
        // Compares the whole rows, so a changed role, class or active flag fails as well as an
        // added row.
        QCOMPARE(rolesOf(user), before);
        const auto stored = server->store().query("SELECT is_used, used_by FROM staff_invite_codes WHERE code = ?", {code});
        // A refused attempt must not use the code up, or the person it was meant for could no
        // longer redeem it.
        QCOMPARE(stored.front()["is_used"], false);
        QVERIFY(stored.front()["used_by"].is_null());
    }

    // A code gives only what its maker may grant now: an admin code from
    // anyone but the school's super_admin, or a code of a maker who is no
    // longer an administrator there, gives nothing.
    void aCodeGrantsOnlyWhatItsMakerMay_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<bool>("redeemed");
        const QString owner = StandinServer::kDemoOwnerId, head = StandinServer::kDemoHeadmasterId,
                      teacher = StandinServer::kDemoTeacherId;
        QTest::newRow("admin code of the owner") << "admin" << owner << true;
        QTest::newRow("admin code of a headmaster") << "admin" << head << false;
        // The same maker appears in the last row with the opposite result: an admin's code may
        // grant headmaster but not admin.
        QTest::newRow("admin code of an admin") << "admin" << "5c4f2a10-0000-4000-8000-0000000008a2" << false;
        QTest::newRow("teacher code of a headmaster") << "teacher" << head << true;
        QTest::newRow("teacher code of a teacher") << "teacher" << teacher << false;
        // The empty maker is stored as NULL below. A code without a recorded maker grants nothing,
        // even for the teacher role.
        QTest::newRow("teacher code of nobody") << "teacher" << QString() << false;
        QTest::newRow("headmaster code of an admin") << "headmaster" << "5c4f2a10-0000-4000-8000-0000000008a2" << true;
    }
    void aCodeGrantsOnlyWhatItsMakerMay() {
        QFETCH(QString, role);
        QFETCH(QString, maker);
        QFETCH(bool, redeemed);
        // An empty QVariant binds as NULL, so created_by is really unset and does not hold an
        // empty text.
        server->store().exec("INSERT INTO staff_invite_codes (school_id, code, role, created_by) VALUES (?, 'MAKE-0001', ?, ?)",
                             {kSchool, role, maker.isEmpty() ? QVariant() : QVariant(maker)});
        const json answer = redeem(tokenOf(StandinServer::kDemoWaitingUserId), {{"p_code", "MAKE-0001"}});
        QCOMPARE(answer["success"], redeemed);
        // Checks the stored effect along with the answer: one role row after a success, none after
        // a refusal.
        QCOMPARE(rolesOf(StandinServer::kDemoWaitingUserId).size(), redeemed ? 1u : 0u);
    }

    void aWithdrawnRoleIsRestored() {
        // With the teacher's role inactive, the refusal for existing members no longer applies,
        // and SUNB-2025 has not been used yet.
        server->store().exec("UPDATE user_roles SET is_active = 0 WHERE user_id = ?", {QString(StandinServer::kDemoTeacherId)});
        QCOMPARE(redeem(tokenOf(StandinServer::kDemoTeacherId), {{"p_code", "SUNB-2025"}})["success"], true);
        const json roles = rolesOf(StandinServer::kDemoTeacherId);
        // Still one row: redeeming switches the old role back on and does not add a second one
        // beside it.
        QCOMPARE(roles.size(), 1u);
        QCOMPARE(roles[0]["is_active"], true);
    }
};

QTEST_GUILESS_MAIN(TestStandinStaffInvites)
#include "tst_standin_staff_invites.moc"
