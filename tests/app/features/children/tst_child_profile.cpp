// The child profile and its edit sheet: who may edit, the alert banner and
// labels, the edit form's rules and update, the date picker's range, and the
// view models over the stand-in (the headmaster edits and reloads, the
// teacher is refused).
#include "../auth/auth_fixture.h"

#include "features/children/child_edit_view_model.h"
#include "features/children/child_profile_view_model.h"
#include "features/classes/class_providers.h"
#include "support/clock.h"
#include "test_waits.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using ::testing::AuthFixture;
using standin::Fault;

namespace {

const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kLions = QString::fromLatin1(standin::StandinServer::kDemoSecondClassId);
// The tests compare against this child's demo row without setting it up: class Butterflies, born
// 2023-02-14, gender female, photo consent granted. Changing that row in the demo data breaks
// them.
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

// The allergen doubles as the id, so ids are unique only while a child's allergens differ.
ChildAllergy allergy(const QString &allergen, AllergenSeverity severity) {
    ChildAllergy a;
    a.id = allergen;
    a.allergen = allergen;
    a.severity = severity;
    return a;
}

// The tables hold severities as text, so their rows pass through allergenSeverityFromString as
// well as the function under test.
AllergenSeverity severityOf(const QString &s) { return allergenSeverityFromString(s); }

// A form that passes validation; each case spoils or changes only the fields it is about. The
// gender is in its display form, "Female", so that the lower-casing in the update shows. The photo
// consent keeps its default, which the expected updates give as false.
ChildEditForm validForm() {
    ChildEditForm f;
    f.firstName = QStringLiteral("Amahle");
    f.lastName = QStringLiteral("Dlamini");
    f.dateOfBirth = QDate(2021, 3, 5);
    f.gender = QStringLiteral("Female");
    f.classId = QStringLiteral("c1");
    f.medicalNotes = QStringLiteral("Asthma pump in bag");
    f.dietaryNotes = QStringLiteral("No pork");
    return f;
}

// Loads the profile of a child and waits for it.
std::unique_ptr<ChildProfileViewModel> profileOf(AuthFixture &f, const QString &childId) {
    auto vm = makeViewModel<ChildProfileViewModel>(*f.container);
    vm->setChildId(childId);
    // An error ends the wait too, so a failing load returns without using up the patience. A
    // timeout only warns and still returns the view model; its state tells the caller how the load
    // ended.
    if (!QTest::qWaitFor([&] { return vm->state()->hasData() || vm->state()->hasError(); }, kestrin::test::kPatienceMs))
        qWarning("the child did not load");
    return vm;
}

// Returns the bodies of all updates since the fixture was made, in recorded order. Loading
// children uses the same path with GET, hence the filter on the method.
QList<Json> patchesOfChildren(AuthFixture &f) {
    QList<Json> out;
    for (const auto &r : f.requests("/rest/v1/children"))
        if (r.method == "PATCH")
            out << Json::parse(r.body.toStdString());
    return out;
}

} // namespace

// The cases share no members and no set-up function, so each one can run alone and in any order.
class TestChildProfile : public QObject {
    Q_OBJECT

private slots:
    // Roles travel as int so that the two negative markers fit in the same column; this works
    // while no KestrinRole value is negative.
    void canEditByRole_data() {
        QTest::addColumn<int>("role"); // -1: no role; -2: no user
        QTest::addColumn<bool>("canEdit");
        QTest::newRow("super admin") << int(KestrinRole::SuperAdmin) << true;
        QTest::newRow("admin") << int(KestrinRole::Admin) << true;
        QTest::newRow("headmaster") << int(KestrinRole::Headmaster) << true;
        QTest::newRow("teacher") << int(KestrinRole::Teacher) << false;
        QTest::newRow("relief teacher") << int(KestrinRole::TempTeacher) << false;
        QTest::newRow("parent") << int(KestrinRole::Parent) << false;
        QTest::newRow("no role") << -1 << false;
        QTest::newRow("no user") << -2 << false;
    }
    void canEditByRole() {
        QFETCH(int, role);
        QFETCH(bool, canEdit);
        MaybeUser user;
        // -2 leaves the optional user empty, -1 makes a user with an empty role list, and 0 or
        // more adds exactly one role. Both kinds of absence must refuse editing.
        if (role != -2) {
            user = AppUser{};
            if (role >= 0)
                user->roles << UserSchoolRole{"r", "s", "School", KestrinRole(role), std::nullopt};
        }
        QCOMPARE(canEditChild(user), canEdit);
    }

    void alertBanner_data() {
        QTest::addColumn<QStringList>("allergies"); // "allergen:severity"
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("alert");
        QTest::newRow("anaphylactic then severe, in stored order")
            << QStringList{"Peanuts:anaphylactic", "Eggs:severe"} << "Peanuts (ANAPHYLACTIC), Eggs (Severe)" << true;
        QTest::newRow("mild and moderate only: no alert")
            << QStringList{"Dust:mild", "Grass:moderate"} << "" << false;
        QTest::newRow("mixed: only the alerting ones")
            << QStringList{"Dust:mild", "Bees:severe", "Milk:moderate"} << "Bees (Severe)" << true;
        QTest::newRow("none") << QStringList{} << "" << false;
    }
    void alertBanner() {
        QFETCH(QStringList, allergies);
        QFETCH(QString, text);
        QFETCH(bool, alert);
        Child c;
        // "Bees:severe" splits into section 0, "Bees", and everything from section 1 on, "severe".
        // An allergen with a colon in its name would be cut at that colon.
        for (const QString &a : allergies)
            c.allergies << allergy(a.section(':', 0, 0), severityOf(a.section(':', 1)));
        // The banner's text and the child's flag come from separate functions; checking both per
        // row keeps them in step, so that no empty banner is shown and no alert goes without its
        // text.
        QCOMPARE(allergyAlertText(c.allergies), text);
        QCOMPARE(c.hasAllergyAlert(), alert);
    }

    void severityLabels_data() {
        QTest::addColumn<QString>("severity");
        QTest::addColumn<QString>("label");
        // QRgb is 0xAARRGGBB, so the leading FF demands full opacity. Severe and anaphylactic
        // share one colour, which leaves the label as the only difference between them.
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("mild") << "mild" << "Mild" << QRgb(0xFFF5C430);
        QTest::newRow("moderate") << "moderate" << "Moderate" << QRgb(0xFFE8B89A);
        QTest::newRow("severe") << "severe" << "Severe" << QRgb(0xFFE79A9A);
        QTest::newRow("anaphylactic") << "anaphylactic" << "ANAPHYLACTIC" << QRgb(0xFFE79A9A);
    }
    void severityLabels() {
        QFETCH(QString, severity);
        QFETCH(QString, label);
        QFETCH(QRgb, colour);
        QCOMPARE(allergySeverityLabel(severityOf(severity)), label);
        QCOMPARE(allergySeverityColour(severityOf(severity)).rgba(), colour);
    }

    void capitalizeAndDates() {
        QCOMPARE(capitalizeFirst("male"), QStringLiteral("Male"));
        QCOMPARE(capitalizeFirst("non-binary"), QStringLiteral("Non-binary"));
        // Only the first letter changes and the rest stays as stored, so this is "MALE" and not
        // "Male".
        QCOMPARE(capitalizeFirst("mALE"), QStringLiteral("MALE"));
        // QString treats null and empty as equal, so either result passes here.
        QCOMPARE(capitalizeFirst(""), QString());
        QCOMPARE(profileDate(QDate(2021, 3, 5)), QStringLiteral("5 March 2021"));
        QCOMPARE(profileDate(QDate()), QString());
    }

    // The update: all eight keys, names trimmed, gender lower-cased, blank
    // notes as null, the date as yyyy-MM-dd.
    void updateMap_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as filled")
            << "" << R"({"first_name":"Amahle","last_name":"Dlamini","date_of_birth":"2021-03-05","gender":"female","class_id":"c1","photo_consent":false,"medical_notes":"Asthma pump in bag","dietary_notes":"No pork"})";
        QTest::newRow("spaces trimmed, blank notes null")
            << "spaces"
            << R"({"first_name":"Amahle","last_name":"Dlamini","date_of_birth":"2021-03-05","gender":"female","class_id":"c1","photo_consent":false,"medical_notes":null,"dietary_notes":"No pork"})";
        // An absent gender or class has to appear as an explicit null. A key left out of a PATCH
        // would leave the old value in its column.
        QTest::newRow("no gender, no class, consent")
            << "none"
            << R"({"first_name":"Amahle","last_name":"Dlamini","date_of_birth":"2021-03-05","gender":null,"class_id":null,"photo_consent":true,"medical_notes":null,"dietary_notes":null})";
        QTest::newRow("other stored gender saved again lower-cased")
            << "other"
            << R"({"first_name":"Amahle","last_name":"Dlamini","date_of_birth":"2021-03-05","gender":"non-binary","class_id":"c1","photo_consent":false,"medical_notes":"Asthma pump in bag","dietary_notes":"No pork"})";
    }
    void updateMap() {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        ChildEditForm f = validForm();
        // A note of three spaces counts as blank and becomes null, while " No pork  " only loses
        // its outer spaces. The tab before the last name shows that other white space is trimmed
        // too.
        if (change == "spaces") {
            f.firstName = "  Amahle ";
            f.lastName = "\tDlamini  ";
            f.medicalNotes = "   ";
            f.dietaryNotes = " No pork  ";
        } else if (change == "none") {
            f.gender.reset();
            f.classId.reset();
            f.photoConsent = true;
            f.medicalNotes.clear();
            f.dietaryNotes.clear();
        } else if (change == "other") {
            // The form carries "Non-binary" for a stored "non-binary". The update must turn it
            // back, or merely opening and saving the sheet would alter the column.
            f.gender = capitalizeFirst("non-binary");
        }
        // The whole dump is compared as text, so the order of the keys counts as well as their
        // values, and an extra or missing key fails.
        QCOMPARE(QString::fromStdString(childUpdate(f).toMap().dump()), expected);
    }

    void validation_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("classesLoaded");
        QTest::addColumn<QStringList>("errors"); // first, last, gender, class
        const QString req = QStringLiteral("Required"), cls = QStringLiteral("Please select a class");
        QTest::newRow("valid") << "" << true << QStringList{"", "", "", ""};
        QTest::newRow("names of spaces") << "blank names" << true << QStringList{req, req, "", ""};
        QTest::newRow("no gender") << "no gender" << true << QStringList{"", "", req, ""};
        QTest::newRow("no class, list loaded") << "no class" << true << QStringList{"", "", "", cls};
        // The same form as the row before, but without a list there is nothing to choose from, so
        // the missing class is no error. classListFailedSavesWithoutClass follows this rule
        // through the view model.
        QTest::newRow("no class, list not loaded") << "no class" << false << QStringList{"", "", "", ""};
    }
    void validation() {
        QFETCH(QString, change);
        QFETCH(bool, classesLoaded);
        QFETCH(QStringList, errors);
        ChildEditForm f = validForm();
        if (change == "blank names") {
            f.firstName = "   ";
            f.lastName = "";
        } else if (change == "no gender") {
            f.gender.reset();
        } else if (change == "no class") {
            f.classId.reset();
        }
        const ChildEditErrors e = validateChildEdit(f, classesLoaded);
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE((QStringList{e.firstName, e.lastName, e.gender, e.classId}), errors);
        // Ties ok() to the messages: it must be true exactly when all four are empty.
        QCOMPARE(e.ok(), errors == QStringList({"", "", "", ""}));
    }

    // The picker opens on the stored date, clamped into the last 3650 days.
    void birthDateRange_data() {
        QTest::addColumn<QDate>("stored");
        QTest::addColumn<QDate>("initial");
        // Has to match the moment in birthDateRange, because two rows spell out its date. Going
        // back 3650 days from 10 March 2026 gives 12 March 2016, not the 10th, since the leap days
        // of 2020 and 2024 fall in between.
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 30));
        QTest::newRow("inside") << QDate(2022, 5, 1) << QDate(2022, 5, 1);
        QTest::newRow("older than the range: the first day") << QDate(2010, 1, 1) << now.addDays(-3650).date();
        QTest::newRow("in the future: today") << QDate(2026, 4, 1) << QDate(2026, 3, 10);
        QTest::newRow("unknown: today") << QDate() << QDate(2026, 3, 10);
    }
    void birthDateRange() {
        QFETCH(QDate, stored);
        QFETCH(QDate, initial);
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 30));
        // The namespace is needed: inside this slot the plain name finds the slot itself, which
        // hides the free function.
        const BirthDateRange r = kestrin::birthDateRange(stored, now);
        QCOMPARE(r.last, QDate(2026, 3, 10));
        // 315360000 seconds are 3650 days of 86400 seconds. Seconds count elapsed time and addDays
        // counts calendar days, so a clock change can put them an hour apart; from 9:30 that hour
        // does not reach another date.
        QCOMPARE(r.first, now.addSecs(-315360000).date());
        QCOMPARE(r.initial, initial);
    }

    // A child's profile as loaded, with the editing right of the headmaster
    // and none for the teacher.
    void profileAgainstTheBackend_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("canEdit");
        QTest::newRow("headmaster") << ::testing::kHeadmaster << true;
        QTest::newRow("teacher") << ::testing::kTeacher << false;
    }
    void profileAgainstTheBackend() {
        QFETCH(QString, email);
        QFETCH(bool, canEdit);
        AuthFixture f;
        // Clears the child's existing allergies first, so that the count of three below is exact.
        f.server.store().exec("DELETE FROM child_allergies WHERE child_id = ?", {kAmahle});
        f.server.store().exec("INSERT INTO child_allergies (child_id, allergen, severity, action_required) VALUES "
                              "(?, 'Peanuts', 'anaphylactic', 'EpiPen'), (?, 'Eggs', 'severe', NULL), (?, 'Dust', 'mild', NULL)",
                              {kAmahle, kAmahle, kAmahle});
        f.server.store().exec("UPDATE children SET medical_notes = '', dietary_notes = 'Halal' WHERE id = ?", {kAmahle});
        f.signIn(email);
        auto vm = profileOf(f, kAmahle);
        // Checks the list model's consistency and reports breaches as test failures. It is
        // declared after the view model and so is destroyed before the model it watches.
        QAbstractItemModelTester tester(vm->allergies(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(vm->state()->hasData());
        // Waited for, because the right depends on the signed-in user's roles and not only on the
        // child that has just loaded.
        KESTRIN_TRY_COMPARE(vm->canEdit(), canEdit);
        QCOMPARE(vm->fullName(), QStringLiteral("Amahle Dlamini"));
        QCOMPARE(vm->genderText(), QStringLiteral("Female"));
        QCOMPARE(vm->dateOfBirthText(), QStringLiteral("14 February 2023"));
        QCOMPARE(vm->enrolledText(), QStringLiteral("15 January 2024"));
        QVERIFY(vm->hasAllergyAlert());
        // The count and the list include the mild Dust allergy, which the alert text below leaves
        // out.
        QCOMPARE(vm->allergyCount(), 3);
        QCOMPARE(vm->allergies()->rowCount(), 3);
        // The parts are looked for separately, so this case does not depend on the order in which
        // the backend returns the allergies.
        QVERIFY(vm->allergyAlertText().contains(QStringLiteral("Peanuts (ANAPHYLACTIC)")));
        QVERIFY(vm->allergyAlertText().contains(QStringLiteral("Eggs (Severe)")));
        QVERIFY(!vm->allergyAlertText().contains(QStringLiteral("Dust")));
        QCOMPARE(vm->photoConsentText(), QStringLiteral("Granted"));
        QCOMPARE(vm->medicalNotes(), QString()); // an empty note shows no card
        QCOMPARE(vm->dietaryNotes(), QStringLiteral("Halal"));
        QVERIFY(vm->hasClass());
        // The daily log's path names the class and the child travels beside it in the extra data,
        // whereas the incidents path names the child itself.
        QCOMPARE(vm->dailyLogLocation(), "/daily-log/" + kButterflies);
        QCOMPARE(vm->dailyLogExtra().value("childId").toString(), kAmahle);
        QCOMPARE(vm->incidentsLocation(), "/child/" + kAmahle + "/incidents");
    }

    void childWithoutClassOrGender() {
        AuthFixture f;
        f.server.store().exec("UPDATE children SET class_id = NULL, gender = NULL WHERE id = ?", {kAmahle});
        f.signIn(::testing::kHeadmaster);
        auto vm = profileOf(f, kAmahle);
        QVERIFY(!vm->hasClass());
        QCOMPARE(vm->genderText(), QString());
    }

    void failedLoadIsTheError() {
        AuthFixture f;
        f.signIn(::testing::kHeadmaster);
        // Injected after signing in but before profileOf, whose setChildId starts the read that
        // has to fail.
        f.server.injectFault("GET", "/rest/v1/children", Fault{.status = 500, .body = R"({"message":"boom"})"});
        auto vm = profileOf(f, kAmahle);
        QVERIFY(vm->state()->hasError());
        QVERIFY(!vm->state()->hasData());
    }

    // The headmaster edits the notes and moves the child: one update with the
    // eight columns, then the profile and the lists reload; the chosen tab
    // stays while the child reloads, and after a new photo too.
    void headmasterEdits() {
        AuthFixture f;
        f.signIn(::testing::kHeadmaster);
        auto profile = profileOf(f, kAmahle);
        // Chosen before both reloads, so that the later checks can tell a kept tab from a reset
        // one.
        profile->setCurrentTab(1);
        ProviderContainer &c = *f.container;
        // Both class lists are watched and loaded before the save, so the later count shows a list
        // already in use being refreshed, not a first load.
        Subscription butterflies = c.listen(classChildrenProvider(kButterflies), [](const auto *, const auto &) {});
        Subscription lions = c.listen(classChildrenProvider(kLions), [](const auto *, const auto &) {});
        KESTRIN_TRY_VERIFY(c.read(classChildrenProvider(kButterflies)).isData() &&
                           c.read(classChildrenProvider(kLions)).isData());
        const int before = c.read(classChildrenProvider(kButterflies)).value().size();

        auto edit = makeViewModel<ChildEditViewModel>(c);
        edit->setChildId(kAmahle);
        // Read without waiting: the profile has already loaded this child, and the form is filled
        // from it as soon as the id is set.
        QCOMPARE(edit->firstName(), QStringLiteral("Amahle"));
        QCOMPARE(edit->gender(), QStringLiteral("Female"));
        QCOMPARE(edit->genderShown(), QStringLiteral("Female"));
        KESTRIN_TRY_VERIFY(edit->classesLoaded());
        QCOMPARE(edit->classShown(), kButterflies);
        edit->setMedicalNotes("  Peanut allergy: EpiPen in office  ");
        edit->setDietaryNotes("   ");
        edit->setClassId(kLions);
        // The spy has to exist before save(), or an early signal would be missed.
        QSignalSpy saved(edit.get(), &ChildEditViewModel::saved);
        edit->save();
        QVERIFY(edit->saving());
        edit->save(); // a second press while the first runs sends nothing
        QVERIFY(saved.wait(kestrin::test::kPatienceMs));
        // The signal carries the class the child had before the save, although the form now holds
        // Lions. The profile needs it to refresh the list the child has left.
        QCOMPARE(saved.first().first().toString(), kButterflies);
        QVERIFY(!edit->saving());
        const QList<Json> patches = patchesOfChildren(f);
        QCOMPARE(patches.size(), 1);
        // Name, birth date, gender and consent were not touched here, yet they are sent too: the
        // update is always the full set of columns, not just the changes.
        Json expected = Json::object();
        expected["first_name"] = "Amahle";
        expected["last_name"] = "Dlamini";
        expected["date_of_birth"] = "2023-02-14";
        expected["gender"] = "female";
        expected["class_id"] = kLions.toStdString();
        expected["photo_consent"] = true;
        expected["medical_notes"] = "Peanut allergy: EpiPen in office";
        expected["dietary_notes"] = nullptr;
        QCOMPARE(QString::fromStdString(patches[0].dump()), QString::fromStdString(expected.dump()));

        // Stands in for the page that passes the sheet's signal on to the profile; without this
        // call the profile would not be told of the save.
        profile->childSaved(saved.first().first().toString());
        KESTRIN_TRY_COMPARE(profile->medicalNotes(), QStringLiteral("Peanut allergy: EpiPen in office"));
        QCOMPARE(profile->classId(), kLions);
        QCOMPARE(profile->currentTab(), 1);
        // While reloading, the list may have no value, so valueOr gives an empty one instead of
        // relying on value(). With the demo school's twelve Butterflies, eleven must remain.
        KESTRIN_TRY_COMPARE(c.read(classChildrenProvider(kButterflies)).valueOr({}).size(), before - 1);

        // A new photo: the profile reloads with it, on the same tab.
        f.server.store().exec("UPDATE children SET photo_url = 'avatars/child/x.jpg' WHERE id = ?", {kAmahle});
        // The photo's path was written straight to the store, so only this call tells the profile
        // to read the child again.
        profile->photoUploaded();
        KESTRIN_TRY_COMPARE(profile->photoUrl(), QStringLiteral("avatars/child/x.jpg"));
        QCOMPARE(profile->currentTab(), 1);
    }

    // Names of spaces and no gender: nothing is sent.
    void invalidFormSendsNothing() {
        AuthFixture f;
        f.server.store().exec("UPDATE children SET gender = NULL WHERE id = ?", {kAmahle});
        f.signIn(::testing::kHeadmaster);
        auto profile = profileOf(f, kAmahle);
        auto edit = makeViewModel<ChildEditViewModel>(*f.container);
        edit->setChildId(kAmahle);
        edit->setFirstName("   ");
        edit->save();
        QCOMPARE(edit->firstNameError(), QStringLiteral("Required"));
        QCOMPARE(edit->genderError(), QStringLiteral("Required"));
        QCOMPARE(edit->lastNameError(), QString());
        QVERIFY(!edit->saving());
        // Absence cannot be waited for as a signal can; the short pause gives a wrongly sent
        // request time to be recorded.
        QTest::qWait(50);
        QVERIFY(patchesOfChildren(f).isEmpty());
    }

    // The teacher's save is refused by the backend: the sheet stays with the
    // error, and nothing changed.
    void teacherIsRefused() {
        AuthFixture f;
        f.signIn(::testing::kTeacher);
        auto profile = profileOf(f, kAmahle);
        // The profile offers no editing here, so the sheet's view model is driven directly to show
        // that the backend itself refuses the update.
        QVERIFY(!profile->canEdit());
        auto edit = makeViewModel<ChildEditViewModel>(*f.container);
        edit->setChildId(kAmahle);
        edit->setDietaryNotes("Sweets");
        QSignalSpy failed(edit.get(), &ChildEditViewModel::failed);
        QSignalSpy saved(edit.get(), &ChildEditViewModel::saved);
        KESTRIN_TRY_VERIFY(edit->classesLoaded());
        edit->save();
        QVERIFY(failed.wait(kestrin::test::kPatienceMs));
        QVERIFY(failed.first().first().toString().startsWith(QStringLiteral("Error: ")));
        QCOMPARE(saved.size(), 0);
        // The typed text survives the refusal, so it need not be entered again.
        QCOMPARE(edit->dietaryNotes(), QStringLiteral("Sweets"));
        QVERIFY(!edit->saving());
        const auto rows = f.server.store().query("SELECT dietary_notes FROM children WHERE id = ?", {kAmahle});
        // Read from the store and not from a view model. The demo row has no dietary note, so null
        // means "Sweets" was not written.
        QVERIFY(rows[0]["dietary_notes"].is_null());
    }

    // When the class list fails, no class is asked for and the child is saved without one.
    void classListFailedSavesWithoutClass() {
        AuthFixture f;
        f.server.store().exec("UPDATE children SET class_id = NULL WHERE id = ?", {kAmahle});
        f.server.injectFault("GET", "/rest/v1/classes", Fault{.status = 500, .body = R"({"message":"boom"})"});
        f.signIn(::testing::kHeadmaster);
        auto profile = profileOf(f, kAmahle);
        auto edit = makeViewModel<ChildEditViewModel>(*f.container);
        edit->setChildId(kAmahle);
        // Waits for loading to end rather than for classesLoaded(), which a failed list does not
        // make true.
        KESTRIN_TRY_VERIFY(!edit->classesLoading());
        QSignalSpy saved(edit.get(), &ChildEditViewModel::saved);
        edit->save();
        QVERIFY(saved.wait(kestrin::test::kPatienceMs));
        QCOMPARE(edit->classError(), QString());
        // The class is sent as an explicit null, as in the "none" row of updateMap.
        QVERIFY(patchesOfChildren(f).first()["class_id"].is_null());
    }
};

QTEST_MAIN(TestChildProfile)
#include "tst_child_profile.moc"
