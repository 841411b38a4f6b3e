/*
 * Checks the plain functions behind the login and sign-up forms and the rule that sends a user to
 * the right screen. The validators take the typed text and return the message to show, with an
 * empty string for a field that passes, so "" in an expected column means no error. The redirect
 * takes the sign-in state and the current place and returns a target or nothing. The installed
 * translator is shared by the whole process: the one test that installs it takes it out again, as
 * the other tables expect English.
 */
#include "features/auth/auth_forms.h"
#include "features/auth/auth_redirect.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QTest>

using namespace kestrin;
using namespace kestrin::auth_forms;

class TestAuthForms : public QObject {
    Q_OBJECT

private slots:
    // The e-mail is judged without the blanks around it and needs little more than an at sign:
    // "a@b" passes. The password is judged as typed, from six characters up, so six spaces pass
    // where five digits are too short.
    void loginFields_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("empty") << "" << "" << "Required" << "Required";
        QTest::newRow("white space e-mail") << "   \t" << "secret1" << "Required" << "";
        QTest::newRow("no at sign") << "teacher.example.org" << "secret1" << "Enter a valid email" << "";
        QTest::newRow("5 characters") << "a@b" << "12345" << "" << "Too short";
        QTest::newRow("6 characters") << "a@b" << "123456" << "" << "";
        QTest::newRow("6 spaces") << " a@b " << "      " << "" << "";
    }
    void loginFields() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        QCOMPARE(validateEmail(email), emailError);
        QCOMPARE(validateLoginPassword(password), passwordError);
    }

    // Signing up asks for eight password characters where logging in asks for six, and again
    // blanks count. Code and name are treated as missing when they hold only blanks.
    void signUpFields_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("codeError");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("empty") << "" << "" << "" << "Enter your invite code" << "Required" << "Required";
        QTest::newRow("blank code and name") << "   " << "  " << "1234567" << "Enter your invite code" << "Required"
                                             << "At least 8 characters";
        // With its dash this code is eight characters long, but only seven of them count: the dash
        // is left out before the length is checked. "ABCDEFGH" below passes for the same reason.
        QTest::newRow("seven characters") << "ABCD-EFG" << "Lerato" << "12345678"
                                          << "Code should be XXXX-XXXX format" << "" << "";
        QTest::newRow("eight with dash") << "ABCD-EFGH" << "Lerato" << "        " << "" << "" << "";
        QTest::newRow("eight without dash") << "ABCDEFGH" << "Lerato" << "abcdefgh" << "" << "" << "";
    }
    void signUpFields() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, codeError);
        QFETCH(QString, nameError);
        QFETCH(QString, passwordError);
        QCOMPARE(validateInviteCode(code), codeError);
        QCOMPARE(validateRequired(name), nameError);
        QCOMPARE(validateSignUpPassword(password), passwordError);
    }

    // The formatter keeps ASCII letters and digits, turns them to upper case, stops after eight
    // and puts a dash before the fifth. "a b-1.c/d e_f!9" is first reduced to AB1CDEF9 and then
    // shown as AB1C-DEF9.
    void inviteCodeFormatter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        // The dash waits for a fifth character. If it came after the fourth, a backspace on it
        // would bring it straight back and the user could not delete any further.
        QTest::newRow("four: no dash") << "ab1c" << "AB1C";
        QTest::newRow("five: dash") << "ab1cd" << "AB1C-D";
        QTest::newRow("lower case with noise") << "a b-1.c/d e_f!9" << "AB1C-DEF9";
        QTest::newRow("ninth dropped") << "ABCD-EFGHJ" << "ABCD-EFGH";
        QTest::newRow("backspace behind the dash") << "ABCDEF" << "ABCD-EF";
        QTest::newRow("dash alone deleted") << "ABCDEFGH" << "ABCD-EFGH";
        QTest::newRow("non-ASCII letters dropped") << QString::fromUtf8("äb€cdé12") << "BCD1-2";
        // Unicode counts full-width digits as digits too, so a general digit test would let them
        // through.
        QTest::newRow("full-width digits dropped") << QString::fromUtf8("１２AB") << "AB";
    }
    void inviteCodeFormatter() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(formatInviteCode(typed), shown);
        QCOMPARE(formatInviteCode(shown), shown); // stable on the next edit
    }

    // The text "Exception: " is removed wherever it stands, even at the end of a longer word:
    // "AuthException: Exception: x" loses it twice and leaves "Auth" and "x" joined.
    void failureTextDropsEveryExceptionPrefix() {
        QCOMPARE(failureText("Exception: Invalid invite code"), QStringLiteral("Invalid invite code"));
        QCOMPARE(failureText("AuthException: Exception: x"), QStringLiteral("Authx"));
        QCOMPARE(failureText("Network down"), QStringLiteral("Network down"));
    }

    // The messages are looked up on each call, not stored once. That is why the same call gives
    // Afrikaans after the install and English again after the removal.
    void messagesFollowTheInstalledLanguage() {
        AppLocalizationsAf af;
        QCoreApplication::installTranslator(af.translator());
        QCOMPARE(validateEmail(""), QStringLiteral("Verpligtend"));
        QCOMPARE(validateEmail("x"), QStringLiteral("Voer 'n geldige e-pos in"));
        QCOMPARE(validateLoginPassword("1"), QStringLiteral("Te kort"));
        QCOMPARE(validateSignUpPassword("1"), QStringLiteral("Ten minste 8 karakters"));
        QCOMPARE(validateInviteCode(""), QStringLiteral("Voer jou uitnodigingskode in"));
        QCOMPARE(validateInviteCode("AB"), QStringLiteral("Kode moet XXXX-XXXX formaat wees"));
        QCoreApplication::removeTranslator(af.translator());
        QCOMPARE(validateEmail(""), QStringLiteral("Required"));
    }

    void redirect_data() {
        // The gate travels as an int, which QTest knows without a meta-type declaration, and is
        // turned back in the test.
        QTest::addColumn<int>("gate");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("target"); // empty: stay
        const QStringList places{"/splash", "/login", "/waiting", "/home", "/admin/audit", "/classes/k1"};
        const QList<std::pair<AuthGate, const char *>> gates{{AuthGate::Loading, "loading"},
                                                              {AuthGate::SignedOut, "signed out"},
                                                              {AuthGate::NoRole, "no role"},
                                                              {AuthGate::HasRole, "role"}};
        // Four gates at six places make 24 rows, each named after its pair, such as "no role at
        // /home".
        for (const auto &[gate, gateName] : gates) {
            for (const QString &place : places) {
                QString target;
                switch (gate) {
                // While the state is still loading nobody is moved, wherever they are.
                case AuthGate::Loading:
                    break;
                case AuthGate::SignedOut:
                    // The place a user is sent to must itself stay put, or the redirect would go
                    // round for ever.
                    target = place == "/login" ? "" : "/login";
                    break;
                case AuthGate::NoRole:
                    target = place == "/waiting" ? "" : "/waiting";
                    break;
                case AuthGate::HasRole:
                    // A user with a role is moved only from the three screens that come before the
                    // app proper. A deeper place such as /classes/k1 is kept.
                    target = (place == "/login" || place == "/splash" || place == "/waiting") ? "/home" : "";
                    break;
                }
                QTest::addRow("%s at %s", gateName, qPrintable(place)) << int(gate) << place << target;
            }
        }
    }
    void redirect() {
        QFETCH(int, gate);
        QFETCH(QString, location);
        QFETCH(QString, target);
        // No redirect becomes an empty string here, which matches the empty target of the rows
        // that stay.
        QCOMPARE(authRedirect(AuthGate(gate), location).value_or(QString()), target);
    }
};

// No window is needed, but the translator test needs an application object, which this main
// provides.
QTEST_GUILESS_MAIN(TestAuthForms)
#include "tst_auth_forms.moc"
