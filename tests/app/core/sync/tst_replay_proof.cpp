// A replay counts as done only when the answer names the row it wrote. A
// captive portal (or anything else) answering 2xx with some other JSON
// leaves the outbox as it was, uncounted; once the backend answers, every
// operation arrives once.
#include "sync_fixture.h"

#include "data/repositories/incidents_repository.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;
using standin::Fault;

namespace {

// Builds the row through the repository's own incidentRow, so the queued payload has the same
// columns as an incident the app itself reports.
Json incidentPayload(const QString &id, const QString &childId) {
    NewIncident i;
    i.childId = childId;
    i.schoolId = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
    i.classId = QString::fromLatin1(standin::StandinServer::kDemoClassId);
    i.severity = QStringLiteral("minor");
    i.occurredAt = QDateTime::currentDateTime().addSecs(-300);
    i.description = QStringLiteral("Bumped a knee on the slide");
    i.actionTaken = QStringLiteral("Cold pack");
    i.reportedBy = QString::fromLatin1(standin::StandinServer::kDemoTeacherId);
    return IncidentsRepository::incidentRow(id, i);
}

} // namespace

class TestReplayProof : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("QT_LOGGING_RULES", "kestrin.*.debug=false"); }

    // Each row asks whether an answer proves a write to r1. The two lists holding r1 differ on
    // purpose: [{"id":"r1"}] proves it, while r1 next to r2 does not, so finding the id somewhere
    // in the list is not enough.
    void answersThatProveTheRow_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("emptyListProves");
        QTest::addColumn<bool>("proves");
        QTest::newRow("the row in a list") << QByteArray(R"([{"id":"r1"}])") << false << true;
        QTest::newRow("the row alone") << QByteArray(R"({"id":"r1","x":1})") << false << true;
        QTest::newRow("empty object") << QByteArray("{}") << false << false;
        QTest::newRow("empty list") << QByteArray("[]") << false << false;
        // The same [] as in the row above, with the flag turned on: for a removal, an empty list
        // says that no such row is left, which is what was wanted.
        QTest::newRow("empty list of a delete") << QByteArray("[]") << true << true;
        QTest::newRow("another row") << QByteArray(R"([{"id":"r2"}])") << false << false;
        QTest::newRow("another row beside it") << QByteArray(R"([{"id":"r1"},{"id":"r2"}])") << false << false;
        // The id has to be a JSON string; a number is turned down without an exception, as are
        // null and a bare text below.
        QTest::newRow("id as a number") << QByteArray(R"([{"id":1}])") << false << false;
        QTest::newRow("null") << QByteArray("null") << false << false;
        QTest::newRow("a text") << QByteArray(R"("r1")") << false << false;
    }
    void answersThatProveTheRow() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, emptyListProves);
        QTEST(answerProvesRow(Json::parse(answer.toStdString()), QStringLiteral("r1"), emptyListProves), "proves");
    }

    // Whatever a portal answers with a 2xx, nothing leaves the outbox.
    void aPortalsAnswerDuringADrainLeavesTheOutbox_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("200 {}") << 200 << QByteArray("{}");
        QTest::newRow("200 []") << 200 << QByteArray("[]");
        QTest::newRow("201 another row") << 201 << QByteArray(R"([{"id":"00000000-0000-4000-8000-000000000000"}])");
        QTest::newRow("204 empty") << 204 << QByteArray();
    }
    void aPortalsAnswerDuringADrainLeavesTheOutbox() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        SyncFixture f;
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString incident = uuid(), nap = uuid(), nappy = uuid();
        // A nappy change on the backend whose removal waits in the outbox.
        f.server.store().insertRow(QStringLiteral("nappy_entries"), nappyPayload(nappy, child, logId));
        // The incident insert is queued first, so the 200 [] case meets an insert at the head, for
        // which an empty list proves nothing, and not the nappy delete further back.
        auto outbox = f.outbox();
        await(outbox->enqueue("incident", "insert", incident, incidentPayload(incident, child)));
        await(outbox->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, logId)));
        await(outbox->enqueue("nappy_entry", "delete", nappy));
        await(outbox->enqueue("daily_log", "upsert", logId, markPayload(child)));
        const auto before = f.operations();

        // No times is given and the path is the prefix of all tables, so the same answer meets the
        // replays of every drain until clearFaults.
        f.server.injectFault("", "/rest/v1/", Fault{.status = status, .body = body});
        auto worker = std::make_shared<SyncWorker>(f.db, outbox, f.client.get(), f.monitor);
        // One drain more than it takes to dead-letter an operation. If these answers were counted
        // as refusals, the head would be dead-lettered by now and the attempt counts below would
        // not be 0.
        for (int i = 0; i < OutboxService::kMaxAttempts + 1; ++i)
            await(worker->drain());

        const auto after = f.operations();
        QCOMPARE(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            QCOMPARE(after[i].id, before[i].id);
            QCOMPARE(after[i].attemptCount, qint64(0));
            QVERIFY(!after[i].deadLettered);
        }
        // The head was tried, so it carries an error text although its attempt count stayed at 0.
        QVERIFY(after.front().lastError && !after.front().lastError->isEmpty());

        // One drain now carries all four operations in their order. The nappy row inserted above
        // must be gone, which shows that its delete really reached the backend.
        f.server.clearFaults();
        await(worker->drain());
        QVERIFY(f.operations().empty());
        QCOMPARE(f.backendRows("incidents", "id = ?", {incident}).size(), 1);
        QCOMPARE(f.backendRows("sleep_entries", "id = ?", {nap}).size(), 1);
        QCOMPARE(f.backendRows("nappy_entries", "id = ?", {nappy}).size(), 0);
    }
};

QTEST_MAIN(TestReplayProof)
#include "tst_replay_proof.moc"
