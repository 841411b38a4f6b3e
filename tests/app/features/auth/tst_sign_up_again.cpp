// A person whose invite code was refused is not locked out: the account the
// first sign-up made waits for a school, and signing up again with the same
// address, the same password and a code the headmaster generated in the app
// opens that account, redeems the code and brings the person into the shell;
// the staff list then shows them.
#include "screen_harness.h"

#include "core/backend/supabase_client.h"
#include "test_waits.h"

#include "standin_server.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {
const QString kEmail = QStringLiteral("thandi.mokoena@demo.kestrin.test");
const QString kPassword = QStringLiteral("a long enough password");

// Fills the sign-up form as a person types it and sends it.
bool signUp(ScreenHarness &h, const QString &code, const QString &email = kEmail) {
    h.settle(500);
    if (!h.click(QStringLiteral("signUpButton"))) {
        qWarning("no sign-up button");
        return false;
    }
    if (!h.waitFor(QStringLiteral("signUpScreen"))) {
        qWarning("no sign-up screen");
        return false;
    }
    h.settle(500);
    return h.typeInto(QStringLiteral("inviteCodeField"), code) &&
           h.typeInto(QStringLiteral("firstNameField"), QStringLiteral("Thandi")) &&
           h.typeInto(QStringLiteral("surnameField"), QStringLiteral("Mokoena")) &&
           h.typeInto(QStringLiteral("emailField"), email) && h.typeInto(QStringLiteral("passwordField"), kPassword) &&
           h.click(QStringLiteral("createAccountButton"));
}
} // namespace

class TestSignUpAgain : public QObject {
    Q_OBJECT

private slots:
    void refusedCodeThenAGoodOne() {
        ScreenHarness h;

        // The headmaster generates a teacher's code in the staff screen.
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/staff")));
        QVERIFY(h.waitFor(QStringLiteral("generateInviteButton")));
        if (QQuickItem *teacher = h.find(QStringLiteral("inviteRole_teacher")))
            QVERIFY(h.click(teacher));
        QVERIFY(h.click(QStringLiteral("generateInviteButton")));
        QQuickItem *shown = h.waitFor(QStringLiteral("dialogInviteCode"));
        QVERIFY(shown);
        KESTRIN_TRY_VERIFY(!shown->property("text").toString().isEmpty());
        const QString code = shown->property("text").toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z0-9]{4}-[A-Z0-9]{4}$")).match(code).hasMatch(), qPrintable(code));
        h.key(Qt::Key_Escape);
        h.settle(300);
        QVERIFY(h.signOut());
        QVERIFY(h.waitFor(QStringLiteral("loginScreen")));

        // A mistyped code: the account is made, the code refused, the person signed out.
        QVERIFY(signUp(h, QStringLiteral("WRNG-1234")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Invalid or expired invite code")));
        QVERIFY(!h.client().auth().currentSession());
        QCOMPARE(h.server().store().query("SELECT id FROM _auth_users WHERE email = ?", {kEmail}).size(), 1);

        // Signing in with it: held on the waiting screen; then signed out.
        QVERIFY(h.click(QStringLiteral("backButton")));
        QVERIFY(h.waitFor(QStringLiteral("loginScreen")));
        h.settle(300);
        QVERIFY(h.typeInto(QStringLiteral("emailField"), kEmail));
        QVERIFY(h.typeInto(QStringLiteral("passwordField"), kPassword));
        QVERIFY(h.click(QStringLiteral("signInButton")));
        QVERIFY(h.waitFor(QStringLiteral("waitingScreen")));
        QVERIFY(h.click(QStringLiteral("signOutButton")));
        QVERIFY(h.waitFor(QStringLiteral("loginScreen")));
        h.settle(300);

        // Signing up again with the same address and password and the good code.
        h.clearRequests();
        QVERIFY(signUp(h, code));
        QVERIFY(h.waitFor(QStringLiteral("dashboardScreen")));
        QCOMPARE(h.location(), QStringLiteral("/home"));
        const auto redeemed = h.requestsUnder(QStringLiteral("/rest/v1/rpc/redeem_staff_invite_code"));
        QCOMPARE(redeemed.size(), 1);
        QVERIFY(QString::fromUtf8(redeemed.first().body).contains(code));
        const auto roles = h.server().store().query(
            "SELECT r.role FROM user_roles r JOIN _auth_users u ON u.id = r.user_id WHERE u.email = ?",
            {kEmail});
        QCOMPARE(roles.size(), 1);
        QCOMPARE(roles.first().begin()->get<std::string>(), std::string("teacher"));

        // The staff list shows the new teacher.
        QVERIFY(h.signOut());
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/staff")));
        QVERIFY(h.waitFor(QStringLiteral("currentStaffTab")));
        QVERIFY(h.click(QStringLiteral("currentStaffTab")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Thandi Mokoena")));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // A sign-up whose answer was lost after the backend kept its step is
    // finished by pressing "Create Account" again: signed in, the role the
    // code gave kept, the name written.
    void aLostAnswerIsFinishedByTheSecondPress_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::newRow("the code's redemption") << "/rest/v1/rpc/redeem_staff_invite_code"
                                               << "lost.redemption@demo.kestrin.test" << "LOST-0001";
        QTest::newRow("the profile's write") << "/rest/v1/user_profiles" << "lost.profile@demo.kestrin.test"
                                             << "LOST-0002";
    }
    void aLostAnswerIsFinishedByTheSecondPress() {
        QFETCH(QString, path);
        QFETCH(QString, email);
        QFETCH(QString, code);
        auto &server = ScreenHarness::server();
        server.store().exec("INSERT INTO staff_invite_codes (school_id, code, role, created_by) VALUES (?, ?, 'teacher', ?)",
                            {QString::fromLatin1(standin::StandinServer::kDemoSchoolId), code,
                             QString::fromLatin1(standin::StandinServer::kDemoHeadmasterId)});
        ScreenHarness h;
        standin::Fault lost;
        lost.loseAnswer = true;
        server.injectFault("POST", path, lost);
        h.clearRequests();
        QVERIFY(signUp(h, code, email));
        // The step was carried out, its answer lost: the form says so and can be sent again.
        KESTRIN_TRY_VERIFY(!h.requestsUnder(path).isEmpty());
        KESTRIN_TRY_VERIFY(h.showsText(
            QStringLiteral("The server could not be reached. Nothing was lost: press \"Create Account\" again.")));
        QQuickItem *button = nullptr;
        KESTRIN_TRY_VERIFY((button = h.find(QStringLiteral("createAccountButton"))) && button->isEnabled());
        server.clearFaults();
        QVERIFY(!h.find(QStringLiteral("dashboardScreen")));
        QVERIFY(h.click(button));
        QVERIFY(h.waitFor(QStringLiteral("dashboardScreen")));
        QCOMPARE(h.location(), QStringLiteral("/home"));
        QVERIFY(!h.showsText(QStringLiteral("Invalid or expired invite code")));
        const auto roles = server.store().query(
            "SELECT r.role FROM user_roles r JOIN _auth_users u ON u.id = r.user_id WHERE u.email = ? AND r.is_active = 1",
            {email});
        QCOMPARE(roles.size(), 1);
        QCOMPARE(roles.first().begin()->get<std::string>(), std::string("teacher"));
        const auto names = server.store().query(
            "SELECT p.full_name FROM user_profiles p JOIN _auth_users u ON u.id = p.id WHERE u.email = ?", {email});
        QCOMPARE(names.size(), 1);
        QCOMPARE(names.first().begin()->get<std::string>(), std::string("Thandi Mokoena"));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestSignUpAgain)
#include "tst_sign_up_again.moc"
