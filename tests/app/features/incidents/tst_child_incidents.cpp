// A child's incident history against the stand-in: reporters' names from one
// lookup, the offline copy (newest first by the moment it names) and that a
// copy which cannot be rewritten stays as it was; the severity labels and
// colours; and the teacher's reports, online and offline, in the history.
#include "../../core/sync/sync_fixture.h"

#include "core/backend/backend_client_provider.h"
#include "core/db/entity_cache_service.h"
#include "core/sync/sync_worker.h"
#include "data/repositories/incidents_repository.h"
#include "features/incidents/child_incidents_view_model.h"
#include "features/incidents/incident_forms.h"
#include "features/incidents/incident_providers.h"
#include "test_waits.h"

#include <QTest>
#include <QUrl>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kLiam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");
const QString kZara = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");
const QString kTeacher = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000a2");
// Used only as a reporter: no profile may exist under this id, or the "Unknown" case in
// reporterNames would no longer be tested.
const QString kNoProfile = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000af");

// A JSON null or a number gives an empty string, where calling get on it directly would throw.
QString str(const Json &v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }

void addIncident(SyncFixture &f, const QString &id, const QString &child, const QString &at, const QString &reporter) {
    f.server.store().exec(QStringLiteral("INSERT INTO incidents (id, child_id, school_id, class_id, severity, occurred_at, "
                                         "description, action_taken, reported_by) VALUES (?, ?, ?, ?, 'moderate', ?, "
                                         "'Fell', 'Ice', ?)"),
                          {id, child, kSchool, kButterflies, at, reporter});
}

QList<Json> history(ProviderContainer &c, const QString &childId) {
    // Without this, a second call in the same container could be answered with the result of the
    // first, and the tests change the backend between calls.
    c.invalidate(childIncidentsListProvider(childId));
    // Held in a local so that the provider still has a listener while the future is awaited; it is
    // let go only after the result has been taken.
    Subscription watching = c.listen(childIncidentsListProvider(childId), [](const auto *, const auto &) {});
    return await(c.future(childIncidentsListProvider(childId)));
}

QStringList idsOf(const QList<Json> &rows) {
    QStringList ids;
    for (const Json &r : rows)
        ids << str(r["id"]);
    return ids;
}

// Reads the copy through a cache service of its own, on the fixture's database and for the
// client's session user, so it sees what was stored and not what a provider still holds in memory.
// The ids come back sorted: comparisons say which rows are held, not in which order.
QStringList cachedIds(SyncFixture &f, const QString &childId) {
    EntityCacheService cache(f.db, EntityCacheService::Clock{}, sessionUserOf(f.client.get()));
    QStringList ids;
    for (const Json &r : await(cache.list(IncidentsRepository::childKind(childId))))
        ids << str(r["id"]);
    ids.sort();
    return ids;
}

// The reporter-name lookups recorded (the queries that ask for several ids).
QStringList nameLookups(SyncFixture &f) {
    QStringList out;
    for (const auto &r : f.server.requests()) {
        // Decoded first, because the filter may be percent-encoded in the recorded query; callers
        // also count plain ids in the returned text.
        const QString query = QUrl::fromPercentEncoding(r.query.toUtf8());
        if (r.path == QLatin1String("/rest/v1/user_profiles") && query.contains(QLatin1String("id=in.")))
            out << query;
    }
    return out;
}

IncidentDraft draftFor(const QString &childId, const QDateTime &at) {
    IncidentDraft d;
    d.childId = childId;
    d.severity = QStringLiteral("moderate");
    d.occurredAt = at;
    d.description = QStringLiteral("Pinched a finger in the door");
    d.actionTaken = QStringLiteral("Cold compress");
    // Two children are involved, one with a note and one without, so each report filed from this
    // draft stands for one incidents row and two incident_children rows. The sync test below
    // counts on that.
    d.involved = {{kLiam, QStringLiteral("Liam held the door")}, {kZara, QString()}};
    return d;
}

} // namespace

class TestChildIncidents : public QObject {
    Q_OBJECT

private slots:
    void severityLabelsAndColours_data() {
        QTest::addColumn<QString>("severity"); // "<none>": absent
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("critical") << "critical" << "Critical" << QColor(0xFFE79A9Au);
        // The history has its own colour for "serious". The form paints it 0xFFE79A9A, which here
        // belongs to "critical"; reportFormSeverities checks that side.
        QTest::newRow("serious, not the form's colour") << "serious" << "Serious" << QColor(0xFFE8B89Au);
        QTest::newRow("moderate") << "moderate" << "Moderate" << QColor(0xFFF5C430u);
        QTest::newRow("minor") << "minor" << "Minor" << QColor(0xFFA5D4DCu);
        // A severity the app does not know is shown as the mildest one, just like a row with no
        // severity at all.
        QTest::newRow("unknown") << "grave" << "Minor" << QColor(0xFFA5D4DCu);
        QTest::newRow("absent") << "<none>" << "Minor" << QColor(0xFFA5D4DCu);
    }
    void severityLabelsAndColours() {
        QFETCH(QString, severity);
        QFETCH(QString, label);
        QFETCH(QColor, colour);
        Json row = {{"id", "x"}};
        if (severity != "<none>")
            row["severity"] = severity.toStdString();
        const IncidentCardRow card = incidentCardRow(row);
        QCOMPARE(card.severityLabel, label);
        QCOMPARE(card.severityColour, colour);
    }

    // The form offers three severities, mildest first, and "critical" is not among them, though
    // the history can show it.
    void reportFormSeverities() {
        const QList<SeverityOption> options = severityOptions();
        QCOMPARE(options.size(), 3);
        QCOMPARE(options[0].value, QStringLiteral("minor"));
        QCOMPARE(options[1].colour, QColor(0xFFF5C430u));
        QCOMPARE(options[2].value, QStringLiteral("serious"));
        QCOMPARE(options[2].colour, QColor(0xFFE79A9Au));
    }

    void cardOfARow_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("firstAid");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("reporter");
        QTest::addColumn<QString>("time");
        // A time with an offset is converted for display: 07:05 at +00:00 is shown as 09:05, two
        // hours ahead of UTC. The next row has no offset, so its 16:30 is taken as local already
        // and stays 16:30.
        QTest::newRow("full") << R"({"id":"a","first_aid_given":true,"body_location":"Knee, Head",
            "reporter_name":"Thandi Mokoena","occurred_at":"2026-03-08T07:05:00+00:00"})"
                              << true << "Knee, Head" << "Thandi Mokoena" << "8 Mar 2026, 09:05";
        QTest::newRow("nulls, made offline here") << R"({"id":"b","first_aid_given":null,"body_location":null,
            "occurred_at":"2026-03-08T16:30:00"})"
                                                  << false << "" << "Unknown" << "8 Mar 2026, 16:30";
        // With only an id, the card still has a value in each field: no first aid, an empty body
        // location, "Unknown" as reporter and an empty time instead of a made-up one.
        QTest::newRow("no time") << R"({"id":"c"})" << false << "" << "Unknown" << "";
    }
    void cardOfARow() {
        QFETCH(QString, row);
        QFETCH(bool, firstAid);
        QFETCH(QString, body);
        QFETCH(QString, reporter);
        QFETCH(QString, time);
        const IncidentCardRow card = incidentCardRow(Json::parse(row.toStdString()));
        QCOMPARE(card.firstAid, firstAid);
        QCOMPARE(card.bodyLocation, body);
        QCOMPARE(card.reporterName, reporter);
        QCOMPARE(card.timeText, time);
    }

    // By the moment named, whatever the text's form; unreadable or missing last.
    void offlineSort_data() {
        QTest::addColumn<QStringList>("times"); // "-": no key
        QTest::addColumn<QStringList>("order");
        // 08:00 at +00:00 is 10:00 local time (UTC+2), later than the local 09:30, so row 0 comes
        // first. Compared as text, "09:30" would win.
        QTest::newRow("offset beats text order")
            << QStringList{"2026-03-08T08:00:00+00:00", "2026-03-08T09:30:00"} << QStringList{"0", "1"};
        // In UTC the three are 07:00, 08:00 and 07:59, so newest first gives 1, 2, 0. One minute
        // separates the first two, which a comparison that ignored offsets would get wrong.
        QTest::newRow("same instant apart") << QStringList{"2026-03-08T07:00:00Z", "2026-03-08T10:00:00+02:00",
                                                           "2026-03-08T09:59:00"}
                                            << QStringList{"1", "2", "0"};
        // Rows 0 and 2 have no usable time. They go behind the dated rows and keep their input
        // order, so the sort has to be stable for them.
        QTest::newRow("missing and unreadable last, in order")
            << QStringList{"-", "2026-03-01T10:00:00", "garbage", "2026-03-02T10:00:00"}
            << QStringList{"3", "1", "0", "2"};
    }
    void offlineSort() {
        QFETCH(QStringList, times);
        QFETCH(QStringList, order);
        QList<Json> rows;
        for (int i = 0; i < times.size(); ++i) {
            // The id is the row's input position, so the ids after sorting read directly as the
            // expected order.
            Json r = {{"id", QString::number(i).toStdString()}};
            if (times[i] != "-")
                r["occurred_at"] = times[i].toStdString();
            rows << r;
        }
        IncidentsRepository::sortByOccurrence(rows);
        QCOMPARE(idsOf(rows), order);
    }

    // Reporters' names in one lookup for every distinct reporter; a reporter
    // without a profile is "Unknown".
    void reporterNames() {
        SyncFixture f;
        // Added as 8, 9 and 7 March, so the newest-first result below cannot come from insertion
        // order.
        addIncident(f, "5c4f2a10-0000-4000-8000-0000000031a1", kAmahle, "2026-03-08T07:00:00+00:00", kTeacher);
        addIncident(f, "5c4f2a10-0000-4000-8000-0000000031a2", kAmahle, "2026-03-09T07:00:00+00:00", kTeacher);
        addIncident(f, "5c4f2a10-0000-4000-8000-0000000031a3", kAmahle, "2026-03-07T07:00:00+00:00", kNoProfile);
        f.server.clearRequests();
        const QList<Json> rows = history(*f.container, kAmahle);
        QCOMPARE(idsOf(rows), (QStringList{"5c4f2a10-0000-4000-8000-0000000031a2", "5c4f2a10-0000-4000-8000-0000000031a1",
                                           "5c4f2a10-0000-4000-8000-0000000031a3"}));
        QCOMPARE(str(rows[0]["reporter_name"]), QStringLiteral("Thandi Mokoena"));
        QCOMPARE(str(rows[1]["reporter_name"]), QStringLiteral("Thandi Mokoena"));
        QCOMPARE(str(rows[2]["reporter_name"]), QStringLiteral("Unknown"));
        const QStringList lookups = nameLookups(f);
        // Three rows with two distinct reporters make one query. The teacher reported twice but is
        // named in it once.
        QCOMPARE(lookups.size(), 1);
        QCOMPARE(lookups[0].count(kTeacher), 1);
        QCOMPARE(lookups[0].count(kNoProfile), 1);
        QCOMPARE(cachedIds(f, kAmahle).size(), 3);
    }

    void childWithoutIncidents() {
        SyncFixture f;
        f.server.clearRequests();
        QVERIFY(history(*f.container, kZara).isEmpty());
        // With no rows there are no reporters to name, so no lookup may be sent.
        QVERIFY(nameLookups(f).isEmpty());
        QVERIFY(cachedIds(f, kZara).isEmpty());
        auto vm = makeViewModel<ChildIncidentsViewModel>(*f.container);
        vm->setChildName(QStringLiteral("Zara"));
        vm->setChildId(kZara);
        // The view model loads asynchronously once it has the child's id; a count of 0 means "no
        // incidents" only after data has arrived.
        KESTRIN_TRY_VERIFY(vm->state()->hasData());
        QCOMPARE(vm->count(), 0);
        QCOMPARE(vm->title(), QStringLiteral("Zara — Incidents"));
        QCOMPARE(vm->emptyText(), QStringLiteral("Zara has no incident reports"));
    }

    // The copy is replaced whole on every online read, and a rewrite that
    // fails leaves the previous copy, never an empty one.
    void cacheReplacedWholeOrNotAtAll() {
        SyncFixture f;
        QCOMPARE(history(*f.container, kLiam).size(), 1);
        const QStringList before = cachedIds(f, kLiam);
        QCOMPARE(before.size(), 1);

        addIncident(f, "5c4f2a10-0000-4000-8000-0000000031b1", kLiam, "2026-03-09T07:00:00+00:00", kTeacher);
        // Refuses only the new incident's row, so the rewrite fails partway. The old copy can
        // survive that only if removing the old rows and inserting the new ones succeed or fail
        // together.
        await(f.db->execute(QStringLiteral("CREATE TRIGGER refuse_history BEFORE INSERT ON entity_cache "
                                           "WHEN NEW.row_id = '5c4f2a10-0000-4000-8000-0000000031b1' "
                                           "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
        QCOMPARE(history(*f.container, kLiam).size(), 2); // the backend's answer is shown
        QCOMPARE(cachedIds(f, kLiam), before);

        await(f.db->execute(QStringLiteral("DROP TRIGGER refuse_history")));
        // Removes Liam's seeded incident, the only row the copy still holds. A rewrite that merely
        // added rows would keep it, whereas the copy must now hold the newer incident alone.
        f.server.store().exec(QStringLiteral("DELETE FROM incidents WHERE id = ?"),
                              {QStringLiteral("5c4f2a10-0000-4000-8000-000000003101")});
        QCOMPARE(history(*f.container, kLiam).size(), 1);
        QCOMPARE(cachedIds(f, kLiam), QStringList{"5c4f2a10-0000-4000-8000-0000000031b1"});
    }

    // A report filed online and one filed with the stand-in unreachable are
    // both in the history, offline too; back online they arrive once each.
    void reportsOnlineAndOfflineInTheHistory() {
        SyncFixture f;
        ProviderContainer &c = *f.container;
        const QDateTime now = QDateTime::currentDateTime();
        // Two days ago, against ten minutes ago for the second report, so the second must come
        // first in each history below.
        const auto first = await(fileIncidentReport(&c, draftFor(kAmahle, now.addDays(-2))));
        QVERIFY(first);
        f.server.setUnreachable(true);
        const auto second = await(fileIncidentReport(&c, draftFor(kAmahle, now.addSecs(-600))));
        QVERIFY(second);

        // No history was read while online, so the first report can be listed here only if filing
        // it also left it on the device.
        const QList<Json> offline = history(c, kAmahle);
        QCOMPARE(idsOf(offline), (QStringList{*second, *first}));
        // The name comes from the backend's profiles, so a report made offline has none until an
        // online read looks it up, as the end of this test shows.
        QCOMPARE(incidentCardRow(offline[0]).reporterName, QStringLiteral("Unknown"));

        f.server.setUnreachable(false);
        f.server.clearRequests();
        auto worker = std::make_shared<SyncWorker>(f.db, f.outbox(), f.client.get(), f.monitor);
        await(worker->drain());
        // The second drain must find nothing left to send; a report sent again would add to the
        // POSTs compared next.
        await(worker->drain());
        // Only the second report is sent here, as the first reached the backend when it was filed.
        // Its incident goes before the two involved children, whose rows refer to it by
        // incident_id.
        QCOMPARE(f.restCalls().filter("POST"),
                 (QStringList{"POST incidents", "POST incident_children", "POST incident_children"}));
        for (const QString &id : {*first, *second}) {
            QCOMPARE(f.backendRows("incidents", "id = ?", {id}).size(), 1);
            QCOMPARE(f.backendRows("incident_children", "incident_id = ?", {id}).size(), 2);
        }
        const QList<Json> online = history(c, kAmahle);
        QCOMPARE(idsOf(online), (QStringList{*second, *first}));
        QCOMPARE(str(online[0]["reporter_name"]), QStringLiteral("Thandi Mokoena"));
    }
};

// No window is opened: QColor is a plain value type and the view model runs without a GUI
// application.
QTEST_GUILESS_MAIN(TestChildIncidents)
#include "tst_child_incidents.moc"
