// The stand-in's audit log: every insert, update and delete of a school's
// records through REST writes one audit_log row with the caller's e-mail
// and the record before and after (columns in table order, numbers in
// their stored form); a refused write and a table outside the audit write
// none; administrators read the log of their school only.
#include "standin_client.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

class TestStandinAudit : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<Client> http;
    qint64 seeded = 0; // the demo's own audit rows end here

    void as(const char *userId) {
        http->bearer = QByteArray::fromStdString(server->sessionFor(userId)["access_token"].get<std::string>());
    }
    QList<json> auditRows() {
        return server->store().query("SELECT table_name, record_id, action, user_email, old_data, new_data FROM audit_log "
                                     "WHERE school_id = ? AND rowid > ? ORDER BY created_at, rowid",
                                     {kSchool, seeded});
    }

private slots:
    void init() {
        server = std::make_unique<StandinServer>();
        server->seedDemo();
        QVERIFY(server->start());
        http = std::make_unique<Client>(*server);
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
