// The decisions of the administration's incidents register as tables: the
// severity chips and what they keep, the search, the days the rows fall
// into (today, yesterday, future and older days, the show-older step), a
// tile's texts and the detail sheet's fallbacks.
#include "../auth/auth_fixture.h"

#include "features/admin/incidents_register_decisions.h"
#include "features/admin/incidents_register_view_model.h"
#include "features/auth/auth_providers.h"
#include "test_waits.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin::incidentsregister;
using namespace ::testing;

namespace {

// Builds one incident as the register reads it. A null severity or time stays in the row as a JSON
// null under its key, while a null first name leaves the whole "children" key out, so the tests
// can reach both the missing-value and the missing-child fallbacks. The class sits inside the
// child, so a row without a child has no class either.
Json row(const char *id, const char *severity, const char *occurredAt, const char *first = "Liam",
         const char *last = "O'Brien") {
    Json r = Json::object();
    r["id"] = id;
    // A null char pointer must not reach the JSON string constructor, which would read through it,
    // so it is turned into an explicit JSON null first.
    r["severity"] = severity ? Json(severity) : Json(nullptr);
    r["occurred_at"] = occurredAt ? Json(occurredAt) : Json(nullptr);
    if (first)
        r["children"] = Json{{"first_name", first}, {"last_name", last}, {"classes", Json{{"name", "Butterflies"}}}};
    return r;
}

// Keeps the order of the rows, so a comparison with the result checks the order as well as which
// rows were kept.
QStringList idsOf(const QList<Json> &rows) {
    QStringList ids;
    for (const Json &r : rows)
        ids << QString::fromStdString(r["id"].get<std::string>());
    return ids;
}

// Reads one role of every row as text, finding the role number by its name. An unknown name gives
// key 0, which is Qt::DisplayRole, so a misspelt role shows up as wrong texts and not as an error
// here.
QStringList column(const QAbstractItemModel *m, const char *role) {
    QStringList out;
    const int r = m->roleNames().key(role);
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->index(i, 0).data(r).toString();
    return out;
}

// The register as text lines: "H:<header>", "T:<id>", "S:<show older>".
QStringList lines(const Register &r) {
    QStringList out;
    for (const RegisterItem &item : r.items) {
        switch (item.kind) {
        case ItemKind::Header: out << "H:" + item.text; break;
        // A tile carries only an index into the register's own rows, so the id has to be looked up
        // there.
        case ItemKind::Tile: out << "T:" + QString::fromStdString(r.rows[item.row]["id"].get<std::string>()); break;
        case ItemKind::ShowOlder: out << "S:" + item.text; break;
        }
    }
    return out;
}

} // namespace

// The table tests call the decision functions directly with fixed rows and, where days matter, a
// fixed clock. The last test runs the same decisions through the view model, with a signed-in
// session and the real current time.
class TestIncidentsRegister : public QObject {
    Q_OBJECT

private slots:
    // An empty filter means no chip is chosen and an empty search means no search. The kept ids
    // are listed in input order.
    void chipsAndSearch_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("all") << "" << "" << QStringList{"c", "s", "m", "n", "x", "o"};
        QTest::newRow("serious") << "serious" << "" << QStringList{"s"};
        // Neither "x", with an unknown severity, nor "o", with none, passes this chip, although a
        // tile without a severity is labelled "Minor".
        QTest::newRow("minor: only the exact word") << "minor" << "" << QStringList{"n"};
        QTest::newRow("critical has no chip but shows under all") << "" << "" << QStringList{"c", "s", "m", "n", "x", "o"};
        // filteredRows gets the search in lower case already and lowers only the names: "brien" is
        // found in "Liam O'Brien". Row "o" has no child and drops out.
        QTest::newRow("search any part, any case (lowered)") << "" << "brien" << QStringList{"c", "s", "m", "n", "x"};
        // First and last name are joined by one blank before the search, so "s o'b" is found in
        // "tess o'brien" but not in "liam o'brien".
        QTest::newRow("search over the blank between names") << "" << "s o'b" << QStringList{"m"};
        // The search is not trimmed: "liam " needs the blank that follows the first name.
        QTest::newRow("trailing blank matches only a blank there") << "" << "liam " << QStringList{"c", "s", "n", "x"};
        // Two missing name parts joined by a blank still give " ", so row "o" is kept here.
        QTest::newRow("no child: its name is a blank") << "" << " " << QStringList{"c", "s", "m", "n", "x", "o"};
        // Both conditions must hold: the chip leaves only "m", whose child is Tess, and "liam"
        // then removes it.
        QTest::newRow("search and chip") << "moderate" << "liam" << QStringList{};
    }
    void chipsAndSearch() {
        QFETCH(QString, filter);
        QFETCH(QString, search);
        QFETCH(QStringList, kept);
        const QList<Json> rows{row("c", "critical", "2025-03-12T09:00:00"), row("s", "serious", "2025-03-12T09:00:00"),
                               row("m", "moderate", "2025-03-12T09:00:00", "Tess", "O'Brien"),
                               row("n", "minor", "2025-03-12T09:00:00"), row("x", "unheard", "2025-03-12T09:00:00"),
                               row("o", nullptr, "2025-03-12T09:00:00", nullptr)};
        // The table writes "no chip" as an empty text, but the functions expect an empty optional
        // for it.
        const auto f = filter.isEmpty() ? std::nullopt : std::optional<QString>(filter);
        QCOMPARE(idsOf(filteredRows(rows, f, search)), kept);
        // With no filter, only a chip whose value is empty may be selected; otherwise only the
        // chip that carries the filter's value.
        for (const SeverityChip &chip : severityChips(f))
            QCOMPARE(chip.selected, chip.value == filter);
    }

    // All rows are judged against 12 March 2025, 10:00 local time. Times without an offset count
    // as local.
    void days_data() {
        QTest::addColumn<QStringList>("times"); // id=occurred_at
        QTest::addColumn<bool>("showOlder");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("today only") << QStringList{"a=2025-03-12T08:00:00", "b=2025-03-12T07:00:00"} << false
                                    << QStringList{"H:TODAY (2)", "T:a", "T:b"};
        // The header loses its count when today is empty, and the step counts incidents, not days:
        // the 11th and the 1st make "2 more".
        QTest::newRow("none today, older hidden") << QStringList{"a=2025-03-11T08:00:00", "b=2025-03-01T07:00:00"}
                                                  << false
                                                  << QStringList{"H:NO INCIDENTS TODAY", "S:Show older (2 more)"};
        QTest::newRow("today and older, hidden") << QStringList{"a=2025-03-12T08:00:00", "b=2025-03-10T07:00:00"}
                                                 << false
                                                 << QStringList{"H:TODAY (1)", "T:a", "S:Show older (1 more)"};
        // Today stays on top even when a later day exists; the 14th comes next, then yesterday,
        // then the 7th. Only the TODAY header carries a count, and the show-older line is gone
        // once the older days are open.
        QTest::newRow("older shown: future first, yesterday, then days")
            << QStringList{"f=2025-03-14T08:00:00", "a=2025-03-12T08:00:00", "y=2025-03-11T23:30:00",
                           "o=2025-03-07T07:00:00", "o2=2025-03-07T06:00:00"}
            << true
            << QStringList{"H:TODAY (1)", "T:a",  "H:FRIDAY, 14 MARCH", "T:f", "H:YESTERDAY",
                           "T:y",         "H:FRIDAY, 7 MARCH", "T:o", "T:o2"};
        // 23:30 at -05:00 is 04:30 UTC on the 12th, so the date written in the text would give the
        // wrong day. The row after this one expects a local zone two hours ahead of UTC: 22:30 UTC
        // on the 11th is then 00:30 on the 12th and belongs to today.
        QTest::newRow("the local day counts, not the stored one")
            << QStringList{"a=2025-03-11T23:30:00-05:00"} << true << QStringList{"H:TODAY (1)", "T:a"};
        // Kept in UTC: 00:30 and 23:30 local of the 12th, 23:30 local of the 11th.
        QTest::newRow("instants in UTC near midnight")
            << QStringList{"b=2025-03-12T21:30:00+00:00", "a=2025-03-11T22:30:00+00:00", "y=2025-03-11T21:30:00+00:00"}
            << true << QStringList{"H:TODAY (2)", "T:b", "T:a", "H:YESTERDAY", "T:y"};
        // The row without a time counts neither as today's nor as an older one: the header says 1
        // and no show-older line appears.
        QTest::newRow("a row without a time is left out") << QStringList{"a=", "b=2025-03-12T08:00:00"} << false
                                                          << QStringList{"H:TODAY (1)", "T:b"};
    }
    void days() {
        QFETCH(QStringList, times);
        QFETCH(bool, showOlder);
        QFETCH(QStringList, expected);
        QList<Json> rows;
        for (const QString &t : times) {
            // Each entry needs its "=": "a=" still splits into two parts, the second one empty, so
            // parts[1] exists.
            const QStringList parts = t.split('=');
            // The byte arrays are named so that the pointers taken from them stay valid during the
            // call to row().
            const QByteArray id = parts[0].toLatin1(), at = parts[1].toLatin1();
            rows << row(id.constData(), "minor", at.isEmpty() ? nullptr : at.constData());
        }
        // Built without a zone, so it is local time; passing it in keeps the result independent of
        // the day the test runs.
        const QDateTime now(QDate(2025, 3, 12), QTime(10, 0));
        QCOMPARE(lines(buildRegister(rows, std::nullopt, QString(), showOlder, now)), expected);
    }

    // The filtered flag tells a register that holds nothing from one whose chip keeps nothing,
    // here a single minor incident under "serious".
    void emptyStates() {
        const QDateTime now(QDate(2025, 3, 12), QTime(10, 0));
        const Register none = buildRegister({}, std::nullopt, QString(), false, now);
        QVERIFY(none.empty && !none.filtered);
        const Register filtered =
            buildRegister({row("a", "minor", "2025-03-12T08:00:00")}, QStringLiteral("serious"), QString(), false, now);
        QVERIFY(filtered.empty && filtered.filtered);
    }

    void tileTexts() {
        Json r = row("a", "critical", "2025-03-12T08:05:00");
        r["first_aid_given"] = true;
        r["body_location"] = "Knee";
        r["reporter_name"] = "Thandi Mokoena";
        // The primary child is not counted, but an entry without a role is: three entries give "+2
        // involved".
        r["incident_children"] = Json::array({Json{{"role", "primary"}}, Json{{"role", "involved"}}, Json::object()});
        const IncidentTile t = incidentTile(r);
        QCOMPARE(t.severityLabel, QStringLiteral("Critical"));
        QCOMPARE(t.colour, QColor(0xFFE79A9Au));
        QVERIFY(t.firstAid);
        QCOMPARE(t.time, QStringLiteral("08:05"));
        QCOMPARE(t.childName, QStringLiteral("Liam O'Brien"));
        QCOMPARE(t.involvedText, QStringLiteral("+2 involved"));
        QCOMPARE(t.className, QStringLiteral("Butterflies"));
        QCOMPARE(t.reporter, QStringLiteral("Thandi Mokoena"));

        // A row the report form wrote while offline.
        const IncidentTile bare = incidentTile(row("b", nullptr, "2025-03-12T08:05:00", nullptr));
        QCOMPARE(bare.severityLabel, QStringLiteral("Minor"));
        QCOMPARE(bare.colour, QColor(0xFFA5D4DCu));
        QCOMPARE(bare.childName, QStringLiteral("Unknown child"));
        QCOMPARE(bare.reporter, QStringLiteral("Unknown"));
        QVERIFY(bare.className.isEmpty() && bare.involvedText.isEmpty());
    }

    void detail() {
        Json r = row("a", "serious", "2025-03-12T08:05:00");
        // The primary child is left out of the involved list; the other three entries stay in
        // their order.
        r["incident_children"] = Json::array(
            {Json{{"role", "primary"}},
             Json{{"role", "involved"}, {"notes", "Was nearby"}, {"children", Json{{"first_name", "Zara"}, {"last_name", "Naidoo"}}}},
             Json{{"role", "witness"}}, Json::object()});
        // An empty description is treated as missing and gets the fallback text.
        r["description"] = "";
        r["action_taken"] = "Ice pack";
        const IncidentDetail d = incidentDetail(r);
        QCOMPARE(d.time, QStringLiteral("12 Mar 2025, 08:05"));
        QCOMPARE(d.description, QStringLiteral("No description provided."));
        QCOMPARE(d.actionTaken, QStringLiteral("Ice pack"));
        // An entry without a child is named "Unknown" and one without a role counts as "Involved".
        // The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        QCOMPARE(d.involved, (QList<InvolvedEntry>{{"Zara Naidoo", "Involved", "Was nearby"},
                                                   {"Unknown", "Witness", ""},
                                                   {"Unknown", "Involved", ""}}));
        QVERIFY(incidentDetail(row("b", "minor", "2025-03-12T08:05:00")).involved.isEmpty());
    }

    // Over the stand-in, as the headmaster: today's demo incident with its
    // reporter and involved child; an incident of three days ago only on
    // request; a chip that keeps nothing; the detail of today's incident.
    void registerOfTheSchool() {
        AuthFixture f;
        await(f.container->notifier(kestrin::authNotifierProvider).signInWithEmail(kHeadmaster, f.server.demoPassword()));
        // Three days back is neither today nor yesterday, so the row stays behind the show-older
        // step.
        const QDateTime older = QDateTime::currentDateTime().addDays(-3);
        // Inserted before the view model is attached, so that its first load already contains the
        // row.
        f.server.store().exec(
            "INSERT INTO incidents (id, child_id, school_id, class_id, severity, occurred_at, description, action_taken, reported_by) "
            "VALUES ('5c4f2a10-0000-4000-8000-00000000e901', '5c4f2a10-0000-4000-8000-0000000000d4', ?, "
            "'5c4f2a10-0000-4000-8000-0000000000c2', 'serious', ?, 'Fell off the swing.', 'Plaster on the knee.', ?)",
            {QString::fromLatin1(kestrin::standin::StandinServer::kDemoSchoolId), older.toString(Qt::ISODate),
             QString::fromLatin1(kestrin::standin::StandinServer::kDemoHeadmasterId)});
        kestrin::IncidentsRegisterViewModel vm;
        // Created before the first load so that it checks the filling of the model too, and
        // declared after the view model so that it is destroyed first.
        QAbstractItemModelTester tester(vm.items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        vm.attachTo(*f.container);
        KESTRIN_TRY_VERIFY(!vm.loading() && vm.items()->rowCount() > 0);
        QCOMPARE(column(vm.items(), "kind"), (QStringList{"header", "tile", "showOlder"}));
        QCOMPARE(column(vm.items(), "text").first(), QStringLiteral("TODAY (1)"));
        QCOMPARE(column(vm.items(), "text").last(), QStringLiteral("Show older (1 more)"));
        // Index 1 is today's tile; index 0 is its header.
        QCOMPARE(column(vm.items(), "childName")[1], QStringLiteral("Liam O'Brien"));
        QCOMPARE(column(vm.items(), "reporter")[1], QStringLiteral("Thandi Mokoena"));
        QCOMPARE(column(vm.items(), "involvedText")[1], QStringLiteral("+1 involved"));

        // The step row gives way to a day header and its tile, which puts the older incident at
        // index 3.
        vm.showOlder();
        QCOMPARE(column(vm.items(), "kind"), (QStringList{"header", "tile", "header", "tile"}));
        QCOMPARE(column(vm.items(), "childName")[3], QStringLiteral("Pieter van Wyk"));

        vm.chooseSeverity("moderate");
        QVERIFY(vm.empty() && vm.filtered());
        // An empty value takes the chip off again, so the search that follows runs over all
        // severities.
        vm.chooseSeverity("");
        // The view model lowers the search itself. Pieter's older incident does not match, so its
        // header goes with it.
        vm.setSearch("LIAM");
        QCOMPARE(column(vm.items(), "kind"), (QStringList{"header", "tile"}));

        // The spy must exist before the incident is opened, or the signal would be missed.
        QSignalSpy opened(&vm, &kestrin::IncidentsRegisterViewModel::detailRequested);
        vm.openIncident(QStringLiteral("5c4f2a10-0000-4000-8000-000000003101"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(vm.detailChildName(), QStringLiteral("Liam O'Brien"));
        QVERIFY(vm.detailFirstAid());
        QCOMPARE(vm.detailBodyLocation(), QStringLiteral("Head"));
        QVERIFY(vm.detailHasInvolved());
        QCOMPARE(column(vm.detailInvolved(), "name"), QStringList{"Zara Naidoo"});
        QCOMPARE(column(vm.detailInvolved(), "role"), QStringList{"Involved"});
        // Runs the event loop a little longer while the view model and the model tester still
        // exist, so late model changes are checked too.
        QTest::qWait(200);
    }
};

// Supplies main() with an application object; the moc include below is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestIncidentsRegister)
#include "tst_incidents_register.moc"
