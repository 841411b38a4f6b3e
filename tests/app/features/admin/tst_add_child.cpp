// Add child and the link-to-family sheet against the stand-in, signed in as
// the demo headmaster: the class the route asks for (only one of the
// school's), the order of the checks, the row stored, the link to an
// existing or a new family, and retries that leave exactly one child and one
// family behind.
#include "../auth/auth_fixture.h"

#include "features/admin/add_child_view_model.h"
#include "features/auth/auth_providers.h"
#include "features/billing/billing_providers.h"
#include "widgets/sheet_request.h"

#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace ::testing;
using json = nlohmann::ordered_json;
using kestrin::standin::Fault;

namespace {

// Exercises the add-child flow at two levels. Tables of cases check the pure functions that
// preselect a class, check a form and build the record to store, with no server involved. The
// other tests sign in through Admin, attach a view model to its container, wait until the classes
// or families have loaded, and then submit. They judge the result by signals, by the requests
// recorded and by the rows in the store. The screen and the link sheet share no object here: the
// sheet gets the child's id and name from linkRequested, and its outcome returns through a
// SheetRequest.
const QString kSchool = QString::fromLatin1(StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(StandinServer::kDemoClassId);
const QString kObrien = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f2");

// Holds the fixture and signs in within the constructor, so a test can attach view models to the
// container straight away. Both helpers look at the server side: calls() at what was sent, rows()
// at what was kept.
struct Admin {
    AuthFixture f;
    explicit Admin(const QString &who = kHeadmaster) {
        await(f.container->notifier(authNotifierProvider).signInWithEmail(who, f.server.demoPassword()));
        // Forgets the requests made by signing in, so the counts in a test cover only what the
        // test itself set off.
        f.server.clearRequests();
    }
    // Compares path and method for equality, so a count of POSTs to children takes in neither the
    // GETs on that path nor a longer path beginning the same way.
    QList<kestrin::standin::RecordedRequest> calls(const QString &path, const QByteArray &method) const {
        QList<kestrin::standin::RecordedRequest> out;
        for (const auto &r : f.requests(path))
            if (r.path == path && r.method == method)
                out << r;
        return out;
    }
    // Reads the store directly instead of through the HTTP interface, so the check does not depend
    // on the code under test and adds nothing to the recorded requests. The args fill the question
    // marks in order.
    QList<json> rows(const QString &sql, const QVariantList &args = {}) {
        QList<json> out;
        for (const json &r : f.server.store().query(sql, args))
            out << r;
        return out;
    }
};

// Passes the checks as it stands, so a case needs to spoil only the value it is about. The stray
// spaces are on purpose: payload() expects "  Ayanda " to become "Ayanda" and the all-blank
// medical notes to become no value.
ChildEditForm validForm() {
    ChildEditForm f;
    f.firstName = QStringLiteral("  Ayanda ");
    f.lastName = QStringLiteral("Mokoena  ");
    f.dateOfBirth = QDate(2022, 3, 4);
    f.gender = QStringLiteral("Female");
    f.classId = QString::fromLatin1(StandinServer::kDemoClassId);
    f.medicalNotes = QStringLiteral("   ");
    f.dietaryNotes = QStringLiteral(" No nuts ");
    return f;
}

SchoolClass classWithId(const QString &id) {
    SchoolClass c;
    c.id = id;
    c.name = id;
    return c;
}

// Enters what submitting needs, including a class. The spaces around the first name let a test
// tell the typed text, " Ayanda ", from the trimmed name that is sent and stored.
void fill(AddChildViewModel &vm) {
    vm.setFirstName(QStringLiteral(" Ayanda "));
    vm.setLastName(QStringLiteral("Mokoena"));
    vm.setDateOfBirth(QDate(2022, 3, 4));
    vm.setGender(QStringLiteral("Male"));
    vm.setClassId(kButterflies);
}

} // namespace

class TestAddChild : public QObject {
    Q_OBJECT

private slots:
    void preselection_data() {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<bool>("loaded");
        // An empty string here means that no class is selected, because the test turns a missing
        // result into an empty string before comparing.
        QTest::addColumn<QString>("selected");
        QTest::newRow("one of the school's") << "a" << true << "a";
        QTest::newRow("another school's or made up") << "zz" << true << "";
        QTest::newRow("classes not loaded") << "a" << false << "";
        QTest::newRow("none asked") << "" << true << "";
    }
    void preselection() {
        QFETCH(QString, requested);
        QFETCH(bool, loaded);
        QFETCH(QString, selected);
        // No value means the classes have not loaded, which is a different state from a loaded
        // list. Even "a", which the loaded list would contain, must not be selected then.
        const std::optional<QList<SchoolClass>> classes =
            loaded ? std::optional<QList<SchoolClass>>({classWithId("a"), classWithId("b")}) : std::nullopt;
        QCOMPARE(preselectedClass(requested, classes).value_or(QString()), selected);
    }

    void checks_data() {
        // Names the parts of the valid form to spoil. The test looks for substrings, so
        // "gender+dob" clears both the gender and the date, and an empty string leaves the form
        // valid.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("listShown");
        QTest::addColumn<QString>("fieldErrors"); // first|last|gender|class
        QTest::addColumn<QString>("snack");
        QTest::newRow("valid") << "" << true << "|||" << "";
        QTest::newRow("blank first name") << "first" << true << "Required|||" << "";
        // Field errors come before the date message: with both missing, only the gender is marked
        // and the snack stays empty. The date is asked for once the fields pass, as the next case
        // shows.
        QTest::newRow("no gender, no date") << "gender+dob" << true << "||Required|" << "";
        QTest::newRow("no date") << "dob" << true << "|||" << "Please select date of birth";
        QTest::newRow("no class in the list") << "class" << true << "|||Please select a class" << "";
        // When the list is not shown, the missing class is reported in the snack instead of at the
        // class field. The text is the same and only its place changes.
        QTest::newRow("no class, list failed") << "class" << false << "|||" << "Please select a class";
        // The snack carries one message at a time, and the date is checked before the class.
        QTest::newRow("no date before no class") << "dob+class" << false << "|||" << "Please select date of birth";
    }
    void checks() {
        QFETCH(QString, change);
        QFETCH(bool, listShown);
        QFETCH(QString, fieldErrors);
        QFETCH(QString, snack);
        ChildEditForm form = validForm();
        if (change.contains("first"))
            form.firstName = QStringLiteral("   ");
        if (change.contains("gender"))
            form.gender.reset();
        if (change.contains("dob"))
            form.dateOfBirth = QDate();
        if (change.contains("class"))
            form.classId.reset();
        const AddChildCheck check = checkAddChild(form, listShown);
        // Four texts joined by three bars give "|||" when no field has an error. A missing gender
        // gives "||Required|", since gender is third in the order.
        const QString got = QStringList{check.errors.firstName, check.errors.lastName, check.errors.gender,
                                        check.errors.classId}.join('|');
        QCOMPARE(got, fieldErrors);
        QCOMPARE(check.snack, snack);
        // The check may pass only when both kinds of complaint are absent, so a lone snack message
        // must also stop the save.
        QCOMPARE(check.ok(), fieldErrors == "|||" && snack.isEmpty());
    }

    void payload_data() {
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("stored");
        QTest::newRow("female") << "Female" << "female";
        QTest::newRow("male") << "Male" << "male";
    }
    void payload() {
        QFETCH(QString, gender);
        QFETCH(QString, stored);
        ChildEditForm form = validForm();
        form.gender = gender;
        const NewChild c = newChildOf(form, kSchool);
        QCOMPARE(c.schoolId, kSchool);
        QCOMPARE(c.firstName, QStringLiteral("Ayanda"));
        QCOMPARE(c.lastName, QStringLiteral("Mokoena"));
        QCOMPARE(c.gender, std::optional<QString>(stored));
        // Blank notes become no value instead of an empty string, while " No nuts " is trimmed and
        // kept.
        QCOMPARE(c.medicalNotes, std::nullopt);
        QCOMPARE(c.dietaryNotes, std::optional<QString>(QStringLiteral("No nuts")));
        QCOMPARE(c.classId, form.classId);
        // The year is written without padding, so 812 stays three digits, while month and day are
        // filled to two: 3 becomes 03 and 4 becomes 04.
        QCOMPARE(dobFieldText(QDate(812, 3, 4)), QStringLiteral("812-03-04"));
        QCOMPARE(childAddedText("Ann Lee", true), QStringLiteral("Ann Lee added and linked to family"));
        QCOMPARE(childAddedText("Ann Lee", false), QStringLiteral("Ann Lee added successfully"));
    }

    void theRoutesClassIsPreselectedOnlyWhenItIsTheSchools() {
        Admin a;
        AddChildViewModel mine;
        // The route's class is set before attaching, so the view model already knows it when the
        // classes arrive and the choice can be made.
        mine.setRequestedClassId(kButterflies);
        mine.attachTo(*a.f.container);
        QVERIFY(waitUntil([&] { return mine.classesLoaded(); }));
        QCOMPARE(mine.classId(), kButterflies);
        QCOMPARE(mine.classChoices()->count(), 2);

        AddChildViewModel other;
        other.setRequestedClassId(QStringLiteral("5c4f2a10-0000-4000-8000-0000000000ee"));
        other.attachTo(*a.f.container);
        QVERIFY(waitUntil([&] { return other.classesLoaded(); }));
        QCOMPARE(other.classId(), QString());
        QSignalSpy messages(&other, &ViewModel::message);
        fill(other);
        // fill() has just chosen a class, so it is cleared again. That leaves the class as the one
        // thing missing, and the error and the absent POST can have no other cause.
        other.setClassId(QString());
        await(other.submitNow());
        QCOMPARE(other.classError(), QStringLiteral("Please select a class"));
        QVERIFY(a.calls(QStringLiteral("/rest/v1/children"), "POST").isEmpty());
    }

    // Add a child, fail the link to a new family once, retry: one child, one
    // family, linked.
    void addsAChildAndLinksItToANewFamilyAfterAFailure() {
        Admin a;
        AddChildViewModel vm;
        vm.attachTo(*a.f.container);
        QVERIFY(waitUntil([&] { return vm.classesLoaded(); }));
        fill(vm);
        vm.setMedicalNotes(QStringLiteral("  "));
        vm.setPhotoConsent(true);
        // The spies must exist before submitNow(), because a QSignalSpy records only what is
        // emitted after its construction.
        QSignalSpy link(&vm, &AddChildViewModel::linkRequested);
        QSignalSpy messages(&vm, &ViewModel::message);
        QSignalSpy finished(&vm, &AddChildViewModel::finished);
        await(vm.submitNow());
        QCOMPARE(link.size(), 1);
        // The save has finished, yet the view model still counts as submitting because the link
        // step is open. This state makes the second press below do nothing, and it ends only when
        // the sheet reports back.
        QVERIFY(vm.submitting());
        const QString childId = link[0][0].toString();
        QCOMPARE(link[0][1].toString(), QStringLiteral("Ayanda Mokoena"));
        const auto posts = a.calls(QStringLiteral("/rest/v1/children"), "POST");
        QCOMPARE(posts.size(), 1);
        const json row = json::parse(posts[0].body.toStdString());
        QCOMPARE(row["first_name"], json("Ayanda"));
        QCOMPARE(row["gender"], json("male"));
        QCOMPARE(row["class_id"], json(kButterflies.toStdString()));
        QCOMPARE(row["date_of_birth"], json("2022-03-04"));
        QCOMPARE(row["photo_consent"], json(true));
        // The row is const, and operator[] on a const json needs the key to be there. The blank
        // notes are therefore expected as an explicit null in the body, not as a missing key.
        QVERIFY(row["medical_notes"].is_null());
        // A press while the save runs does nothing.
        await(vm.submitNow());
        QCOMPARE(a.calls(QStringLiteral("/rest/v1/children"), "POST").size(), 1);

        LinkFamilyViewModel sheet;
        sheet.setProperty("childId", childId);
        sheet.setProperty("childName", link[0][1]);
        sheet.attachTo(*a.f.container);
        QVERIFY(sheet.introText().contains(QLatin1String("Ayanda Mokoena")));
        sheet.setCreateMode(true);
        // A blank name does nothing.
        sheet.setFamilyName(QStringLiteral("   "));
        await(sheet.createAndLinkNow());
        QVERIFY(a.calls(QStringLiteral("/rest/v1/families"), "POST").isEmpty());

        sheet.setFamilyName(QStringLiteral(" Mokoena Family "));
        // Only the PATCH fails, and only once. The POST that creates the family succeeds first, so
        // this attempt leaves a stored family with no child linked to it, which is the state the
        // retry must continue from.
        a.f.server.injectFault("PATCH", "/rest/v1/children", Fault{503, R"({"message":"down"})", false, 0, false, 1});
        QSignalSpy sheetMessages(&sheet, &ViewModel::message);
        QSignalSpy linked(&sheet, &LinkFamilyViewModel::linked);
        await(sheet.createAndLinkNow());
        QCOMPARE(linked.size(), 0);
        QCOMPARE(sheetMessages.size(), 1);
        QVERIFY(sheetMessages[0][0].toString().startsWith(QStringLiteral("Error: ")));
        QVERIFY(!sheet.busy());
        QVERIFY(sheet.createMode());
        // The sheet remembers the family it has already created. The retry therefore skips the
        // POST and repeats only the PATCH: two attempts, one family. Without the remembered id, a
        // second "Mokoena Family" would be stored.
        QVERIFY(sheet.createdFamilyId());
        await(sheet.createAndLinkNow());
        QCOMPARE(linked.size(), 1);

        QCOMPARE(a.calls(QStringLiteral("/rest/v1/families"), "POST").size(), 1);
        QCOMPARE(a.rows("SELECT id FROM children WHERE first_name = 'Ayanda'").size(), 1);
        const auto families = a.rows("SELECT id, school_id FROM families WHERE display_name = 'Mokoena Family'");
        QCOMPARE(families.size(), 1);
        QCOMPARE(families[0]["school_id"], json(kSchool.toStdString()));
        const auto linkedChild = a.rows("SELECT family_id FROM children WHERE id = ?", {childId});
        QCOMPARE(linkedChild[0]["family_id"], families[0]["id"]);

        // The sheet closes with true: the screen tells it and closes.
        SheetRequest request;
        // Gives the view model the request whose result it waits for. The sheet was driven
        // separately above, so finish(true) stands in for its closing, and finished is waited for
        // because it need not be emitted within that call.
        vm.linkSheetOpened(&request);
        request.finish(true);
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        QCOMPARE(messages.last()[0].toString(), QStringLiteral("Ayanda Mokoena added and linked to family"));
        QVERIFY(!vm.submitting());
    }

    void linksToAnExistingFamily() {
        Admin a;
        LinkFamilyViewModel sheet;
        sheet.setProperty("childId", QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1"));
        sheet.attachTo(*a.f.container);
        // canLink() is checked after the families have loaded, so its being false is due to the
        // missing choice and not to an empty list.
        QVERIFY(waitUntil([&] { return sheet.families()->hasData(); }));
        QVERIFY(sheet.familyChoices()->count() >= 2);
        QVERIFY(!sheet.canLink());
        QSignalSpy linked(&sheet, &LinkFamilyViewModel::linked);
        await(sheet.linkToExistingNow()); // nothing chosen: nothing sent
        QVERIFY(a.calls(QStringLiteral("/rest/v1/children"), "PATCH").isEmpty());
        sheet.setSelectedFamily(kObrien);
        QVERIFY(sheet.canLink());
        // Typing a name in create mode and going back keeps both.
        sheet.setCreateMode(true);
        sheet.setFamilyName(QStringLiteral("New"));
        sheet.setCreateMode(false);
        QCOMPARE(sheet.familyName(), QStringLiteral("New"));
        QCOMPARE(sheet.selectedFamily(), kObrien);
        await(sheet.linkToExistingNow());
        QCOMPARE(linked.size(), 1);
        const auto patches = a.calls(QStringLiteral("/rest/v1/children"), "PATCH");
        QCOMPARE(patches.size(), 1);
        // Compares the whole body, so linking may send family_id and nothing else. An extra key
        // would fail here, and in a PATCH it could overwrite another column of the child.
        QCOMPARE(json::parse(patches[0].body.toStdString()), json({{"family_id", kObrien.toStdString()}}));
        QVERIFY(a.calls(QStringLiteral("/rest/v1/families"), "POST").isEmpty());
    }

    void skippingStillTellsTheChildWasAdded() {
        Admin a;
        AddChildViewModel vm;
        vm.attachTo(*a.f.container);
        QVERIFY(waitUntil([&] { return vm.classesLoaded(); }));
        fill(vm);
        QSignalSpy messages(&vm, &ViewModel::message);
        QSignalSpy finished(&vm, &AddChildViewModel::finished);
        await(vm.submitNow());
        QVERIFY(!vm.createdChildId().isEmpty());
        auto request = std::make_unique<SheetRequest>();
        vm.linkSheetOpened(request.get());
        // Dismissing gives no true result, unlike finish(true). The screen still closes, but its
        // message leaves out the family: "added successfully" instead of "added and linked to
        // family".
        request->dismiss();
        QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        QCOMPARE(messages.last()[0].toString(), QStringLiteral("Ayanda Mokoena added successfully"));
    }

    void aFailedCreateKeepsTheFormAndAUserWithoutASchoolStoresNothing() {
        {
            Admin a;
            AddChildViewModel vm;
            vm.attachTo(*a.f.container);
            QVERIFY(waitUntil([&] { return vm.classesLoaded(); }));
            fill(vm);
            // The fault is used up by the first submit, so the second one reaches the store with
            // the same form and no value entered again.
            a.f.server.injectFault("POST", "/rest/v1/children", Fault{503, R"({"message":"down"})", false, 0, false, 1});
            QSignalSpy messages(&vm, &ViewModel::message);
            QSignalSpy link(&vm, &AddChildViewModel::linkRequested);
            await(vm.submitNow());
            QCOMPARE(link.size(), 0);
            QCOMPARE(messages.size(), 1);
            QVERIFY(messages[0][0].toString().startsWith(QStringLiteral("Error: ")));
            QVERIFY(!vm.submitting());
            // The form keeps the text exactly as typed, spaces included. Trimming happens on the
            // record that is sent, not on the field.
            QCOMPARE(vm.firstName(), QStringLiteral(" Ayanda "));
            await(vm.submitNow());
            QCOMPARE(link.size(), 1);
            QCOMPARE(a.rows("SELECT id FROM children WHERE first_name = 'Ayanda'").size(), 1);
        }
        {
            // Begins a separate sign-in, after the first block's Admin and view model have been
            // destroyed at its closing brace.
            Admin a(kWaiting);
            AddChildViewModel vm;
            vm.attachTo(*a.f.container);
            fill(vm);
            // A user without a school role: nothing is sent and nothing is said.
            QVERIFY(waitUntil([&] { return vm.classesLoaded(); }));
            // Chooses the class once more after loading, so the form is complete at the moment of
            // submitting and a missing class cannot be the reason that nothing is sent.
            vm.setClassId(kButterflies);
            QSignalSpy messages(&vm, &ViewModel::message);
            await(vm.submitNow());
            QVERIFY(!vm.submitting());
            QCOMPARE(messages.size(), 0);
            QVERIFY(a.calls(QStringLiteral("/rest/v1/children"), "POST").isEmpty());
        }
    }
};

QTEST_MAIN(TestAddChild)
#include "tst_add_child.moc"
