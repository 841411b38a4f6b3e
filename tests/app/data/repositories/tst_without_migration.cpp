// A school's backend without the project's optional migration: the stand-in
// serving only the tables, procedures and functions every school's backend
// has, so record_payment, create_message_thread and
// replace_sibling_discount_rules answer 404 PGRST202. A payment is still
// stored once and its line's status follows its payments; a conversation is
// still made once with its people and first message; a ladder is still
// replaced. Every way an attempt can be cut short (an answer lost after the
// backend stored it, a refusal, a dropped connection, an HTML page) is
// finished by the next attempt, or by the next reading of the line.
#include "data_fixture.h"

#include "data/repositories/billing_repository.h"
#include "data/repositories/message_repository.h"

#include "test_waits.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::billing;
using namespace kestrin::testing;

namespace {

const QString kZaraTuitionLine = QStringLiteral("5c4f2a10-0000-4000-8000-000000000403"); // 3500, pending
const QString kPaymentId = QStringLiteral("5c4f2a10-0000-4000-8000-00000000e001");
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kNomsa = QStringLiteral("5c4f2a10-0000-4000-8000-000000004a01"); // Amahle's guardian

QString text(const Json &v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }

PaymentInput zaraPayment(double amount, const QString &reference = QStringLiteral("SUN-NAIDOO")) {
    PaymentInput input;
    input.id = kPaymentId;
    input.amount = amount;
    input.assignmentId = kZaraTuitionLine;
    input.finalAmount = 3500;
    input.method = PaymentMethod::Eft;
    input.reference = reference;
    return input;
}

// A fault of one request, as the suite injects them.
standin::Fault faultOf(const QString &kind) {
    standin::Fault f;
    if (kind == QLatin1String("answer lost")) {
        f.loseAnswer = true; // carried out, then the connection closes
    } else if (kind == QLatin1String("503")) {
        f.status = 503;
        f.body = R"({"message":"service unavailable","code":"PGRST000"})";
    } else if (kind == QLatin1String("dropped")) {
        f.dropConnection = true; // not carried out
    } else if (kind == QLatin1String("html")) {
        f.status = 200; // a portal's page where the answer was expected
        f.body = "<html><body>Sign in to the network</body></html>";
        f.contentType = "text/html";
    }
    f.times = 1;
    return f;
}

} // namespace

class TestWithoutMigration : public QObject {
    Q_OBJECT

    std::unique_ptr<DataFixture> f;

    QString statusOf(const QString &line) {
        return text(f->rows(QStringLiteral("SELECT status FROM fee_assignments WHERE id = ?"), {line}).first()["status"]);
    }
    int paymentsOf(const QString &line) {
        return f->count(QStringLiteral("SELECT count(*) AS n FROM payments WHERE fee_assignment_id = ?"), {line});
    }
    int rpcCalls(const QString &name) const { return int(f->requestsTo(QStringLiteral("rpc/") + name, "POST").size()); }

private slots:
    void init() {
        f = std::make_unique<DataFixture>(DemoUser::Owner);
        f->server.setMigrationInstalled(false);
    }
    void cleanup() { f.reset(); }

    // --- Payments ---------------------------------------------------------------

    void aPaymentGoesThroughTheTables_data() {
        QTest::addColumn<QList<double>>("payments");
        QTest::addColumn<QStringList>("statuses");
        QTest::newRow("in full") << QList<double>{3500} << QStringList{"paid"};
        QTest::newRow("half and half") << QList<double>{1750, 1750} << QStringList{"partial", "paid"};
        QTest::newRow("fractions of a cent are rounded") << QList<double>{1749.996, 1750.004} << QStringList{"partial", "paid"};
    }
    void aPaymentGoesThroughTheTables() {
        QFETCH(QList<double>, payments);
        QFETCH(QStringList, statuses);
        BillingRepository repo(*f->client, f->cache);
        for (int i = 0; i < payments.size(); ++i) {
            PaymentInput input = zaraPayment(payments[i]);
            input.id.reset();
            const RecordedPayment recorded = run(repo.recordPayment(input));
            QCOMPARE(storedText(recorded.status), statuses[i]);
            QCOMPARE(statusOf(kZaraTuitionLine), statuses[i]);
        }
        QCOMPARE(paymentsOf(kZaraTuitionLine), payments.size());
        QCOMPARE(f->count(QStringLiteral("SELECT CAST(sum(amount) * 100 AS integer) AS n FROM payments WHERE fee_assignment_id = ?"),
                          {kZaraTuitionLine}),
                 350000);
        // The backend was asked for the procedure once: its answer is kept.
        QCOMPARE(rpcCalls(QStringLiteral("record_payment")), 1);
        const auto inserts = f->requestsTo(QStringLiteral("payments"), "POST");
        QCOMPARE(inserts.size(), payments.size());
        const Json row = Json::parse(inserts.first().body.toStdString());
        QVERIFY(!text(row["id"]).isEmpty()); // the client's id: a resend stores nothing twice
        QCOMPARE(text(row["recorded_by"]), QString::fromLatin1(DataFixture::kOwner));
        QVERIFY(text(row["paid_at"]).contains(QLatin1Char('+'))); // a timestamp with its offset
        for (const auto &r : f->rows(QStringLiteral("SELECT recorded_by FROM payments WHERE fee_assignment_id = ?"), {kZaraTuitionLine}))
            QCOMPARE(text(r["recorded_by"]), QString::fromLatin1(DataFixture::kOwner));
    }

    // Each request of a payment fails once, in each way the suite knows:
    // the attempt reports an error (or, where the network layer sent it again
    // by itself, succeeds), and the same payment sent again is stored once,
    // with its line's status.
    void everyInterruptionIsFinishedByTheNextAttempt_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("storedBetween"); // payments stored after the failed attempt
        for (const char *kind : {"answer lost", "503", "dropped", "html"}) {
            const bool stored = QByteArray(kind) == "answer lost";
            QTest::addRow("reading the line: %s", kind) << QByteArray("GET") << "fee_assignments" << kind << 0;
            QTest::addRow("the payment: %s", kind) << QByteArray("POST") << "payments" << kind << (stored ? 1 : 0);
            QTest::addRow("reading the payments: %s", kind) << QByteArray("GET") << "payments" << kind << 1;
            QTest::addRow("the status: %s", kind) << QByteArray("PATCH") << "fee_assignments" << kind << 1;
        }
    }
    void everyInterruptionIsFinishedByTheNextAttempt() {
        QFETCH(QByteArray, method);
        QFETCH(QString, table);
        QFETCH(QString, kind);
        QFETCH(int, storedBetween);
        BillingRepository repo(*f->client, f->cache);
        f->server.injectFault(method, QStringLiteral("/rest/v1/") + table, faultOf(kind));
        bool failed = false;
        try {
            run(repo.recordPayment(zaraPayment(1000)));
        } catch (const BackendException &) {
            failed = true;
        } catch (const RecordFormatError &) {
            failed = true; // an HTML page where rows were expected
        }
        f->server.clearFaults();
        if (failed) {
            QCOMPARE(paymentsOf(kZaraTuitionLine), storedBetween);
            if (storedBetween)
                QCOMPARE(statusOf(kZaraTuitionLine), QStringLiteral("pending")); // what the line shows until finished
        } else {
            // The network layer sent the request again by itself, and that finished it.
            QCOMPARE(paymentsOf(kZaraTuitionLine), 1);
            QCOMPARE(statusOf(kZaraTuitionLine), QStringLiteral("partial"));
        }

        const RecordedPayment again = run(repo.recordPayment(zaraPayment(1000)));
        QCOMPARE(again.status, FeeAssignmentStatus::Partial);
        QCOMPARE(again.payment.id, kPaymentId);
        QCOMPARE(again.payment.amount, 1000.0);
        QCOMPARE(paymentsOf(kZaraTuitionLine), 1);
        QCOMPARE(statusOf(kZaraTuitionLine), QStringLiteral("partial"));
    }

    // The app stopped between the payment and its status (killed, a power
    // cut): the next reading of the line brings the status up to date.
    void aStatusLeftBehindIsSettledWhenTheLineIsRead() {
        BillingRepository repo(*f->client, f->cache);
        f->server.injectFault("PATCH", QStringLiteral("/rest/v1/fee_assignments"), faultOf(QStringLiteral("503")));
        QVERIFY_THROWS_EXCEPTION(BackendException, run(repo.recordPayment(zaraPayment(3500))));
        f->server.clearFaults();
        QCOMPARE(statusOf(kZaraTuitionLine), QStringLiteral("pending"));
        QCOMPARE(run(repo.settleAssignmentStatus(kZaraTuitionLine)), FeeAssignmentStatus::Paid);
        QCOMPARE(statusOf(kZaraTuitionLine), QStringLiteral("paid"));
        // Settled already: read again, nothing is written.
        f->server.clearRequests();
        QCOMPARE(run(repo.settleAssignmentStatus(kZaraTuitionLine)), FeeAssignmentStatus::Paid);
        QVERIFY(f->requestsTo(QStringLiteral("fee_assignments"), "PATCH").isEmpty());
    }

    void theSameIdWithOtherValuesChangesNothing_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("reference");
        QTest::newRow("another amount") << 3000.0 << "SUN-NAIDOO";
        QTest::newRow("another reference") << 1000.0 << "SUN-NAIDOO-2";
    }
    void theSameIdWithOtherValuesChangesNothing() {
        QFETCH(double, amount);
        QFETCH(QString, reference);
        BillingRepository repo(*f->client, f->cache);
        run(repo.recordPayment(zaraPayment(1000)));
        const auto before = f->rows(QStringLiteral("SELECT * FROM payments WHERE fee_assignment_id = ?"), {kZaraTuitionLine});
        try {
            run(repo.recordPayment(zaraPayment(amount, reference)));
            QFAIL("a changed resend was taken for the stored payment");
        } catch (const PaymentAlreadyRecordedError &e) {
            QCOMPARE(e.stored.amount, 1000.0);
        }
        QVERIFY(f->rows(QStringLiteral("SELECT * FROM payments WHERE fee_assignment_id = ?"), {kZaraTuitionLine}) == before);
        QCOMPARE(statusOf(kZaraTuitionLine), QStringLiteral("partial"));
    }

    void aCancelledLineTakesNoPayment() {
        BillingRepository repo(*f->client, f->cache);
        f->server.store().exec(QStringLiteral("UPDATE fee_assignments SET status = 'cancelled' WHERE id = ?"), {kZaraTuitionLine});
        QVERIFY_THROWS_EXCEPTION(LineCancelledError, run(repo.recordPayment(zaraPayment(3500))));
        QVERIFY(f->requestsTo(QStringLiteral("payments"), "POST").isEmpty());
        QCOMPARE(paymentsOf(kZaraTuitionLine), 0);
        QCOMPARE(statusOf(kZaraTuitionLine), QStringLiteral("cancelled"));
    }

    // Cancelled while the payment was on its way: the payment goes again.
    void aLineCancelledMeanwhileKeepsNoPayment() {
        BillingRepository repo(*f->client, f->cache);
        standin::Fault hold;
        hold.holdAnswer = true;
        hold.times = 1;
        // The status is reckoned from the payments: held there, the line is cancelled meanwhile.
        f->server.injectFault("GET", QStringLiteral("/rest/v1/payments"), hold);
        bool done = false;
        std::exception_ptr error;
        whenDone(
            repo.recordPayment(zaraPayment(3500)), [&](RecordedPayment) { done = true; },
            [&](std::exception_ptr e) {
                error = e;
                done = true;
            });
        QVERIFY(QTest::qWaitFor([&] { return f->server.heldAnswerCount() == 1; }, kestrin::test::kPatienceMs));
        QCOMPARE(paymentsOf(kZaraTuitionLine), 1);
        f->server.store().exec(QStringLiteral("UPDATE fee_assignments SET status = 'cancelled' WHERE id = ?"), {kZaraTuitionLine});
        f->server.releaseHeldAnswers();
        QVERIFY(QTest::qWaitFor([&] { return done; }, kestrin::test::kPatienceMs));
        QVERIFY(error);
        QVERIFY_THROWS_EXCEPTION(LineCancelledError, std::rethrow_exception(error));
        QCOMPARE(paymentsOf(kZaraTuitionLine), 0);
        QCOMPARE(statusOf(kZaraTuitionLine), QStringLiteral("cancelled"));
    }

    void aTeacherIsRefused() {
        f->signInAs(DemoUser::Teacher);
        BillingRepository repo(*f->client, f->cache);
        try {
            run(repo.recordPayment(zaraPayment(3500)));
            QFAIL("a teacher recorded a payment");
        } catch (const PostgrestException &e) {
            QCOMPARE(e.code(), QStringLiteral("42501"));
        }
        QCOMPARE(paymentsOf(kZaraTuitionLine), 0);
        QCOMPARE(statusOf(kZaraTuitionLine), QStringLiteral("pending"));
    }

    // --- Conversations ------------------------------------------------------------

    // A request of a new conversation fails once, in each way: sent again
    // with the same ids, the one conversation is finished: one thread, the
    // sender and the guardian once each, one first message.
    void aConversationIsFinishedByTheNextAttempt_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"answer lost", "503", "dropped", "html"})
            for (const char *table : {"message_threads", "child_guardian_links", "message_thread_participants", "messages"})
                QTest::addRow("%s: %s", table, kind) << QString::fromLatin1(table) << QString::fromLatin1(kind);
    }
    void aConversationIsFinishedByTheNextAttempt() {
        QFETCH(QString, table);
        QFETCH(QString, kind);
        f->signInAs(DemoUser::Headmaster);
        MessageRepository repo(*f->client, f->cache);
        const MessageRepository::NewThreadIds ids{QStringLiteral("6b1f3c2e-8a4d-4f0b-9c71-2d5e8f0a1b3c"),
                                                  QStringLiteral("0c9e7d5a-3b1f-4e2d-8a6c-4f1b9e2d7a50")};
        const QString school = QString::fromLatin1(DataFixture::kSchool);
        const QString sender = QString::fromLatin1(DataFixture::kHeadmaster);
        f->server.injectFault(table == QLatin1String("child_guardian_links") ? QByteArray("GET") : QByteArray("POST"),
                              QStringLiteral("/rest/v1/") + table, faultOf(kind));
        std::optional<MessageThread> made;
        try {
            made = run(repo.createThread(QStringLiteral("Sun hats on Friday"), kAmahle, school, sender,
                                         QStringLiteral("Outing"), ids));
        } catch (const BackendException &) {
        } catch (const RecordFormatError &) {
        }
        f->server.clearFaults();
        if (!made) // the user is told, and sends again: the sheet kept the ids
            made = run(repo.createThread(QStringLiteral("Sun hats on Friday"), kAmahle, school, sender,
                                         QStringLiteral("Outing"), ids));
        QCOMPARE(made->id, ids.clientId);
        QCOMPARE(made->subject, QStringLiteral("Outing"));
        QCOMPARE(made->childName, std::optional<QString>(QStringLiteral("Amahle Dlamini")));
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM message_threads WHERE subject = 'Outing'")), 1);
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM message_thread_participants WHERE thread_id = ?"), {ids.clientId}), 2);
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM message_thread_participants WHERE thread_id = ? AND user_id = ?"),
                          {ids.clientId, kNomsa}),
                 1);
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM messages WHERE thread_id = ?"), {ids.clientId}), 1);
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM messages WHERE id = ? AND sender_id = ?"), {ids.messageId, sender}), 1);
        // Never through the procedure's own column.
        QVERIFY(f->rows(QStringLiteral("SELECT client_id FROM message_threads WHERE id = ?"), {ids.clientId}).first()["client_id"].is_null());
    }

    // The guardian already sees the thread (the attempt stopped before the
    // first message): the app started again sends it with the kept ids, and
    // the thread gets its message, nothing else twice.
    void aThreadSeenBeforeItsMessageIsFinished() {
        f->signInAs(DemoUser::Headmaster);
        const MessageRepository::NewThreadIds ids{QStringLiteral("6b1f3c2e-8a4d-4f0b-9c71-2d5e8f0a1b3d"),
                                                  QStringLiteral("0c9e7d5a-3b1f-4e2d-8a6c-4f1b9e2d7a51")};
        const QString school = QString::fromLatin1(DataFixture::kSchool);
        const QString sender = QString::fromLatin1(DataFixture::kHeadmaster);
        {
            MessageRepository first(*f->client, f->cache);
            f->server.injectFault("POST", QStringLiteral("/rest/v1/messages"), faultOf(QStringLiteral("503")));
            QVERIFY_THROWS_EXCEPTION(BackendException, run(first.createThread(QStringLiteral("Hats"), kAmahle, school, sender,
                                                                              QStringLiteral("Outing"), ids)));
            f->server.clearFaults();
        }
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM message_thread_participants WHERE thread_id = ? AND user_id = ?"),
                          {ids.clientId, kNomsa}),
                 1);
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM messages WHERE thread_id = ?"), {ids.clientId}), 0);

        SupabaseClientOptions o;
        o.url = f->server.baseUrl().toString();
        o.publishableKey = f->server.publishableKey();
        o.secretStore = std::make_shared<MemorySecretStore>();
        o.requestTimeoutMs = 5000;
        SupabaseClient restarted(o); // the app started again
        run(restarted.start());
        run(restarted.auth().signInWithPassword(demoEmail(DemoUser::Headmaster), f->server.demoPassword()));
        MessageRepository again(restarted, f->cache);
        f->server.clearRequests();
        const MessageThread made = run(again.createThread(QStringLiteral("Hats"), kAmahle, school, sender,
                                                          QStringLiteral("Outing"), ids));
        QCOMPARE(made.id, ids.clientId);
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM message_threads WHERE id = ?"), {ids.clientId}), 1);
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM message_thread_participants WHERE thread_id = ?"), {ids.clientId}), 2);
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM messages WHERE thread_id = ?"), {ids.clientId}), 1);
        QVERIFY(f->requestsTo(QStringLiteral("message_thread_participants"), "POST").isEmpty()); // they were there
    }

    // An id of another conversation is never answered as this one.
    void anotherConversationsIdIsRefused() {
        f->signInAs(DemoUser::Headmaster);
        MessageRepository repo(*f->client, f->cache);
        const QString school = QString::fromLatin1(DataFixture::kSchool);
        const QString sender = QString::fromLatin1(DataFixture::kHeadmaster);
        const MessageRepository::NewThreadIds ids{QStringLiteral("6b1f3c2e-8a4d-4f0b-9c71-2d5e8f0a1b3e"), QString()};
        run(repo.createThread(QStringLiteral("Hats"), std::nullopt, school, sender, QStringLiteral("Outing"), ids));
        try {
            run(repo.createThread(QStringLiteral("Other"), std::nullopt, school, sender, QStringLiteral("Concert"), ids));
            QFAIL("another conversation's id was answered");
        } catch (const PostgrestException &e) {
            QCOMPARE(e.code(), QStringLiteral("23505"));
        }
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM message_threads WHERE subject = 'Concert'")), 0);
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM messages WHERE thread_id = ?"), {ids.clientId}), 1);
    }

    // --- The ladder ----------------------------------------------------------------

    void aLadderIsReplacedRankByRank() {
        BillingRepository repo(*f->client, f->cache);
        const QString school = QString::fromLatin1(DataFixture::kSchool);
        run(repo.upsertSiblingDiscountRules({{0, 1}, {10, 2}, {20, 3}}, school)); // {percentage, rank}
        run(repo.upsertSiblingDiscountRules({{0, 1}, {15, 2}}, school));
        QCOMPARE(f->rows(QStringLiteral("SELECT sibling_rank, discount_pct FROM sibling_discount_rules WHERE school_id = ? "
                                        "ORDER BY sibling_rank"),
                         {school})
                     .size(),
                 2);
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM sibling_discount_rules WHERE school_id = ? AND "
                                         "sibling_rank = 2 AND discount_pct = 15"),
                          {school}),
                 1);
        // A delete that fails leaves a rule for every rank the school had or asked for.
        f->server.injectFault("DELETE", QStringLiteral("/rest/v1/sibling_discount_rules"), faultOf(QStringLiteral("503")));
        QVERIFY_THROWS_EXCEPTION(BackendException, run(repo.upsertSiblingDiscountRules({{5, 1}}, school)));
        f->server.clearFaults();
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM sibling_discount_rules WHERE school_id = ?"), {school}), 2);
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM sibling_discount_rules WHERE school_id = ? AND "
                                         "sibling_rank = 1 AND discount_pct = 5"),
                          {school}),
                 1);
        run(repo.upsertSiblingDiscountRules({{5, 1}}, school));
        QCOMPARE(f->count(QStringLiteral("SELECT count(*) AS n FROM sibling_discount_rules WHERE school_id = ?"), {school}), 1);
        QCOMPARE(rpcCalls(QStringLiteral("replace_sibling_discount_rules")), 1);
        for (const auto &r : f->requestsTo(QStringLiteral("sibling_discount_rules")))
            QVERIFY2(!r.query.contains(QStringLiteral("on_conflict")), qPrintable(r.query)); // no key the backend may lack
    }
};

QTEST_GUILESS_MAIN(TestWithoutMigration)
#include "tst_without_migration.moc"
