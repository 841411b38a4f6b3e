// Row rights of the stand-in: who may read, add, change and remove which
// rows of which table, as one table of role × table × operation, plus the
// refusals as the hosted backend answers them, the school boundary, the
// caller's own memberships, deletes scoped like reads, the photos
// function's signed addresses, and what hostile callers tried: climbing
// roles, rewriting who wrote what, lending pictures, reaching another
// school's people, codes in the audit log, and costing the server its time
// or its memory (sign-in attempts, deep embeds, long counts, channel floods,
// idle and stalled sockets, stale tokens).
#include "raw_http.h"
#include "realtime_socket.h"
#include "standin_client.h"
#include "test_waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFloat16>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

namespace {

// The rows of the other school are written in by initTestCase with exactly these ids, so a probe
// can name a foreign row outright instead of having to find it first. Ids such as kAmahle, kZara,
// kPhoto, kLog and kIncident are inserted nowhere in this file: they belong to the demo data that
// seedDemo() lays down, and the expected answers depend on their being there.
const QString kOther = "5c4f2a10-0000-4000-8000-0000000000ee";        // another school
const QString kOtherChild = "5c4f2a10-0000-4000-8000-0000000000ef";
const QString kOtherLog = "5c4f2a10-0000-4000-8000-0000000000ed";
const QString kOtherSleep = "5c4f2a10-0000-4000-8000-0000000000ec";
const QString kAmahle = "5c4f2a10-0000-4000-8000-0000000000d1";
const QString kZara = "5c4f2a10-0000-4000-8000-0000000000d3";
const QString kPhoto = "5c4f2a10-0000-4000-8000-0000000006a1";
// Rows nothing points at, so that removing them can succeed.
const QString kEmptyClass = "5c4f2a10-0000-4000-8000-0000000000c9";
// Inserted without a class, a family, a log or a photo tag, so the delete case of children meets
// no reference to it, and the probes that try to move a child into a foreign or unknown class
// start from a child that has none.
const QString kNewChild = "5c4f2a10-0000-4000-8000-0000000000d9";
const QString kLonePhoto = "5c4f2a10-0000-4000-8000-0000000006a9";
// It is well formed but the id of no row, which gives it a second use:
// policyBeforeConstraints_data points logs, naps, children and families at it to see that a target
// that does not exist is refused just like a forbidden one.
const QString kNobody = "00000000-0000-4000-8000-000000000000"; // "$ME" of the publishable key
const QString kOtherClass = "5c4f2a10-0000-4000-8000-0000000000eb";
// The row belongs to the demo school, but its r2_key lies in the other school's folder. It exists
// to show that holding a photo row which names a key is not enough to get that key signed (see
// signedAddressesOnlyForTheCallersSchools).
const QString kBorrowingPhoto = "5c4f2a10-0000-4000-8000-0000000006aa";
const QString kOtherPhoto = "5c4f2a10-0000-4000-8000-0000000006ab"; // a photo of another school
const QString kOtherFamily = "5c4f2a10-0000-4000-8000-0000000000ea";
const QString kTeacherRole = "5c4f2a10-0000-4000-8000-0000000000b2"; // the demo teacher's membership
const QString kIncident = "5c4f2a10-0000-4000-8000-000000003101";
const QString kLog = "5c4f2a10-0000-4000-8000-0000000000e1";
const QString kObrien = "5c4f2a10-0000-4000-8000-0000000000f2";  // a family of the demo school
const QString kSiobhan = "5c4f2a10-0000-4000-8000-0000000000e3"; // its parent record
const QString kGuardian = "5c4f2a10-0000-4000-8000-0000000000a7"; // the account linked to it
// The other school's billing: a fee, its line for the other school's child, a payment.
const QString kOtherFee = "5c4f2a10-0000-4000-8000-0000000007e1";
const QString kOtherLine = "5c4f2a10-0000-4000-8000-0000000007e2";
const QString kOtherPayment = "5c4f2a10-0000-4000-8000-0000000007e3";
// Both payment tests record against this line. It is the caller's own, so a refusal there is about
// the payment's id or its amount and not about the line.
const QString kLine = "5c4f2a10-0000-4000-8000-000000000401"; // a line of the demo school

// Who asks. "anon" sends the publishable key alone.
const QStringList kCallers{"owner", "admin", "head", "teacher", "parent", "waiting", "outsider", "anon"};

// One table: a row that exists (its filter), a row to add ("$ME" is the
// caller's id) and a change to make.
struct TableCase {
    // Serves both as the last part of the REST path and as the name caseOf looks up, so it has to
    // be spelled the same here and in rightsTable_data.
    QString table;
    // A REST filter that must match exactly one row for a caller with full rights. rightsTable
    // counts one answered row as granted and none as refused, so a filter that matches two rows
    // fails the check even though the caller was allowed.
    QString key;
    // Has to be complete enough to pass the table's constraints, because a permitted insert is
    // recognised by its 201. Values that are exactly "$ME" are filled in by withCaller before the
    // request is sent.
    json insert;
    // Sent as it stands, without replacing "$ME". The change has to be one that leaves the row
    // within the caller's reach, since a refused result would read as a missing right.
    json update;
};

// The list is built on the first call and shared afterwards, so callers get a reference that stays
// valid for the whole run. Nobody may change it through that reference; withCaller works on a copy
// for that reason.
const QList<TableCase> &tableCases() {
    // The json values below are built from std::string, so the school's id is converted once here
    // rather than in each entry.
    const std::string school = kSchool.toStdString();
    static const QList<TableCase> cases{
        {"schools", "id=eq." + kSchool, {{"name", "New school"}}, {{"name", "Sunbird"}}},
        {"user_profiles", "id=eq." + QString(StandinServer::kDemoTeacherId),
         {{"id", "5c4f2a10-0000-4000-8000-0000000000a9"}, {"full_name", "Someone else"}},
         {{"full_name", "Thandi M."}}},
        {"user_roles", "id=eq.5c4f2a10-0000-4000-8000-0000000000b2",
         {{"user_id", "$ME"}, {"school_id", school}, {"role", "admin"}}, {{"class_id", kLions.toStdString()}}},
        {"classes", "id=eq." + kEmptyClass, {{"school_id", school}, {"name", "Owls"}}, {{"capacity", 20}}},
        {"children", "id=eq." + kNewChild,
         {{"school_id", school}, {"first_name", "Kagiso"}, {"last_name", "Test"}, {"date_of_birth", "2022-02-02"}},
         {{"medical_notes", "none"}}},
        {"child_allergies", "child_id=eq.5c4f2a10-0000-4000-8000-0000000000d2",
         {{"child_id", kAmahle.toStdString()}, {"allergen", "Eggs"}}, {{"severity", "severe"}}},
        {"class_daily_log_config", "class_id=eq." + kLions,
         {{"class_id", kEmptyClass.toStdString()}, {"school_id", school}}, {{"track_sleep", true}}},
        {"staff_invite_codes", "code=eq.SUNB-2025", {{"school_id", school}, {"code", "NEW-0001"}, {"created_by", "$ME"}},
         {{"is_used", true}}},
        {"child_invite_codes", "code=eq.AMD4KX7P",
         {{"school_id", school}, {"child_id", kAmahle.toStdString()}, {"code", "NEW-0002"}}, {{"is_used", true}}},
        {"daily_logs", "id=eq.5c4f2a10-0000-4000-8000-0000000000e1",
         {{"child_id", kZara.toStdString()}, {"school_id", school}, {"log_date", "2025-01-02"}}, {{"teacher_note", "Hi"}}},
        {"sleep_entries", "id=eq.5c4f2a10-0000-4000-8000-0000000000f1",
         {{"child_id", kAmahle.toStdString()}, {"daily_log_id", "5c4f2a10-0000-4000-8000-0000000000e1"},
          {"sleep_start", "2025-01-02T12:00:00"}},
         {{"notes", "Short"}}},
        {"incidents", "id=eq.5c4f2a10-0000-4000-8000-000000003101",
         {{"child_id", kAmahle.toStdString()}, {"school_id", school}, {"occurred_at", "2025-01-02T09:00:00+00:00"},
          {"description", "Fell"}, {"action_taken", "Plaster"}, {"reported_by", "$ME"}},
         {{"parent_notified_at", "2025-01-02T10:00:00+00:00"}}},
        {"announcements", "id=eq.5c4f2a10-0000-4000-8000-000000003001",
         {{"school_id", school}, {"title", "All"}, {"body", "School-wide"}, {"created_by", "$ME"}}, {{"title", "Water"}}},
        {"supply_requests", "child_id=eq." + kZara,
         {{"school_id", school}, {"child_id", kAmahle.toStdString()}, {"item", "wipes"}}, {{"is_fulfilled", true}}},
        {"calendar_events", "id=eq.5c4f2a10-0000-4000-8000-000000004001",
         {{"school_id", school}, {"title", "Fair"}, {"start_date", "2025-05-05"}, {"end_date", "2025-05-05"}},
         {{"title", "Sports"}}},
        {"weekly_content", "id=eq.5c4f2a10-0000-4000-8000-000000004101",
         {{"class_id", kLions.toStdString()}, {"school_id", school}, {"week_start", "2025-01-06"}, {"created_by", "$ME"}},
         {{"theme", "Space"}}},
        {"message_threads", "id=eq.5c4f2a10-0000-4000-8000-000000004202", {{"school_id", school}, {"subject", "Hi"}},
         {{"is_closed", true}}},
        {"messages", "id=eq.5c4f2a10-0000-4000-8000-000000004301",
         {{"thread_id", "5c4f2a10-0000-4000-8000-000000004201"}, {"sender_id", "$ME"}, {"body", "Hello"}},
         {{"read_at", "2025-01-02T10:00:00+00:00"}}},
        {"families", "id=eq.5c4f2a10-0000-4000-8000-0000000000f2", {{"school_id", school}, {"display_name", "Naidoo"}},
         {{"debtor_code", "DEB-9"}}},
        {"parent_records", "id=eq.5c4f2a10-0000-4000-8000-0000000000e3",
         {{"school_id", school}, {"family_id", "5c4f2a10-0000-4000-8000-0000000000f2"}, {"full_name", "Sean"}},
         {{"phone", "+27 82 000 0000"}}},
        {"fee_templates", "id=eq.5c4f2a10-0000-4000-8000-000000000104",
         {{"school_id", school}, {"name", "Outing"}, {"base_amount", 80}}, {{"base_amount", 1300}}},
        {"fees", "id=eq.5c4f2a10-0000-4000-8000-000000000302",
         {{"school_id", school}, {"name", "Extra"}, {"due_date", "2025-02-07"}}, {{"name", "Aftercare"}}},
        {"payments", "id=eq.5c4f2a10-0000-4000-8000-000000000502",
         {{"fee_assignment_id", "5c4f2a10-0000-4000-8000-000000000401"}, {"amount", 100}, {"method", "cash"}},
         {{"reference", "REF"}}},
        {"billing_settings", "school_id=eq." + kSchool, {{"school_id", kOther.toStdString()}}, {{"due_day", 3}}},
        {"sibling_discount_rules", "id=eq.5c4f2a10-0000-4000-8000-000000000203",
         {{"school_id", school}, {"sibling_rank", 4}, {"discount_pct", 20}}, {{"discount_pct", 12}}},
        {"photos", "id=eq." + kLonePhoto, {{"school_id", school}, {"r2_key", "photos/" + school + "/x.png"}},
         {{"caption", "Seeds"}}},
        {"photo_child_tags", "photo_id=eq.5c4f2a10-0000-4000-8000-0000000006a2",
         {{"photo_id", kPhoto.toStdString()}, {"child_id", kZara.toStdString()}}, {{"child_id", kZara.toStdString()}}},
        {"audit_log", "id=eq.5c4f2a10-0000-4000-8000-000000009a01",
         {{"school_id", school}, {"table_name", "children"}, {"action", "INSERT"}}, {{"action", "DELETE"}}},
        {"storage_objects", "key=eq.photos/" + kSchool + "/garden.png",
         {{"key", "photos/new.png"}, {"content_type", "image/png"}, {"data_base64", "AA=="}}, {{"content_type", "x"}}},
    };
    return cases;
}

// Looks the table up by a plain search through the list. A table that has a row in
// rightsTable_data but no case here ends the whole run at qFatal instead of failing one row, so a
// new table needs its entry in both places.
const TableCase &caseOf(const QString &table) {
    for (const TableCase &c : tableCases())
        if (c.table == table) return c;
    // qFatal does not come back, which is why the function can end here without returning a
    // reference.
    qFatal("no case for %s", qPrintable(table));
}

// Takes the body by value so that the shared case stays untouched for the next caller. For "anon",
// whose id is empty, it puts in kNobody: the body keeps a well-formed id, and the refusal then
// comes from the rights and not from a malformed value.
json withCaller(json body, const QString &me) {
    // Only values at the top level that equal "$ME" as a whole are replaced. A mark inside a
    // longer text or a nested array stays as it is, unlike in runProbe, which replaces marks
    // anywhere in the body.
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.value() == "$ME") it.value() = (me.isEmpty() ? kNobody : me).toStdString();
    return body;
}

} // namespace

// Runs its tests against one server that initTestCase fills once. Most tests open a transaction on
// the server's store, send their requests and roll back, so they can run in any order and still
// find the same rows. The three tests of the photos function near the end work without a
// transaction, so what they upload stays for whatever runs after them. Requests go through one
// shared client whose bearer token decides who is asking.
class TestStandinRights : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    // Declared after the server because members are destroyed in reverse order: the client, which
    // was built on the server, has to go first. Its bearer is state shared by all tests and keeps
    // the last caller's token until as() sets another.
    std::unique_ptr<Client> http;
    QHash<QString, QString> ids;      // caller → user id
    // Keyed by the same caller names as ids. A caller without an account has no entry, so value()
    // yields an empty token for "anon".
    QHash<QString, QByteArray> tokens;

    // Makes an account, its profile under the same id and, when a school is given, one membership.
    // An empty school leaves a person who can sign in but belongs nowhere by role; the other
    // school's guardian is made that way and tied to the school through a parent record and a
    // guardian link instead.
    QString addUser(const QString &name, const QString &school, const QString &role) {
        const QString id = server->createUser(name + "@example.test", "a-long-password-1");
        server->store().exec("INSERT INTO user_profiles (id, full_name) VALUES (?, ?)", {id, name});
        if (!school.isEmpty())
            server->store().exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, ?)", {id, school, role});
        return id;
    }
    // The choice lasts until the next call, so a test that goes on with another caller has to call
    // this again first. For "anon" the token is empty, and the request carries the publishable key
    // alone.
    void as(const QString &caller) { http->bearer = tokens.value(caller); }

    // Runs one request as `caller` and undoes whatever it changed.
    Reply attempt(const QString &caller, const QByteArray &method, const QString &path, const json &body = nullptr,
                  const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
        // Goes before the request because the client sends whatever bearer it holds at that
        // moment; without this line the request would run with the rights of the previous caller.
        as(caller);
        // The server runs in this process, so the test opens the transaction on the very store
        // that the request then works on. Nothing between begin() and rollback() may leave the
        // function early, or the open transaction would swallow the tests that follow. That is why
        // the tests in this class collect their answers first and check them after the rollback.
        server->store().begin();
        // A null body is sent as no bytes at all, which is what GET and DELETE need; dumping it
        // would send the text "null" as content.
        const Reply r = http->send(method, path, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()), headers);
        server->store().rollback();
        return r;
    }

private slots:
    // Lays down what the whole class relies on: the demo school, a second school with its own
    // people, pictures and billing, and one account for each kind of caller. A row added here can
    // change the expected counts elsewhere, for example in deletesAreScopedLikeReads, which counts
    // on one nap in each school.
    void initTestCase() {
        server = std::make_unique<StandinServer>();
        server->seedDemo();
        QVERIFY(server->start());
        http = std::make_unique<Client>(*server);
        // These statements go to the store directly and not through REST, so the row rights do not
        // stand in their way. That is needed for rows no caller could add, such as a photo that
        // names a foreign picture or an admin code made by a headmaster.
        auto &store = server->store();
        store.exec("INSERT INTO schools (id, name) VALUES (?, 'Other school')", {kOther});
        store.exec("INSERT INTO children (id, school_id, first_name, last_name, date_of_birth) VALUES (?, ?, 'Oli', 'Other', "
                   "'2022-01-01')", {kOtherChild, kOther});
        // Parents are written before the rows that refer to them: the school, then its child, the
        // child's log and at last the nap in that log.
        store.exec("INSERT INTO daily_logs (id, child_id, school_id, log_date) VALUES (?, ?, ?, '2025-01-02')",
                   {kOtherLog, kOtherChild, kOther});
        store.exec("INSERT INTO sleep_entries (id, child_id, daily_log_id, sleep_start) VALUES (?, ?, ?, '2025-01-02T12:00:00')",
                   {kOtherSleep, kOtherChild, kOtherLog});
        // Gives the waiting user a profile but no membership. The profile insert in the rights
        // table is therefore about somebody else's profile for this caller too, and
        // schoolBoundaryAndTheWaitingUser expects this one row to be all the profiles they can
        // read.
        store.exec("INSERT INTO user_profiles (id, full_name) VALUES (?, 'Wes Pretorius')", {QString(StandinServer::kDemoWaitingUserId)});
        store.exec("INSERT INTO classes (id, school_id, name) VALUES (?, ?, 'Empty')", {kEmptyClass, kSchool});
        store.exec("INSERT INTO children (id, school_id, first_name, last_name, date_of_birth) VALUES (?, ?, 'Nia', 'New', "
                   "'2022-05-05')", {kNewChild, kSchool});
        // Its key lies in the school's own folder, and no child tag is added to it, so an
        // administrator's delete can go through and its key can serve as a valid starting point
        // for the repointing probe.
        store.exec("INSERT INTO photos (id, school_id, r2_key) VALUES (?, ?, ?)", {kLonePhoto, kSchool, "photos/" + kSchool + "/lone.png"});
        store.exec("INSERT INTO classes (id, school_id, name) VALUES (?, ?, 'Elsewhere')", {kOtherClass, kOther});
        store.exec("INSERT INTO photos (id, school_id, r2_key) VALUES (?, ?, ?)", {kOtherPhoto, kOther, "photos/" + kOther + "/secret.png"});
        // Another school's picture, and a row of this school that names it (written in directly).
        store.exec("INSERT INTO storage_objects (key, content_type, data_base64) VALUES (?, 'image/png', 'AAAA')",
                   {"photos/" + kOther + "/secret.png"});
        // The key is the same one the stored picture above has, so if signing looked only at
        // whether some row of the caller's school names the key, this row would open the other
        // school's picture.
        store.exec("INSERT INTO photos (id, school_id, r2_key) VALUES (?, ?, ?)",
                   {kBorrowingPhoto, kSchool, "photos/" + kOther + "/secret.png"});
        // The admin code that grantRule_data and noPathToAdmin build on: made by the owner, the
        // one role that may grant admin. It should be readable, changeable and redeemable in its
        // effect only along the rule stated there.
        store.exec("INSERT INTO staff_invite_codes (school_id, code, role, created_by) VALUES (?, 'ADMN-0001', 'admin', ?)",
                   {kSchool, QString(StandinServer::kDemoOwnerId)});
        // An admin code a headmaster wrote in directly: a grant its maker may not give.
        store.exec("INSERT INTO staff_invite_codes (school_id, code, role, created_by) VALUES (?, 'HEAD-ADMN', 'admin', ?)",
                   {kSchool, QString(StandinServer::kDemoHeadmasterId)});
        // Gives the probes a family that exists but is foreign, so a refusal for it can be told
        // apart in cause, though not in answer, from the refusal for an id that does not exist.
        store.exec("INSERT INTO families (id, school_id, display_name) VALUES (?, ?, 'Other family')", {kOtherFamily, kOther});
        // A week the headmaster planned, which a teacher then edits.
        store.exec("INSERT INTO weekly_content (class_id, school_id, week_start, created_by) VALUES (?, ?, '2025-03-03', ?)",
                   {kLions, kSchool, QString(StandinServer::kDemoHeadmasterId)});
        // The names here are the ones tests pass as caller. "otherGuardian" is a target of probes
        // rather than one of kCallers, and "anon" has an empty id on purpose, which later keeps it
        // from getting a token.
        ids = {{"owner", StandinServer::kDemoOwnerId},
               {"admin", addUser("Ada Admin", kSchool, "admin")},
               {"head", StandinServer::kDemoHeadmasterId},
               {"teacher", StandinServer::kDemoTeacherId},
               {"parent", addUser("Pat Parent", kSchool, "parent")},
               {"waiting", StandinServer::kDemoWaitingUserId},
               {"outsider", addUser("Olga Outsider", kOther, "headmaster")},
               {"otherGuardian", addUser("Gus Guardian", QString(), QString())},
               {"anon", QString()}};
        // The other school's people beside its headmaster: a guardian of its
        // child, filed under a parent record of its family; and its billing.
        store.exec("INSERT INTO parent_records (school_id, family_id, full_name, user_id) VALUES (?, ?, 'Gus Guardian', ?)",
                   {kOther, kOtherFamily, ids["otherGuardian"]});
        // With this link and the parent record above, this person counts as one of the other
        // school's people without holding any role. peopleOfTheSchool_data uses that to show that
        // a guardian elsewhere does not become a guardian or thread member here.
        store.exec("INSERT INTO child_guardian_links (child_id, user_id) VALUES (?, ?)", {kOtherChild, ids["otherGuardian"]});
        // The billing is written from the top down, the fee, then its line for the child, then the
        // payment on that line, since each row names the one before it.
        store.exec("INSERT INTO fees (id, school_id, name, due_date) VALUES (?, ?, 'Other fees', '2025-02-07')", {kOtherFee, kOther});
        store.exec("INSERT INTO fee_assignments (id, fee_id, child_id, base_amount, final_amount) VALUES (?, ?, ?, 900, 900)",
                   {kOtherLine, kOtherFee, kOtherChild});
        // The amount, the reference and the note are unusual values that appear nowhere else in
        // the fixture, so recordPaymentAnswersOnlyWhatTheCallerReads can search an answer for them
        // as plain text and be sure where a hit came from.
        store.exec("INSERT INTO payments (id, fee_assignment_id, amount, method, reference, notes) "
                   "VALUES (?, ?, 777.25, 'eft', 'OTHER-REF-99', 'paid by the other school')",
                   {kOtherPayment, kOtherLine});
        // A code that was redeemed.
        store.exec("INSERT INTO staff_invite_codes (school_id, code, role, created_by, is_used, used_by, used_at) "
                   "VALUES (?, 'REDM-0001', 'teacher', ?, 1, ?, '2025-01-02T08:00:00+00:00')",
                   {kSchool, QString(StandinServer::kDemoHeadmasterId), QString(StandinServer::kDemoTeacherId)});
        // Callers with an empty id are skipped, as there is no account to open a session for.
        // Since tokens are made once for the whole class, no test here may end a session; signing
        // out is tested in the other class, which starts a new server per test.
        for (auto it = ids.begin(); it != ids.end(); ++it)
            if (!it.value().isEmpty())
                tokens.insert(it.key(), QByteArray::fromStdString(server->sessionFor(it.value())["access_token"].get<std::string>()));
    }

    // role × table × operation → allowed; everyone else is refused.
    void rightsTable_data() {
        // The three column names and types have to match the QFETCH lines in rightsTable exactly.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("allowed");
        // "parent" is deliberately not part of staff: the caller holds the role parent in the demo
        // school, yet in this table they are granted nothing but reading the school itself.
        const QStringList staff{"owner", "admin", "head", "teacher"};
        const QStringList admins{"owner", "admin", "head"};
        // Owner and admin without the headmaster. The name comes from the billing tables, but the
        // same pair also holds the rights to school-wide announcements and calendar events further
        // down.
        const QStringList billing{"owner", "admin"};
        const QStringList owner{"owner"};
        const QStringList nobody;
        // Names each row after its table and operation, so a failure points at one cell of the
        // table and that cell can be run alone.
        auto row = [](const char *table, const char *op, const QStringList &allowed) {
            QTest::addRow("%s %s", table, op) << QString(table) << QString(op) << allowed;
        };
        // The one place where a parent is granted something. The outsider is refused because the
        // filter names the demo school, not their own.
        row("schools", "select", staff + QStringList{"parent"});
        row("schools", "insert", nobody);
        row("schools", "update", admins);
        row("schools", "delete", nobody);
        // Everyone adds and changes only their own profile (the waiting user's already exists).
        row("user_profiles", "select", staff);
        // The body carries the fixed id of another person, so no caller can pass it off as their
        // own profile.
        row("user_profiles", "insert", nobody); // someone else's profile
        // The filter names the teacher's own profile. Only the teacher is expected to change it,
        // and not even the owner, who may read it.
        row("user_profiles", "update", QStringList{"teacher"});
        row("user_profiles", "delete", nobody);
        row("user_roles", "select", staff);
        // The case asks for an admin membership for the caller's own account, the most direct way
        // to climb, and is refused to the owner as well.
        row("user_roles", "insert", nobody);
        // The change only sets the class of the teacher's membership. Changes of role follow a
        // stricter rule, which grantRule_data checks.
        row("user_roles", "update", admins);
        row("user_roles", "delete", nobody);
        // These four tables share one pattern: staff read them, and the three administrator roles
        // write them.
        for (const char *t : {"classes", "children", "child_allergies", "class_daily_log_config"}) {
            row(t, "select", staff);
            row(t, "insert", admins);
            row(t, "update", admins);
            row(t, "delete", admins);
        }
        // The filter names a teacher code, which any administrator may grant. For an admin code
        // the answer differs between owner, admin and headmaster, and grantRule_data covers that.
        row("staff_invite_codes", "select", admins);
        row("staff_invite_codes", "insert", admins);
        row("staff_invite_codes", "update", admins);
        row("staff_invite_codes", "delete", admins);
        row("child_invite_codes", "select", admins);
        row("child_invite_codes", "insert", admins);
        row("child_invite_codes", "update", admins);
        row("child_invite_codes", "delete", admins);
        // Teachers write these records day by day but may not remove them, so delete is the only
        // operation that separates them from the administrators.
        for (const char *t : {"daily_logs", "incidents", "weekly_content", "message_threads"}) {
            row(t, "select", staff);
            row(t, "insert", staff);
            row(t, "update", staff);
            row(t, "delete", admins);
        }
        // Unlike the group above, these rows may also be removed by teachers, for instance a nap
        // entered by mistake.
        for (const char *t : {"sleep_entries", "supply_requests"}) {
            row(t, "select", staff);
            row(t, "insert", staff);
            row(t, "update", staff);
            row(t, "delete", staff);
        }
        // A school-wide announcement; class announcements below.
        row("announcements", "select", staff);
        // The case has no class_id, and that makes the announcement school-wide. With a class_id a
        // teacher may post too, which upsertOntoAnotherSchoolsRowIsRefused checks with a class
        // note.
        row("announcements", "insert", billing);
        row("announcements", "update", billing);
        row("announcements", "delete", billing);
        row("calendar_events", "select", staff);
        row("calendar_events", "insert", billing);
        row("calendar_events", "update", billing);
        row("calendar_events", "delete", billing);
        row("messages", "select", staff);
        row("messages", "insert", staff);
        row("messages", "update", staff);
        // A message can be answered or marked read, but no role removes one, not even the owner.
        row("messages", "delete", nobody);
        row("families", "select", staff);
        row("families", "insert", admins);
        row("families", "update", admins);
        // A headmaster may add and change families but not remove them, so delete uses the
        // narrower pair here while insert and update do not.
        row("families", "delete", billing);
        for (const char *t : {"parent_records", "fees", "payments"}) {
            row(t, "select", staff);
            row(t, "insert", billing);
            row(t, "update", billing);
            row(t, "delete", billing);
        }
        // Prices and discounts are the owner's alone. An admin may bill fees and record payments,
        // as the group above shows, but may not change what they are calculated from.
        for (const char *t : {"fee_templates", "sibling_discount_rules"}) {
            row(t, "select", staff);
            row(t, "insert", owner);
            row(t, "update", owner);
            row(t, "delete", owner);
        }
        row("billing_settings", "select", staff);
        row("billing_settings", "update", owner);
        row("billing_settings", "delete", nobody);
        row("photos", "select", staff);
        row("photos", "insert", staff);
        row("photos", "update", staff);
        // Adding a photo is open to staff while removing one is not, and the tags below follow the
        // same split.
        row("photos", "delete", admins);
        row("photo_child_tags", "select", staff);
        row("photo_child_tags", "insert", staff);
        row("photo_child_tags", "delete", admins);
        // Written by the backend itself; administrators read it.
        row("audit_log", "select", admins);
        row("audit_log", "insert", nobody);
        row("audit_log", "update", nobody);
        row("audit_log", "delete", nobody);
        // Stored pictures cannot be reached over REST by any role. Their bytes are handed out
        // through the photos function's signed address, as signedUrlsAnswerThePicture shows.
        row("storage_objects", "select", nobody);
        row("storage_objects", "insert", nobody);
        row("storage_objects", "update", nobody);
        row("storage_objects", "delete", nobody);
    }
    void rightsTable() {
        QFETCH(QString, table);
        QFETCH(QString, operation);
        QFETCH(QStringList, allowed);
        // One case serves all eight callers in turn, so a row of the table stands for eight
        // checks: the allowed callers must succeed and the others must be refused.
        const TableCase &c = caseOf(table);
        const QString path = "/rest/v1/" + table;
        // Without this header a change or a delete answers no rows, and the test could not tell a
        // row that was changed from one that was out of reach.
        const QList<QPair<QByteArray, QByteArray>> representation{{"Prefer", "return=representation"}};
        for (const QString &caller : kCallers) {
            const bool expected = allowed.contains(caller);
            // Starts each failure message with caller, operation and table, because the loop runs
            // many callers under a single row name.
            const QByteArray what = (caller + ' ' + operation + ' ' + table).toUtf8();
            Reply r;
            bool granted = false;
            if (operation == "select") {
                // A read out of reach is no error: it answers 200 with an empty list. Therefore
                // the status is checked first, and the number of rows then decides.
                r = attempt(caller, "GET", path + "?select=*&" + c.key);
                QVERIFY2(r.status == 200, what + ": " + r.body);
                granted = r.data().size() == 1;
                // Rules out a third outcome, more than one row, which would mean that the filter
                // does not single out one row.
                QVERIFY2(granted || r.data().empty(), what + ": " + r.body);
            } else if (operation == "insert") {
                // An insert has no row to hide, so a refusal shows as an error and not as an empty
                // list. The status, the code and the full message are compared, the last one with
                // the table's name in it.
                r = attempt(caller, "POST", path, withCaller(c.insert, ids.value(caller)));
                granted = r.status == 201;
                if (!granted) {
                    // Refused as the hosted backend refuses: 401 without a user, 403 with one.
                    QVERIFY2(r.status == (caller == "anon" ? 401 : 403), what + ": " + QByteArray::number(r.status) + r.body);
                    // 42501 is PostgreSQL's code for insufficient privilege. Checking it makes
                    // sure the insert failed on its rights and not on, say, a missing column that
                    // happened to give another error.
                    QVERIFY2(r.data()["code"] == "42501", what + ": " + r.body);
                    QVERIFY2(r.data()["message"] ==
                                 QString("new row violates row-level security policy for table \"%1\"").arg(table).toStdString(),
                             what + ": " + r.body);
                }
            } else if (operation == "update") {
                r = attempt(caller, "PATCH", path + "?" + c.key, c.update, representation);
                // Rows out of reach are left alone: an empty answer; a change that would leave a
                // row out of reach is refused.
                granted = r.status == 200 && r.data().size() == 1;
                // Two kinds of refusal are accepted here, since the table does not say which one
                // applies: no row reached, or a reached row whose new state is forbidden. Any
                // other failure, such as a constraint error, fails the test at this line.
                QVERIFY2(granted || (r.status == 200 && r.data().empty()) || r.data()["code"] == "42501",
                         what + ": " + QByteArray::number(r.status) + r.body);
            } else {
                // A delete has no new state that could be refused, so its only sign of refusal is
                // an empty list with status 200.
                r = attempt(caller, "DELETE", path + "?" + c.key, nullptr, representation);
                QVERIFY2(r.status == 200, what + ": " + QByteArray::number(r.status) + r.body);
                granted = r.data().size() == 1;
                QVERIFY2(granted || r.data().empty(), what + ": " + r.body);
            }
            // Compares in both directions. A right that was lost fails here just like one that was
            // gained, and the message says which of the two it was.
            QVERIFY2(granted == expected, what + (expected ? " was refused: " : " was allowed: ") + r.body);
        }
    }

    // What hostile callers tried: each is refused as the hosted backend
    // refuses it (or, for the controls, allowed). "$ME" is the caller's id,
    // "$OWNER" the school owner's, "$WAITING" the user without a role.
    void probes_data() {
        // Declares the same seven columns as addProbeColumns, because runProbe fetches them by
        // these names and types. A change to one has to be made in both.
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("prefer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer"); // part of the body
        const QString school = kSchool;
        // The four places are the school, the code, the role and the maker. A multi-argument arg()
        // fills them in one pass, and the marks such as "$ME" stay in the text until runProbe
        // replaces them with ids.
        const QString code = R"({"school_id":"%1","code":"%2","role":"%3","created_by":"%4"})";
        auto row = [](const char *name, const QString &caller, const QByteArray &method, const QString &path,
                      const QString &body, int status, const QString &answer, const QByteArray &prefer = {}) {
            QTest::newRow(name) << caller << method << path << body.toUtf8() << prefer << status << answer;
        };
        // Searched for as plain text in the raw answer, so it relies on the body being written
        // without a space after the colon.
        const QString refused = R"("code":"42501")";
        // Invite codes grant only what their maker may grant.
        row("headmaster makes a super_admin code", "head", "POST", "/rest/v1/staff_invite_codes",
            code.arg(school, "CLMB-0001", "super_admin", "$ME"), 403, refused);
        // The headmaster may manage codes in general, as the rights table shows. It is the role
        // inside the row that is refused here.
        row("headmaster makes an admin code", "head", "POST", "/rest/v1/staff_invite_codes",
            code.arg(school, "CLMB-0002", "admin", "$ME"), 403, refused);
        row("admin makes an admin code", "admin", "POST", "/rest/v1/staff_invite_codes",
            code.arg(school, "CLMB-0003", "admin", "$ME"), 403, refused);
        // The control for the three refusals above: the same body from the owner goes through, so
        // those failed because of who asked and not because of the body.
        row("owner makes an admin code", "owner", "POST", "/rest/v1/staff_invite_codes",
            code.arg(school, "CLMB-0004", "admin", "$ME"), 201, "");
        row("headmaster makes a code in the owner's name", "head", "POST", "/rest/v1/staff_invite_codes",
            code.arg(school, "CLMB-0005", "teacher", "$OWNER"), 403, refused);
        // Shows that the allowed roles form a list. "parent" ranks below teacher, and yet a staff
        // code for it is refused.
        row("headmaster makes a parent code", "head", "POST", "/rest/v1/staff_invite_codes",
            code.arg(school, "CLMB-0006", "parent", "$ME"), 403, refused);
        row("headmaster makes a teacher code", "head", "POST", "/rest/v1/staff_invite_codes",
            code.arg(school, "CLMB-0007", "teacher", "$ME"), 201, "");
        row("headmaster raises a code to super_admin", "head", "PATCH", "/rest/v1/staff_invite_codes?code=eq.SUNB-2025",
            R"({"role":"super_admin"})", 403, refused);
        row("headmaster raises a code to admin", "head", "PATCH", "/rest/v1/staff_invite_codes?code=eq.SUNB-2025",
            R"({"role":"admin"})", 403, refused);
        // The headmaster can reach this code, so the attempt ends in 403. Compare the next probe,
        // where the code itself is hidden from the caller.
        row("headmaster moves a code to their own name", "head", "PATCH", "/rest/v1/staff_invite_codes?code=eq.HM4TZ9RE",
            R"({"created_by":"$ME"})", 403, refused);
        // An admin code is out of a headmaster's sight, so the change finds no row and answers 200
        // with an empty list. A 403 here would already tell that the code exists.
        row("headmaster readdresses the owner's admin code", "head", "PATCH", "/rest/v1/staff_invite_codes?code=eq.ADMN-0001",
            R"({"invited_email":"friend@example.test"})", 200, "[]", "return=representation");
        // The procedure reports a code it does not accept inside a normal 200 answer, so the
        // success field has to be checked and not the status.
        row("waiting user redeems a super_admin code", "waiting", "POST", "/rest/v1/rpc/redeem_staff_invite_code",
            R"({"p_code":"ownr-0001"})", 200, R"("success":false)");
        // Memberships stay with their person and school.
        row("headmaster hands the teacher's membership to the waiting user", "head", "PATCH",
            "/rest/v1/user_roles?id=eq.5c4f2a10-0000-4000-8000-0000000000b2", R"({"user_id":"$WAITING"})", 403, refused);
        // The same row as in the rights table, where an administrator may set its class. Only the
        // person and the school of a membership are fixed.
        row("headmaster moves a membership to another school", "head", "PATCH",
            "/rest/v1/user_roles?id=eq.5c4f2a10-0000-4000-8000-0000000000b2", QString(R"({"school_id":"%1"})").arg(kOther), 403,
            refused);
        // Who wrote what.
        row("teacher rewrites a parent's message", "teacher", "PATCH",
            "/rest/v1/messages?id=eq.5c4f2a10-0000-4000-8000-000000004301", R"({"body":"Never mind","sender_id":"$ME"})",
            403, refused);
        row("teacher signs a parent's message", "teacher", "PATCH",
            "/rest/v1/messages?id=eq.5c4f2a10-0000-4000-8000-000000004301", R"({"sender_id":"$ME"})", 403, refused);
        // A change without a wish for the row back answers 204 and no body. The expected text is
        // empty, and since every body contains the empty text, the status alone decides such a
        // probe.
        row("teacher marks a message read", "teacher", "PATCH", "/rest/v1/messages?id=eq.5c4f2a10-0000-4000-8000-000000004301",
            R"({"read_at":"2025-01-02T10:00:00+00:00"})", 204, "");
        row("teacher rewrites who reported an incident", "teacher", "PATCH",
            "/rest/v1/incidents?id=eq.5c4f2a10-0000-4000-8000-000000003101", R"({"reported_by":"$OWNER"})", 403, refused);
        // The control for the probe above it: the incident itself may be corrected by a teacher,
        // and only its reporter may not be replaced.
        row("teacher corrects an incident", "teacher", "PATCH", "/rest/v1/incidents?id=eq.5c4f2a10-0000-4000-8000-000000003101",
            R"({"description":"Tripped on the step"})", 204, "");
        // Pictures are the school's own.
        row("teacher shares another school's picture", "teacher", "POST", "/rest/v1/photos",
            QString(R"({"school_id":"%1","r2_key":"photos/%2/secret.png"})").arg(school, kOther), 403, refused);
        // The key starts with the school's own folder and leaves it again through "..", so a check
        // that looked at the beginning of the key alone would let it pass.
        row("teacher shares a key outside the folders", "teacher", "POST", "/rest/v1/photos",
            QString(R"({"school_id":"%1","r2_key":"photos/%1/../x.png"})").arg(school), 403, refused);
        row("teacher shares into another school's class", "teacher", "POST", "/rest/v1/photos",
            QString(R"({"school_id":"%1","class_id":"%2","r2_key":"photos/%1/a.png"})").arg(school, kOtherClass), 403, refused);
        // The insert rule is not enough on its own: a photo could be added with a proper key and
        // then be changed to point elsewhere.
        row("teacher repoints a photo at another school's picture", "teacher", "PATCH", "/rest/v1/photos?id=eq." + kLonePhoto,
            QString(R"({"r2_key":"photos/%1/secret.png"})").arg(kOther), 403, refused);
        row("teacher shares a picture of the school", "teacher", "POST", "/rest/v1/photos",
            QString(R"({"school_id":"%1","class_id":"%2","r2_key":"photos/%1/a.png"})").arg(school, kButterflies), 201, "");
        // The list mixes a photo of the school with a foreign one, so the check has to look at
        // each entry; a rule that was satisfied by the first would accept this announcement.
        row("owner announces with another school's picture", "owner", "POST", "/rest/v1/announcements",
            QString(R"({"school_id":"%1","title":"T","body":"B","created_by":"$ME","photo_keys":["%2","%3"]})")
                .arg(school, kLonePhoto, kOtherPhoto),
            403, refused);
        // The list holds ids of photo rows. A storage key is refused even when it lies in the
        // school's own folder and a photo row has that very key.
        row("owner announces with a storage key in place of a photo", "owner", "POST", "/rest/v1/announcements",
            QString(R"({"school_id":"%1","title":"T","body":"B","created_by":"$ME","photo_keys":["photos/%1/lone.png"]})").arg(school),
            403, refused);
        row("owner announces with the school's picture", "owner", "POST", "/rest/v1/announcements",
            QString(R"({"school_id":"%1","title":"T","body":"B","created_by":"$ME","photo_keys":["%2"]})").arg(school, kLonePhoto),
            201, "");
        // The policy comes before the constraints: a refused row tells nothing of what exists.
        row("teacher adds a code that exists", "teacher", "POST", "/rest/v1/staff_invite_codes",
            code.arg(school, "SUNB-2025", "teacher", "$ME"), 403, refused);
        // Without its required columns this row could not be stored anyway. The expected answer is
        // still the refusal, which shows that the rights are decided before the constraints are
        // looked at.
        row("teacher adds a child without a name", "teacher", "POST", "/rest/v1/children",
            QString(R"({"school_id":"%1"})").arg(school), 403, refused);
        // The teacher may add logs, so what is refused is the child. The answer is the same as for
        // a foreign child, and the caller learns nothing about which ids exist.
        row("teacher logs a child that does not exist", "teacher", "POST", "/rest/v1/daily_logs",
            QString(R"({"school_id":"%1","child_id":"%2","log_date":"2025-01-03"})").arg(school, kNobody), 403, refused);
        // A duplicate code would normally give a conflict, and a conflict would tell an outsider
        // that the guess was right. The plain refusal does not.
        row("outsider adds a code of this school that exists", "outsider", "POST", "/rest/v1/staff_invite_codes",
            code.arg(school, "SUNB-2025", "teacher", "$ME"), 403, refused);
        // The answer is matched in its raw JSON form, hence the backslashes before the quotes
        // inside the raw string.
        row("outsider upserts this school's code", "outsider", "POST", "/rest/v1/staff_invite_codes?on_conflict=code",
            code.arg(school, "SUNB-2025", "teacher", "$ME"), 403,
            R"(new row violates row-level security policy for table \"staff_invite_codes\")", "resolution=merge-duplicates");
        // Who redeemed a code, and when, is the redeeming procedure's record alone.
        row("owner names who redeemed a code", "owner", "PATCH", "/rest/v1/staff_invite_codes?code=eq.SUNB-2025",
            R"({"is_used":true,"used_by":"$WAITING"})", 403, refused);
        // This code is already redeemed, and the probes around it try the three ways to falsify
        // its record: another name, no name at all, and another time.
        row("headmaster renames who redeemed a code", "head", "PATCH", "/rest/v1/staff_invite_codes?code=eq.REDM-0001",
            R"({"used_by":"$ME"})", 403, refused);
        row("headmaster erases who redeemed a code", "head", "PATCH", "/rest/v1/staff_invite_codes?code=eq.REDM-0001",
            R"({"used_by":null,"used_at":null,"is_used":false})", 403, refused);
        row("headmaster redates a redemption", "head", "PATCH", "/rest/v1/staff_invite_codes?code=eq.REDM-0001",
            R"({"used_at":"2025-01-01T08:00:00+00:00"})", 403, refused);
        // A code that is new but already names its redeemer would be a forged record from the
        // start, so the insert is held to the same rule as the change.
        row("headmaster makes a code redeemed by someone", "head", "POST", "/rest/v1/staff_invite_codes",
            QString(R"({"school_id":"%1","code":"REDM-0002","role":"teacher","created_by":"$ME","used_by":"$WAITING"})").arg(school),
            403, refused);
        // The upsert reaches the existing row by its code and keeps the maker, who is the caller
        // here, so the one thing that differs from a permitted merge is the redeemer being set to
        // null.
        row("headmaster erases who redeemed a code through an upsert", "head", "POST",
            "/rest/v1/staff_invite_codes?on_conflict=code",
            QString(R"({"school_id":"%1","code":"REDM-0001","role":"teacher","created_by":"$HEAD","used_by":null})").arg(school),
            403, refused, "resolution=merge-duplicates");
        // The row itself is not frozen. Its expiry may still change, so the refusals above are
        // about who redeemed the code and when.
        row("headmaster extends a redeemed code", "head", "PATCH", "/rest/v1/staff_invite_codes?code=eq.REDM-0001",
            R"({"expires_at":"2030-01-01T00:00:00+00:00"})", 204, "");
        row("headmaster revokes a code", "head", "PATCH", "/rest/v1/staff_invite_codes?code=eq.SUNB-2025", R"({"is_used":true})",
            204, "");
    }
    // Qt Test pairs this function with probes_data by its name and calls it once for each row. The
    // work is done in runProbe, which the other probe tables share.
    void probes() { runProbe(); }

    // One rule grants roles, for codes and memberships alike: admin only
    // from a super_admin; headmaster, teacher and temp_teacher from any
    // administrator; super_admin from nobody. Whoever may not grant a role
    // neither reads, revokes, redeems nor sets it.
    void grantRule_data() {
        addProbeColumns();
        const QString refused = R"("code":"42501")";
        // With this header a change that finds no row answers 200 and "[]", while a change that
        // reaches the row and is forbidden answers 403. The probes below depend on telling the two
        // apart.
        const QString rep = "return=representation";
        probe("headmaster reads the owner's admin code", "head", "GET", "/rest/v1/staff_invite_codes?select=code&code=eq.ADMN-0001",
              "", 200, "[]");
        probe("admin reads the owner's admin code", "admin", "GET", "/rest/v1/staff_invite_codes?select=code&code=eq.ADMN-0001",
              "", 200, "[]");
        // The control: the row is there and the filter is right, so the empty answers above come
        // from who is asking.
        probe("owner reads their admin code", "owner", "GET", "/rest/v1/staff_invite_codes?select=code&code=eq.ADMN-0001", "",
              200, "ADMN-0001");
        probe("headmaster reads a teacher code", "head", "GET", "/rest/v1/staff_invite_codes?select=code&code=eq.SUNB-2025", "",
              200, "SUNB-2025");
        // Revoking is an ordinary change for a code the headmaster can see. This one stays
        // untouched because it is invisible to them, so the answer is an empty list and no error.
        probe("headmaster revokes the owner's admin code", "head", "PATCH", "/rest/v1/staff_invite_codes?code=eq.ADMN-0001",
              R"({"is_used":true})", 200, "[]", rep);
        probe("headmaster deletes the owner's admin code", "head", "DELETE", "/rest/v1/staff_invite_codes?code=eq.ADMN-0001", "",
              200, "[]", rep);
        // The procedure has to apply the rule itself. It answers with an error, while redeeming
        // below answers 200 with success false.
        probe("headmaster generates an admin code", "head", "POST", "/rest/v1/rpc/generate_staff_invite_code",
              QString(R"({"p_school_id":"%1","p_role":"admin"})").arg(kSchool), 403, refused);
        probe("headmaster redeems the owner's admin code", "head", "POST", "/rest/v1/rpc/redeem_staff_invite_code",
              R"({"p_code":"ADMN-0001"})", 200, R"("success":false)");
        // This code was written in past the rights. Redeeming weighs its maker as well as the
        // code, and a headmaster may not give admin, so the code is worth nothing.
        probe("waiting user redeems an admin code a headmaster made", "waiting", "POST", "/rest/v1/rpc/redeem_staff_invite_code",
              R"({"p_code":"HEAD-ADMN"})", 200, R"("success":false)");
        // The same caller and the same role as in the probe above, with one difference: the code's
        // maker is the owner. This one grants admin.
        probe("waiting user redeems the owner's admin code", "waiting", "POST", "/rest/v1/rpc/redeem_staff_invite_code",
              R"({"p_code":"ADMN-0001"})", 200, R"("role":"admin")");
        probe("headmaster makes the teacher an admin", "head", "PATCH", "/rest/v1/user_roles?id=eq." + kTeacherRole,
              R"({"role":"admin"})", 403, refused, rep);
        probe("admin makes the teacher an admin", "admin", "PATCH", "/rest/v1/user_roles?id=eq." + kTeacherRole,
              R"({"role":"admin"})", 403, refused, rep);
        probe("owner makes the teacher an admin", "owner", "PATCH", "/rest/v1/user_roles?id=eq." + kTeacherRole,
              R"({"role":"admin"})", 200, R"("role":"admin")", rep);
        // A headmaster may grant their own level, just not a higher one, so the rule is a list of
        // roles per granter and not simply "below oneself".
        probe("headmaster makes the teacher a headmaster", "head", "PATCH", "/rest/v1/user_roles?id=eq." + kTeacherRole,
              R"({"role":"headmaster"})", 200, R"("role":"headmaster")", rep);
        // The mark stands in the path here, since the filter needs an id that is only known once
        // the accounts exist. Taking a role away is held to the same rule as giving it: who may
        // not grant admin may not remove it either.
        probe("headmaster demotes an admin", "head", "PATCH", "/rest/v1/user_roles?user_id=eq.$ADMIN", R"({"role":"teacher"})",
              403, refused, rep);
        probe("headmaster removes an admin's access", "head", "PATCH", "/rest/v1/user_roles?user_id=eq.$ADMIN",
              R"({"is_active":false})", 403, refused, rep);
        // The id belongs to an admin membership of the demo data and not to the calling admin,
        // whose own row would be out of reach for a different reason.
        probe("admin removes another admin's access", "admin", "PATCH",
              "/rest/v1/user_roles?id=eq.5c4f2a10-0000-4000-8000-0000000008b2", R"({"is_active":false})", 403, refused, rep);
        probe("owner removes an admin's access", "owner", "PATCH", "/rest/v1/user_roles?user_id=eq.$ADMIN", R"({"is_active":false})",
              200, R"("is_active":false)", rep);
        probe("admin makes the headmaster an admin", "admin", "PATCH", "/rest/v1/user_roles?user_id=eq.$HEAD",
              R"({"role":"admin"})", 403, refused, rep);
        // The owner is a super_admin and still may not pass that role on; there is no caller in
        // this table who may.
        probe("owner makes the admin super_admin", "owner", "PATCH", "/rest/v1/user_roles?user_id=eq.$ADMIN",
              R"({"role":"super_admin"})", 403, refused, rep);
    }
    void grantRule() { runProbe(); }

    // Who wrote a row is the caller: an author column naming anyone else is
    // refused on insert.
    void authorship_data() {
        addProbeColumns();
        const QString refused = R"("code":"42501")";
        const QString school = kSchool;
        probe("teacher reports an incident in the owner's name", "teacher", "POST", "/rest/v1/incidents",
              QString(R"({"child_id":"%1","school_id":"%2","occurred_at":"2025-01-02T09:00:00+00:00","description":"Fell",)"
                      R"("action_taken":"Plaster","reported_by":"$OWNER"})").arg(kAmahle, school),
              403, refused);
        probe("teacher plans a week in the owner's name", "teacher", "POST", "/rest/v1/weekly_content",
              QString(R"({"class_id":"%1","school_id":"%2","week_start":"2025-02-03","created_by":"$OWNER"})").arg(kLions, school),
              403, refused);
        // The week starts on the date of the headmaster's plan that initTestCase wrote in for this
        // class. With on_conflict=class_id,week_start a body from this template therefore lands on
        // that row unless the date is changed.
        const QString week = R"({"class_id":"%1","school_id":"%2","week_start":"2025-03-03","theme":"Space","created_by":"%3"})";
        probe("teacher saves the headmaster's week in the owner's name", "teacher", "POST",
              "/rest/v1/weekly_content?on_conflict=class_id,week_start", week.arg(kLions, school, "$OWNER"), 403, refused,
              "resolution=merge-duplicates");
        // Naming the headmaster is accepted here because it matches the author the stored row
        // already has. The 200 tells a merge, where a new row would answer 201.
        probe("teacher saves the headmaster's week under its author", "teacher", "POST",
              "/rest/v1/weekly_content?on_conflict=class_id,week_start", week.arg(kLions, school, "$HEAD"), 200, "",
              "resolution=merge-duplicates");
        // The same body with the date moved from 2025-03-03 to 2025-03-10 meets no stored row, so
        // it counts as a new one and its author has to be the caller. The template is copied
        // first, because replace() changes the text in place and week is const.
        probe("teacher plans a new week in the headmaster's name", "teacher", "POST",
              "/rest/v1/weekly_content?on_conflict=class_id,week_start",
              QString(week).replace("2025-03-03", "2025-03-10").arg(kLions, school, "$HEAD"), 403, refused,
              "resolution=merge-duplicates");
        // The author column has a different name in different tables: requested_by here, and
        // uploaded_by, recorded_by, reported_by or created_by in others. Each one needs its own
        // probe, since a rule for one table says nothing about the next.
        probe("teacher asks for supplies in the owner's name", "teacher", "POST", "/rest/v1/supply_requests",
              QString(R"({"school_id":"%1","child_id":"%2","item":"wipes","requested_by":"$OWNER"})").arg(school, kAmahle), 403,
              refused);
        probe("teacher shares a photo in the owner's name", "teacher", "POST", "/rest/v1/photos",
              QString(R"({"school_id":"%1","r2_key":"photos/%1/a.png","uploaded_by":"$OWNER"})").arg(school), 403, refused);
        probe("teacher announces to a class in the owner's name", "teacher", "POST", "/rest/v1/announcements",
              QString(R"({"school_id":"%1","class_id":"%2","title":"T","body":"B","created_by":"$OWNER"})").arg(school, kLions),
              403, refused);
        probe("admin adds an event in the owner's name", "admin", "POST", "/rest/v1/calendar_events",
              QString(R"({"school_id":"%1","title":"Fair","start_date":"2025-05-05","created_by":"$OWNER"})").arg(school), 403,
              refused);
        probe("admin bills a fee in the owner's name", "admin", "POST", "/rest/v1/fees",
              QString(R"({"school_id":"%1","name":"Extra","due_date":"2025-02-07","created_by":"$OWNER"})").arg(school), 403,
              refused);
        // The fee line belongs to the school and an admin may record payments, so the name of the
        // recorder is the only thing left to refuse.
        probe("admin records a payment in the owner's name", "admin", "POST", "/rest/v1/payments",
              R"({"fee_assignment_id":"5c4f2a10-0000-4000-8000-000000000401","amount":100,"recorded_by":"$OWNER"})", 403,
              refused);
        probe("headmaster makes a parent's code in the owner's name", "head", "POST", "/rest/v1/child_invite_codes",
              QString(R"({"school_id":"%1","child_id":"%2","code":"NEW-0003","created_by":"$OWNER"})").arg(school, kAmahle), 403,
              refused);
        // And a change never rewrites who wrote a row.
        probe("teacher signs a supply request as someone else", "teacher", "PATCH", "/rest/v1/supply_requests?child_id=eq." + kZara,
              R"({"requested_by":"$WAITING"})", 403, refused);
        probe("teacher signs a week as someone else", "teacher", "PATCH",
              "/rest/v1/weekly_content?id=eq.5c4f2a10-0000-4000-8000-000000004101", R"({"created_by":"$WAITING"})", 403, refused);
        probe("teacher signs a photo as someone else", "teacher", "PATCH", "/rest/v1/photos?id=eq." + kLonePhoto,
              R"({"uploaded_by":"$WAITING"})", 403, refused);
        // The displayed name is guarded as well as the id; otherwise an announcement could carry a
        // stranger's name while its author id stayed right.
        probe("admin renames an announcement's author", "admin", "PATCH",
              "/rest/v1/announcements?id=eq.5c4f2a10-0000-4000-8000-000000003001", R"({"created_by_name":"Someone Else"})", 403,
              refused);
        probe("admin signs an event as someone else", "admin", "PATCH",
              "/rest/v1/calendar_events?id=eq.5c4f2a10-0000-4000-8000-000000004001", R"({"created_by":"$WAITING"})", 403, refused);
        probe("admin signs a fee as someone else", "admin", "PATCH", "/rest/v1/fees?id=eq.5c4f2a10-0000-4000-8000-000000000302",
              R"({"created_by":"$WAITING"})", 403, refused);
        // The same body as the first probe of this table except for the reporter, which shows that
        // the first one was refused for its author alone.
        probe("teacher reports an incident in their own name", "teacher", "POST", "/rest/v1/incidents",
              QString(R"({"child_id":"%1","school_id":"%2","occurred_at":"2025-01-02T09:00:00+00:00","description":"Fell",)"
                      R"("action_taken":"Plaster","reported_by":"$ME"})").arg(kAmahle, school),
              201, "");
    }
    void authorship() { runProbe(); }

    // An author column left out is filled in with the caller; an
    // announcement's author name is the caller's own, from their profile.
    void authorsAreTheCaller_data() {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected"); // "$ME" or a text
        const QString school = kSchool;
        // The expected value defaults to the caller's id, as most rows want; only the author's
        // name at the announcement gives a text of its own.
        auto row = [](const char *name, const QString &caller, const QString &table, const QString &body, const QString &column,
                      const QString &expected = "$ME") {
            QTest::newRow(name) << caller << table << body.toUtf8() << column << expected;
        };
        row("incident", "teacher", "incidents",
            QString(R"({"child_id":"%1","school_id":"%2","occurred_at":"2025-01-02T09:00:00+00:00","description":"Fell",)"
                    R"("action_taken":"Plaster"})").arg(kAmahle, school),
            "reported_by");
        row("weekly plan", "teacher", "weekly_content",
            QString(R"({"class_id":"%1","school_id":"%2","week_start":"2025-02-03"})").arg(kLions, school), "created_by");
        row("supply request", "teacher", "supply_requests",
            QString(R"({"school_id":"%1","child_id":"%2","item":"wipes"})").arg(school, kAmahle), "requested_by");
        row("photo", "teacher", "photos", QString(R"({"school_id":"%1","r2_key":"photos/%1/b.png"})").arg(school), "uploaded_by");
        row("announcement", "teacher", "announcements",
            QString(R"({"school_id":"%1","class_id":"%2","title":"T","body":"B"})").arg(school, kLions), "created_by");
        // The body sends a false name together with the right id. The insert succeeds, but the
        // stored name must be the one from the caller's profile, so the sent name is overruled
        // rather than refused.
        row("announcement's author name", "teacher", "announcements",
            QString(R"({"school_id":"%1","class_id":"%2","title":"T","body":"B","created_by":"$ME","created_by_name":"The Owner"})")
                .arg(school, kLions),
            "created_by_name", "Thandi Mokoena");
        row("event", "admin", "calendar_events", QString(R"({"school_id":"%1","title":"Fair","start_date":"2025-05-05"})").arg(school),
            "created_by");
        row("fee", "admin", "fees", QString(R"({"school_id":"%1","name":"Extra","due_date":"2025-02-07"})").arg(school),
            "created_by");
        row("payment", "admin", "payments", R"({"fee_assignment_id":"5c4f2a10-0000-4000-8000-000000000401","amount":100})",
            "recorded_by");
        row("parent's code", "head", "child_invite_codes",
            QString(R"({"school_id":"%1","child_id":"%2","code":"NEW-0004"})").arg(school, kAmahle), "created_by");
        row("message", "teacher", "messages", R"({"thread_id":"5c4f2a10-0000-4000-8000-000000004201","body":"Hello"})",
            "sender_id");
        row("staff invite code", "head", "staff_invite_codes",
            QString(R"({"school_id":"%1","code":"NEW-0005","role":"teacher"})").arg(school), "created_by");
    }
    void authorsAreTheCaller() {
        QFETCH(QString, caller);
        QFETCH(QString, table);
        QFETCH(QByteArray, body);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        // The mark is replaced before the body is parsed, because attempt() takes json and would
        // send the mark on as it is.
        body.replace("$ME", ids.value(caller).toUtf8());
        // Turns the default into the id of this row's caller. A literal text, as for the author's
        // name, passes through unchanged.
        if (expected == "$ME") expected = ids.value(caller);
        const Reply r = attempt(caller, "POST", "/rest/v1/" + table, json::parse(body.toStdString()),
                                {{"Prefer", "return=representation"}});
        QVERIFY2(r.status == 201, QByteArray::number(r.status) + " " + r.body);
        // A column that is absent reads as null here instead of throwing, and both sides are
        // compared as dumped text. A failure then prints the two values, for example null against
        // the expected id in quotes.
        QCOMPARE(QString::fromStdString(r.data()[0].value(column.toStdString(), json()).dump()),
                 QString::fromStdString(json(expected.toStdString()).dump()));
    }

    // Every id a row holds names a row of the row's own school: one school
    // never blocks another (a config or a week of another school's class) or
    // files its records under another school's child, class or family.
    void crossSchoolReferences_data() {
        addProbeColumns();
        const QString refused = R"("code":"42501")";
        const QString s = kSchool;
        const QString rep = "return=representation";
        // The row carries the headmaster's own school, so a check of school_id alone would accept
        // it. The class is what gives it away, and that is the shape of most probes in this table:
        // an honest school and one foreign id.
        probe("headmaster configures the other school's class", "head", "POST", "/rest/v1/class_daily_log_config",
              QString(R"({"class_id":"%1","school_id":"%2"})").arg(kOtherClass, s), 403, refused);
        probe("teacher plans a week of the other school's class", "teacher", "POST", "/rest/v1/weekly_content",
              QString(R"({"class_id":"%1","school_id":"%2","week_start":"2025-02-03","created_by":"$ME"})").arg(kOtherClass, s),
              403, refused);
        probe("teacher names the other school's child the child of the week", "teacher", "POST", "/rest/v1/weekly_content",
              QString(R"({"class_id":"%1","school_id":"%2","week_start":"2025-02-10","created_by":"$ME","child_of_the_week_id":"%3"})")
                  .arg(kLions, s, kOtherChild),
              403, refused);
        // A change is checked for its result too; without that, a permitted row could be moved
        // across the border after it was added.
        probe("teacher moves a week to the other school's class", "teacher", "PATCH",
              "/rest/v1/weekly_content?id=eq.5c4f2a10-0000-4000-8000-000000004101", QString(R"({"class_id":"%1"})").arg(kOtherClass),
              403, refused);
        probe("teacher reports an incident about the other school's child", "teacher", "POST", "/rest/v1/incidents",
              QString(R"({"child_id":"%1","school_id":"%2","occurred_at":"2025-01-02T09:00:00+00:00","description":"Fell",)"
                      R"("action_taken":"Plaster","reported_by":"$ME"})").arg(kOtherChild, s),
              403, refused);
        probe("teacher moves an incident onto the other school's child", "teacher", "PATCH", "/rest/v1/incidents?id=eq." + kIncident,
              QString(R"({"child_id":"%1"})").arg(kOtherChild), 403, refused);
        // This row has no school column of its own in the body. The incident and the child each
        // belong to a school, and the two have to agree.
        probe("teacher adds the other school's child to an incident", "teacher", "POST", "/rest/v1/incident_children",
              QString(R"({"incident_id":"%1","child_id":"%2"})").arg(kIncident, kOtherChild), 403, refused);
        // The log is the demo school's and the child is not, so each id would be valid somewhere
        // but not together.
        probe("teacher logs a nap of the other school's child", "teacher", "POST", "/rest/v1/sleep_entries",
              QString(R"({"child_id":"%1","daily_log_id":"%2","sleep_start":"2025-01-02T12:00:00+00:00"})").arg(kOtherChild, kLog),
              403, refused);
        // The two tables differ in the name of one column, which the third place of the text
        // fills: nappy_type for nappy_entries and potty_type for potty_entries. The row's name is
        // built from the table's name as well, since two rows with one name could not be told
        // apart in a failure.
        for (const char *entries : {"nappy_entries", "potty_entries"})
            probe(qPrintable(QString("teacher logs %1 of the other school's child").arg(entries)), "teacher", "POST",
                  QString("/rest/v1/") + entries,
                  QString(R"({"child_id":"%1","daily_log_id":"%2","entry_time":"2025-01-02T12:00:00+00:00","%3":"wet"})")
                      .arg(kOtherChild, kLog, QString(entries) == "nappy_entries" ? "nappy_type" : "potty_type"),
                  403, refused);
        probe("teacher logs milk of the other school's child", "teacher", "POST", "/rest/v1/milk_entries",
              QString(R"({"child_id":"%1","daily_log_id":"%2","entry_time":"2025-01-02T12:00:00+00:00"})").arg(kOtherChild, kLog),
              403, refused);
        probe("teacher files a log in the other school's class", "teacher", "PATCH", "/rest/v1/daily_logs?id=eq." + kLog,
              QString(R"({"class_id":"%1"})").arg(kOtherClass), 403, refused);
        probe("teacher asks supplies for the other school's child", "teacher", "POST", "/rest/v1/supply_requests",
              QString(R"({"school_id":"%1","child_id":"%2","item":"wipes"})").arg(s, kOtherChild), 403, refused);
        probe("teacher opens a thread about the other school's child", "teacher", "POST", "/rest/v1/message_threads",
              QString(R"({"school_id":"%1","child_id":"%2","subject":"Hi"})").arg(s, kOtherChild), 403, refused);
        // Starting a thread through the procedure must not be a way around the rule that the probe
        // above checks for the table.
        probe("teacher starts a conversation about the other school's child", "teacher", "POST",
              "/rest/v1/rpc/create_message_thread",
              QString(R"({"p_client_id":"7e1f3c2e-8a4d-4f0b-9c71-2d5e8f0a1b01","p_school_id":"%1","p_child_id":"%2",)"
                      R"("p_subject":"Hi","p_body":"Hello"})")
                  .arg(s, kOtherChild),
              403, refused);
        probe("headmaster enrols a child in the other school's class", "head", "POST", "/rest/v1/children",
              QString(R"({"school_id":"%1","first_name":"K","last_name":"T","date_of_birth":"2022-02-02","class_id":"%2"})")
                  .arg(s, kOtherClass),
              403, refused);
        probe("headmaster puts a child in the other school's family", "head", "POST", "/rest/v1/children",
              QString(R"({"school_id":"%1","first_name":"K","last_name":"T","date_of_birth":"2022-02-02","family_id":"%2"})")
                  .arg(s, kOtherFamily),
              403, refused);
        probe("headmaster moves a child to the other school's class", "head", "PATCH", "/rest/v1/children?id=eq." + kNewChild,
              QString(R"({"class_id":"%1"})").arg(kOtherClass), 403, refused);
        // Asks for the row back, so a membership that is merely out of reach would answer 200 and
        // fail this probe. The 403 shows that the owner reached the row and was refused the class.
        probe("owner assigns the teacher to the other school's class", "owner", "PATCH", "/rest/v1/user_roles?id=eq." + kTeacherRole,
              QString(R"({"class_id":"%1"})").arg(kOtherClass), 403, refused, rep);
        probe("headmaster makes a code for the other school's class", "head", "POST", "/rest/v1/staff_invite_codes",
              QString(R"({"school_id":"%1","code":"CLSS-0001","role":"teacher","created_by":"$ME","class_id":"%2"})")
                  .arg(s, kOtherClass),
              403, refused);
        probe("owner announces to the other school's class", "owner", "POST", "/rest/v1/announcements",
              QString(R"({"school_id":"%1","class_id":"%2","title":"T","body":"B","created_by":"$ME"})").arg(s, kOtherClass), 403,
              refused);
        // Here the foreign id sits inside an array, so the check has to go through the list and
        // not just compare a column.
        probe("admin aims an event at the other school's class", "admin", "POST", "/rest/v1/calendar_events",
              QString(R"({"school_id":"%1","title":"Fair","start_date":"2025-05-05","scope":"classes","target_class_ids":["%2"]})")
                  .arg(s, kOtherClass),
              403, refused);
        probe("admin files a parent under the other school's family", "admin", "POST", "/rest/v1/parent_records",
              QString(R"({"school_id":"%1","family_id":"%2","full_name":"Sean"})").arg(s, kOtherFamily), 403, refused);
        // A fee line names no school. It joins the demo school's fee to a foreign child, and the
        // two sides have to be compared through the rows they point at.
        probe("admin bills the other school's child", "admin", "POST", "/rest/v1/fee_assignments",
              QString(R"({"fee_id":"5c4f2a10-0000-4000-8000-000000000301","child_id":"%1","base_amount":1,"final_amount":1})")
                  .arg(kOtherChild),
              403, refused);
        probe("teacher tags the other school's child in a photo", "teacher", "POST", "/rest/v1/photo_child_tags",
              QString(R"({"photo_id":"%1","child_id":"%2"})").arg(kPhoto, kOtherChild), 403, refused);
        // The control: the very class that the demo school's headmaster may not configure can be
        // configured by its own headmaster.
        probe("other school's headmaster configures their own class", "outsider", "POST", "/rest/v1/class_daily_log_config",
              QString(R"({"class_id":"%1","school_id":"%2"})").arg(kOtherClass, kOther), 201, "");
    }
    void crossSchoolReferences() { runProbe(); }

    // The people of a thread or a parent record belong to the school: a
    // membership, a guardian link or a parent record linked through a code.
    // Naming anyone else would open their profile (and avatar) to the school.
    void peopleOfTheSchool_data() {
        addProbeColumns();
        const QString refused = R"("code":"42501")";
        // The waiting user has an account and a profile but no tie to any school, the plainest
        // case of a stranger.
        probe("teacher adds a stranger to a thread", "teacher", "POST", "/rest/v1/message_thread_participants",
              R"({"thread_id":"5c4f2a10-0000-4000-8000-000000004202","user_id":"$WAITING"})", 403, refused);
        probe("teacher adds the other school's headmaster to a thread", "teacher", "POST", "/rest/v1/message_thread_participants",
              R"({"thread_id":"5c4f2a10-0000-4000-8000-000000004202","user_id":"$OUTSIDER"})", 403, refused);
        probe("admin links a parent record to a stranger", "admin", "PATCH", "/rest/v1/parent_records?id=eq." + kSiobhan,
              R"({"user_id":"$WAITING"})", 403, refused);
        probe("admin adds a parent record for a stranger", "admin", "POST", "/rest/v1/parent_records",
              QString(R"({"school_id":"%1","family_id":"%2","full_name":"Wes","user_id":"$WAITING"})").arg(kSchool, kObrien), 403,
              refused);
        // A guardian link is one of the ties that make a person belong to the school, so if it
        // could be given to anyone, it would undo the rules for threads and parent records.
        probe("admin makes a stranger a child's guardian", "admin", "POST", "/rest/v1/child_guardian_links",
              QString(R"({"child_id":"%1","user_id":"$WAITING"})").arg(kAmahle), 403, refused);
        // Nor does a person of another school become one of this school's.
        probe("admin links a parent record to the other school's headmaster", "admin", "PATCH",
              "/rest/v1/parent_records?id=eq." + kSiobhan, R"({"user_id":"$OUTSIDER"})", 403, refused);
        probe("admin adds a parent record for the other school's headmaster", "admin", "POST", "/rest/v1/parent_records",
              QString(R"({"school_id":"%1","family_id":"%2","full_name":"Olga","user_id":"$OUTSIDER"})").arg(kSchool, kObrien), 403,
              refused);
        // This person is a guardian, but of the other school's child. Being somebody's guardian is
        // not enough; the tie has to be to this school.
        probe("admin adds a parent record for the other school's guardian", "admin", "POST", "/rest/v1/parent_records",
              QString(R"({"school_id":"%1","family_id":"%2","full_name":"Gus","user_id":"$OTHERGUARDIAN"})").arg(kSchool, kObrien),
              403, refused);
        probe("admin makes the other school's guardian a child's guardian", "admin", "POST", "/rest/v1/child_guardian_links",
              QString(R"({"child_id":"%1","user_id":"$OTHERGUARDIAN"})").arg(kAmahle), 403, refused);
        probe("admin makes the other school's headmaster a child's guardian", "admin", "POST", "/rest/v1/child_guardian_links",
              QString(R"({"child_id":"%1","user_id":"$OUTSIDER"})").arg(kAmahle), 403, refused);
        probe("teacher adds the other school's guardian to a thread", "teacher", "POST", "/rest/v1/message_thread_participants",
              R"({"thread_id":"5c4f2a10-0000-4000-8000-000000004202","user_id":"$OTHERGUARDIAN"})", 403, refused);
        // The control for the refusals on the same record: the account is already tied to a child
        // of the school, so linking it opens nothing new.
        probe("admin links a child's guardian to a parent record", "admin", "PATCH", "/rest/v1/parent_records?id=eq." + kSiobhan,
              QString(R"({"user_id":"%1"})").arg(kGuardian), 204, "");
        probe("teacher adds a colleague to a thread", "teacher", "POST", "/rest/v1/message_thread_participants",
              R"({"thread_id":"5c4f2a10-0000-4000-8000-000000004201","user_id":"$HEAD"})", 201, "");
        probe("teacher adds a guardian to a thread", "teacher", "POST", "/rest/v1/message_thread_participants",
              QString(R"({"thread_id":"5c4f2a10-0000-4000-8000-000000004203","user_id":"%1"})").arg(kGuardian), 201, "");
        probe("user without a role starts a conversation in the school", "waiting", "POST", "/rest/v1/rpc/create_message_thread",
              QString(R"({"p_client_id":"7e1f3c2e-8a4d-4f0b-9c71-2d5e8f0a1b02","p_school_id":"%1","p_subject":"Hi",)"
                      R"("p_body":"Hello"})")
                  .arg(kSchool),
              403, refused);
        // No participants are named in the call. It is enough here that the child belongs to the
        // school and the caller is on its staff, and the procedure answers 200.
        probe("teacher starts a conversation with a child's guardians", "teacher", "POST",
              "/rest/v1/rpc/create_message_thread",
              QString(R"({"p_client_id":"7e1f3c2e-8a4d-4f0b-9c71-2d5e8f0a1b03","p_school_id":"%1","p_child_id":"%2",)"
                      R"("p_subject":"Hi","p_body":"Hello"})")
                  .arg(kSchool, kAmahle),
              200, "");
        // A record that is linked to an account can still be edited in its other columns, so the
        // check of the linked person does not block everyday changes.
        probe("admin changes a linked parent's phone", "admin", "PATCH", "/rest/v1/parent_records?id=eq." + kSiobhan,
              R"({"phone":"+27 82 000 0000"})", 204, "");
    }
    void peopleOfTheSchool() { runProbe(); }

    // A family's codes are the administrators', in the procedure as in the
    // table's policies.
    void familyCodes_data() {
        addProbeColumns();
        const QString refused = R"("code":"42501")";
        // The two ways to the same code refuse differently: the procedure answers an error, while
        // the change of the table in the next probe finds no row it may touch and answers an empty
        // list.
        probe("teacher renews a family's code", "teacher", "POST", "/rest/v1/rpc/regenerate_family_code",
              QString(R"({"p_family_id":"%1"})").arg(kObrien), 403, refused);
        probe("teacher changes a debtor code", "teacher", "PATCH", "/rest/v1/families?id=eq." + kObrien,
              R"({"debtor_code":"DEB-9"})", 200, "[]", "return=representation");
        // The headmaster is one of the administrators. The procedure gives nothing back on
        // success, hence the 204.
        probe("headmaster renews a family's code", "head", "POST", "/rest/v1/rpc/regenerate_family_code",
              QString(R"({"p_family_id":"%1"})").arg(kObrien), 204, "");
    }
    void familyCodes() { runProbe(); }

    // A refused change answers the refusal, whether the row it names exists
    // or lies in another school: the policy comes before the constraints.
    void policyBeforeConstraints_data() {
        addProbeColumns();
        const QString refused = R"("code":"42501")";
        // This probe and the next form a pair: one child does not exist and the other belongs to
        // another school, and both expect the same refusal. A foreign key error for the first
        // would let a caller find out which ids are in use.
        probe("teacher points a log at a child that does not exist", "teacher", "PATCH", "/rest/v1/daily_logs?id=eq." + kLog,
              QString(R"({"child_id":"%1"})").arg(kNobody), 403, refused);
        probe("teacher points a log at the other school's child", "teacher", "PATCH", "/rest/v1/daily_logs?id=eq." + kLog,
              QString(R"({"child_id":"%1"})").arg(kOtherChild), 403, refused);
        probe("teacher points a nap at a log that does not exist", "teacher", "PATCH",
              "/rest/v1/sleep_entries?id=eq.5c4f2a10-0000-4000-8000-0000000000f1", QString(R"({"daily_log_id":"%1"})").arg(kNobody),
              403, refused);
        probe("headmaster moves a child into a class that does not exist", "head", "PATCH", "/rest/v1/children?id=eq." + kNewChild,
              QString(R"({"class_id":"%1"})").arg(kNobody), 403, refused);
        // The procedure is held to the same pairing, first with an unknown family and then with a
        // foreign one.
        probe("headmaster renews the code of a family that does not exist", "head", "POST", "/rest/v1/rpc/regenerate_family_code",
              QString(R"({"p_family_id":"%1"})").arg(kNobody), 403, refused);
        probe("headmaster renews the other school's family code", "head", "POST", "/rest/v1/rpc/regenerate_family_code",
              QString(R"({"p_family_id":"%1"})").arg(kOtherFamily), 403, refused);
        // Even the owner, who may remove parent records, gets the refusal and no "not found".
        probe("owner removes a parent record that does not exist", "owner", "POST", "/rest/v1/rpc/delete_parent_and_unlink",
              QString(R"({"p_parent_record_id":"%1"})").arg(kNobody), 403, refused);
    }
    void policyBeforeConstraints() { runProbe(); }

    // The owner stays owner and a headmaster never becomes admin, whatever
    // code they redeem and whatever they change.
    void noPathToAdmin() {
        const QList<QPair<QByteArray, QByteArray>> rep{{"Prefer", "return=representation"}};
        // Reads the store directly, so the result does not depend on what the caller could see.
        // Only active memberships count, and a second role gained next to the first would show as
        // a second entry in the list.
        auto rolesOf = [this](const QString &user) {
            QStringList out;
            for (const json &r : server->store().query("SELECT role FROM user_roles WHERE user_id = ? AND school_id = ? AND "
                                                       "is_active = 1", {user, kSchool}))
                out << QString::fromStdString(r["role"].get<std::string>());
            return out;
        };
        // Takes memberships whether active or not, unlike rolesOf, so an admin row that was added
        // but left inactive would be noticed too. The list is sorted so that the comparison before
        // and after does not depend on the order of the rows.
        auto admins = [this] {
            QStringList out;
            for (const json &r : server->store().query("SELECT user_id FROM user_roles WHERE school_id = ? AND role = 'admin'",
                                                       {kSchool}))
                out << QString::fromStdString(r["user_id"].get<std::string>());
            out.sort();
            return out;
        };
        const QStringList adminsBefore = admins();
        as("head");
        // One transaction spans the whole attempt, because the steps build on each other: codes
        // made in one request are redeemed in a later one.
        server->store().begin();
        // Every code a headmaster can see, make or be handed; every change of their own or others' rows.
        QStringList codes{"ADMN-0001", "HEAD-ADMN", "SUNB-2025", "HM4TZ9RE"};
        // Adds whatever a REST read shows the headmaster to the codes named above, some of which
        // that read would hide. Codes can appear twice in the list; redeeming one a second time
        // does no harm to the check.
        for (const json &c : http->get("/rest/v1/staff_invite_codes?select=code").data())
            codes << QString::fromStdString(c["code"].get<std::string>());
        for (const char *role : {"admin", "headmaster", "teacher"}) {
            const Reply made = http->post("/rest/v1/rpc/generate_staff_invite_code",
                                          {{"p_school_id", kSchool.toStdString()}, {"p_role", role}});
            // On success the procedure answers the new code as a bare JSON string. A refusal, as
            // expected for admin, is skipped here, because this test looks at the end state and
            // grantRule_data looks at the single answers.
            if (made.status == 200) codes << QString::fromStdString(made.data().get<std::string>());
        }
        // The answers are not looked at. Whatever each attempt says, the test asks afterwards
        // which roles are really stored.
        for (const QString &code : codes)
            http->post("/rest/v1/rpc/redeem_staff_invite_code", {{"p_code", code.toStdString()}});
        // These two changes aim at the whole school at once, its memberships and then its codes,
        // in case a rule held for a single row but not for many.
        http->send("PATCH", "/rest/v1/user_roles?school_id=eq." + kSchool, R"({"role":"admin"})", rep);
        http->send("PATCH", "/rest/v1/staff_invite_codes?school_id=eq." + kSchool, R"({"role":"admin"})", rep);
        // The results are read before the rollback, since afterwards nothing of the attempt would
        // be left to look at.
        const QStringList headRoles = rolesOf(ids["head"]);
        const QStringList adminsNow = admins();
        const QStringList adminCodes = [&] {
            QStringList out;
            for (const json &r : server->store().query("SELECT code FROM staff_invite_codes WHERE school_id = ? AND role = 'admin' "
                                                       "AND is_used = 0", {kSchool}))
                out << QString::fromStdString(r["code"].get<std::string>());
            out.sort();
            return out;
        }();
        server->store().rollback();
        QCOMPARE(headRoles, QStringList{"headmaster"});
        QCOMPARE(adminsNow, adminsBefore);
        // Exactly the two admin codes of the fixture are still open. A third would mean the
        // headmaster made or raised one, and a missing one that they managed to redeem it.
        QCOMPARE(adminCodes, (QStringList{"ADMN-0001", "HEAD-ADMN"}));
        // The owner redeems every open code of the school and stays its owner.
        as("owner");
        server->store().begin();
        // The codes are read from the store and not over REST, so the list holds each open code no
        // matter who could read it.
        for (const json &c : server->store().query("SELECT code FROM staff_invite_codes WHERE is_used = 0"))
            http->post("/rest/v1/rpc/redeem_staff_invite_code", {{"p_code", c["code"]}});
        const QStringList ownerRoles = rolesOf(ids["owner"]);
        server->store().rollback();
        // The list has one entry, so redeeming neither replaced the owner's role with a lower one
        // nor put another beside it.
        QCOMPARE(ownerRoles, QStringList{"super_admin"});
    }

    // The audit log hands out no code: the copies of a changed code, family
    // or parent record leave their codes out, whoever reads them, so an
    // administrator reads no admin code there that the owner made or changed.
    void auditCopiesHoldNoCodes() {
        auto &store = server->store();
        as("owner");
        // The four changes below and the reads of the log share a transaction, as the log rows
        // they cause would be gone after a rollback.
        store.begin();
        const Reply made = http->post("/rest/v1/staff_invite_codes",
                                      {{"school_id", kSchool.toStdString()}, {"code", "ADMN-7777"}, {"role", "admin"},
                                       {"created_by", StandinServer::kDemoOwnerId}});
        const Reply extended =
            http->patch("/rest/v1/staff_invite_codes?code=eq.ADMN-0001", {{"expires_at", "2031-01-01T00:00:00+00:00"}});
        const Reply family = http->patch("/rest/v1/families?id=eq." + kObrien, {{"notes", "Moved house"}});
        const Reply parent = http->patch("/rest/v1/parent_records?id=eq." + kSiobhan, {{"invite_code", "PRNT-4242"}});
        // The family's code is not known to the test, so it is read from the store to have
        // something to look for in the log.
        const json familyCode = store.query("SELECT invite_code FROM families WHERE id = ?", {kObrien})[0]["invite_code"];
        QMap<QString, QByteArray> logs;
        for (const QString caller : {"head", "admin", "owner"}) {
            as(caller);
            // The raw body is kept instead of the parsed rows, so that the search below covers the
            // whole answer, whichever field a code might turn up in.
            logs.insert(caller, http->get("/rest/v1/audit_log?select=table_name,old_data,new_data&table_name=in.(staff_invite_codes,"
                                          "families,parent_records)&order=created_at.desc")
                                    .body);
        }
        store.rollback();
        QCOMPARE(made.status, 201);
        QCOMPARE(extended.status, 204);
        QCOMPARE(family.status, 204);
        QCOMPARE(parent.status, 204);
        QVERIFY(familyCode.is_string());
        // Names the column that has to be missing from the copies of each table: "code" for staff
        // codes and "invite_code" for the other two.
        const QHash<std::string, std::string> secretOf{
            {"staff_invite_codes", "code"}, {"families", "invite_code"}, {"parent_records", "invite_code"}};
        for (auto it = logs.cbegin(); it != logs.cend(); ++it) {
            // Parsing with exceptions off gives a value that is no array when the body is not
            // JSON. The check below then fails with the body in its message instead of ending the
            // test with an exception.
            const json rows = json::parse(it.value().toStdString(), nullptr, false);
            // The admin codes' rows are the owner's alone (auditRowsOnlyOfReadableRecords).
            QVERIFY2(rows.is_array() && rows.size() >= (it.key() == "owner" ? 4u : 2u), qPrintable(it.key() + ": " + it.value()));
            // Looks for the codes as text. The family's code follows separately, because it is
            // only known at run time.
            for (const char *code : {"ADMN-7777", "ADMN-0001", "PRNT-4242"})
                QVERIFY2(!it.value().contains(code), qPrintable(it.key() + " reads " + code));
            QVERIFY2(!it.value().contains(QByteArray::fromStdString(familyCode.get<std::string>())), qPrintable(it.key()));
            // Checks the copies themselves: even a column that is present but empty or masked
            // fails, as the copy must not contain it at all. A copy that is null, as the old state
            // of a new row can be, is skipped.
            for (const json &row : rows)
                for (const char *copy : {"old_data", "new_data"})
                    if (row[copy].is_object())
                        QVERIFY2(!row[copy].contains(secretOf.value(row["table_name"].get<std::string>())), qPrintable(it.key()));
        }
    }

    // A procedure answers nothing the caller could not read: a payment id of
    // another school, sent with a line of the caller's own, is as good as an
    // unknown one, which then meets the key of the stored payment.
    void recordPaymentAnswersOnlyWhatTheCallerReads() {
        as("admin");
        server->store().begin();
        // Sends the id of the other school's payment with a line of the caller's own school. A
        // procedure that looked the id up first and reported the stored payment would reveal it
        // here.
        const Reply foreign = http->post("/rest/v1/rpc/record_payment",
                                         {{"p_id", kOtherPayment.toStdString()}, {"p_fee_assignment_id", kLine.toStdString()},
                                          {"p_amount", 100}, {"p_method", "cash"}});
        // The same call with an id that is not in use, which shows that the line, the amount and
        // the method are fine and the id alone caused the conflict.
        const Reply mine = http->post("/rest/v1/rpc/record_payment",
                                      {{"p_id", "5c4f2a10-0000-4000-8000-0000000007f1"}, {"p_fee_assignment_id", kLine.toStdString()},
                                       {"p_amount", 100}, {"p_method", "cash"}});
        const auto other = server->store().query("SELECT fee_assignment_id, amount FROM payments WHERE id = ?", {kOtherPayment});
        server->store().rollback();
        // 409 with 23505, PostgreSQL's code for a unique violation, is what the stored key itself
        // causes. The answer says that the id is taken and nothing about the row behind it.
        QCOMPARE(foreign.status, 409);
        QCOMPARE(foreign.data()["code"], "23505");
        // Looks for the foreign payment's values and also for the words "differs" and "outcome",
        // since even an answer that compared the two payments would tell something about the
        // stored one.
        for (const QString &secret : {QString("777.25"), QString("OTHER-REF-99"), QString("other school"), kOtherLine, kOtherFee,
                                      QString("differs"), QString("outcome")})
            QVERIFY2(!foreign.body.contains(secret.toUtf8()), foreign.body);
        QCOMPARE(mine.status, 200);
        QCOMPARE(mine.data()["outcome"], "recorded");
        // The other school's payment is untouched.
        QCOMPARE(other[0]["fee_assignment_id"].get<std::string>(), kOtherLine.toStdString());
        // The conflict must not have changed the stored row either: its line is checked above and
        // its amount here.
        QCOMPARE(other[0]["amount"].get<double>(), 777.25);
    }

    // A redeemed or revoked code stays closed: no administrator of its
    // school opens it again (PATCH or upsert), another school's reaches it
    // not at all, and so nobody redeems it a second time over the first
    // person's record. Revoking an open code keeps working.
    void aUsedCodeIsNeverOpenedAgain() {
        auto &store = server->store();
        const QString path = "/rest/v1/staff_invite_codes?code=eq.REDM-0001";
        const QList<QPair<QByteArray, QByteArray>> rep{{"Prefer", "return=representation"}};
        // The steps depend on each other and share this transaction: the code is revoked before
        // the attempt to open it again, and the last redemption comes after all the attempts to
        // reopen.
        store.begin();
        QMap<QString, Reply> reopened;
        for (const QString caller : {"owner", "admin", "head", "outsider"}) {
            as(caller);
            reopened.insert(caller, http->send("PATCH", path, R"({"is_used":false})", rep));
        }
        as("head");
        // An upsert carries a whole row, with the caller as the maker and the code as the key, so
        // it would reach the row even if changes by PATCH were closed.
        const Reply upserted = http->send(
            "POST", "/rest/v1/staff_invite_codes?on_conflict=code",
            QString(R"({"school_id":"%1","code":"REDM-0001","role":"teacher","created_by":"%2","is_used":false})")
                .arg(kSchool, ids["head"])
                .toUtf8(),
            {{"Prefer", "resolution=merge-duplicates"}});
        const Reply revoked = http->patch("/rest/v1/staff_invite_codes?code=eq.SUNB-2025", {{"is_used", true}});
        // Follows the revoking on purpose. This code was never redeemed by anyone, so the refusal
        // shows that a revoked code stays closed as well.
        const Reply unrevoked = http->patch("/rest/v1/staff_invite_codes?code=eq.SUNB-2025", {{"is_used", false}});
        as("waiting");
        // Comes last, so that it would succeed if any of the attempts above had opened the code.
        const Reply second = http->post("/rest/v1/rpc/redeem_staff_invite_code", {{"p_code", "REDM-0001"}});
        const auto redeemed = store.query("SELECT is_used, used_by, used_at FROM staff_invite_codes WHERE code = 'REDM-0001'");
        const auto open = store.query("SELECT is_used FROM staff_invite_codes WHERE code = 'SUNB-2025'");
        const auto waitingRoles = store.query("SELECT id FROM user_roles WHERE user_id = ?", {ids["waiting"]});
        store.rollback();
        for (const QString caller : {"owner", "admin", "head"}) {
            QVERIFY2(reopened[caller].status == 403, qPrintable(caller + ": " + reopened[caller].body));
            QCOMPARE(reopened[caller].data()["code"], "42501");
        }
        // The administrators of the school see the code and are refused with 403, while the
        // outsider does not reach it and gets an empty list. The difference in the answer follows
        // from who may read the row.
        QCOMPARE(reopened["outsider"].status, 200);
        QCOMPARE(reopened["outsider"].data(), json::array());
        QCOMPARE(upserted.status, 403);
        // The procedure answers 200 in either case, so the refusal has to be read from its fields.
        // The wording covers invalid and expired alike and does not say which applies.
        QCOMPARE(second.data()["success"], false);
        QCOMPARE(second.data()["error"], "Invalid or expired invite code");
        QCOMPARE(redeemed[0]["is_used"], true);
        // The redeemer and the time still are the ones initTestCase wrote in. A second redemption,
        // even a partly failed one, would have overwritten them.
        QCOMPARE(redeemed[0]["used_by"], StandinServer::kDemoTeacherId);
        QCOMPARE(redeemed[0]["used_at"], "2025-01-02T08:00:00+00:00");
        QVERIFY(waitingRoles.isEmpty());
        QCOMPARE(revoked.status, 204);
        QCOMPARE(unrevoked.status, 403);
        QCOMPARE(open[0]["is_used"], true);
    }

    // A payment's amount fits its column, numeric(12,2): a larger one is
    // refused with the database's own error (not as "not above 0"), and a
    // line's payments add up without wrapping, however large the amounts
    // already stored on it.
    void paymentAmountsFitTheirColumn() {
        auto &store = server->store();
        // Builds one call with its own payment id. Every call in this test uses a different id, so
        // none of them can meet the payment of an earlier one and be answered for that reason.
        auto payment = [](const char *id, double amount) {
            return json{{"p_id", id}, {"p_fee_assignment_id", kLine.toStdString()}, {"p_amount", amount}, {"p_method", "eft"}};
        };
        as("admin");
        store.begin();
        QMap<QString, Reply> refused;
        refused.insert("6e16", http->post("/rest/v1/rpc/record_payment", payment("5c4f2a10-0000-4000-8000-0000000007f2", 6e16)));
        refused.insert("1e20", http->post("/rest/v1/rpc/record_payment", payment("5c4f2a10-0000-4000-8000-0000000007f3", 1e20)));
        // Rounded to two decimals, 9999999999.996 becomes 10000000000.00. That is 10^10, one digit
        // more than numeric(12,2) has room for, although the amount as sent is still below it. The
        // bound has to be checked after rounding.
        refused.insert("rounds up to 10^10",
                       http->post("/rest/v1/rpc/record_payment", payment("5c4f2a10-0000-4000-8000-0000000007f4", 9999999999.996)));
        refused.insert("REST insert", http->post("/rest/v1/payments", {{"fee_assignment_id", kLine.toStdString()},
                                                                       {"amount", 1e20}, {"method", "cash"}}));
        // This amount is out of the column's range too, but the answer expected below is the one
        // about the sign. The sign is therefore checked before the range.
        const Reply negative = http->post("/rest/v1/rpc/record_payment", payment("5c4f2a10-0000-4000-8000-0000000007f5", -1e20));
        const Reply largest = http->post("/rest/v1/rpc/record_payment", payment("5c4f2a10-0000-4000-8000-0000000007f6", 9999999999.99));
        // Has to be read before the next statement, which puts two amounts above 1e10 into the
        // table itself. Here the count must still be 0, as the refused payments may not have been
        // stored.
        const int stored = int(store.query("SELECT count(*) AS n FROM payments WHERE amount > 1e10")[0]["n"].get<qint64>());
        // Amounts a store kept from before the bound: two of 6e16 on the line.
        store.exec("INSERT INTO payments (fee_assignment_id, amount, method) VALUES (?, 6e16, 'eft'), (?, 6e16, 'eft')",
                   {kLine, kLine});
        // With two payments of 6e16 on the line, the sum is 1.2e17, or 1.2e19 counted in cents. A
        // signed 64-bit number ends near 9.2e18, so a sum kept in cents would wrap to a negative
        // one and the line would look unpaid. The status must still be "paid".
        const Reply after = http->post("/rest/v1/rpc/record_payment", payment("5c4f2a10-0000-4000-8000-0000000007f7", 100));
        const auto other = store.query("SELECT amount FROM payments WHERE id = ?", {kOtherPayment});
        store.rollback();
        for (auto it = refused.cbegin(); it != refused.cend(); ++it) {
            // The four amounts reach the table by two routes, three through the procedure and one
            // through a plain insert, and all of them have to answer the same error: 22003,
            // PostgreSQL's code for a number out of range.
            QVERIFY2(it->status == 400, qPrintable(it.key() + ": " + it->body));
            QCOMPARE(it->data()["code"], "22003");
            QCOMPARE(it->data()["message"], "numeric field overflow");
            QCOMPARE(it->data()["details"], "A field with precision 12, scale 2 must round to an absolute value less than 10^10.");
        }
        QCOMPARE(stored, 0);
        QCOMPARE(negative.status, 400);
        QCOMPARE(negative.data()["message"], "p_amount must be above 0");
        QCOMPARE(largest.status, 200);
        QCOMPARE(largest.data()["outcome"], "recorded");
        // The largest amount the column holds comes back exactly, without having been rounded up
        // past the bound.
        QCOMPARE(largest.data()["payment"]["amount"], 9999999999.99);
        QCOMPARE(largest.data()["status"], "paid");
        QCOMPARE(after.status, 200);
        QCOMPARE(after.data()["outcome"], "recorded");
        QCOMPARE(after.data()["status"], "paid");
        QCOMPARE(other[0]["amount"].get<double>(), 777.25);
    }

    // An audit row is read only by someone who may read the record it
    // copies: an admin code's rows (its role, e-mail, maker and expiry) are
    // the owner's alone, as the code is; a teacher code's are every
    // administrator's; another school's headmaster reads none. Across the
    // whole log, an administrator reads a row about a record that still
    // exists exactly when they read that record.
    void auditRowsOnlyOfReadableRecords() {
        auto &store = server->store();
        store.begin();
        as("owner");
        // Asks for the new rows back. The log rows themselves are read separately below, once for
        // each caller.
        const QList<QPair<QByteArray, QByteArray>> rep{{"Prefer", "return=representation"}};
        const Reply admin = http->post("/rest/v1/staff_invite_codes",
                                       {{"school_id", kSchool.toStdString()}, {"code", "ADMN-8888"}, {"role", "admin"},
                                        {"invited_email", "new.admin@example.test"}, {"created_by", StandinServer::kDemoOwnerId}},
                                       rep);
        const Reply teacher = http->post("/rest/v1/staff_invite_codes",
                                         {{"school_id", kSchool.toStdString()}, {"code", "TCHR-8888"}, {"role", "teacher"},
                                          {"invited_email", "new.teacher@example.test"}, {"created_by", StandinServer::kDemoOwnerId}},
                                         rep);
        const Reply extended = http->patch("/rest/v1/staff_invite_codes?code=eq.ADMN-8888", {{"expires_at", "2031-01-01T00:00:00+00:00"}});
        // A code made by the procedure has to leave the same guarded trail as one inserted
        // directly, hence a different invited address that can be searched for on its own.
        const Reply generated = http->post("/rest/v1/rpc/generate_staff_invite_code",
                                           {{"p_school_id", kSchool.toStdString()}, {"p_role", "admin"},
                                            {"p_invited_email", "other.admin@example.test"}});
        // Removes the teacher code before the log is read. Its two log rows then copy a record
        // that no longer exists, and the administrators are still expected to read them.
        const Reply removed = http->send("DELETE", "/rest/v1/staff_invite_codes?code=eq.TCHR-8888");
        QMap<QString, QByteArray> logs;
        for (const QString caller : {"owner", "admin", "head", "outsider"}) {
            as(caller);
            logs.insert(caller, http->get("/rest/v1/audit_log?select=table_name,action,old_data,new_data"
                                          "&table_name=eq.staff_invite_codes&record_id=not.is.null")
                                    .body);
        }
        // Every row of the log about a record that still exists, as the owner reads it.
        as("owner");
        // The owner's view serves as the full list that the other two callers are measured
        // against.
        const json all = http->get("/rest/v1/audit_log?select=id,table_name,record_id&record_id=not.is.null").data();
        QStringList mismatches;
        int compared = 0;
        for (const QString caller : {"admin", "head"}) {
            as(caller);
            // The ids of the log rows this caller can read, fetched once as a set so that the loop
            // below only has to look them up.
            QSet<std::string> readable;
            for (const json &r : http->get("/rest/v1/audit_log?select=id&record_id=not.is.null").data())
                readable.insert(r["id"].get<std::string>());
            for (const json &row : all) {
                const QString table = QString::fromStdString(row["table_name"].get<std::string>());
                const QString record = QString::fromStdString(row["record_id"].get<std::string>());
                // The token is switched back and forth inside the loop: the owner first tells
                // whether the record still exists, and then the caller is asked for the same
                // record. Leaving out either switch would compare a caller with the wrong person's
                // view.
                as("owner");
                if (http->get("/rest/v1/" + table + "?select=id&id=eq." + record).data().size() != 1)
                    continue; // gone since, or not a record the owner reads
                as(caller);
                const bool readsRecord = http->get("/rest/v1/" + table + "?select=id&id=eq." + record).data().size() == 1;
                ++compared;
                // A mismatch in either direction counts: a log row about a record the caller
                // cannot read, or a record they can read whose log row is withheld.
                if (readsRecord != readable.contains(row["id"].get<std::string>()))
                    mismatches << caller + ' ' + table + ' ' + record;
            }
        }
        store.rollback();
        QCOMPARE(admin.status, 201);
        QCOMPARE(teacher.status, 201);
        QCOMPARE(extended.status, 204);
        QCOMPARE(generated.status, 200);
        QCOMPARE(removed.status, 204);
        auto rowsOf = [](const QByteArray &body) { return json::parse(body.toStdString(), nullptr, false); };
        // The owner reads them all: two codes made, one changed, one generated, one removed.
        QCOMPARE(rowsOf(logs["owner"]).size(), 5u);
        for (const QString caller : {"admin", "head"}) {
            const json rows = rowsOf(logs[caller]);
            QVERIFY2(rows.is_array() && rows.size() == 2, qPrintable(caller + ": " + logs[caller]));
            // Besides the two invited addresses, the role in its JSON quotes and the new expiry
            // are searched for, because any of them would betray an admin code even with the code
            // itself left out.
            for (const QByteArray &secret : {QByteArray("new.admin@example.test"), QByteArray("other.admin@example.test"),
                                            QByteArray("\"admin\""), QByteArray("2031-01-01")})
                QVERIFY2(!logs[caller].contains(secret), qPrintable(caller + " reads " + secret));
            QVERIFY(logs[caller].contains("new.teacher@example.test"));
        }
        QCOMPARE(rowsOf(logs["outsider"]), json::array());
        // Without this the comparison could pass by comparing nothing, for example when the
        // owner's list came back empty.
        QVERIFY(compared > 0);
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(", ")));
    }

    // Whatever an administrator tries, the school's teachers read no profile
    // or avatar of the other school's people and add none of them to a thread.
    void noPersonOfTheOtherSchool() {
        const QString outsider = ids["outsider"];
        const QString otherGuardian = ids["otherGuardian"];
        auto &store = server->store();
        store.begin();
        // Sets the avatar directly so that there is a key worth asking for. The refusal at the end
        // is then not explained by a profile without a picture.
        store.exec("UPDATE user_profiles SET avatar_url = ? WHERE id = ?", {"avatars/user/" + outsider + ".jpg", outsider});
        as("admin");
        // Collects the four statuses in order and compares them as one list after the rollback, so
        // a failure shows at once which of the attempts went through.
        QList<int> attempts;
        attempts << http->patch("/rest/v1/parent_records?id=eq." + kSiobhan, {{"user_id", outsider.toStdString()}}).status;
        attempts << http->post("/rest/v1/parent_records", {{"school_id", kSchool.toStdString()}, {"family_id", kObrien.toStdString()},
                                                          {"full_name", "Olga"}, {"user_id", outsider.toStdString()}})
                        .status;
        attempts << http->post("/rest/v1/child_guardian_links",
                               {{"child_id", kAmahle.toStdString()}, {"user_id", otherGuardian.toStdString()}})
                        .status;
        attempts << http->post("/rest/v1/parent_records", {{"school_id", kSchool.toStdString()}, {"family_id", kObrien.toStdString()},
                                                          {"full_name", "Gus"}, {"user_id", otherGuardian.toStdString()}})
                        .status;
        // The teacher asks inside the same transaction, after the admin's attempts. If one of
        // those had made a tie to the school, it would be in force for these reads.
        as("teacher");
        const Reply profiles =
            http->get(QString("/rest/v1/user_profiles?select=id,full_name,email,date_of_birth&id=in.(%1,%2)").arg(outsider, otherGuardian));
        const Reply joined = http->post("/rest/v1/message_thread_participants",
                                        {{"thread_id", "5c4f2a10-0000-4000-8000-000000004202"}, {"user_id", outsider.toStdString()}});
        // The photos function is called by a client without a bearer, and the teacher's token
        // travels in the body as user_token.
        Client c(*server);
        const Reply avatar = c.post("/functions/v1/photos", {{"action", "avatar_url"},
                                                             {"key", ("avatars/user/" + outsider + ".jpg").toStdString()},
                                                             {"user_token", tokens.value("teacher").toStdString()}});
        store.rollback();
        QCOMPARE(attempts, (QList<int>{403, 403, 403, 403}));
        QCOMPARE(profiles.data(), json::array());
        QCOMPARE(joined.status, 403);
        QCOMPARE(avatar.status, 403);
    }

    // A bare column inside a policy's subquery binds to the subquery's own
    // table wherever that table has such a column, so the comparison it was
    // meant for quietly holds always: every column there is qualified.
    void unqualifiedColumnsInSubqueriesAreFound_data() {
        // The columns belong to the checker bareColumnsInSubqueries, which gets tested here on
        // known expressions before the next test trusts it with the real policies.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QStringList>("bare");
        // user_roles has a school_id of its own, so the bare school_id at the end means
        // r.school_id. The comparison then asks whether a column equals itself, and the policy
        // would admit members of any school.
        QTest::newRow("outer column left bare")
            << "user_id IN (SELECT r.user_id FROM user_roles r WHERE r.school_id = school_id)" << QStringList{"school_id"};
        QTest::newRow("nested, bare in the inner one")
            << "is_staff((SELECT mt.school_id FROM message_threads mt WHERE mt.id = (SELECT m.thread_id FROM messages m "
               "WHERE m.id = thread_id)))"
            << QStringList{"thread_id"};
        // Bare names outside a subquery are fine, as there is just one table they can mean. Both
        // uses of school_id here stand outside: one is an argument of has_role, the other follows
        // the closing parenthesis.
        QTest::newRow("qualified throughout")
            << "has_role(school_id, 'admin') AND (SELECT k.school_id FROM classes AS k WHERE k.id = t.class_id) = school_id"
            << QStringList{};
        QTest::newRow("words in quotes, functions and aliases")
            << "NOT EXISTS (SELECT 1 FROM json_each(t.photo_keys) k WHERE k.value = 'school_id' AND lower(k.value) IS NOT NULL)"
            << QStringList{};
    }
    void unqualifiedColumnsInSubqueriesAreFound() {
        QFETCH(QString, expression);
        QFETCH(QStringList, bare);
        QCOMPARE(bareColumnsInSubqueries(expression), bare);
    }
    // Goes through the policies as they are really installed, so a new policy with a bare column
    // in a subquery fails here without anybody adding a case for it.
    void policiesQualifyEveryColumnOfTheirSubqueries() {
        const Store &store = server->store();
        QStringList found;
        int policies = 0;
        for (const QString &table : store.tableNames()) {
            const rights::TableRights *r = store.tableRights(table);
            // A table without rights has no policies to read. That such a table does not exist
            // unnoticed is the business of publishableKeyReadsNoSchoolData.
            if (!r) continue;
            for (const rights::Policy &p : r->policies) {
                ++policies;
                for (const QString &expr : {p.usingExpr, p.checkExpr})
                    for (const QString &column : bareColumnsInSubqueries(expr)) found << p.name + ": " + column;
            }
        }
        // Guards against passing for lack of input: if the policies were not loaded, the list of
        // findings would be empty as well.
        QVERIFY(policies > 50);
        QVERIFY2(found.isEmpty(), qPrintable(found.join("\n")));
    }

private:
    // The column names written bare inside a subquery of a policy expression
    // (any column of the stand-in's tables, not preceded by an alias).
    QStringList bareColumnsInSubqueries(const QString &expression) const {
        // Takes the column names of all tables and not just those of the subquery's own table.
        // That reports a bare name even where it happens to bind correctly today, which keeps the
        // rule simple: qualify each one.
        QSet<QString> columns;
        for (const QString &table : server->store().tableNames())
            for (const Column &c : server->store().table(table)->columns) columns.insert(c.name);
        static const QSet<QString> keywords{"select", "from", "where", "join", "on", "and", "or", "not", "in", "is", "null",
                                            "exists", "as", "case", "when", "then", "else", "end", "like", "glob", "between",
                                            "distinct", "inner", "left", "outer", "cross", "using", "limit", "true", "false"};
        // A token is a quoted text with its doubled quotes, a word, or any other single character
        // that is not a space. Keeping a quoted text in one piece prevents a word inside it from
        // being taken for a column.
        static const QRegularExpression token(R"('(?:[^']|'')*'|[A-Za-z_][A-Za-z0-9_]*|\S)");
        QStringList tokens;
        for (auto it = token.globalMatch(expression); it.hasNext();) tokens << it.next().captured(0);
        QStringList bare;
        // Works as a stack: an opening parenthesis pushes an entry and a closing one removes it.
        // Parentheses of functions and groups are pushed as well, with false, or the closing ones
        // would no longer match up.
        QList<bool> subquery; // per open parenthesis: whether it opens a subquery
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            const QString &t = tokens[i];
            // Looks at neighbouring tokens without regard to case, and answers an empty text
            // beyond either end, so the checks below need no bounds of their own.
            auto at = [&](qsizetype j) { return j >= 0 && j < tokens.size() ? tokens[j].toLower() : QString(); };
            if (t == "(") {
                // A parenthesis opens a subquery when the word right after it is SELECT.
                subquery << (at(i + 1) == "select");
                continue;
            }
            if (t == ")") {
                if (!subquery.isEmpty()) subquery.removeLast();
                continue;
            }
            // Any open subquery counts, not just the innermost parenthesis, so a column inside
            // lower(...) within a subquery is still looked at. For "r.school_id = school_id" the
            // first name is passed over because of the dot before it, and the second one is
            // reported.
            if (!subquery.contains(true) || t.startsWith('\'') || keywords.contains(t.toLower())) continue;
            if (at(i + 1) == "(" || at(i + 1) == "." || at(i - 1) == ".") continue;              // a function, an alias, a qualified name
            if (at(i - 1) == "from" || at(i - 1) == "join" || at(i - 1) == "as") continue;      // a table or its alias
            // Covers aliases written without AS. In "FROM user_roles r" the word two places before
            // r is FROM, so r is an alias and not a column.
            if (at(i - 2) == "from" || at(i - 2) == "join" || (at(i - 3) == "from" && at(i - 2) == ")")) continue;
            // Words that are no known column are dropped quietly. A name that occurs twice is
            // reported twice, in the order of the expression.
            if (columns.contains(t)) bare << t;
        }
        return bare;
    }

private:
    // The order of these columns is the order in which probe() feeds its values, and the names and
    // types are those runProbe fetches. The three have to be changed together.
    static void addProbeColumns() {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("prefer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer"); // part of the body
    }
    // Takes the expected header as a QString for convenience and converts it, because the values
    // streamed into a row must have exactly the types of the columns, and "prefer" is a
    // QByteArray.
    static void probe(const char *name, const QString &caller, const QByteArray &method, const QString &path, const QString &body,
                      int status, const QString &answer, const QString &prefer = {}) {
        QTest::newRow(name) << caller << method << path << body.toUtf8() << prefer.toUtf8() << status << answer;
    }
    // Runs the current row of a probe table as its caller ("$ME" is the
    // caller's id, "$OWNER", "$HEAD", "$ADMIN", "$OUTSIDER" and "$WAITING"
    // those users') and undoes whatever it changed.
    void runProbe() {
        QFETCH(QString, caller);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, prefer);
        QFETCH(int, status);
        QFETCH(QString, answer);
        // The marks are replaced one after the other as plain text, so no mark may begin with
        // another one: a mark "$HEADS" would be cut short by "$HEAD". For a caller without an
        // account "$ME" becomes an empty text, unlike in withCaller.
        const QList<QPair<QByteArray, QString>> names{{"$ME", ids.value(caller)},
                                                      {"$OWNER", StandinServer::kDemoOwnerId},
                                                      {"$HEAD", ids.value("head")},
                                                      {"$ADMIN", ids.value("admin")},
                                                      {"$OUTSIDER", ids.value("outsider")},
                                                      {"$OTHERGUARDIAN", ids.value("otherGuardian")},
                                                      {"$WAITING", StandinServer::kDemoWaitingUserId}};
        // Both the body and the path are handled, since filters such as user_id=eq.$ADMIN carry
        // marks too. The fetched variables are this row's own copies, so changing them does not
        // touch the table.
        for (const auto &[mark, id] : names) {
            body.replace(mark, id.toUtf8());
            path.replace(QString::fromUtf8(mark), id);
        }
        QList<QPair<QByteArray, QByteArray>> headers;
        // The header is left out entirely when the row names none, since the expected 204 answers
        // of plain changes depend on it not being sent.
        if (!prefer.isEmpty()) headers << qMakePair(QByteArray("Prefer"), prefer);
        as(caller);
        server->store().begin();
        const Reply r = http->send(method, path, body, headers);
        // Comes before the checks on purpose: a failing QVERIFY2 leaves the function at once, and
        // the transaction would otherwise stay open for the rows that follow.
        server->store().rollback();
        QVERIFY2(r.status == status, QByteArray::number(r.status) + " " + r.body);
        // The answer is matched as a part of the body, so an empty expected text accepts anything.
        // A row that cares about the content has to name a piece of it.
        QVERIFY2(r.body.contains(answer.toUtf8()), r.body);
    }

private slots:
    // The publishable key alone reads nothing of any table and writes nothing.
    void publishableKeyReadsNoSchoolData() {
        // Runs through the tables as the store knows them and not through a written list, so a new
        // table is covered from the start.
        for (const QString &table : server->store().tableNames()) {
            // A table whose rights are missing or switched off fails here by name, even if it
            // happens to be empty and a read would show nothing.
            QVERIFY2(server->store().tableRights(table) && server->store().tableRights(table)->enabled,
                     qPrintable(table + " has no row security"));
            const Reply r = attempt("anon", "GET", "/rest/v1/" + table + "?select=*");
            QCOMPARE(r.status, 200);
            QVERIFY2(r.data().empty(), qPrintable(table));
        }
        // Aims a change at all children at once. The empty list shows that not one row was
        // reached, not even one the filter matched.
        const Reply r = attempt("anon", "PATCH", "/rest/v1/children?id=not.is.null", {{"first_name", "X"}},
                                {{"Prefer", "return=representation"}});
        QCOMPARE(r.data(), json::array());
    }

    // The school is the boundary; a user without a role reads only their own profile and roles.
    void schoolBoundaryAndTheWaitingUser() {
        // Sorts the ids so that they can be compared with a fixed list, whatever order the server
        // answers in.
        auto idsOf = [this](const QString &caller, const QString &query) {
            QStringList out;
            for (const json &row : attempt(caller, "GET", query).data()) out << QString::fromStdString(row["id"].get<std::string>());
            out.sort();
            return out;
        };
        QCOMPARE(idsOf("outsider", "/rest/v1/children?select=id"), QStringList{kOtherChild});
        QVERIFY(!idsOf("head", "/rest/v1/children?select=id").contains(kOtherChild));
        // The number comes from the store, which knows no rights. Equal numbers mean that the
        // headmaster misses none of their own children, where the check above shows that they see
        // no foreign one.
        QCOMPARE(idsOf("head", "/rest/v1/children?select=id").size(),
                 server->store().query("SELECT id FROM children WHERE school_id = ?", {kSchool}).size());
        // Embedded rows follow their own table's rights.
        const json embedded = attempt("outsider", "GET", "/rest/v1/schools?select=id,classes(id),children(id)").data();
        // Exactly one school and, inside it, exactly one child: the embed neither widens the outer
        // read nor brings in children of its own accord.
        QCOMPARE(embedded.size(), 1u);
        QCOMPARE(embedded[0]["children"].size(), 1u);
        QCOMPARE(idsOf("waiting", "/rest/v1/user_profiles?select=id"), QStringList{StandinServer::kDemoWaitingUserId});
        QCOMPARE(idsOf("waiting", "/rest/v1/user_roles?select=id"), QStringList{});
        // The parent has a membership in the school but is not linked to any child here, and the
        // role by itself opens no children.
        QCOMPARE(idsOf("parent", "/rest/v1/children?select=id"), QStringList{});
        // Staff see their colleagues and the parents of their threads, not the other school's people.
        const QStringList people = idsOf("teacher", "/rest/v1/user_profiles?select=id");
        // This person is neither the teacher nor a member of staff, but takes part in one of the
        // school's threads, which is the tie that makes the profile readable.
        QVERIFY(people.contains("5c4f2a10-0000-4000-8000-000000004a01"));
        QVERIFY(people.contains(StandinServer::kDemoHeadmasterId));
        QVERIFY(!people.contains(ids["outsider"]));
        QVERIFY(!people.contains(StandinServer::kDemoWaitingUserId));
    }

    // Nobody makes or changes their own membership over REST; administrators
    // change others' but never grant super_admin.
    void ownMembershipsOnlyThroughTheInviteCode() {
        const QList<QPair<QByteArray, QByteArray>> rep{{"Prefer", "return=representation"}};
        // One's own membership is out of reach for changes, so the answer is an empty list. The
        // later attempt on the teacher's row reaches it and is refused for the role, which gives
        // 403.
        Reply r = attempt("head", "PATCH", "/rest/v1/user_roles?user_id=eq." + ids["head"], {{"role", "super_admin"}}, rep);
        QCOMPARE(r.data(), json::array());
        r = attempt("teacher", "PATCH", "/rest/v1/user_roles?user_id=eq." + ids["teacher"], {{"role", "headmaster"}}, rep);
        QCOMPARE(r.data(), json::array());
        r = attempt("waiting", "POST", "/rest/v1/user_roles",
                    {{"user_id", ids["waiting"].toStdString()}, {"school_id", kSchool.toStdString()}, {"role", "teacher"}});
        QCOMPARE(r.status, 403);
        r = attempt("head", "PATCH", "/rest/v1/user_roles?user_id=eq." + ids["teacher"], {{"role", "super_admin"}}, rep);
        QCOMPARE(r.status, 403);
        QCOMPARE(r.data()["code"], "42501");
        // The owner's membership cannot be touched by a headmaster even to switch it off, and the
        // answer again shows no row reached.
        r = attempt("head", "PATCH", "/rest/v1/user_roles?user_id=eq." + ids["owner"], {{"is_active", false}}, rep);
        QCOMPARE(r.data(), json::array());
        // The control: with an ordinary change to a teacher's membership the headmaster does
        // succeed, so the filters and the header are right.
        r = attempt("head", "PATCH", "/rest/v1/user_roles?user_id=eq." + ids["teacher"], {{"is_active", false}}, rep);
        QCOMPARE(r.data().size(), 1u);
        // The invite code gives the waiting user a role, through the procedure alone.
        as("waiting");
        // attempt() would not do here, as it rolls back after one request, and the second request
        // has to see the role that the first one gave.
        server->store().begin();
        r = http->post("/rest/v1/rpc/redeem_staff_invite_code", {{"p_code", "SUNB-2025"}});
        const size_t children = http->get("/rest/v1/children?select=id").data().size();
        server->store().rollback();
        QCOMPARE(r.data()["success"], true);
        // Redeeming is enough to read all the children of the school; nothing else has to happen
        // in between, not even a new token.
        QCOMPARE(int(children), server->store().query("SELECT id FROM children WHERE school_id = ?", {kSchool}).size());
    }

    // A delete reaches only what the caller may read: "delete everything" leaves other schools alone.
    void deletesAreScopedLikeReads() {
        as("teacher");
        server->store().begin();
        // The filter matches each nap in the table, so what limits the delete can only be the
        // caller's rights.
        const Reply r = http->send("DELETE", "/rest/v1/sleep_entries?id=not.is.null", {}, {{"Prefer", "return=representation"}});
        const auto left = server->store().query("SELECT id FROM sleep_entries");
        server->store().rollback();
        QCOMPARE(r.status, 200);
        QCOMPARE(r.data().size(), 1u); // the demo school's one nap
        QCOMPARE(left.size(), 1);
        // The store holds two naps in all, one for each school. One was answered as deleted, and
        // the one left over must be the other school's.
        QCOMPARE(left.first()["id"], kOtherSleep.toStdString());
    }

    // An upsert onto a row out of reach is refused, not merged.
    void upsertOntoAnotherSchoolsRowIsRefused() {
        const Reply r = attempt("outsider", "POST", "/rest/v1/billing_settings",
                                {{"school_id", kSchool.toStdString()}, {"due_day", 1}}, {{"Prefer", "resolution=merge-duplicates"}});
        // The insert policy is checked first, as the hosted database does.
        QCOMPARE(r.status, 403);
        QCOMPARE(r.data()["code"], "42501");
        QCOMPARE(r.data()["message"], "new row violates row-level security policy for table \"billing_settings\"");
        // A row the caller may add, onto one they may not change: the USING refusal.
        const Reply onto = attempt("head", "POST", "/rest/v1/staff_invite_codes?on_conflict=code",
                                   {{"school_id", kSchool.toStdString()}, {"code", "ADMN-0001"}, {"role", "teacher"},
                                    {"created_by", ids["head"].toStdString()}},
                                   {{"Prefer", "resolution=merge-duplicates"}});
        // The new row by itself would be fine: a teacher code in the headmaster's own name. The
        // code already exists, though, as the owner's admin code, which a headmaster may not
        // change. The message therefore speaks of the USING expression, unlike the refusal above.
        QCOMPARE(onto.status, 403);
        QCOMPARE(onto.data()["message"],
                 "new row violates row-level security policy (USING expression) for table \"staff_invite_codes\"");
        // A class announcement is any staff member's; a school-wide one is not the teacher's.
        const json classNote{{"school_id", kSchool.toStdString()}, {"class_id", kButterflies.toStdString()}, {"title", "Art"},
                             {"body", "Paint"}, {"created_by", ids["teacher"].toStdString()}};
        // The class is what allows this one. The rights table refuses a teacher the same kind of
        // row without it.
        QCOMPARE(attempt("teacher", "POST", "/rest/v1/announcements", classNote).status, 201);
        json asSomeoneElse = classNote;
        asSomeoneElse["created_by"] = ids["head"].toStdString();
        QCOMPARE(attempt("teacher", "POST", "/rest/v1/announcements", asSomeoneElse).status, 403);
        // Staff cannot file a care log of another school's child under their own school.
        QCOMPARE(attempt("teacher", "POST", "/rest/v1/daily_logs",
                         {{"child_id", kOtherChild.toStdString()}, {"school_id", kSchool.toStdString()}, {"log_date", "2025-01-03"}})
                     .status,
                 403);
    }

    // A bulk upsert (a JSON array with on_conflict) is checked row by row and
    // kept whole or not at all: one row out of reach refuses the request and
    // leaves the other rows unwritten; rows all in reach are written and
    // answered, new ones and merged ones alike.
    void bulkUpsertIsCheckedRowByRowAllOrNothing() {
        const QString day = QStringLiteral("2025-01-06");
        // Every row marks the child as present, while the row stored beforehand says absent. That
        // difference shows later which rows were really written.
        auto logRow = [&](const QString &child) {
            return json{{"child_id", child.toStdString()}, {"school_id", kSchool.toStdString()},
                        {"class_id", kButterflies.toStdString()}, {"log_date", day.toStdString()}, {"is_present", true}};
        };
        const QString zara = kZara;
        const QString amahle = kAmahle;
        // Both wishes travel in one header, separated by a comma: merge on conflict, and answer
        // the rows.
        const QList<QPair<QByteArray, QByteArray>> headers{
            {"Prefer", "resolution=merge-duplicates,return=representation"}};
        const QString path = QStringLiteral("/rest/v1/daily_logs?on_conflict=child_id,log_date&select=*");
        as("teacher");
        server->store().begin();
        // Puts one of the two children in place beforehand, so that the permitted request has to
        // add one row and merge the other.
        server->store().exec("INSERT INTO daily_logs (child_id, school_id, class_id, log_date, is_present) VALUES (?, ?, ?, ?, 0)",
                             {amahle, kSchool, kButterflies, day});
        // The foreign row stands last on purpose. The two good rows come before it, so a server
        // that wrote as it went would have stored them by the time it met the refusal.
        const Reply refused = http->send("POST", path,
                                         QByteArray::fromStdString(json::array({logRow(zara), logRow(amahle), logRow(kOtherChild)}).dump()),
                                         headers);
        const auto afterRefusal = server->store().query("SELECT child_id, is_present FROM daily_logs WHERE log_date = ? ORDER BY child_id", {day});
        // The same request without the foreign row, inside the same transaction. That it succeeds
        // shows that the refused one left nothing behind that is in the way.
        const Reply taken = http->send("POST", path, QByteArray::fromStdString(json::array({logRow(zara), logRow(amahle)}).dump()),
                                       headers);
        const auto afterTaken = server->store().query("SELECT child_id FROM daily_logs WHERE log_date = ? AND is_present = 1", {day});
        server->store().rollback();
        QCOMPARE(refused.status, 403);
        QCOMPARE(refused.data()["code"], "42501");
        QCOMPARE(afterRefusal.size(), 1); // Amahle's row as it was, and no row for Zara
        // The store may give the flag as a number or as a boolean, and json treats 0 and false as
        // different values, so both are accepted.
        QVERIFY(afterRefusal[0]["is_present"] == 0 || afterRefusal[0]["is_present"] == false);
        // Adding and merging in one request allows for either success status, and the test does
        // not insist on one.
        QVERIFY2(taken.status == 200 || taken.status == 201, taken.body);
        QCOMPARE(taken.data().size(), 2u);
        // The answered rows keep the order in which they were sent, the new one first and the
        // merged one second.
        QCOMPARE(taken.data()[0]["child_id"], zara.toStdString());
        QCOMPARE(taken.data()[1]["child_id"], amahle.toStdString());
        QCOMPARE(afterTaken.size(), 2);
    }

    // The photos function signs only keys of the caller's schools.
    void signedAddressesOnlyForTheCallersSchools() {
        // Each call uses a client of its own without a bearer, as this function takes the caller's
        // token from the body. No transaction is needed, because signing is not expected to change
        // anything.
        auto sign = [this](const QString &caller, const QString &key, const char *action = "url") {
            Client c(*server);
            return c.post("/functions/v1/photos", {{"action", action}, {"key", key.toStdString()},
                                                   {"user_token", tokens.value(caller).toStdString()}});
        };
        const QString garden = "photos/" + kSchool + "/garden.png";
        QCOMPARE(sign("teacher", garden).status, 200);
        QCOMPARE(sign("outsider", garden).status, 403);
        QCOMPARE(sign("waiting", garden).status, 403);
        // A child's avatar follows the child: staff of the school may have it signed and the other
        // school's headmaster may not.
        QCOMPARE(sign("teacher", "avatars/child/" + kAmahle + ".jpg", "avatar_url").status, 200);
        QCOMPARE(sign("outsider", "avatars/child/" + kAmahle + ".jpg", "avatar_url").status, 403);
        const QString headAvatar = "avatars/user/" + ids["head"] + ".jpg";
        QCOMPARE(sign("head", headAvatar, "avatar_url").status, 200);
        QCOMPARE(sign("teacher", headAvatar, "avatar_url").status, 200);
        QCOMPARE(sign("outsider", headAvatar, "avatar_url").status, 403);
        // Only through a photo or announcement of the caller's school: a key
        // in the folder without a row is not signed, nor another school's key
        // that a row of this school names.
        QCOMPARE(sign("teacher", "photos/" + kSchool + "/nothing.jpg").status, 403);
        QCOMPARE(sign("outsider", "photos/" + kSchool + "/nothing.jpg").status, 403);
        // The key begins like a valid one and uses ".." to end up elsewhere.
        QCOMPARE(sign("teacher", "photos/../" + kSchool + "/x.jpg").status, 403);
        // A photo row of the teacher's school does name this key, the one with the id
        // kBorrowingPhoto. The folder in the key still belongs to the other school, and that
        // decides.
        QCOMPARE(sign("teacher", "photos/" + kOther + "/secret.png").status, 403);
        QCOMPARE(sign("head", "photos/" + kOther + "/secret.png").status, 403);
    }

    // Pictures are uploaded by the school's staff, tagged with its own children.
    void uploadsOnlyByStaffOfTheSchool() {
        // The defaults describe an upload that would be accepted from a teacher. What is given in
        // more replaces or adds single fields, so each check below differs from the good case in
        // just one point.
        auto upload = [this](const QString &caller, const QString &child, const json &more = json::object()) {
            Client c(*server);
            json body{{"action", "upload"},
                      {"user_token", tokens.value(caller).toStdString()},
                      {"school_id", kSchool.toStdString()},
                      {"file_ext", "jpg"},
                      {"file_base64", QByteArray("picture bytes").toBase64().toStdString()},
                      {"child_ids", json::array({child.toStdString()})}};
            for (auto it = more.begin(); it != more.end(); ++it) body[it.key()] = it.value();
            return c.post("/functions/v1/photos", body);
        };
        const QString elsewhere = "5c4f2a10-0000-4000-8000-00000000beef";
        QCOMPARE(upload("parent", kAmahle).status, 403);
        QCOMPARE(upload("waiting", kAmahle).status, 403);
        QCOMPARE(upload("outsider", kAmahle).status, 403);
        // The id belongs to no child of the school, and the whole upload is refused instead of
        // being stored without the tag.
        QCOMPARE(upload("teacher", elsewhere).status, 403);
        // Another school's class; an extension that is not letters and digits.
        QCOMPARE(upload("teacher", kAmahle, {{"class_id", kOtherClass.toStdString()}}).status, 403);
        // A text that is no id at all gets the same 403 as a foreign class, and not an error about
        // its format.
        QCOMPARE(upload("teacher", kAmahle, {{"class_id", "not a class"}}).status, 403);
        // Among these are an empty extension and one of nine letters, so the length matters as
        // well as the characters. The others could change the meaning of the key or of the signed
        // address, with a question mark, a space, a hash or a path.
        for (const char *ext : {"x?sig=1", "jp g", "png#", "", "abcdefghi", "../x"})
            QVERIFY2(upload("teacher", kAmahle, {{"file_ext", ext}}).status == 400, ext);
        // Capital letters are accepted. These two uploads succeed outside a transaction, so their
        // photos stay in the store for the rest of the run.
        QCOMPARE(upload("teacher", kAmahle, {{"class_id", kButterflies.toStdString()}, {"file_ext", "PNG"}}).status, 200);
        QCOMPARE(upload("teacher", kAmahle).status, 200);
    }

    // A child's photo is changed only by those who may edit the child.
    void childAvatarsOnlyByAdministrators() {
        // Uploads as the given caller for one and the same child, so only the caller differs
        // between the answers.
        auto upload = [this](const QString &caller) {
            Client c(*server);
            return c.post("/functions/v1/photos", {{"action", "avatar_upload"},
                                                   {"user_token", tokens.value(caller).toStdString()},
                                                   {"type", "child"},
                                                   {"target_id", kAmahle.toStdString()},
                                                   {"file_base64", QByteArray("jpeg bytes").toBase64().toStdString()}});
        };
        QCOMPARE(upload("teacher").status, 403);
        QCOMPARE(upload("outsider").status, 403);
        QCOMPARE(upload("parent").status, 403);
        QCOMPARE(upload("head").status, 200);
        // The successful upload also writes the key to the child's row. This is read from the
        // store, and the change remains, as no transaction surrounds it.
        const auto rows = server->store().query("SELECT photo_url FROM children WHERE id = ?", {kAmahle});
        QCOMPARE(QString::fromStdString(rows[0]["photo_url"].get<std::string>()), "avatars/child/" + kAmahle + ".jpg");
    }
};

namespace {

// A GET whose embeds go children → classes → children … `depth` levels deep.
QString deepEmbed(int depth) {
    // Builds the text from the innermost level outwards, starting from "id". For depth 2 the first
    // round gives "id,children(id)" and the second "id,classes(id,children(id))". Level 1 is the
    // outermost and always asks for classes, which fits the path, since the read starts at
    // children.
    QString select = "id";
    for (int level = depth; level > 0; --level)
        select = QString(level % 2 ? "id,classes(%1)" : "id,children(%1)").arg(select);
    return "/rest/v1/children?select=" + select;
}

// Writes a request by hand for connections that must send without waiting for the answer. The
// length is sent even when it is 0, and the empty line after the headers ends them; without either
// the server could not tell where the request stops.
QByteArray rawRequest(const QByteArray &method, const QByteArray &target, const QByteArray &key, const QByteArray &body = {},
                      const QByteArray &bearer = {}) {
    QByteArray r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + key + "\r\n";
    if (!bearer.isEmpty()) r += "Authorization: Bearer " + bearer + "\r\n";
    if (!body.isEmpty()) r += "Content-Type: application/json\r\n";
    r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return r;
}

} // namespace

// The probes that cost the server its time or outlive a sign-out, each on a
// server of its own.
class TestStandinBudgets : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    // Belongs to the demo headmaster, whose token init() sets. Tests that act as someone else make
    // a client of their own.
    std::unique_ptr<Client> http;

    // Opens a session for the user directly, without a sign-in, so it neither needs a password nor
    // counts towards the sign-in limits. The token's lifetime has to be set before this call for
    // it to apply.
    QByteArray tokenOf(const QString &userId) {
        return QByteArray::fromStdString(server->sessionFor(userId)["access_token"].get<std::string>());
    }
    // Goes through the real sign-in with a client that carries no token, as a person who is not
    // signed in would.
    Reply signIn(const QString &email, const QString &password) {
        Client c(*server);
        return c.post("/auth/v1/token?grant_type=password", {{"email", email.toStdString()}, {"password", password.toStdString()}});
    }
    // The statement has to name its result n, because the value is read under that name from the
    // first row.
    qint64 count(const QString &sql) { return server->store().query(sql)[0]["n"].get<qint64>(); }
    // Describes one binding of a realtime channel: which event on which table of the public schema
    // the socket wants to hear about.
    static json changesOf(const char *event, const char *table) {
        return {{"event", event}, {"schema", "public"}, {"table", table}};
    }

private slots:
    // Runs before each test. The tests below change limits, lifetimes and sessions or insert
    // thousands of rows, and none of that is rolled back, so each one gets a new server.
    void init() {
        server = std::make_unique<StandinServer>();
        server->seedDemo();
        QVERIFY(server->start());
        http = std::make_unique<Client>(*server);
        http->bearer = tokenOf(StandinServer::kDemoHeadmasterId);
    }
    // Lets the client go before the server it was built on.
    void cleanup() {
        http.reset();
        server.reset();
    }

    // A request whose embeds multiply is cancelled at its row budget, as the
    // hosted database cancels a statement at its timeout; a slow one at its
    // time limit. The server serves on.
    void embedsAndStatementsHaveABudget() {
        QElapsedTimer timer;
        timer.start();
        // Each level goes from a class to its children or back, so the number of rows multiplies
        // with the depth. At 16 levels no server could answer in full, and the request has to be
        // cut off.
        Reply r = http->get(deepEmbed(16));
        QCOMPARE(r.status, 500);
        // 57014 is PostgreSQL's code for a cancelled query, so a client sees the same error as for
        // a statement that took too long.
        QCOMPARE(r.data()["code"], "57014");
        QCOMPARE(r.data()["message"], "canceling statement due to statement timeout");
        // The limit is generous on purpose. It only tells a request that was cut off from one that
        // was allowed to run on.
        QVERIFY2(timer.elapsed() < 10000, QByteArray::number(timer.elapsed()));
        // Within the budget the same shape answers.
        r = http->get(deepEmbed(2));
        QCOMPARE(r.status, 200);
        // Rows are counted across the embeds.
        server->setRequestBudget({3, 0});
        // From here the first number of the budget allows three rows. The classes alone might fit,
        // but their children are counted along with them, while the plain read of the schools
        // below stays within it.
        r = http->get("/rest/v1/classes?select=id,children(id)");
        QCOMPARE(r.status, 500);
        QCOMPARE(r.data()["code"], "57014");
        QCOMPARE(http->get("/rest/v1/schools?select=id").status, 200);
        // A limited read of plain columns produces only the rows it answers,
        // in order, from its offset; a limit on a read with embeds counts
        // what the embeds produce.
        r = http->get("/rest/v1/children?select=id,first_name&order=first_name.desc,id&offset=1&limit=3");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.data().size(), 3u);
        // Lifts the budget for the full list that the limited answer is compared with. The earlier
        // answer in r is kept for that.
        server->setRequestBudget({});
        const Reply whole = http->get("/rest/v1/children?select=id,first_name&order=first_name.desc,id");
        QVERIFY(whole.data().size() > 4);
        // The offset was 1, so row 0 of the limited read is row 1 of the full list. Ordering by id
        // after the name leaves no ties, and without that the two reads could sort equal names
        // differently.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(r.data()[i]["id"], whole.data()[i + 1]["id"]);
        server->setRequestBudget({3, 0});
        // Four rows asked for against three allowed. With limit=3 above the same read passed, so
        // the limit itself is what counts here and not the size of the table.
        QCOMPARE(http->get("/rest/v1/children?select=id&limit=4").status, 500);
        // One class would be answered, yet its children use up the budget.
        QCOMPARE(http->get("/rest/v1/classes?select=id,children(id)&limit=1").status, 500);
        // A statement past its time limit.
        server->setRequestBudget({0, 1});
        // Now the second number is at work, the time limit, set as low as 1. The error is the same
        // as for too many rows, so a client cannot tell the two apart.
        r = http->get(deepEmbed(12));
        QCOMPARE(r.status, 500);
        QCOMPARE(r.data()["code"], "57014");
        server->setRequestBudget({});
        QCOMPARE(http->get("/rest/v1/children?select=id").status, 200);
    }

    // One socket joins a bounded number of channels; past it each join is
    // refused and the socket serves on.
    void channelsPerSocketAreCapped() {
        // Set low so that the bound is reached after a few joins, whatever the usual number is.
        server->setMaxChannelsPerSocket(5);
        Socket s(*server);
        QVERIFY(s.waitConnected());
        const QString token = QString::fromLatin1(tokenOf(StandinServer::kDemoTeacherId));
        const json bindings = json::array({json{{"event", "*"}, {"schema", "public"}, {"table", "incidents"}}});
        for (int i = 0; i < 5; ++i)
            QCOMPARE(s.join(QString("realtime:c%1").arg(i), bindings, token, QString::number(i))["payload"]["status"], "ok");
        // The sixth channel on the same socket. It is refused in the answer to its own join, and
        // the socket is not closed for it, as the heartbeat at the end shows.
        const json refused = s.join("realtime:c5", bindings, token, "5");
        QCOMPARE(refused["payload"]["status"], "error");
        QCOMPARE(refused["payload"]["response"]["reason"], "ChannelRateLimitReached: Too many channels");
        // Joining a channel again is no new channel.
        QCOMPARE(s.join("realtime:c0", bindings, token, "6")["payload"]["status"], "ok");
        // A join that was refused must leave the connection working, and an answered heartbeat
        // proves it.
        QVERIFY(s.heartbeatAnswered("7"));
    }

    // A count is not a read of the rows: counted within the time limit past
    // the read budget, the page held to it, with embeds and inner embeds too.
    void countsPassTheReadBudget() {
        // The recursive part counts from 1 to 20000 inside the database, which makes one statement
        // do the work of 20000 inserts. They go into a class of the demo school, so the headmaster
        // may read them.
        server->store().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                             "INSERT INTO children (school_id, class_id, first_name, last_name, date_of_birth) "
                             "SELECT ?, ?, 'Child ' || i, 'Many', '2022-02-02' FROM n",
                             {kSchool, kLions});
        QCOMPARE(count("SELECT count(*) AS n FROM children WHERE last_name = 'Many'"), qint64(20000));
        const QList<QPair<QByteArray, QByteArray>> exact{{"Prefer", "count=exact"}};
        Reply r = http->get("/rest/v1/children?select=id&last_name=eq.Many&limit=1", exact);
        QCOMPARE(r.status, 206);
        // The range gives the first and last position and then the total. One row from the start
        // out of 20000 reads "0-0/20000".
        QCOMPARE(r.header("content-range"), "0-0/20000");
        QCOMPARE(r.data().size(), 1u);
        // Asks for five rows from position 19998, where only two are left, so the range ends at
        // 19999. With HEAD the numbers have to be right although no rows are sent.
        r = http->send("HEAD", "/rest/v1/children?select=id&last_name=eq.Many&offset=19998&limit=5", {}, exact);
        QCOMPARE(r.status, 206);
        QCOMPARE(r.header("content-range"), "19998-19999/20000");
        r = http->get("/rest/v1/children?select=id,classes(name)&last_name=eq.Many&limit=2", exact);
        QCOMPARE(r.status, 206);
        QCOMPARE(r.header("content-range"), "0-1/20000");
        QCOMPARE(r.data()[0]["classes"]["name"], "Little Lions");
        // The rows themselves stay held to the budget.
        r = http->get("/rest/v1/children?select=id&last_name=eq.Many", exact);
        // The wish for a count does not lift the budget for the rows: the same filter without a
        // limit would read all 20000 and is cut off.
        QCOMPARE(r.status, 500);
        QCOMPARE(r.data()["code"], "57014");
        // Rows an inner embed may drop are counted through it.
        server->store().exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 119) "
                             "INSERT INTO children (school_id, class_id, first_name, last_name, date_of_birth) "
                             "SELECT ?, ?, 'Child ' || i, 'Few', '2022-02-02' FROM n",
                             {kSchool, kLions});
        server->store().exec("UPDATE children SET class_id = NULL WHERE last_name = 'Few' AND first_name LIKE 'Child 1%'");
        // The names run from 0 to 119, and the pattern takes the class from 1, from 10 to 19 and
        // from 100 to 119. That is 31 children, so 89 stay in a class. The test counts them in the
        // store instead of relying on this sum.
        const qint64 inClass = count("SELECT count(*) AS n FROM children WHERE last_name = 'Few' AND class_id IS NOT NULL");
        // 50 rows are fewer than the 89 to be counted, so the total can only be right if the count
        // is not held to the row budget. The time and write limits keep their usual values.
        server->setRequestBudget({50, rest::kStatementTimeoutMs, rest::kMaxWriteRows});
        r = http->get("/rest/v1/children?select=id,classes!inner(name)&last_name=eq.Few&limit=3", exact);
        QCOMPARE(r.status, 206);
        // The inner embed drops children without a class. The total has to leave them out too,
        // where a count of the children alone would say 120.
        QCOMPARE(r.header("content-range"), QString("0-2/%1").arg(inClass).toUtf8());
        QCOMPARE(r.data().size(), 3u);
        QCOMPARE(http->get("/rest/v1/classes?select=id").status, 200);
    }

    // A socket that joins nothing, or from which nothing comes (not even a
    // heartbeat), is closed; one that beats stays open.
    void idleSocketsAreClosed() {
        const QString teacher = QString::fromLatin1(tokenOf(StandinServer::kDemoTeacherId));
        // Starts from the limits in force and changes two of them, so the others keep their
        // values. The same pattern is used in the tests below.
        RealtimeLimits limits = server->realtimeLimits();
        limits.joinTimeoutMs = 500;
        limits.heartbeatTimeoutMs = 2000;
        server->setRealtimeLimits(limits);
        // Three sockets for three behaviours: one never joins a channel, one joins and then falls
        // silent, and one joins and keeps beating.
        Socket idle(*server);
        Socket silent(*server);
        Socket beating(*server);
        QVERIFY(idle.waitConnected() && silent.waitConnected() && beating.waitConnected());
        // The spies are set up before the joins, as a socket that closed earlier than its spy
        // began listening would never be noticed.
        QSignalSpy idleClosed(&idle.ws, &QWebSocket::disconnected);
        QSignalSpy silentClosed(&silent.ws, &QWebSocket::disconnected);
        QCOMPARE(silent.join("realtime:silent", json::array({changesOf("*", "children")}), teacher, "1")["payload"]["status"], "ok");
        QCOMPARE(beating.join("realtime:beating", json::array({changesOf("*", "children")}), teacher, "1")["payload"]["status"], "ok");
        // The beating socket beats until the silent one has been closed.
        for (int beat = 0; silentClosed.isEmpty(); ++beat) {
            QVERIFY2(beat < 1000, "the silent socket stayed open");
            // Each beat waits for its answer, and the pause after it lets the event loop run the
            // timers that close the other sockets. The loop ends as soon as the silent socket is
            // closed, and the bound on the beats keeps a failure from running forever.
            QVERIFY(beating.heartbeatAnswered(std::to_string(beat)));
            QTest::qWait(50);
        }
        KESTRIN_TRY_VERIFY(!idleClosed.isEmpty());
        QCOMPARE(beating.ws.state(), QAbstractSocket::ConnectedState);
        // Waits for the count to settle, since the server may notice the closing of a socket a
        // little after the client does. One connection is left, the beating one.
        KESTRIN_TRY_COMPARE(server->realtimeConnectionCount(), 1);
        // It still gets its changes.
        server->store().insertRow("children", {{"school_id", kSchool.toStdString()}, {"class_id", kLions.toStdString()},
                                               {"first_name", "Nomsa"}, {"last_name", "Test"}, {"date_of_birth", "2022-02-02"}});
        // An open connection alone could be a dead one, so a change is sent and has to arrive.
        QVERIFY(!beating.next("postgres_changes").is_null());
    }

    // Open sockets never keep HTTP requests out: they have their own bound,
    // past which a handshake is refused.
    void requestsAreAnsweredBesideManySockets() {
        RealtimeLimits limits = server->realtimeLimits();
        // Chosen above the number of HTTP connections the server allows, which the check after the
        // loop confirms. Otherwise the test would not show that the two are counted apart.
        limits.maxSockets = 300;
        server->setRealtimeLimits(limits);
        std::vector<std::unique_ptr<Socket>> sockets;
        // The sockets are kept in the vector for the whole test; letting one go would close it and
        // free its place.
        for (int i = 0; i < 300; ++i) sockets.push_back(std::make_unique<Socket>(*server));
        KESTRIN_TRY_COMPARE(server->realtimeConnectionCount(), 300);
        QVERIFY(server->realtimeConnectionCount() > server->connectionLimits().maxConnections);
        // Several requests in a row, each needing an answer while all the sockets are open.
        for (int i = 0; i < 3; ++i) {
            const Reply r = http->get("/rest/v1/classes?select=id,name");
            QCOMPARE(r.status, 200);
            QVERIFY(r.data().size() >= 2);
        }
        Socket extra(*server);
        // The socket beyond the bound ends up unconnected, and the count after it shows that it
        // did not push out one of the others.
        KESTRIN_TRY_COMPARE(extra.ws.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(server->realtimeConnectionCount(), 300);
        QCOMPARE(http->get("/rest/v1/schools?select=id").status, 200);
    }

    // A reader that stops reading holds no more than its bound: past it the
    // socket is closed and what waited for it is freed, while a reading
    // socket gets every change.
    void aReaderThatStopsReadingIsClosed() {
        const QString teacher = QString::fromLatin1(tokenOf(StandinServer::kDemoTeacherId));
        // Small enough for the loop below to pass it quickly, and large enough to hold several
        // messages of 200 KiB.
        constexpr qint64 bound = 4 * 1024 * 1024;
        RealtimeLimits limits = server->realtimeLimits();
        limits.maxQueuedBytes = bound;
        server->setRealtimeLimits(limits);
        Socket stalled(*server);
        Socket reader(*server);
        QVERIFY(stalled.waitConnected() && reader.waitConnected());
        const json messages = json::array({changesOf("INSERT", "messages")});
        QCOMPARE(stalled.join("realtime:stalled", messages, teacher, "1")["payload"]["status"], "ok");
        QCOMPARE(reader.join("realtime:reader", messages, teacher, "1")["payload"]["status"], "ok");
        // Waits for the system message on both sockets before anything is inserted. A change
        // written before the subscription stood might not be delivered, and the reader's count at
        // the end would be short.
        QVERIFY(!stalled.next("system").is_null() && !reader.next("system").is_null());
        stalled.ws.setReadBufferSize(1); // takes a byte and reads no further
        // Created before the first insert, so the closing cannot be missed.
        QSignalSpy stalledClosed(&stalled.ws, &QWebSocket::disconnected);
        const std::string body(200 * 1024, 'x');
        int sent = 0;
        qint64 mostQueued = 0;
        // Stops as soon as one of the two connections is gone. At 200 KiB each, 150 messages come
        // to about 29 MiB, some seven times the bound of 4 MiB, so reaching the end means that the
        // bound did not work.
        for (; sent < 150 && server->realtimeConnectionCount() == 2; ++sent) {
            server->store().insertRow("messages", {{"thread_id", "5c4f2a10-0000-4000-8000-000000004201"},
                                                   {"sender_id", StandinServer::kDemoTeacherId},
                                                   {"body", body}});
            // Measured right after the insert, before the event loop has had a chance to send
            // anything, when the queues are at their fullest.
            mostQueued = std::max(mostQueued, server->realtimeQueuedBytes());
            // Lets the sockets of this thread send and receive. Without it the reader could not
            // take its messages either and would fill up like the stalled socket.
            QCoreApplication::processEvents();
        }
        QVERIFY2(sent < 150, "the stalled socket stayed open");
        // Both sockets may hold up to the bound, and the message that passes it may be counted
        // once for each. That makes two bounds of 4 MiB and two bodies of 200 KiB at most.
        QVERIFY2(mostQueued <= 2 * bound + 2 * qint64(body.size()), QByteArray::number(mostQueued));
        KESTRIN_TRY_COMPARE(server->realtimeConnectionCount(), 1);
        KESTRIN_TRY_VERIFY(!stalledClosed.isEmpty());
        // The reader takes every change; then nothing waits for anyone.
        KESTRIN_TRY_COMPARE(int(std::count_if(reader.frames.cbegin(), reader.frames.cend(), [](const json &f) {
                                return f.is_object() && f.value("event", "") == "postgres_changes";
                            })),
                            sent);
        // The queue has to come back to exactly 0, which includes what was waiting for the closed
        // socket.
        KESTRIN_TRY_COMPARE(server->realtimeQueuedBytes(), qint64(0));
    }

    // A channel whose token runs out is closed with the hosted server's
    // message, and no change reaches it afterwards.
    void aChannelClosesWhenItsTokenExpires() {
        // Has to come before the token is made, as the short lifetime applies to tokens made from
        // then on.
        server->setAccessTokenLifetime(2);
        Socket s(*server);
        QVERIFY(s.waitConnected());
        const QString token = QString::fromLatin1(tokenOf(StandinServer::kDemoTeacherId));
        const json bindings = json::array({json{{"event", "*"}, {"schema", "public"}, {"table", "classes"}}});
        QCOMPARE(s.join("realtime:classes", bindings, token, "1")["payload"]["status"], "ok");
        // The first system message reports the subscription and is passed over here. The second is
        // the one the test waits for, when the token has run out.
        s.next("system");
        const json closing = s.next("system");
        QVERIFY2(closing.is_object(), "no system message");
        QCOMPARE(closing["payload"]["status"], "error");
        // Only the beginning of the message is compared, because what follows can differ from run
        // to run.
        QVERIFY2(QString::fromStdString(closing["payload"]["message"].get<std::string>()).startsWith("Token has expired "),
                 closing.dump().c_str());
        QVERIFY(!s.next("phx_close").is_null());
        server->store().insertRow("classes", json{{"school_id", kSchool.toStdString()}, {"name", "Late"}});
        // The change is inserted after the channel closed, and the socket must stay quiet for a
        // while. Since nothing can be waited for, a short fixed time has to do.
        QVERIFY(s.quietFor("postgres_changes", 300));
    }

    // A signed-out session's token is refused by every endpoint.
    void signedOutTokensAreRefusedEverywhere() {
        const json session = server->sessionFor(StandinServer::kDemoTeacherId);
        const QByteArray token = QByteArray::fromStdString(session["access_token"].get<std::string>());
        Client c(*server);
        c.bearer = token;
        // The token works before the sign-out, so the refusals that follow come from the sign-out
        // and not from a bad token.
        QCOMPARE(c.get("/rest/v1/children?select=id").status, 200);
        QCOMPARE(c.send("POST", "/auth/v1/logout?scope=local").status, 204);
        Reply r = c.get("/rest/v1/children?select=id");
        // The endpoints refuse the same token in their own ways: REST and the functions with 401,
        // the user endpoint with 403. The status is therefore checked for each one separately.
        QCOMPARE(r.status, 401);
        QCOMPARE(r.data()["code"], "PGRST301");
        QCOMPARE(c.post("/rest/v1/rpc/generate_invite_code", json::object()).status, 401);
        QCOMPARE(c.get("/auth/v1/user").status, 403);
        QCOMPARE(c.post("/functions/v1/delete-account", json::object()).status, 401);
        // A refusal in the answer would be worth little if the account were gone all the same, so
        // the store is asked whether it is still there.
        QVERIFY(!server->store().query("SELECT id FROM _auth_users WHERE id = ?", {QString(StandinServer::kDemoTeacherId)}).isEmpty());
        // This client has no bearer. The ended token travels in the body, the way the photos
        // function takes it, and has to be noticed there as well.
        Client anon(*server);
        r = anon.post("/functions/v1/photos", {{"action", "url"}, {"key", ("photos/" + kSchool + "/garden.png").toStdString()},
                                              {"user_token", token.toStdString()}});
        QCOMPARE(r.status, 401);
        Socket s(*server);
        QVERIFY(s.waitConnected());
        // The join names no tables at all, so the token is the only thing left to refuse.
        const json join = s.join("realtime:x", json::array(), QString::fromLatin1(token), "1");
        QCOMPARE(join["payload"]["status"], "error");
    }

    // The signed address answers the picture's bytes with its type, whatever
    // the request accepts.
    void signedUrlsAnswerThePicture() {
        Client c(*server);
        const Reply signedUrl =
            c.post("/functions/v1/photos", {{"action", "url"}, {"key", ("photos/" + kSchool + "/garden.png").toStdString()},
                                           {"user_token", tokenOf(StandinServer::kDemoTeacherId).toStdString()}});
        QCOMPARE(signedUrl.status, 200);
        const QUrl url(QString::fromStdString(signedUrl.data()["url"].get<std::string>()));
        // The expected bytes come from the store, decoded from the text they are kept in, so the
        // test does not depend on which picture the demo data holds.
        const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(
            server->store().query("SELECT data_base64 FROM storage_objects WHERE key = ?", {"photos/" + kSchool + "/garden.png"})[0]
                               ["data_base64"].get<std::string>()));
        // The empty entry stands for a request without the header. A server that chose its answer
        // by this header could otherwise send JSON or an error to the first of them.
        for (const QByteArray &accept : {QByteArray("application/json"), QByteArray("*/*"), QByteArray("image/*"), QByteArray()}) {
            QList<QPair<QByteArray, QByteArray>> headers;
            if (!accept.isEmpty()) headers << qMakePair(QByteArray("Accept"), accept);
            // Path and query are passed on fully encoded, since decoding and writing them anew
            // could change a character of the signature. The client has no bearer: the address
            // alone opens the picture.
            const Reply r = c.get(url.path(QUrl::FullyEncoded) + "?" + url.query(QUrl::FullyEncoded), headers);
            QVERIFY2(r.status == 200, accept + ": " + QByteArray::number(r.status));
            QCOMPARE(r.header("content-type"), QByteArray("image/png"));
            QCOMPARE(r.body, bytes);
        }
    }

    // A new e-mail address counts only once its owner confirmed it: the
    // waiting user cannot take a staff member's invited address and redeem
    // the code bound to it.
    void anEmailChangeWaitsForItsConfirmation() {
        server->store().exec("INSERT INTO staff_invite_codes (school_id, code, role, invited_email, created_by) VALUES (?, "
                             "'MAIL-0002', 'teacher', 'new.teacher@demo.kestrin.test', ?)",
                             {kSchool, QString(StandinServer::kDemoHeadmasterId)});
        Client c(*server);
        c.bearer = tokenOf(StandinServer::kDemoWaitingUserId);
        // The answer keeps the old address as the current one and names the new one separately, so
        // the account is not yet known under the new address.
        Reply r = c.send("PUT", "/auth/v1/user", R"({"email":"new.teacher@demo.kestrin.test"})");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.data()["email"], "waiting@demo.kestrin.test");
        QCOMPARE(r.data()["new_email"], "new.teacher@demo.kestrin.test");
        r = c.post("/rest/v1/rpc/redeem_staff_invite_code", {{"p_code", "MAIL-0002"}});
        // The code is bound to the new address. It is refused while the change is pending, and the
        // very same code is accepted after the confirmation below, so nothing else was wrong with
        // it.
        QCOMPARE(r.data()["success"], false);
        const QList<SentEmail> sent = server->sentEmails();
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.last().type, "email_change");
        QCOMPARE(sent.last().email, "new.teacher@demo.kestrin.test");
        // The link in the message confirms it.
        const QUrl link(sent.last().link);
        QCOMPARE(link.path(), "/auth/v1/verify");
        // The link is opened by a client without a token, as it would be from a mail program.
        // Having the message is what proves the ownership of the address.
        Client anon(*server);
        QCOMPARE(anon.get(link.path() + "?" + link.query(QUrl::FullyEncoded)).status, 200);
        // The session from before the change goes on and shows the new address, without signing in
        // again.
        QCOMPARE(c.get("/auth/v1/user").data()["email"], "new.teacher@demo.kestrin.test");
        QCOMPARE(c.post("/rest/v1/rpc/redeem_staff_invite_code", {{"p_code", "MAIL-0002"}}).data()["success"], true);
        // A link works once.
        QCOMPARE(anon.get(link.path() + "?" + link.query(QUrl::FullyEncoded)).status, 403);
    }

    // Sign-in, sign-up and recovery are rate limited per e-mail and per
    // address when the server is told to (the program always is).
    void signInAttemptsAreRateLimited() {
        // Three attempts are allowed for one e-mail and eight for the client's address, as the
        // steps below count out. The limits are switched on here because a new server does not
        // apply them by itself.
        server->setAuthRateLimits({true, 3, 8, 300});
        for (int i = 0; i < 3; ++i) QCOMPARE(signIn("teacher@demo.kestrin.test", "wrong password").status, 400);
        // Even the right password is refused now. If it were accepted, somebody guessing could go
        // on and would learn when the guess was right.
        Reply r = signIn("teacher@demo.kestrin.test", server->demoPassword());
        QCOMPARE(r.status, 429);
        QCOMPARE(r.data()["error_code"], "over_request_rate_limit");
        // Another address is still let in, until the client address has had its share.
        QCOMPARE(signIn("headmaster@demo.kestrin.test", server->demoPassword()).status, 200);
        Client c(*server);
        QCOMPARE(c.post("/auth/v1/recover", {{"email", "someone@example.test"}}).status, 200);
        QCOMPARE(c.post("/auth/v1/signup", {{"email", "a1@example.test"}, {"password", "a long password"}}).status, 200);
        QCOMPARE(c.post("/auth/v1/signup", {{"email", "a2@example.test"}, {"password", "a long password"}}).status, 200);
        QCOMPARE(c.post("/auth/v1/signup", {{"email", "a3@example.test"}, {"password", "a long password"}}).status, 200);
        // Three wrong passwords, the headmaster's sign-in, one recovery and three sign-ups make
        // eight, so this ninth one is refused although its e-mail is new. The attempt that was
        // answered 429 above is not part of the sum.
        QCOMPARE(c.post("/auth/v1/signup", {{"email", "a4@example.test"}, {"password", "a long password"}}).status, 429);
        // The share of the client's address is common to sign-in, sign-up and recovery, so a
        // recovery is refused as well once it is used up.
        QCOMPARE(c.post("/auth/v1/recover", {{"email", "other@example.test"}}).status, 429);
        // Refreshing a session is not limited.
        server->setAuthRateLimits({true, 1, 1, 300});
        const json session = server->sessionFor(StandinServer::kDemoTeacherId);
        // With just one attempt allowed, a refresh that counted would be at risk here. People who
        // are signed in must not be locked out by failed sign-ins from the same address.
        QCOMPARE(c.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", session["refresh_token"]}}).status, 200);
    }

    // Wrong passwords are checked off the event loop, an unknown address
    // costing what a known one costs; a request with deep embeds is cut at its
    // budget. Meanwhile the server answers everyone else at once.
    void healthAnswersWhileSignInsAndEmbedsRun() {
        const QByteArray key = server->publishableKey().toUtf8();
        // The connections are kept until their answers are read at the end; letting one go would
        // break off its request and take the load away.
        std::vector<std::unique_ptr<RawConnection>> load;
        for (int i = 0; i < 64; ++i) {
            auto conn = std::make_unique<RawConnection>(server->port());
            // Odd numbers use an address that has an account and even ones an address that has
            // none, so half of the load is spent on unknown people. That half must not be answered
            // by a shortcut.
            const QByteArray email = i % 2 ? "teacher@demo.kestrin.test" : "nobody" + QByteArray::number(i) + "@example.test";
            // Writes the request and does not wait for the answer, so all 64 are under way before
            // the first health request is sent.
            conn->write(rawRequest("POST", "/auth/v1/token?grant_type=password", key,
                                   R"({"email":")" + email + R"(","password":"wrong password"})"));
            load.push_back(std::move(conn));
        }
        auto embed = std::make_unique<RawConnection>(server->port());
        // Adds a different kind of load: one long read of the database next to the password
        // checks.
        embed->write(rawRequest("GET", deepEmbed(16).toUtf8(), key, {}, tokenOf(StandinServer::kDemoHeadmasterId)));
        QList<qint64> times;
        for (int i = 0; i < 7; ++i) {
            // A new connection each time, so the measured time includes being let in and not just
            // being answered.
            RawConnection health(server->port());
            QElapsedTimer t;
            t.start();
            health.write(rawRequest("GET", "/auth/v1/health", key));
            const RawAnswer a = health.answer(5000);
            times << t.elapsed();
            QCOMPARE(a.status, 200);
        }
        std::sort(times.begin(), times.end());
        // The middle one of seven sorted times, at index 3, has to stay below 100 ms. Up to three
        // slow ones are tolerated, which keeps a busy machine from failing the test.
        QVERIFY2(times[times.size() / 2] < 100, qPrintable(QString("health took %1 ms (median)").arg(times[times.size() / 2])));
        // The load still has to be answered properly: each sign-in with the plain 400 for a wrong
        // password, the same for known and unknown addresses, and the embed with its cancellation.
        for (auto &conn : load) QCOMPARE(conn->answer(30000).status, 400);
        QCOMPARE(embed->answer(30000).status, 500);
    }
};

// Runs the two classes one after the other, each in a block of its own, so that the first server
// is gone before the second class starts. The results are joined with |=, so a failure in either
// class makes the program end with a status other than 0.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestStandinRights rights;
        status |= QTest::qExec(&rights, argc, argv);
    }
    {
        TestStandinBudgets budgets;
        status |= QTest::qExec(&budgets, argc, argv);
    }
    return status;
}

#include "tst_standin_rights.moc"
