// The school's modules, operating days and holidays: reading the settings,
// expanding holidays by calendar days, school days, and the two providers
// over the stand-in with their fallbacks.
#include "../auth/auth_fixture.h"

#include "features/school/school_modules.h"

#include <QtTest>

#include <cstdlib>
#include <ctime>

using namespace kestrin;
using namespace ::testing;
using json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(QSet<int>)

class TestSchoolModules : public QObject {
    Q_OBJECT

private slots:
    void fromSettings_data() {
        QTest::addColumn<QString>("settings"); // "absent" for none
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("billing");
        QTest::addColumn<bool>("messages");
        QTest::addColumn<bool>("supply");
        QTest::addColumn<bool>("photos");
        QTest::addColumn<QSet<int>>("days");
        const QSet<int> week{1, 2, 3, 4, 5};
        QTest::newRow("absent") << "absent" << true << false << false << false << true << week;
        QTest::newRow("null") << "null" << true << false << false << false << true << week;
        QTest::newRow("empty object") << "{}" << true << false << false << false << true << week;
        QTest::newRow("partial modules") << R"({"modules":{"photos":false,"messages":true}})" << true << false << true << false
                                         << false << week;
        QTest::newRow("all modules") << R"({"modules":{"billing":true,"messages":true,"supply_requests":true,"photos":true}})"
                                     << true << true << true << true << true << week;
        QTest::newRow("other keys ignored") << R"({"theme":"x","modules":{"extra":1}})" << true << false << false << false
                                            << true << week;
        QTest::newRow("Monday to Saturday") << R"({"operating_days":[1,2,3,4,5,6]})" << true << false << false << false
                                            << true << QSet<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("duplicates merged") << R"({"operating_days":[3,3,1]})" << true << false << false << false << true
                                           << QSet<int>{1, 3};
        QTest::newRow("no operating day") << R"({"operating_days":[]})" << true << false << false << false << true
                                          << QSet<int>{};
        QTest::newRow("billing as text") << R"({"modules":{"billing":"yes"}})" << false << false << false << false << true
                                         << week;
        QTest::newRow("modules as list") << R"({"modules":[true]})" << false << false << false << false << true << week;
        QTest::newRow("days as text") << R"({"operating_days":"1-5"})" << false << false << false << false << true << week;
        QTest::newRow("day as text") << R"({"operating_days":["1"]})" << false << false << false << false << true << week;
    }
    void fromSettings() {
        QFETCH(QString, settings);
        QFETCH(bool, valid);
        std::optional<json> input;
        if (settings != "absent")
            input = json::parse(settings.toStdString());
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SchoolModules::fromSettings(input));
            return;
        }
        const SchoolModules m = SchoolModules::fromSettings(input);
        QTEST(m.billing, "billing");
        QTEST(m.messages, "messages");
        QTEST(m.supplyRequests, "supply");
        QTEST(m.photos, "photos");
        QTEST(m.operatingDays, "days");
    }

    void holidayExpansion_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("one day") << QDate(2025, 5, 5) << QDate(2025, 5, 5) << QStringList{"2025-05-05"};
        QTest::newRow("across a month") << QDate(2025, 9, 30) << QDate(2025, 10, 2)
                                        << QStringList{"2025-09-30", "2025-10-01", "2025-10-02"};
        QTest::newRow("across a year") << QDate(2025, 12, 30) << QDate(2026, 1, 2)
                                       << QStringList{"2025-12-30", "2025-12-31", "2026-01-01", "2026-01-02"};
        QTest::newRow("clocks go forward") << QDate(2025, 3, 29) << QDate(2025, 3, 31)
                                           << QStringList{"2025-03-29", "2025-03-30", "2025-03-31"};
        QTest::newRow("clocks go back") << QDate(2025, 10, 25) << QDate(2025, 10, 27)
                                        << QStringList{"2025-10-25", "2025-10-26", "2025-10-27"};
        QTest::newRow("end before start") << QDate(2025, 5, 6) << QDate(2025, 5, 5) << QStringList{};
    }
    void holidayExpansion() {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, keys);
        // A time zone with daylight saving, as the machine of a user may have.
        const QByteArray tz = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        const QSet<QString> days = holidayDays(start, end);
        qputenv("TZ", tz);
        tzset();
        QCOMPARE(days, QSet<QString>(keys.begin(), keys.end()));
    }

    void schoolDays_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QStringList>("holidays");
        QTest::addColumn<bool>("schoolDay");
        QTest::newRow("weekday") << QDate(2025, 5, 7) << "{}" << QStringList{} << true;
        QTest::newRow("Saturday, Monday-Friday school") << QDate(2025, 5, 10) << "{}" << QStringList{} << false;
        QTest::newRow("Saturday that is a holiday") << QDate(2025, 5, 10) << "{}" << QStringList{"2025-05-10"} << false;
        QTest::newRow("Saturday, six-day school") << QDate(2025, 5, 10) << R"({"operating_days":[1,2,3,4,5,6]})"
                                                  << QStringList{} << true;
        QTest::newRow("Wednesday holiday") << QDate(2025, 5, 7) << "{}" << QStringList{"2025-05-07"} << false;
        QTest::newRow("no operating days") << QDate(2025, 5, 7) << R"({"operating_days":[]})" << QStringList{} << false;
        QTest::newRow("last year's day against this year's holidays") << QDate(2024, 5, 7) << "{}"
                                                                       << QStringList{"2025-05-07"} << true;
    }
    void schoolDays() {
        QFETCH(QDate, date);
        QFETCH(QString, settings);
        QFETCH(QStringList, holidays);
        const SchoolModules m = SchoolModules::fromSettings(json::parse(settings.toStdString()));
        QTEST(isSchoolDay(date, m, QSet<QString>(holidays.begin(), holidays.end())), "schoolDay");
    }

    // --- the providers over the stand-in ----------------------------------

    void modulesProvider_data() {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<bool>("expectDefaults");
        QTest::newRow("demo school") << "demo" << false;
        QTest::newRow("no user") << "signed out" << true;
        QTest::newRow("user without role") << "waiting" << true;
        QTest::newRow("unreachable") << "unreachable" << true;
        QTest::newRow("value of the wrong type") << "wrong type" << true;
        QTest::newRow("no settings") << "null settings" << true;
    }
    void modulesProvider() {
        QFETCH(QString, case_);
        QFETCH(bool, expectDefaults);
        AuthFixture f;
        if (case_ == "waiting")
            f.signIn(kWaiting);
        else if (case_ != "signed out")
            f.signIn(kHeadmaster);
        if (case_ == "wrong type")
            f.server.store().exec("UPDATE schools SET settings = '{\"modules\":{\"billing\":\"on\"}}'");
        if (case_ == "null settings")
            f.server.store().exec("UPDATE schools SET settings = NULL");
        if (case_ == "unreachable") {
            await(f.container->future(currentUserProvider)); // the user comes from the cache below
            f.server.setUnreachable(true);
        }
        const SchoolModules m = await(f.container->future(schoolModulesProvider));
        if (expectDefaults) {
            QCOMPARE(m, SchoolModules::defaults());
        } else {
            QVERIFY(m.billing && m.messages && m.supplyRequests && m.photos);
            QCOMPARE(m.operatingDays, (QSet<int>{1, 2, 3, 4, 5}));
        }
    }

    void holidaysProvider() {
        AuthFixture f;
        f.signIn(kHeadmaster);
        const int y = QDate::currentDate().year();
        const QString school = StandinServer::kDemoSchoolId;
        f.server.store().exec("DELETE FROM calendar_events"); // only this test's rows
        auto add = [&](const QString &type, const QString &from, const QString &to) {
            f.server.store().exec(
                "INSERT INTO calendar_events (school_id, title, start_date, end_date, event_type) VALUES (?, 'x', ?, ?, ?)",
                {school, from, to, type});
        };
        add("holiday", QStringLiteral("%1-12-30").arg(y - 1), QStringLiteral("%1-01-02").arg(y));
        add("holiday", QStringLiteral("%1-06-16").arg(y), QStringLiteral("%1-06-16").arg(y));
        add("holiday", QStringLiteral("%1-03-01").arg(y - 1), QStringLiteral("%1-03-02").arg(y - 1)); // last year only
        add("event", QStringLiteral("%1-08-09").arg(y), QStringLiteral("%1-08-09").arg(y));
        f.server.clearRequests();
        const QSet<QString> days = await(f.container->future(schoolHolidaysProvider));
        QCOMPARE(days, (QSet<QString>{QStringLiteral("%1-12-30").arg(y - 1), QStringLiteral("%1-12-31").arg(y - 1),
                                      QStringLiteral("%1-01-01").arg(y), QStringLiteral("%1-01-02").arg(y),
                                      QStringLiteral("%1-06-16").arg(y)}));
        const auto reads = f.requests("/rest/v1/calendar_events");
        QCOMPARE(reads.size(), 1);
        QCOMPARE(QUrl::fromPercentEncoding(reads[0].query.toUtf8()),
                 QStringLiteral("select=start_date,end_date&school_id=eq.%1&event_type=eq.holiday&end_date=gte.%2-01-01"
                                "&start_date=lte.%2-12-31")
                     .arg(school)
                     .arg(y));

        f.server.setUnreachable(true);
        f.container->invalidate(schoolHolidaysProvider);
        QVERIFY(await(f.container->future(schoolHolidaysProvider)).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSchoolModules)
#include "tst_school_modules.moc"
