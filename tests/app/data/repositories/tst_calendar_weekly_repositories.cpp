/*
 * Runs the calendar and weekly content repositories against a test server and checks the rows they
 * answer, the exact query text they send and what the entity cache holds afterwards. Each test
 * builds its own fixture, puts rows straight into the server's store, reads through a repository
 * and then makes the server unreachable to see the offline answer. The order matters: offline
 * reads can answer just what an earlier online read left in the cache. Month and week reads fall
 * back to that cache, birthday reads answer an empty list, and a weekly save fails.
 */
#include "data_fixture.h"

#include "data/repositories/calendar_events_repository.h"
#include "data/repositories/weekly_content_repository.h"

#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;

namespace {
// Scope under which a month read files its events in the cache. It has to match the text the
// repository builds, or the cache check in the first test would find nothing.
const QString kSchoolScope = QStringLiteral("school:") + DataFixture::kSchool;

// Inserts through the server's store, so the repository sends no request and the local cache stays
// untouched. A null QVariant as the end becomes SQL NULL.
void addEvent(DataFixture &f, const QString &id, const QString &title, const QVariant &start, const QVariant &end,
              bool yearly = false) {
    f.server.store().exec("INSERT INTO calendar_events (id, school_id, title, start_date, end_date, is_yearly) "
                          "VALUES (?, ?, ?, ?, ?, ?)",
                          {id, f.kSchool, title, start, end, yearly});
}
// Keeps the order of the answer, so comparing with a literal list checks the sorting as well as
// the content.
QStringList titles(const QList<CalendarEvent> &events) {
    QStringList t;
    for (const auto &e : events)
        t << e.title;
    return t;
}
} // namespace

class TestCalendarWeeklyRepositories : public QObject {
    Q_OBJECT

private slots:
    void monthReadOnlineAndOffline() {
        DataFixture f(false);
        f.server.seedDemo();
        f.signInAs(DemoUser::Headmaster);
        // Clears the seeded events, so the expected lists rest on the four rows added next.
        f.server.store().exec("DELETE FROM calendar_events");
        // Crosses a month boundary on purpose: both the March and the April read have to find it.
        addEvent(f, "5c4f2a10-0000-4000-8000-00000000e001", "Easter camp", "2025-03-28", "2025-04-02");
        // Starts inside March but has no end. A comparison with NULL is not true in SQL, so
        // end_date=gte.2025-03-01 drops it from the March answer.
        addEvent(f, "5c4f2a10-0000-4000-8000-00000000e002", "No end", "2025-03-10", QVariant());
        addEvent(f, "5c4f2a10-0000-4000-8000-00000000e003", "May fair", "2025-05-05", "2025-05-05");
        // Lies years before each month read here, so it can turn up in the yearly read alone.
        addEvent(f, "5c4f2a10-0000-4000-8000-00000000e004", "Heritage Day", "2020-09-24", "2020-09-24", true);
        CalendarEventsRepository repo(*f.client, f.cache);
        QCOMPARE(titles(run(repo.fetchEventsForSchool("2025-03-01", f.kSchool, "2025-03-31"))), QStringList{"Easter camp"});
        // The two filters select by overlap, not by start date: an event counts if it starts by
        // the last day and ends on or after the first. Easter camp passes for March, since 03-28
        // <= 03-31 and 04-02 >= 03-01.
        QCOMPARE(paramsText(f.requestsTo("calendar_events").last()),
                 QStringLiteral("select=*&school_id=eq.%1&start_date=lte.2025-03-31&end_date=gte.2025-03-01"
                                "&order=start_date.desc.nullslast")
                     .arg(f.kSchool));
        // The camp started before April, but 03-28 <= 04-30 and 04-02 >= 04-01, so the overlap
        // still holds.
        QCOMPARE(titles(run(repo.fetchEventsForSchool("2025-04-01", f.kSchool, "2025-04-30"))), QStringList{"Easter camp"});
        QCOMPARE(titles(run(repo.fetchEventsForSchool("2025-05-01", f.kSchool, "2025-05-31"))), QStringList{"May fair"});
        const auto yearly = run(repo.fetchYearlyEvents(f.kSchool));
        QCOMPARE(titles(yearly), QStringList{"Heritage Day"});
        QCOMPARE(paramsText(f.requestsTo("calendar_events").last()),
                 QStringLiteral("select=*&school_id=eq.%1&is_yearly=eq.true&order=start_date.desc.nullslast").arg(f.kSchool));
        QCOMPARE(run(f.cache->list("calendar_events", kSchoolScope)).size(), size_t(2)); // the yearly read caches nothing

        f.server.setUnreachable(true);
        LogCapture log;
        // June overlaps no event. A date filter on the offline path would therefore answer an
        // empty list, which makes this month a clear proof that the cache is returned unfiltered.
        auto offline = titles(run(repo.fetchEventsForSchool("2025-06-01", f.kSchool, "2025-06-30")));
        offline.sort();
        QCOMPARE(offline, (QStringList{"Easter camp", "May fair"})); // every cached event, whatever its dates
        QVERIFY(run(repo.fetchYearlyEvents(f.kSchool)).isEmpty());     // none of the cached ones is yearly
        QCOMPARE(log.startingWith("[Calendar] fetchEventsForSchool offline → cache: ").size(), 1);
        QCOMPARE(log.startingWith("[Calendar] fetchYearlyEvents offline → cache: ").size(), 1);
    }

    void eventWrites() {
        DataFixture f(DemoUser::Owner); // calendar events are kept by super_admin and admin
        CalendarEventsRepository repo(*f.client, f.cache);
        CalendarEvent e;
        e.schoolId = f.kSchool;
        e.title = "Picnic";
        e.startDate = e.endDate = QDate(2025, 5, 5);
        e.eventType = CalendarEventType::Celebration;
        e.scope = CalendarEventScope::ClassSpecific;
        e.targetClassIds = {f.kButterflies};
        const CalendarEvent stored = run(repo.createEvent(e));
        QVERIFY(!stored.id.isEmpty());
        QCOMPARE(stored.targetClassIds, QStringList{f.kButterflies});
        // The event was created without a colour, so this is a default. QColor::rgba packs alpha
        // first, so the leading FF means fully opaque.
        QCOMPARE(stored.displayColor().rgba(), 0xFFE91E63u);
        // The copy carries the stored id, which the update needs to find its row. It is used again
        // after the delete to show that updating a missing row throws instead of answering
        // nothing.
        CalendarEvent changed = stored;
        changed.title = "Picnic in the park";
        changed.color = QString("#1e88e5");
        QCOMPARE(run(repo.updateEvent(changed)).title, changed.title);
        run(repo.deleteEvent(stored.id));
        QCOMPARE(f.count("SELECT count(*) AS n FROM calendar_events WHERE id = ?", {stored.id}), 0);
        QVERIFY_THROWS_EXCEPTION(BackendException, run(repo.updateEvent(changed))); // no row any more
    }

    void birthdays() {
        DataFixture f;
        CalendarEventsRepository repo(*f.client, f.cache);
        const auto kids = run(repo.fetchBirthdaysForClass(f.kButterflies));
        // With three children the loop below compares at least two pairs; with one child it would
        // check nothing.
        QVERIFY(kids.size() >= 3);
        for (int i = 1; i < kids.size(); ++i)
            QVERIFY(kids[i - 1].dateOfBirth >= kids[i].dateOfBirth); // youngest first
        QCOMPARE(paramsText(f.requestsTo("children").last()),
                 QStringLiteral("select=id,first_name,photo_url,class_id,date_of_birth&class_id=eq.%1&is_active=eq.true"
                                "&date_of_birth=not.is.null&order=date_of_birth.desc.nullslast")
                     .arg(f.kButterflies));

        // A second role of the headmaster lists her twice; a parent role is left out.
        f.server.store().exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'admin')",
                              {f.kHeadmaster, f.kSchool});
        f.server.store().exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'parent')",
                              {"5c4f2a10-0000-4000-8000-000000004a01", f.kSchool});
        // With a birth date set, the parent would pass the date filter, so the role filter is what
        // has to keep this person out.
        f.server.store().exec("UPDATE user_profiles SET date_of_birth = '1990-01-01' WHERE id = ?",
                              {"5c4f2a10-0000-4000-8000-000000004a01"});
        // A profile without a name must still be listed; the expected "Staff/teacher" shows the
        // text used in its place.
        f.server.store().exec("UPDATE user_profiles SET full_name = NULL WHERE id = ?", {f.kTeacher});
        const auto staff = run(repo.fetchStaffBirthdays(f.kSchool));
        QStringList roles;
        for (const auto &s : staff)
            roles << s.fullName + "/" + s.role;
        roles.sort();
        QCOMPARE(roles, (QStringList{"Hanna Venter/admin", "Hanna Venter/headmaster", "Staff/teacher"}));
        const auto profileReads = f.requestsTo("user_profiles");
        QCOMPARE(paramsText(f.requestsTo("user_roles").last()),
                 QStringLiteral("select=user_id,role,class_id&school_id=eq.%1&is_active=eq.true&role=neq.parent")
                     .arg(f.kSchool));
        QVERIFY(paramsText(profileReads.last()).endsWith("&date_of_birth=not.is.null"));

        f.server.clearRequests();
        // An empty school id is answered without asking the backend, which the cleared request
        // list proves.
        QVERIFY(run(repo.fetchStaffBirthdays("")).isEmpty());
        QVERIFY(f.server.requests().isEmpty());
        f.server.setUnreachable(true);
        LogCapture log;
        // Birthday reads have no cached answer: offline they log one line and give an empty list
        // rather than throw.
        QVERIFY(run(repo.fetchBirthdaysForClass(f.kButterflies)).isEmpty());
        QVERIFY(run(repo.fetchStaffBirthdays(f.kSchool)).isEmpty());
        QCOMPARE(log.startingWith("[Calendar] fetchBirthdaysForClass offline: ").size(), 1);
        QCOMPARE(log.startingWith("[Calendar] fetchStaffBirthdays offline: ").size(), 1);
    }

    void weeklyContentReadSaveAndCache() {
        DataFixture f;
        WeeklyContentRepository repo(*f.client, f.cache);
        const QDate today = QDate::currentDate();
        const QDate monday = weekStartOf(today);
        const auto seeded = run(repo.getWeeklyContent(f.kButterflies, today));
        QVERIFY(seeded);
        // The read accepts any day and turns it into the start of its week, both in the query and
        // in the record. Given Wednesday 7 May 2025 it would ask for the row of Monday 5 May.
        QCOMPARE(seeded->weekStart, monday);
        QCOMPARE(seeded->theme, std::optional<QString>("Under the sea"));
        QCOMPARE(paramsText(f.requestsTo("weekly_content").last()),
                 QStringLiteral("select=*&class_id=eq.%1&week_start=eq.%2").arg(f.kButterflies, row::dayText(monday)));
        const QString cacheId = WeeklyContentRepository::cacheIdFor(f.kButterflies, monday);
        QCOMPARE(cacheId, QString(f.kButterflies) + "|" + row::dayText(monday));
        QVERIFY(run(f.cache->get("weekly_content", cacheId)));
        QCOMPARE(run(f.cache->list("weekly_content", QStringLiteral("class:") + f.kButterflies)).size(), size_t(1));

        // Saving twice for one week keeps one row with the backend's id (a new
        // week is planned in the signed-in user's name).
        WeeklyContent next = *seeded;
        // The copy still carries the seeded record's id, yet saving it for another week must leave
        // the seeded week's row alone.
        next.weekStart = monday.addDays(7);
        next.theme = QString("Farm animals");
        next.createdBy = f.kHeadmaster;
        const auto first = run(repo.saveWeeklyContent(next));
        next.songs = {"Old MacDonald"};
        const auto second = run(repo.saveWeeklyContent(next));
        QCOMPARE(second.id, first.id);
        QCOMPARE(second.songs, QStringList{"Old MacDonald"});
        // Two rows: the seeded week and the one saved twice. The second save did not pass on the
        // id of the first, so the conflict columns class_id and week_start are what made it an
        // update.
        QCOMPARE(f.count("SELECT count(*) AS n FROM weekly_content WHERE class_id = ?", {f.kButterflies}), 2);
        QVERIFY(paramsText(f.requestsTo("weekly_content", "POST").last()).contains("on_conflict=class_id,week_start"));

        // A week without a row answers none; offline a read week comes from the cache.
        QVERIFY(!run(repo.getWeeklyContent(f.kLions, today)));
        f.server.setUnreachable(true);
        LogCapture log;
        // Six days after Monday is the Sunday of the same week, so it leads to the same cache id
        // as the earlier read; one day more would be the next week.
        QCOMPARE(run(repo.getWeeklyContent(f.kButterflies, monday.addDays(6)))->theme,
                 std::optional<QString>("Under the sea"));
        QVERIFY(!run(repo.getWeeklyContent(f.kButterflies, monday.addDays(7)))); // saved, never read
        // The line is logged before the cache is known to hold anything, so the hit and the miss
        // each count.
        QCOMPARE(log.startingWith("[WeeklyContent] getWeeklyContent offline → cache: ").size(), 2);
        // A weekly save is not queued for later: offline, the error reaches the caller.
        QVERIFY_THROWS_EXCEPTION(BackendException, run(repo.saveWeeklyContent(next)));
    }
};

// Runs under a QCoreApplication, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCalendarWeeklyRepositories)
#include "tst_calendar_weekly_repositories.moc"
