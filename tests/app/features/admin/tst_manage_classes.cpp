// Manage classes against the stand-in, signed in as the demo headmaster: the
// class rows, the removal (one update that deactivates the class) and the
// class form's save sequence: create, then the daily-log sections under the
// new id; an edit whose sections have not arrived writes only the class; a
// failure after the class was created and a retry make no second class.
#include "../auth/auth_fixture.h"

#include "features/admin/manage_classes_view_model.h"
#include "features/auth/auth_providers.h"
#include "features/classes/class_providers.h"

#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace ::testing;
using json = nlohmann::ordered_json;
using kestrin::standin::Fault;

namespace {

const QString kSchool = QString::fromLatin1(StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(StandinServer::kDemoClassId);

// Signs the headmaster in and then empties the request log, so that calls() sees only what happens
// after the sign-in.
struct Admin {
    AuthFixture f;
    Admin() {
        await(f.container->notifier(authNotifierProvider).signInWithEmail(kHeadmaster, f.server.demoPassword()));
        f.server.clearRequests();
    }
    // Narrows the recorded requests to the exact path and method, in the order they were recorded,
    // so a size check also catches a request sent twice.
    QList<kestrin::standin::RecordedRequest> calls(const QString &path, const QByteArray &method) const {
        QList<kestrin::standin::RecordedRequest> out;
        for (const auto &r : f.requests(path))
            if (r.path == path && r.method == method)
                out << r;
        return out;
    }
    // Counts the rows a query returns, so the queries must select ids: a COUNT(*) would give one
    // row whatever it counted.
    int count(const QString &sql, const QVariantList &args = {}) {
        return int(f.server.store().query(sql, args).size());
    }
};

// Every class gets the same id "c", which is enough for building single rows. The optional
// arguments left out stay unset and reach the fallbacks.
SchoolClass classNamed(const QString &name, std::optional<QString> colour, int children,
                       std::optional<QString> age = std::nullopt, std::optional<qint64> cap = std::nullopt) {
    SchoolClass c;
    c.id = QStringLiteral("c");
    c.name = name;
    c.color = colour;
    c.childCount = children;
    c.ageGroup = age;
    c.capacity = cap;
    return c;
}

} // namespace

// The first tests check plain functions. The others drive the view models and then compare both
// the requests sent and the rows left in the store, so a save that only looks right on screen
// fails.
class TestManageClasses : public QObject {
    Q_OBJECT

private slots:
    void classColours_data() {
        QTest::addColumn<QString>("stored"); // "-" for none
        QTest::addColumn<QRgb>("drawn");
        // Six hex digits are drawn fully opaque: "#F4A259" becomes 0xFFF4A259.
        QTest::newRow("hex") << "#F4A259" << QRgb(0xFFF4A259);
        QTest::newRow("without #") << "5B8E7D" << QRgb(0xFF5B8E7D);
        // A missing colour and an unreadable one end in the same fallback colour.
        QTest::newRow("none") << "-" << QRgb(0xFF9DC49C);
        QTest::newRow("not a number") << "teal" << QRgb(0xFF9DC49C);
    }
    void classColours() {
        QFETCH(QString, stored);
        QFETCH(QRgb, drawn);
        QCOMPARE(classTileColour(stored == "-" ? std::nullopt : std::optional<QString>(stored)).rgba(), drawn);
    }

    void classRows() {
        // A capacity of 0 is a value that was set, so it shows as "Cap: 0"; only an unset capacity
        // gives an empty text.
        const ClassTileRow full = classTileRowOf(classNamed("sunflowers", "#FF6B6B", 1, "3-4 years", 0));
        QCOMPARE(full.initial, QStringLiteral("S"));
        QVERIFY(full.childrenText.contains(QLatin1String("1")));
        QCOMPARE(full.ageGroup, QStringLiteral("3-4 years"));
        QCOMPARE(full.capacityText, QStringLiteral("Cap: 0"));
        const ClassTileRow bare = classTileRowOf(classNamed("Lions", std::nullopt, 0));
        QVERIFY(bare.childrenText.contains(QLatin1String("0")));
        QCOMPARE(bare.ageGroup, QString());
        QCOMPARE(bare.capacityText, QString());
        // The question tells what the removal does: the class leaves the lists, nothing is erased.
        QCOMPARE(deleteClassText(0), QStringLiteral("This class will be removed from the class lists. Its records are kept."));
        // With children enrolled the text gives their number and says that they keep their class.
        QVERIFY(deleteClassText(3).contains(QLatin1String("has 3 child(ren) enrolled")));
        QVERIFY(deleteClassText(3).contains(QLatin1String("stay assigned to it")));
    }

    void capacities_data() {
        QTest::addColumn<QString>("text");
        // Stands for an empty result, since the column holds plain numbers; no row may therefore
        // expect a real -1.
        QTest::addColumn<qint64>("value"); // -1: none
        QTest::newRow("number") << " 20 " << qint64(20);
        QTest::newRow("blank") << "  " << qint64(-1);
        QTest::newRow("not a number") << "ten" << qint64(-1);
        // Zero must stay apart from "none", which a plain truth test on the number would mix up.
        QTest::newRow("zero") << "0" << qint64(0);
    }
    void capacities() {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        const auto got = capacityOf(text);
        QCOMPARE(got.value_or(-1), value);
    }

    void listsAndDeactivates() {
        Admin a;
        auto vm = makeViewModel<ManageClassesViewModel>(*a.f.container);
        QVERIFY(waitUntil([&] { return vm->state()->hasData() && vm->classes()->rowCount() == 2; }));
        QVERIFY(vm->hasSchool());
        // The first load has made its own requests; they are dropped so that only the removal is
        // counted.
        a.f.server.clearRequests();
        await(vm->deactivateNow(kButterflies));
        const auto patches = a.calls(QStringLiteral("/rest/v1/classes"), "PATCH");
        QCOMPARE(patches.size(), 1);
        // The changed row is asked back: a change that reached no row is never shown as made.
        QCOMPARE(QUrl::fromPercentEncoding(patches[0].query.toUtf8()), "select=id&id=eq." + kButterflies);
        // Both sides are parsed, so spacing does not matter, while a further changed field would
        // fail the comparison.
        QCOMPARE(json::parse(patches[0].body.toStdString()), json::parse(R"({"is_active":false})"));
        // The row stays; its children keep their class.
        QCOMPARE(a.count("SELECT id FROM classes WHERE id = ? AND is_active = 0", {kButterflies}), 1);
        QVERIFY(a.count("SELECT id FROM children WHERE class_id = ?", {kButterflies}) > 0);
        // The list must drop from two classes to one by itself, without the test asking for a
        // reload.
        QVERIFY(waitUntil([&] { return vm->classes()->rowCount() == 1; }));

        // From here the update is answered with 503, and the failed removal must reach the user as
        // exactly one message.
        a.f.server.injectFault("PATCH", "/rest/v1/classes", Fault{503, R"({"message":"down"})"});
        QSignalSpy messages(vm.get(), &ViewModel::message);
        await(vm->deactivateNow(QString::fromLatin1(StandinServer::kDemoSecondClassId)));
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0][0].toString().startsWith(QStringLiteral("Error: ")));
    }

    void createsAClassWithItsSections() {
        Admin a;
        ClassFormViewModel vm;
        // No class id means a new class.
        vm.start(kSchool, std::nullopt);
        vm.attachTo(*a.f.container);
        // A new class has no stored sections to wait for, so the form is ready as soon as it is
        // attached.
        QVERIFY(vm.configLoaded());
        vm.setProperty("name", QStringLiteral("  Sunflowers "));
        // Only blanks count as no age group; the check below accepts both a null and a left-out
        // field.
        vm.setProperty("ageGroup", QStringLiteral("   "));
        vm.setProperty("capacity", QStringLiteral("18"));
        vm.setSection(QStringLiteral("trackSleep"), true);
        vm.setSection(QStringLiteral("trackMilk"), true);
        QSignalSpy saved(&vm, &ClassFormViewModel::saved);
        await(vm.saveNow());
        QCOMPARE(saved.size(), 1);
        const auto inserts = a.calls(QStringLiteral("/rest/v1/classes"), "POST");
        QCOMPARE(inserts.size(), 1);
        const json row = json::parse(inserts[0].body.toStdString());
        QCOMPARE(row["name"], json("Sunflowers"));
        // The test never picks a colour, so this is the form's default.
        QCOMPARE(row["color"], json("#FF6B6B"));
        QVERIFY(row["age_group"].is_null() || !row.contains("age_group"));
        QCOMPARE(row["capacity"], json(18));
        const QString classId = vm.classId();
        QVERIFY(!classId.isEmpty());
        // After the insert the form edits the class it has just made, so a further save would
        // update it.
        QVERIFY(vm.editing());
        // Then the sections, under the new class's id.
        const auto configs = a.calls(QStringLiteral("/rest/v1/class_daily_log_config"), "POST");
        QCOMPARE(configs.size(), 1);
        const json config = json::parse(configs[0].body.toStdString());
        // The sections can only be written after the class, because they need the id that its
        // insert yields.
        QCOMPARE(config["class_id"], json(classId.toStdString()));
        QCOMPARE(config["school_id"], json(kSchool.toStdString()));
        // The daily log of the class offers naps and milk.
        const ClassLogConfig read = await(a.f.container->future(classLogConfigProvider(classId)));
        // Read back through the provider, which shows that the stored sections are readable and
        // not just sent. A section that was never switched on stays off.
        QVERIFY(read.trackSleep);
        QVERIFY(read.trackMilk);
        QVERIFY(!read.trackNappy);
    }

    void aRetryAfterAFailedSectionWriteMakesNoSecondClass() {
        Admin a;
        ClassFormViewModel vm;
        vm.start(kSchool, std::nullopt);
        vm.attachTo(*a.f.container);
        vm.setProperty("name", QStringLiteral("Dolphins"));
        // Only the write of the sections fails; the class insert before it goes through, which
        // leaves the save half done.
        a.f.server.injectFault("POST", "/rest/v1/class_daily_log_config",
                               Fault{503, R"({"message":"down"})", false, 0, false, 1});
        QSignalSpy saved(&vm, &ClassFormViewModel::saved);
        QSignalSpy messages(&vm, &ViewModel::message);
        await(vm.saveNow());
        // The half-done save must not report success, yet the form already holds the new class's
        // id. That is what lets the retry update instead of insert.
        QCOMPARE(saved.size(), 0);
        QCOMPARE(messages.size(), 1);
        QVERIFY(vm.editing());
        await(vm.saveNow());
        QCOMPARE(saved.size(), 1);
        QCOMPARE(a.count("SELECT id FROM classes WHERE name = 'Dolphins'"), 1);
        QCOMPARE(a.count("SELECT c.id FROM class_daily_log_config c JOIN classes k ON k.id = c.class_id WHERE k.name = 'Dolphins'"), 1);
        // Over both saves there is one insert, from the first, and one update, from the retry.
        QCOMPARE(a.calls(QStringLiteral("/rest/v1/classes"), "POST").size(), 1);
        QCOMPARE(a.calls(QStringLiteral("/rest/v1/classes"), "PATCH").size(), 1);
    }

    void anEditBeforeItsSectionsArrivedWritesOnlyTheClass() {
        Admin a;
        // Keeps the stored sections from arriving, so the form is saved while it does not know
        // them.
        a.f.server.injectFault("GET", "/rest/v1/class_daily_log_config", Fault{0, {}, false, 0, false, -1, {}, {}, true});
        ClassFormViewModel vm;
        vm.setProperty("schoolId", kSchool);
        vm.setClassId(kButterflies);
        // The list the sheet was opened from.
        await(a.f.container->future(schoolClassesProvider));
        // Attached after the class list has loaded, so the name is filled in at once and can be
        // checked without waiting.
        vm.attachTo(*a.f.container);
        QCOMPARE(vm.property("name").toString(), QStringLiteral("Butterflies"));
        QVERIFY(!vm.configLoaded());
        // An emptied field clears the capacity of the class.
        vm.setProperty("capacity", QString());
        QSignalSpy saved(&vm, &ClassFormViewModel::saved);
        await(vm.saveNow());
        QCOMPARE(saved.size(), 1);
        const auto patches = a.calls(QStringLiteral("/rest/v1/classes"), "PATCH");
        QCOMPARE(patches.size(), 1);
        QVERIFY(json::parse(patches[0].body.toStdString())["capacity"].is_null());
        // Writing the sections now would replace the stored ones with the form's unloaded state,
        // so nothing may be sent for them.
        QVERIFY(a.calls(QStringLiteral("/rest/v1/class_daily_log_config"), "POST").isEmpty());
        a.f.server.clearFaults();
    }

    void aBlankNameIsRefused() {
        Admin a;
        ClassFormViewModel vm;
        vm.start(kSchool, std::nullopt);
        vm.attachTo(*a.f.container);
        // Blanks alone count as no name, as names are trimmed before saving.
        vm.setProperty("name", QStringLiteral("   "));
        await(vm.saveNow());
        QCOMPARE(vm.nameError(), QStringLiteral("Required"));
        // The refusal comes before any request, so no class is inserted.
        QVERIFY(a.calls(QStringLiteral("/rest/v1/classes"), "POST").isEmpty());
    }
};

// Supplies main() with an application object and its event loop, which the awaited requests need.
QTEST_MAIN(TestManageClasses)
#include "tst_manage_classes.moc"
