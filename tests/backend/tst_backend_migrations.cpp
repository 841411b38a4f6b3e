// The optional migration (backend/migrations/*.sql) installed on a real
// PostgreSQL 15, over the few tables its procedures touch with row policies
// as a school's backend has them, and the stand-in's own procedures: the same
// case table runs on both. A payment is stored once per id ("differs" for
// other values, nothing on a cancelled line) and its line's status follows
// the sum of its payments; a conversation is made once per caller's id, its
// participants and first message with it or not at all; a ladder is replaced
// whole, never mixed.
//
// The database is made for the test: initdb into a temporary folder, a Unix
// socket only, run as an unprivileged user (the `postgres` system user when
// the tests run as root).

#include "../standin/standin_client.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

#include <unistd.h>

#include <functional>
#include <memory>

using namespace kestrin;
using json = nlohmann::ordered_json;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kOwner = QString::fromLatin1(standin::StandinServer::kDemoOwnerId);           // super_admin
const QString kHeadmaster = QString::fromLatin1(standin::StandinServer::kDemoHeadmasterId); // headmaster
const QString kTeacher = QString::fromLatin1(standin::StandinServer::kDemoTeacherId);       // teacher
const QString kChild = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kOtherChild = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");
// prepare() links this user to kChild, so a conversation the owner starts about that child has two
// participants: the owner and this guardian.
const QString kGuardian = QStringLiteral("5c4f2a10-0000-4000-8000-000000004a01");

// The rows every case starts from, written the same way into both backends.
const QString kFee = QStringLiteral("7e570000-0000-4000-8000-00000000fee1");
const QString kOpenLine = QStringLiteral("7e570000-0000-4000-8000-0000000001a1");      // 3500, pending
const QString kCancelledLine = QStringLiteral("7e570000-0000-4000-8000-0000000001a2"); // 1200, cancelled
const QStringList kFixture{
    QStringLiteral("INSERT INTO fees (id, school_id, name, due_date) VALUES ('%1', '%2', 'Case fee', '2026-12-07')")
        .arg(kFee, kSchool),
    QStringLiteral("INSERT INTO fee_assignments (id, fee_id, child_id, base_amount, discount_pct, final_amount, status) "
                   "VALUES ('%1', '%2', '%3', 3500, 0, 3500, 'pending'), ('%4', '%2', '%5', 1200, 0, 1200, 'cancelled')")
        .arg(kOpenLine, kFee, kChild, kCancelledLine, kOtherChild),
    // The owner is a guardian of the child too: a conversation they start
    // about it has them once.
    QStringLiteral("INSERT INTO child_guardian_links (child_id, user_id) VALUES ('%1', '%2')").arg(kChild, kOwner),
    QStringLiteral("DELETE FROM sibling_discount_rules WHERE school_id = '%1'").arg(kSchool),
    QStringLiteral("INSERT INTO sibling_discount_rules (school_id, sibling_rank, discount_pct) "
                   "VALUES ('%1', 1, 0), ('%1', 2, 10), ('%1', 3, 20)")
        .arg(kSchool),
};

// One call of a procedure as a user, and what its answer must hold: the
// keys of `expect` with their values (an error: {"error": SQLSTATE}).
struct Call {
    QString user;
    QString procedure;
    json args;
    // Keys left out here are not compared. An empty object asks just that the answer holds no
    // "error".
    json expect;
};
// A value read after the calls: the first column of the first row, as text.
struct Check {
    // Written without a semicolon, which the PostgreSQL side adds. The value is compared as text,
    // so a query has to print the same in both databases; that is why sums and percentages are
    // cast to integers.
    QString sql;
    QString expected;
};
// Calls run in list order on one backend, and the checks run after the last call.
struct Case {
    QList<Call> calls;
    QList<Check> checks;
};

// The time paid is a fixed text, so two calls with the same arguments send exactly the same values
// and a repeat differs just where the case makes it differ. A null reference or note reaches
// PostgreSQL as NULL.
json payment(const QString &id, const QString &line, double amount, const char *method = "eft",
             const json &reference = nullptr) {
    return json{{"p_id", id.toStdString()},          {"p_fee_assignment_id", line.toStdString()},
                {"p_amount", amount},                {"p_method", method},
                {"p_reference", reference},          {"p_notes", nullptr},
                {"p_paid_at", "2026-12-17T10:00:00+02:00"}};
}

// The child is JSON and not a string, so that a case can pass nullptr for a conversation about no
// child. The body is the same for all callers; the case that needs another one overwrites "p_body"
// afterwards.
json conversation(const QString &clientId, const QString &messageId, const json &child, const char *subject) {
    return json{{"p_client_id", clientId.toStdString()}, {"p_school_id", kSchool.toStdString()},
                {"p_subject", subject},                  {"p_child_id", child},
                {"p_body", "Please pack a sun hat"},      {"p_message_id", messageId.toStdString()}};
}

json ladder(const QList<std::pair<int, double>> &rules) {
    // Made an array from the start, since a default JSON value is null and an empty ladder would
    // then be sent as null instead of [].
    json out = json::array();
    for (const auto &[rank, pct] : rules)
        out.push_back(json{{"sibling_rank", rank}, {"discount_pct", pct}});
    return json{{"p_school_id", kSchool.toStdString()}, {"p_rules", out}};
}

QString paymentsOf(const QString &line) {
    return QStringLiteral("SELECT count(*) FROM payments WHERE fee_assignment_id = '%1'").arg(line);
}
// Whole cents avoid differences in how the two databases print decimals: 1000 and 2500.00 give
// "350000", and coalesce turns a line without payments into "0" where the sum would be NULL.
QString centsOf(const QString &line) {
    return QStringLiteral("SELECT CAST(coalesce(sum(amount), 0) * 100 AS integer) FROM payments WHERE fee_assignment_id = '%1'")
        .arg(line);
}
QString statusOf(const QString &line) {
    return QStringLiteral("SELECT status FROM fee_assignments WHERE id = '%1'").arg(line);
}
QString threadsWithSubject(const char *subject) {
    return QStringLiteral("SELECT count(*) FROM message_threads WHERE subject = '%1'").arg(QString::fromLatin1(subject));
}
// Counts the participant rows and not the distinct users, so somebody added twice to a
// conversation would show in the number.
QString peopleOfThreadsWithSubject(const char *subject) {
    return QStringLiteral("SELECT count(*) FROM message_thread_participants p JOIN message_threads t ON t.id = p.thread_id "
                          "WHERE t.subject = '%1'")
        .arg(QString::fromLatin1(subject));
}
QString messagesOfThreadsWithSubject(const char *subject) {
    return QStringLiteral("SELECT count(*) FROM messages m JOIN message_threads t ON t.id = m.thread_id WHERE t.subject = '%1'")
        .arg(QString::fromLatin1(subject));
}
// Gives the ladder as one text, such as "1:0,2:10,3:20". The inner query sorts by rank before the
// values are joined, and the cast makes 10 and 10.0 read alike. PostgreSQL 15 requires the alias r
// on the subquery. The school id is written out here and has to be the one in kSchool, which the
// fixture and ladder() write to.
const QString kLadder = QStringLiteral(
    "SELECT group_concat(sibling_rank || ':' || CAST(discount_pct AS integer), ',') FROM "
    "(SELECT sibling_rank, discount_pct FROM sibling_discount_rules WHERE school_id = '5c4f2a10-0000-4000-8000-000000000001' "
    "ORDER BY sibling_rank) r");

const QString kP1 = QStringLiteral("7e570000-0000-4000-8000-0000000000b1");
const QString kP2 = QStringLiteral("7e570000-0000-4000-8000-0000000000b2");
const QString kC1 = QStringLiteral("7e570000-0000-4000-8000-0000000000c1");
const QString kM1 = QStringLiteral("7e570000-0000-4000-8000-0000000000d1");
const QString kM2 = QStringLiteral("7e570000-0000-4000-8000-0000000000d2");

// The case table, the same for both backends.
void addCases() {
    // The column name has to match the variable in QFETCH(Case, script) in both test functions.
    QTest::addColumn<Case>("script");
    QTest::newRow("a payment in full") << Case{
        {{kOwner, "record_payment", payment(kP1, kOpenLine, 3500), {{"outcome", "recorded"}, {"status", "paid"}}}},
        {{paymentsOf(kOpenLine), "1"}, {statusOf(kOpenLine), "paid"}}};
    // 1000 of 3500 leaves the line partial. The second amount has a fraction below a cent: the
    // column numeric(12,2) stores 2500.004 as 2500.00, the sum is 3500.00, and the line is paid
    // with 350000 cents.
    QTest::newRow("two payments: partial, then paid") << Case{
        {{kOwner, "record_payment", payment(kP1, kOpenLine, 1000), {{"outcome", "recorded"}, {"status", "partial"}}},
         {kOwner, "record_payment", payment(kP2, kOpenLine, 2500.004), {{"outcome", "recorded"}, {"status", "paid"}}}},
        {{paymentsOf(kOpenLine), "2"}, {centsOf(kOpenLine), "350000"}, {statusOf(kOpenLine), "paid"}}};
    // The repeat is answered as a success with the line's present status, so a client that lost
    // the first answer can send again. One row and 100000 cents show that nothing was added.
    QTest::newRow("one payment per id") << Case{
        {{kOwner, "record_payment", payment(kP1, kOpenLine, 1000, "cash", "R-1"), {{"outcome", "recorded"}}},
         {kOwner, "record_payment", payment(kP1, kOpenLine, 1000, "cash", "R-1"),
          {{"outcome", "stored_before"}, {"status", "partial"}}}},
        {{paymentsOf(kOpenLine), "1"}, {centsOf(kOpenLine), "100000"}, {statusOf(kOpenLine), "partial"}}};
    // The second call would pay the line in full. Had it replaced the first payment the sum would
    // be 350000 cents, and had it been added 450000; 100000 shows that the first one stands.
    QTest::newRow("the id again with other values differs") << Case{
        {{kOwner, "record_payment", payment(kP1, kOpenLine, 1000), {{"outcome", "recorded"}}},
         {kOwner, "record_payment", payment(kP1, kOpenLine, 3500), {{"outcome", "differs"}}}},
        {{paymentsOf(kOpenLine), "1"}, {centsOf(kOpenLine), "100000"}, {statusOf(kOpenLine), "partial"}}};
    // The amount equals the line's 1200, so a status that simply followed the sum would turn to
    // "paid". The refusal is an ordinary outcome and not an SQLSTATE.
    QTest::newRow("a cancelled line takes no payment") << Case{
        {{kOwner, "record_payment", payment(kP1, kCancelledLine, 1200), {{"outcome", "cancelled"}}}},
        {{paymentsOf(kCancelledLine), "0"}, {statusOf(kCancelledLine), "cancelled"}}};
    // 42501 is insufficient_privilege. The row policies in kSchema let a teacher read lines and
    // payments, but recording a payment or updating a line takes super_admin or admin.
    QTest::newRow("a teacher records no payment") << Case{
        {{kTeacher, "record_payment", payment(kP1, kOpenLine, 3500), {{"error", "42501"}}}},
        {{paymentsOf(kOpenLine), "0"}, {statusOf(kOpenLine), "pending"}}};
    // 22023 is invalid_parameter_value. The payments table in kSchema has no check on the amount,
    // so a zero is not stopped by the column.
    QTest::newRow("no amount") << Case{
        {{kOwner, "record_payment", payment(kP1, kOpenLine, 0), {{"error", "22023"}}}},
        {{paymentsOf(kOpenLine), "0"}, {statusOf(kOpenLine), "pending"}}};
    // numeric(12,2) leaves ten digits before the point, so the largest amount is 9999999999.99 and
    // 1e10 is just past it. 22003 is numeric_value_out_of_range.
    QTest::newRow("an amount beyond its column") << Case{
        {{kOwner, "record_payment", payment(kP1, kOpenLine, 1e10), {{"error", "22003"}}}},
        {{paymentsOf(kOpenLine), "0"}, {statusOf(kOpenLine), "pending"}}};

    // Two people are expected although three sources name them: the owner as caller, the owner
    // again as a guardian from kFixture, and kGuardian. The message is looked up by the id the
    // client sent, which shows that this id was stored.
    QTest::newRow("a conversation, its people and its first message together") << Case{
        {{kOwner, "create_message_thread", conversation(kC1, kM1, kChild.toStdString(), "Hats"), {{"created", true}}}},
        {{threadsWithSubject("Hats"), "1"}, {peopleOfThreadsWithSubject("Hats"), "2"},
         {messagesOfThreadsWithSubject("Hats"), "1"},
         {QStringLiteral("SELECT body FROM messages WHERE id = '%1'").arg(kM1), "Please pack a sun hat"}}};
    // The repeat brings a new message id, so the message count of 1 shows that a repeated call
    // adds no second message either. Without a child the caller is the one participant.
    QTest::newRow("one conversation per client id") << Case{
        {{kHeadmaster, "create_message_thread", conversation(kC1, kM1, nullptr, "Hats"), {{"created", true}}},
         {kHeadmaster, "create_message_thread", conversation(kC1, kM2, nullptr, "Hats"), {{"created", false}}}},
        {{threadsWithSubject("Hats"), "1"}, {peopleOfThreadsWithSubject("Hats"), "1"},
         {messagesOfThreadsWithSubject("Hats"), "1"}}};
    // 23505 is unique_violation. The second caller uses another subject and another message id, so
    // whatever the refused call left behind could be told apart from the headmaster's
    // conversation.
    QTest::newRow("another user's client id is refused") << Case{
        {{kHeadmaster, "create_message_thread", conversation(kC1, kM1, nullptr, "Hats"), {{"created", true}}},
         {kOwner, "create_message_thread", conversation(kC1, kM2, nullptr, "Caps"), {{"error", "23505"}}}},
        {{threadsWithSubject("Hats"), "1"}, {threadsWithSubject("Caps"), "0"}, {messagesOfThreadsWithSubject("Hats"), "1"},
         {QStringLiteral("SELECT count(*) FROM messages WHERE id = '%1'").arg(kM2), "0"}}};
    // kP2 serves here as a client id not used before, so the conversation itself could be made.
    // The clash is on kM1, which the first call already stored, and the conversation and its
    // participants must then not remain.
    QTest::newRow("all or nothing: a first message that cannot be stored") << Case{
        {{kHeadmaster, "create_message_thread", conversation(kC1, kM1, nullptr, "Hats"), {{"created", true}}},
         {kHeadmaster, "create_message_thread", conversation(kP2, kM1, kChild.toStdString(), "Caps"), {{"error", "23505"}}}},
        {{threadsWithSubject("Caps"), "0"}, {peopleOfThreadsWithSubject("Caps"), "0"}}};
    QTest::newRow("an empty message starts nothing") << Case{
        {{kHeadmaster, "create_message_thread",
          [] {
              // Built in a lambda that is called on the spot, because one argument has to change
              // inside an initialiser. The body is two blanks and not an empty text, so the case
              // also covers trimming.
              json a = conversation(kC1, kM1, nullptr, "Hats");
              a["p_body"] = "  ";
              return a;
          }(),
          {{"error", "22023"}}}},
        {{threadsWithSubject("Hats"), "0"}}};

    // The new ladder is shorter than the fixture's. If rules were merged by rank, 3:20 would still
    // be there. The procedure returns nothing, so the empty expectation asks just for the absence
    // of an error.
    QTest::newRow("a ladder replaced whole") << Case{
        {{kOwner, "replace_sibling_discount_rules", ladder({{1, 0}, {2, 15}}), json::object()}},
        {{kLadder, "1:0,2:15"}}};
    // Rank 2 breaks UNIQUE (school_id, sibling_rank). The old ladder has to be back in full
    // afterwards: a deletion that stayed, or the first 2:15, would change the text.
    QTest::newRow("a rank given twice changes nothing") << Case{
        {{kOwner, "replace_sibling_discount_rules", ladder({{1, 0}, {2, 15}, {2, 25}}), {{"error", "23505"}}}},
        {{kLadder, "1:0,2:10,3:20"}}};
    // The table in kSchema has no limit on discount_pct, so in PostgreSQL the 22023 for 150 does
    // not come from the column.
    QTest::newRow("a percentage out of range changes nothing") << Case{
        {{kOwner, "replace_sibling_discount_rules", ladder({{1, 0}, {2, 150}}), {{"error", "22023"}}}},
        {{kLadder, "1:0,2:10,3:20"}}};
    // A headmaster may read the rules but rules_manage asks for super_admin. The 5 differs from
    // the fixture's 0 for rank 1, so a change would be seen.
    QTest::newRow("a headmaster's ladder changes nothing") << Case{
        {{kHeadmaster, "replace_sibling_discount_rules", ladder({{1, 5}}), {{"error", "42501"}}}},
        {{kLadder, "1:0,2:10,3:20"}}};
}

// What a backend answers: the procedure's JSON, or {"error": SQLSTATE}.
class Backend {
public:
    virtual ~Backend() = default;
    // A refused call is an answer and not an exception: both backends turn it into {"error":
    // SQLSTATE}, and a procedure that returns nothing into an empty object.
    virtual json call(const QString &user, const QString &procedure, const json &args) = 0;
    virtual QString scalar(const QString &sql) = 0;
};

// The Qt Test macros return from this function when they fail, not from the test function that
// called it. A failure therefore skips the remaining calls and checks of the case, and callers
// should have nothing after this call that depends on its success.
void runCase(Backend &backend, const Case &script) {
    for (const Call &c : script.calls) {
        const json answer = backend.call(c.user, c.procedure, c.args);
        for (auto it = c.expect.begin(); it != c.expect.end(); ++it) {
            // The order matters: contains() is asked before the key is read, since reading a
            // missing key of a const JSON object is undefined. An answer that is no object, such
            // as text that could not be parsed, fails here instead of crashing.
            const bool holds = answer.is_object() && answer.contains(it.key()) && answer[it.key()] == it.value();
            QVERIFY2(holds, qPrintable(QStringLiteral("%1: expected %2 = %3 in %4")
                                           .arg(c.procedure, QString::fromStdString(it.key()),
                                                QString::fromStdString(it.value().dump()),
                                                QString::fromStdString(answer.dump()))));
        }
        // With nothing expected the loop above compared nothing, so an error has to be ruled out
        // separately.
        if (c.expect.empty())
            QVERIFY2(!answer.is_object() || !answer.contains("error"), answer.dump().c_str());
    }
    for (const Check &check : script.checks)
        QCOMPARE(backend.scalar(check.sql), check.expected);
}

// --- The stand-in ---------------------------------------------------------------

class StandinBackend : public Backend {
public:
    // The demo data goes in before the fixture, which deletes the demo school's ladder and writes
    // its own. The rows are written straight to the store, without a user. A constructor cannot
    // fail a Qt test, so a server that does not start ends the program.
    StandinBackend() {
        m_server.seedDemo();
        if (!m_server.start())
            qFatal("the stand-in did not start");
        for (const QString &sql : kFixture)
            m_server.store().exec(sql);
    }
    json call(const QString &user, const QString &procedure, const json &args) override {
        standin::testing::Client client(m_server);
        client.bearer = QByteArray::fromStdString(m_server.sessionFor(user)["access_token"].get<std::string>());
        const standin::testing::Reply r = client.post(QStringLiteral("/rest/v1/rpc/") + procedure, args);
        // An empty body with a success status is what a procedure without a result gives. It
        // becomes {}, the same as in PostgresBackend::call().
        if (r.status >= 200 && r.status < 300)
            return r.body.isEmpty() ? json::object() : r.data();
        const json body = r.data();
        // Without a "code" in the body the HTTP status is reported as a number. It equals none of
        // the SQLSTATE texts in the table, so the case fails and its message shows the status.
        return json{{"error", body.is_object() && body.contains("code") ? body["code"] : json(r.status)}};
    }
    QString scalar(const QString &sql) override {
        const auto rows = m_server.store().query(sql);
        if (rows.isEmpty() || rows.front().empty())
            return {};
        // Text is taken as it is, because dump() would put quotes around it. Other values are
        // dumped, so a count of 1 becomes "1", as psql prints it.
        const json value = rows.front().begin().value();
        return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
    }

private:
    standin::StandinServer m_server;
};

// --- PostgreSQL 15 ----------------------------------------------------------------

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

// The tables the migration's procedures touch, with row policies as a
// school's backend has them (of the school's staff, its administrators or
// its owner), and the rows of the demo school they need. Who the caller is
// comes from the request's claims, as the hosted REST layer sets them.
const char *const kSchema = R"SQL(
DO $$ BEGIN CREATE ROLE authenticated NOLOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$;
GRANT USAGE ON SCHEMA public TO authenticated;
CREATE FUNCTION caller() RETURNS uuid LANGUAGE sql STABLE AS
  $$ SELECT nullif(nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub', '')::uuid $$;

CREATE TABLE schools (id uuid PRIMARY KEY, name text NOT NULL);
CREATE TABLE user_roles (id uuid PRIMARY KEY DEFAULT gen_random_uuid(), user_id uuid NOT NULL,
                         school_id uuid NOT NULL REFERENCES schools(id), role text NOT NULL,
                         is_active boolean NOT NULL DEFAULT true);
CREATE FUNCTION holds_role(p_school uuid, VARIADIC p_roles text[]) RETURNS boolean LANGUAGE sql STABLE
  SECURITY DEFINER SET search_path = public AS
  $$ SELECT EXISTS (SELECT 1 FROM user_roles r WHERE r.user_id = caller() AND r.school_id = p_school
                    AND r.is_active AND r.role = ANY (p_roles)) $$;
CREATE TABLE children (id uuid PRIMARY KEY, school_id uuid NOT NULL REFERENCES schools(id), first_name text NOT NULL);
CREATE TABLE child_guardian_links (id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
                                   child_id uuid NOT NULL REFERENCES children(id), user_id uuid NOT NULL);
CREATE TABLE fees (id uuid PRIMARY KEY, school_id uuid NOT NULL REFERENCES schools(id), name text NOT NULL,
                   due_date date NOT NULL);
CREATE TABLE fee_assignments (id uuid PRIMARY KEY, fee_id uuid NOT NULL REFERENCES fees(id),
                              child_id uuid NOT NULL REFERENCES children(id), base_amount numeric NOT NULL,
                              discount_pct numeric NOT NULL DEFAULT 0, final_amount numeric NOT NULL,
                              status text NOT NULL DEFAULT 'pending',
                              created_at timestamptz NOT NULL DEFAULT now());
CREATE TABLE payments (id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
                       fee_assignment_id uuid NOT NULL REFERENCES fee_assignments(id) ON DELETE CASCADE,
                       amount numeric(12,2) NOT NULL, method text NOT NULL DEFAULT 'eft', reference text, notes text,
                       paid_at timestamptz NOT NULL DEFAULT now(), recorded_by uuid,
                       created_at timestamptz NOT NULL DEFAULT now());
CREATE TABLE message_threads (id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
                              school_id uuid NOT NULL REFERENCES schools(id), child_id uuid REFERENCES children(id),
                              subject text, is_closed boolean NOT NULL DEFAULT false,
                              created_at timestamptz NOT NULL DEFAULT now());
CREATE TABLE message_thread_participants (id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
                                          thread_id uuid NOT NULL REFERENCES message_threads(id) ON DELETE CASCADE,
                                          user_id uuid NOT NULL, created_at timestamptz NOT NULL DEFAULT now(),
                                          UNIQUE (thread_id, user_id));
CREATE TABLE messages (id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
                       thread_id uuid NOT NULL REFERENCES message_threads(id) ON DELETE CASCADE,
                       sender_id uuid NOT NULL, body text NOT NULL DEFAULT '', read_at timestamptz,
                       created_at timestamptz NOT NULL DEFAULT now());
CREATE TABLE sibling_discount_rules (id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
                                     school_id uuid NOT NULL REFERENCES schools(id), sibling_rank integer NOT NULL,
                                     discount_pct numeric NOT NULL, created_at timestamptz NOT NULL DEFAULT now(),
                                     UNIQUE (school_id, sibling_rank));
GRANT ALL ON ALL TABLES IN SCHEMA public TO authenticated;

ALTER TABLE fee_assignments ENABLE ROW LEVEL SECURITY;
CREATE POLICY lines_read ON fee_assignments FOR SELECT
  USING (holds_role((SELECT f.school_id FROM fees f WHERE f.id = fee_id), 'super_admin', 'admin', 'headmaster', 'teacher'));
CREATE POLICY lines_manage ON fee_assignments FOR UPDATE
  USING (holds_role((SELECT f.school_id FROM fees f WHERE f.id = fee_id), 'super_admin', 'admin'));
ALTER TABLE payments ENABLE ROW LEVEL SECURITY;
CREATE POLICY payments_read ON payments FOR SELECT
  USING (holds_role((SELECT f.school_id FROM fee_assignments a JOIN fees f ON f.id = a.fee_id WHERE a.id = fee_assignment_id),
                    'super_admin', 'admin', 'headmaster', 'teacher'));
CREATE POLICY payments_record ON payments FOR INSERT
  WITH CHECK (recorded_by = caller() AND
              holds_role((SELECT f.school_id FROM fee_assignments a JOIN fees f ON f.id = a.fee_id WHERE a.id = fee_assignment_id),
                         'super_admin', 'admin'));
ALTER TABLE message_threads ENABLE ROW LEVEL SECURITY;
CREATE POLICY threads_read ON message_threads FOR SELECT
  USING (holds_role(school_id, 'super_admin', 'admin', 'headmaster', 'teacher'));
CREATE POLICY threads_open ON message_threads FOR INSERT
  WITH CHECK (holds_role(school_id, 'super_admin', 'admin', 'headmaster', 'teacher'));
ALTER TABLE message_thread_participants ENABLE ROW LEVEL SECURITY;
CREATE POLICY people_keep ON message_thread_participants FOR ALL
  USING (EXISTS (SELECT 1 FROM message_threads t WHERE t.id = thread_id))
  WITH CHECK (EXISTS (SELECT 1 FROM message_threads t WHERE t.id = thread_id));
ALTER TABLE messages ENABLE ROW LEVEL SECURITY;
CREATE POLICY messages_read ON messages FOR SELECT USING (EXISTS (SELECT 1 FROM message_threads t WHERE t.id = thread_id));
CREATE POLICY messages_send ON messages FOR INSERT
  WITH CHECK (sender_id = caller() AND EXISTS (SELECT 1 FROM message_threads t WHERE t.id = thread_id));
ALTER TABLE sibling_discount_rules ENABLE ROW LEVEL SECURITY;
CREATE POLICY rules_read ON sibling_discount_rules FOR SELECT
  USING (holds_role(school_id, 'super_admin', 'admin', 'headmaster', 'teacher'));
CREATE POLICY rules_manage ON sibling_discount_rules FOR ALL
  USING (holds_role(school_id, 'super_admin')) WITH CHECK (holds_role(school_id, 'super_admin'));

-- SQLite's name for string_agg, so one check reads both backends.
CREATE AGGREGATE group_concat(text, text) (SFUNC = textcat_sep, STYPE = text);
)SQL";

// Has to run before kSchema, whose last statement builds the aggregate on this function. The
// aggregate has no start value, so the state is NULL at the first row and that row goes in without
// a separator: NULL, then "1:0", then "1:0,2:15".
const char *const kAggregateHelper = R"SQL(
CREATE FUNCTION textcat_sep(acc text, value text, sep text) RETURNS text LANGUAGE sql IMMUTABLE AS
  $$ SELECT CASE WHEN acc IS NULL THEN value ELSE acc || sep || value END $$;
)SQL";

// One server for the whole run and one database per case. start() comes first, then prepare()
// before the calls and scalars of a case, since both go to the database prepare() chose last.
// Methods that can fail return the reason as text, empty on success.
class PostgresBackend : public Backend {
public:
    // Empty when it started; else why not.
    QString start() {
        if (!QFileInfo::exists(kBin + QStringLiteral("initdb")))
            return QStringLiteral("PostgreSQL 15 is not installed (scripts/setup.sh installs postgresql-15)");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        // Decided before the first run(), which uses it to choose the user the programs run as.
        m_asRoot = ::geteuid() == 0;
        // QTemporaryDir makes a folder that its owner alone can enter. When the tests run as root,
        // the postgres user has to pass through it to reach the data and socket folders inside.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther);
        m_data = m_dir.filePath(QStringLiteral("data"));
        m_socket = m_dir.filePath(QStringLiteral("socket"));
        QDir().mkpath(m_socket);
        if (m_asRoot) {
            // The database refuses to run as root: it runs as the postgres
            // system user, who owns its folders.
            QDir().mkpath(m_data);
            // Both folders have to exist by now to be handed over, and initdb accepts an existing
            // data folder as long as it is empty. Without root this step is skipped and initdb
            // makes the data folder itself.
            if (QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), m_data, m_socket}) != 0)
                return QStringLiteral("cannot hand the folders to the postgres user");
        }
        QString out;
        // "trust" lets psql() connect as the database user postgres without a password, even
        // though it runs as the system user of the tests. UTF8 matches the encoding psql() sends.
        // Syncing to disk is left out because the data is thrown away.
        if (!run(kBin + QStringLiteral("initdb"),
                 {QStringLiteral("-D"), m_data, QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-A"),
                  QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
                 &out))
            return QStringLiteral("initdb failed: ") + out;
        // pg_ctl passes this text through a shell, where '' becomes an empty value: no TCP address
        // is listened on, and -k puts the Unix socket into the temporary folder that psql()
        // connects to.
        const QString options = QStringLiteral("-c listen_addresses='' -k %1 -F -c fsync=off").arg(m_socket);
        // -w makes pg_ctl return when the server accepts connections, for at most 120 seconds, so
        // prepare() can connect at once. The server lives on after pg_ctl ends, so its output goes
        // to a log file, which is quoted if the start fails.
        if (!run(kBin + QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), m_data, QStringLiteral("-o"), options, QStringLiteral("-l"),
                  logPath(), QStringLiteral("-w"), QStringLiteral("-t"),
                  QStringLiteral("120"), QStringLiteral("start")},
                 &out))
            return QStringLiteral("the server did not start: ") + out + log();
        // Set after the start has succeeded, so the destructor does not try to stop a server that
        // is not there.
        m_started = true;
        return {};
    }
    // The body runs before the members are destroyed, so the server is down before m_dir removes
    // the folder under it. An immediate stop skips the orderly shutdown, which is no loss for data
    // that is deleted next.
    ~PostgresBackend() override {
        if (m_started)
            run(kBin + QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    }

    // A database of its own for each case: the tables, the migration and the rows.
    QString prepare(const QString &name) {
        QString out;
        // CREATE DATABASE cannot run inside a transaction or from the database it makes, so it is
        // sent alone to the default database "postgres". The name goes in unquoted and has to be a
        // plain lower-case identifier, such as case_1.
        if (!psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1;").arg(name), &out))
            return out;
        m_database = name;
        // The order follows the references: the helper before the aggregate, the school before the
        // roles and children that point to it, and the children before their guardians.
        QString sql = QString::fromLatin1(kAggregateHelper) + QString::fromLatin1(kSchema);
        sql += QStringLiteral("INSERT INTO schools (id, name) VALUES ('%1', 'Sunbird Preschool');\n").arg(kSchool);
        // holds_role() looks the caller up in these rows, so they decide what the row policies
        // allow each user in the case table.
        for (const auto &[user, role] : {std::pair{kOwner, "super_admin"}, std::pair{kHeadmaster, "headmaster"},
                                         std::pair{kTeacher, "teacher"}})
            sql += QStringLiteral("INSERT INTO user_roles (user_id, school_id, role) VALUES ('%1', '%2', '%3');\n")
                       .arg(user, kSchool, QString::fromLatin1(role));
        for (const QString &child : {kChild, kOtherChild})
            sql += QStringLiteral("INSERT INTO children (id, school_id, first_name) VALUES ('%1', '%2', 'Child');\n")
                       .arg(child, kSchool);
        sql += QStringLiteral("INSERT INTO child_guardian_links (child_id, user_id) VALUES ('%1', '%2');\n").arg(kChild, kGuardian);
        if (!psql(m_database, sql, &out))
            return QStringLiteral("the tables: ") + out;
        // The migration, as an operator installs it: every file, in order.
        const QDir migrations(QStringLiteral(KESTRIN_SOURCE_DIR "/backend/migrations"));
        const QStringList files = migrations.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        // A wrong folder also gives an empty list. Stopping here names the cause, where otherwise
        // the cases would fail one by one on procedures that do not exist.
        if (files.isEmpty())
            return QStringLiteral("no migration files");
        for (const QString &file : files) {
            QFile f(migrations.filePath(file));
            if (!f.open(QIODevice::ReadOnly) || !psql(m_database, QString::fromUtf8(f.readAll()), &out))
                return file + QStringLiteral(": ") + out;
            // Installed twice (a second run of the migration) it still stands.
            f.seek(0);
            // A file therefore has to run without error over its own result, for instance by
            // replacing its functions.
            if (!psql(m_database, QString::fromUtf8(f.readAll()), &out))
                return file + QStringLiteral(" again: ") + out;
        }
        // Written after the migration and as the database superuser, to whom the row policies do
        // not apply.
        if (!psql(m_database, kFixture.join(QStringLiteral(";\n")) + QLatin1Char(';'), &out))
            return QStringLiteral("the rows: ") + out;
        return {};
    }

    json call(const QString &user, const QString &procedure, const json &args) override {
        QStringList named;
        // Named arguments, such as p_amount => 3500.0, so the keys have to be the procedure's
        // parameter names while their order does not matter.
        for (auto it = args.begin(); it != args.end(); ++it)
            named << QStringLiteral("%1 => %2").arg(QString::fromStdString(it.key()), literal(it.value()));
        // caller() in kSchema reads "sub" from this setting, and the policies and holds_role()
        // build on it.
        const QString claims = QString::fromStdString(json{{"sub", user.toStdString()}, {"role", "authenticated"}}.dump());
        // SET LOCAL lasts until the transaction ends, hence the BEGIN. The change of role is
        // essential: the connection is a superuser's, which would pass over the row policies. If
        // the SELECT fails, psql stops before COMMIT and the closed connection rolls everything
        // back. All three values go into one arg() call, so a "%1" inside a value is not replaced
        // again.
        const QString sql = QStringLiteral("BEGIN;\nSET LOCAL ROLE authenticated;\nSET LOCAL \"request.jwt.claims\" = %1;\n"
                                           "SELECT public.%2(%3);\nCOMMIT;\n")
                                .arg(quoted(claims), procedure, named.join(QStringLiteral(", ")));
        QString out;
        if (!psql(m_database, sql, &out)) {
            // With VERBOSITY=sqlstate psql prints just the code, as in "ERROR:  42501". Output
            // without such a code, for example from a failed connection, becomes the error itself
            // and so appears in the test's message.
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("ERROR:\\s+([0-9A-Z]{5})")).match(out);
            return json{{"error", m.hasMatch() ? m.captured(1).toStdString() : out.toStdString()}};
        }
        const QString answer = out.trimmed();
        // Parsing is told not to throw: text that is not JSON gives a discarded value, which is no
        // object, so an expected key is reported as missing.
        return answer.isEmpty() ? json::object() : json::parse(answer.toStdString(), nullptr, false); // void: nothing
    }
    // Reads as the superuser, outside the row policies, so a check sees rows that the caller of
    // the procedure could not. A failed query returns its message, which then shows up in the
    // comparison.
    QString scalar(const QString &sql) override {
        QString out;
        if (!psql(m_database, sql + QLatin1Char(';'), &out))
            return QStringLiteral("failed: ") + out;
        return out.trimmed();
    }

private:
    static QString quoted(const QString &text) {
        QString q = text;
        // Doubling the quote is enough, as in 'it''s', because PostgreSQL by default takes
        // backslashes in such a literal as they are. The JSON texts passed through here rely on
        // that.
        q.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + q + QLatin1Char('\'');
    }
    static QString literal(const json &value) {
        if (value.is_null())
            return QStringLiteral("NULL");
        // The quoted text has no type of its own, so PostgreSQL reads it as what the parameter
        // asks for: a uuid, a time or plain text.
        if (value.is_string())
            return quoted(QString::fromStdString(value.get<std::string>()));
        // Left unquoted, so 2500.004 arrives as an exact numeric constant.
        if (value.is_number())
            return QString::fromStdString(value.dump());
        return quoted(QString::fromStdString(value.dump())); // an array or object: jsonb
    }
    // Runs a program (as the postgres user when the tests run as root).
    bool run(const QString &program, const QStringList &arguments, QString *out = nullptr) const {
        QProcess p;
        // Errors are written to a separate stream. Merging it into the output lets callers quote
        // them, and run() and psql() have one text to read.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The "--" ends runuser's own options, so that -D and the others reach the program.
        if (m_asRoot)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                                                            program} + arguments);
        else
            p.start(program, arguments);
        // Twice the time psql() gets, since initdb and the server's start take longer than a
        // query.
        const bool finished = p.waitForFinished(kestrin::test::kPatienceMs * 4);
        if (out)
            *out = QString::fromUtf8(p.readAll());
        // A program that was killed or timed out counts as failed too; the exit code means
        // something after a normal exit alone.
        return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // Runs as the user of the tests, also under root, and sends the SQL through standard input. -X
    // ignores a personal psqlrc, and -q, -A and -t leave the bare values, so BEGIN and SET add
    // nothing to the answer. ON_ERROR_STOP ends at the first error with a failing exit code;
    // without it psql would carry on and report success. Unlike in run(), out must not be null.
    bool psql(const QString &database, const QString &sql, QString *out) const {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(kBin + QStringLiteral("psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-h"),
                 m_socket, QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"), database,
                 QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-v"),
                 QStringLiteral("VERBOSITY=sqlstate")});
        p.write(sql.toUtf8());
        // The end of input is what makes psql finish. Without it the wait below would run into its
        // time limit.
        p.closeWriteChannel();
        const bool finished = p.waitForFinished(kestrin::test::kPatienceMs * 2);
        *out = QString::fromUtf8(p.readAll());
        return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // In a folder the server's user may write.
    QString logPath() const { return m_socket + QStringLiteral("/server.log"); }
    // The last 2000 characters, where the reason for a failed start stands; empty if there is no
    // log yet.
    QString log() const {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).right(2000) : QString();
    }

    // Owns the folder with the data, the socket and the log, and deletes it when destroyed.
    QTemporaryDir m_dir;
    QString m_data;
    QString m_socket;
    // The database of the current case, set by prepare() and used by call() and scalar().
    QString m_database;
    bool m_asRoot = false;
    bool m_started = false;
};

} // namespace

// Lets Qt Test keep a Case in a data column. The macro specialises a Qt template, so it stands at
// global scope, outside the unnamed namespace that holds the type.
Q_DECLARE_METATYPE(Case)

class TestBackendMigrations : public QObject {
    Q_OBJECT

    std::unique_ptr<PostgresBackend> m_postgres;
    // Numbers the databases. The earlier ones are not dropped during the run, so a name must not
    // come twice.
    int m_databases = 0;

private slots:
    void initTestCase() {
        m_postgres = std::make_unique<PostgresBackend>();
        const QString why = m_postgres->start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    // Stops the server and removes its folder.
    void cleanupTestCase() { m_postgres.reset(); }

    // Qt Test finds this by its name and then calls onPostgres() once for each row added.
    void onPostgres_data() { addCases(); }
    void onPostgres() {
        QFETCH(Case, script);
        // The counter goes up before use, so the first database is case_1. A new one per case
        // keeps rows and ids of one case out of the next.
        const QString why = m_postgres->prepare(QStringLiteral("case_%1").arg(++m_databases));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        runCase(*m_postgres, script);
    }

    void onTheStandIn_data() { addCases(); }
    void onTheStandIn() {
        QFETCH(Case, script);
        // Built anew for each row, as the counterpart of a new database, and stopped with the end
        // of the function.
        StandinBackend standin;
        runCase(standin, script);
    }
};

// Gives the test a QCoreApplication without a display, so it also runs on a machine that has none.
QTEST_GUILESS_MAIN(TestBackendMigrations)
#include "tst_backend_migrations.moc"
