// The billing repository against the stand-in backend with the demo school:
// families, invoice lines, payments, the summary, overdue accounts, fee
// templates, settings, sibling discount rules and invoice generation,
// including the backend failing part-way.
#include "../../core/backend/task_wait.h"

#include "core/backend/supabase_client.h"
#include "core/db/entity_cache_service.h"
#include "data/repositories/billing_calculations.h"
#include "data/repositories/billing_repository.h"
#include "standin_server.h"

#include "data/models/child.h"
#include "log_capture.h"
#include "test_waits.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace kestrin;
using namespace kestrin::billing;
using Json = nlohmann::ordered_json;
using kestrin::standin::StandinServer;
using ::testing::await;

namespace {

const QString kSchool = StandinServer::kDemoSchoolId;
const QString kFamily = "5c4f2a10-0000-4000-8000-0000000000f1";
const QString kOBrien = "5c4f2a10-0000-4000-8000-0000000000f2";
const QString kNaledi = "5c4f2a10-0000-4000-8000-0000000000d5";
const QString kAmahle = "5c4f2a10-0000-4000-8000-0000000000d1";
const QString kLiam = "5c4f2a10-0000-4000-8000-0000000000d2";
const QString kTuition = "5c4f2a10-0000-4000-8000-000000000101";
const QString kAftercare = "5c4f2a10-0000-4000-8000-000000000103";
const QString kZaraTuitionLine = "5c4f2a10-0000-4000-8000-000000000403";
const QString kNalediTuitionLine = "5c4f2a10-0000-4000-8000-000000000405";

// Throws when the value is null or not a string, so a nullable field has to be checked with
// is_null() first, as recordPayment does for the notes.
QString text(const Json &v) { return QString::fromStdString(v.get<std::string>()); }

} // namespace

using RuleList = QList<QPair<int, double>>;

// Each test gets its own server, signed-in client, cache file and repository from init(), and
// cleanup() takes them down again. No stored row, cached list or recorded request passes from one
// test to the next, so the tests can count rows and requests exactly and run in any order.
class TestBillingRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    // The repository works on this same client, not on a copy: tests sign out and in as someone
    // else through m_client, and the repository's next call runs with the new session.
    std::unique_ptr<SupabaseClient> m_client;
    // Holds the cache database's file and deletes the directory when destroyed, so it has to
    // outlive m_db.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with the EntityCacheService that init() hands to the repository.
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<BillingRepository> m_repo;

    BillingRepository &repo() { return *m_repo; }

    // Gives the requests recorded since the last clearRequests(), oldest first, which is why tests
    // can take first() and last(). The path has to match exactly and the query string is not part
    // of it. A procedure is asked for as "rpc/name", because it lives under the same /rest/v1/
    // prefix.
    QList<standin::RecordedRequest> requests(const QByteArray &method, const QString &table) const {
        QList<standin::RecordedRequest> out;
        for (const auto &r : m_server->requests())
            if (r.method == method && r.path == "/rest/v1/" + table)
                out << r;
        return out;
    }
    // Reads the backend's tables directly, past the repository and its cache, so a check on a
    // write does not depend on the repository's own reading code.
    QList<Json> rows(const QString &sql, const QVariantList &params = {}) { return m_server->store().query(sql, params); }
    // Makes the backend answer 503 to one method on one table or procedure. One failure is the
    // default; tests that need it to keep failing pass -1 and end it with clearFaults().
    void fault(const QByteArray &method, const QString &table, int times = 1) {
        standin::Fault f;
        f.status = 503;
        f.body = R"({"message":"service unavailable","code":"PGRST000"})";
        f.times = times;
        m_server->injectFault(method, "/rest/v1/" + table, f);
    }
    // Picks templates by id alone and returns them in the order asked for. An id that is not found
    // is left out silently, and a failed read gives an empty list, so this has to run before a
    // test makes the backend fail.
    QList<FeeTemplate> activeTemplates(std::initializer_list<QString> ids) {
        const auto all = await(repo().getFeeTemplates(kSchool));
        QList<FeeTemplate> out;
        for (const auto &id : ids)
            for (const auto &t : all.value)
                if (t.id == id)
                    out.append(t);
        return out;
    }
    // child id → final amount of the lines of one fee.
    QMap<QString, double> linesOfFee(const QString &feeId) {
        // Keyed by child, so its size is the number of children charged. Two lines for one child
        // would fold into one entry; the created count that generateInvoices returns is what would
        // show them.
        QMap<QString, double> out;
        for (const auto &r : rows("SELECT child_id, final_amount FROM fee_assignments WHERE fee_id = ?", {feeId}))
            out.insert(text(r["child_id"]), r["final_amount"].get<double>());
        return out;
    }
    // Finds the fee by template and by the start of the current billing period, and gives an empty
    // string when there is none. Tests use that empty string as proof that generation wrote no
    // fee.
    QString feeOfThisMonth(const QString &templateId) {
        const auto r = rows("SELECT id FROM fees WHERE template_id = ? AND billing_period_start = ?",
                            {templateId, row::dayText(periodStart(QDate::currentDate()))});
        return r.isEmpty() ? QString() : text(r.first()["id"]);
    }

private slots:
    // The order matters: the server has to be running before its address is read, the client has
    // to be signed in before the repository is used, and the recorded requests are cleared last. A
    // failed check here makes Qt Test skip the test itself.
    void init() {
        m_server = std::make_unique<StandinServer>();
        QVERIFY(m_server->start());
        m_server->seedDemo();
        SupabaseClientOptions options;
        options.url = m_server->baseUrl().toString();
        options.publishableKey = m_server->publishableKey();
        options.secretStore = std::make_shared<MemorySecretStore>();
        // Without automatic token refresh the client sends no requests of its own in the
        // background that could turn up among the recorded ones.
        options.auth.autoRefreshToken = false;
        // Bounds how long a request without an answer can hold up a test.
        options.requestTimeoutMs = 5000;
        m_client = std::make_unique<SupabaseClient>(options);
        await(m_client->start());
        // Billing is super_admin's (fee templates and settings) and admin's.
        await(m_client->auth().signInWithPassword("owner@demo.kestrin.test", m_server->demoPassword()));
        m_dir = std::make_unique<QTemporaryDir>();
        AppDatabase::Options dbOptions;
        // A new file for each test means that anything read while the server is unreachable was
        // cached by that same test.
        dbOptions.filePath = m_dir->filePath("cache.sqlite");
        m_db = std::make_shared<AppDatabase>(dbOptions);
        m_repo = std::make_shared<BillingRepository>(*m_client, std::make_shared<EntityCacheService>(m_db));
        // Drops the requests made by starting and signing in, so every count in a test begins at
        // zero.
        m_server->clearRequests();
    }
    // Runs after failed tests as well. It goes from user to used: the repository before the
    // database and the client it works with, the client before its server, and the database before
    // the directory that holds its open file.
    void cleanup() {
        m_repo.reset();
        m_db.reset();
        m_client.reset();
        m_server.reset();
        m_dir.reset();
    }

    // --- Families and parents ---------------------------------------------------------

    void familiesWithCountsThenFromTheCache() {
        // An inactive child does not count; a parent counts whatever its flags.
        m_server->store().exec("UPDATE children SET is_active = 0 WHERE id = ?", {kAmahle});
        // The seed gives this family two children and two parents. With one child switched off,
        // childCount has to drop to 1 while parentCount stays at 2. This read also fills the cache
        // that the offline half depends on.
        const auto online = await(repo().getFamilies(kSchool));
        QCOMPARE(online.size(), qsizetype(2));
        QCOMPARE(online[0].displayName, QString("O'Brien")); // Z to A
        QCOMPARE(online[1].displayName, QString("Khumalo-Dlamini"));
        QCOMPARE(online[1].childCount, 1);
        QCOMPARE(online[1].parentCount, 2);
        QCOMPARE(online[0].childCount, 1);
        QCOMPARE(online[0].parentCount, 1);
        QCOMPARE(online[1].inviteCode, std::optional<QString>("KHUDLA7"));

        m_server->setUnreachable(true);
        // ignoreMessage has to come before the call that logs. It also makes the message
        // compulsory: if it never appears the test fails, so this proves that the cache was used
        // and not the server.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Billing\\] getFamilies offline → cache: .+"));
        auto offline = await(repo().getFamilies(kSchool));
        // The order of cached families is not part of what is tested, so they are sorted here.
        // Sorting is A to Z, the reverse of the online list, so the indexes below are swapped:
        // kFamily is now at 0.
        std::sort(offline.begin(), offline.end(), [](auto &a, auto &b) { return a.displayName < b.displayName; });
        QCOMPARE(offline.size(), qsizetype(2));
        QCOMPARE(offline[0].id, kFamily);
        QCOMPARE(offline[0].childCount, 1);
        QCOMPARE(offline[0].parentCount, 2);
        QCOMPARE(offline[1].id, kOBrien);
        QCOMPARE(offline[1].childCount, 1);
    }

    // Follows one new family through creation, renaming, taking in a child and getting two
    // parents, then checks what still works without the server: reading parents does, creating a
    // family does not.
    void familyAndParentWrites() {
        const auto created = await(repo().createFamily("Naidoo", kSchool));
        QCOMPARE(created.displayName, QString("Naidoo"));
        QVERIFY(!created.notes);
        QCOMPARE(created.childCount, 0);
        const auto insert = requests("POST", "families").last();
        // Compared as text, so key order counts too, and missing notes have to be sent as an
        // explicit null.
        QCOMPARE(QString::fromUtf8(insert.body), QString(R"({"school_id":"%1","display_name":"Naidoo","notes":null})").arg(kSchool));

        const auto noted = await(repo().updateFamily("Naidoo-Pillay", created.id, QString("Gate code 1234")));
        QCOMPARE(noted.notes, std::optional<QString>("Gate code 1234"));
        // An absent note clears the stored one; it does not mean "leave as it is". A caller that
        // only renames a family has to pass the current notes along.
        const auto cleared = await(repo().updateFamily("Naidoo-Pillay", created.id, std::nullopt));
        QVERIFY(!cleared.notes);
        QCOMPARE(cleared.displayName, QString("Naidoo-Pillay"));

        const QString zara = "5c4f2a10-0000-4000-8000-0000000000d3";
        await(repo().assignChildToFamily(zara, created.id));
        QCOMPARE(text(rows("SELECT family_id FROM children WHERE id = ?", {zara}).first()["family_id"]), created.id);

        // The three contact flags are left unset on purpose here: the check below pins their
        // defaults, which are primary and billing contact yes, emergency contact no.
        ParentRecordInput input;
        input.familyId = created.id;
        input.schoolId = kSchool;
        input.fullName = "Priya Naidoo";
        input.relationship = "mother";
        input.email = "priya@example.test";
        const auto parent = await(repo().createParentRecord(input));
        QVERIFY(parent.isPrimaryContact && parent.isBillingContact && !parent.isEmergencyContact);
        QVERIFY(!parent.phone);
        // The same input goes in again with only the name changed, so this parent is a primary
        // contact too. Both keep the flag, which shows that adding a second primary contact does
        // not demote the first.
        input.fullName = "Dev Naidoo";
        await(repo().createParentRecord(input));

        const auto parents = await(repo().getParentRecords(kFamily));
        QCOMPARE(parents.size(), qsizetype(2));
        QCOMPARE(parents[0].fullName, QString("Nomsa Dlamini")); // primary contact first
        QCOMPARE(parents[0].relationship, QString("mother"));
        const auto both = await(repo().getParentRecords(created.id));
        QCOMPARE(both.size(), qsizetype(2));
        QVERIFY(both[0].isPrimaryContact && both[1].isPrimaryContact);

        m_server->setUnreachable(true);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Billing\\] getParentRecords offline → cache: "));
        QCOMPARE(await(repo().getParentRecords(kFamily)).size(), qsizetype(2));
        // Writes are not queued for later: without the server the caller gets the exception at
        // once.
        QVERIFY_THROWS_EXCEPTION(NetworkException, await(repo().createFamily("Offline", kSchool)));
    }

    void childrenOfAFamily() {
        const QString younger = "5c4f2a10-0000-4000-8000-0000000000d8";
        // The extra child has the same school, class and family as a child that should be listed,
        // so is_active = 0 is the one thing that can keep it out.
        m_server->store().exec("INSERT INTO children (id, school_id, class_id, family_id, first_name, last_name, "
                               "date_of_birth, is_active) VALUES (?, ?, ?, ?, 'Lindiwe', 'Khumalo', '2024-01-20', 0)",
                               {younger, kSchool, StandinServer::kDemoClassId, kFamily});
        const auto children = await(repo().getChildrenForFamily(kFamily));
        QCOMPARE(children.size(), qsizetype(2)); // the inactive one left out
        QCOMPARE(children[0].id, kAmahle);      // youngest first
        QCOMPARE(children[0].className, std::optional<QString>("Butterflies"));
        QCOMPARE(children[1].id, kNaledi);

        m_server->setUnreachable(true);
        // The cached answer has to apply the same rule as the online one: 2 children, without the
        // inactive one.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Billing\\] getChildrenForFamily offline → cache: .+"));
        QCOMPARE(await(repo().getChildrenForFamily(kFamily)).size(), qsizetype(2));
    }

    // --- Invoice lines, payments, summary, overdue -------------------------------------------

    void invoicesOfTheSchoolAndOfAFamily() {
        // Loads the whole school's list first, which is also what fills the school's cached list
        // for the offline part at the end.
        const auto all = await(repo().getFeeAssignments(kSchool));
        QCOMPARE(all.size(), qsizetype(16));
        const auto naledi = std::find_if(all.begin(), all.end(), [](auto &a) { return a.id == kNalediTuitionLine; });
        QVERIFY(naledi != all.end());
        QCOMPARE(naledi->childFullName(), QString("Naledi Khumalo"));
        QCOMPARE(naledi->familyDisplayName, std::optional<QString>("Khumalo-Dlamini"));
        QCOMPARE(naledi->className, std::optional<QString>("Little Lions"));
        QVERIFY(naledi->feeName.startsWith("Tuition — "));
        // addMonths shortens the day when the target month is too short (31 March becomes the last
        // day of February). That does no harm here, because only its year and month are used and
        // the day is set to 7.
        const QDate lastMonth = QDate::currentDate().addMonths(-1);
        QCOMPARE(naledi->dueDate, QDateTime(QDate(lastMonth.year(), lastMonth.month(), 7), QTime(0, 0)));
        QCOMPARE(naledi->status, FeeAssignmentStatus::Partial);

        // The status filter is checked online here and against the cache further down, where it
        // has to work without the backend's help.
        const auto paid = await(repo().getFeeAssignments(kSchool, FeeAssignmentStatus::Paid));
        QCOMPARE(paid.size(), qsizetype(3));

        const auto family = await(repo().getAssignmentsForFamily(kFamily));
        QCOMPARE(family.size(), qsizetype(6));
        // After this the family's read drops the cancelled line, so 6 lines become 5. The school's
        // list is not read again, so its cached lines date from the first call.
        await(repo().updateAssignmentStatus(kNalediTuitionLine, FeeAssignmentStatus::Cancelled));
        QCOMPARE(await(repo().getAssignmentsForFamily(kFamily)).size(), qsizetype(5));
        // An unknown family is an empty list, not an error.
        QCOMPARE(await(repo().getAssignmentsForFamily("5c4f2a10-0000-4000-8000-0000000000ff")).size(), qsizetype(0));

        // Offline: the family's lines moved to the family's scope; the school's
        // cached list keeps the others, filtered by stored status.
        m_server->setUnreachable(true);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Billing\\] getFeeAssignments offline → cache: "));
        const auto pendingOffline = await(repo().getFeeAssignments(kSchool, FeeAssignmentStatus::Pending));
        QCOMPARE(pendingOffline.size(), qsizetype(4)); // 8 pending, 4 of them now in the family's scope
        for (const auto &line : pendingOffline)
            QCOMPARE(line.status, FeeAssignmentStatus::Pending);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Billing\\] getAssignmentsForFamily offline → cache: "));
        QCOMPARE(await(repo().getAssignmentsForFamily(kFamily)).size(), qsizetype(6)); // as last cached, cancelled line too
    }

    // The sums depend on today's date, because a line counts as overdue by its fee's due date as
    // well as by its stored status.
    void summaryAndOverdueOfTheDemoSchool() {
        // Last month's open lines are all overdue; the partly paid tuition of
        // 3500 counts whole (payments are not deducted). This month's holiday
        // club (one stored overdue, one partly paid: 850) and swimming (one
        // partly paid: 480) are overdue too; the outing is not due yet.
        const auto summary = await(repo().getBillingSummary(kSchool));
        QCOMPARE(summary.overdueCount, 11);
        QCOMPARE(summary.pendingCount, 1);
        // The terms add up to 1 + 2 + 1 + 2 + 2 + 3 = 11 lines, the same as overdueCount, and to
        // 18590. The 3150 is a 3500 tuition with 10 percent sibling discount.
        QCOMPARE(summary.overdueAmount, 3150 + 2 * 3500.0 + 3500 + 2 * 900 + 850 + 850 + 480 + 480 + 480);
        // Outstanding is overdue plus pending: 18590 + 250 = 18840.
        QCOMPARE(summary.totalOutstanding, summary.overdueAmount + 250);

        const auto overdue = await(repo().getOverdueAssignments(kSchool));
        QVERIFY(!overdue.failed);
        QCOMPARE(overdue.value.size(), qsizetype(11));
        for (const auto &line : overdue.value)
            QVERIFY(line.status != FeeAssignmentStatus::Paid);
        // The overdue list is read from the lines alone: no payments are asked for.
        QVERIFY(requests("GET", "payments").isEmpty());

        // A line stored as overdue but due ahead is overdue in the summary only;
        // a pending line due ahead is pending.
        m_server->store().exec(
            "INSERT INTO fees (id, school_id, template_id, name, due_date) VALUES (?, ?, NULL, 'Outing', ?)",
            {"5c4f2a10-0000-4000-8000-000000000399", kSchool, row::dayText(QDate::currentDate().addDays(10))});
        // Both new lines hang on a fee due in ten days and differ in stored status only. In the
        // summary the 120 line raises overdueCount from 11 to 12 and the 80 line raises
        // pendingCount from 1 to 2, and together they add 200. The overdue list goes by the due
        // date and stays at 11.
        m_server->store().exec("INSERT INTO fee_assignments (fee_id, child_id, base_amount, discount_pct, final_amount, "
                               "status) VALUES (?, ?, 120, 0, 120, 'overdue'), (?, ?, 80, 0, 80, 'pending')",
                               {"5c4f2a10-0000-4000-8000-000000000399", kLiam, "5c4f2a10-0000-4000-8000-000000000399", kAmahle});
        const auto later = await(repo().getBillingSummary(kSchool));
        QCOMPARE(later.overdueCount, 12);
        QCOMPARE(later.pendingCount, 2);
        QCOMPARE(later.totalOutstanding, summary.totalOutstanding + 200);
        QCOMPARE(await(repo().getOverdueAssignments(kSchool)).value.size(), qsizetype(11));
    }

    // Three different reads on a school without fees cost one request for the fees each. With no
    // fee ids to ask about, the request for invoice lines has to be left out altogether.
    void schoolWithoutFeesAsksOnce() {
        const QString empty = "5c4f2a10-0000-4000-8000-0000000000ee";
        m_server->store().exec("INSERT INTO schools (id, name) VALUES (?, 'Empty')", {empty});
        QCOMPARE(await(repo().getBillingSummary(empty)), BillingSummary{});
        QVERIFY(await(repo().getFeeAssignments(empty)).empty());
        QVERIFY(await(repo().getOverdueAssignments(empty)).value.empty());
        QCOMPARE(requests("GET", "fees").size(), 3);
        QCOMPARE(requests("GET", "fee_assignments").size(), 0);
    }

    // Each row gives the line's final amount, the payments made in turn, the amounts expected in
    // storage and the line's status after each payment. The three lists have to be equally long,
    // since the test walks them with one index.
    void recordPayment_data() {
        QTest::addColumn<double>("finalAmount");
        QTest::addColumn<QList<double>>("payments");
        QTest::addColumn<QList<double>>("stored");
        QTest::addColumn<QStringList>("statuses");
        QTest::newRow("full") << 3500.0 << QList<double>{3500} << QList<double>{3500} << QStringList{"paid"};
        QTest::newRow("half and half") << 3500.0 << QList<double>{1750, 1750} << QList<double>{1750, 1750}
                                       << QStringList{"partial", "paid"};
        // The final amount has a fraction of a cent that a payer never sees. Paying the rounded
        // 1049.38 has to settle the 1049.376 and not leave the line partial.
        QTest::newRow("shown amount of a line with fractions")
            << 1049.376 << QList<double>{1049.38} << QList<double>{1049.38} << QStringList{"paid"};
        // Rounding comes before adding up: 333.33 + 666.67 = 1000.00, so the line is paid. The
        // amounts as entered come to 999.999 and would leave it partial.
        QTest::newRow("fractions of a cent are rounded")
            << 1000.0 << QList<double>{333.333, 666.666} << QList<double>{333.33, 666.67}
            << QStringList{"partial", "paid"};
    }
    // Pays one line step by step and checks the stored status after each step, then checks that
    // every payment went through the record_payment procedure alone.
    void recordPayment() {
        QFETCH(double, finalAmount);
        QFETCH(QList<double>, payments);
        QFETCH(QList<double>, stored);
        QFETCH(QStringList, statuses);
        // The status is worked out from the stored final amount, so the row has to be changed too;
        // passing the amount in the input would not be enough.
        m_server->store().exec("UPDATE fee_assignments SET final_amount = ? WHERE id = ?", {finalAmount, kZaraTuitionLine});
        for (int i = 0; i < payments.size(); ++i) {
            PaymentInput input;
            input.amount = payments[i];
            input.assignmentId = kZaraTuitionLine;
            input.finalAmount = finalAmount;
            input.method = PaymentMethod::Cash;
            input.reference = "SUN-NAIDOO";
            // No id is set in the input, so each round is a new payment and not a resend of the
            // one before.
            const Payment p = await(repo().recordPayment(input)).payment;
            QCOMPARE(p.amount, stored[i]);
            QCOMPARE(p.method, PaymentMethod::Cash);
            QCOMPARE(text(rows("SELECT status FROM fee_assignments WHERE id = ?", {kZaraTuitionLine}).first()["status"]),
                     statuses[i]);
        }
        // One request each: the payment and its status are one write.
        QCOMPARE(requests("POST", "rpc/record_payment").size(), payments.size());
        // Separate writes to payments and to fee_assignments could leave a payment without its
        // status if the second one failed, so neither may appear.
        QVERIFY(requests("POST", "payments").isEmpty());
        QVERIFY(requests("PATCH", "fee_assignments").isEmpty());
        const auto body = Json::parse(requests("POST", "rpc/record_payment").first().body.toStdString());
        // A note that was not given is sent as null under its own key.
        QVERIFY(body["p_notes"].is_null());
        QVERIFY(!text(body["p_paid_at"]).endsWith("Z"));
        QVERIFY(!text(body["p_id"]).isEmpty()); // made by the client, so that a resend stores nothing twice
        // The user who recorded the payment is stored with it, here the owner signed in by init().
        for (const auto &r : rows("SELECT recorded_by FROM payments WHERE fee_assignment_id = ?", {kZaraTuitionLine}))
            QCOMPARE(text(r["recorded_by"]), QString(StandinServer::kDemoOwnerId));
        const auto history = await(repo().getPaymentsForAssignment(kZaraTuitionLine));
        QCOMPARE(int(history.size()), payments.size());
    }

    // The refused call has to change nothing: the exception arrives and the line is still pending.
    void failedPaymentReachesTheCaller() {
        fault("POST", "rpc/record_payment");
        PaymentInput input;
        input.amount = 100;
        input.assignmentId = kZaraTuitionLine;
        input.finalAmount = 3500;
        QVERIFY_THROWS_EXCEPTION(NetworkException, await(repo().recordPayment(input)));
        QCOMPARE(text(rows("SELECT status FROM fee_assignments WHERE id = ?", {kZaraTuitionLine}).first()["status"]),
                 QString("pending"));
    }

    // Qt Test runs private slots that take no arguments and return void, so this helper and the
    // two after it are not taken for tests.
    QString statusOf(const QString &line) {
        return text(rows("SELECT status FROM fee_assignments WHERE id = ?", {line}).first()["status"]);
    }
    int paymentsOf(const QString &line) {
        return int(rows("SELECT id FROM payments WHERE fee_assignment_id = ?", {line}).size());
    }
    // The id is fixed by default, so two calls describe one and the same payment and the second
    // counts as a resend. Tests build on this: an equal amount means a true retry, another amount
    // a conflicting one.
    PaymentInput zaraPayment(double amount, const QString &id = "5c4f2a10-0000-4000-8000-00000000e001") {
        PaymentInput input;
        input.id = id;
        input.amount = amount;
        input.assignmentId = kZaraTuitionLine;
        input.finalAmount = 3500;
        input.method = PaymentMethod::Eft;
        input.reference = "SUN-NAIDOO";
        return input;
    }

    // The status check belongs to the procedure, and its refusal arrives as an exception type of
    // its own. The repository may not try the payments table instead, and the line has to stay
    // cancelled.
    void aCancelledLineTakesNoPayment() {
        m_server->store().exec("UPDATE fee_assignments SET status = 'cancelled' WHERE id = ?", {kZaraTuitionLine});
        QVERIFY_THROWS_EXCEPTION(LineCancelledError, await(repo().recordPayment(zaraPayment(3500))));
        QVERIFY(requests("POST", "payments").isEmpty());
        QCOMPARE(paymentsOf(kZaraTuitionLine), 0);
        QCOMPARE(statusOf(kZaraTuitionLine), QString("cancelled"));
    }

    // Only the school's super_admin and admin record payments; the status
    // is reckoned with the line's stored final amount, whatever the caller holds.
    void onlyAdministratorsRecordPayments() {
        await(m_client->auth().signOut());
        await(m_client->auth().signInWithPassword("teacher@demo.kestrin.test", m_server->demoPassword()));
        // A try block is used here because the error's code has to be looked at, not just its
        // type. 42501 is PostgreSQL's code for insufficient privilege.
        try {
            await(repo().recordPayment(zaraPayment(3500)));
            QFAIL("a teacher recorded a payment");
        } catch (const PostgrestException &e) {
            QCOMPARE(e.code(), QString("42501"));
        }
        QCOMPARE(paymentsOf(kZaraTuitionLine), 0);
        QCOMPARE(statusOf(kZaraTuitionLine), QString("pending"));
    }
    void theStoredFinalAmountDecides() {
        PaymentInput input = zaraPayment(3500);
        // Measured against this 7000, a payment of 3500 would be partial. Measured against the
        // stored 3500 it is paid, which is the answer expected.
        input.finalAmount = 7000; // an old copy of the line
        QCOMPARE(await(repo().recordPayment(input)).status, FeeAssignmentStatus::Paid);
        QCOMPARE(statusOf(kZaraTuitionLine), QString("paid"));
    }

    // The backend stored the payment and its status, and the answer was lost
    // on the way back: the same payment sent again stores nothing twice and
    // answers the stored payment with the line's status.
    void anAnswerLostAfterTheBackendStoredIt() {
        // With this fault the backend does its work and the answer is then dropped, so the client
        // sees the same NetworkException as when nothing was stored. The payment id is what lets
        // it find out by sending again.
        standin::Fault lost;
        lost.loseAnswer = true; // every answer (the network layer may send it again itself)
        m_server->injectFault("POST", "/rest/v1/rpc/record_payment", lost);
        QVERIFY_THROWS_EXCEPTION(NetworkException, await(repo().recordPayment(zaraPayment(1000))));
        m_server->clearFaults();
        // One row, however often the network layer repeated the request under the same id.
        QCOMPARE(paymentsOf(kZaraTuitionLine), 1);
        QCOMPARE(statusOf(kZaraTuitionLine), QString("partial")); // never a payment without its status

        // Built afresh but with the same id and values. The reply has to carry the first payment
        // and a status of partial, since 1000 of 3500 is paid; counting the resend as new money
        // would store 2000.
        const RecordedPayment again = await(repo().recordPayment(zaraPayment(1000)));
        QCOMPARE(again.status, FeeAssignmentStatus::Partial);
        QCOMPARE(again.payment.amount, 1000.0);
        // The amount of 0 plays no part here; the helper is called just for its fixed id.
        QCOMPARE(again.payment.id, *zaraPayment(0).id);
        QCOMPARE(paymentsOf(kZaraTuitionLine), 1);
        QCOMPARE(statusOf(kZaraTuitionLine), QString("partial"));
    }

    // A payment stored while its line kept the old status (an older client
    // that wrote them apart): sent again, the status is brought up to date.
    void aResendRepairsAStatusLeftBehind() {
        // Written straight into the table, so the line's status is not touched. Amount, method and
        // reference equal those of zaraPayment(3500); with any of them different the resend would
        // be refused as another payment.
        m_server->store().exec("INSERT INTO payments (id, fee_assignment_id, amount, method, reference, paid_at, created_at) "
                               "VALUES (?, ?, 3500, 'eft', 'SUN-NAIDOO', ?, ?)",
                               {*zaraPayment(0).id, kZaraTuitionLine, standin::Store::nowText(), standin::Store::nowText()});
        QCOMPARE(statusOf(kZaraTuitionLine), QString("pending"));
        // No payment is added, yet the status is worked out again from the stored ones: 3500 of
        // 3500 makes the pending line paid.
        const RecordedPayment again = await(repo().recordPayment(zaraPayment(3500)));
        QCOMPARE(again.status, FeeAssignmentStatus::Paid);
        QCOMPARE(paymentsOf(kZaraTuitionLine), 1);
        QCOMPARE(statusOf(kZaraTuitionLine), QString("paid"));
    }

    // Sent again under the same id with other values, a payment is not the
    // one stored: nothing is written and the stored payment is named.
    void aRetryWithOtherValuesChangesNothing_data() {
        // Each row differs from the stored payment (3500, eft, SUN-NAIDOO) in one value, so each
        // compared field is shown to matter on its own.
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("reference");
        QTest::newRow("another amount") << 7000.0 << "eft" << "SUN-NAIDOO";
        QTest::newRow("another method") << 3500.0 << "cash" << "SUN-NAIDOO";
        QTest::newRow("another reference") << 3500.0 << "eft" << "SUN-NAIDOO-2";
        QTest::newRow("no reference") << 3500.0 << "eft" << "";
    }
    // Stands for someone who saw an error, changed the form and sent it again, although the first
    // attempt had been stored.
    void aRetryWithOtherValuesChangesNothing() {
        QFETCH(double, amount);
        QFETCH(QString, method);
        QFETCH(QString, reference);
        // The first attempt's answer is lost after the backend stored it.
        standin::Fault lost;
        lost.loseAnswer = true;
        m_server->injectFault("POST", "/rest/v1/rpc/record_payment", lost);
        QVERIFY_THROWS_EXCEPTION(NetworkException, await(repo().recordPayment(zaraPayment(3500))));
        m_server->clearFaults();
        // Whole rows are kept and compared later, so a change to any column of the stored payment
        // would show.
        const auto before = rows("SELECT * FROM payments WHERE fee_assignment_id = ?", {kZaraTuitionLine});
        QCOMPARE(before.size(), 1);

        PaymentInput retry = zaraPayment(amount);
        retry.method = paymentMethodFromText(method);
        // The empty text in the data stands for no reference at all and is turned into an absent
        // value before sending.
        retry.reference = reference.isEmpty() ? std::nullopt : std::optional(reference);
        try {
            await(repo().recordPayment(retry));
            QFAIL("a changed retry was taken for the stored payment");
        } catch (const PaymentAlreadyRecordedError &e) {
            // The exception carries the payment as stored, so the caller can show what was really
            // recorded: 3500 by eft, not the changed values.
            QCOMPARE(e.stored.amount, 3500.0);
            QCOMPARE(e.stored.method, PaymentMethod::Eft);
        }
        QVERIFY(rows("SELECT * FROM payments WHERE fee_assignment_id = ?", {kZaraTuitionLine}) == before);
        QCOMPARE(statusOf(kZaraTuitionLine), QString("paid"));
    }

    // Only a line stored pending without a payment is cancelled; the update
    // itself is conditional on the stored status.
    void cancellation_data() {
        // The columns are the line's stored status, whether it has a payment, whether cancelling
        // should succeed, and the status expected afterwards.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("withPayment");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("after");
        QTest::newRow("pending") << "pending" << false << true << "cancelled";
        // The status alone would allow cancelling here; the payment is what forbids it. This is
        // why payments are looked up and the status is not relied on by itself.
        QTest::newRow("pending with a payment whose status update failed") << "pending" << true << false << "pending";
        QTest::newRow("partly paid") << "partial" << true << false << "partial";
        QTest::newRow("paid") << "paid" << true << false << "paid";
        QTest::newRow("overdue") << "overdue" << false << false << "overdue";
        // Cancelling twice does no harm, but the second time reports false because that call
        // changed nothing.
        QTest::newRow("cancelled already") << "cancelled" << false << false << "cancelled";
    }
    // The outcome has to describe the line as it is stored, also when nothing was cancelled, so
    // the caller can tell a payment in the way from a wrong status.
    void cancellation() {
        QFETCH(QString, stored);
        QFETCH(bool, withPayment);
        QFETCH(bool, cancelled);
        QFETCH(QString, after);
        m_server->store().exec("UPDATE fee_assignments SET status = ? WHERE id = ?", {stored, kZaraTuitionLine});
        // Inserted directly, so the status set just above stays as the data row wants it.
        if (withPayment)
            m_server->store().exec("INSERT INTO payments (id, fee_assignment_id, amount, method, paid_at, created_at) "
                                   "VALUES ('5c4f2a10-0000-4000-8000-00000000e009', ?, 1000, 'eft', ?, ?)",
                                   {kZaraTuitionLine, standin::Store::nowText(), standin::Store::nowText()});
        const CancelOutcome outcome = await(repo().cancelAssignment(kZaraTuitionLine));
        QCOMPARE(outcome.cancelled, cancelled);
        QCOMPARE(storedText(outcome.status), after);
        QCOMPARE(outcome.hasPayments, withPayment);
        QCOMPARE(statusOf(kZaraTuitionLine), after);
        QCOMPARE(paymentsOf(kZaraTuitionLine), withPayment ? 1 : 0);
        const auto patches = requests("PATCH", "fee_assignments");
        // A payment stops the cancellation before any update is sent. Without one, an update goes
        // out even for overdue and cancelled lines; its status filter then matches no row.
        QCOMPARE(patches.size(), withPayment ? 0 : 1);
        if (!patches.isEmpty()) {
            const QUrlQuery q(patches.first().query);
            // The condition travels with the update, so a line that stops being pending between
            // the payment lookup and the update is not cancelled.
            QCOMPARE(q.queryItemValue("status"), QString("eq.pending"));
            QCOMPARE(q.queryItemValue("id"), "eq." + kZaraTuitionLine);
        }
    }

    // --- Templates and settings ---------------------------------------------------------------

    void feeTemplatesWrittenAndReadBack() {
        // Takes one template through create, update, list and delete. The same input object is
        // reused, so fields not changed before the update are sent as they were.
        FeeTemplateInput input;
        input.schoolId = kSchool;
        input.name = "Swimming";
        input.baseAmount = 250.5;
        input.category = FeeCategory::Extra;
        input.type = FeeType::OnceOff;
        input.classId = QString(StandinServer::kDemoClassId);
        input.isActive = false; // ignored: a new template is active
        const auto created = await(repo().createFeeTemplate(input));
        QVERIFY(created.isActive);
        QCOMPARE(created.className, std::optional<QString>("Butterflies"));
        QCOMPARE(created.type, FeeType::OnceOff);

        input.name = "Swimming lessons";
        // An absent class takes the template off its class, and className has to disappear with
        // it.
        input.classId = std::nullopt;
        input.isActive = false;
        const auto updated = await(repo().updateFeeTemplate(created.id, input));
        QVERIFY(!updated.isActive);
        QVERIFY(!updated.className);
        QCOMPARE(updated.category, FeeCategory::Extra);

        const auto list = await(repo().getFeeTemplates(kSchool));
        QVERIFY(!list.failed);
        QStringList names;
        for (const auto &t : list.value)
            names << t.name;
        // The order is compared as well as the names. The updated template is inactive by now and
        // still listed, so a caller that wants active ones has to filter for itself.
        QCOMPARE(names, (QStringList{"Tuition", "Meals", "Aftercare", "Swimming lessons", "Registration"}));

        await(repo().deleteFeeTemplate(created.id));
        QCOMPARE(await(repo().getFeeTemplates(kSchool)).value.size(), qsizetype(4));
    }

    // Covers a school with stored settings, one without, and one where the user has no right to
    // store them.
    void settingsReadAndStored() {
        const auto stored = await(repo().getBillingSettings(kSchool));
        QVERIFY(!stored.failed);
        QCOMPARE(stored.value.paymentReferencePrefix, QString("SUN"));
        QCOMPARE(stored.value.bankName, std::optional<QString>("First National Bank"));

        // Starting from what was read and changing two fields is how settings are meant to be
        // saved: the whole record is written, so an absent bankName clears the stored name.
        auto changed = stored.value;
        changed.dueDay = 25;
        changed.bankName = std::nullopt;
        const auto saved = await(repo().upsertBillingSettings(changed));
        QCOMPARE(saved, changed);
        // Still one row: storing again updates the school's settings and does not add a second
        // set.
        QCOMPARE(rows("SELECT count(*) AS n FROM billing_settings").first()["n"].get<int>(), 1);

        const QString other = "5c4f2a10-0000-4000-8000-0000000000ee";
        m_server->store().exec("INSERT INTO schools (id, name) VALUES (?, 'Other')", {other});
        const auto none = await(repo().getBillingSettings(other));
        // Having no settings yet is a normal answer with defaults, not a failed read. The flag is
        // what separates it from the unreachable server in the next test.
        QVERIFY(!none.failed);
        QCOMPARE(none.value, BillingSettings::defaultFor(other));
        // Settings of a school where the user holds no role are refused.
        QVERIFY_THROWS_EXCEPTION(PostgrestException, await(repo().upsertBillingSettings(BillingSettings::defaultFor(other))));
        // The role is given only after the refusal above has been checked. The same call then
        // succeeds and adds the second row.
        m_server->store().exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'super_admin')",
                               {QString(StandinServer::kDemoOwnerId), other});
        const auto first = await(repo().upsertBillingSettings(BillingSettings::defaultFor(other)));
        QCOMPARE(first.schoolId, other);
        QCOMPARE(rows("SELECT count(*) AS n FROM billing_settings").first()["n"].get<int>(), 2);
    }

    // Reads that fall back on defaults say so, so a screen never saves the defaults back.
    void failedReadsAreFlagged() {
        // Nothing has been read before in this test, and these four reads return a flagged
        // fallback value and do not throw.
        m_server->setUnreachable(true);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Billing\\] getBillingSettings offline: .+"));
        const auto settings = await(repo().getBillingSettings(kSchool));
        QVERIFY(settings.failed);
        QVERIFY(!settings.error.isEmpty());
        QCOMPARE(settings.value, BillingSettings::defaultFor(kSchool));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Billing\\] getSiblingDiscountRules offline: .+"));
        const auto rules = await(repo().getSiblingDiscountRules(kSchool));
        QVERIFY(rules.failed && rules.value.empty());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Billing\\] getFeeTemplates offline: .+"));
        const auto templates = await(repo().getFeeTemplates(kSchool));
        QVERIFY(templates.failed && templates.value.empty());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Billing\\] getOverdueAssignments offline: .+"));
        const auto overdue = await(repo().getOverdueAssignments(kSchool));
        QVERIFY(overdue.failed && overdue.value.empty());
        // The summary has no flag to carry the failure, so it throws; zeros would look like a
        // school that is owed nothing.
        QVERIFY_THROWS_EXCEPTION(NetworkException, await(repo().getBillingSummary(kSchool)));
    }

    // A row that does not build is a fault of the read, not a flagged
    // default: it reaches the caller, and generation stops on it too.
    void malformedRowReachesTheCaller() {
        // Puts text where the reader expects a number. The request itself succeeds, so the failure
        // lies in building the record and not in the connection.
        m_server->store().exec("UPDATE sibling_discount_rules SET discount_pct = 'ten' WHERE sibling_rank = 2");
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, await(repo().getSiblingDiscountRules(kSchool)));
        const QDate month = QDate::currentDate();
        QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                 await(repo().generateInvoices(month, month, kSchool, activeTemplates({kTuition}))));
        // The rules are read before the first write, so the stopped run leaves no fee behind.
        QVERIFY(feeOfThisMonth(kTuition).isEmpty());
    }

    // --- Sibling discount rules ---------------------------------------------------------------

    QList<QPair<int, double>> storedRules() {
        // Pairs are rank first, then percentage, highest rank first. The flag of the read is
        // dropped and a failed one would look like an empty ladder, so faults on this table's
        // reads have to be cleared before calling it.
        QList<QPair<int, double>> out;
        for (const auto &r : await(repo().getSiblingDiscountRules(kSchool)).value)
            out << qMakePair(r.siblingRank, r.discountPct);
        return out;
    }

    // Counts calls of the procedure by path, whether they succeeded or not.
    QList<standin::RecordedRequest> replaceCalls() const {
        QList<standin::RecordedRequest> out;
        for (const auto &r : m_server->requests())
            if (r.path == "/rest/v1/rpc/replace_sibling_discount_rules")
                out << r;
        return out;
    }
    // The backend of an older deployment, without the procedure.
    void withoutTheProcedure() {
        // The status and the code PGRST202 together say that the function is unknown. The code
        // matters: a 404 with another code is treated as an ordinary error, as
        // anotherRefusalIsNoFallback shows.
        standin::Fault missing;
        missing.status = 404;
        missing.body = R"({"code":"PGRST202","details":null,"hint":null,)"
                       R"("message":"Could not find the function public.replace_sibling_discount_rules(p_rules, p_school_id) in the schema cache"})";
        m_server->injectFault("POST", "/rest/v1/rpc/replace_sibling_discount_rules", missing);
    }

    // One call of the backend's procedure replaces the ladder.
    void rulesReplaced() {
        QCOMPARE(storedRules(), (QList<QPair<int, double>>{{3, 15}, {2, 10}, {1, 0}}));
        // The input puts the percentage first and the rank second, the reverse of storedRules():
        // {20, 2} is 20 percent for rank 2 and comes back as {2, 20}.
        await(repo().upsertSiblingDiscountRules({{0, 1}, {20, 2}}, kSchool));
        QCOMPARE(storedRules(), (QList<QPair<int, double>>{{2, 20}, {1, 0}}));
        QCOMPARE(replaceCalls().size(), 1);
        QCOMPARE(QString::fromUtf8(replaceCalls().first().body),
                 QString(R"({"p_school_id":"%1","p_rules":[{"sibling_rank":1,"discount_pct":0.0},)"
                         R"({"sibling_rank":2,"discount_pct":20.0}]})").arg(kSchool));
        QVERIFY(requests("POST", "sibling_discount_rules").isEmpty());
        QVERIFY(requests("DELETE", "sibling_discount_rules").isEmpty());
        // The change is in the school's audit log like any other.
        QCOMPARE(rows("SELECT id FROM audit_log WHERE table_name = 'sibling_discount_rules' AND action = 'DELETE'").size(), 3);
        QCOMPARE(rows("SELECT id FROM audit_log WHERE table_name = 'sibling_discount_rules' AND action = 'INSERT'").size(), 2);
        // An empty ladder is a valid one and removes every rule.
        await(repo().upsertSiblingDiscountRules({}, kSchool));
        QVERIFY(storedRules().isEmpty());
    }

    // However the replacement fails, the school keeps the old ladder or gets
    // the new one, never a mix of both.
    void aFailedReplacementLeavesOneLadder_data() {
        // The old ladder is 0, 10 and 15 percent for ranks 1 to 3 and the new one 5 and 25 for
        // ranks 1 and 2. A mix, such as 5, 25 and 15, is accepted in no row.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<RuleList>("after");
        QTest::newRow("the call fails") << "call" << RuleList{{3, 15}, {2, 10}, {1, 0}};
        // The table's own DELETE and POST are made to fail, and the replacement still succeeds
        // because it does not use them.
        QTest::newRow("a second request would fail") << "second request" << RuleList{{2, 25}, {1, 5}};
        QTest::newRow("the backend refuses a rule") << "refused" << RuleList{{3, 15}, {2, 10}, {1, 0}};
    }
    // The data row's name for the failure decides which fault is set or which ladder is sent; the
    // ladder found afterwards is compared as a whole.
    void aFailedReplacementLeavesOneLadder() {
        QFETCH(QString, failure);
        // RuleList exists for this macro: written out, the comma inside QPair<int, double> would
        // split the macro's arguments.
        QFETCH(RuleList, after);
        QList<SiblingDiscountRuleInput> ladder{{5, 1}, {25, 2}};
        const bool throws = failure != "second request";
        if (failure == "call") {
            fault("POST", "rpc/replace_sibling_discount_rules", -1);
        } else if (failure == "second request") {
            fault("DELETE", "sibling_discount_rules", -1);
            fault("POST", "sibling_discount_rules", -1);
        } else {
            // The rule for rank 1 is acceptable and the one for rank 2 is not. The first may not
            // be stored either.
            ladder = {{5, 1}, {125, 2}};
        }
        if (throws)
            QVERIFY_THROWS_EXCEPTION(BackendException, await(repo().upsertSiblingDiscountRules(ladder, kSchool)));
        else
            await(repo().upsertSiblingDiscountRules(ladder, kSchool));
        m_server->clearFaults();
        QCOMPARE(storedRules(), after);
    }

    // All four are refused with the same code; the HTTP status separates a signed-in user without
    // the right (403) from nobody signed in (401).
    void onlyTheSchoolsSuperAdminReplacesTheLadder_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("status");
        QTest::newRow("headmaster") << "headmaster@demo.kestrin.test" << 403;
        QTest::newRow("teacher") << "teacher@demo.kestrin.test" << 403;
        QTest::newRow("without a school") << "waiting@demo.kestrin.test" << 403;
        QTest::newRow("signed out") << "" << 401;
    }
    // The owner has to be signed out first, since init() signs in someone who may replace the
    // ladder. An empty address leaves the client signed out.
    void onlyTheSchoolsSuperAdminReplacesTheLadder() {
        QFETCH(QString, email);
        QFETCH(int, status);
        await(m_client->auth().signOut());
        if (!email.isEmpty())
            await(m_client->auth().signInWithPassword(email, m_server->demoPassword()));
        try {
            await(repo().upsertSiblingDiscountRules({{50, 1}}, kSchool));
            QFAIL("the ladder was replaced by someone without the right");
        } catch (const PostgrestException &e) {
            QCOMPARE(e.code(), QString("42501"));
            QCOMPARE(e.status(), status);
        }
        // Read from the store directly, so the result does not depend on what the refused user may
        // read.
        QCOMPARE(rows("SELECT id FROM sibling_discount_rules WHERE school_id = ?", {kSchool}).size(), 3);
    }

    // A backend without the procedure gets the rules changed rank by rank
    // through the table (no key of its own assumed), asked once, and the log
    // says so.
    void withoutTheProcedureTheRulesChangeRankByRank() {
        withoutTheProcedure();
        // Has to exist before the call, or the message would be missed.
        kestrin::testing::LogCapture log;
        await(repo().upsertSiblingDiscountRules({{0, 1}, {20, 2}}, kSchool));
        QCOMPARE(storedRules(), (QList<QPair<int, double>>{{2, 20}, {1, 0}}));
        QCOMPARE(log.startingWith("The backend has no replace_sibling_discount_rules").size(), 1);
        QVERIFY(requests("POST", "sibling_discount_rules").isEmpty()); // both ranks were there
        // Stored are 0, 10 and 15 percent, wanted are 0 and 20. Rank 1 is equal and costs no
        // request, rank 2 is patched and rank 3 is deleted.
        const auto patches = requests("PATCH", "sibling_discount_rules");
        QCOMPARE(patches.size(), 1); // rank 1 kept its percentage
        QCOMPARE(QString::fromUtf8(patches.first().body), QStringLiteral(R"({"discount_pct":20.0})"));
        QCOMPARE(requests("DELETE", "sibling_discount_rules").size(), 1);
        // From 0 and 20 percent to 5, 10 and 15: ranks 1 and 2 are patched, and rank 3 is new and
        // is the one rule in the inserted body.
        await(repo().upsertSiblingDiscountRules({{5, 1}, {10, 2}, {15, 3}}, kSchool));
        QCOMPARE(storedRules(), (QList<QPair<int, double>>{{3, 15}, {2, 10}, {1, 5}}));
        QCOMPARE(QString::fromUtf8(requests("POST", "sibling_discount_rules").last().body),
                 QString(R"([{"school_id":"%1","sibling_rank":3,"discount_pct":15.0}])").arg(kSchool));
        await(repo().upsertSiblingDiscountRules({}, kSchool));
        QVERIFY(storedRules().isEmpty());
        // Three replacements, one call of the procedure: after the first "not found" the
        // repository goes straight to the table.
        QCOMPARE(replaceCalls().size(), 1); // the backend's answer is kept
        // An upsert with on_conflict needs a unique key on the table, which this path may not
        // assume.
        for (const auto &r : m_server->requests())
            QVERIFY2(!r.query.contains(QStringLiteral("on_conflict")), qPrintable(r.query));
    }

    // Other refusals of the procedure are errors, not a reason for two requests.
    void anotherRefusalIsNoFallback() {
        // Also a 404, but about a table and not the function. Falling back here would hide a real
        // error behind a second round of writes.
        standin::Fault refused;
        refused.status = 404;
        refused.body = R"({"code":"PGRST205","message":"Could not find the table"})";
        m_server->injectFault("POST", "/rest/v1/rpc/replace_sibling_discount_rules", refused);
        QVERIFY_THROWS_EXCEPTION(PostgrestException, await(repo().upsertSiblingDiscountRules({{0, 1}}, kSchool)));
        QVERIFY(requests("POST", "sibling_discount_rules").isEmpty());
        QVERIFY(requests("DELETE", "sibling_discount_rules").isEmpty());
    }

    // Without the procedure, however the requests are cut short, the school
    // never stands without rules: the kept ranks are changed and the new
    // ones added before the ranks no longer wanted go.
    void failedReplacementNeverLeavesNoRules_data() {
        // With the first change refused the old ladder stands. With the deletion refused ranks 1
        // and 2 already have their new 5 and 25 percent, and the old rank 3 stays at 15 until a
        // later attempt.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<RuleList>("after");
        QTest::newRow("the first change fails") << "PATCH" << RuleList{{3, 15}, {2, 10}, {1, 0}};
        QTest::newRow("the deletion fails") << "DELETE" << RuleList{{3, 15}, {2, 25}, {1, 5}};
    }
    // The failing method comes from the data row. The fault lasts until cleared, so a repeat by
    // the network layer cannot get through.
    void failedReplacementNeverLeavesNoRules() {
        QFETCH(QString, failure);
        QFETCH(RuleList, after);
        withoutTheProcedure();
        fault(failure.toLatin1(), "sibling_discount_rules", -1);
        QVERIFY_THROWS_EXCEPTION(BackendException,
                                 await(repo().upsertSiblingDiscountRules({{5, 1}, {25, 2}}, kSchool)));
        m_server->clearFaults();
        // clearFaults() also removed the fault that hides the procedure. It is set again so that
        // the second attempt takes the rank-by-rank path too.
        withoutTheProcedure();
        QCOMPARE(storedRules(), after);
        // Tried again once the backend is back, the rules are exactly the new ones.
        await(repo().upsertSiblingDiscountRules({{5, 1}, {25, 2}}, kSchool));
        QCOMPARE(storedRules(), (QList<QPair<int, double>>{{2, 25}, {1, 5}}));
    }

    // Rank 2 appears twice, with 25 and 30 percent, and nothing says which one should win. The
    // repository throws before it sends anything, so neither path to the backend is used.
    void twoRulesOfOneRankAreRefusedBeforeSending() {
        // The ids are read as well, so rules deleted and stored again with equal values would
        // still be noticed.
        const auto before = rows("SELECT id, sibling_rank, discount_pct FROM sibling_discount_rules ORDER BY sibling_rank");
        m_server->clearRequests();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 await(repo().upsertSiblingDiscountRules({{5, 1}, {25, 2}, {30, 2}}, kSchool)));
        QVERIFY(requests("POST", "sibling_discount_rules").isEmpty());
        QVERIFY(requests("DELETE", "sibling_discount_rules").isEmpty());
        QVERIFY(replaceCalls().isEmpty());
        QVERIFY(rows("SELECT id, sibling_rank, discount_pct FROM sibling_discount_rules ORDER BY sibling_rank") == before);
    }

    // --- Invoice generation ---------------------------------------------------------------------

    void generatingAMonthForTheDemoSchool() {
        const QDate month = QDate::currentDate();
        const auto templates = activeTemplates({kTuition, kAftercare});
        // Guards against a template id missing from the seed, which activeTemplates() would pass
        // over silently.
        QCOMPARE(templates.size(), qsizetype(2));
        const int created = await(repo().generateInvoices(month, month.addDays(3), kSchool, templates));
        QCOMPARE(created, 16); // the school's 14 children, and aftercare for 2

        const QString tuition = feeOfThisMonth(kTuition);
        QVERIFY(!tuition.isEmpty());
        const auto fee = rows("SELECT * FROM fees WHERE id = ?", {tuition}).first();
        QCOMPARE(text(fee["name"]), "Tuition — " + periodLabel(month));
        QCOMPARE(text(fee["billing_period_start"]), row::dayText(periodStart(month)));
        QCOMPARE(text(fee["billing_period_end"]), row::dayText(periodEnd(month)));
        // The due date is stored as given, even when three days from now falls into the next
        // month; the period is taken from the month argument.
        QCOMPARE(text(fee["due_date"]), row::dayText(month.addDays(3)));
        QCOMPARE(text(fee["created_by"]), QString(StandinServer::kDemoOwnerId));

        // Only Amahle, the younger sister, earns the rank-2 discount; children
        // without a family are each their family's first.
        const auto lines = linesOfFee(tuition);
        QCOMPARE(lines.size(), 14);
        for (auto it = lines.begin(); it != lines.end(); ++it)
            QCOMPARE(it.value(), it.key() == kAmahle ? 3150.0 : 3500.0);
        const auto aftercare = linesOfFee(feeOfThisMonth(kAftercare));
        QCOMPARE(aftercare.size(), 2); // Little Lions only
        QCOMPARE(aftercare.value(kNaledi), 900.0);

        m_server->clearRequests();
        // A second run finds the fees of the period and a line for each child, so it creates
        // nothing and sends no insert at all. That makes it harmless to start generation twice.
        QCOMPARE(await(repo().generateInvoices(month, month.addDays(3), kSchool, templates)), 0);
        QCOMPARE(requests("POST", "fees").size(), 0);
        QCOMPARE(requests("POST", "fee_assignments").size(), 0);
        // 16 lines from the seed and 16 from the first run.
        QCOMPARE(rows("SELECT count(*) AS n FROM fee_assignments").first()["n"].get<int>(), 32);
    }

    // The fee and its lines are stored by separate requests, so a run can stop between them. The
    // next run has to carry on from there and not start a second fee.
    void interruptedGenerationIsCompletedLater() {
        const QDate month = QDate::currentDate();
        const auto templates = activeTemplates({kTuition});
        // Hits the insert of the lines, after the fee has been stored.
        fault("POST", "fee_assignments");
        QVERIFY_THROWS_EXCEPTION(NetworkException,
                                 await(repo().generateInvoices(month, month, kSchool, templates)));
        const QString fee = feeOfThisMonth(kTuition);
        QVERIFY(!fee.isEmpty());
        QCOMPARE(linesOfFee(fee).size(), 0);

        QCOMPARE(await(repo().generateInvoices(month, month, kSchool, templates)), 14);
        QCOMPARE(feeOfThisMonth(kTuition), fee);
        // Two fees for tuition: the one from the seed and the one of this month. A third would
        // mean that the retry had not recognised its own fee.
        QCOMPARE(rows("SELECT count(*) AS n FROM fees WHERE template_id = ?", {kTuition}).first()["n"].get<int>(), 2);
        QCOMPARE(await(repo().generateInvoices(month, month, kSchool, templates)), 0);
    }

    void templateWithoutChildrenStillGetsItsFee() {
        const QString empty = "5c4f2a10-0000-4000-8000-0000000000c9";
        m_server->store().exec("INSERT INTO classes (id, school_id, name) VALUES (?, ?, 'Empty room')", {empty, kSchool});
        FeeTemplateInput input;
        input.schoolId = kSchool;
        input.name = "Empty room fee";
        input.baseAmount = 100;
        input.classId = empty;
        const auto t = await(repo().createFeeTemplate(input));
        const QDate month = QDate::currentDate();
        // The result counts invoice lines, not fees: 0 here although the fee has been stored.
        QCOMPARE(await(repo().generateInvoices(month, month, kSchool, {t})), 0);
        QVERIFY(!feeOfThisMonth(t.id).isEmpty());
        m_server->clearRequests();
        QCOMPARE(await(repo().generateInvoices(month, month, kSchool, {t})), 0);
        // The existing fee is recognised even though it has no lines, so the second run does not
        // insert it again.
        QCOMPARE(requests("POST", "fees").size(), 0);
    }

    void generationWithoutReadableRulesWritesNothing() {
        // Fetched before the fault is set, so the one thing that can fail during generation is
        // reading the rules.
        const auto templates = activeTemplates({kTuition});
        fault("GET", "sibling_discount_rules");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Billing\\] getSiblingDiscountRules offline: .+"));
        // The read itself returns an empty, flagged ladder. Generation has to heed the flag, since
        // going on would charge a sibling 3500 where 3150 is due.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(repo().generateInvoices(QDate::currentDate(),
                                                                                   QDate::currentDate(), kSchool,
                                                                                   templates)));
        QVERIFY(feeOfThisMonth(kTuition).isEmpty());
    }

    // Here the empty ladder is really what is stored, and the read is not flagged as failed.
    // Generation goes ahead and everyone pays the full amount, the younger sister included.
    void generationWithoutRules() {
        await(repo().upsertSiblingDiscountRules({}, kSchool));
        const QDate month = QDate::currentDate();
        QCOMPARE(await(repo().generateInvoices(month, month, kSchool, activeTemplates({kTuition}))), 14);
        for (double amount : linesOfFee(feeOfThisMonth(kTuition)))
            QCOMPARE(amount, 3500.0);
    }
};

// Builds a main() with an application object but without a GUI: the network calls need an event
// loop, but no display is needed.
QTEST_GUILESS_MAIN(TestBillingRepository)
#include "tst_billing_repository.moc"

