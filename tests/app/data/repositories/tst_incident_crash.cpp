// A writer process reporting an incident (with a second child involved) is
// killed (SIGKILL) at random points, the insert held in flight by the
// stand-in. After every kill, each report the local store shows is on the
// backend or queued, with its involved child; a report the writer told as
// saved is among them; and once a last writer has drained, each report and
// each involved row is on the backend exactly once.
//
// The same executable is the writer when KESTRIN_INCIDENT_CHILD is set.

#include "core/backend/backend_client_provider.h"
#include "core/backend/supabase_client.h"
#include "core/db/app_database.h"
#include "core/db/entity_cache_service.h"
#include "core/sync/outbox_service.h"
#include "core/sync/sync_worker.h"
#include "data/repositories/incidents_repository.h"

#include "standin_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>

using namespace kestrin;
using Json = nlohmann::ordered_json;

namespace {

// Set only in the environment handed to the writer, never in the test's own, since main picks the
// role by it.
const char *kChildEnv = "KESTRIN_INCIDENT_CHILD";
// Runs 1 to 20 may be killed; run 0 is the undisturbed one and -1 stands for a writer that only
// drains.
constexpr int kRuns = 20;
const QString kChild = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");
const QString kOtherChild = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");

// Built from the run number, so test and writer reach the same id without exchanging it: run 7
// gives 0d000000-0000-4000-8000-000000000007.
QString incidentId(int r) { return QStringLiteral("0d000000-0000-4000-8000-%1").arg(r, 12, 10, QLatin1Char('0')); }
// Differs from the report's id in the fourth group, 8001 instead of 8000, so the two never collide
// for any run.
QString involvedId(int r) { return QStringLiteral("0d000000-0000-4000-8001-%1").arg(r, 12, 10, QLatin1Char('0')); }

// The flush is essential: stdout is a pipe here, and a line still in the buffer would vanish with
// a SIGKILL, hiding from the test that the report had been saved.
void ack(const QString &line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The shared pointers are taken by value, so the coroutine keeps those services alive across its
// suspensions. The client is a plain pointer and must outlive the script; runWriter holds it on
// its stack until the script has ended.
QCoro::Task<void> writerScript(SupabaseClient *client, int run, std::shared_ptr<AppDatabase> db,
                               std::shared_ptr<OutboxService> outbox, std::shared_ptr<EntityCacheService> cache,
                               std::shared_ptr<SyncWorker> worker) {
    co_await client->start();
    co_await client->auth().signInWithPassword(qEnvironmentVariable("KESTRIN_INCIDENT_EMAIL"),
                                               qEnvironmentVariable("KESTRIN_INCIDENT_PASSWORD"));
    // A negative run reports nothing and goes on to drain what earlier writers left in the file.
    if (run >= 0) {
        QStringList ids{incidentId(run), involvedId(run)};
        // Hands out the prepared ids in order, so the repository must ask for the report's id
        // first and the involved child's second. There are just two, and takeFirst needs a list
        // that is not empty.
        IncidentsRepository repo(*client, db, outbox, cache, [ids]() mutable { return ids.takeFirst(); });
        NewIncident i;
        i.childId = kChild;
        i.schoolId = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
        i.classId = QString::fromLatin1(standin::StandinServer::kDemoClassId);
        i.severity = QStringLiteral("minor");
        i.occurredAt = QDateTime::currentDateTime().addSecs(-60);
        i.description = QStringLiteral("Fell off the bench");
        i.actionTaken = QStringLiteral("Cold pack");
        i.reportedBy = QString::fromLatin1(standin::StandinServer::kDemoTeacherId);
        i.involved << NewIncidentChild{kOtherChild, QStringLiteral("Your child was near the bench")};
        auto creating = repo.createIncident(i);
        co_await creating;
        // Printed after createIncident has finished and before the drain starts. A kill between
        // the save and this line leaves a saved report without an ack, which is why the test also
        // looks at what the file shows.
        ack("SAVED " + QString::number(run)); // shown as saved from here
    }
    auto draining = worker->drain();
    co_await draining;
    ack("DRAINED");
}

// The writer's whole life: it takes its settings from the environment, runs the script on an event
// loop and returns the exit code, 0 when the script finished and 2 when it threw.
int runWriter() {
    const int run = qEnvironmentVariableIntValue("KESTRIN_INCIDENT_RUN");
    AppDatabase::Options options;
    // Every run gets the same file, so a writer finds the operations its killed predecessors left
    // queued.
    options.filePath = qEnvironmentVariable("KESTRIN_INCIDENT_DB");
    auto db = std::make_shared<AppDatabase>(options);
    SupabaseClientOptions clientOptions;
    clientOptions.url = qEnvironmentVariable("KESTRIN_INCIDENT_URL");
    clientOptions.publishableKey = qEnvironmentVariable("KESTRIN_INCIDENT_KEY");
    clientOptions.secretStore = std::make_shared<MemorySecretStore>();
    // Well above the 150 and 80 ms for which the test holds the inserts, so the delays alone do
    // not cause timeouts.
    clientOptions.requestTimeoutMs = 5000;
    SupabaseClient client(clientOptions);
    auto outbox = std::make_shared<OutboxService>(db, nullptr, sessionUserOf(&client));
    auto cache = std::make_shared<EntityCacheService>(db, EntityCacheService::Clock{}, sessionUserOf(&client));
    auto worker = std::make_shared<SyncWorker>(db, outbox, &client, nullptr);
    // -1 means still running. The callbacks write to this local by reference, so the function must
    // not return before one of them has run.
    int code = -1;
    whenDone<void>(
        writerScript(&client, run, db, outbox, cache, worker), [&] { code = 0; },
        [&](std::exception_ptr e) {
            // Goes to stderr because the test reads stdout as the list of acks.
            std::fprintf(stderr, "writer failed: %s\n", qPrintable(errorMessage(e)));
            code = 2;
        });
    // Sleeps until an event arrives instead of spinning; if the script has already ended, the loop
    // is not entered.
    while (code < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return code;
}

// Reads the writer's file (read-write: a killed writer's log is recovered on opening).
QList<QStringList> sqliteRows(const QString &path, const QString &sql) {
    sqlite3 *db = nullptr;
    QList<QStringList> rows;
    // Without SQLITE_OPEN_CREATE a missing file is an error, rather than a new empty database in
    // which nothing would seem stranded.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the writer's file");
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw std::runtime_error(error.toStdString());
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // SQLite returns a null pointer for NULL, which becomes a null QString. The text is
            // valid only until the next step, so it is copied here.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            row << (text ? QString::fromUtf8(text) : QString());
        }
        rows << row;
    }
    // Must come before the close, since sqlite3_close refuses while a statement is still open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

} // namespace

class TestIncidentCrash : public QObject {
    Q_OBJECT

    struct Run {
        // Stays -1 for a writer ended by a signal, as such a process has no exit code of its own.
        int exitCode = -1;
        // True only if the timer found the writer still running; one that finished before its kill
        // point counts as not killed.
        bool killed = false;
        QStringList acks;
        qint64 elapsedMs = 0;
    };

    // Runs one writer to its end and reports how it went. A negative killAfterMs lets it finish by
    // itself. Throws if the writer cannot be started or is still running after 30 seconds.
    Run startWriter(standin::StandinServer &server, const QString &dbPath, int run, int killAfterMs) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildEnv, "1");
        env.insert("KESTRIN_INCIDENT_RUN", QString::number(run));
        env.insert("KESTRIN_INCIDENT_DB", dbPath);
        env.insert("KESTRIN_INCIDENT_URL", server.baseUrl().toString());
        env.insert("KESTRIN_INCIDENT_KEY", server.publishableKey());
        env.insert("KESTRIN_INCIDENT_EMAIL", "teacher@demo.kestrin.test");
        env.insert("KESTRIN_INCIDENT_PASSWORD", server.demoPassword());
        env.insert("QT_LOGGING_RULES", "kestrin.*.debug=false");
        process.setProcessEnvironment(env);
        Run out;
        QElapsedTimer timer;
        timer.start();
        // Starts this same executable without arguments, so test options given on the command line
        // do not reach the writer.
        process.start(QCoreApplication::applicationFilePath(), {});
        if (!process.waitForStarted(5000))
            throw std::runtime_error("the writer did not start");
        // The process is the timer's context object, so a shot still pending when this function
        // returns is dropped along with it.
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
        // Includes process start-up and sign-in, so kill points drawn from it can fall in those
        // phases too.
        out.elapsedMs = timer.elapsed();
        out.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        out.acks = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Only warns; the caller decides whether a failed exit matters. The calibration and the
        // last writer must exit with 0, the runs between need not.
        if (!out.killed && out.exitCode != 0)
            qWarning().noquote() << QString::fromUtf8(process.readAllStandardError()).right(2000);
        return out;
    }

    // A set tells presence, not how often an id occurs; the closing loop of the test counts rows
    // for that. The table name is put into the text because SQL cannot bind one.
    static QSet<QString> backendIds(standin::StandinServer &server, const QString &table) {
        QSet<QString> ids;
        for (const auto &row : server.store().query(QStringLiteral("SELECT id FROM %1").arg(table)))
            ids << QString::fromStdString(row["id"].get<std::string>());
        return ids;
    }

    // Every report the local store shows (its local copy or a list's copy) is
    // on the backend or queued, and so is the child involved in it.
    void checkNothingStranded(const QString &path, standin::StandinServer &server) {
        // Keys have the form entity/row_id, such as incident/0d000000-0000-4000-8000-000000000007.
        // Dead-lettered operations are left out, so a report whose insert was given up does not
        // pass as queued.
        QSet<QString> queued;
        for (const auto &r : sqliteRows(path, "SELECT entity || '/' || row_id FROM pending_operations "
                                              "WHERE dead_lettered = 0"))
            queued << r[0];
        const QSet<QString> incidents = backendIds(server, "incidents");
        const QSet<QString> involved = backendIds(server, "incident_children");
        QSet<QString> shown;
        for (const auto &r : sqliteRows(path, "SELECT id FROM incidents_cache"))
            shown << r[0];
        for (const auto &r : sqliteRows(path, "SELECT row_id FROM entity_cache WHERE entity_type LIKE 'incidents_admin_%' "
                                              "OR entity_type LIKE 'child_incidents_%'"))
            shown << r[0];
        // Run 0 is included. Runs that are not shown are skipped: a writer killed before it saved
        // has promised nothing.
        for (int run = 0; run <= kRuns; ++run) {
            if (!shown.contains(incidentId(run)))
                continue;
            QVERIFY2(incidents.contains(incidentId(run)) || queued.contains("incident/" + incidentId(run)),
                     qPrintable("report " + QString::number(run) + " is shown but neither on the backend nor queued"));
            QVERIFY2(involved.contains(involvedId(run)) || queued.contains("incident_child/" + involvedId(run)),
                     qPrintable("the child involved in report " + QString::number(run) + " is lost"));
        }
    }

private slots:
    void killedReportsAreNeverShownButLost() {
        QTemporaryDir dir;
        const QString dbPath = dir.filePath("kestrin_staff.sqlite");
        // Lives through all the runs, so the backend keeps what earlier writers delivered, as the
        // local file keeps what they queued.
        standin::StandinServer server;
        server.seedDemo();
        QVERIFY(server.start());

        // One undisturbed run tells how long a writer takes.
        const Run calibration = startWriter(server, dbPath, 0, -1);
        QCOMPARE(calibration.exitCode, 0);
        QVERIFY(calibration.acks.contains("SAVED 0"));
        checkNothingStranded(dbPath, server);

        // The inserts stay in flight a while, so that kills land during them too.
        server.injectFault("POST", "/rest/v1/incidents", standin::Fault{.delayMs = 150});
        server.injectFault("POST", "/rest/v1/incident_children", standin::Fault{.delayMs = 80});
        // Logged so that a failing run's kill points can be drawn again; where in the writer's
        // work they fall still depends on timing.
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo() << "kill points from seed" << seed;
        QRandomGenerator random(seed);
        QSet<QString> acked(calibration.acks.begin(), calibration.acks.end());
        int killed = 0;
        for (int run = 1; run <= kRuns; ++run) {
            // The extra 250 ms make room for the two delays, 150 + 80 = 230. With a calibration of
            // 900 ms the kill falls between 0 and 1149 ms, so some writers may finish first.
            const int killAfter = int(random.bounded(qMax<qint64>(calibration.elapsedMs + 250, 50)));
            const Run r = startWriter(server, dbPath, run, killAfter);
            killed += r.killed ? 1 : 0;
            for (const QString &a : r.acks)
                acked << a;
            checkNothingStranded(dbPath, server);
            // A report told as saved is kept locally.
            if (acked.contains("SAVED " + QString::number(run)))
                QCOMPARE(sqliteRows(dbPath, QStringLiteral("SELECT id FROM incidents_cache WHERE id = '%1'")
                                                .arg(incidentId(run)))
                             .size(),
                         1);
        }
        qInfo() << killed << "of" << kRuns << "writers were killed";

        // A last writer drains whatever the killed ones left.
        server.clearFaults();
        // Comes after the faults are cleared, uses the same file and adds no report of its own.
        const Run last = startWriter(server, dbPath, -1, -1);
        QCOMPARE(last.exitCode, 0);
        checkNothingStranded(dbPath, server);
        // Takes in dead-lettered rows as well, so no operation may have been given up along the
        // way.
        QVERIFY(sqliteRows(dbPath, "SELECT id FROM pending_operations").isEmpty());
        for (int run = 0; run <= kRuns; ++run) {
            const int reports = server.store().query("SELECT id FROM incidents WHERE id = ?", {incidentId(run)}).size();
            const int children =
                server.store().query("SELECT id FROM incident_children WHERE id = ?", {involvedId(run)}).size();
            // Guards against sending twice: an insert can reach the backend while its writer dies
            // before learning so, and a later writer then finds it still queued. Zero is allowed,
            // for a run killed before it saved.
            QVERIFY(reports <= 1 && children <= 1);
            if (acked.contains("SAVED " + QString::number(run))) {
                QCOMPARE(reports, 1);
                QCOMPARE(children, 1);
            }
            QCOMPARE(children, reports); // a report never goes without its involved child
        }
    }
};

// Written by hand instead of using a QTest macro because the executable has two roles. The
// application object comes first, as both the writer and the test need its event loop.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildEnv))
        return runWriter();
    TestIncidentCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_incident_crash.moc"
