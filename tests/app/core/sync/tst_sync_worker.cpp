/*
 * Puts operations on the outbox, lets a SyncWorker replay them against a test server that can be
 * told to fail, and compares what is left in the queue, what the backend stored and what was
 * logged. Replay goes from the head of the queue, and a failing head ends the drain. A refusal by
 * the backend raises the head's attempt count, and the fifth one dead-letters it; an answer that
 * shows the backend was not reached leaves the count alone. Most tests await drain() themselves.
 * The others start the worker and trigger it by a reachability report, a sign-in or an answered
 * request.
 */
#include "core/sync/outbox_service.h"
#include "core/sync/sync_worker.h"

#include "log_capture.h"
#include "sync_fixture.h"
#include "test_waits.h"

#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;
using standin::Fault;
using standin::StandinServer;
using K = NetworkKind;

namespace {
const QString kSchool = QString::fromLatin1(StandinServer::kDemoSchoolId);
const QString kClass = QString::fromLatin1(StandinServer::kDemoClassId);
// A fixed id for a log made offline. The backend gives the log an id of its own, and the test that
// uses this one checks that the two differ and that the entries follow the backend's.
const QString kLocalLog = QStringLiteral("0b6a3f8e-1111-4c2d-9e00-00000000aa01");

// The worker shares the fixture's database, client and monitor but is not started: tests that need
// its triggers call start(), the others drive drain() by hand.
std::shared_ptr<SyncWorker> makeWorker(SyncFixture &f) {
    return std::make_shared<SyncWorker>(f.db, f.outbox(), f.client.get(), f.monitor);
}

// The faults a school network puts between the app and the backend.
Fault networkFault(const QString &name) {
    // A success status alone must not count as done: this is a 200 whose body is a web page and
    // not the written row.
    if (name == "HTML 200")
        return Fault{.status = 200, .body = "<html><body>Accept the terms to use the Wi-Fi</body></html>",
                     .contentType = "text/html"};
    if (name == "302")
        return Fault{.status = 302, .body = "<html><body>Moved</body></html>", .contentType = "text/html",
                     .headers = {{"Location", "http://portal.example.test/login"}}};
    // The same status as a refusal by the backend, but with a page as its body. The body is what
    // tells the two apart: compare the JSON 403 in fifthRefusalDeadLettersAndUnblocks, which is
    // counted.
    if (name == "403 page")
        return Fault{.status = 403, .body = "<html><body>Access denied by the proxy</body></html>",
                     .contentType = "text/html"};
    // The one fault here that a session can mend, by refreshing the token; without a session the
    // operation has to wait.
    if (name == "401 JWT expired")
        return Fault{.status = 401, .body = R"({"code":"PGRST303","details":null,"hint":null,"message":"JWT expired"})"};
    if (name == "truncated JSON")
        return Fault{.status = 201, .malformedJson = true};
    if (name == "503")
        return Fault{.status = 503, .body = R"({"message":"busy"})"};
    if (name == "no answer")
        return Fault{.dropConnection = true};
    // Ends the run on a misspelt name, so that no test goes on with a default Fault and passes
    // without the failure it is named for.
    qFatal("unknown fault");
}

// Each name must match a branch of networkFault exactly. Two tests make their rows from this list,
// so a fault added here and there is tried both without a sign-in and with one.
const QStringList kNetworkFaults = {"HTML 200", "302", "403 page", "401 JWT expired", "truncated JSON", "503",
                                    "no answer"};

// Gives the client a session with a token that can be refreshed. Called while a started worker is
// running, it is also the event that sets off a drain.
void signInTeacher(SyncFixture &f) {
    await(f.client->auth().signInWithPassword(QStringLiteral("teacher@demo.kestrin.test"), f.server.demoPassword()));
}

// Counts in the database directly, leaving out dead letters, so the result is exact at once and
// needs no waiting as the count provider does. With one dead letter and one waiting operation it
// gives 1, while f.operations() holds 2.
int pendingCount(SyncFixture &f) {
    const auto &ops = f.db->pendingOperations();
    return int(await(f.db->count(ops, ops.deadLettered.equals(false))));
}
} // namespace

// Every test builds its own SyncFixture and so begins with an empty queue. The log lines that are
// compared with opId=1 depend on that: the first operation queued in a test gets id 1.
class TestSyncWorker : public QObject {
    Q_OBJECT

private slots:
    // With nothing queued, a drain must finish without sending a request and must leave the
    // draining flag cleared.
    void emptyOutboxEndsAtOnce() {
        SyncFixture f;
        auto worker = makeWorker(f);
        await(worker->drain());
        QVERIFY(f.restCalls().isEmpty());
        QCOMPARE(pendingCount(f), 0);
        QVERIFY(!worker->isDraining());
    }

    void secondOfThreeFailsAndBlocksTheThird() {
        SyncFixture f;
        const QString child = demoChildId(f.server);
        const QString log = backendLog(f, child);
        const QString nap1 = uuid(), nappy = uuid(), nap2 = uuid();
        auto outbox = f.outbox();
        await(outbox->enqueue("sleep_entry", "insert", nap1, napPayload(nap1, child, log)));
        await(outbox->enqueue("nappy_entry", "insert", nappy, nappyPayload(nappy, child, log)));
        await(outbox->enqueue("sleep_entry", "insert", nap2, napPayload(nap2, child, log)));
        // Only the nappy table fails. The second nap would be accepted if it were sent, so its
        // staying in the queue below is due to the order alone.
        f.server.injectFault("POST", "/rest/v1/nappy_entries",
                             Fault{.status = 400, .body = R"({"code":"22P02","message":"invalid input","details":null,"hint":null})"});
        QCOMPARE(pendingCount(f), 3);

        auto worker = makeWorker(f);
        await(worker->drain());

        const auto ops = f.operations();
        // The first nap has left the queue. The nappy was refused once and keeps the reason and
        // the time of the attempt; the second nap has no attempt and no error, because the drain
        // stopped before it.
        QCOMPARE(ops.size(), size_t(2));
        QCOMPARE(ops[0].rowId, nappy);
        QCOMPARE(ops[0].attemptCount, 1);
        QCOMPARE(*ops[0].lastError, "invalid input");
        QVERIFY(ops[0].lastAttemptAt);
        QCOMPARE(ops[1].rowId, nap2);
        QCOMPARE(ops[1].attemptCount, 0);
        QVERIFY(!ops[1].lastError);
        QCOMPARE(pendingCount(f), 2);
        QCOMPARE(f.backendRows("sleep_entries", "daily_log_id = ?", {log}).size(), 1);
    }

    void fifthRefusalDeadLettersAndUnblocks() {
        SyncFixture f;
        LogCapture log;
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString bad = uuid(), good = uuid();
        auto outbox = f.outbox();
        await(outbox->enqueue("nappy_entry", "insert", bad, nappyPayload(bad, child, logId)));
        await(outbox->enqueue("sleep_entry", "insert", good, napPayload(good, child, logId)));
        // A 403 with the backend's JSON body is a refusal and counts as an attempt, unlike a
        // proxy's 403 page.
        f.server.injectFault("POST", "/rest/v1/nappy_entries",
                             Fault{.status = 403, .body = R"({"code":"42501","message":"permission denied","details":null,"hint":null})"});
        auto worker = makeWorker(f);
        // After drain 1, 2, 3 and 4 the count is 1, 2, 3 and 4: one attempt for each drain, since
        // a drain stops at the refusal and does not try again. Until the limit is reached the
        // operation still counts as pending and blocks the nap behind it.
        for (int drain = 1; drain <= 4; ++drain) {
            await(worker->drain());
            QCOMPARE(f.operations().at(0).attemptCount, drain);
            QVERIFY(!f.operations().at(0).deadLettered);
            QCOMPARE(pendingCount(f), 2);
        }
        // Reaching five attempts moves the bad operation out of the pending count, from 2 to 1,
        // but this drain still ends there. The nap is not sent before the next drain.
        await(worker->drain()); // the fifth refusal
        auto ops = f.operations();
        QCOMPARE(ops.at(0).attemptCount, 5);
        QVERIFY(ops.at(0).deadLettered);
        QCOMPARE(pendingCount(f), 1);
        QVERIFY(f.backendRows("sleep_entries", "daily_log_id = ?", {logId}).isEmpty());

        await(worker->drain()); // replays what stood behind it
        ops = f.operations();
        QCOMPARE(ops.size(), size_t(1));
        QCOMPARE(ops.at(0).rowId, bad);
        QCOMPARE(pendingCount(f), 0);
        QCOMPARE(f.backendRows("sleep_entries", "daily_log_id = ?", {logId}).size(), 1);
        // The good operation was queued right after the bad one, so its id is one higher than that
        // of the dead letter still in the queue.
        QVERIFY(log.contains(QStringLiteral("[Sync] sleep_entries insert ok (opId=%1)").arg(ops.at(0).id + 1)));
    }

    void pottyUpdateReplaysAsAnUpdateById() {
        SyncFixture f;
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString potty = uuid();
        Json row = Json::object();
        row["id"] = potty.toStdString();
        row["child_id"] = child.toStdString();
        row["daily_log_id"] = logId.toStdString();
        row["entry_time"] = "2025-03-04T10:00:00";
        row["potty_type"] = "wee";
        // The row goes straight into the backend's store, without a request, so restCalls() below
        // holds the PATCH alone. It has to exist: an update by id that finds no row would bring
        // back no row as proof.
        f.server.store().insertRow("potty_entries", row);
        Json change = Json::object();
        change["potty_type"] = "dry";
        change["notes"] = "after nap";
        // The payload holds just the changed columns; which row they belong to is told by the
        // operation's row id, which ends up in the query as id=eq.
        await(f.outbox()->enqueue("potty_entry", "update", potty, change));
        LogCapture log;
        await(makeWorker(f)->drain());
        QCOMPARE(f.restCalls(), QStringList{"PATCH potty_entries"});
        const auto req = f.server.requests().last();
        QCOMPARE(req.query, QStringLiteral("select=id&id=eq.%1").arg(potty)); // the changed row is asked back
        const auto stored = f.backendRows("potty_entries", "id = ?", {potty});
        QVERIFY(stored.at(0)["potty_type"] == "dry");
        QVERIFY(stored.at(0)["notes"] == "after nap");
        QVERIFY(f.operations().empty());
        QVERIFY(log.contains(QStringLiteral("[Sync] potty_entries update ok (opId=1)")));
    }

    // Operations that cannot be dispatched count as refusals.
    void refusedDispatch_data() {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("payload"); // empty: none
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("error");
        QTest::newRow("daily_log insert") << "daily_log" << "insert" << R"({"child_id":"x"})"
                                          << "[Sync] unsupported daily_log op: insert" << "dispatch returned false";
        QTest::newRow("incident delete") << "incident" << "delete" << ""
                                         << "[Sync] unsupported incident op: delete" << "dispatch returned false";
        QTest::newRow("milk upsert") << "milk_entry" << "upsert" << "{}"
                                     << "[Sync] unsupported milk_entries op: upsert" << "dispatch returned false";
        QTest::newRow("unknown entity") << "photo" << "insert" << "{}" << "[Sync] unknown entity: photo"
                                        << "dispatch returned false";
        // The parser's wording is not fixed here: the log line is given up to the point where the
        // error text begins, and an empty error column means that any text but an empty one will
        // do.
        QTest::newRow("payload not JSON") << "sleep_entry" << "insert" << "{not json"
                                          << "[Sync] dispatch exception for op 1: " << "";
        QTest::newRow("payload a list") << "sleep_entry" << "insert" << "[1,2]"
                                        << "[Sync] dispatch exception for op 1: payload is not a JSON object"
                                        << "payload is not a JSON object";
    }
    void refusedDispatch() {
        QFETCH(QString, entity);
        QFETCH(QString, operation);
        QFETCH(QString, payload);
        QFETCH(QString, logLine);
        QFETCH(QString, error);
        SyncFixture f;
        // Written directly so that any text can stand in the payload.
        const auto &ops = f.db->pendingOperations();
        PendingOperationsCompanion rest;
        // An empty column leaves the payload unset, which is different from storing an empty text;
        // the incident delete is queued without one.
        if (!payload.isEmpty())
            rest.payloadJson = payload;
        await(f.db->insert(ops, PendingOperationsCompanion::insert(entity, operation, uuid(), rest)));
        LogCapture log;
        await(makeWorker(f)->drain());
        // The worker turns these down before anything is sent, and still counts an attempt. An
        // operation that can never be dispatched therefore gets dead-lettered in the end and does
        // not block the queue for good.
        QVERIFY(f.restCalls().isEmpty());
        const auto op = f.operations().at(0);
        QCOMPARE(op.attemptCount, 1);
        if (!error.isEmpty())
            QCOMPARE(*op.lastError, error);
        else
            QVERIFY(!op.lastError->isEmpty());
        QVERIFY2(!log.startingWith(logLine).isEmpty(), qPrintable(log.lines().join('\n')));
    }

    void tapWhileDrainingChangesNothing() {
        SyncFixture f;
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString nap = uuid();
        await(f.outbox()->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, logId)));
        // Slows the one answer down without making it fail, which leaves 300 ms in which the
        // second drain() meets a running one.
        f.server.injectFault("POST", "/rest/v1/sleep_entries", Fault{.delayMs = 300, .times = 1});
        auto worker = makeWorker(f);
        bool firstDone = false;
        whenDone<void>(worker->drain(), [&] { firstDone = true; }, [](std::exception_ptr) {});
        // Waits until the request has reached the server, so that the first drain is certainly in
        // the middle of a replay when the second is asked for.
        KESTRIN_TRY_COMPARE(f.restCalls().size(), 1);
        QVERIFY(worker->isDraining());
        bool tapDone = false;
        // No turn of the event loop lies between this call and the check, so the second drain()
        // has to come back already finished. Had it waited for the first, tapDone would still be
        // false.
        whenDone<void>(worker->drain(), [&] { tapDone = true; }, [](std::exception_ptr) {});
        QVERIFY(tapDone); // returned at once
        KESTRIN_TRY_VERIFY(firstDone);
        // Still one request after both drains: the second neither sent the nap again nor queued
        // another round.
        QCOMPARE(f.restCalls().size(), 1);
        QVERIFY(f.operations().empty());
        QVERIFY(!worker->isDraining());
    }

    // The network comes back while a drain that began without it is still
    // waiting for its answer: once that drain fails, the queue is replayed
    // again rather than left until the next write or restart.
    void networkBackDuringAFailingDrainDrainsAgain() {
        SyncFixture f({K::none});
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString nap = uuid();
        await(f.outbox()->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, logId)));
        // The answer is held back until the test releases it, and just for the first request, so
        // the replay that follows meets a working backend.
        f.server.injectFault("POST", "/rest/v1/sleep_entries", Fault{.times = 1, .holdAnswer = true});
        auto worker = makeWorker(f);
        // start() drains at once even though the monitor reports no network: the held request
        // below comes from this drain, as nothing else has asked for one.
        worker->start();
        KESTRIN_TRY_COMPARE(f.server.heldAnswerCount(), 1);
        QVERIFY(worker->isDraining());
        LogCapture log;
        // The report arrives while the drain is still waiting for its answer, so it cannot start a
        // second one there and then. It has to be remembered until the first has failed, or the
        // nap would stay queued.
        f.monitor->push({K::wifi});
        QVERIFY(log.contains("[Sync] connectivity restored — draining"));
        // The held request fails as a backend still away answers.
        f.server.releaseHeldAnswers(Fault{.status = 503, .body = R"({"message":"busy"})"});
        KESTRIN_TRY_VERIFY(f.operations().empty());
        QCOMPARE(f.backendRows("sleep_entries", "id = ?", {nap}).size(), 1);
        // The queue can be empty a moment before the drain clears its flag, so the end of the
        // drain is awaited on its own before the worker is stopped.
        KESTRIN_TRY_VERIFY(!worker->isDraining());
        worker->stop();
    }

    // The network never went away (reachability reports nothing new) but the
    // backend did: a drain stops at a replay that found no backend; the next
    // request the backend answers (a screen's read) starts the replay, with
    // no timer and no tap. A drain that stopped at a refusal is not restarted
    // by an answer.
    void aBackendAnswerAfterAnUnreachedDrainStartsTheReplay() {
        SyncFixture f({K::wifi});
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString nap = uuid();
        await(f.outbox()->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, logId)));
        // The monitor keeps reporting wifi throughout and pushes nothing, so the replay further
        // down cannot come from a reachability report.
        f.server.setUnreachable(true);
        auto worker = makeWorker(f);
        worker->start();
        // The error text shows that a replay was tried and failed. Waiting for the draining flag
        // alone could pass before the first drain had begun.
        KESTRIN_TRY_VERIFY(!f.operations().empty() && f.operations().front().lastError.has_value());
        KESTRIN_TRY_VERIFY(!worker->isDraining());
        QCOMPARE(f.operations().size(), size_t(1));
        f.server.setUnreachable(false);
        // Capturing starts after the failed drain, so the line looked for can come only from the
        // read that follows.
        LogCapture log;
        // Any read the app makes.
        await(f.client->from(QStringLiteral("classes")).select(QStringLiteral("id")).execute());
        QVERIFY(log.contains("[Sync] the backend answered — draining"));
        KESTRIN_TRY_VERIFY(f.operations().empty());
        QCOMPARE(f.backendRows("sleep_entries", "id = ?", {nap}).size(), 1);
        // Nothing waits now: further answers start nothing.
        LogCapture quiet;
        await(f.client->from(QStringLiteral("classes")).select(QStringLiteral("id")).execute());
        QVERIFY(!quiet.contains("[Sync] the backend answered — draining"));
        worker->stop();
    }

    // A report starts a drain when wifi, mobile or ethernet is among its kinds. A VPN alone says
    // nothing of a network beneath it, so {vpn} starts none while {wifi, vpn} does.
    void connectivityReportsStartADrain_data() {
        QTest::addColumn<NetworkKinds>("report");
        QTest::addColumn<bool>("drains");
        QTest::newRow("vpn only") << NetworkKinds{K::vpn} << false;
        QTest::newRow("bluetooth") << NetworkKinds{K::bluetooth} << false;
        QTest::newRow("satellite") << NetworkKinds{K::satellite} << false;
        QTest::newRow("other") << NetworkKinds{K::other} << false;
        QTest::newRow("wifi and vpn") << NetworkKinds{K::wifi, K::vpn} << true;
        QTest::newRow("mobile") << NetworkKinds{K::mobile} << true;
        QTest::newRow("ethernet") << NetworkKinds{K::ethernet} << true;
    }
    void connectivityReportsStartADrain() {
        QFETCH(NetworkKinds, report);
        QFETCH(bool, drains);
        SyncFixture f({K::none});
        auto worker = makeWorker(f);
        // Sets the state to no network before the worker listens, so that the report under test is
        // a change from offline.
        f.monitor->push({K::none});
        worker->start();
        // The drain that start() makes has to be over before the nap is queued; otherwise it could
        // carry the nap itself and the report would seem to have done it.
        KESTRIN_TRY_VERIFY(!worker->isDraining()); // the first drain (empty outbox)
        QTest::qWait(20);
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString nap = uuid();
        await(f.outbox()->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, logId)));
        LogCapture log;
        f.monitor->push(report);
        if (drains) {
            QVERIFY(log.contains("[Sync] connectivity restored — draining"));
            KESTRIN_TRY_VERIFY(f.operations().empty());
        } else {
            // That nothing happens cannot be awaited, so the test gives a wrongly started drain
            // 100 ms to show itself in the log or the queue.
            QTest::qWait(100);
            QVERIFY(log.startingWith("[Sync]").isEmpty());
            QCOMPARE(f.operations().size(), size_t(1));
        }
        worker->stop();
    }

    void escapedDatabaseErrorLogsTheCrashAndClearsTheFlag() {
        SyncFixture f;
        auto worker = makeWorker(f);
        // With the database closed, the drain fails outside any single replay, where there is no
        // operation to write the error to. The awaited drain must still end normally, as await
        // would pass an exception on.
        await(f.db->close());
        LogCapture log;
        await(worker->drain());
        const QStringList crashed = log.startingWith("[Sync] drain crashed: ");
        QCOMPARE(crashed.size(), 1);
        QVERIFY(crashed.at(0).contains('\n')); // the stack follows the error
        QVERIFY(!worker->isDraining());
        await(worker->drain()); // the next trigger drains again
        // Two lines in the same capture, one for each drain. A flag left set by the first crash
        // would have turned the second drain into an immediate return with no line.
        QCOMPARE(log.startingWith("[Sync] drain crashed: ").size(), 2);
    }

    // --- Replay order, log ids, duplicates, an unreachable backend -----------

    void sameSecondInsertThenDeleteReplayInOrder() {
        SyncFixture f;
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString nap = uuid();
        auto outbox = f.outbox();
        // Both in the same second, and the delete's created_at before the
        // insert's would be at least as likely as after it without a tie-break.
        const QDateTime second = QDateTime::currentDateTime();
        const auto &ops = f.db->pendingOperations();
        // The rows are written past the outbox so that both can be given the very same createdAt.
        // Were the delete sent first, it would find no row, and the insert after it would leave a
        // nap the user had removed.
        await(f.db->insert(ops, PendingOperationsCompanion::insert(
                                    "sleep_entry", "insert", nap,
                                    {.createdAt = second, .payloadJson = QString::fromStdString(napPayload(nap, child, logId).dump())})));
        await(f.db->insert(ops, PendingOperationsCompanion::insert("sleep_entry", "delete", nap, {.createdAt = second})));
        await(makeWorker(f)->drain());
        QCOMPARE(f.restCalls(), (QStringList{"POST sleep_entries", "DELETE sleep_entries"}));
        QVERIFY(f.backendRows("sleep_entries", "daily_log_id = ?", {logId}).isEmpty());
        QVERIFY(f.operations().empty());
    }

    void offlineCreatedLogAndEntriesArriveWithMatchingIds() {
        SyncFixture f;
        const QString child = demoChildId(f.server);
        const QString nap = uuid(), nappy = uuid();
        auto outbox = f.outbox();
        const Json mark = markPayload(child);
        // The local cache as the repository leaves it offline.
        DailyLogsCacheCompanion cached;
        // The log is cached under the local id, and the entries below refer to that id both in the
        // cache and in their queued payloads. After the drain all of these places must agree with
        // the backend.
        cached.id = kLocalLog;
        cached.childId = child;
        cached.schoolId = kSchool;
        cached.classId = kClass;
        cached.logDate = QDate::currentDate().toString(Qt::ISODate);
        cached.isPresent = true;
        cached.payloadJson = QString::fromStdString(mark.dump());
        await(f.db->insertOrUpdate(f.db->dailyLogsCache(), cached));
        await(f.db->insertOrUpdate(f.db->sleepEntriesCache(),
                                   SleepEntriesCacheCompanion::insert(nap, child, kLocalLog, "2025-03-04T12:00:00.000")));
        // The log is queued before its entries, so its upsert has been answered, and the backend's
        // id is known, by the time the entries are replayed.
        await(outbox->enqueue("daily_log", "upsert", kLocalLog, mark));
        await(outbox->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, kLocalLog)));
        await(outbox->enqueue("nappy_entry", "insert", nappy, nappyPayload(nappy, child, kLocalLog)));

        await(makeWorker(f)->drain());

        QVERIFY(f.operations().empty());
        const auto logs = f.backendRows("daily_logs", "child_id = ?", {child});
        QCOMPARE(logs.size(), 1);
        const QString backendId = QString::fromStdString(logs.at(0)["id"].get<std::string>());
        // Without this check the next two would also pass if the backend had simply taken over the
        // local id and nothing had been rewritten.
        QVERIFY(backendId != kLocalLog);
        QVERIFY(f.backendRows("sleep_entries", "id = ?", {nap}).at(0)["daily_log_id"] == backendId.toStdString());
        QVERIFY(f.backendRows("nappy_entries", "id = ?", {nappy}).at(0)["daily_log_id"] == backendId.toStdString());
        // The local cache follows.
        const auto &t = f.db->dailyLogsCache();
        // Selected by child and not by id: one row shows that the log's id was replaced in the
        // cache and that no second log was left beside it.
        const auto rows = await(f.db->select(t, {.where = t.childId.equals(child)}));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.at(0).id, backendId);
        const auto &st = f.db->sleepEntriesCache();
        QCOMPARE(await(f.db->select(st, {})).at(0).dailyLogId, backendId);
    }

    void duplicateKeyInsertCountsAsDone() {
        SyncFixture f;
        LogCapture log;
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString nap = uuid();
        // The backend already holds the nap under the same id, as it would after an insert whose
        // answer got lost. The replay then meets a duplicate key, which for an insert means the
        // work is done.
        f.server.store().insertRow("sleep_entries", napPayload(nap, child, logId));
        await(f.outbox()->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, logId)));
        await(makeWorker(f)->drain());
        QVERIFY(f.operations().empty());
        QCOMPARE(f.backendRows("sleep_entries", "daily_log_id = ?", {logId}).size(), 1);
        QVERIFY(log.contains("[Sync] sleep_entries insert already applied (opId=1)"));
    }

    void unreachableDrainsDeadLetterNothing_data() {
        QTest::addColumn<int>("status"); // 0: no answer at all
        QTest::newRow("no answer") << 0;
        QTest::newRow("503") << 503;
        QTest::newRow("500") << 500;
        QTest::newRow("408") << 408;
        QTest::newRow("429") << 429;
    }
    void unreachableDrainsDeadLetterNothing() {
        QFETCH(int, status);
        SyncFixture f;
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString nap = uuid();
        await(f.outbox()->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, logId)));
        // Status 0 cuts the server off altogether. The others answer each REST call with a JSON
        // body, so it is the status and not the form of the body that marks the backend as not
        // reached.
        if (status == 0)
            f.server.setUnreachable(true);
        else
            f.server.injectFault("", "/rest/v1/", Fault{.status = status, .body = R"({"message":"busy"})"});
        auto worker = makeWorker(f);
        // Ten drains are twice the five refusals that dead-letter an operation; a single kind
        // counted by mistake would show up in the attempt count and the flag.
        for (int i = 0; i < 10; ++i)
            await(worker->drain());
        auto op = f.operations().at(0);
        QCOMPARE(op.attemptCount, 0);
        QVERIFY(!op.deadLettered);
        QVERIFY(op.lastError && !op.lastError->isEmpty());
        // The time of the attempt is kept although the attempt is not counted.
        QVERIFY(op.lastAttemptAt);
        QCOMPARE(pendingCount(f), 1);

        // Both are undone whatever the row used, so the one drain after them meets a working
        // backend in each case.
        f.server.setUnreachable(false);
        f.server.clearFaults();
        await(worker->drain());
        QVERIFY(f.operations().empty());
    }

    // Only the backend's own refusals count; answers of anything in between
    // mean the backend was not reached.
    void replayFailureKinds_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("backendBody");
        QTest::addColumn<bool>("insert");
        QTest::addColumn<int>("kind");
        // The kinds pass through the table as int, and the test casts the result in the same way
        // before comparing.
        const int unreachable = int(ReplayFailureKind::unreachable), unauthorized = int(ReplayFailureKind::unauthorized),
                  duplicate = int(ReplayFailureKind::duplicate), refused = int(ReplayFailureKind::refused);
        QTest::newRow("no answer") << 0 << "" << false << true << unreachable;
        QTest::newRow("2xx that does not decode") << 200 << "invalid_response" << false << true << unreachable;
        QTest::newRow("302") << 302 << "302" << false << true << unreachable;
        QTest::newRow("401 JWT expired") << 401 << "PGRST303" << true << true << unauthorized;
        QTest::newRow("401 page") << 401 << "401" << false << false << unauthorized;
        QTest::newRow("403 page of a proxy") << 403 << "403" << false << true << unreachable;
        QTest::newRow("403 of the backend") << 403 << "42501" << true << true << refused;
        QTest::newRow("400 of the backend") << 400 << "22P02" << true << false << refused;
        QTest::newRow("404 page") << 404 << "404" << false << false << unreachable;
        QTest::newRow("408") << 408 << "" << false << true << unreachable;
        QTest::newRow("429") << 429 << "" << true << true << unreachable;
        QTest::newRow("503 of the backend") << 503 << "" << true << true << unreachable;
        QTest::newRow("duplicate insert") << 409 << "23505" << true << true << duplicate;
        // For an update, a duplicate key means that the change collided with another row and was
        // not made, so it is refused, where the same answer to an insert counts as done.
        QTest::newRow("duplicate update") << 409 << "23505" << true << false << refused;
    }
    void replayFailureKinds() {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, backendBody);
        QFETCH(bool, insert);
        QTEST(int(classifyReplayFailure(status, code, backendBody, insert)), "kind");
    }

    // Whatever stands between the app and the backend, a queued insert is
    // never counted as refused while it lasts, and arrives exactly once
    // after it clears. Without a session a 401 cannot be mended: it waits.
    void faultClearsAndTheQueuedInsertArrivesOnce_data() {
        QTest::addColumn<QString>("fault");
        for (const QString &name : kNetworkFaults)
            QTest::newRow(qPrintable(name)) << name;
    }
    void faultClearsAndTheQueuedInsertArrivesOnce() {
        QFETCH(QString, fault);
        SyncFixture f;
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString nap = uuid(), nappy = uuid();
        await(f.outbox()->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, logId)));
        await(f.outbox()->enqueue("nappy_entry", "insert", nappy, nappyPayload(nappy, child, logId)));
        // The fault has no limit and covers every table, so each drain below runs into it again
        // until clearFaults.
        f.server.injectFault("", "/rest/v1/", networkFault(fault));
        auto worker = makeWorker(f);
        // Seven drains, two more than the limit of five. Counted as refusals, the first five would
        // have dead-lettered the nap and the sixth would have gone on to the nappy.
        for (int i = 0; i < OutboxService::kMaxAttempts + 2; ++i)
            await(worker->drain());
        auto ops = f.operations();
        QCOMPARE(ops.size(), size_t(2));
        QCOMPARE(ops[0].rowId, nap);
        QCOMPARE(ops[0].attemptCount, 0);
        QVERIFY(!ops[0].deadLettered);
        QVERIFY(ops[0].lastError && !ops[0].lastError->isEmpty());
        QCOMPARE(ops[1].attemptCount, 0); // waited behind it
        QCOMPARE(pendingCount(f), 2);

        f.server.clearFaults();
        // A single drain carries both, since the nap no longer blocks the nappy behind it.
        await(worker->drain());
        QVERIFY(f.operations().empty());
        QCOMPARE(f.backendRows("sleep_entries", "id = ?", {nap}).size(), 1);
        QCOMPARE(f.backendRows("nappy_entries", "id = ?", {nappy}).size(), 1);
    }

    // With a session, an expired token is refreshed and the replay goes on in
    // the same drain; the session is kept.
    void expiredTokenRefreshesAndTheReplayGoesOn_data() {
        QTest::addColumn<QString>("fault");
        for (const QString &name : kNetworkFaults)
            QTest::newRow(qPrintable(name)) << name;
    }
    void expiredTokenRefreshesAndTheReplayGoesOn() {
        QFETCH(QString, fault);
        SyncFixture f;
        signInTeacher(f);
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString nap = uuid();
        await(f.outbox()->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, logId)));
        Fault once = networkFault(fault);
        // The fault is used up by one request, so a replay sent again within the same drain
        // already gets the backend's real answer.
        once.times = 1;
        f.server.injectFault("POST", "/rest/v1/sleep_entries", once);
        // Kept to show that the token was really exchanged: an emptied queue alone would not tell
        // a refresh from a 401 that never came.
        const QString tokenBefore = f.client->auth().currentSession()->accessToken;
        auto worker = makeWorker(f);
        await(worker->drain());
        // The expired token is the one fault mended inside the drain, by refreshing and sending
        // again. The other faults end the drain with the nap still queued and uncounted, and the
        // second drain delivers it.
        if (fault == "401 JWT expired") {
            QVERIFY(f.operations().empty()); // refreshed and sent again at once
            QVERIFY(f.client->auth().currentSession()->accessToken != tokenBefore);
        } else if (!f.operations().empty()) { // (a dropped connection may be retried by the transport)
            QCOMPARE(f.operations().at(0).attemptCount, 0);
            await(worker->drain());
            QVERIFY(f.operations().empty());
        }
        QVERIFY(f.client->auth().currentSession());
        // One row also where the faulted request had been applied before its answer was spoilt,
        // because the insert sent again then counts as a duplicate and as done.
        QCOMPARE(f.backendRows("sleep_entries", "id = ?", {nap}).size(), 1);
    }

    // What waited for a session replays once the user signs in.
    void signInStartsADrain() {
        SyncFixture f;
        auto worker = makeWorker(f);
        worker->start();
        // Lets the drain from start() finish on the empty queue first, so that it cannot pick up
        // the nap queued below.
        KESTRIN_TRY_VERIFY(!worker->isDraining());
        QTest::qWait(20);
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString nap = uuid();
        await(f.outbox()->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, logId)));
        // Queueing by itself starts no drain in this setup; the pause would let one show before
        // the sign-in is given the credit.
        QTest::qWait(50);
        QCOMPARE(f.operations().size(), size_t(1)); // nothing else asked for a drain
        signInTeacher(f);
        KESTRIN_TRY_VERIFY(f.operations().empty());
        QCOMPARE(f.backendRows("sleep_entries", "id = ?", {nap}).size(), 1);
        worker->stop();
    }

    // The order of queueing holds even when the clock is set back between
    // two writes: a deleted nap does not come back.
    void clockSetBackKeepsTheQueueOrder() {
        SyncFixture f;
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString nap = uuid();
        auto clock = std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
        // An outbox of its own, because createdAt has to come from the clock the test moves. The
        // worker further down is built by hand for the same reason, as makeWorker would take the
        // fixture's outbox.
        auto outbox = std::make_shared<OutboxService>(f.db, clock);
        await(outbox->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, logId)));
        // The delete is stamped 9:00 and the insert 10:00. Replay sorted by createdAt would send
        // the delete first, to no effect, and the nap would then be inserted and stay.
        clock->set(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
        await(outbox->enqueue("sleep_entry", "delete", nap));
        // The times are stored as the clock gave them, without correction, so the right order must
        // come from the order of queueing and not from createdAt.
        QCOMPARE(f.operations().at(0).createdAt, QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
        QCOMPARE(f.operations().at(1).createdAt, QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
        auto worker = std::make_shared<SyncWorker>(f.db, outbox, f.client.get(), f.monitor);
        await(worker->drain());
        QCOMPARE(f.restCalls(), (QStringList{"POST sleep_entries", "DELETE sleep_entries"}));
        QVERIFY(f.backendRows("sleep_entries", "id = ?", {nap}).isEmpty());
        QVERIFY(f.operations().empty());
    }

    // A dead-lettered write stays in the store and is told, with the
    // backend's reason.
    void deadLettersStayAndAreTold() {
        SyncFixture f;
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString nappy = uuid();
        QList<DeadLetters> seen;
        auto sub = f.container->listen(
            outboxDeadLettersProvider,
            [&](const AsyncValue<DeadLetters> *, const AsyncValue<DeadLetters> &v) {
                if (v.isData())
                    seen << v.value();
            },
            true);
        // Waits for the first value, since last() may not be called on an empty list, and makes
        // sure the count starts from 0.
        KESTRIN_TRY_VERIFY(!seen.isEmpty());
        QCOMPARE(seen.last().count, 0);
        await(f.outbox()->enqueue("nappy_entry", "insert", nappy, nappyPayload(nappy, child, logId)));
        f.server.injectFault("POST", "/rest/v1/nappy_entries",
                             Fault{.status = 403, .body = R"({"code":"42501","message":"permission denied for table nappy_entries","details":null,"hint":null})"});
        auto worker = makeWorker(f);
        // Exactly as many drains as there are attempts allowed: the last refusal is the one that
        // dead-letters the operation.
        for (int i = 0; i < OutboxService::kMaxAttempts; ++i)
            await(worker->drain());
        KESTRIN_TRY_COMPARE(seen.last().count, 1);
        QCOMPARE(seen.last().latestReason, QStringLiteral("permission denied for table nappy_entries"));
        QCOMPARE(seen.last().latestId, f.operations().at(0).id);
        QVERIFY(f.operations().at(0).deadLettered);
        // The payload is still there word for word, so what the user entered is not lost along
        // with the failed replay.
        QCOMPARE(*f.operations().at(0).payloadJson, QString::fromStdString(nappyPayload(nappy, child, logId).dump()));
    }

    // --- End to end -----------------------------------------------------------

    void queuedWhileUnreachableReplaysWhenWifiReturns() {
        SyncFixture f({K::none});
        LogCapture log;
        // Cut off before the worker is created, so its first drain cannot deliver anything. The
        // log below can still be set up, because backendLog does not depend on the app reaching
        // the server.
        f.server.setUnreachable(true);
        const QString child = demoChildId(f.server);
        const QString logId = backendLog(f, child);
        const QString nap = uuid();
        QList<int> counts;
        auto sub = f.container->listen(
            outboxPendingCountProvider,
            [&](const AsyncValue<int> *, const AsyncValue<int> &v) {
                if (v.isData())
                    counts << v.value();
            },
            true);
        // This worker comes from the container and not from makeWorker. Reading the provider is
        // enough to have it listen for reachability: the test never calls start(), yet the wifi
        // report below sets off a drain.
        auto worker = f.container->read(syncWorkerProvider);
        KESTRIN_TRY_VERIFY(!counts.isEmpty());
        f.monitor->push({K::none});
        await(f.outbox()->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, logId)));
        QVERIFY(log.contains(QStringLiteral("[Outbox] enqueued sleep_entry/insert rowId=%1").arg(nap)));
        KESTRIN_TRY_COMPARE(counts.last(), 1);
        // This drain finds no backend and leaves the nap queued; the server coming back does not
        // by itself replay it, the wifi report does.
        await(worker->drain()); // a tap while the backend is away
        QCOMPARE(f.operations().size(), size_t(1));

        f.server.setUnreachable(false);
        f.monitor->push({K::wifi});
        QVERIFY(log.contains("[Sync] connectivity restored — draining"));
        KESTRIN_TRY_VERIFY(f.operations().empty());
        // The provider follows the database with some delay, so the count is awaited even though
        // the queue is already seen to be empty.
        KESTRIN_TRY_COMPARE(counts.last(), 0);
        QVERIFY(log.contains("[Sync] sleep_entries insert ok (opId=1)"));
        QCOMPARE(f.backendRows("sleep_entries", "id = ?", {nap}).size(), 1);
    }

    void pendingCountLeavesOutDeadLettered() {
        SyncFixture f;
        auto outbox = f.outbox();
        QList<int> counts;
        auto sub = f.container->listen(
            outboxPendingCountProvider,
            [&](const AsyncValue<int> *, const AsyncValue<int> &v) {
                if (v.isData())
                    counts << v.value();
            },
            true);
        KESTRIN_TRY_COMPARE(counts, QList<int>{0});
        const qint64 a = await(outbox->enqueue("sleep_entry", "delete", uuid()));
        await(outbox->enqueue("sleep_entry", "delete", uuid()));
        KESTRIN_TRY_COMPARE(counts.last(), 2);
        // The 4 stands for the attempts made before this one, so this failure is the fifth and
        // dead-letters the operation: the count goes from 2 to 1 while both rows are still stored.
        await(outbox->markFailed(a, "refused", 4));
        KESTRIN_TRY_COMPARE(counts.last(), 1);
        // This operation had already left the count when it was dead-lettered, so settling it must
        // not lower the count a second time; the other delete is still waiting.
        await(outbox->markSuccess(a));
        QTest::qWait(50);
        QCOMPARE(counts.last(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSyncWorker)
#include "tst_sync_worker.moc"
