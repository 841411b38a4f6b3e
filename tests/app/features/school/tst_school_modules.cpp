// The school's modules, operating days and holidays: reading the settings
// object, expanding holiday spans into days, deciding school days, and the two
// providers over the stand-in (exact requests, and the defaults whenever
// something is missing or fails).
#include "../../data/repositories/data_fixture.h"

#include "features/auth/auth_providers.h"
#include "features/school/school_modules.h"
#include "test_waits.h"
#include "time_zone_scope.h"

#include <QFloat16>
#include <QTest>

#include <time.h>

using namespace kestrin;
using namespace kestrin::testing;

Q_DECLARE_METATYPE(QList<int>)

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
// modulesProvider uses this id for a school that has no row, while holidaysOfThisYear inserts a
// school under it to own a foreign holiday.
const QString kOtherSchool = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000ff");

// Builds the value a test expects. The days end up in a set, so the order and repeats of the list
// don't matter: {6, 1, 2} equals {1, 2, 6}.
SchoolModules modules(bool billing, bool messages, bool supplyRequests, bool photos, const QList<int> &days) {
    SchoolModules m;
    m.billing = billing;
    m.messages = messages;
    m.supplyRequests = supplyRequests;
    m.photos = photos;
    m.operatingDays = QSet<int>(days.begin(), days.end());
    return m;
}

// A QSet iterates in no fixed order, so tests compare sorted lists. Day keys have the form
// yyyy-MM-dd, which makes text order the same as date order.
QStringList sorted(const QSet<QString> &keys) {
    QStringList list(keys.begin(), keys.end());
    list.sort();
    return list;
}

// A signed-in headmaster of `school`; no school gives a user without roles.
AppUser userOf(const std::optional<QString> &school) {
    AppUser u;
    u.authUser.raw = {{"id", standin::StandinServer::kDemoHeadmasterId}};
    u.fullName = QStringLiteral("Hanna Venter");
    if (school)
        u.roles << UserSchoolRole{QStringLiteral("5c4f2a10-0000-4000-8000-0000000000b1"), *school,
                                  QStringLiteral("Sunbird Preschool"), KestrinRole::Headmaster, std::nullopt};
    return u;
}

// Test rows carry these as int, because the data column is declared as int; the test casts back
// with Who(who) before calling userFor.
enum class Who { Nobody, NoRole, DemoSchool, UnknownSchool };

MaybeUser userFor(Who who) {
    switch (who) {
    case Who::Nobody:
        return std::nullopt;
    case Who::NoRole:
        return userOf(std::nullopt);
    case Who::DemoSchool:
        return userOf(kSchool);
    case Who::UnknownSchool:
        return userOf(kOtherSchool);
    }
    // Reached only for a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new enumerator is not handled.
    return std::nullopt;
}

// A container whose current user is `user` and whose backend client is the fixture's.
std::unique_ptr<ProviderContainer> containerFor(DataFixture &f, const MaybeUser &user) {
    // The client override is a raw pointer into the fixture, so the fixture has to outlive the
    // container. Callers get this by declaring the fixture first, as locals are destroyed in
    // reverse order.
    std::vector<Override> overrides;
    overrides.push_back(currentUserProvider.overrideWithValue(user));
    overrides.push_back(supabaseClientProvider.overrideWithValue(f.client.get()));
    return std::make_unique<ProviderContainer>(std::move(overrides));
}

// Taken from the clock, because the holidays provider asks for the current year; fixed dates would
// stop matching once the year changed.
QString thisYear() { return QString::number(QDate::currentDate().year()); }
QString lastYear() { return QString::number(QDate::currentDate().year() - 1); }

// The dates are QVariants so that a caller can pass an empty one for an event without dates;
// strings are stored just as given, even an impossible day such as 30 February.
void addEvent(DataFixture &f, const QString &school, const QString &type, const QVariant &start, const QVariant &end) {
    f.server.store().exec("INSERT INTO calendar_events (school_id, title, start_date, end_date, event_type) "
                          "VALUES (?, 'Event', ?, ?, ?)",
                          {school, start, end, type});
}


} // namespace

class TestSchoolModules : public QObject {
    Q_OBJECT

private slots:
    // --- reading the settings ---------------------------------------------

    void fromSettings_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("billing");
        QTest::addColumn<bool>("messages");
        QTest::addColumn<bool>("supplyRequests");
        QTest::addColumn<bool>("photos");
        QTest::addColumn<QList<int>>("days");

        const QList<int> weekdays{1, 2, 3, 4, 5};
        // With nothing to read, photos is the one module that is on, and the school runs Monday
        // (1) to Friday (5). The next rows expect the same from an empty object, explicit nulls
        // and an empty modules object.
        QTest::newRow("absent") << QByteArray("null") << false << false << false << true << weekdays;
        QTest::newRow("empty object") << QByteArray("{}") << false << false << false << true << weekdays;
        QTest::newRow("null values take defaults")
            << QByteArray(R"({"modules":null,"operating_days":null})") << false << false << false << true << weekdays;
        QTest::newRow("empty modules") << QByteArray(R"({"modules":{}})") << false << false << false << true << weekdays;
        QTest::newRow("photos off, messages on")
            << QByteArray(R"({"modules":{"photos":false,"messages":true}})") << false << true << false << false
            << weekdays;
        QTest::newRow("everything on")
            << QByteArray(R"({"modules":{"billing":true,"messages":true,"supply_requests":true,"photos":true}})")
            << true << true << true << true << weekdays;
        QTest::newRow("other keys ignored")
            << QByteArray(R"({"theme":"blue","modules":{"chat":true,"billing":true}})") << true << false << false
            << true << weekdays;
        QTest::newRow("monday to saturday")
            << QByteArray(R"({"operating_days":[1,2,3,4,5,6]})") << false << false << false << true
            << QList<int>{1, 2, 3, 4, 5, 6};
        // An empty list is an answer in its own right: it must stay empty and not turn into the
        // Monday to Friday default, which is only for an absent or null key.
        QTest::newRow("no operating day") << QByteArray(R"({"operating_days":[]})") << false << false << false << true
                                          << QList<int>{};
        QTest::newRow("duplicates merged") << QByteArray(R"({"operating_days":[3,1,3]})") << false << false << false
                                           << true << QList<int>{1, 3};
    }
    void fromSettings() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, billing);
        QFETCH(bool, messages);
        QFETCH(bool, supplyRequests);
        QFETCH(bool, photos);
        QFETCH(QList<int>, days);

        const SchoolModules m = SchoolModules::fromSettings(Json::parse(settings.toStdString()));
        QCOMPARE(m.billing, billing);
        QCOMPARE(m.messages, messages);
        QCOMPARE(m.supplyRequests, supplyRequests);
        QCOMPARE(m.photos, photos);
        QCOMPARE(m.operatingDays, QSet<int>(days.begin(), days.end()));
        // A default-constructed Json is null, so this ties the "absent" row to defaults(): both
        // paths must give the same value.
        QVERIFY(SchoolModules::fromSettings(Json()) == SchoolModules::defaults());
    }

    // Parsing is strict: a value of the wrong type throws SchoolSettingsTypeError and is neither
    // converted nor skipped. The provider depends on a failure here to fall back to the defaults,
    // as the "billing as text" row of modulesProvider shows.
    void fromSettingsRejectsWrongTypes_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("settings not an object") << QByteArray("[1,2]");
        QTest::newRow("modules not an object") << QByteArray(R"({"modules":[true]})");
        QTest::newRow("billing as text") << QByteArray(R"({"modules":{"billing":"yes"}})");
        QTest::newRow("photos as number") << QByteArray(R"({"modules":{"photos":1}})");
        QTest::newRow("operating days not an array") << QByteArray(R"({"operating_days":{"1":true}})");
        QTest::newRow("operating day as text") << QByteArray(R"({"operating_days":["1"]})");
        // A fraction must be refused, not cut down to 1, which would silently make Monday an
        // operating day.
        QTest::newRow("operating day as fraction") << QByteArray(R"({"operating_days":[1.5]})");
    }
    void fromSettingsRejectsWrongTypes() {
        QFETCH(QByteArray, settings);
        QVERIFY_THROWS_EXCEPTION(SchoolSettingsTypeError,
                                 SchoolModules::fromSettings(Json::parse(settings.toStdString())));
    }

    // --- school days ------------------------------------------------------

    void schoolDay_data() {
        // Each row has two expected answers, because isOperatingDay looks at the weekday alone
        // while isSchoolDay also takes the holidays into account. The Wednesday holiday separates
        // them: 2026-03-04 is an operating day (true) but no school day (false).
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<QStringList>("holidays");
        QTest::addColumn<bool>("operating");
        QTest::addColumn<bool>("schoolDay");

        const QList<int> weekdays{1, 2, 3, 4, 5};
        // 2026-03-04 is a Wednesday, 2026-03-07 a Saturday, 2026-03-08 a Sunday.
        QTest::newRow("wednesday") << QDate(2026, 3, 4) << weekdays << QStringList{} << true << true;
        QTest::newRow("wednesday holiday") << QDate(2026, 3, 4) << weekdays << QStringList{"2026-03-04"} << true
                                           << false;
        QTest::newRow("saturday") << QDate(2026, 3, 7) << weekdays << QStringList{} << false << false;
        QTest::newRow("saturday holiday") << QDate(2026, 3, 7) << weekdays << QStringList{"2026-03-07"} << false
                                          << false;
        QTest::newRow("saturday, six-day school") << QDate(2026, 3, 7) << QList<int>{1, 2, 3, 4, 5, 6}
                                                  << QStringList{} << true << true;
        QTest::newRow("sunday, six-day school") << QDate(2026, 3, 8) << QList<int>{1, 2, 3, 4, 5, 6}
                                                << QStringList{} << false << false;
        // 2 March 2026 is a Monday, so only the empty set of days can make both answers false.
        QTest::newRow("no operating day") << QDate(2026, 3, 2) << QList<int>{} << QStringList{} << false << false;
        // The year is part of a day key: 24 December 2025, also a Wednesday, must not match the
        // key 2026-12-24.
        QTest::newRow("last year's holiday against this year's") << QDate(2025, 12, 24) << weekdays
                                                                  << QStringList{"2026-12-24"} << true << true;
        // An invalid QDate reports 0 as its day of the week, which lies outside 1 to 7; both
        // answers must be false.
        QTest::newRow("invalid date") << QDate() << weekdays << QStringList{} << false << false;
    }
    void schoolDay() {
        QFETCH(QDate, date);
        QFETCH(QList<int>, days);
        QFETCH(QStringList, holidays);
        QFETCH(bool, operating);
        QFETCH(bool, schoolDay);

        const SchoolModules m = modules(false, false, false, true, days);
        QCOMPARE(m.isOperatingDay(date), operating);
        QCOMPARE(isSchoolDay(date, m, QSet<QString>(holidays.begin(), holidays.end())), schoolDay);
    }

    void dayKeys() {
        // Month and day are padded to two digits. Without the padding a key would not match the
        // ISO dates in the holiday sets, and sorting keys as text would no longer follow the
        // calendar.
        QCOMPARE(holidayDayKey(QDate(2025, 5, 5)), QStringLiteral("2025-05-05"));
        QCOMPARE(holidayDayKey(QDate(2025, 12, 31)), QStringLiteral("2025-12-31"));
    }

    // --- holiday spans ----------------------------------------------------

    void holidayDays_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("keys");

        // Both ends of a span count, so a holiday that starts and ends on the same day gives one
        // key, not none.
        QTest::newRow("one day") << QByteArray() << "2025-05-05" << "2025-05-05" << QStringList{"2025-05-05"};
        QTest::newRow("across a month") << QByteArray() << "2025-09-30" << "2025-10-02"
                                        << QStringList{"2025-09-30", "2025-10-01", "2025-10-02"};
        QTest::newRow("across a year") << QByteArray() << "2025-12-30" << "2026-01-02"
                                       << QStringList{"2025-12-30", "2025-12-31", "2026-01-01", "2026-01-02"};
        // Only the date part of such a text counts; midnight at the end still includes 1 October.
        QTest::newRow("date-time texts") << QByteArray() << "2025-09-30T00:00:00" << "2025-10-01T00:00:00"
                                         << QStringList{"2025-09-30", "2025-10-01"};
        // A reversed span is not an error: it simply adds no day, unlike the malformed rows in
        // holidayDaysRejectBadRows.
        QTest::newRow("end before start") << QByteArray() << "2025-10-02" << "2025-09-30" << QStringList{};
        // Clocks go back on 25 October 2026 and forward on 29 March 2026 there:
        // those days are 25 and 23 hours long.
        QTest::newRow("autumn change") << QByteArray("Europe/Amsterdam") << "2026-10-24" << "2026-10-26"
                                       << QStringList{"2026-10-24", "2026-10-25", "2026-10-26"};
        QTest::newRow("spring change") << QByteArray("Europe/Amsterdam") << "2026-03-28" << "2026-03-30"
                                       << QStringList{"2026-03-28", "2026-03-29", "2026-03-30"};
    }
    void holidayDays() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, keys);

        // Must come before any local time is computed, and stays alive to the end of the method so
        // that both expansions below run in the row's zone.
        const test::TimeZoneScope tz(zone);
        if (!zone.isEmpty()) {
            // The zone is in effect: stepping 24 hours from local midnight
            // across the autumn change stays on the same day.
            const QDateTime midnight(QDate(2026, 10, 25), QTime(0, 0));
            // On the 25-hour day, midnight plus 24 hours is 23:00 on 25 October. If the zone did
            // not take effect, it would be midnight on 26 October, and the row would pass without
            // testing a clock change. The spring row relies on this same autumn check.
            if (midnight.addSecs(24 * 3600).date() != QDate(2026, 10, 25))
                QSKIP("the time zone database of this machine lacks the zone");
        }
        QSet<QString> got;
        // Adds to the set it is given, which is how several holidays can share one set; here it
        // starts empty, so the result is this span alone.
        addHolidayDays(got, start, end);
        QCOMPARE(sorted(got), keys);

        // The same span again as a backend answer of one row: holidayDaysOf must agree with
        // addHolidayDays on every case above, clock changes included.
        Json rows = Json::array({{{"start_date", start.toStdString()}, {"end_date", end.toStdString()}}});
        QCOMPARE(sorted(holidayDaysOf(rows)), keys);
    }

    // Each row breaks one rule: the answer is an array, both dates are present as text, and each
    // names a real day. 2025-02-30 has the right shape but no such day exists, so checking the
    // format alone would not be enough.
    void holidayDaysRejectBadRows_data() {
        QTest::addColumn<QByteArray>("rows");
        QTest::newRow("not an array") << QByteArray(R"({"start_date":"2025-05-05","end_date":"2025-05-05"})");
        QTest::newRow("no end date") << QByteArray(R"([{"start_date":"2025-05-05"}])");
        QTest::newRow("null start date") << QByteArray(R"([{"start_date":null,"end_date":"2025-05-05"}])");
        QTest::newRow("not a date") << QByteArray(R"([{"start_date":"5 May 2025","end_date":"2025-05-05"}])");
        QTest::newRow("no such day") << QByteArray(R"([{"start_date":"2025-02-30","end_date":"2025-03-01"}])");
    }
    void holidayDaysRejectBadRows() {
        QFETCH(QByteArray, rows);
        QVERIFY_THROWS_EXCEPTION(std::exception, holidayDaysOf(Json::parse(rows.toStdString())));
    }

    // --- the modules provider ---------------------------------------------

    void modulesProvider_data() {
        QTest::addColumn<int>("who");
        QTest::addColumn<QString>("settingsSql"); // the school's settings, as SQL; empty keeps the seed
        QTest::addColumn<int>("fault");           // 0 none, else an HTTP status; -1 dropped connection
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("billing");
        QTest::addColumn<bool>("messages");
        QTest::addColumn<bool>("supplyRequests");
        QTest::addColumn<bool>("photos");
        QTest::addColumn<QList<int>>("days");

        const QList<int> weekdays{1, 2, 3, 4, 5};
        const int nobody = int(Who::Nobody), noRole = int(Who::NoRole), demo = int(Who::DemoSchool),
                  unknown = int(Who::UnknownSchool);
        QTest::newRow("no user") << nobody << QString() << 0 << false << false << false << false << true << weekdays;
        QTest::newRow("no role") << noRole << QString() << 0 << false << false << false << false << true << weekdays;
        // Nothing is written to the store here, so the expected values, with all four modules on,
        // are those of the seeded demo school.
        QTest::newRow("the demo school") << demo << QString() << 0 << true << true << true << true << true
                                         << weekdays;
        // The single quotes belong to the value, because the test pastes it into the UPDATE as an
        // SQL expression; that is also why the "no settings" row can pass a bare NULL. The days
        // are stored out of order to show that order has no effect.
        QTest::newRow("six days, photos off")
            << demo << R"('{"modules":{"messages":true,"photos":false},"operating_days":[6,1,2,3,4,5]}')" << 0
            << true << false << true << false << false << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("no settings") << demo << "NULL" << 0 << true << false << false << false << true << weekdays;
        // One bad value discards the whole object: messages is true and the days are [1,2,3] in
        // the store, yet the defaults are expected for both.
        QTest::newRow("billing as text")
            << demo << R"('{"modules":{"billing":"yes","messages":true},"operating_days":[1,2,3]}')" << 0 << true
            << false << false << false << true << weekdays;
        QTest::newRow("missing row") << unknown << QString() << 0 << true << false << false << false << true
                                     << weekdays;
        QTest::newRow("backend error") << demo << QString() << 500 << true << false << false << false << true
                                       << weekdays;
        QTest::newRow("connection dropped") << demo << QString() << -1 << true << false << false << false << true
                                            << weekdays;
    }
    void modulesProvider() {
        QFETCH(int, who);
        QFETCH(QString, settingsSql);
        QFETCH(int, fault);
        QFETCH(bool, requested);
        QFETCH(bool, billing);
        QFETCH(bool, messages);
        QFETCH(bool, supplyRequests);
        QFETCH(bool, photos);
        QFETCH(QList<int>, days);

        DataFixture f;
        // The stored settings and the faults must be in place before the provider is first read,
        // since the load makes its request then.
        if (!settingsSql.isEmpty())
            f.server.store().exec("UPDATE schools SET settings = " + settingsSql + " WHERE id = ?", {kSchool});
        if (fault > 0)
            f.server.injectFault("GET", "/rest/v1/schools", standin::Fault{.status = fault, .body = "{}"});
        if (fault < 0)
            f.server.injectFault("GET", "/rest/v1/schools", standin::Fault{.dropConnection = true});
        auto c = containerFor(f, userFor(Who(who)));
        LogCapture log;

        const SchoolModules got = run(c->future(schoolModulesProvider));
        QVERIFY(got == modules(billing, messages, supplyRequests, photos, days));
        // Failures end as data holding the defaults, not as an error state, so a watcher needs no
        // error branch for them.
        QVERIFY(c->read(schoolModulesProvider).isData());
        // The fallback is silent too: the failing rows must not log a line either.
        QVERIFY(log.lines().isEmpty());

        const auto requests = f.requestsTo(QStringLiteral("schools"));
        if (!requested) {
            // Checks all requests, not just those to schools: without a user or a role the
            // provider must not contact the backend at all.
            QVERIFY(f.server.requests().isEmpty());
            return;
        }
        // The client tries a dropped connection again; every attempt is the same read.
        QVERIFY(fault < 0 ? !requests.isEmpty() : requests.size() == 1);
        const QString school = who == int(Who::UnknownSchool) ? kOtherSchool : kSchool;
        // The filter must carry the school id from the user's role, including the id that has no
        // row.
        for (const auto &r : requests)
            QCOMPARE(paramsText(r), "select=settings&id=eq." + school);
    }

    // --- the holidays provider --------------------------------------------

    void holidaysOfThisYear() {
        DataFixture f;
        // Removes the seeded events, so that the exact set expected below can come only from the
        // rows added here.
        f.server.store().exec("DELETE FROM calendar_events");
        f.server.store().exec("INSERT INTO schools (id, name) VALUES (?, 'Other school')", {kOtherSchool});
        const QString y = thisYear(), py = lastYear();
        addEvent(f, kSchool, "holiday", y + "-09-30", y + "-10-02");
        addEvent(f, kSchool, "holiday", y + "-05-05", y + "-05-05");
        addEvent(f, kSchool, "holiday", py + "-12-30", y + "-01-02"); // reaches into this year
        addEvent(f, kSchool, "holiday", py + "-07-01", py + "-07-03"); // last year only
        addEvent(f, kSchool, "school_event", y + "-03-03", y + "-03-03");
        addEvent(f, kOtherSchool, "holiday", y + "-06-01", y + "-06-01");
        addEvent(f, kSchool, "holiday", QVariant(), QVariant()); // no dates: never matches
        auto c = containerFor(f, userOf(kSchool));
        LogCapture log;

        const QSet<QString> got = run(c->future(schoolHolidaysProvider));
        // A span that reaches into this year is expanded in full, so 30 and 31 December of last
        // year are in the set as well. The school event, the other school's holiday, last July's
        // holiday and the undated row add nothing.
        QCOMPARE(sorted(got), (QStringList{py + "-12-30", py + "-12-31", y + "-01-01", y + "-01-02", y + "-05-05",
                                           y + "-09-30", y + "-10-01", y + "-10-02"}));
        QVERIFY(log.lines().isEmpty());

        const auto requests = f.requestsTo(QStringLiteral("calendar_events"));
        QCOMPARE(requests.size(), 1);
        // The two date filters together select spans that overlap the year. One from 30 December
        // to 2 January ends after 1 January and starts before 31 December, so it matches; last
        // year's 1 to 3 July ends too early.
        QCOMPARE(paramsText(requests[0]), "select=start_date,end_date&school_id=eq." + kSchool +
                                              "&event_type=eq.holiday&end_date=gte." + y + "-01-01&start_date=lte." +
                                              y + "-12-31");

        // The holiday of last year that does not reach into this year leaves its days school days.
        const SchoolModules everyDay = modules(false, false, false, true, {1, 2, 3, 4, 5, 6, 7});
        // Every weekday is an operating day in everyDay, so the answers depend on the holiday set
        // alone, whatever weekday these dates fall on in the current year.
        QVERIFY(isSchoolDay(QDate(py.toInt(), 7, 2), everyDay, got));
        QVERIFY(!isSchoolDay(QDate(y.toInt(), 10, 1), everyDay, got));
    }

    void holidaysFallBackToNone_data() {
        QTest::addColumn<int>("who");
        QTest::addColumn<int>("fault"); // 0 none, else an HTTP status; -1 malformed answer
        QTest::addColumn<bool>("badRow");
        QTest::addColumn<bool>("requested");
        QTest::newRow("no user") << int(Who::Nobody) << 0 << false << false;
        QTest::newRow("no role") << int(Who::NoRole) << 0 << false << false;
        QTest::newRow("backend error") << int(Who::DemoSchool) << 503 << false << true;
        QTest::newRow("malformed answer") << int(Who::DemoSchool) << -1 << false << true;
        QTest::newRow("a date that does not parse") << int(Who::DemoSchool) << 0 << true << true;
    }
    void holidaysFallBackToNone() {
        QFETCH(int, who);
        QFETCH(int, fault);
        QFETCH(bool, badRow);
        QFETCH(bool, requested);

        DataFixture f;
        const QString y = thisYear();
        // A good holiday is always present, so an empty result proves the fallback and not just an
        // empty table. In the bad-date row it also shows that one unreadable date drops the whole
        // answer, 1 April included.
        addEvent(f, kSchool, "holiday", y + "-04-01", y + "-04-01");
        if (badRow)
            addEvent(f, kSchool, "holiday", y + "-02-30", y + "-03-01");
        if (fault > 0)
            f.server.injectFault("GET", "/rest/v1/calendar_events", standin::Fault{.status = fault, .body = "{}"});
        if (fault < 0)
            f.server.injectFault("GET", "/rest/v1/calendar_events", standin::Fault{.malformedJson = true});
        auto c = containerFor(f, userFor(Who(who)));
        LogCapture log;

        QVERIFY(run(c->future(schoolHolidaysProvider)).isEmpty());
        QVERIFY(c->read(schoolHolidaysProvider).isData());
        QVERIFY(log.lines().isEmpty());
        // An error status or malformed JSON is not tried again, so one request is expected, in
        // contrast to the dropped connection in modulesProvider.
        QCOMPARE(f.requestsTo(QStringLiteral("calendar_events")).size(), requested ? 1 : 0);
    }

    // --- lifetimes --------------------------------------------------------

    // Each load of the user reads the school once more; an unwatched provider
    // is dropped and reads again when it is watched again.
    void loadAgainWithTheUser() {
        DataFixture f;
        MaybeUser user = userOf(kSchool);
        std::vector<Override> overrides;
        // The lambda holds a reference, so each run returns whatever the variable contains at that
        // moment. The test must therefore assign user first and invalidate the provider second;
        // user is declared before the container so that it outlives it.
        overrides.push_back(currentUserProvider.overrideWith([&user](Ref) -> QCoro::Task<MaybeUser> {
            co_return user;
        }));
        overrides.push_back(supabaseClientProvider.overrideWithValue(f.client.get()));
        ProviderContainer c(std::move(overrides));

        {
            // These subscriptions keep both providers alive until the block closes; their end is
            // what lets the last part of the test see a fresh read.
            auto modulesSub = c.listen(schoolModulesProvider, [](const auto *, const auto &) {});
            auto holidaysSub = c.listen(schoolHolidaysProvider, [](const auto *, const auto &) {});
            // The demo school has billing on and the defaults have it off, so this flag shows
            // below which of the two the provider is holding.
            QVERIFY(run(c.future(schoolModulesProvider)).billing);
            run(c.future(schoolHolidaysProvider));
            QCOMPARE(f.requestsTo(QStringLiteral("schools")).size(), 1);
            QCOMPARE(f.requestsTo(QStringLiteral("calendar_events")).size(), 1);

            // The user loads again (an auth event): now without a school.
            user = userOf(std::nullopt);
            c.invalidate(currentUserProvider);
            QVERIFY(QTest::qWaitFor([&] {
                const auto s = c.read(schoolModulesProvider);
                return s.isData() && !s.value().billing;
            }, kestrin::test::kPatienceMs));
            QVERIFY(
                QTest::qWaitFor([&] { return c.read(schoolHolidaysProvider).isData(); }, kestrin::test::kPatienceMs));
            // A user without a school gets the defaults with no request, so the count stays at the
            // one from the first load.
            QCOMPARE(f.requestsTo(QStringLiteral("schools")).size(), 1);

            // And again, with the school: one more read of each.
            user = userOf(kSchool);
            c.invalidate(currentUserProvider);
            QVERIFY(QTest::qWaitFor([&] {
                const auto s = c.read(schoolModulesProvider);
                return s.isData() && s.value().billing;
            }, kestrin::test::kPatienceMs));
            QVERIFY(
                QTest::qWaitFor([&] { return c.read(schoolHolidaysProvider).isData(); }, kestrin::test::kPatienceMs));
            // The counts are polled because the holidays provider may already have been in the
            // data state with its earlier answer, which would let the wait above pass before its
            // new request was recorded.
            KESTRIN_TRY_COMPARE(f.requestsTo(QStringLiteral("schools")).size(), 2);
            KESTRIN_TRY_COMPARE(f.requestsTo(QStringLiteral("calendar_events")).size(), 2);
            QTest::qWait(50); // and no more
            // The polling check stops as soon as it sees 2, so a second look after the pause is
            // needed to catch a late extra read.
            QCOMPARE(f.requestsTo(QStringLiteral("schools")).size(), 2);
            QCOMPARE(f.requestsTo(QStringLiteral("calendar_events")).size(), 2);
        }

        // Nobody watches now: the next watcher reads the backend again.
        QTest::qWait(0);
        // The event loop gets a turn between the end of the subscriptions and the next read, so
        // that work queued by their release can run first.
        QCoreApplication::processEvents();
        // Turns billing off in the store, so a kept answer, which still has it on, can't pass for
        // a new read.
        f.server.store().exec("UPDATE schools SET settings = '{}' WHERE id = ?", {kSchool});
        QVERIFY(!run(c.future(schoolModulesProvider)).billing);
        // The third read: the first load, the reload once the school was back, and this one.
        QCOMPARE(f.requestsTo(QStringLiteral("schools")).size(), 3);
    }
};

QTEST_MAIN(TestSchoolModules)
#include "tst_school_modules.moc"
