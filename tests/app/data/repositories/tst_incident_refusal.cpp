// An incident report the backend refuses with its own answer (rights, a
// constraint, validation) is not kept as saved: the caller gets the error and
// neither the local copies nor the queue hold it. One that cannot reach the
// backend is kept and queued, with its involved child.
#include "data_fixture.h"

#include "core/backend/backend_client_provider.h"
#include "core/sync/outbox_service.h"
#include "data/repositories/incidents_repository.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;
using standin::Fault;

namespace {

// One entry in involved, a child other than childId, is what turns an unreachable backend into two
// queued operations instead of one. Call it again wherever the same values are needed, as for
// childId in the cache lookup.
NewIncident report() {
    NewIncident i;
    i.childId = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");
    i.schoolId = QString::fromLatin1(DataFixture::kSchool);
    i.classId = QString::fromLatin1(DataFixture::kButterflies);
    i.severity = QStringLiteral("minor");
    i.occurredAt = QDateTime(QDate(2025, 3, 4), QTime(10, 15));
    i.description = QStringLiteral("Scraped a knee");
    i.actionTaken = QStringLiteral("Cleaned and plastered");
    i.reportedBy = QString::fromLatin1(DataFixture::kTeacher);
    i.involved << NewIncidentChild{QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3"), std::nullopt};
    return i;
}

} // namespace

class TestIncidentRefusal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("QT_LOGGING_RULES", "kestrin.*.debug=false"); }

    // The refused column says which outcome the row expects. The 403, 409 and 400 answers carry an
    // error code of the backend's own and count as a refusal. The 503 has only a message, and the
    // 200 has a body with none of an incident's fields, so a success status alone does not make
    // the report saved.
    void refusedOrUnreached_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refused");
        QTest::newRow("rights") << 403 << QByteArray(R"({"code":"42501","message":"new row violates row-level security policy"})")
                                << true;
        QTest::newRow("constraint") << 409 << QByteArray(R"({"code":"23503","message":"violates foreign key constraint"})")
                                    << true;
        QTest::newRow("validation") << 400 << QByteArray(R"({"code":"22007","message":"invalid input syntax"})") << true;
        QTest::newRow("server failure") << 503 << QByteArray(R"({"message":"busy"})") << false;
        QTest::newRow("a portal's page") << 200 << QByteArray("{}") << false;
    }
    void refusedOrUnreached() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, refused);
        DataFixture f(DemoUser::Teacher);
        auto outbox = std::make_shared<OutboxService>(f.db, nullptr, sessionUserOf(f.client.get()));
        auto cache = std::make_shared<EntityCacheService>(f.db, EntityCacheService::Clock{}, sessionUserOf(f.client.get()));
        IncidentsRepository repo(*f.client, f.db, outbox, cache);
        f.server.injectFault("POST", "/rest/v1/incidents", Fault{.status = status, .body = body});

        // Stays empty when createIncident throws. Only PostgrestException is swallowed below, so
        // another kind of exception still fails the test.
        std::optional<Incident> saved;
        try {
            saved = run(repo.createIncident(report()));
        } catch (const PostgrestException &) {
        }
        // Three places are read after the call has settled: the incident table, the queue of
        // pending operations and the entity cache's list for the child. A refusal has to leave all
        // of them empty, not just the first.
        const auto local = run(f.db->select(f.db->incidentsCache()));
        const auto queued = run(f.db->select(f.db->pendingOperations()));
        const auto listed = run(cache->list(IncidentsRepository::childKind(report().childId)));
        if (refused) {
            QVERIFY(!saved); // the user is shown the error
            QVERIFY(local.empty());
            QVERIFY(queued.empty());
            QVERIFY(listed.empty());
        } else {
            QVERIFY(saved);
            QCOMPARE(local.size(), size_t(1));
            QCOMPARE(queued.size(), size_t(2)); // the incident and its involved child
            // The order matters as well as the count: an incident_children row names its incident
            // by incident_id, so the incident has to go out first.
            QCOMPARE(queued[0].entity, QStringLiteral("incident"));
            QCOMPARE(queued[1].entity, QStringLiteral("incident_child"));
            QCOMPARE(listed.size(), size_t(1));
        }
        QCOMPARE(f.count("SELECT count(*) AS n FROM incidents WHERE description = 'Scraped a knee'"), 0);
    }

    // The counterpart without a fault. No id generator is passed to the repository here, so the
    // rows are looked up by the id that createIncident returns.
    void savedOnlineLeavesNothingQueued() {
        DataFixture f(DemoUser::Teacher);
        auto outbox = std::make_shared<OutboxService>(f.db, nullptr, sessionUserOf(f.client.get()));
        auto cache = std::make_shared<EntityCacheService>(f.db, EntityCacheService::Clock{}, sessionUserOf(f.client.get()));
        IncidentsRepository repo(*f.client, f.db, outbox, cache);
        const Incident saved = run(repo.createIncident(report()));
        QVERIFY(run(f.db->select(f.db->pendingOperations())).empty());
        QCOMPARE(f.count("SELECT count(*) AS n FROM incidents WHERE id = ?", {saved.id}), 1);
        // The involved child must have reached the backend too; an empty queue alone would not
        // show that it was written.
        QCOMPARE(f.count("SELECT count(*) AS n FROM incident_children WHERE incident_id = ?", {saved.id}), 1);
    }
};

QTEST_GUILESS_MAIN(TestIncidentRefusal)
#include "tst_incident_refusal.moc"
