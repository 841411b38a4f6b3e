// The incident report: its decisions (validation, body locations, who can
// still be added, the rows of the involved children, the time picked) and
// the form filed against the stand-in by the class teacher, online and with
// the stand-in unreachable, and what arrives once it is back.
#include "child_records.h"
#include "../../core/sync/sync_fixture.h"

#include "core/sync/sync_worker.h"
#include "data/repositories/incidents_repository.h"
#include "features/incidents/incident_forms.h"
#include "features/incidents/incident_providers.h"
#include "features/incidents/incident_report_view_model.h"
#include "test_waits.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

// The ids rise in their last digits, and filedOnline counts on that: it reads the involved rows
// ordered by child_id and expects Liam (d2) before Zara (d3).
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kLiam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");
const QString kZara = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");

using kestrin::test::child;
using kestrin::test::idsOf;

// A form attached to the fixture's container, once its children are offered.
std::unique_ptr<IncidentReportViewModel> openForm(SyncFixture &f, const QString &childId) {
    // The form is attached to the container inside the fixture, so the fixture must outlive it.
    // The tests declare the fixture first, which makes C++ destroy the form before it. An empty
    // childId opens a form with no child chosen.
    auto vm = std::make_unique<IncidentReportViewModel>();
    vm->setChildId(childId);
    vm->attachTo(*f.container);
    // qWaitFor keeps the event loop turning while the children load. qFatal ends the run on a
    // timeout because QVERIFY expands to a plain return, which a function returning a pointer
    // cannot use.
    if (!QTest::qWaitFor([&] { return vm->childrenReady(); }, kestrin::test::kPatienceMs))
        qFatal("the children were not offered");
    return vm;
}

// Takes the same steps as a user: open the picker, choose the child, then write the message, which
// is filed under the child's id. An empty message is allowed and ends up as a null parent_message.
void addInvolved(IncidentReportViewModel &vm, const QString &id, const QString &message) {
    QVERIFY(vm.openInvolvedPicker());
    vm.childPicked(id);
    vm.setMessage(id, message);
}

// Fills in only the two texts and two body parts, so severity and witness keep their defaults,
// which filedOnline checks. The spaces around the description are deliberate: the stored text must
// come out trimmed.
void fillAndSubmit(IncidentReportViewModel &vm) {
    vm.setProperty("description", QStringLiteral("  Tripped over the step at the sandpit  "));
    vm.setProperty("actionTaken", QStringLiteral("Cleaned and covered the graze"));
    vm.toggleBodyPart(QStringLiteral("Knee"));
    vm.toggleBodyPart(QStringLiteral("Hand/Fingers"));
    // The spy has to exist before submit(), since it records only signals emitted after it was
    // made.
    QSignalSpy saved(&vm, &IncidentReportViewModel::saved);
    vm.submit();
    // Checked before the event loop runs again, so the form must turn busy within submit() itself.
    // That is what lets it ignore the second call below.
    QVERIFY(vm.submitting());
    vm.submit(); // a second click while it goes files nothing more
    KESTRIN_TRY_COMPARE(saved.size(), 1);
    // Saved, the screen closes: it stays busy on its way out.
    QVERIFY(vm.submitting());
}

// Calling get on a JSON null or number would throw. The marker text makes the comparison fail with
// a readable value instead.
QString str(const Json &v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QStringLiteral("<not text>"); }

// An operation without a payload parses to JSON null, where an empty string would make parse
// throw.
Json payloadOf(const PendingOperation &op) { return Json::parse(op.payloadJson.value_or("null").toStdString()); }

} // namespace

class TestIncidentReport : public QObject {
    Q_OBJECT

private slots:
    void validation_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("descriptionError");
        QTest::addColumn<bool>("actionError");
        QTest::newRow("both given") << "Fell" << "Ice" << false << false;
        QTest::newRow("both empty") << "" << "" << true << true;
        // Spaces, a line break and a tab count as empty, so a text needs at least one visible
        // character.
        QTest::newRow("blanks only") << "  \n " << "\t" << true << true;
        QTest::newRow("no action") << "Fell" << " " << false << true;
        QTest::newRow("no description") << "" << "Ice" << true << false;
    }
    void validation() {
        QFETCH(QString, description);
        QFETCH(QString, action);
        QFETCH(bool, descriptionError);
        QFETCH(bool, actionError);
        const ReportErrors e = validateReport(description, action);
        // The two fields are judged separately, and an empty string means no error. With "Fell"
        // and " " only the action gets a message.
        QCOMPARE(e.description, descriptionError ? QStringLiteral("Please describe what happened") : QString());
        QCOMPARE(e.actionTaken, actionError ? QStringLiteral("Please describe what action was taken") : QString());
    }

    void bodyLocationOrder_data() {
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("stored"); // "-": none
        QTest::newRow("nothing") << QStringList{} << "-";
        QTest::newRow("in tap order, not table order") << QStringList{"Knee", "Head"} << "Knee, Head";
        QTest::newRow("twice is off again") << QStringList{"Knee", "Knee"} << "-";
        // Traced: Head gives [Head], Knee gives [Head, Knee], the second Head removes it to leave
        // [Knee], Foot/Toes gives [Knee, Foot/Toes], and the third Head is appended at the end. A
        // part switched on again does not get its old place back.
        QTest::newRow("off and on goes last")
            << QStringList{"Head", "Knee", "Head", "Foot/Toes", "Head"} << "Knee, Foot/Toes, Head";
    }
    void bodyLocationOrder() {
        QFETCH(QStringList, taps);
        QFETCH(QString, stored);
        QStringList selected;
        // Each result is the input of the next tap, so the selection itself carries the order.
        for (const QString &t : taps)
            selected = toggledBodyLocation(selected, t);
        // With nothing selected there must be no value at all. An empty string would not turn into
        // "-" and would fail here.
        QCOMPARE(bodyLocationText(selected).value_or(QStringLiteral("-")), stored);
    }

    void bodyLocationsAreTheNineteenInOrder() {
        QCOMPARE(bodyLocations().size(), 19);
        QCOMPARE(bodyLocations().first(), QStringLiteral("Head"));
        // A spot check in the middle of the list: with the size and both ends, it notices an entry
        // that has moved across this position.
        QCOMPARE(bodyLocations().at(11), QStringLiteral("Upper Back"));
        QCOMPARE(bodyLocations().last(), QStringLiteral("Foot/Toes"));
        // A name outside the table comes back unchanged, so it can still be shown.
        QCOMPARE(localizedBodyLocation(QStringLiteral("Elsewhere")), QStringLiteral("Elsewhere"));
    }

    void involvedCandidates_data() {
        QTest::addColumn<QString>("subject"); // "": none
        QTest::addColumn<QStringList>("involved");
        QTest::addColumn<QStringList>("expected");
        // The lower-case order is amahle (d), liam (a), zara (b), zoe (c), and dropping the
        // subject b leaves d, a, c. A case-sensitive sort would put Liam and Zara ahead of amahle.
        QTest::newRow("all but the subject, by lower-case name")
            << "b" << QStringList{} << QStringList{"d", "a", "c"};
        QTest::newRow("no subject") << "" << QStringList{} << QStringList{"d", "a", "b", "c"};
        QTest::newRow("without the involved") << "b" << QStringList{"a"} << QStringList{"d", "c"};
        QTest::newRow("everyone chosen") << "b" << QStringList{"a", "c", "d"} << QStringList{};
    }
    void involvedCandidates() {
        QFETCH(QString, subject);
        QFETCH(QStringList, involved);
        QFETCH(QStringList, expected);
        const QList<Child> visible{child("a", "Liam", "O'Brien"), child("b", "Zara", "Naidoo"),
                                   child("c", "zoe", "Adams"), child("d", "amahle", "Dlamini")};
        // The table writes "no subject" as an empty string, while the function takes an empty
        // optional.
        const std::optional<QString> s = subject.isEmpty() ? std::nullopt : std::optional<QString>(subject);
        // The namespace is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(idsOf(kestrin::involvedCandidates(visible, s, involved)), expected);
    }

    void pickerSearch_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        // The children go in as Pieter, Zara, Liam and must come out as Liam, Pieter, Zara, so the
        // order comes from the function and not from the input.
        QTest::newRow("empty: all, by lower-case name") << "" << QStringList{"a", "c", "b"};
        // Part of a name is enough, whatever its case: "NAI" finds Naidoo. In the same way "lion"
        // finds the class Lions in the next row.
        QTest::newRow("name, any case") << "NAI" << QStringList{"b"};
        QTest::newRow("class name") << "lion" << QStringList{"c"};
        QTest::newRow("nothing") << "xyz" << QStringList{};
    }
    void pickerSearch() {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        const QList<Child> children{child("c", "Pieter", "van Wyk", "Lions"), child("b", "Zara", "Naidoo", "Butterflies"),
                                    child("a", "Liam", "O'Brien", "Butterflies")};
        QCOMPARE(idsOf(pickerChildren(children, search)), expected);
    }

    void involvedRows() {
        int n = 0;
        // The id maker is passed in, so the test can predict the ids. It is called once per row,
        // in the order of the children, giving row-1 and row-2.
        const auto rows = kestrin::involvedRows("inc", {{"c1", "  Spoke to him  "}, {"c2", "   "}},
                                                [&] { return QStringLiteral("row-%1").arg(++n); });
        QCOMPARE(rows.size(), size_t(2));
        // The message is stored without its outer spaces. The line break inside the raw literal is
        // only JSON whitespace and disappears when parsed.
        QCOMPARE(rows[0].dump(), Json::parse(R"({"id":"row-1","incident_id":"inc","child_id":"c1","role":"involved",
                                                   "parent_message":"Spoke to him"})")
                                     .dump());
        // A message of blanks becomes null, not an empty text.
        QVERIFY(rows[1]["parent_message"].is_null());
        QCOMPARE(str(rows[1]["id"]), QStringLiteral("row-2"));
    }

    void timePicking_data() {
        QTest::addColumn<bool>("dayPicked");
        QTest::addColumn<QString>("timeStep"); // "picked", "cancelled"
        QTest::addColumn<QDateTime>("expected");
        const QDateTime opened(QDate(2026, 3, 10), QTime(9, 41, 27));
        QTest::newRow("day and time") << true << "picked" << QDateTime(QDate(2026, 3, 8), QTime(16, 5));
        // A picked day is held back until a time follows. Cancelling the time therefore keeps 10
        // March 09:41:27, down to the seconds, and not 8 March at the old time.
        QTest::newRow("time cancelled") << true << "cancelled" << opened;
        QTest::newRow("day cancelled") << false << "cancelled" << opened;
    }
    void timePicking() {
        QFETCH(bool, dayPicked);
        QFETCH(QString, timeStep);
        QFETCH(QDateTime, expected);
        IncidentReportViewModel vm;
        // Fixes the opening moment, so the result does not depend on the clock. The form needs no
        // container for picking a time.
        vm.setOpenedAt(QDateTime(QDate(2026, 3, 10), QTime(9, 41, 27)));
        // The days on offer run from seven days before the opening day up to that day itself: 3 to
        // 10 March.
        QCOMPARE(vm.firstDate(), QDate(2026, 3, 3));
        QCOMPARE(vm.lastDate(), QDate(2026, 3, 10));
        if (dayPicked)
            vm.dayPicked(QDate(2026, 3, 8));
        if (timeStep == "picked")
            vm.timePicked(16, 5);
        else
            vm.timePickCancelled();
        QCOMPARE(vm.occurredAt(), expected);
        // A time picked after a cancelled day changes nothing either.
        vm.timePicked(7, 0);
        // In the first row the pending day was used up by 16:05, in the second it was dropped by
        // the cancel, and in the third there never was one. So 7:00 has no day to join and is
        // ignored.
        QCOMPARE(vm.occurredAt(), expected);
        QCOMPARE(vm.occurredAtText(), occurredAtText(expected));
    }

    void occurredAtTextIsEnglish() {
        QCOMPARE(occurredAtText(QDateTime(QDate(2026, 3, 8), QTime(16, 5))), QStringLiteral("8 Mar 2026, 16:05"));
    }

    void involvedCardTexts() {
        // Only the first name goes into the heading. Its apostrophe is the typographic one, unlike
        // the straight one in O'Brien, so the two must not be swapped here.
        QCOMPARE(involvedHeading(QStringLiteral("Liam O'Brien")), QStringLiteral("Message for Liam’s parent"));
        QCOMPARE(avatarLetterOf(QString()), QStringLiteral("?"));
        QCOMPARE(avatarLetterOf(QStringLiteral("Zara Naidoo")), QStringLiteral("Z"));
    }

    // Nothing is sent while the form is invalid or has no child.
    void submitStopsBeforeSending() {
        SyncFixture f;
        auto vm = openForm(f, QString());
        QSignalSpy notices(vm.get(), &IncidentReportViewModel::notice);
        // Forgets the requests made while the form loaded, so the check at the end sees only what
        // submit() sends.
        f.server.clearRequests();
        vm->submit();
        QVERIFY(!vm->descriptionError().isEmpty());
        QVERIFY(!vm->actionError().isEmpty());
        // The texts are checked before the child. The child is missing here too, but no notice
        // appears until both texts are given.
        QCOMPARE(notices.size(), 0);
        vm->setProperty("description", QStringLiteral("Fell"));
        vm->setProperty("actionTaken", QStringLiteral("Ice"));
        vm->submit();
        QVERIFY(vm->descriptionError().isEmpty());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("Please select a child"));
        // The second argument of the notice tells success from refusal: false here, true for the
        // saved report in filedOfflineArrivesOnceInOrder.
        QCOMPARE(notices[0][1].toBool(), false);
        // A refused submit leaves the form free, so the user can correct it and try again.
        QVERIFY(!vm->submitting());
        QVERIFY(f.restCalls().filter("incidents").isEmpty());
    }

    // The teacher's class is offered; the subject and the involved are not
    // offered again; with everybody chosen the add button says so.
    void involvedPickerOffersTheRest() {
        SyncFixture f;
        auto vm = openForm(f, kAmahle);
        QCOMPARE(vm->childText(), QStringLiteral("Amahle Dlamini"));
        QSignalSpy notices(vm.get(), &IncidentReportViewModel::notice);
        auto pickerIds = [&vm] {
            QStringList ids;
            QAbstractItemModel *m = vm->pickerChildrenModel();
            // roleNames() maps numbers to names, so key() looks up the number for "childId". The
            // model is read afresh on each call and shows the choice as it stands then.
            const int role = m->roleNames().key("childId");
            for (int r = 0; r < m->rowCount(); ++r)
                ids << m->data(m->index(r, 0), role).toString();
            return ids;
        };
        QVERIFY(vm->openInvolvedPicker());
        const QStringList offered = pickerIds();
        QVERIFY(offered.contains(kZara) && offered.contains(kLiam));
        QVERIFY(!offered.contains(kAmahle));
        QVERIFY(!offered.contains(QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d4"))); // another class
        vm->childPicked(kZara);
        QVERIFY(vm->openInvolvedPicker());
        // Comparing whole lists also checks that the remaining children keep their order once Zara
        // is gone.
        QStringList rest = offered;
        rest.removeAll(kZara);
        QCOMPARE(pickerIds(), rest);
        // Walks the list taken at the start, because the picker's own list shrinks with each pick.
        // The picker is opened again before each one.
        for (const QString &id : offered) {
            if (id == kZara)
                continue;
            QVERIFY(vm->openInvolvedPicker());
            vm->childPicked(id);
        }
        // With nobody left, opening is refused and raises the one notice. The earlier openings
        // raised none.
        QVERIFY(!vm->openInvolvedPicker());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("No more children to add"));
        QCOMPARE(vm->involvedIds().size(), offered.size());
        // The involved children stay in the order they were picked, and Zara was picked first.
        QCOMPARE(vm->involvedIds().first(), kZara);
        vm->removeInvolved(kZara);
        QCOMPARE(vm->involvedIds().size(), offered.size() - 1);
        QVERIFY(!vm->involvedIds().contains(kZara));
    }

    void unknownChildStaysSelected() {
        SyncFixture f;
        auto vm = openForm(f, QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d4")); // another class
        // The id is kept even though it matches none of the offered children. Only the text falls
        // back to the prompt, so hasChild() and childText() answer different questions.
        QVERIFY(vm->hasChild());
        QCOMPARE(vm->childText(), QStringLiteral("Tap to select a child…"));
    }

    // Online: the incident, then its two involved rows in one request.
    void filedOnline() {
        SyncFixture f;
        auto vm = openForm(f, kAmahle);
        addInvolved(*vm, kLiam, QStringLiteral("Liam was nearby"));
        addInvolved(*vm, kZara, QString());
        QSignalSpy notices(vm.get(), &IncidentReportViewModel::notice);
        // Cleared after the setup and before submitting, so the list of POSTs below belongs to
        // this report alone.
        f.server.clearRequests();
        fillAndSubmit(*vm);
        QCOMPARE(notices.last()[0].toString(), QStringLiteral("Incident report saved"));
        // Exact equality also proves that the second submit() in fillAndSubmit sent nothing. Both
        // children share a single POST, unlike the offline path, which sends one for each.
        QCOMPARE(f.restCalls().filter("POST"), (QStringList{"POST incidents", "POST incident_children"}));
        const auto incidents = f.backendRows("incidents", "child_id = ? ORDER BY created_at DESC", {kAmahle});
        QCOMPARE(incidents.size(), 1);
        const Json &i = incidents.first();
        QCOMPARE(str(i["severity"]), QStringLiteral("minor"));
        QCOMPARE(str(i["description"]), QStringLiteral("Tripped over the step at the sandpit"));
        QCOMPARE(str(i["body_location"]), QStringLiteral("Knee, Hand/Fingers"));
        QVERIFY(i["witnessed_by"].is_null());
        // The test never gives the form a class, yet the row must carry the demo class.
        QCOMPARE(str(i["class_id"]), QString::fromLatin1(standin::StandinServer::kDemoClassId));
        const auto involved = f.backendRows("incident_children", "incident_id = ? ORDER BY child_id", {
            QString::fromStdString(i["id"].get<std::string>())});
        QCOMPARE(involved.size(), 2);
        QCOMPARE(str(involved[0]["child_id"]), kLiam);
        QCOMPARE(str(involved[0]["parent_message"]), QStringLiteral("Liam was nearby"));
        QVERIFY(involved[1]["parent_message"].is_null());
        // What was delivered directly must not wait in the outbox as well, or it would be sent a
        // second time.
        QVERIFY(f.operations().empty());
    }

    // Unreachable: the incident and one insert per involved child wait in
    // the outbox, in that order; back online each arrives once.
    void filedOfflineArrivesOnceInOrder() {
        SyncFixture f;
        auto vm = openForm(f, kAmahle);
        addInvolved(*vm, kLiam, QStringLiteral("Liam was nearby"));
        addInvolved(*vm, kZara, QStringLiteral("Zara saw it"));
        // The connection is cut only after the form has opened and its children are chosen, since
        // openForm waits for the children to load.
        f.server.setUnreachable(true);
        QSignalSpy notices(vm.get(), &IncidentReportViewModel::notice);
        // Queuing counts as saving: saved is emitted and the user gets the same success notice as
        // online.
        fillAndSubmit(*vm);
        QCOMPARE(notices.last()[0].toString(), QStringLiteral("Incident report saved"));
        QCOMPARE(notices.last()[1].toBool(), true);

        const auto ops = f.operations();
        QCOMPARE(ops.size(), size_t(3));
        QCOMPARE(ops[0].entity, QStringLiteral("incident"));
        // The incident's id exists before the backend has seen the row. That is how the queued
        // children can already refer to it, and the same id is looked up in the backend after the
        // sync.
        const QString incidentId = ops[0].rowId;
        QStringList children;
        for (size_t k = 1; k < 3; ++k) {
            QCOMPARE(ops[k].entity, QStringLiteral("incident_child"));
            QCOMPARE(ops[k].operation, QStringLiteral("insert"));
            const Json p = payloadOf(ops[k]);
            // The operation and its payload must name the same row id.
            QCOMPARE(QString::fromStdString(p["id"].get<std::string>()), ops[k].rowId);
            QCOMPARE(QString::fromStdString(p["incident_id"].get<std::string>()), incidentId);
            QCOMPARE(str(p["role"]), QStringLiteral("involved"));
            children << QString::fromStdString(p["child_id"].get<std::string>());
        }
        QCOMPARE(children, (QStringList{kLiam, kZara}));

        f.server.setUnreachable(false);
        f.server.clearRequests();
        // The worker is created only now, so it cannot have touched the queue while the operations
        // were being inspected.
        auto worker = std::make_shared<SyncWorker>(f.db, f.outbox(), f.client.get(), f.monitor);
        await(worker->drain());
        // The second drain must find nothing left to send. The exact list of three POSTs below
        // would show a repeat, and it also shows the incident going ahead of the children that
        // refer to it.
        await(worker->drain());
        QCOMPARE(f.restCalls().filter("POST"),
                 (QStringList{"POST incidents", "POST incident_children", "POST incident_children"}));
        QCOMPARE(f.backendRows("incidents", "id = ?", {incidentId}).size(), 1);
        QCOMPARE(f.backendRows("incident_children", "incident_id = ?", {incidentId}).size(), 2);
        QVERIFY(f.operations().empty());
    }

    // The incident went out but its children cannot: only they are queued.
    void involvedRowsFallBackAlone() {
        SyncFixture f;
        // Only the children's path fails. recordInvolvedChildren is called directly, without a
        // form, so no incident is filed or queued in this test.
        f.server.injectFault("POST", "/rest/v1/incident_children", standin::Fault{.status = 503});
        std::shared_ptr<OutboxService> outbox = f.outbox();
        auto rows = kestrin::involvedRows("5c4f2a10-0000-4000-8000-000000003101", {{kZara, "Hello"}},
                                          [] { return newUuidV4(); });
        await(recordInvolvedChildren(f.client.get(), outbox, "5c4f2a10-0000-4000-8000-000000003101", rows));
        const auto ops = f.operations();
        QCOMPARE(ops.size(), size_t(1));
        QCOMPARE(ops[0].entity, QStringLiteral("incident_child"));
        // The queued payload is the very row that could not be sent, id included, so a later
        // attempt files the same row and not a new one.
        QCOMPARE(payloadOf(ops[0]).dump(), rows[0].dump());
    }
};

// Runs with a core application and no window system, which is enough because the form is driven
// through its view model alone.
QTEST_GUILESS_MAIN(TestIncidentReport)
#include "tst_incident_report.moc"
