// The school renamed by somebody else: Home, shown again after another
// screen, shows the new name in its header without the profile being opened
// and without a new sign-in.
#include "screen_harness.h"

#include "features/auth/auth_providers.h"
#include "standin_server.h"
#include "test_waits.h"

#include <QFloat16>
#include <QQuickItem>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// Bound as the id in the tests' UPDATE statements, so the rename reaches this one school.
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);

// The chip is looked up again on each call, so the function can be polled while screens change. A
// missing or hidden chip gives an empty string, which matches neither school name.
QString chipText(ScreenHarness &h) {
    QQuickItem *chip = h.find(QStringLiteral("schoolChip"));
    return chip && chip->isVisible() ? chip->property("text").toString() : QString();
}

} // namespace

class TestHomeSchoolRenamed : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and each data row. A rename left over from
    // one run would break the next, which starts by waiting for "Sunbird Preschool".
    void init() { ScreenHarness::resetServer(); }

    void homeShownAgainShowsTheNewName_data() {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("elsewhere");
        QTest::newRow("headmaster, classes") << int(DemoUser::Headmaster) << QStringLiteral("/classes");
        QTest::newRow("teacher, calendar") << int(DemoUser::Teacher) << QStringLiteral("/calendar");
    }
    void homeShownAgainShowsTheNewName() {
        QFETCH(int, user);
        QFETCH(QString, elsewhere);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser(user)));
        QVERIFY(h.go(QStringLiteral("/home")));
        // Seeing the old name first shows that Home had loaded it. Without this step the new name
        // further down could come from a first load instead of a refresh.
        KESTRIN_TRY_COMPARE(chipText(h), QStringLiteral("Sunbird Preschool"));
        QVERIFY(h.go(elsewhere));
        KESTRIN_TRY_COMPARE(h.location(), elsewhere);
        h.settle();

        // Written straight to the store, past the app, so nothing tells the app of the change and
        // the new name has to come from a fresh read.
        ScreenHarness::server().store().exec(
            QStringLiteral("UPDATE schools SET name = 'Sunbird Early Learning' WHERE id = ?"), {kSchool});

        QVERIFY(h.go(QStringLiteral("/home")));
        KESTRIN_TRY_COMPARE(chipText(h), QStringLiteral("Sunbird Early Learning"));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // The account cannot be read when Home is shown again: the user stays
    // signed in on Home with the header as it was.
    void homeShownAgainWithTheBackendDown() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/home")));
        KESTRIN_TRY_COMPARE(chipText(h), QStringLiteral("Sunbird Preschool"));
        QVERIFY(h.go(QStringLiteral("/classes")));
        KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/classes"));
        h.settle();

        auto &server = ScreenHarness::server();
        server.store().exec(QStringLiteral("UPDATE schools SET name = 'Sunbird Early Learning' WHERE id = ?"), {kSchool});
        for (const char *table : {"/rest/v1/user_profiles", "/rest/v1/user_roles"})
            server.injectFault("GET", QString::fromLatin1(table), standin::Fault{503, R"({"message":"down"})"});
        // Cleared after Home's first visit, so the requests awaited below belong to the return to
        // Home.
        h.clearRequests();

        QVERIFY(h.go(QStringLiteral("/home")));
        KESTRIN_TRY_VERIFY(!h.requestsTo(QStringLiteral("user_roles")).isEmpty() ||
                           !h.requestsTo(QStringLiteral("user_profiles")).isEmpty());
        // The account's read has ended (answered from the local copy).
        KESTRIN_TRY_VERIFY(!h.container().read(authNotifierProvider).isLoading());
        h.settle();
        // The old name was there before the read as well, so these checks mean something only once
        // the failed read has ended and the screen has settled.
        QCOMPARE(h.location(), QStringLiteral("/home"));
        QCOMPARE(chipText(h), QStringLiteral("Sunbird Preschool"));
        server.clearFaults();
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestHomeSchoolRenamed)
#include "tst_home_school_renamed.moc"
