// The stand-in's audit log: every insert, update and delete of a school's
// records, through REST or a procedure, and rows a cascade removes with
// them, writes one audit_log row with the caller's e-mail and the record
// before and after (columns in table order, numbers in their stored form);
// a refused write and a table outside the audit write none; administrators
// read the log of their school only.
#include "standin_client.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

namespace {
const QString kOther = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000ee"); // another school
const QString kObrien = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f2"); // a family of the demo school
const QString kSiobhan = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000e3"); // its parent record, linked to an account
const QString kSiobhanAccount = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000a7");
const QString kLiam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2"); // her child
} // namespace

class TestStandinAudit : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<Client> http;
    qint64 seeded = 0; // the demo's own audit rows end here
    QString otherHead;

    void as(const char *userId) {
        http->bearer = QByteArray::fromStdString(server->sessionFor(userId)["access_token"].get<std::string>());
    }
    QList<json> auditRows(const QString &school = kSchool) {
        return server->store().query("SELECT table_name, record_id, action, user_email, old_data, new_data FROM audit_log "
                                     "WHERE school_id = ? AND rowid > ? ORDER BY created_at, rowid",
                                     {school, seeded});
    }
    Reply call(const char *procedure, const json &args) {
        return http->post(QStringLiteral("/rest/v1/rpc/") + QLatin1String(procedure), args);
    }
    // The rows of the log since the seeds that tell of a table.
    static QList<json> ofTable(const QList<json> &rows, const QString &table) {
        QList<json> out;
        for (const json &r : rows)
            if (r["table_name"] == table.toStdString()) out << r;
        return out;
    }

private slots:
    void init() {
        server = std::make_unique<StandinServer>();
        server->seedDemo();
        QVERIFY(server->start());
        http = std::make_unique<Client>(*server);
        // Another school with its headmaster, whose log must hear nothing of the demo school's.
        server->store().exec("INSERT INTO schools (id, name) VALUES (?, 'Other school')", {kOther});
        otherHead = server->createUser("other.head@example.test", "a-long-password-1");
        server->store().exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'headmaster')", {otherHead, kOther});
        seeded = server->store().query("SELECT coalesce(max(rowid), 0) AS n FROM audit_log").value(0)["n"].get<qint64>();
        QVERIFY(seeded > 0);
    }

    void insertUpdateDeleteAreLogged() {
        as(StandinServer::kDemoHeadmasterId);
        const QList<QPair<QByteArray, QByteArray>> rep{{"Prefer", "return=representation"}};
        Reply r = http->post("/rest/v1/classes", {{"school_id", kSchool.toStdString()}, {"name", "Owls"}, {"capacity", 8}}, rep);
        QCOMPARE(r.status, 201);
        const QString id = QString::fromStdString(r.data()[0]["id"].get<std::string>());
        QCOMPARE(http->patch("/rest/v1/classes?id=eq." + id, {{"name", "Night Owls"}}).status, 204);
        QCOMPARE(http->send("DELETE", "/rest/v1/classes?id=eq." + id).status, 204);

        const QList<json> rows = auditRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(field(json(rows), "action"), (QStringList{"INSERT", "UPDATE", "DELETE"}));
        QCOMPARE(field(json(rows), "table_name"), (QStringList{"classes", "classes", "classes"}));
        QCOMPARE(field(json(rows), "record_id"), (QStringList{id, id, id}));
        QCOMPARE(field(json(rows), "user_email"), QStringList(3, "headmaster@demo.kestrin.test"));
        QVERIFY(rows[0]["old_data"].is_null());
        QCOMPARE(rows[0]["new_data"]["name"], "Owls");
        QCOMPARE(rows[0]["new_data"].begin().key(), "id"); // columns in table order
        QCOMPARE(rows[1]["old_data"]["name"], "Owls");
        QCOMPARE(rows[1]["new_data"]["name"], "Night Owls");
        QCOMPARE(rows[2]["old_data"]["name"], "Night Owls");
        QVERIFY(rows[2]["new_data"].is_null());
    }

    // A numeric column keeps its decimal form (1300.0), an integer column its whole one.
    void numbersKeepTheirStoredForm() {
        as(StandinServer::kDemoOwnerId);
        QCOMPARE(http->patch("/rest/v1/fee_templates?id=eq.5c4f2a10-0000-4000-8000-000000000104", {{"base_amount", 1300}}).status,
                 204);
        const QList<json> rows = auditRows();
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows[0]["new_data"]["base_amount"].is_number_float());
        QCOMPARE(QString::fromStdString(rows[0]["new_data"]["base_amount"].dump()), QStringLiteral("1300.0"));
        // …and the wire answers it that way.
        const Reply r = http->get("/rest/v1/audit_log?select=new_data&table_name=eq.fee_templates&user_email=not.is.null");
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.contains("\"base_amount\":1300.0"));
    }

    void refusedWritesAndOtherTablesAreNotLogged() {
        as(StandinServer::kDemoTeacherId);
        // Teachers may not change classes: refused, nothing logged.
        QCOMPARE(http->patch("/rest/v1/classes?id=eq." + kLions, {{"name", "X"}}).status, 204);
        QCOMPARE(http->post("/rest/v1/classes", {{"school_id", kSchool.toStdString()}, {"name", "X"}}).status, 403);
        // Care-log entries are not audited.
        QCOMPARE(http->patch("/rest/v1/daily_logs?id=eq.5c4f2a10-0000-4000-8000-0000000000e1", {{"teacher_note", "Hi"}}).status,
                 204);
        QCOMPARE(auditRows().size(), 0);
        // A teacher reads none of the log; the headmaster reads the school's.
        QCOMPARE(http->get("/rest/v1/audit_log?select=id").data().size(), 0u);
        as(StandinServer::kDemoHeadmasterId);
        QVERIFY(http->get("/rest/v1/audit_log?select=id").data().size() > 0);
    }

    // What the procedures write is logged as any other write, for their
    // caller: a parent removed with their guardian links, a family's new
    // code, a staff invite code made and redeemed. The copies leave the
    // codes out; the other school's log and its headmaster hear nothing.
    void procedureWritesAreLogged() {
        as(StandinServer::kDemoOwnerId);
        const Reply made = call("generate_staff_invite_code", {{"p_school_id", kSchool.toStdString()}, {"p_role", "teacher"}});
        QCOMPARE(made.status, 200);
        const QString code = QString::fromStdString(made.data().get<std::string>());
        QCOMPARE(call("regenerate_family_code", {{"p_family_id", kObrien.toStdString()}}).status, 204);
        QCOMPARE(call("delete_parent_and_unlink", {{"p_parent_record_id", kSiobhan.toStdString()}}).status, 204);
        as(StandinServer::kDemoWaitingUserId);
        const Reply redeemed = call("redeem_staff_invite_code", {{"p_code", code.toStdString()}});
        QCOMPARE(redeemed.data()["success"], true);

        const QList<json> rows = auditRows();
        const QList<json> codes = ofTable(rows, "staff_invite_codes");
        QCOMPARE(field(json(codes), "action"), (QStringList{"INSERT", "UPDATE"}));
        QCOMPARE(field(json(codes), "user_email"), (QStringList{"owner@demo.kestrin.test", "waiting@demo.kestrin.test"}));
        QCOMPARE(codes[0]["new_data"]["role"], "teacher");
        QCOMPARE(codes[1]["old_data"]["is_used"], false);
        QCOMPARE(codes[1]["new_data"]["is_used"], true);
        QCOMPARE(codes[1]["new_data"]["used_by"], StandinServer::kDemoWaitingUserId);
        const QList<json> roles = ofTable(rows, "user_roles");
        QCOMPARE(roles.size(), 1);
        QCOMPARE(roles[0]["action"], "INSERT");
        QCOMPARE(roles[0]["new_data"]["user_id"], StandinServer::kDemoWaitingUserId);
        const QList<json> families = ofTable(rows, "families");
        QCOMPARE(families.size(), 1);
        QCOMPARE(families[0]["action"], "UPDATE");
        QCOMPARE(families[0]["record_id"], kObrien.toStdString());
        QCOMPARE(families[0]["user_email"], "owner@demo.kestrin.test");
        const QList<json> parents = ofTable(rows, "parent_records");
        QCOMPARE(parents.size(), 1);
        QCOMPARE(parents[0]["action"], "DELETE");
        QCOMPARE(parents[0]["record_id"], kSiobhan.toStdString());
        QCOMPARE(parents[0]["old_data"]["full_name"], "Siobhan O'Brien");
        QCOMPARE(parents[0]["user_email"], "owner@demo.kestrin.test");
        const QList<json> links = ofTable(rows, "child_guardian_links");
        QCOMPARE(links.size(), 1);
        QCOMPARE(links[0]["action"], "DELETE");
        QCOMPARE(links[0]["old_data"]["child_id"], kLiam.toStdString());
        QCOMPARE(links[0]["old_data"]["user_id"], kSiobhanAccount.toStdString());
        // No copy holds a code.
        const QByteArray log = QByteArray::fromStdString(json(rows).dump());
        QVERIFY2(!log.contains(code.toUtf8()), log.constData());
        QVERIFY(!families[0]["old_data"].contains("invite_code") && !families[0]["new_data"].contains("invite_code"));
        QVERIFY(!codes[0]["new_data"].contains("code"));
        // The other school's log holds nothing of it, and its headmaster reads none of it.
        QCOMPARE(auditRows(kOther).size(), 0);
        as(otherHead.toLatin1().constData());
        QCOMPARE(http->get("/rest/v1/audit_log?select=id").data(), json::array());
    }

    // Rows a cascade removes with their parent are logged too, in the
    // parent's school, although the parent is gone by then.
    void cascadedRowsAreLogged() {
        as(StandinServer::kDemoOwnerId);
        const QList<QPair<QByteArray, QByteArray>> rep{{"Prefer", "return=representation"}};
        const Reply child = http->post("/rest/v1/children", {{"school_id", kSchool.toStdString()}, {"first_name", "Kagiso"},
                                                             {"last_name", "Test"}, {"date_of_birth", "2022-02-02"}}, rep);
        QCOMPARE(child.status, 201);
        const std::string id = child.data()[0]["id"].get<std::string>();
        QCOMPARE(http->post("/rest/v1/child_allergies", {{"child_id", id}, {"allergen", "Eggs"}}).status, 201);
        QCOMPARE(http->send("DELETE", "/rest/v1/children?id=eq." + QString::fromStdString(id)).status, 204);
        const QList<json> allergies = ofTable(auditRows(), "child_allergies");
        QCOMPARE(field(json(allergies), "action"), (QStringList{"INSERT", "DELETE"}));
        QCOMPARE(allergies[1]["old_data"]["allergen"], "Eggs");
        QCOMPARE(allergies[1]["user_email"], "owner@demo.kestrin.test");
        QCOMPARE(field(json(ofTable(auditRows(), "children")), "action"), (QStringList{"INSERT", "DELETE"}));
    }

    // The child rows of a school's records go to that school's log.
    void childRowsFindTheirSchool() {
        as(StandinServer::kDemoOwnerId);
        QCOMPARE(http->patch("/rest/v1/payments?id=eq.5c4f2a10-0000-4000-8000-000000000502", {{"reference", "EFT 42"}}).status,
                 204);
        const QList<json> rows = auditRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]["table_name"], "payments");
        QCOMPARE(rows[0]["user_email"], "owner@demo.kestrin.test");
    }
};

QTEST_MAIN(TestStandinAudit)
#include "tst_standin_audit.moc"
