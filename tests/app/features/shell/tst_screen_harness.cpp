// The screen harness itself: the teacher signs in by typing into the login
// screen and lands in the shell on the dashboard; the language, look and
// size asked for are the app's; a wrong password keeps the login screen;
// back leaves a pushed screen; offline shows the shell's banner; a warning
// off the allow-list is caught.
#include "screen_harness.h"

#include "core/router/router.h"
#include "features/shell/kestrin_staff_app.h"
#include "test_waits.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

class TestScreenHarness : public QObject {
    Q_OBJECT

private slots:
    void signsInByTypingAndOpensHome() {
        ScreenHarness h;
        QCOMPARE(h.location(), QStringLiteral("/login"));
        QVERIFY(h.find(QStringLiteral("loginScreen")));
        QVERIFY(h.signIn(DemoUser::Teacher));
        QCOMPARE(h.location(), QStringLiteral("/home"));
        QVERIFY(h.waitFor(QStringLiteral("dashboardScreen")));
        QVERIFY(h.waitFor(QStringLiteral("attendanceRing")));
        QCOMPARE(h.currentPage(), h.find(QStringLiteral("dashboardScreen")));
        QVERIFY(h.showsText(QStringLiteral("Today's Attendance")));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    void afrikaansAndDark() {
        ScreenHarness h({.language = QStringLiteral("af"), .dark = true, .size = QSize(800, 700)});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.app().isDark());
        QCOMPARE(h.app().localeName(), QStringLiteral("af"));
        QCOMPARE(h.window()->size(), QSize(800, 700));
        QVERIFY(h.waitFor(QStringLiteral("dashboardScreen")));
        QVERIFY(!h.showsText(QStringLiteral("Today's Attendance")));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    void wrongPasswordStaysOnLogin() {
        ScreenHarness h;
        QVERIFY(h.waitFor(QStringLiteral("loginScreen")));
        QVERIFY(h.typeInto(QStringLiteral("emailField"), demoEmail(DemoUser::Teacher)));
        QVERIFY(h.typeInto(QStringLiteral("passwordField"), QStringLiteral("not the password")));
        h.clearRequests();
        QVERIFY(h.click(QStringLiteral("signInButton")));
        KESTRIN_TRY_VERIFY(!h.requestsUnder(QStringLiteral("/auth/v1/token")).isEmpty());
        h.settle(300);
        QCOMPARE(h.location(), QStringLiteral("/login"));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // A screen pushed over the shell goes back to it with its app bar's back.
    void pushAndBack() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/billing")));
        QCOMPARE(h.router()->stack()->count(), 2);
        QVERIFY(h.back());
        QCOMPARE(h.location(), QStringLiteral("/home"));
        QCOMPARE(h.router()->stack()->count(), 1);
        QVERIFY(h.go(QStringLiteral("/profile")));
        QVERIFY(h.waitFor(QStringLiteral("profileList")));
        QVERIFY(!h.go(QStringLiteral("/no/such/place")));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // A page whose type is not there: the router's error page, saying which,
    // also when its own document is made for the first time in the run.
    void pageThatCannotBeMade() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        h.router()->pushPage(QStringLiteral("Kestrin.Features.Auth"), QStringLiteral("NoSuchScreen"));
        QQuickItem *error = h.waitFor(QStringLiteral("routerErrorText"));
        QVERIFY(error);
        QVERIFY(error->property("text").toString().contains(QStringLiteral("NoSuchScreen")));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // Offline as the reachability monitor tells it: the shell's banner says
    // so, and goes when the network comes back.
    void offlineAndBack() {
        ScreenHarness h({.online = false});
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.waitFor(QStringLiteral("syncPendingBanner")));
        h.setOnline(true);
        KESTRIN_TRY_VERIFY(!h.find(QStringLiteral("syncPendingBanner"))->isVisible());
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    void catchesWarnings() {
        ScreenHarness h({.failOnWarningsAtEnd = true});
        qWarning("a warning no list allows");
        QCOMPARE(h.unexpectedWarnings(), QStringList{QStringLiteral("a warning no list allows")});
        h.clearWarnings();
        QVERIFY(h.unexpectedWarnings().isEmpty());
    }
};

QTEST_MAIN(TestScreenHarness)
#include "tst_screen_harness.moc"
