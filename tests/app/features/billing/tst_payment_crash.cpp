// A payment recorded from the record-payment sheet by a client process that
// is killed (SIGKILL) at each step: while the request is on its way (the
// backend has not carried it out), while the backend's answer is on its way
// back (the payment is stored), after the answer was lost and the sheet told
// the error, and after the sheet closed on the answer; on a backend with the
// optional migration (one request) and without it (the payment, then the
// line's status). Each time a client started again on the same local store
// shows the invoice's true status (a status left behind its payment is
// brought up to date as the invoice is read), and recording the payment
// again from it never stores a second payment.
//
// The same executable is the client when KESTRIN_PAYMENT_CHILD is set:
// "record" opens the sheet and records; "reopen" opens the invoice by its id,
// tells its status and, when asked, records the same payment again.

#include "core/backend/backend_client_provider.h"
#include "core/backend/supabase_client.h"
#include "core/db/app_database.h"
#include "core/sync/reachability.h"
#include "features/auth/auth_providers.h"
#include "features/billing/billing_providers.h"
#include "features/billing/invoice_detail_view_model.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>

using namespace kestrin;
using Json = nlohmann::ordered_json;

namespace {

const char *kChildEnv = "KESTRIN_PAYMENT_CHILD";
const QString kZaraTuition = QStringLiteral("5c4f2a10-0000-4000-8000-000000000403"); // 3500, pending

void ack(const QString &line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool turnUntil(const std::function<bool()> &done, int ms = 30000) {
    return QTest::qWaitFor(done, ms);
}

// The client: a container over the local store of KESTRIN_PAYMENT_DB, signed
// in as the school's owner, as the app wires it.
int runClient() {
    const QString mode = qEnvironmentVariable(kChildEnv);
    SupabaseClientOptions options;
    options.url = qEnvironmentVariable("KESTRIN_PAYMENT_URL");
    options.publishableKey = qEnvironmentVariable("KESTRIN_PAYMENT_KEY");
    options.secretStore = std::make_shared<MemorySecretStore>();
    options.requestTimeoutMs = 60000; // a slow answer is waited for: the kill decides
    SupabaseClient client(options);
    bool started = false;
    whenDone<void>(
        [](SupabaseClient *c) -> QCoro::Task<void> {
            co_await c->start();
            co_await c->auth().signInWithPassword(qEnvironmentVariable("KESTRIN_PAYMENT_EMAIL"),
                                                  qEnvironmentVariable("KESTRIN_PAYMENT_PASSWORD"));
        }(&client),
        [&] { started = true; }, [](std::exception_ptr) { std::exit(3); });
    if (!turnUntil([&] { return started; }))
        return 3;

    AppDatabase::Options dbOptions;
    dbOptions.filePath = qEnvironmentVariable("KESTRIN_PAYMENT_DB");
    auto db = std::make_shared<AppDatabase>(dbOptions);
    std::shared_ptr<ReachabilityMonitor> monitor =
        std::make_shared<FakeReachabilityMonitor>(NetworkKinds{NetworkKind::wifi});
    ProviderContainer container(std::vector<Override>{
        appDatabaseProvider.overrideWithValue(db),
        supabaseClientProvider.overrideWithValue(&client),
        reachabilityMonitorProvider.overrideWithValue(monitor),
    });
    const QString amount = qEnvironmentVariable("KESTRIN_PAYMENT_AMOUNT");

    std::unique_ptr<InvoiceDetailViewModel> detail;
    if (mode == QLatin1String("reopen")) {
        // The invoice as a restarted app shows it: read by its id.
        // As the screen does: the location's id first, then the container.
        detail = std::make_unique<InvoiceDetailViewModel>();
        detail->setInvoiceId(kZaraTuition);
        detail->attachTo(container);
        if (!turnUntil([&] {
                const auto auth = container.read(authNotifierProvider);
                return detail->hasInvoice() && auth.isData() && detail->paymentsState()->hasData() &&
                       !detail->settling();
            }))
        {
            ack(QStringLiteral("WAITED invoice=%1 auth=%2 notFound=%3 error=%4").arg(detail->hasInvoice()).arg(container.read(authNotifierProvider).isData()).arg(detail->notFound()).arg(detail->loadError()));
            return 4;
        }
        QCoreApplication::processEvents();
        ack(QStringLiteral("STATUS %1 %2").arg(detail->statusKey(), detail->canRecordPayment() ? "offered" : "not-offered"));
        if (qEnvironmentVariable("KESTRIN_PAYMENT_AGAIN") != QLatin1String("1"))
            return 0;
    }

    auto sheet = makeViewModel<RecordPaymentViewModel>(container);
    sheet->setInvoiceId(kZaraTuition);
    sheet->setFinalAmount(3500);
    sheet->setAmount(amount);
    bool over = false;
    QObject::connect(sheet.get(), &RecordPaymentViewModel::recorded, [&](const QString &status) {
        ack(QStringLiteral("RECORDED ") + status);
        over = true;
    });
    QObject::connect(sheet.get(), &ViewModel::message, [&](const QString &text) {
        ack(QStringLiteral("MESSAGE ") + text);
        over = true;
    });
    sheet->submit();
    ack(QStringLiteral("SUBMITTED"));
    if (!turnUntil([&] { return over; }, 120000))
        return 5;
    ack(QStringLiteral("ID ") + sheet->clientId());
    if (mode == QLatin1String("record")) // waits to be killed, as a sheet left open
        turnUntil([] { return false; }, 120000);
    return 0;
}

// Reads the client's file (read-write: a killed client's log is recovered on opening).
QStringList pendingIds(const QString &path) {
    sqlite3 *db = nullptr;
    QStringList ids;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the client's file");
    sqlite3_stmt *stmt = nullptr;
    const char *sql = "SELECT payload_json FROM entity_cache WHERE entity_type LIKE 'pending_payment_ids%'";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            const Json payload = Json::parse(text ? text : "{}", nullptr, false);
            if (payload.is_object() && payload.contains("payment_id"))
                ids << QString::fromStdString(payload["payment_id"].get<std::string>());
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ids;
}

} // namespace

class TestPaymentCrash : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinServer> m_server;

    struct Client {
        std::unique_ptr<QProcess> process;
        QStringList acks;
        void read() {
            acks += QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        }
        bool acked(const QString &prefix) {
            read();
            return std::any_of(acks.begin(), acks.end(), [&](const QString &a) { return a.startsWith(prefix); });
        }
        QString ackOf(const QString &prefix) {
            read();
            for (const QString &a : acks)
                if (a.startsWith(prefix))
                    return a.mid(prefix.size());
            return {};
        }
    };

    Client start(const QString &mode, const QString &dbPath, const QString &amount, bool again = false) {
        Client c;
        c.process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildEnv, mode);
        env.insert("KESTRIN_PAYMENT_DB", dbPath);
        env.insert("KESTRIN_PAYMENT_URL", m_server->baseUrl().toString());
        env.insert("KESTRIN_PAYMENT_KEY", m_server->publishableKey());
        env.insert("KESTRIN_PAYMENT_EMAIL", "owner@demo.kestrin.test");
        env.insert("KESTRIN_PAYMENT_PASSWORD", m_server->demoPassword());
        env.insert("KESTRIN_PAYMENT_AMOUNT", amount);
        env.insert("KESTRIN_PAYMENT_AGAIN", again ? "1" : "0");
        env.insert("QT_LOGGING_RULES", "kestrin.*.debug=false");
        c.process->setProcessEnvironment(env);
        c.process->start(QCoreApplication::applicationFilePath(), {});
        if (!c.process->waitForStarted(5000))
            throw std::runtime_error("the client did not start");
        return c;
    }

    // The stand-in answers from this thread: the event loop turns while waiting.
    void killAndWait(Client &c) {
        c.read();
        c.process->kill(); // SIGKILL
        QVERIFY(QTest::qWaitFor([&] { return c.process->state() == QProcess::NotRunning; }, kestrin::test::kPatienceMs));
    }
    bool finished(Client &c) {
        const bool done = QTest::qWaitFor([&] { return c.process->state() == QProcess::NotRunning; },
                                          kestrin::test::kPatienceMs * 4);
        c.read();
        if (!done || c.process->exitCode() != 0)
            qWarning().noquote() << c.acks.join('\n') << QString::fromUtf8(c.process->readAllStandardError()).right(2000);
        return done && c.process->exitStatus() == QProcess::NormalExit && c.process->exitCode() == 0;
    }

    QList<Json> payments() {
        return m_server->store().query("SELECT id, amount FROM payments WHERE fee_assignment_id = ?", {kZaraTuition});
    }
    QString storedStatus() {
        return QString::fromStdString(
            m_server->store().query("SELECT status FROM fee_assignments WHERE id = ?", {kZaraTuition})
                .first()["status"]
                .get<std::string>());
    }
    bool arrived(const QByteArray &method, const QString &path) {
        for (const auto &r : m_server->requests())
            if (r.method == method && r.path == path)
                return true;
        return false;
    }

private slots:
    void init() {
        m_server = std::make_unique<standin::StandinServer>();
        m_server->seedDemo();
        QVERIFY(m_server->start());
    }
    void cleanup() { m_server.reset(); }

    void killedAtEveryStep_data() {
        QTest::addColumn<bool>("migration");          // the backend has record_payment
        QTest::addColumn<QByteArray>("method");       // the request the step is of
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("storedBeforeRestart"); // payments on the backend when the client died
        QTest::addColumn<QString>("statusStored");     // the line's status then
        QTest::addColumn<QString>("statusShown");      // by the restarted client
        QTest::addColumn<bool>("offered");             // "Record Payment" offered again
        QTest::addColumn<QString>("statusAfter");      // once recorded again (empty: not recorded again)

        const QByteArray post("POST");
        const QString rpc = QStringLiteral("/rest/v1/rpc/record_payment");
        QTest::newRow("request on its way, in full") << true << post << rpc << "held" << "3500" << 0 << "pending" << "pending" << true << "paid";
        QTest::newRow("request on its way, in part") << true << post << rpc << "held" << "1000" << 0 << "pending" << "pending" << true << "partial";
        QTest::newRow("answer on its way back, in full") << true << post << rpc << "drip" << "3500" << 1 << "paid" << "paid" << false << "paid";
        QTest::newRow("answer on its way back, in part") << true << post << rpc << "drip" << "1000" << 1 << "partial" << "partial" << true << "partial";
        QTest::newRow("answer lost, error shown, in full") << true << post << rpc << "lost" << "3500" << 1 << "paid" << "paid" << false << "paid";
        QTest::newRow("answer lost, error shown, in part") << true << post << rpc << "lost" << "1000" << 1 << "partial" << "partial" << true << "partial";
        QTest::newRow("answered, sheet closed") << true << post << rpc << "answered" << "3500" << 1 << "paid" << "paid" << false << "";

        // Without the migration: the payment, then the line's status. A
        // payment whose status was not written yet shows until the invoice
        // is read again, which writes it.
        const QString payments = QStringLiteral("/rest/v1/payments");
        const QString lines = QStringLiteral("/rest/v1/fee_assignments");
        QTest::newRow("tables: the payment on its way") << false << post << payments << "held" << "3500" << 0 << "pending" << "pending" << true << "paid";
        QTest::newRow("tables: the payment's answer on its way back, in full") << false << post << payments << "drip" << "3500" << 1 << "pending" << "paid" << false << "paid";
        QTest::newRow("tables: the payment's answer lost, in part") << false << post << payments << "lost" << "1000" << 1 << "pending" << "partial" << true << "partial";
        QTest::newRow("tables: the status on its way, in full") << false << QByteArray("PATCH") << lines << "held" << "3500" << 1 << "pending" << "paid" << false << "paid";
        QTest::newRow("tables: the status's answer lost, in part") << false << QByteArray("PATCH") << lines << "lost" << "1000" << 1 << "partial" << "partial" << true << "partial";
        QTest::newRow("tables: answered, sheet closed") << false << post << payments << "answered" << "3500" << 1 << "paid" << "paid" << false << "";
    }
    void killedAtEveryStep() {
        QFETCH(bool, migration);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, step);
        QFETCH(QString, amount);
        QFETCH(int, storedBeforeRestart);
        QFETCH(QString, statusStored);
        QFETCH(QString, statusShown);
        QFETCH(bool, offered);
        QFETCH(QString, statusAfter);
        m_server->setMigrationInstalled(migration);

        QTemporaryDir dir;
        const QString dbPath = dir.filePath("kestrin_staff.sqlite");
        standin::Fault fault;
        if (step == "held")
            fault.noAnswer = true;
        else if (step == "drip")
            fault.dripIntervalMs = 2000; // the answer crawls back a byte at a time
        else if (step == "lost")
            fault.loseAnswer = true;
        if (step != "answered")
            m_server->injectFault(method, path, fault);

        Client first = start("record", dbPath, amount);
        if (step == "held")
            QVERIFY(QTest::qWaitFor([&] { return arrived(method, path); }, kestrin::test::kPatienceMs));
        else if (step == "drip")
            QVERIFY(QTest::qWaitFor([&] { return !payments().isEmpty(); }, kestrin::test::kPatienceMs));
        else if (step == "lost")
            QVERIFY(QTest::qWaitFor([&] { return first.acked("MESSAGE Error: "); }, kestrin::test::kPatienceMs));
        else
            QVERIFY(QTest::qWaitFor([&] { return first.acked("RECORDED paid"); }, kestrin::test::kPatienceMs));
        killAndWait(first);
        m_server->clearFaults();
        QCOMPARE(int(payments().size()), storedBeforeRestart);

        // Until the backend confirmed it, the payment's id is kept on disk.
        const QStringList kept = pendingIds(dbPath);
        if (step == "answered") {
            QVERIFY(kept.isEmpty());
        } else {
            QCOMPARE(kept.size(), 1);
            if (storedBeforeRestart)
                QCOMPARE(payments().first()["id"].get<std::string>(), kept.first().toStdString());
        }

        // The app started again shows the true status and records the payment once.
        QCOMPARE(storedStatus(), statusStored); // with the migration, never a payment without its status
        Client again = start("reopen", dbPath, amount, !statusAfter.isEmpty());
        QVERIFY(finished(again));
        QCOMPARE(again.ackOf("STATUS "), statusShown + (offered ? " offered" : " not-offered"));
        if (!statusAfter.isEmpty()) {
            QCOMPARE(again.ackOf("RECORDED "), statusAfter);
            QCOMPARE(again.ackOf("ID "), kept.first());
            QCOMPARE(storedStatus(), statusAfter);
            QVERIFY(pendingIds(dbPath).isEmpty()); // confirmed: released
        }
        QCOMPARE(int(payments().size()), 1);
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildEnv))
        return runClient();
    TestPaymentCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_payment_crash.moc"
