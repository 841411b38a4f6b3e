// The daily-log screen's decisions (tile status and subtitle, counters,
// closed days, stepping, the view-only rows) as tables, and its view model
// over the stand-in signed in as the Butterflies' teacher: the register of
// twelve, the next-day button, the list of a stepped day, "All present" and
// its stop at the first failure, and "All present" on a class of forty told
// to the tiles a frame at a time.
#include "../../core/sync/sync_fixture.h"

#include "core/sync/reconnect_refresh.h"
#include "features/announcements/announcement_providers.h"
#include "features/daily_log/class_daily_log_providers.h"
#include "features/dashboard/dashboard_providers.h"
#include "features/daily_log/daily_log_decisions.h"
#include "features/daily_log/daily_log_view_model.h"
#include "features/school/school_modules.h"
#include "providers/shared_preferences.h"
#include "support/clock.h"
#include "test_waits.h"
#include "time_zone_scope.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace kestrin;
using namespace kestrin::dailylog;
using namespace kestrin::testing;
using standin::Fault;

namespace {
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);

Child childBorn(const QDate &birth) {
    Child c;
    c.id = "c1";
    c.firstName = "Ada";
    c.lastName = "Bee";
    c.dateOfBirth = birth;
    return c;
}

// A log from a short description: "absent", "absent:<reason>", "present",
// "present:<mood>", with "+breakfast", "+lunch" added.
std::optional<DailyLog> logFrom(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    DailyLog log;
    log.id = "l1";
    log.childId = "c1";
    const QStringList parts = text.split('+');
    const QStringList head = parts[0].split(':');
    log.isPresent = head[0] == "present";
    if (head.size() > 1) {
        if (log.isPresent)
            log.arrivalMood = ArrivalMoodX::fromString(head[1]);
        else
            log.absenceReason = head[1];
    }
    if (parts.contains("breakfast"))
        log.breakfast = MealStatus::ateWell;
    if (parts.contains("lunch"))
        log.lunch = MealStatus::ateSome;
    return log;
}

// The fixture's container with the device preferences the screen reads its
// language from and, when given, a clock.
void withPreferences(SyncFixture &f, std::shared_ptr<Clock> clock = {}) {
    std::shared_ptr<SharedPreferences> prefs = FilePreferencesStore::open(f.dir.filePath("preferences.json"));
    std::shared_ptr<ReachabilityMonitor> monitor = f.monitor;
    std::vector<Override> overrides{
        appDatabaseProvider.overrideWithValue(f.db),
        supabaseClientProvider.overrideWithValue(f.client.get()),
        reachabilityMonitorProvider.overrideWithValue(monitor),
        sharedPreferencesProvider.overrideWithValue(prefs),
    };
    if (clock)
        overrides.push_back(clockProvider.overrideWithValue(clock));
    f.container = std::make_unique<ProviderContainer>(std::move(overrides));
}

int roleOf(const QAbstractItemModel *m, const char *name) { return m->roleNames().key(name); }

QVariant tileValue(DailyLogViewModel &vm, const QString &childId, const char *role) {
    const auto *m = vm.tiles();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data(roleOf(m, "childId")).toString() == childId)
            return m->index(r, 0).data(roleOf(m, role));
    return {};
}

// A stored moment as the stand-in keeps it (UTC) of a local wall time.
QString storedMoment(const QDate &day, const QTime &time) {
    return QDateTime(day, time).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss+00:00"));
}

// The weekday before today (Friday after a weekend), whose register the demo school holds.
QDate lastSchoolDay() {
    const QDate today = QDate::currentDate();
    const int dow = today.dayOfWeek();
    return today.addDays(dow == 1 ? -3 : dow == 7 ? -2 : -1);
}
} // namespace

class TestDailyLogScreen : public QObject {
    Q_OBJECT

private slots:
    void tileStatusAndSubtitle_data() {
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("no log: age") << "" << int(TileStatus::NotStarted) << "Not started" << "18m";
        QTest::newRow("absent without reason") << "absent" << int(TileStatus::Absent) << "Absent" << "Marked absent";
        QTest::newRow("absent, empty reason") << "absent:" << int(TileStatus::Absent) << "Absent" << "Marked absent";
        QTest::newRow("absent with reason") << "absent:Flu" << int(TileStatus::Absent) << "Absent" << "Flu";
        QTest::newRow("absent with meals stays absent") << "absent+breakfast+lunch" << int(TileStatus::Absent) << "Absent"
                                                        << "Marked absent";
        QTest::newRow("present, no mood") << "present" << int(TileStatus::InProgress) << "In progress" << "Present";
        QTest::newRow("present, breakfast only") << "present:happy+breakfast" << int(TileStatus::InProgress)
                                                 << "In progress" << "😊 Happy";
        QTest::newRow("present, both meals") << "present:unwell+breakfast+lunch" << int(TileStatus::Complete)
                                             << "Complete" << "🤒 Unwell";
    }
    void tileStatusAndSubtitle() {
        QFETCH(QString, log);
        QFETCH(int, status);
        QFETCH(QString, label);
        QFETCH(QString, subtitle);
        const QDate today(2026, 3, 10);
        const std::optional<DailyLog> l = logFrom(log);
        QCOMPARE(int(tileStatus(l)), status);
        QCOMPARE(tileStatusLabel(tileStatus(l)), label);
        QCOMPARE(tileSubtitle(childBorn(QDate(2024, 9, 2)), l, today), subtitle);
        const QColor colour = tileStatusColour(tileStatus(l));
        QCOMPARE(colour.isValid(), status != int(TileStatus::NotStarted));
    }

    void counters_data() {
        QTest::addColumn<QStringList>("logs"); // "P" present, "PB" with breakfast, "PBL" both meals, "A" absent, "A-" absent without id
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("absent");
        QTest::addColumn<int>("complete");
        QTest::newRow("none") << QStringList{} << 0 << 0 << 0;
        QTest::newRow("present without lunch") << QStringList{"PB"} << 1 << 0 << 0;
        QTest::newRow("complete") << QStringList{"PBL", "P"} << 2 << 0 << 1;
        QTest::newRow("absent with and without id") << QStringList{"A", "A-"} << 0 << 1 << 0;
        QTest::newRow("mixed") << QStringList{"PBL", "PB", "A", "P", "A-"} << 3 << 1 << 1;
    }
    void counters() {
        QFETCH(QStringList, logs);
        QFETCH(int, present);
        QFETCH(int, absent);
        QFETCH(int, complete);
        QList<DailyLog> list;
        for (const QString &code : logs) {
            DailyLog l;
            l.id = code.endsWith('-') ? QString() : "x";
            l.childId = "someone no longer in the class";
            l.isPresent = code.startsWith('P');
            if (code.contains('B'))
                l.breakfast = MealStatus::ateNone;
            if (code.contains('L'))
                l.lunch = MealStatus::ateWell;
            list << l;
        }
        QCOMPARE(dayCounts(list), (DayCounts{present, absent, complete}));
    }

    void closedDay_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QList<int>>("operating");
        QTest::addColumn<QStringList>("holidays");
        QTest::addColumn<int>("closed");
        const QList<int> weekdays{1, 2, 3, 4, 5};
        QTest::newRow("a Monday") << QDate(2026, 3, 2) << weekdays << QStringList{} << int(ClosedDay::Open);
        QTest::newRow("a Monday holiday") << QDate(2026, 3, 2) << weekdays << QStringList{"2026-03-02"}
                                          << int(ClosedDay::SchoolClosed);
        QTest::newRow("a Friday off") << QDate(2026, 3, 6) << QList<int>{1, 2, 3, 4} << QStringList{}
                                      << int(ClosedDay::SchoolClosed);
        QTest::newRow("a Saturday") << QDate(2026, 3, 7) << weekdays << QStringList{} << int(ClosedDay::Weekend);
        QTest::newRow("a Saturday school") << QDate(2026, 3, 7) << QList<int>{1, 2, 3, 4, 5, 6} << QStringList{}
                                           << int(ClosedDay::Open);
        QTest::newRow("a Sunday holiday") << QDate(2026, 3, 8) << weekdays << QStringList{"2026-03-08"}
                                          << int(ClosedDay::Weekend);
    }
    void closedDay() {
        QFETCH(QDate, day);
        QFETCH(QList<int>, operating);
        QFETCH(QStringList, holidays);
        QFETCH(int, closed);
        SchoolModules modules;
        modules.operatingDays = QSet<int>(operating.begin(), operating.end());
        QCOMPARE(int(closedDayOf(day, modules, QSet<QString>(holidays.begin(), holidays.end()))), closed);
        // Its picture: none on a school day, a palm on a closed one, a house on a weekend.
        const QString glyph = closedDayGlyph(ClosedDay(closed));
        QCOMPARE(glyph, closed == int(ClosedDay::Open)           ? QString()
                        : closed == int(ClosedDay::SchoolClosed) ? QStringLiteral("🌴")
                                                                 : QStringLiteral("🏠"));
    }

    void nextDayButton_data() {
        QTest::addColumn<QDateTime>("selected");
        QTest::addColumn<bool>("enabled");
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 30));
        QTest::newRow("today, earlier hour") << QDateTime(QDate(2026, 3, 10), QTime(0, 5)) << false;
        QTest::newRow("today, later hour") << QDateTime(QDate(2026, 3, 10), QTime(23, 50)) << false;
        QTest::newRow("yesterday") << QDateTime(QDate(2026, 3, 9), QTime(9, 30)) << true;
        QTest::newRow("tomorrow") << QDateTime(QDate(2026, 3, 11), QTime(9, 30)) << true;
        QTest::newRow("a year ago") << QDateTime(QDate(2025, 3, 10), QTime(9, 30)) << true;
    }
    void nextDayButton() {
        QFETCH(QDateTime, selected);
        QFETCH(bool, enabled);
        QCOMPARE(nextDayEnabled(selected, QDateTime(QDate(2026, 3, 10), QTime(9, 30))), enabled);
    }

    // Steps are whole 24-hour spans; the time of day carries over.
    void steppingKeepsTheTime() {
        const QDateTime at(QDate(2026, 3, 10), QTime(9, 30));
        QCOMPARE(stepDay(at, -1), QDateTime(QDate(2026, 3, 9), QTime(9, 30)));
        QCOMPARE(stepDay(stepDay(at, -1), 1), at);
    }

    void headerDates() {
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 30));
        const QLocale en(QLocale::English, QLocale::SouthAfrica);
        const QLocale af(QLocale::Afrikaans, QLocale::SouthAfrica);
        QCOMPARE(headerDate(now, now, en), QString("Today"));
        QCOMPARE(headerSubline(now, now, en), QString());
        const QDateTime monday(QDate(2026, 3, 2), QTime(9, 30));
        QCOMPARE(headerDate(monday, now, en), QString("Monday, 2 Mar"));
        QCOMPARE(headerSubline(monday, now, en), QString("2 March 2026"));
        QVERIFY(headerDate(monday, now, af).startsWith("Maandag, 2 "));
        QCOMPARE(headerSubline(monday, now, af), QString("2 Maart 2026"));
    }

    void viewOnlyRowsOfALog() {
        DailyLog log;
        log.isPresent = true;
        log.arrivalMood = ArrivalMood::tired;
        log.breakfast = MealStatus::ateWell;
        log.lunch = MealStatus::ateNone;
        log.dayMood = ArrivalMood::upset; // not shown
        log.sleepEntries = {SleepEntry{}, SleepEntry{}};
        log.sunscreenApplied = true;
        log.teacherNote = "";
        QStringList shown;
        for (const ViewRow &r : viewOnlyRows(log))
            shown << r.label + "=" + r.value;
        QCOMPARE(shown, (QStringList{"Attendance=Present", "Mood=😴 Tired", "Breakfast=Ate well", "Lunch=Ate none",
                                     "Sleep=2 sessions", "Sunscreen=Applied"}));
        log.isPresent = false;
        log.arrivalMood.reset();
        log.breakfast.reset();
        log.lunch.reset();
        log.sleepEntries.clear();
        log.sunscreenApplied = false;
        log.nappyEntries = {NappyEntry{}};
        log.teacherNote = "Went home early";
        shown.clear();
        for (const ViewRow &r : viewOnlyRows(log))
            shown << r.label + "=" + r.value;
        QCOMPARE(shown, (QStringList{"Attendance=Absent", "Nappy Changes=1 entries", "Teacher Note=Went home early"}));
    }

    void childrenSortedByFullName() {
        auto child = [](const QString &first, const QString &last) {
            Child c;
            c.id = first;
            c.firstName = first;
            c.lastName = last;
            return c;
        };
        QStringList order;
        for (const Child &c : sortedChildren({child("zara", "A"), child("Émile", "B"), child("amahle", "Z"),
                                              child("Liam", "O'Brien"), child("liam", "Adams")}))
            order << c.firstName + " " + c.lastName;
        // By the language's collation: Émile among the E's, not after z.
        QCOMPARE(order, (QStringList{"amahle Z", "Émile B", "liam Adams", "Liam O'Brien", "zara A"}));
    }

    // --- The view model over the stand-in ---------------------------------------------------

    // Today's register: twelve tiles in name order, the counters of the
    // loaded logs, the next-day step disabled; a step back shows nothing of
    // today's logs until its own day has answered.
    void registerOfToday() {
        SyncFixture f;
        withPreferences(f);
        DailyLogViewModel vm;
        vm.setClassId(kButterflies);
        vm.attachTo(*f.container);
        QAbstractItemModelTester tester(vm.tiles(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        KESTRIN_TRY_VERIFY(vm.logsReady());
        KESTRIN_TRY_COMPARE(vm.total(), 12);
        QCOMPARE(vm.tiles()->rowCount(), 12);
        QCOMPARE(vm.tiles()->index(0, 0).data(roleOf(vm.tiles(), "name")).toString(), QString("Amahle Dlamini"));
        QCOMPARE(vm.tiles()->index(11, 0).data(roleOf(vm.tiles(), "name")).toString(), QString("Zara Naidoo"));
        QCOMPARE(vm.presentCount(), 1);
        QCOMPARE(vm.absentCount(), 1);
        QCOMPARE(vm.completeCount(), 0);
        QVERIFY(vm.isToday());
        QVERIFY(!vm.nextEnabled());
        QCOMPARE(tileValue(vm, "5c4f2a10-0000-4000-8000-0000000000d2", "subtitle").toString(), QString("Has a cold"));
        QCOMPARE(tileValue(vm, "5c4f2a10-0000-4000-8000-0000000000d2", "allergyAlert").toBool(), true);

        QSignalSpy editor(&vm, &DailyLogViewModel::editorRequested);
        vm.openChild("5c4f2a10-0000-4000-8000-0000000000d1");
        QCOMPARE(editor.size(), 1);

        Fault slow;
        slow.delayMs = 300;
        slow.times = 1;
        f.server.injectFault("GET", "/rest/v1/daily_logs", slow);
        vm.previousDay();
        while (vm.selectedDate().date() > lastSchoolDay())
            vm.previousDay();
        QVERIFY(vm.nextEnabled());
        QVERIFY(!vm.isToday());
        QVERIFY(!vm.logsReady());
        QCOMPARE(vm.presentCount(), 0);
        KESTRIN_TRY_VERIFY(vm.logsReady());
        const QDate yesterday = lastSchoolDay();
        for (const DailyLog &l : f.container->read(classDailyLogNotifierProvider).value())
            QCOMPARE(l.logDate, yesterday);
        QCOMPARE(vm.presentCount(), 2);
        QCOMPARE(vm.absentCount(), 1);

        // An earlier day: a child with a log opens the summary, one without does nothing.
        QSignalSpy sheet(&vm, &DailyLogViewModel::viewOnlyRequested);
        vm.openChild("5c4f2a10-0000-4000-8000-0000000000d3");
        QCOMPARE(sheet.size(), 0);
        vm.openChild("5c4f2a10-0000-4000-8000-0000000000d1");
        QCOMPARE(sheet.size(), 1);
        QCOMPARE(editor.size(), 1);
        QCOMPARE(vm.sheetName(), QString("Amahle Dlamini"));
        QVERIFY(vm.sheetRows()->rowCount() >= 5);

        while (!vm.isToday())
            vm.nextDay();
        QVERIFY(!vm.nextEnabled());
        vm.nextDay(); // no step past today
        QVERIFY(vm.isToday());
    }

    // "All present" marks all twelve (also the absent and the logged ones)
    // and says so; without a usable local store it stops at the first child
    // and says nothing.
    void allPresent_data() {
        QTest::addColumn<bool>("storeFails");
        QTest::newRow("all twelve") << false;
        QTest::newRow("stops at the first failure") << true;
    }
    void allPresent() {
        QFETCH(bool, storeFails);
        SyncFixture f;
        withPreferences(f);
        DailyLogViewModel vm;
        vm.setClassId(kButterflies);
        vm.attachTo(*f.container);
        KESTRIN_TRY_VERIFY(vm.logsReady());
        KESTRIN_TRY_COMPARE(vm.total(), 12);
        QSignalSpy messages(&vm, &DailyLogViewModel::message);
        f.server.clearRequests();
        if (storeFails)
            await(f.db->close());
        bool failed = false;
        std::optional<int> marked;
        whenDone<std::optional<int>>(
            vm.markAllPresentNow(), [&](std::optional<int> n) { marked = n; },
            [&](std::exception_ptr) { failed = true; });
        KESTRIN_TRY_VERIFY(failed || marked);
        // The rows sent, request by request.
        QList<int> posts;
        for (const auto &r : f.server.requests())
            if (r.method == "POST" && r.path == QLatin1String("/rest/v1/daily_logs")) {
                const auto body = nlohmann::ordered_json::parse(r.body.toStdString(), nullptr, false);
                posts << (body.is_array() ? int(body.size()) : 1);
            }
        if (storeFails) {
            QVERIFY(failed);
            QCOMPARE(posts, QList<int>{});
            return;
        }
        QCOMPARE(marked, std::optional<int>(12));
        QCOMPARE(posts, QList<int>{12}); // all twelve in one upsert
        QCOMPARE(vm.presentCount(), 12);
        QCOMPARE(vm.absentCount(), 0);
        QCOMPARE(f.backendRows("daily_logs", "log_date = ? AND is_present = 1 AND arrival_mood IS NULL",
                               {QDate::currentDate().toString(Qt::ISODate)})
                     .size(),
                 12);
        QCOMPARE(markedPresentMessage(12), QString("12 children marked present"));
        vm.markAllPresent();
        KESTRIN_TRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QString("12 children marked present"));
    }

    // "All present" on a class of forty: one upsert of all forty in list
    // order, one local commit, the counter at forty of forty, and the tiles
    // told of the marks a frame at a time (changed rows only, never a reset),
    // not once per child. A refusal halfway writes nothing of that upsert;
    // the children are then written one after the other (one commit each) up
    // to the refused one, and the screen shows the marks before it.
    void allPresentOnForty_data() {
        QTest::addColumn<int>("frameMs");
        QTest::addColumn<bool>("refusedHalfway");
        QTest::newRow("forty, gathered until the run ends") << 60000 << false;
        QTest::newRow("forty, a frame at a time") << 16 << false;
        QTest::newRow("refused halfway") << 60000 << true;
    }
    void allPresentOnForty() {
        QFETCH(int, frameMs);
        QFETCH(bool, refusedHalfway);
        SyncFixture f;
        withPreferences(f);
        for (int i = 1; i <= 28; ++i)
            f.server.store().exec(
                "INSERT INTO children (school_id, class_id, first_name, last_name, date_of_birth) VALUES (?, ?, ?, ?, ?)",
                {QString::fromLatin1(standin::StandinServer::kDemoSchoolId), kButterflies,
                 QString("Kid %1").arg(i, 2, 10, QChar('0')), "Bench", "2021-05-01"});
        DailyLogViewModel vm;
        vm.setRefreshInterval(frameMs);
        vm.setClassId(kButterflies);
        vm.attachTo(*f.container);
        KESTRIN_TRY_VERIFY(vm.logsReady());
        KESTRIN_TRY_COMPARE(vm.total(), 40);
        QAbstractItemModel *tiles = vm.tiles();
        QAbstractItemModelTester tester(tiles, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList order;
        for (int r = 0; r < tiles->rowCount(); ++r)
            order << tiles->index(r, 0).data(roleOf(tiles, "childId")).toString();
        const int presentBefore = vm.presentCount();

        // A child halfway who is gone from the backend: its write is refused.
        int refusedAt = -1;
        if (refusedHalfway) {
            for (int r = 20; r < order.size() && refusedAt < 0; ++r)
                if (f.backendRows("daily_logs", "child_id = ?", {order[r]}).isEmpty())
                    refusedAt = r;
            QVERIFY(refusedAt > 0);
            f.server.store().exec("DELETE FROM children WHERE id = ?", {order[refusedAt]});
        }
        QList<QVariantList> before;
        for (int r = 0; r < tiles->rowCount(); ++r) {
            QVariantList row;
            for (const char *role : {"subtitle", "statusLabel", "absent", "hasLog"})
                row << tiles->index(r, 0).data(roleOf(tiles, role));
            before << row;
        }

        QSignalSpy resets(tiles, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(tiles, &QAbstractItemModel::layoutChanged);
        QSignalSpy rowChanges(tiles, &QAbstractItemModel::dataChanged);
        QSignalSpy logsTold(&vm, &DailyLogViewModel::logsChanged);
        QSignalSpy commits(f.db.get(), &AppDatabase::tablesUpdated);
        QSignalSpy messages(&vm, &DailyLogViewModel::message);
        f.server.clearRequests();
        QElapsedTimer clock;
        clock.start();
        vm.markAllPresent();
        QTRY_VERIFY_WITH_TIMEOUT(!vm.markingAll(), 60000);
        const qint64 elapsed = clock.elapsed();

        QList<QStringList> written; // the children of each upsert, in order
        for (const auto &r : f.server.requests())
            if (r.method == "POST" && r.path == QLatin1String("/rest/v1/daily_logs")) {
                auto body = nlohmann::ordered_json::parse(r.body.toStdString(), nullptr, false);
                if (!body.is_array())
                    body = nlohmann::ordered_json::array({body});
                QStringList children;
                for (const auto &row : body)
                    children << QString::fromStdString(row.value("child_id", std::string()));
                written << children;
            }
        const int marked = refusedHalfway ? refusedAt : 40;
        QList<QStringList> expected{order};
        if (refusedHalfway)
            for (int r = 0; r <= refusedAt; ++r)
                expected << QStringList{order[r]};
        QCOMPARE(written, expected);
        QCOMPARE(commits.size(), refusedHalfway ? marked : 1); // one durable commit for all forty
        QCOMPARE(resets.size(), 0);
        QCOMPARE(layouts.size(), 0);
        QVERIFY2(rowChanges.size() <= marked, qPrintable(QString::number(rowChanges.size())));
        if (frameMs > 1000)
            QCOMPARE(logsTold.size(), 1); // once, when the run ended
        else
            QVERIFY2(logsTold.size() <= elapsed / frameMs + 2,
                     qPrintable(QStringLiteral("%1 in %2 ms").arg(logsTold.size()).arg(elapsed)));

        const auto rowsPresent = f.backendRows(
            "daily_logs", "class_id = ? AND log_date = ? AND is_present = 1",
            {kButterflies, QDate::currentDate().toString(Qt::ISODate)});
        QCOMPARE(vm.presentCount(), int(rowsPresent.size()));
        if (!refusedHalfway) {
            QCOMPARE(vm.presentCount(), 40);
            QCOMPARE(vm.absentCount(), 0);
            QCOMPARE(QStringLiteral("%1/%2").arg(vm.presentCount()).arg(vm.total()), QString("40/40"));
            KESTRIN_TRY_COMPARE(messages.size(), 1);
            QCOMPARE(messages.first().first().toString(), QString("40 children marked present"));
        } else {
            QVERIFY(vm.presentCount() >= refusedAt && vm.presentCount() <= presentBefore + refusedAt);
            for (const QList<QVariant> &m : messages)
                QVERIFY(!m.first().toString().contains("marked present"));
        }
        // Every tile shows what the list holds: the marked ones present, the
        // rest as before the run.
        for (int r = 0; r < tiles->rowCount(); ++r) {
            const QModelIndex at = tiles->index(r, 0);
            QCOMPARE(at.data(roleOf(tiles, "childId")).toString(), order[r]);
            if (r < marked) {
                QVERIFY(at.data(roleOf(tiles, "hasLog")).toBool());
                QVERIFY(!at.data(roleOf(tiles, "absent")).toBool());
            } else {
                QVariantList row;
                for (const char *role : {"subtitle", "statusLabel", "absent", "hasLog"})
                    row << at.data(roleOf(tiles, role));
                QCOMPARE(row, before[r]);
            }
        }
    }

    // The reload pass of a return to online with the daily log open: nothing
    // throws, the log reloads its class and day, and the marks after it
    // reload too.
    void reconnectWithTheDailyLogOpen() {
        SyncFixture f;
        withPreferences(f);
        ProviderContainer &c = *f.container;
        DailyLogViewModel vm;
        vm.setClassId(kButterflies);
        vm.attachTo(c);
        KESTRIN_TRY_VERIFY(vm.logsReady());
        KESTRIN_TRY_COMPARE(vm.total(), 12);
        // Marks after the daily log's, watched as a screen would.
        std::vector<Subscription> subs;
        subs.push_back(c.listen(announcementsNotifierProvider, [](const auto *, const auto &) {}));
        subs.push_back(c.listen(dashboardAttendanceProvider, [](const auto *, const auto &) {}));
        subs.push_back(c.listen(schoolHolidaysProvider, [](const auto *, const auto &) {}));
        KESTRIN_TRY_VERIFY(c.read(announcementsNotifierProvider).isData() &&
                           c.read(dashboardAttendanceProvider).isData() && c.read(schoolHolidaysProvider).isData());
        f.server.clearRequests();
        int failed = -1;
        try {
            failed = invalidateOnReconnect(c);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(failed, 0);
        QVERIFY(c.read(announcementsNotifierProvider).isLoading());
        QVERIFY(c.read(dashboardAttendanceProvider).isLoading());
        QVERIFY(c.read(schoolHolidaysProvider).isLoading());
        QVERIFY(!vm.logsReady()); // loading again: the placeholder, never another day's list
        KESTRIN_TRY_VERIFY(vm.logsReady());
        QCOMPARE(vm.presentCount(), 1);
        KESTRIN_TRY_VERIFY(c.read(announcementsNotifierProvider).isData());
        KESTRIN_TRY_VERIFY(c.read(schoolHolidaysProvider).isData());
        bool reread = false;
        for (const auto &r : f.server.requests())
            reread = reread || (r.method == "GET" && r.path == QLatin1String("/rest/v1/daily_logs"));
        QVERIFY(reread);
    }

    // A screen opened again while the refresh pass reloads: the rebuild's
    // answer comes first, the screen's own load of the same day later with
    // the same logs; the screen shows them (no placeholder left for good).
    void reopenAfterARefreshPass() {
        SyncFixture f;
        withPreferences(f);
        ProviderContainer &c = *f.container;
        {
            DailyLogViewModel first;
            first.setClassId(kButterflies);
            first.attachTo(c);
            KESTRIN_TRY_VERIFY(first.logsReady());
        }
        Fault quick;
        quick.delayMs = 50;
        quick.times = 1;
        Fault slow;
        slow.delayMs = 400;
        slow.times = 1;
        f.server.injectFault("GET", "/rest/v1/daily_logs", quick); // the rebuild's
        f.server.injectFault("GET", "/rest/v1/daily_logs", slow);  // the reopened screen's
        c.invalidate(classDailyLogNotifierProvider);
        DailyLogViewModel again;
        again.setClassId(kButterflies);
        again.attachTo(c);
        KESTRIN_TRY_VERIFY(again.logsReady());
        QCOMPARE(again.presentCount(), 1);
        QCOMPARE(again.absentCount(), 1);
    }

    // A daily log left open past midnight, by the app's clock, in a zone
    // without and in zones with summer time (on the day before a change):
    // at midnight the screen that said "Today" moves to the new day, and
    // "All present" marks the new day's register at 00:00:30; the day before
    // keeps a child's 07:40 arrival with its mood and an absent child with
    // "Has a cold". A screen stepped back to an earlier day stays there, no
    // longer calls any day "Today" wrongly, and "All present" writes nothing.
    void pastMidnight_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::newRow("Johannesburg") << QByteArray("Africa/Johannesburg") << QDate(2026, 3, 29);
        QTest::newRow("Berlin, a day of 23 hours") << QByteArray("Europe/Berlin") << QDate(2026, 3, 29);
        QTest::newRow("Berlin, a day of 25 hours") << QByteArray("Europe/Berlin") << QDate(2026, 10, 25);
        QTest::newRow("New York, a day of 23 hours") << QByteArray("America/New_York") << QDate(2026, 3, 8);
    }
    void pastMidnight() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        const test::TimeZoneScope tz(zone);
        const QDate next = day.addDays(1);
        const QString amahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
        const QString liam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");
        const QString school = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
        SyncFixture f;
        auto clock = std::make_shared<FixedClock>(QDateTime(day, QTime(23, 59)));
        withPreferences(f, clock);
        f.server.store().exec(
            QStringLiteral("INSERT INTO daily_logs (id, child_id, school_id, class_id, log_date, is_present, "
                           "absence_reason, arrival_time, arrival_mood) VALUES (?, ?, ?, ?, ?, 1, NULL, ?, 'happy'), "
                           "(?, ?, ?, ?, ?, 0, 'Has a cold', NULL, NULL)"),
            {uuid(), amahle, school, kButterflies, day.toString(Qt::ISODate), storedMoment(day, QTime(7, 40)), uuid(),
             liam, school, kButterflies, day.toString(Qt::ISODate)});
        const auto dayRows = f.backendRows("daily_logs", "log_date = ? ORDER BY child_id", {day.toString(Qt::ISODate)});
        QCOMPARE(dayRows.size(), 2);

        DailyLogViewModel vm;
        vm.setClassId(kButterflies);
        vm.attachTo(*f.container);
        DailyLogViewModel stepped; // a second screen, stepped back a day
        stepped.setClassId(kButterflies);
        stepped.attachTo(*f.container);
        KESTRIN_TRY_VERIFY(vm.logsReady() && vm.total() == 12);
        QVERIFY(vm.isToday());
        QCOMPARE(vm.dateText(), QString("Today"));
        QCOMPARE(vm.presentCount(), 1);
        // Steps are whole 24 hours: on a day of 25 hours one step from 23:59 stays on the day.
        while (stepped.selectedDate().date() >= day)
            stepped.previousDay();
        const QDate earlier = stepped.selectedDate().date();
        QVERIFY(earlier < day);
        vm.setDayCheckInterval(20);
        stepped.setDayCheckInterval(20);

        clock->set(QDateTime(next, QTime(0, 0, 30)));
        KESTRIN_TRY_COMPARE(vm.selectedDate().date(), next);
        QVERIFY(vm.isToday());
        QCOMPARE(vm.dateText(), QString("Today"));
        QVERIFY(!vm.nextEnabled());
        KESTRIN_TRY_VERIFY(stepped.nextEnabled());
        QCOMPARE(stepped.selectedDate().date(), earlier);
        QVERIFY(!stepped.isToday());
        QVERIFY(stepped.dateText() != QString("Today"));

        f.server.clearRequests();
        stepped.markAllPresent();
        QVERIFY(!stepped.markingAll());
        KESTRIN_TRY_VERIFY(vm.logsReady());
        QCOMPARE(vm.presentCount(), 0);
        vm.markAllPresent();
        QVERIFY(vm.markingAll());
        KESTRIN_TRY_VERIFY(!vm.markingAll());
        QCOMPARE(f.backendRows("daily_logs", "log_date = ? ORDER BY child_id", {day.toString(Qt::ISODate)}), dayRows);
        const auto nextRows = f.backendRows("daily_logs", "log_date = ? AND is_present = 1", {next.toString(Qt::ISODate)});
        QCOMPARE(nextRows.size(), 12);
        for (const Json &row : nextRows)
            QCOMPARE(QDateTime::fromString(QString::fromStdString(row["arrival_time"].get<std::string>()), Qt::ISODate),
                     QDateTime(next, QTime(0, 0, 30)));
        QList<int> writes; // the rows of each upsert
        for (const auto &r : f.server.requests())
            if (r.method == "POST" && r.path == QLatin1String("/rest/v1/daily_logs")) {
                const auto body = nlohmann::ordered_json::parse(r.body.toStdString(), nullptr, false);
                writes << (body.is_array() ? int(body.size()) : 1);
            }
        QCOMPARE(writes, QList<int>{12});
        QCOMPARE(vm.presentCount(), 12);
    }

    // "All present" with slow answers and a step back to the last school day
    // during the run: every write is today's, the earlier day's rows stay as
    // they were, and the screen shows the earlier day's own logs.
    void allPresentKeepsItsDayWhileStepping() {
        SyncFixture f;
        withPreferences(f);
        DailyLogViewModel vm;
        vm.setClassId(kButterflies);
        vm.attachTo(*f.container);
        KESTRIN_TRY_VERIFY(vm.logsReady());
        KESTRIN_TRY_COMPARE(vm.total(), 12);
        const QDate today = QDate::currentDate();
        const QString earlier = lastSchoolDay().toString(Qt::ISODate);
        const auto earlierRows = f.backendRows("daily_logs", "log_date = ? ORDER BY child_id", {earlier});
        QSignalSpy messages(&vm, &DailyLogViewModel::message);
        Fault slow;
        slow.delayMs = 250;
        f.server.injectFault("POST", "/rest/v1/daily_logs", slow);
        f.server.clearRequests();
        vm.markAllPresent();
        QVERIFY(vm.markingAll());
        auto writes = [&] {
            QList<standin::RecordedRequest> out;
            for (const auto &r : f.server.requests())
                if (r.method == "POST" && r.path == QLatin1String("/rest/v1/daily_logs"))
                    out << r;
            return out;
        };
        KESTRIN_TRY_VERIFY(!writes().isEmpty());
        while (vm.selectedDate().date() > lastSchoolDay())
            vm.previousDay();
        KESTRIN_TRY_VERIFY(!vm.markingAll());
        QCOMPARE(writes().size(), 1); // all twelve in one upsert
        int rowsWritten = 0;
        for (const auto &w : writes()) {
            nlohmann::ordered_json body = nlohmann::ordered_json::parse(w.body.toStdString(), nullptr, false);
            if (!body.is_array())
                body = nlohmann::ordered_json::array({body});
            for (const auto &row : body) {
                ++rowsWritten;
                QVERIFY2(row.is_object() && row.value("log_date", std::string()) == today.toString(Qt::ISODate).toStdString(),
                         w.body.constData());
            }
        }
        QCOMPARE(rowsWritten, 12);
        QCOMPARE(f.backendRows("daily_logs", "log_date = ? ORDER BY child_id", {earlier}), earlierRows);
        QCOMPARE(f.backendRows("daily_logs", "log_date = ? AND is_present = 1", {today.toString(Qt::ISODate)}).size(), 12);
        KESTRIN_TRY_VERIFY(vm.logsReady());
        for (const DailyLog &l : f.container->read(classDailyLogNotifierProvider).value())
            QCOMPARE(l.logDate, lastSchoolDay());
        QCOMPARE(vm.presentCount(), 2);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QString("12 children marked present"));
    }
};

QTEST_GUILESS_MAIN(TestDailyLogScreen)
#include "tst_daily_log_screen.moc"
