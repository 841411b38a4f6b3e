// Queued writes belong to the user who made them: they replay only under that
// user's session. While another user (or nobody) is signed in they wait, are
// counted as waiting for their owner, and nothing of them reaches the backend;
// the owner's next sign-in replays them as that user's.
#include "sync_fixture.h"

#include "data/repositories/incidents_repository.h"
#include "test_waits.h"

#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

const QString kTeacherEmail = QStringLiteral("teacher@demo.kestrin.test");
const QString kHeadEmail = QStringLiteral("headmaster@demo.kestrin.test");
const QString kParentEmail = QStringLiteral("parent@demo.kestrin.test");
const QString kOtherHeadEmail = QStringLiteral("head@kingfisher.kestrin.test");
const QString kOtherSchool = QStringLiteral("7a1e0c55-0000-4000-8000-000000000001");

// A parent of the demo school, and the head of a second school.
void seedOtherUsers(standin::StandinServer &server) {
    auto &store = server.store();
    const QString parent = server.createUser(kParentEmail, server.demoPassword());
    store.exec("INSERT INTO user_profiles (id, full_name, email) VALUES (?, 'Nomsa Khumalo', ?)", {parent, kParentEmail});
    store.exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'parent')",
               {parent, QString::fromLatin1(standin::StandinServer::kDemoSchoolId)});
    const QString head = server.createUser(kOtherHeadEmail, server.demoPassword());
    store.exec("INSERT INTO schools (id, name) VALUES (?, 'Kingfisher Kindergarten')", {kOtherSchool});
    store.exec("INSERT INTO user_profiles (id, full_name, email) VALUES (?, 'Lindiwe Zulu', ?)", {head, kOtherHeadEmail});
    store.exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'headmaster')", {head, kOtherSchool});
}

Json incidentPayload(const QString &id, const QString &childId) {
    NewIncident i;
    i.childId = childId;
    i.schoolId = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
    i.classId = QString::fromLatin1(standin::StandinServer::kDemoClassId);
    i.severity = QStringLiteral("minor");
    i.occurredAt = QDateTime::currentDateTime().addSecs(-600);
    i.description = QStringLiteral("Tripped on the mat");
    i.actionTaken = QStringLiteral("Cold pack");
    i.reportedBy = QString::fromLatin1(standin::StandinServer::kDemoTeacherId);
    return IncidentsRepository::incidentRow(id, i);
}

// The settled value of a count provider (-1 while it has none).
int countOf(SyncFixture &f, const StreamProvider<int> &provider) {
    return f.container->read(provider).valueOr(-1);
}

void drainOnce(SyncFixture &f) {
    auto worker = f.container->read(syncWorkerProvider);
    QVERIFY(QTest::qWaitFor([&] { return !worker->isDraining(); }, kestrin::test::kPatienceMs));
    await(worker->drain());
}

int writesReaching(SyncFixture &f) {
    int n = 0;
    for (const QString &call : f.restCalls())
        if (call.startsWith(QLatin1String("POST incidents")) || call.startsWith(QLatin1String("POST daily_logs")))
            ++n;
    return n;
}

} // namespace

class TestOutboxOwners : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("QT_LOGGING_RULES", "kestrin.*.debug=false"); }

    void queuedWritesWaitForTheirOwner_data() {
        QTest::addColumn<QString>("nextUser"); // empty: nobody signs in
        QTest::newRow("another staff member of the school") << kHeadEmail;
        QTest::newRow("a head of another school") << kOtherHeadEmail;
        QTest::newRow("a parent") << kParentEmail;
        QTest::newRow("a user without a role") << QStringLiteral("waiting@demo.kestrin.test");
        QTest::newRow("nobody") << QString();
    }
    void queuedWritesWaitForTheirOwner() {
        QFETCH(QString, nextUser);
        SyncFixture f;
        seedOtherUsers(f.server);
        const QString teacher = QString::fromLatin1(standin::StandinServer::kDemoTeacherId);
        const QString child = demoChildId(f.server);
        const QString incidentId = uuid();

        // The teacher's writes, queued while the backend could not be reached.
        auto outbox = f.outbox();
        await(outbox->enqueue(QStringLiteral("incident"), QStringLiteral("insert"), incidentId,
                              incidentPayload(incidentId, child)));
        await(outbox->enqueue(QStringLiteral("daily_log"), QStringLiteral("upsert"), uuid(), markPayload(child)));
        for (const PendingOperation &op : f.operations())
            QCOMPARE(op.userId, std::optional<QString>(teacher));

        // The teacher signs out; someone else (or nobody) is signed in when the network is back.
        await(f.client->auth().signOut());
        if (!nextUser.isEmpty())
            f.signInAs(nextUser);
        f.server.clearRequests();
        drainOnce(f);
        drainOnce(f);

        QCOMPARE(writesReaching(f), 0);
        QCOMPARE(f.backendRows("incidents", "id = ?", {incidentId}).size(), 0);
        const auto waiting = f.operations();
        QCOMPARE(waiting.size(), size_t(2));
        for (const PendingOperation &op : waiting) {
            QCOMPARE(op.attemptCount, qint64(0));
            QVERIFY(!op.lastError);
        }
        KESTRIN_TRY_COMPARE(countOf(f, outboxAwaitingOwnerCountProvider), 2);
        KESTRIN_TRY_COMPARE(countOf(f, outboxPendingCountProvider), 0);

        // Signing in as the teacher replays them, as the teacher's.
        f.signInAs(kTeacherEmail);
        KESTRIN_TRY_VERIFY(f.operations().empty());
        const auto stored = f.backendRows("incidents", "id = ?", {incidentId});
        QCOMPARE(stored.size(), 1);
        QCOMPARE(QString::fromStdString(stored.front()["reported_by"].get<std::string>()), teacher);
        QCOMPARE(f.backendRows("daily_logs", "child_id = ? AND log_date = ?",
                               {child, QDate::currentDate().toString(Qt::ISODate)})
                     .size(),
                 1);
        KESTRIN_TRY_COMPARE(countOf(f, outboxAwaitingOwnerCountProvider), 0);
        KESTRIN_TRY_COMPARE(countOf(f, outboxPendingCountProvider), 0);
    }

    // The user changes while a replay is on its way, and its answer is a 401:
    // the retry is not sent with the next user's session (the write would be
    // theirs); the operation waits for its owner and then replays as theirs.
    void aReplayInFlightWhenTheUserChangesWaitsForItsOwner() {
        SyncFixture f;
        const QString teacher = QString::fromLatin1(standin::StandinServer::kDemoTeacherId);
        const QString child = demoChildId(f.server);
        const QString incidentId = uuid();
        auto outbox = f.outbox();
        await(outbox->enqueue(QStringLiteral("incident"), QStringLiteral("insert"), incidentId,
                              incidentPayload(incidentId, child)));

        standin::Fault late401;
        late401.status = 401;
        late401.body = R"({"code":"PGRST301","message":"JWT expired"})";
        late401.delayMs = 1500;
        late401.times = 1;
        f.server.injectFault("POST", QStringLiteral("/rest/v1/incidents"), late401);
        auto worker = f.container->read(syncWorkerProvider); // drains at once
        KESTRIN_TRY_COMPARE(writesReaching(f), 1);

        // Meanwhile the teacher signs out and the headmaster signs in.
        f.signInAs(kHeadEmail);
        KESTRIN_TRY_VERIFY(!worker->isDraining());
        drainOnce(f); // the headmaster's own drain finds nothing of theirs

        QCOMPARE(writesReaching(f), 0);
        QCOMPARE(f.backendRows("incidents", "id = ?", {incidentId}).size(), 0);
        QCOMPARE(f.backendRows("audit_log", "record_id = ?", {incidentId}).size(), 0);
        const auto waiting = f.operations();
        QCOMPARE(waiting.size(), size_t(1));
        QCOMPARE(waiting.front().attemptCount, qint64(0));
        QCOMPARE(waiting.front().userId, std::optional<QString>(teacher));

        // The teacher's next sign-in replays it as the teacher's.
        f.signInAs(kTeacherEmail);
        KESTRIN_TRY_VERIFY(f.operations().empty());
        const auto stored = f.backendRows("incidents", "id = ?", {incidentId});
        QCOMPARE(stored.size(), 1);
        QCOMPARE(QString::fromStdString(stored.front()["reported_by"].get<std::string>()), teacher);
        const auto audit = f.backendRows("audit_log", "record_id = ? AND action = 'INSERT'", {incidentId});
        QCOMPARE(audit.size(), 1);
        QCOMPARE(QString::fromStdString(audit.front()["user_id"].get<std::string>()), teacher);
    }

    // A later write of another user to the same care log waits behind the
    // first user's, so that the log's writes reach the backend in order.
    void anotherUsersLaterWriteToTheSameLogWaitsBehind() {
        SyncFixture f;
        const QString child = demoChildId(f.server);
        const QString logId = uuid();
        Json first = markPayload(child);
        first["arrival_mood"] = "sad";
        await(f.outbox()->enqueue(QStringLiteral("daily_log"), QStringLiteral("upsert"), logId, first));

        f.signInAs(kHeadEmail);
        Json second = markPayload(child);
        second["arrival_mood"] = "happy";
        await(f.outbox()->enqueue(QStringLiteral("daily_log"), QStringLiteral("upsert"), logId, second));
        drainOnce(f);
        QCOMPARE(writesReaching(f), 0); // the headmaster's change waits for the teacher's
        KESTRIN_TRY_COMPARE(countOf(f, outboxPendingCountProvider), 1);
        KESTRIN_TRY_COMPARE(countOf(f, outboxAwaitingOwnerCountProvider), 1);

        f.signInAs(kTeacherEmail); // the teacher's change goes; the headmaster's waits for them
        KESTRIN_TRY_VERIFY(f.operations().size() == 1);
        QCOMPARE(f.operations().front().userId,
                 std::optional<QString>(QString::fromLatin1(standin::StandinServer::kDemoHeadmasterId)));
        f.signInAs(kHeadEmail);
        KESTRIN_TRY_VERIFY(f.operations().empty());
        const auto logs = f.backendRows("daily_logs", "child_id = ? AND log_date = ?",
                                        {child, QDate::currentDate().toString(Qt::ISODate)});
        QCOMPARE(logs.size(), 1);
        QCOMPARE(logs.front()["arrival_mood"].get<std::string>(), std::string("happy")); // the later one wins
    }

    // Nobody could ever replay a write queued without a signed-in user.
    void queueingWithoutAUserFails() {
        SyncFixture f;
        await(f.client->auth().signOut());
        QVERIFY_THROWS_EXCEPTION(NoOwnerError, await(f.outbox()->enqueue(QStringLiteral("daily_log"),
                                                                         QStringLiteral("upsert"), uuid(),
                                                                         markPayload(demoChildId(f.server)))));
        QVERIFY(f.operations().empty());
    }
};

QTEST_MAIN(TestOutboxOwners)
#include "tst_outbox_owners.moc"
