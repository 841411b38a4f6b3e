// The incident screens as a teacher and the headmaster use them, through the
// real window: a report filled in by clicking and typing reaches the
// stand-in as one incidents row with what was chosen; a tile of the
// incidents register opens that incident in full.
#include "screen_harness.h"
#include "test_waits.h"

#include <QFloat16>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

QString text(const json &value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestIncidentActions : public QObject {
    Q_OBJECT

private slots:
    // The teacher reports a moderate fall on the knee for Amahle, first aid
    // given: the row the stand-in keeps holds each choice, and the screen
    // closes.
    void submitReport() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Teacher));
        QVERIFY(h.push(QStringLiteral("/incident/new?childId=") + kAmahle));
        QVERIFY(h.waitFor(QStringLiteral("incidentReportScreen")));
        QVERIFY(h.waitFor(QStringLiteral("descriptionField")));
        QVERIFY(h.click(QStringLiteral("severity_moderate")));
        QVERIFY(h.scrollTo(QStringLiteral("body_Knee")));
        QVERIFY(h.click(QStringLiteral("body_Knee")));
        QVERIFY(h.typeInto(QStringLiteral("descriptionField"), QStringLiteral("Tripped on the jungle gym steps")));
        QVERIFY(h.typeInto(QStringLiteral("actionField"), QStringLiteral("Cleaned the graze and applied a plaster")));
        QVERIFY(h.scrollTo(QStringLiteral("firstAidSwitch")));
        QVERIFY(h.click(QStringLiteral("firstAidSwitch")));
        QVERIFY(h.scrollTo(QStringLiteral("witnessField")));
        QVERIFY(h.typeInto(QStringLiteral("witnessField"), QStringLiteral("Teacher Sarah")));
        h.clearRequests();
        QVERIFY(h.scrollTo(QStringLiteral("submitReport")));
        QVERIFY(h.click(QStringLiteral("submitReport")));

        KESTRIN_TRY_VERIFY(!h.requestsTo(QStringLiteral("incidents")).isEmpty());
        QList<json> rows;
        KESTRIN_TRY_VERIFY(
            !(rows = ScreenHarness::server().store().query(
                  "SELECT * FROM incidents WHERE child_id = ? AND description = ?",
                  {kAmahle, QStringLiteral("Tripped on the jungle gym steps")}))
                 .isEmpty());
        QCOMPARE(rows.size(), 1);
        const json &row = rows.first();
        QCOMPARE(text(row["severity"]), QStringLiteral("moderate"));
        QCOMPARE(text(row["action_taken"]), QStringLiteral("Cleaned the graze and applied a plaster"));
        QCOMPARE(text(row["witnessed_by"]), QStringLiteral("Teacher Sarah"));
        QVERIFY2(QString::fromStdString(row["body_location"].dump()).contains(u"Knee"), row.dump().c_str());
        QVERIFY2(row["first_aid_given"] == 1 || row["first_aid_given"] == true, row.dump().c_str());
        QCOMPARE(text(row["reported_by"]), demoUserId(DemoUser::Teacher));
        // Saved, the report closes.
        KESTRIN_TRY_VERIFY(h.location() != QStringLiteral("/incident/new?childId=") + kAmahle);
        NO_WARNINGS(h);
    }

    // A tile of the register opens the incident in a sheet with its full
    // description (in Afrikaans: the register's own texts are translated).
    void registerOpensAnIncident() {
        const auto latest = ScreenHarness::server().store().query(
            "SELECT id, description FROM incidents ORDER BY occurred_at DESC LIMIT 1");
        QVERIFY(!latest.isEmpty());
        const QString id = text(latest.first()["id"]);
        const QString description = text(latest.first()["description"]);

        ScreenHarness h({.language = QStringLiteral("af")});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/incidents")));
        QVERIFY(h.waitFor(QStringLiteral("incidentsListScreen")));
        QVERIFY(h.waitFor(QStringLiteral("incidentTile_") + id));
        QVERIFY(h.click(QStringLiteral("incidentTile_") + id));
        QVERIFY(h.waitFor(QStringLiteral("incidentDetail")));
        QQuickItem *shown = h.waitFor(QStringLiteral("detailDescription"));
        QVERIFY(shown);
        KESTRIN_TRY_COMPARE(shown->property("text").toString(), description);
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestIncidentActions)
#include "tst_incident_actions.moc"
