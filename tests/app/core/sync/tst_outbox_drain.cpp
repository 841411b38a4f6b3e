// The outbox under a long queue: the pending count the banner shows follows
// enqueues, drains and dead letters and is exact once a drain has ended, while
// it is read only a few times a second during the drain; the queue drains in
// order with every write arriving once; and no statement the outbox runs walks
// the whole queue.

#include "core/sync/outbox_service.h"
#include "core/sync/sync_worker.h"

#include "sync_fixture.h"
#include "test_waits.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTest>

#include <sqlite3.h>

#include <mutex>

using namespace kestrin;
using namespace kestrin::testing;
using standin::Fault;
using standin::StandinServer;

namespace {

const QString kSchool = QString::fromLatin1(StandinServer::kDemoSchoolId);
const QString kClass = QString::fromLatin1(StandinServer::kDemoClassId);

// Runs a drain to its end in an event loop of its own (the fixture's await
// pauses between turns of the loop, which a drain of many replays would feel).
void drainAll(SyncWorker &worker) {
    QEventLoop loop;
    bool done = false;
    whenDone<void>(
        worker.drain(),
        [&] {
            done = true;
            loop.quit();
        },
        [&](std::exception_ptr) {
            done = true;
            loop.quit();
        });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    if (!done)
        throw std::runtime_error("the drain did not end");
}

int waitingCount(SyncFixture &f) {
    const auto &ops = f.db->pendingOperations();
    return int(await(f.db->count(ops, ops.deadLettered.equals(false))));
}

// The texts of the statements the database's connection runs while it is alive.
struct StatementTrace {
    std::mutex mutex;
    QStringList texts;

    static int onStatement(unsigned, void *context, void *, void *text) {
        auto *self = static_cast<StatementTrace *>(context);
        std::lock_guard lock(self->mutex);
        self->texts << QString::fromUtf8(static_cast<const char *>(text));
        return 0;
    }
    void install(AppDatabase &db) {
        std::function<int(sql::Connection &)> work = [this](sql::Connection &c) {
            sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &StatementTrace::onStatement, this);
            return 0;
        };
        await(db.onWorker(std::move(work)));
    }
    void remove(AppDatabase &db) {
        std::function<int(sql::Connection &)> work = [](sql::Connection &c) {
            sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
            return 0;
        };
        await(db.onWorker(std::move(work)));
    }
    QStringList distinct() {
        std::lock_guard lock(mutex);
        QStringList out = texts;
        out.removeDuplicates();
        return out;
    }
};

// SQLite's plan of a statement, one line per step.
QStringList planOf(AppDatabase &db, const QString &statement) {
    std::function<QStringList(sql::Connection &)> work = [statement](sql::Connection &c) {
        QStringList lines;
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = ("EXPLAIN QUERY PLAN " + statement).toUtf8();
        if (sqlite3_prepare_v2(c.handle(), text.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(c.handle()));
        while (sqlite3_step(stmt) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
        sqlite3_finalize(stmt);
        return lines;
    };
    return await(db.onWorker(std::move(work)));
}

} // namespace

class TestOutboxDrain : public QObject {
    Q_OBJECT

private slots:
    // N nap inserts queued with a nappy insert at `refusedAt` that the backend
    // refuses (-1: none), then `drains` drains.
    void pendingCountFollowsTheQueue_data() {
        QTest::addColumn<int>("refusedAt");
        QTest::addColumn<int>("drains");
        QTest::addColumn<int>("waiting");  // not dead-lettered, after the drains
        QTest::addColumn<int>("deadLettered");
        QTest::newRow("all replayed") << -1 << 1 << 0 << 0;
        QTest::newRow("stopped by a refusal") << 60 << 1 << 90 << 0;
        QTest::newRow("refused four times") << 60 << 4 << 90 << 0;
        QTest::newRow("dead-lettered, then the rest") << 60 << OutboxService::kMaxAttempts + 1 << 0 << 1;
    }
    void pendingCountFollowsTheQueue() {
        QFETCH(int, refusedAt);
        QFETCH(int, drains);
        QFETCH(int, waiting);
        QFETCH(int, deadLettered);
        constexpr int kQueued = 150;

        SyncFixture f;
        const QString child = demoChildId(f.server);
        const QString log = backendLog(f, child, QDate::currentDate().addDays(-30));
        QList<int> counts;
        auto countSub = f.container->listen(
            outboxPendingCountProvider,
            [&](const AsyncValue<int> *, const AsyncValue<int> &v) {
                if (v.isData())
                    counts << v.value();
            },
            true);
        QList<DeadLetters> letters;
        auto lettersSub = f.container->listen(
            outboxDeadLettersProvider,
            [&](const AsyncValue<DeadLetters> *, const AsyncValue<DeadLetters> &v) {
                if (v.isData())
                    letters << v.value();
            },
            true);
        KESTRIN_TRY_COMPARE(counts, QList<int>{0});

        auto outbox = f.outbox();
        QStringList naps;
        for (int i = 0; i < kQueued; ++i) {
            const QString id = uuid();
            if (i == refusedAt) {
                await(outbox->enqueue("nappy_entry", "insert", id, nappyPayload(id, child, log)));
                continue;
            }
            naps << id;
            await(outbox->enqueue("sleep_entry", "insert", id, napPayload(id, child, log)));
        }
        KESTRIN_TRY_COMPARE(counts.last(), kQueued);
        f.server.injectFault("POST", "/rest/v1/nappy_entries",
                             Fault{.status = 400, .body = R"({"code":"22P02","message":"invalid input","details":null,"hint":null})"});

        auto worker = std::make_shared<SyncWorker>(f.db, outbox, f.client.get(), f.monitor);
        const qsizetype before = counts.size();
        QElapsedTimer elapsed;
        elapsed.start();
        for (int i = 0; i < drains; ++i)
            drainAll(*worker);
        // Exact once the drains have ended…
        KESTRIN_TRY_COMPARE(counts.last(), waiting);
        QCOMPARE(waitingCount(f), waiting);
        KESTRIN_TRY_COMPARE(letters.last().count, deadLettered);
        // …and read a few times a second at most while they ran, not once per replay.
        const qint64 bound = elapsed.elapsed() / kOutboxWatchIntervalMs + 2;
        QVERIFY2(counts.size() - before <= bound,
                 qPrintable(QStringLiteral("%1 counts told in %2 ms").arg(counts.size() - before).arg(elapsed.elapsed())));

        // The naps that were replayed arrived once each, in the order they were queued.
        const int replayed = refusedAt < 0 || deadLettered ? int(naps.size()) : refusedAt;
        QStringList arrived;
        for (const Json &row : f.backendRows("sleep_entries", "daily_log_id = ? ORDER BY rowid", {log}))
            arrived << QString::fromStdString(row["id"].get<std::string>());
        QCOMPARE(arrived, naps.mid(0, replayed));
        QCOMPARE(int(f.operations().size()), waiting + deadLettered);
    }

    // Every lookup and change the outbox makes, a drain's included, goes by
    // the primary key or an index of the queue: none walks the whole queue.
    void noStatementWalksTheQueue() {
        SyncFixture f;
        const QString child = demoChildId(f.server);
        const QString localLog = uuid();
        auto outbox = f.outbox();
        // A queue with some length, then an offline-made log and its entries.
        const QString log = backendLog(f, demoChildId(f.server, 0), QDate::currentDate().addDays(-30));
        for (int i = 0; i < 40; ++i) {
            const QString id = uuid();
            await(outbox->enqueue("sleep_entry", "insert", id, napPayload(id, demoChildId(f.server, 0), log)));
        }
        StatementTrace trace;
        trace.install(*f.db);
        DailyLogsCacheCompanion cached;
        cached.id = localLog;
        cached.childId = child;
        cached.schoolId = kSchool;
        cached.classId = kClass;
        cached.logDate = QDate::currentDate().toString(Qt::ISODate);
        cached.isPresent = true;
        sql::Batch local;
        local.insertOrUpdate(f.db->dailyLogsCache(), cached);
        await(outbox->enqueueWith(std::move(local), "daily_log", "upsert", localLog,
                                  markPayload(child, QDate::currentDate())));
        const QString nap = uuid(), nappy = uuid();
        QVERIFY(await(outbox->mustQueueBehind("sleep_entry", nap, localLog)));
        QVERIFY(!await(outbox->mustQueueBehind("sleep_entry", nap, std::nullopt)));
        await(outbox->enqueue("sleep_entry", "insert", nap, napPayload(nap, child, localLog)));
        await(outbox->enqueue("nappy_entry", "insert", nappy, nappyPayload(nappy, child, localLog)));
        QVERIFY(await(outbox->hasPending("sleep_entry", nap)));
        QVERIFY(await(outbox->anyPending()));
        f.server.injectFault("POST", "/rest/v1/nappy_entries",
                             Fault{.status = 400, .body = R"({"code":"22P02","message":"invalid input","details":null,"hint":null})",
                                   .times = 1});
        f.server.injectFault("POST", "/rest/v1/nappy_entries",
                             Fault{.status = 503, .body = R"({"message":"busy"})", .times = 1});
        auto worker = std::make_shared<SyncWorker>(f.db, outbox, f.client.get(), f.monitor);
        drainAll(*worker); // stops at the nappy, refused
        drainAll(*worker); // stops at the nappy, not reached
        drainAll(*worker); // the rest
        trace.remove(*f.db);
        QVERIFY(f.operations().empty());
        QCOMPARE(f.backendRows("nappy_entries", "id = ?", {nappy}).size(), 1);

        int looked = 0;
        for (const QString &statement : trace.distinct()) {
            if (!statement.contains(QLatin1String("pending_operations")))
                continue;
            ++looked;
            const QStringList plan = planOf(*f.db, statement);
            for (const QString &step : plan) {
                QVERIFY2(!step.contains(QLatin1String("SCAN")) && !step.contains(QLatin1String("TEMP B-TREE")),
                         qPrintable(statement + QLatin1String("\n  ") + plan.join(QLatin1String("\n  "))));
                // The index on dead_lettered serves the head of the queue only.
                if (step.contains(QLatin1String("pending_operations_head")))
                    QVERIFY2(statement.contains(QLatin1String("LIMIT")), qPrintable(statement));
            }
        }
        QVERIFY(looked >= 8);
    }
};

QTEST_GUILESS_MAIN(TestOutboxDrain)
#include "tst_outbox_drain.moc"
