// The shared child, class and log-configuration providers over the stand-in
// with the demo school: whose children each role sees, the class of the
// user's first role, the log configuration with its defaults, its failure and
// its save, and what the detail providers do offline.
#include "../auth/auth_fixture.h"

#include "core/backend/backend_errors.h"
#include "features/classes/class_providers.h"
#include "test_waits.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using ::testing::AuthFixture;
using ::testing::await;
using standin::Fault;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kLions = QString::fromLatin1(standin::StandinServer::kDemoSecondClassId);
const QString kTeacherRole = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000b2");
const QString kOwner = QStringLiteral("owner@demo.kestrin.test");

// The settled state of an asynchronous provider, watched while it loads.
template<class P>
typename P::State settledState(ProviderContainer &c, const P &provider) {
    Subscription watching = c.listen(provider, [](const auto *, const auto &) {});
    // Still loading after that, the caller sees it so.
    static_cast<void>(QTest::qWaitFor([&] { return !c.read(provider).isLoading(); }, kestrin::test::kPatienceMs));
    return c.read(provider);
}

QString signInAs(AuthFixture &f, const QString &who) {
    if (who == "nobody")
        return {};
    if (who == "owner")
        f.signIn(kOwner);
    else if (who == "headmaster")
        f.signIn(::testing::kHeadmaster);
    else if (who == "waiting")
        f.signIn(::testing::kWaiting);
    else
        f.signIn(::testing::kTeacher);
    return who;
}

} // namespace

class TestClassProviders : public QObject {
    Q_OBJECT

private slots:
    // Who sees which children, and the class of the first role.
    void visibleChildrenByRole_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("teacherWithoutClass");
        QTest::addColumn<int>("children");
        QTest::addColumn<QString>("myClass"); // "" for none
        QTest::newRow("teacher: the own class") << "teacher" << false << 12 << kButterflies;
        QTest::newRow("teacher without a class: the school") << "teacher" << true << 14 << "";
        QTest::newRow("headmaster: the school") << "headmaster" << false << 14 << "";
        QTest::newRow("owner: the school") << "owner" << false << 14 << "";
        QTest::newRow("no school role: nothing") << "waiting" << false << 0 << "";
        QTest::newRow("nobody: nothing") << "nobody" << false << 0 << "";
    }
    void visibleChildrenByRole() {
        QFETCH(QString, who);
        QFETCH(bool, teacherWithoutClass);
        QFETCH(int, children);
        QFETCH(QString, myClass);
        AuthFixture f;
        if (teacherWithoutClass)
            f.server.store().exec("UPDATE user_roles SET class_id = NULL WHERE id = ?", {kTeacherRole});
        signInAs(f, who);
        ProviderContainer &c = *f.container;
        const auto visible = settledState(c, visibleChildrenProvider);
        QVERIFY(visible.isData());
        QCOMPARE(visible.value().size(), children);
        if (who == "teacher" && !teacherWithoutClass) {
            for (const Child &child : visible.value())
                QCOMPARE(child.classId.value_or(QString()), kButterflies);
            QVERIFY(!f.requests("/rest/v1/children").isEmpty());
            QVERIFY(f.requests("/rest/v1/children").last().query.contains("class_id=eq." + kButterflies));
        }
        const auto mine = settledState(c, myClassIdProvider);
        QVERIFY(mine.isData());
        QCOMPARE(mine.value().value_or(QString()), myClass);
        QCOMPARE(settledState(c, schoolClassesProvider).value().size(), who == "waiting" || who == "nobody" ? 0 : 2);
    }

    // A class's configuration: its row, the defaults without one, and an
    // error (never the defaults) when the read fails.
    void logConfig_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("a row") << "row";
        QTest::newRow("no row: defaults") << "none";
        QTest::newRow("read fails: error") << "fails";
    }
    void logConfig() {
        QFETCH(QString, situation);
        AuthFixture f;
        f.signIn(::testing::kTeacher);
        if (situation == "none")
            f.server.store().exec("DELETE FROM class_daily_log_config WHERE class_id = ?", {kButterflies});
        if (situation == "fails")
            f.server.injectFault("GET", "/rest/v1/class_daily_log_config",
                                 Fault{.status = 500, .body = R"({"code":"XX000","message":"boom"})"});
        ProviderContainer &c = *f.container;
        const auto state = settledState(c, classLogConfigProvider(kButterflies));
        if (situation == "fails") {
            QVERIFY(state.hasError());
            QVERIFY(!state.hasValue());
            return;
        }
        QVERIFY(state.isData());
        const ClassLogConfig config = state.value();
        QCOMPARE(config.classId, kButterflies);
        if (situation == "row") {
            QVERIFY(config.id.has_value());
            QCOMPARE(config.schoolId, kSchool);
            QVERIFY(config.trackSleep && config.trackNappy && config.trackMilk);
            QVERIFY(!config.trackPotty && !config.trackSunscreen && !config.trackActivities);
        } else {
            QVERIFY(!config.id.has_value());
            QCOMPARE(config.schoolId, QString(""));
            QVERIFY(!config.schoolId.isNull());
            QVERIFY(config.trackMood && config.trackMeals);
            QVERIFY(!config.trackSleep && !config.trackPotty && !config.trackNappy && !config.trackActivities &&
                    !config.trackSunscreen && !config.trackMilk);
        }
        const auto reads = f.requests("/rest/v1/class_daily_log_config");
        QVERIFY(!reads.isEmpty());
        QVERIFY(reads.last().query.contains("class_id=eq." + kButterflies));
    }

    // Saved switches are what the next read (after the invalidation the
    // caller makes) answers; one row per class; a refusal reaches the caller.
    void savedConfigIsReadBack() {
        AuthFixture f;
        f.signIn(::testing::kHeadmaster);
        ProviderContainer &c = *f.container;
        Subscription watching = c.listen(classLogConfigProvider(kLions), [](const auto *, const auto &) {});
        KESTRIN_TRY_VERIFY(c.read(classLogConfigProvider(kLions)).isData());
        ClassLogConfig config = c.read(classLogConfigProvider(kLions)).value();
        QVERIFY(!config.trackSunscreen);
        config.trackSunscreen = true;
        config.trackMood = false;
        f.server.clearRequests();
        await(saveClassLogConfig(c, config));
        const auto writes = f.requests("/rest/v1/class_daily_log_config");
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().method, QByteArray("POST"));
        QVERIFY(writes.first().query.contains("on_conflict=class_id"));
        QVERIFY(!QString::fromUtf8(writes.first().body).contains("\"id\""));
        c.invalidate(classLogConfigProvider(kLions));
        KESTRIN_TRY_VERIFY(c.read(classLogConfigProvider(kLions)).isData());
        const ClassLogConfig read = c.read(classLogConfigProvider(kLions)).value();
        QVERIFY(read.trackSunscreen);
        QVERIFY(!read.trackMood);
        QCOMPARE(f.server.store().query("SELECT id FROM class_daily_log_config WHERE class_id = ?", {kLions}).size(), 1);

        // A teacher may not change a class's configuration.
        f.signIn(::testing::kTeacher);
        QVERIFY_THROWS_EXCEPTION(BackendException, await(saveClassLogConfig(c, config)));
    }

    // Offline with nothing cached: the class's children, the class and the
    // child are the backend's error, never an empty answer.
    void detailsOfflineWithoutCache() {
        AuthFixture f;
        f.signIn(::testing::kTeacher);
        f.server.setUnreachable(true);
        ProviderContainer &c = *f.container;
        // Nothing kept of the class's children is not "no children": the error.
        QVERIFY(settledState(c, classChildrenProvider(kButterflies)).hasError());
        QVERIFY(settledState(c, classDetailProvider(kButterflies)).hasError());
        QVERIFY(settledState(c, childDetailProvider(QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1"))).hasError());
    }

    // Online the details are the backend's rows.
    void detailsOnline() {
        AuthFixture f;
        f.signIn(::testing::kTeacher);
        ProviderContainer &c = *f.container;
        const auto cls = settledState(c, classDetailProvider(kButterflies));
        QVERIFY(cls.isData());
        QCOMPARE(cls.value().name, QString("Butterflies"));
        QCOMPARE(cls.value().childCount, 12);
        const auto child = settledState(c, childDetailProvider(QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2")));
        QVERIFY(child.isData());
        QCOMPARE(child.value().firstName, QString("Liam"));
        QVERIFY(child.value().hasAllergyAlert());
    }
};

QTEST_GUILESS_MAIN(TestClassProviders)
#include "tst_class_providers.moc"
