#include "data_fixture.h"

#include "data/repositories/incidents_repository.h"
#include "test_waits.h"

#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;

namespace {
// The scope under which the plain incident list is cached; it has to match the repository's own
// spelling, "school:" and then the school's id.
const QString kSchoolScope = QStringLiteral("school:") + DataFixture::kSchool;
const QString kLiam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");

// Unlike a report with involved children, this one makes a single queued operation. The optional
// fields left unset, such as the body location and the witness, appear as null in the body sent.
NewIncident report() {
    NewIncident i;
    i.childId = kLiam;
    i.schoolId = DataFixture::kSchool;
    i.classId = QString(DataFixture::kButterflies);
    i.severity = "minor";
    // A local time with milliseconds. The texts expected below end in .250+02:00, so they hold
    // only while the local zone is two hours ahead of UTC on that date.
    i.occurredAt = QDateTime(QDate(2025, 3, 4), QTime(10, 15, 30, 250));
    i.description = "Scraped a knee";
    i.actionTaken = "Cleaned and plastered";
    i.firstAidGiven = true;
    i.reportedBy = DataFixture::kTeacher;
    return i;
}

// The incidents repository over the fixture, with its own outbox.
struct IncidentsSetup {
    // Held by reference, so the fixture has to be declared before the setup and outlive it.
    DataFixture &f;
    std::shared_ptr<OutboxService> outbox = std::make_shared<OutboxService>(f.db);
    QString nextId = QStringLiteral("0b5e6a1c-7d7e-4c11-9a0e-3f2d1c4b5a69");
    // Members are initialised in the order they are declared, so outbox and nextId must stay above
    // repo. The generator captures this and reads nextId when it is called; a copy of the struct
    // would still use the first one's id.
    IncidentsRepository repo{*f.client, f.db, outbox, f.cache, [this] { return nextId; }};

    std::vector<PendingOperation> pending() {
        return run(f.db->select(f.db->pendingOperations()));
    }
};
} // namespace

class TestIncidentsRepository : public QObject {
    Q_OBJECT

private slots:
    // The plain list: one request with the child's names embedded, cached under the school's
    // scope, then read back from there offline.
    void incidentsList() {
        DataFixture f{DemoUser::Teacher}; // the class teacher reports, in their own name
        IncidentsSetup s{f};
        const auto list = run(s.repo.getIncidents(f.kSchool));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().id, QStringLiteral("5c4f2a10-0000-4000-8000-000000003101"));
        QCOMPARE(paramsText(f.requestsTo("incidents").first()),
                 QStringLiteral("select=*,children(first_name,last_name)&school_id=eq.%1"
                                "&order=occurred_at.desc.nullslast&limit=50")
                     .arg(f.kSchool));
        const auto cached = run(f.cache->list("incidents", kSchoolScope));
        QCOMPARE(cached.size(), size_t(1));
        // The embedded child object is kept inside the cached row, so the name is there offline
        // without another lookup.
        QVERIFY(cached.front()["children"]["first_name"] == Json("Liam"));
        f.server.setUnreachable(true);
        LogCapture log;
        // Compares whole incidents with the online answer, so a field lost on the way through the
        // cache would show here.
        QCOMPARE(run(s.repo.getIncidents(f.kSchool)), list);
        QCOMPARE(log.startingWith("[Incidents] offline → cache: ").size(), 1);
    }

    // The history and administration lists: rows with the reporter's name,
    // newest first; every online read replaces what its kind keeps; offline
    // the kept rows, sorted by occurrence again.
    void incidentRowLists_data() {
        // The school column picks the method to call, kind is the cache kind it has to fill, and
        // params and line are the exact query and the start of the offline log line.
        QTest::addColumn<bool>("school");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("line");
        QTest::newRow("child history")
            << false << IncidentsRepository::childKind(kLiam)
            << QStringLiteral("select=id,severity,occurred_at,description,action_taken,body_location,first_aid_given,"
                              "parent_notified_at,witnessed_by,reported_by&child_id=eq.%1"
                              "&order=occurred_at.desc.nullslast")
                   .arg(kLiam)
            << "[ChildIncidents] offline → cache: ";
        // Unlike the child's history, this list is capped at 200 rows and embeds the child, the
        // class and the involved children, since it spans the whole school.
        QTest::newRow("administration list")
            << true << IncidentsRepository::adminKind(DataFixture::kSchool)
            << QStringLiteral("select=id,child_id,severity,occurred_at,description,action_taken,body_location,"
                              "first_aid_given,parent_notified_at,witnessed_by,reported_by,children(id,first_name,"
                              "last_name,class_id,classes(name)),incident_children(id,child_id,role,notes,"
                              "children(first_name,last_name))&school_id=eq.%1&order=occurred_at.desc.nullslast"
                              "&limit=200")
                   .arg(DataFixture::kSchool)
            << "[Incidents] list offline → cache: ";
    }
    void incidentRowLists() {
        QFETCH(bool, school);
        QFETCH(QString, kind);
        QFETCH(QString, params);
        QFETCH(QString, line);
        DataFixture f{DemoUser::Teacher}; // the class teacher reports, in their own name
        IncidentsSetup s{f};
        // An older report of Liam's by someone without a profile.
        const QString older = QStringLiteral("5c4f2a10-0000-4000-8000-000000003199");
        // Written straight into the store, past the repository. The 2024 date puts it second in a
        // newest-first list, and its reporter has no profile, which leads to the name "Unknown"
        // below.
        f.server.store().insertRow("incidents", {{"id", older.toStdString()},
                                                 {"child_id", kLiam.toStdString()},
                                                 {"school_id", f.kSchool},
                                                 {"class_id", f.kButterflies},
                                                 {"occurred_at", "2024-05-06T07:08:09+00:00"},
                                                 {"description", "d"},
                                                 {"action_taken", "a"},
                                                 {"reported_by", "5c4f2a10-0000-4000-8000-0000000000ee"}});
        // A row the backend does not have. Dated 2099, it would also come first in the offline
        // list if the online read did not remove it.
        run(f.cache->put(kind, "left-over", Json{{"id", "left-over"}, {"occurred_at", "2099-01-01T00:00:00"}}));
        // Used for the online and the offline read alike, so that both go through the same method.
        auto read = [&] {
            return school ? run(s.repo.getSchoolIncidentRows(f.kSchool)) : run(s.repo.getChildIncidentRows(kLiam));
        };
        // From here on the recorded requests belong to the read under test, which is what first()
        // and the count of name lookups rely on.
        f.server.clearRequests();
        const QList<Json> rows = read();
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0]["id"] == Json("5c4f2a10-0000-4000-8000-000000003101"));
        QVERIFY(rows[0]["reporter_name"] == Json("Thandi Mokoena"));
        QVERIFY(rows[1]["id"] == Json(older.toStdString()));
        QVERIFY(rows[1]["reporter_name"] == Json("Unknown"));
        QCOMPARE(paramsText(f.requestsTo("incidents").first()), params);
        // Both reporters are asked for in one request, with the ids quoted in the in.() list, and
        // not one request per row.
        const auto names = f.requestsTo("user_profiles");
        QCOMPARE(names.size(), 1);
        QCOMPARE(paramsText(names[0]),
                 QStringLiteral(R"(select=id,full_name&id=in.("%1","5c4f2a10-0000-4000-8000-0000000000ee"))")
                     .arg(f.kTeacher));
        // The kind holds exactly the rows read, with their names.
        const auto kept = run(f.cache->list(kind));
        QCOMPARE(kept.size(), size_t(2));
        QVERIFY(!run(f.cache->get(kind, "left-over")));

        f.server.setUnreachable(true);
        LogCapture log;
        // The rows include reporter_name, so equality offline shows that the looked-up names were
        // stored with them; no profile can be fetched now.
        QCOMPARE(read(), rows);
        QCOMPARE(log.startingWith(line).size(), 1);
    }

    // The path with a backend that answers: the insert is sent once, its answer fills both cache
    // kinds, and nothing is queued.
    void createIncidentOnline() {
        DataFixture f{DemoUser::Teacher}; // the class teacher reports, in their own name
        IncidentsSetup s{f};
        const Incident i = run(s.repo.createIncident(report()));
        QCOMPARE(i.id, s.nextId);
        const auto post = f.requestsTo("incidents", "POST");
        QCOMPARE(post.size(), 1);
        // Compared as text, so the order of the keys, the explicit nulls and the offset of the
        // time all count. There is no parent_notified_at in the body.
        QCOMPARE(QString::fromUtf8(post[0].body),
                 QStringLiteral(R"({"id":"%1","child_id":"%2","school_id":"%3","class_id":"%4","severity":"minor",)"
                                R"("occurred_at":"2025-03-04T10:15:30.250+02:00","description":"Scraped a knee",)"
                                R"("body_location":null,"action_taken":"Cleaned and plastered","first_aid_given":true,)"
                                R"("witnessed_by":null,"reported_by":"%5"})")
                     .arg(s.nextId, kLiam, f.kSchool, f.kButterflies, f.kTeacher));
        // The insert asks for the stored row together with the child's names, which spares a
        // second read.
        QCOMPARE(paramsText(post[0]), QStringLiteral("select=*,children(first_name,last_name)"));
        // Both kinds hold the stored row (with the child's names); no outbox.
        for (const QString &kind : {IncidentsRepository::adminKind(f.kSchool), IncidentsRepository::childKind(kLiam)}) {
            // The report itself holds only the child's id. The last name can therefore come only
            // from the insert's answer.
            const auto row = run(f.cache->get(kind, s.nextId));
            QVERIFY(row);
            QVERIFY((*row)["children"]["last_name"] == Json("O'Brien"));
        }
        QVERIFY(s.pending().empty());
        const auto local = run(f.db->select(f.db->incidentsCache()));
        QCOMPARE(local.size(), size_t(1));
        // The local table keeps the time as the same text that was sent, milliseconds and offset
        // included.
        QCOMPARE(local[0].occurredAt, QStringLiteral("2025-03-04T10:15:30.250+02:00"));
        QCOMPARE(local[0].firstAidGiven, true);
        QVERIFY(!local[0].parentNotifiedAt);
    }

    // The path without a backend: the caller gets an incident and no error, and the queued payload
    // can later be inserted as it stands.
    void createIncidentOfflineIsQueuedAndReplayedWithTheSameId() {
        DataFixture f{DemoUser::Teacher}; // the class teacher reports, in their own name
        IncidentsSetup s{f};
        f.server.setUnreachable(true);
        LogCapture log;
        const Incident i = run(s.repo.createIncident(report()));
        QCOMPARE(i.id, s.nextId);
        QCOMPARE(log.startingWith("[Incident] create offline → outbox: ").size(), 1);
        const auto ops = s.pending();
        // One operation, because this report names no involved children.
        QCOMPARE(ops.size(), size_t(1));
        QCOMPARE(ops[0].entity, QStringLiteral("incident"));
        QCOMPARE(ops[0].operation, QStringLiteral("insert"));
        QCOMPARE(ops[0].rowId, s.nextId);
        // Compared as parsed JSON, so the order of the keys does not matter here. The payload has
        // to be the row incidentRow builds from the same id and report.
        QVERIFY(Json::parse(ops[0].payloadJson->toStdString()) == IncidentsRepository::incidentRow(s.nextId, report()));
        // The local copies show the report at once.
        QCOMPARE(run(f.cache->list(IncidentsRepository::adminKind(f.kSchool))).size(), size_t(1));
        QVERIFY(run(f.cache->list(IncidentsRepository::childKind(kLiam))).front()["description"] == Json("Scraped a knee"));

        // Replaying the queued payload creates the incident under the client's id.
        f.server.setUnreachable(false);
        // The payload is sent by hand through the client, not by the outbox; this checks that what
        // was queued is a complete insert.
        auto replay = f.client->from("incidents");
        replay.insert(Json::parse(ops[0].payloadJson->toStdString()));
        run(replay.execute());
        QCOMPARE(f.count("SELECT count(*) AS n FROM incidents WHERE id = ?", {s.nextId}), 1);
    }

    // Separates a failed insert from a failure after a good one. The steps depend on timing: the
    // request arrives, the cache database is closed while the answer is held back, and then the
    // answer comes in.
    void createIncidentStoredThenLocalRefreshFails() {
        DataFixture f{DemoUser::Teacher}; // the class teacher reports, in their own name
        // The entity cache lives in its own file here, so that it can fail
        // while the incident cache and the outbox keep working.
        AppDatabase::Options o;
        o.filePath = f.dir.filePath("cache-only.sqlite");
        auto cacheDb = std::make_shared<AppDatabase>(o);
        auto cache = std::make_shared<EntityCacheService>(cacheDb);
        auto outbox = std::make_shared<OutboxService>(f.db);
        const QString id = QStringLiteral("6f1d2c3b-4a59-4687-b8a9-0c1d2e3f4a5b");
        // The incident table and the outbox stay on f.db; only the entity cache uses the database
        // that is closed below.
        IncidentsRepository repo(*f.client, f.db, outbox, cache, [id] { return id; });

        // The delay of 300 ms is the window in which the cache database must be closed. Without it
        // the answer could be written before the close, and the test would pass without meeting
        // the failure.
        f.server.injectFault("POST", "/rest/v1/incidents", standin::Fault{.delayMs = 300, .times = 1});
        std::optional<Incident> answer;
        std::exception_ptr error;
        // Started without waiting for the result, so that the test can act while the request is
        // under way. The callbacks write to answer and error, which therefore have to outlive the
        // call.
        whenDone(
            repo.createIncident(report()), [&](Incident i) { answer = i; }, [&](std::exception_ptr e) { error = e; });
        // Wait until the server has seen the POST. Closing the cache earlier could make the call
        // fail before anything was sent.
        KESTRIN_TRY_VERIFY(!f.requestsTo("incidents", "POST").isEmpty());
        run(cacheDb->close()); // the insert goes through; writing its answer locally fails
        // Waits for either outcome, so that an error is reported by its message in the next check
        // and not as a timeout.
        KESTRIN_TRY_VERIFY(answer || error);
        QVERIFY2(!error, qPrintable(errorMessage(error)));
        QCOMPARE(answer->id, id);
        QCOMPARE(f.count("SELECT count(*) AS n FROM incidents WHERE id = ?", {id}), 1);
        // Not queued again: the backend has it, and a second insert could never succeed.
        QVERIFY(run(f.db->select(f.db->pendingOperations())).empty());
        // The incident table is on the database still open, so the report is kept there although
        // the entity cache could not take it.
        QCOMPARE(run(f.db->select(f.db->incidentsCache())).size(), size_t(1));
    }

    // With the incident table and the queue both unusable there is nowhere to keep a report. The
    // error has to come out, and before the insert is sent, as the empty list of POSTs shows.
    void createIncidentLocalFailureReachesCaller() {
        DataFixture f{DemoUser::Teacher}; // the class teacher reports, in their own name
        IncidentsSetup s{f};
        run(f.db->close());
        QVERIFY_THROWS_EXCEPTION(std::exception, run(s.repo.createIncident(report())));
        QVERIFY(f.requestsTo("incidents", "POST").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestIncidentsRepository)
#include "tst_incidents_repository.moc"
