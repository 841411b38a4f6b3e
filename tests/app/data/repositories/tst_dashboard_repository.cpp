/*
 * Checks the figures of a DashboardRepository against a local server whose store the tests can
 * also read and fill with SQL. Each test builds its own fixture, asks the repository with a clock
 * held at kNow, and compares the answer with a count taken from the same store. Several then
 * compare the text of the last request too, so a change in filter order fails as well. The offline
 * test first reads every figure live, because those reads are what fills the cache it falls back
 * on once the server is cut off.
 */
#include "data_fixture.h"

#include "data/repositories/dashboard_repository.h"

#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;

namespace {
// No zone is given, so Qt reads this as the local time of the process; noon keeps it far from both
// ends of the day.
const QDateTime kNow(QDate(2025, 3, 4), QTime(12, 0));

// The row goes straight into the store, so the repository has no part in writing it and the offset
// in occurredAt arrives as written.
void addIncident(DataFixture &f, const QString &occurredAt, const QString &classId) {
    f.server.store().insertRow("incidents", {{"child_id", "5c4f2a10-0000-4000-8000-0000000000d1"},
                                             {"school_id", f.kSchool},
                                             {"class_id", classId.toStdString()},
                                             {"occurred_at", occurredAt.toStdString()},
                                             {"description", "d"},
                                             {"action_taken", "a"},
                                             {"reported_by", f.kTeacher}});
}
} // namespace

class TestDashboardRepository : public QObject {
    Q_OBJECT

private slots:
    void childrenCount() {
        DataFixture f;
        DashboardRepository repo(*f.client, [] { return kNow; });
        // Counted from the store rather than written as a number, so the test still holds when the
        // seeded children change.
        const int active = f.count("SELECT count(*) AS n FROM children WHERE school_id = ? AND is_active = 1", {f.kSchool});
        QCOMPARE(run(repo.getChildrenCount(f.kSchool, std::nullopt)), active);
        // This count names no school while the request sends both filters, so the two agree only
        // while the active children of kLions belong to kSchool.
        const int inClass = f.count("SELECT count(*) AS n FROM children WHERE class_id = ? AND is_active = 1", {f.kLions});
        QCOMPARE(run(repo.getChildrenCount(f.kSchool, QString(f.kLions))), inClass);
        // last() is the class request, as the school-wide one went out before it; the optional
        // class filter comes at the end.
        QCOMPARE(paramsText(f.requestsTo("children").last()),
                 QStringLiteral("select=id&school_id=eq.%1&is_active=eq.true&class_id=eq.%2").arg(f.kSchool, f.kLions));
    }

    void incidentWindowBounds_data() {
        QTest::addColumn<QString>("occurredAt");
        // Compared with the whole count for the day, so the fixture itself must hold no incident
        // of kSchool on 4 March 2025.
        QTest::addColumn<int>("counted");
        // Times as the backend keeps them (instants); the day is Johannesburg's (UTC+2).
        QTest::newRow("start of the day") << "2025-03-04T00:00:00+02:00" << 1;
        QTest::newRow("last whole second") << "2025-03-04T23:59:59+02:00" << 1;
        // The upper bound is 23:59:59.000 inclusive, so 23:59:59.5 already lies past it.
        QTest::newRow("half a second later") << "2025-03-04T23:59:59.5+02:00" << 0;
        QTest::newRow("the day before") << "2025-03-03T23:59:59+02:00" << 0;
        QTest::newRow("the day after") << "2025-03-05T00:00:00+02:00" << 0;
        // 22:30 UTC plus two hours is 00:30 on the 4th; going by the date in the text would
        // wrongly place it on the 3rd.
        QTest::newRow("00:30 local, the evening before in UTC") << "2025-03-03T22:30:00+00:00" << 1;
        QTest::newRow("23:30 local, in UTC") << "2025-03-04T21:30:00+00:00" << 1;
        QTest::newRow("00:30 of the next day, in UTC") << "2025-03-04T22:30:00+00:00" << 0;
        // The local day starts at 22:00 UTC on the 3rd, so 21:59:59 is just outside it, at
        // 23:59:59 local time.
        QTest::newRow("before the day, in UTC") << "2025-03-03T21:59:59+00:00" << 0;
    }
    void incidentWindowBounds() {
        QFETCH(QString, occurredAt);
        QFETCH(int, counted);
        DataFixture f;
        // Filed under another class than kLions, so that the class-scoped count at the end is 0
        // even on rows that count for the school.
        addIncident(f, occurredAt, f.kButterflies);
        DashboardRepository repo(*f.client, [] { return kNow; });
        QCOMPARE(run(repo.getTodayIncidentCount(f.kSchool, std::nullopt)), counted);
        QCOMPARE(paramsText(f.requestsTo("incidents").last()),
                 QStringLiteral("select=id&school_id=eq.%1&occurred_at=gte.2025-03-04T00:00:00.000+02:00"
                                "&occurred_at=lte.2025-03-04T23:59:59.000+02:00")
                     .arg(f.kSchool));
        QCOMPARE(run(repo.getTodayIncidentCount(f.kSchool, QString(f.kLions))), 0);
    }

    void unreadMessages() {
        DataFixture f;
        DashboardRepository repo(*f.client, [] { return kNow; });
        // Covers the messages of every school, so it matches only while the unread ones not sent
        // by kTeacher sit in threads of kSchool.
        const int unread = f.count("SELECT count(*) AS n FROM messages WHERE sender_id <> ? AND read_at IS NULL",
                                   {f.kTeacher});
        // With no unread message seeded, a repository that returned 0 regardless would pass the
        // next check.
        QVERIFY(unread > 0);
        QCOMPARE(run(repo.getUnreadMessageCount(f.kSchool, f.kTeacher)), unread);
        // Forgets the requests made so far, so that the size below counts those of the next call
        // alone.
        f.server.clearRequests();
        // A school without threads: one request, zero.
        QCOMPARE(run(repo.getUnreadMessageCount("5c4f2a10-0000-4000-8000-00000000ffff", f.kTeacher)), 0);
        QCOMPARE(f.server.requests().size(), 1);
    }

    void attendance() {
        DataFixture f;
        if (!f.server.store().table("daily_logs"))
            QSKIP("the stand-in has no daily_logs table yet (it comes with the daily care log)");
        const QString lions = f.kLions;
        // An inactive child: left out of the total, yet given a log below.
        f.server.store().insertRow("children", {{"id", "5c4f2a10-0000-4000-8000-0000000000d9"},
                                                {"school_id", f.kSchool},
                                                {"class_id", f.kLions},
                                                {"first_name", "Left"},
                                                {"last_name", "Early"},
                                                {"date_of_birth", "2021-01-01"},
                                                {"enrollment_date", "2023-01-01"},
                                                {"is_active", false}});
        // One log for each state of is_present: true, null and false.
        const std::pair<const char *, Json> logs[] = {{"5c4f2a10-0000-4000-8000-0000000000d4", true},
                                                      {"5c4f2a10-0000-4000-8000-0000000000d5", nullptr},
                                                      {"5c4f2a10-0000-4000-8000-0000000000d9", false}};
        for (const auto &[child, present] : logs)
            f.server.store().insertRow("daily_logs", {{"child_id", child},
                                                      {"school_id", f.kSchool},
                                                      {"class_id", f.kLions},
                                                      {"log_date", "2025-03-04"},
                                                      {"is_present", present}});
        DashboardRepository repo(*f.client, [] { return kNow; });
        // Leaves out the child ending in d9, who is inactive.
        const int total = f.count("SELECT count(*) AS n FROM children WHERE class_id = ? AND is_active = 1", {lions});
        // One present (d4), two absent (d5 with null, d9 with false), and the rest without a log.
        // All three logs are taken off the total, so with 10 active children the result is 1, 2,
        // 7, 10.
        const auto s = run(repo.getTodayAttendance(f.kSchool, lions));
        // A null presence counts as absent; a log of a child no longer active still counts.
        QCOMPARE(s, (AttendanceSummary{1, 2, total - 3, total}));
        QCOMPARE(paramsText(f.requestsTo("daily_logs").last()),
                 QStringLiteral("select=child_id,is_present&school_id=eq.%1&log_date=eq.2025-03-04&class_id=eq.%2")
                     .arg(f.kSchool, lions));
        // No active children: zeros without reading the logs.
        f.server.clearRequests();
        QCOMPARE(run(repo.getTodayAttendance("5c4f2a10-0000-4000-8000-00000000ffff", std::nullopt)),
                 AttendanceSummary::kZero);
        QVERIFY(f.requestsTo("daily_logs").isEmpty());
    }

    // Offline every figure is the one last read for the same scope (and
    // day); with none kept it is the backend's error, never a made-up 0.
    void offlineFiguresAreTheKeptOnes() {
        DataFixture f;
        // The clock reads this variable by reference, so the test can move to the next day while
        // keeping the same repository and cache.
        QDateTime now = kNow;
        DashboardRepository repo(*f.client, [&now] { return now; }, f.cache);
        const int children = run(repo.getChildrenCount(f.kSchool, std::nullopt));
        const int unread = run(repo.getUnreadMessageCount(f.kSchool, f.kTeacher));
        // Added before the count is read, so the kept figure is 1 and can be told apart from a
        // default 0.
        addIncident(f, "2025-03-04T09:00:00+02:00", f.kLions);
        const int incidents = run(repo.getTodayIncidentCount(f.kSchool, std::nullopt));
        const AttendanceSummary attendance = run(repo.getTodayAttendance(f.kSchool, std::nullopt));
        QVERIFY(children > 0);
        QCOMPARE(incidents, 1);

        f.server.setUnreachable(true);
        // Starts after the live reads, so each tag below must appear exactly once, from its one
        // offline call.
        LogCapture log;
        QCOMPARE(run(repo.getChildrenCount(f.kSchool, std::nullopt)), children);
        QCOMPARE(run(repo.getUnreadMessageCount(f.kSchool, f.kTeacher)), unread);
        QCOMPARE(run(repo.getTodayIncidentCount(f.kSchool, std::nullopt)), incidents);
        QCOMPARE(run(repo.getTodayAttendance(f.kSchool, std::nullopt)), attendance);
        for (const char *tag : {"[Dashboard] getChildrenCount offline: ", "[Dashboard] getUnreadMessageCount offline: ",
                                "[Dashboard] getTodayIncidentCount offline: ", "[Dashboard] getTodayAttendance offline: "})
            QCOMPARE(log.startingWith(tag).size(), 1);

        // Another scope, another user or another day has nothing kept.
        QVERIFY_THROWS_EXCEPTION(NetworkException, run(repo.getChildrenCount(f.kSchool, QString(f.kLions))));
        QVERIFY_THROWS_EXCEPTION(NetworkException, run(repo.getUnreadMessageCount(f.kSchool, f.kHeadmaster)));
        // Incidents and attendance are kept per day, so what was read on the 4th must not answer
        // for the 5th.
        now = kNow.addDays(1);
        QVERIFY_THROWS_EXCEPTION(NetworkException, run(repo.getTodayIncidentCount(f.kSchool, std::nullopt)));
        QVERIFY_THROWS_EXCEPTION(NetworkException, run(repo.getTodayAttendance(f.kSchool, std::nullopt)));
        // Without a cache nothing is kept at all.
        DashboardRepository bare(*f.client, [] { return kNow; });
        // f.cache still holds this very figure, but this repository was not given it, so the
        // network error comes through.
        QVERIFY_THROWS_EXCEPTION(NetworkException, run(bare.getChildrenCount(f.kSchool, std::nullopt)));
    }
};

// Supplies a main with a QCoreApplication and no GUI; the moc include after it is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDashboardRepository)
#include "tst_dashboard_repository.moc"
