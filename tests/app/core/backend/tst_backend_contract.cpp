// The list of what the app asks of a school's backend. Every test program
// watches its stand-ins with it (support/backend_contract_watch.cpp), so any
// request of the app outside it fails the test that made it; here the list
// itself: how a request's path finds its entry, that each procedure of the
// optional migration has its way through the tables, that every procedure
// and function the code names is listed, and that the stand-in without the
// migration answers each of them as a backend without it does.
#include "core/backend/backend_contract.h"

#include "../../../standin/standin_client.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::backend;

class TestBackendContract : public QObject {
    Q_OBJECT

private slots:
    void requestsFindTheirEntry_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("optional");
        QTest::newRow("a table") << "/rest/v1/children" << true << false;
        QTest::newRow("a procedure") << "/rest/v1/rpc/redeem_staff_invite_code" << true << false;
        QTest::newRow("the migration's procedure") << "/rest/v1/rpc/record_payment" << true << true;
        QTest::newRow("an edge function") << "/functions/v1/delete-account" << true << false;
        QTest::newRow("a picture the photos function signed") << "/functions/v1/photos/object/photos/s/a.jpg" << true << false;
        QTest::newRow("the sign-in service") << "/auth/v1/token" << true << false;
        QTest::newRow("realtime") << "/realtime/v1/websocket" << true << false;
        QTest::newRow("a table no backend need have") << "/rest/v1/_sent_staff_invites" << false << false;
        QTest::newRow("a procedure no backend need have") << "/rest/v1/rpc/has_role" << false << false;
        QTest::newRow("a table named like a procedure") << "/rest/v1/record_payment" << false << false;
        QTest::newRow("an unknown function") << "/functions/v1/anything" << false << false;
        QTest::newRow("storage") << "/storage/v1/object/photos/a.jpg" << false << false;
        QTest::newRow("the root") << "/" << false << false;
    }
    void requestsFindTheirEntry() {
        QFETCH(QString, path);
        QFETCH(bool, listed);
        QFETCH(bool, optional);
        const std::optional<ContractEntry> entry = contractEntryOf(path);
        QCOMPARE(entry.has_value(), listed);
        if (entry)
            QCOMPARE(entry->optional, optional);
    }

    // Only procedures are optional, each with its way through listed tables.
    void everyOptionalProcedureHasItsWayThroughTheTables() {
        int optional = 0;
        for (const ContractEntry &e : contract()) {
            if (!e.optional) {
                QVERIFY2(e.fallback.isEmpty(), qPrintable(e.name));
                continue;
            }
            ++optional;
            QCOMPARE(e.reach, Reach::Procedure);
            QVERIFY2(!e.fallback.isEmpty(), qPrintable(e.name));
            QVERIFY(optionalProcedure(e.name));
        }
        QCOMPARE(optional, 3);
        QVERIFY(!optionalProcedure(QStringLiteral("redeem_staff_invite_code")));
    }

    // Every procedure and edge function the code calls by name is listed,
    // and the optional ones are called only through callOptionalProcedure.
    void everyNameTheCodeCallsIsListed() {
        const QRegularExpression rpc(QStringLiteral(R"re(\brpc\((?:QStringLiteral\()?"([a-z_]+)")re"));
        const QRegularExpression optionalCall(QStringLiteral(R"re(callOptionalProcedure\([^,]+,\s*QStringLiteral\("([a-z_]+)"\))re"));
        const QRegularExpression function(QStringLiteral(R"re(invoke\((?:QStringLiteral\()?"([a-z_-]+)")re"));
        QSet<QString> called;
        for (const char *folder : {"/app", "/kestrin_shared"}) {
            QDirIterator it(QStringLiteral(KESTRIN_SOURCE_DIR) + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString source = QString::fromUtf8(file.readAll());
                for (auto m = rpc.globalMatch(source); m.hasNext();) {
                    const QString name = m.next().captured(1);
                    const std::optional<ContractEntry> e = contractEntryOf(QStringLiteral("/rest/v1/rpc/") + name);
                    QVERIFY2(e, qPrintable(name + QStringLiteral(" in ") + file.fileName()));
                    QVERIFY2(!e->optional, qPrintable(name + QStringLiteral(" is called without its way through the tables")));
                    called << name;
                }
                for (auto m = optionalCall.globalMatch(source); m.hasNext();) {
                    const QString name = m.next().captured(1);
                    QVERIFY2(optionalProcedure(name), qPrintable(name));
                    called << name;
                }
                for (auto m = function.globalMatch(source); m.hasNext();) {
                    const QString name = m.next().captured(1);
                    QVERIFY2(contractEntryOf(QStringLiteral("/functions/v1/") + name), qPrintable(name));
                }
            }
        }
        // And every listed procedure is one the code calls.
        for (const ContractEntry &e : contract())
            if (e.reach == Reach::Procedure)
                QVERIFY2(called.contains(e.name), qPrintable(e.name + QStringLiteral(" is listed but never called")));
    }

    // The watch every test program has: a request of the app outside the
    // list fails the test that made it; the same request from a test's own
    // client (anyone else) does not.
    void aRequestOutsideTheListFailsTheTest() {
        standin::StandinServer server;
        QVERIFY(server.start());
        standin::testing::Client client(server);
        client.get(QStringLiteral("/rest/v1/_sent_staff_invites"));
        client.get(QStringLiteral("/rest/v1/children"), {{"X-Client-Info", "kestrin-staff/test"}});
        QEXPECT_FAIL("", "the app's request outside the list fails the test", Continue);
        client.get(QStringLiteral("/rest/v1/_sent_staff_invites"), {{"X-Client-Info", "kestrin-staff/test"}});
        QVERIFY(true); // an expected failure that did not come fails here
    }

    // Without the migration the stand-in answers its procedures as the
    // hosted REST layer answers an unknown function; the others as before.
    void withoutTheMigrationItsProceduresAreUnknown() {
        standin::StandinServer server;
        server.seedDemo();
        QVERIFY(server.start());
        server.setMigrationInstalled(false);
        standin::testing::Client client(server);
        client.bearer = QByteArray::fromStdString(
            server.sessionFor(QString::fromLatin1(standin::StandinServer::kDemoOwnerId))["access_token"].get<std::string>());
        for (const ContractEntry &e : contract()) {
            if (e.reach != Reach::Procedure || !e.optional)
                continue;
            const standin::testing::Reply r = client.post(QStringLiteral("/rest/v1/rpc/") + e.name, {{"p_school_id", standin::testing::kSchool.toStdString()}});
            QCOMPARE(r.status, 404);
            QCOMPARE(r.data()["code"], nlohmann::ordered_json("PGRST202"));
            QVERIFY(r.data()["message"].get<std::string>().starts_with("Could not find the function public." + e.name.toStdString()));
        }
        QVERIFY(standin::StandinServer::migrationProcedures().size() == 3);
        for (const QString &name : standin::StandinServer::migrationProcedures())
            QVERIFY2(optionalProcedure(name), qPrintable(name));
        // A procedure every backend has still answers.
        const standin::testing::Reply code = client.post(QStringLiteral("/rest/v1/rpc/generate_invite_code"), nlohmann::ordered_json::object());
        QCOMPARE(code.status, 200);
        server.setMigrationInstalled(true);
        const standin::testing::Reply back = client.post(QStringLiteral("/rest/v1/rpc/replace_sibling_discount_rules"),
                                                         {{"p_school_id", standin::testing::kSchool.toStdString()},
                                                          {"p_rules", nlohmann::ordered_json::array()}});
        QCOMPARE(back.status, 204);
    }
};

QTEST_GUILESS_MAIN(TestBackendContract)
#include "tst_backend_contract.moc"
