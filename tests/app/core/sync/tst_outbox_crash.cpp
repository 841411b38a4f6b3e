// A writer process is killed (SIGKILL) at random points while it queues care-log
// writes and drains them against the stand-in; after every kill the local store
// must be consistent, every entry it shows must be on the backend or queued,
// and in the end every acknowledged write must have reached the backend
// exactly once, attached to the right log.
//
// The same executable is the writer when KESTRIN_CRASH_CHILD is set.

#include "core/backend/supabase_client.h"
#include "core/db/app_database.h"
#include "core/sync/outbox_service.h"
#include "core/sync/sync_worker.h"
#include "data/models/row_reader.h"

#include "standin_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>

using namespace kestrin;
using Json = nlohmann::ordered_json;

namespace {

const char *kChildEnv = "KESTRIN_CRASH_CHILD";
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kClass = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kChild = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");

// Ids of run r, fixed so that both processes can name them.
QString localLogId(int r) { return QStringLiteral("0c000000-0000-4000-8000-%1").arg(r, 12, 10, QLatin1Char('0')); }
// The number is padded to twelve digits, so run 7 gives 0c000000-0000-4000-8001-000000000007. The
// fourth group (8000, 8001, 8002) keeps the ids of a run's log, nap and nappy apart.
QString sleepId(int r) { return QStringLiteral("0c000000-0000-4000-8001-%1").arg(r, 12, 10, QLatin1Char('0')); }
QString nappyId(int r) { return QStringLiteral("0c000000-0000-4000-8002-%1").arg(r, 12, 10, QLatin1Char('0')); }
// Gives each run a day of its own, so logs of different runs never share a child and day: run 0 is
// yesterday, run 50 is 51 days ago.
QString dayOf(int r) { return QDate::currentDate().addDays(-1 - r).toString(Qt::ISODate); }

// Reports a finished step to the test. The flush is needed because stdout is a pipe here and
// buffered text would die with the process. A line that arrives proves the step before it
// completed; a missing line proves nothing, as the kill may fall between the step and its line.
void ack(const QString &line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Dies at once, as a kill would, when the test names this point.
void dieAt(const char *point) {
    // An unset variable reads as an empty string and matches no point. _Exit runs no destructors,
    // exit handlers or stream flushes, so the database is not closed in an orderly way, and the
    // code 9 lets the test tell this from a normal end.
    if (qEnvironmentVariable("KESTRIN_CRASH_DIE_AT") == QLatin1String(point))
        std::_Exit(9);
}

// ---------------------------------------------------------------------------
// The writer.

QCoro::Task<void> writerScript(int run, std::shared_ptr<AppDatabase> db, std::shared_ptr<OutboxService> outbox,
                               std::shared_ptr<SyncWorker> worker) {
    // Run -1 skips all the writes and only drains what earlier writers left in the file.
    if (run >= 0) {
        const QString log = localLogId(run);
        Json mark = Json::object();
        mark["child_id"] = kChild.toStdString();
        mark["school_id"] = kSchool.toStdString();
        mark["class_id"] = kClass.toStdString();
        mark["log_date"] = dayOf(run).toStdString();
        mark["is_present"] = true;
        mark["arrival_time"] = row::localTimestamp(QDateTime::currentDateTime()).toStdString();
        mark["arrival_mood"] = "happy";

        // As the care-log repository writes offline: the local copy and the
        // queued write in one step.
        DailyLogsCacheCompanion row;
        row.id = log;
        row.childId = kChild;
        row.schoolId = kSchool;
        row.classId = kClass;
        row.logDate = dayOf(run);
        row.isPresent = true;
        // The cached payload is the same JSON that is queued below, so the local copy and the
        // pending write agree.
        row.payloadJson = QString::fromStdString(mark.dump());
        row.updatedAt = QDateTime::currentDateTime();
        sql::Batch logLocal;
        logLocal.insertOrUpdate(db->dailyLogsCache(), row);
        // The entity name and row id given here are what checkNothingStranded later looks up in
        // the queue as "daily_log/<id>". The batch is moved in and must not be used afterwards.
        auto step1 = outbox->enqueueWith(std::move(logLocal), "daily_log", "upsert", log, mark);
        co_await step1;
        // Placed after the write and before its acknowledgement: the step is complete, the test
        // has not heard of it, and the drain at the end of this function is not reached.
        dieAt("LOG");
        ack("LOG " + QString::number(run));

        const QString start = dayOf(run) + "T12:00:00.000", end = dayOf(run) + "T13:00:00.000";
        Json nap = Json::object();
        nap["id"] = sleepId(run).toStdString();
        nap["child_id"] = kChild.toStdString();
        // The nap refers to the log by its local id. The backend may hold that day's log under
        // another id, and the test checks at the end that the nap hangs on the backend's one.
        nap["daily_log_id"] = log.toStdString();
        nap["sleep_start"] = start.toStdString();
        nap["sleep_end"] = end.toStdString();
        sql::Batch napLocal;
        napLocal.insertOrUpdate(db->sleepEntriesCache(),
                                SleepEntriesCacheCompanion::insert(sleepId(run), kChild, log, start, {.sleepEnd = end}));
        auto step2 = outbox->enqueueWith(std::move(napLocal), "sleep_entry", "insert", sleepId(run), nap);
        co_await step2;
        dieAt("SLEEP");
        ack("SLEEP " + QString::number(run));

        const QString time = dayOf(run) + "T10:00:00.000";
        Json nappy = Json::object();
        nappy["id"] = nappyId(run).toStdString();
        nappy["child_id"] = kChild.toStdString();
        nappy["daily_log_id"] = log.toStdString();
        nappy["entry_time"] = time.toStdString();
        nappy["nappy_type"] = "wet";
        nappy["notes"] = nullptr;
        sql::Batch nappyLocal;
        nappyLocal.insertOrUpdate(db->nappyEntriesCache(),
                                  NappyEntriesCacheCompanion::insert(nappyId(run), kChild, log, time, "wet"));
        auto step3 = outbox->enqueueWith(std::move(nappyLocal), "nappy_entry", "insert", nappyId(run), nappy);
        co_await step3;
        dieAt("NAPPY");
        ack("NAPPY " + QString::number(run));

        // An insert followed by a delete of the same row checks that the queue keeps their order:
        // applied the other way round, the nappy would stay on the backend.
        if (run % 2 == 1) { // odd runs take the change back again
            const auto &t = db->nappyEntriesCache();
            sql::Batch unNappyLocal;
            unNappyLocal.deleteWhere(t, t.id.equals(nappyId(run)));
            auto step4 = outbox->enqueueWith(std::move(unNappyLocal), "nappy_entry", "delete", nappyId(run));
            co_await step4;
            ack("UNNAPPY " + QString::number(run));
        }
    }
    // Drains this run's operations and those left over from killed writers, since the file is
    // shared between runs.
    auto step9 = worker->drain();
    co_await step9;
    ack("DRAINED");
}

// The writer works as the class teacher, signed in like the app.
QCoro::Task<void> signInThenWrite(SupabaseClient *client, QString email, QString password, int run,
                                  std::shared_ptr<AppDatabase> db, std::shared_ptr<OutboxService> outbox,
                                  std::shared_ptr<SyncWorker> worker) {
    // The order matters: the script drains at its end and needs the session by then. A failed
    // sign-in throws past the script, so nothing is written and the writer ends with code 2. The
    // client is passed as a plain pointer and must outlive this task; runWriter keeps it on its
    // stack until the task is done.
    co_await client->start();
    co_await client->auth().signInWithPassword(email, password);
    co_await writerScript(run, std::move(db), std::move(outbox), std::move(worker));
}

int runWriter() {
    // An unset or unreadable value would read as 0, a writing run, so startWriter sets the
    // variable each time, also for -1.
    const int run = qEnvironmentVariableIntValue("KESTRIN_CRASH_RUN");
    AppDatabase::Options options;
    options.filePath = qEnvironmentVariable("KESTRIN_CRASH_DB");
    auto db = std::make_shared<AppDatabase>(options);
    SupabaseClientOptions clientOptions;
    clientOptions.url = qEnvironmentVariable("KESTRIN_CRASH_URL");
    clientOptions.publishableKey = qEnvironmentVariable("KESTRIN_CRASH_KEY");
    clientOptions.secretStore = std::make_shared<MemorySecretStore>();
    // Far below the 30 seconds after which startWriter reports a hanging writer.
    clientOptions.requestTimeoutMs = 5000;
    SupabaseClient client(clientOptions);
    auto outbox = std::make_shared<OutboxService>(db);
    auto worker = std::make_shared<SyncWorker>(db, outbox, &client, nullptr);
    // -1 means still running. Both callbacks below write to this local by reference, which holds
    // because the function does not return before one of them has set it.
    int code = -1;
    whenDone<void>(
        signInThenWrite(&client, qEnvironmentVariable("KESTRIN_CRASH_EMAIL"), qEnvironmentVariable("KESTRIN_CRASH_PASSWORD"),
                        run, db, outbox, worker),
        [&] { code = 0; },
        [&](std::exception_ptr e) {
            std::fprintf(stderr, "writer failed: %s\n", qPrintable(errorMessage(e)));
            code = 2;
        });
    // The condition is tested before waiting, so a task that finished at once does not leave the
    // loop waiting for an event that may not come.
    while (code < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return code;
}

// ---------------------------------------------------------------------------
// Reading the writer's file from the test (read-write: a hot journal left by a killed
// writer is rolled back on opening, as the next writer would).

QList<QStringList> sqliteRows(const QString &path, const QString &sql) {
    // Opened without the create flag, so a missing file is an error and not an empty database that
    // would pass for a store without entries.
    sqlite3 *db = nullptr;
    QList<QStringList> rows;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the writer's file");
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the connection is closed.
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw std::runtime_error(error.toStdString());
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // All columns are read as text, so numbers come back as strings such as "0", and NULL
            // becomes an empty string. The text is copied at once because the next step
            // invalidates the pointer.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            row << (text ? QString::fromUtf8(text) : QString());
        }
        rows << row;
    }
    // The statement must go first: sqlite3_close refuses to close a connection that still has an
    // open one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

} // namespace

// Holds the helpers that run a writer and check its file, and two tests: one stops the writer at
// named points, the other kills it at random times. A failed QVERIFY or QCOMPARE inside a helper
// is recorded and leaves that helper.
class TestOutboxCrash : public QObject {
    Q_OBJECT

    struct Run {
        // Stays -1 when the process was ended by a signal; a writer stopped by dieAt gives 9.
        int exitCode = -1;
        // True only if the timer found the writer still running, so a writer that finished before
        // its kill time counts as not killed.
        bool killed = false;
        QStringList acks;
        // Includes the start of the process. The random test derives its range of kill times from
        // it.
        qint64 elapsedMs = 0;
    };

    // Runs one writer to its end and returns what it reported. A negative killAfterMs means no
    // kill, and an empty dieAt means no named stopping point. It throws if the writer does not
    // start within 5 seconds or is still running 30 seconds later.
    Run startWriter(standin::StandinServer &server, const QString &dbPath, int run, int killAfterMs,
                    const QString &dieAt = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildEnv, "1");
        env.insert("KESTRIN_CRASH_RUN", QString::number(run));
        env.insert("KESTRIN_CRASH_DB", dbPath);
        env.insert("KESTRIN_CRASH_URL", server.baseUrl().toString());
        env.insert("KESTRIN_CRASH_KEY", server.publishableKey());
        // The environment is copied from this process, so the variable is removed when no point is
        // wanted; an inherited value would otherwise stop the writer.
        if (!dieAt.isEmpty())
            env.insert("KESTRIN_CRASH_DIE_AT", dieAt);
        else
            env.remove("KESTRIN_CRASH_DIE_AT");
        env.insert("KESTRIN_CRASH_EMAIL", "teacher@demo.kestrin.test");
        env.insert("KESTRIN_CRASH_PASSWORD", server.demoPassword());
        process.setProcessEnvironment(env);
        // Keeps error output out of stdout, where each line is taken as an acknowledgement.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        Run out;
        QElapsedTimer timer;
        timer.start();
        process.start(QCoreApplication::applicationFilePath(), {});
        if (!process.waitForStarted(5000))
            throw std::runtime_error("the writer did not start");
        // The process is the timer's context object, so a timer that has not fired when this
        // function returns is dropped together with it and cannot touch the locals captured by
        // reference.
        if (killAfterMs >= 0)
            QTimer::singleShot(killAfterMs, &process, [&] {
                if (process.state() != QProcess::NotRunning) {
                    out.killed = true;
                    process.kill(); // SIGKILL
                }
            });
        // The stand-in answers from this thread: keep the event loop turning.
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000))
            throw std::runtime_error("the writer hangs");
        out.elapsedMs = timer.elapsed();
        // A signal counts as a crash exit and yields -1, while _Exit(9) is a normal exit with code
        // 9.
        out.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        // The text "LOG 1\nSLEEP 1\n" gives two entries; the empty part after the last newline is
        // skipped.
        out.acks = text.split('\n', Qt::SkipEmptyParts);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        if (!out.killed && out.exitCode != 0)
            qWarning().noquote() << errors.right(2000);
        return out;
    }

    // The ids of a stand-in table.
    static QSet<QString> backendIds(standin::StandinServer &server, const QString &table) {
        // The table name is put into the SQL text because a name cannot be bound as a parameter;
        // the callers pass fixed names.
        QSet<QString> ids;
        for (const auto &row : server.store().query(QStringLiteral("SELECT id FROM %1").arg(table)))
            ids << QString::fromStdString(row["id"].get<std::string>());
        return ids;
    }

    // Every log and entry the local store shows is on the backend or waits in
    // the outbox: nothing shown here can be lost.
    void checkNothingStranded(const QString &path, standin::StandinServer &server) {
        // Holds keys such as "sleep_entry/0c000000-0000-4000-8001-000000000001". Dead-lettered
        // operations are left out, so an entry with nothing but such an operation counts as
        // stranded unless the backend has it.
        QSet<QString> queued;
        for (const auto &r : sqliteRows(path, "SELECT entity || '/' || row_id FROM pending_operations "
                                              "WHERE dead_lettered = 0"))
            queued << r[0];
        // Links each local table to its backend table and to the entity name used in the queue.
        // The entity names must equal those the writer passes to enqueueWith, or queued entries
        // would not be found.
        const struct {
            const char *cache;
            const char *backend;
            const char *entity;
        } kinds[] = {{"daily_logs_cache", "daily_logs", "daily_log"},
                     {"sleep_entries_cache", "sleep_entries", "sleep_entry"},
                     {"nappy_entries_cache", "nappy_entries", "nappy_entry"}};
        for (const auto &k : kinds) {
            const QSet<QString> onBackend = backendIds(server, QString::fromLatin1(k.backend));
            for (const auto &r : sqliteRows(path, QStringLiteral("SELECT id FROM %1").arg(QString::fromLatin1(k.cache))))
                QVERIFY2(onBackend.contains(r[0]) || queued.contains(QString::fromLatin1(k.entity) + '/' + r[0]),
                         qPrintable(QStringLiteral("%1 %2 is shown locally but neither on the backend nor queued")
                                        .arg(QString::fromLatin1(k.cache), r[0])));
        }
    }

    // The local store of a dead writer: intact, one log per child and day, and
    // every reference resolvable.
    void checkConsistent(const QString &path, const QSet<QString> &backendLogIds) {
        // A sound file gives a single row "ok". value(0) turns a missing row into an empty string,
        // so the comparison fails instead of reading out of range.
        QCOMPARE(sqliteRows(path, "PRAGMA integrity_check").value(0).value(0), QString("ok"));
        QVERIFY(sqliteRows(path, "SELECT child_id, log_date FROM daily_logs_cache GROUP BY child_id, log_date "
                                 "HAVING count(*) > 1").isEmpty());
        // Naps and nappies in the cache must refer to a log that is itself cached; a log known
        // only to the backend is not enough here.
        QSet<QString> cachedLogs;
        for (const auto &r : sqliteRows(path, "SELECT id FROM daily_logs_cache"))
            cachedLogs << r[0];
        for (const char *table : {"sleep_entries_cache", "nappy_entries_cache"})
            for (const auto &r : sqliteRows(path, QStringLiteral("SELECT id, daily_log_id FROM %1").arg(table)))
                QVERIFY2(cachedLogs.contains(r[1]), qPrintable(QString("%1 %2 points at no cached log").arg(table, r[0])));
        // Queued operations are held to a looser rule than cached rows: the log named in their
        // payload may be cached or on the backend. A payload without daily_log_id reads as an
        // empty string and is skipped.
        for (const auto &r : sqliteRows(path, "SELECT id, entity, row_id, json_extract(payload_json, '$.daily_log_id'), "
                                              "dead_lettered FROM pending_operations")) {
            // No operation may be dead-lettered, even after a kill in the middle of a drain.
            QCOMPARE(r[4], QString("0"));
            if (r[1] == "daily_log")
                QVERIFY(cachedLogs.contains(r[2]));
            else if (!r[3].isEmpty())
                QVERIFY2(cachedLogs.contains(r[3]) || backendLogIds.contains(r[3]),
                         qPrintable("operation " + r[0] + " points at an unknown log " + r[3]));
        }
    }

private slots:
    // A writer that dies right after it has written an entry's local copy
    // leaves that entry queued: nothing it showed is stranded.
    void deathRightAfterTheLocalCopyStrandsNothing_data() {
        // The values must match the names given to dieAt. With an unknown name the writer would
        // run to its end with code 0, and the check for a failed exit would catch it.
        QTest::addColumn<QString>("point");
        QTest::newRow("after the log") << "LOG";
        QTest::newRow("after the nap") << "SLEEP";
        QTest::newRow("after the nappy") << "NAPPY";
    }
    void deathRightAfterTheLocalCopyStrandsNothing() {
        QFETCH(QString, point);
        QTemporaryDir dir;
        const QString dbPath = dir.filePath("kestrin_staff.sqlite");
        standin::StandinServer server;
        server.seedDemo();
        QVERIFY(server.start());
        // No timer is used, so the death point is exact. Run 1 is odd, but all three points lie
        // before its delete, so after "NAPPY" the nappy is still shown locally and must be queued.
        const Run died = startWriter(server, dbPath, 1, -1, point);
        QVERIFY(died.exitCode != 0);
        checkNothingStranded(dbPath, server);
        // Run -1 on the same file only drains, so what reaches the backend now comes from the dead
        // writer's queue.
        const Run last = startWriter(server, dbPath, -1, -1);
        QCOMPARE(last.exitCode, 0);
        checkNothingStranded(dbPath, server);
        QVERIFY(sqliteRows(dbPath, "SELECT id FROM pending_operations").isEmpty());
        // At "LOG" the writer died before the nap was queued, so there is none to look for.
        if (point != QLatin1String("LOG"))
            QCOMPARE(server.store().query("SELECT id FROM sleep_entries WHERE id = ?", {sleepId(1)}).size(), 1);
    }

    void killedWritersLoseNothingAndApplyNothingTwice() {
        QTemporaryDir dir;
        const QString dbPath = dir.filePath("kestrin_staff.sqlite");
        standin::StandinServer server;
        server.seedDemo();
        QVERIFY(server.start());
        // Queries anew on each call, because every writer may have added logs.
        auto backendLogIds = [&] {
            QSet<QString> ids;
            for (const auto &row : server.store().query("SELECT id FROM daily_logs"))
                ids << QString::fromStdString(row["id"].get<std::string>());
            return ids;
        };

        // One undisturbed run tells how long a writer takes.
        const Run calibration = startWriter(server, dbPath, 0, -1);
        QCOMPARE(calibration.exitCode, 0);
        QVERIFY(calibration.acks.contains("DRAINED"));
        checkConsistent(dbPath, backendLogIds());
        checkNothingStranded(dbPath, server);

        // The seed is printed so that a failing series can be traced. It gives the same delays
        // only with the same calibration time, which sets the upper bound.
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo() << "kill points from seed" << seed;
        QRandomGenerator random(seed);
        // Collects the lines of all runs. They carry the run number, as in "SLEEP 12", so they
        // stay distinct; "DRAINED" does not and says nothing about a single run.
        QSet<QString> acked = QSet<QString>(calibration.acks.begin(), calibration.acks.end());
        int killed = 0;
        for (int run = 1; run <= 50; ++run) {
            // The delay lies between 0 and just under twice the calibration time: 400 ms gives 0
            // to 799. Early kills hit the start, later ones the writes or the drain, and some
            // writers finish first. The floor of 20 keeps the range from shrinking to nothing.
            const int killAfter = int(random.bounded(qMax<qint64>(calibration.elapsedMs * 2, 20)));
            const Run r = startWriter(server, dbPath, run, killAfter);
            killed += r.killed ? 1 : 0;
            for (const QString &a : r.acks)
                acked << a;
            // Checked after each writer and not just at the end, since the next one could repair a
            // broken state by draining and so hide it.
            checkConsistent(dbPath, backendLogIds());
            checkNothingStranded(dbPath, server);
        }
        qInfo() << killed << "of 50 writers were killed";

        // A last writer drains whatever the killed ones left.
        const Run last = startWriter(server, dbPath, -1, -1);
        QCOMPARE(last.exitCode, 0);
        checkConsistent(dbPath, backendLogIds());
        checkNothingStranded(dbPath, server);
        // The query has no filter, so a dead-lettered operation would fail here as well.
        QVERIFY(sqliteRows(dbPath, "SELECT id FROM pending_operations").isEmpty());

        // Starts at 0 to include the calibration run, which makes 51 days to check.
        for (int run = 0; run <= 50; ++run) {
            // Searched by child and day and not by the local id, because the backend may hold the
            // log under an id of its own.
            const auto logs = server.store().query("SELECT id FROM daily_logs WHERE child_id = ? AND log_date = ?",
                                                   {kChild, dayOf(run)});
            const bool logAcked = acked.contains("LOG " + QString::number(run));
            // Without an acknowledgement the log may be there or not: the writer may have died
            // before the write or just after it.
            if (logAcked)
                QCOMPARE(logs.size(), 1);
            // Stays empty when the day has no log. A nap or nappy found for such a run then fails
            // its comparison below, as it names a log that is not there.
            const QString backendLog = logs.isEmpty() ? QString() : QString::fromStdString(logs[0]["id"].get<std::string>());

            const auto naps = server.store().query("SELECT daily_log_id FROM sleep_entries WHERE id = ?", {sleepId(run)});
            if (acked.contains("SLEEP " + QString::number(run)))
                QCOMPARE(naps.size(), 1);
            for (const auto &nap : naps)
                QCOMPARE(QString::fromStdString(nap["daily_log_id"].get<std::string>()), backendLog);

            const auto nappies = server.store().query("SELECT daily_log_id FROM nappy_entries WHERE id = ?", {nappyId(run)});
            // An acknowledged delete must win over the insert. For an even run an acknowledged
            // nappy must be there once.
            if (acked.contains("UNNAPPY " + QString::number(run)))
                QVERIFY(nappies.isEmpty());
            else if (acked.contains("NAPPY " + QString::number(run)) && run % 2 == 0)
                QCOMPARE(nappies.size(), 1); // odd runs may have queued the delete unacknowledged
            for (const auto &n : nappies)
                QCOMPARE(QString::fromStdString(n["daily_log_id"].get<std::string>()), backendLog);

            // Locally, the log now carries the backend's id, and so do its entries.
            if (!backendLog.isEmpty()) {
                // sqliteRows takes no bound values, so the date goes into the text; dayOf yields
                // only digits and hyphens.
                const auto cached = sqliteRows(dbPath, QStringLiteral("SELECT id FROM daily_logs_cache WHERE log_date = '%1'")
                                                           .arg(dayOf(run)));
                // Comes before the access to the first row, since a failed comparison leaves the
                // function.
                QCOMPARE(cached.size(), 1);
                QCOMPARE(cached[0][0], backendLog);
            }
        }
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Decided before any test object exists. startWriter sets the variable for its child, which
    // therefore runs one writer and does not start the tests again. Both roles need the
    // application object above for their event loop.
    if (qEnvironmentVariableIsSet(kChildEnv))
        return runWriter();
    TestOutboxCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outbox_crash.moc"
