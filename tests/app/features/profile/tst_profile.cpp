// The profile's view models against the stand-in, signed in as the demo
// teacher: the name, the date of birth (and the calendar's staff birthdays),
// deleting the account, the password, and the theme and language choices.
#include "../auth/auth_fixture.h"

#include "features/auth/auth_providers.h"
#include "features/calendar/calendar_providers.h"
#include "features/profile/profile_forms.h"
#include "features/profile/profile_view_model.h"
#include "providers/shared_preferences.h"
#include "providers/theme_mode_provider.h"
#include "test_waits.h"

#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace ::testing;
using json = nlohmann::ordered_json;
using kestrin::standin::Fault;

namespace {

const QString kTeacherId = QString::fromLatin1(StandinServer::kDemoTeacherId);
const QString kSchoolId = QString::fromLatin1(StandinServer::kDemoSchoolId);

// A stand-in with the demo school, a preferences file, and the demo teacher
// signed in through the client.
struct Signed {
    // Members are built in this order and destroyed in reverse. The store opens a file inside the
    // directory, the fixture's container takes the store as an override, and the view model is
    // made from that container. Moving one above something it needs would hand it an object that
    // does not exist yet.
    QTemporaryDir prefsDir;
    std::shared_ptr<FilePreferencesStore> prefs = FilePreferencesStore::open(prefsDir.filePath("preferences.json"));
    // The pointer is converted to the SharedPreferences interface for the override, while prefs
    // keeps the concrete type because the theme and language test asks it for filePath().
    AuthFixture f{{sharedPreferencesProvider.overrideWithValue(std::shared_ptr<SharedPreferences>(prefs))}};
    std::unique_ptr<ProfileViewModel> vm;

    // Signs in before the view model is made, so that it starts with a user. A new view model
    // begins reading the date of birth by itself; that read has to finish before the request log
    // is cleared, or it could land among the requests a test counts.
    Signed() {
        await(f.container->notifier(authNotifierProvider).signInWithEmail(kTeacher, f.server.demoPassword()));
        vm = makeViewModel<ProfileViewModel>(*f.container);
        QVERIFY(QTest::qWaitFor([this] { return !vm->loadingBirthday(); }, kestrin::test::kPatienceMs));
        f.server.clearRequests();
    }
    // Keeps only the PATCH requests, because the date of birth is read from the same path with
    // GET. An empty list therefore means that nothing was written, even if the profile was read
    // again in between.
    QList<kestrin::standin::RecordedRequest> profileWrites() const {
        QList<kestrin::standin::RecordedRequest> out;
        for (const auto &r : f.requests(QStringLiteral("/rest/v1/user_profiles")))
            if (r.method == "PATCH")
                out << r;
        return out;
    }
    QString storedName() {
        const auto rows = f.server.store().query("SELECT full_name FROM user_profiles WHERE id = ?", {kTeacherId});
        return rows.isEmpty() ? QString() : QString::fromStdString(rows.front()["full_name"].get<std::string>());
    }
    // Signed in takes two things: the auth state must hold a value at all, and that value must
    // contain a user. A state without a value gives a null pointer here and counts as signed out,
    // as does a value with no user in it.
    bool signedInHere() const {
        const auto state = f.container->read(authNotifierProvider);
        const MaybeUser *held = state.valueOrNull();
        return held && held->has_value();
    }
};

// With exceptions turned off, a body that is not JSON becomes a discarded value, which equals no
// expected object. The comparison in the test then fails in the ordinary way instead of an
// exception leaving the test.
json bodyOf(const kestrin::standin::RecordedRequest &r) { return json::parse(r.body.toStdString(), nullptr, false); }

} // namespace

class TestProfile : public QObject {
    Q_OBJECT

private slots:
    // --- what the screen shows -------------------------------------------

    void showsTheSignedInTeacher() {
        Signed s;
        QVERIFY(s.vm->hasUser());
        QCOMPARE(s.vm->userId(), kTeacherId);
        QCOMPARE(s.vm->email(), kTeacher);
        QVERIFY(s.vm->hasRole());
        QCOMPARE(s.vm->roleText(), QStringLiteral("Teacher"));
        QVERIFY(!s.vm->schoolName().isEmpty());
        // The expected value comes from the same function that tst_profile_forms checks with fixed
        // names, so this line proves only that the view model applies it to the full name.
        QCOMPARE(s.vm->initials(), profile::initials(s.vm->fullName()));
        QVERIFY(!s.vm->loadingBirthday());
        // The preferences file is new, so with nothing stored both choices fall back to following
        // the system.
        QCOMPARE(s.vm->themeOption(), QStringLiteral("system"));
        QCOMPARE(s.vm->languageOption(), QStringLiteral("system"));
    }

    // Builds its parts by hand because Signed always signs in the demo teacher. The school name
    // must be empty here, not a placeholder, while the missing role does get a text of its own.
    void userWithoutRoleHasNoRoleOrSchool() {
        QTemporaryDir dir;
        auto prefs = FilePreferencesStore::open(dir.filePath("preferences.json"));
        AuthFixture f({sharedPreferencesProvider.overrideWithValue(std::shared_ptr<SharedPreferences>(prefs))});
        await(f.container->notifier(authNotifierProvider).signInWithEmail(kWaiting, f.server.demoPassword()));
        auto vm = makeViewModel<ProfileViewModel>(*f.container);
        QVERIFY(vm->hasUser());
        QVERIFY(!vm->hasRole());
        QCOMPARE(vm->roleText(), QStringLiteral("No role assigned"));
        QCOMPARE(vm->schoolName(), QString());
    }

    // --- the name ----------------------------------------------------------

    void nameChangeIsWrittenAndShown() {
        Signed s;
        // The spy is connected after the sign-in and before the action, so its count covers just
        // this change. A successful rename is silent: the count is still 0 at the end.
        QSignalSpy messages(s.vm.get(), &ViewModel::message);
        s.vm->startEditingName();
        QVERIFY(s.vm->editingName());
        QCOMPARE(s.vm->nameDraft(), s.vm->fullName());
        // Blanks at both ends are dropped and the three between the words stay, so the draft is
        // sent as "Thandi   Mokoena". The initials still come out as TM, since a run of blanks
        // separates words just as one does.
        s.vm->setNameDraft(QStringLiteral("  Thandi   Mokoena "));
        await(s.vm->submitName());

        const auto writes = s.profileWrites();
        QCOMPARE(writes.size(), 1);
        // The whole body is compared, so a write that carried any other profile column would fail
        // here.
        QCOMPARE(bodyOf(writes.first()), (json{{"full_name", "Thandi   Mokoena"}}));
        // The filter limits the PATCH to the teacher's own row.
        QVERIFY(writes.first().query.contains(QStringLiteral("id=eq.") + kTeacherId));
        QCOMPARE(s.storedName(), QStringLiteral("Thandi   Mokoena"));
        // The signed-in user was read again: the banner carries the new name.
        QCOMPARE(s.vm->fullName(), QStringLiteral("Thandi   Mokoena"));
        QCOMPARE(s.vm->initials(), QStringLiteral("TM"));
        QVERIFY(!s.vm->editingName());
        QVERIFY(!s.vm->savingName());
        QCOMPARE(messages.size(), 0);
    }

    // A draft of blanks is neither an error nor a cancel: nothing is sent or said, and the editor
    // stays open so the teacher can go on typing.
    void blankNameDoesNothing() {
        Signed s;
        QSignalSpy messages(s.vm.get(), &ViewModel::message);
        const QString before = s.storedName();
        s.vm->startEditingName();
        s.vm->setNameDraft(QStringLiteral("   "));
        await(s.vm->submitName());
        QVERIFY(s.profileWrites().isEmpty());
        QCOMPARE(messages.size(), 0);
        QVERIFY(s.vm->editingName());
        QVERIFY(!s.vm->savingName());
        QCOMPARE(s.storedName(), before);
    }

    void cancelWritesNothing() {
        Signed s;
        s.vm->startEditingName();
        s.vm->setNameDraft(QStringLiteral("Someone Else"));
        s.vm->cancelEditingName();
        QVERIFY(!s.vm->editingName());
        QTest::qWait(50);
        QVERIFY(s.profileWrites().isEmpty());
    }

    // After a failed write the draft and the shown name differ on purpose: the draft keeps "New
    // Name" for another try, while the banner still has the name that is stored. The saving flag
    // must drop as well, or the editor would stay busy.
    void failedNameWriteKeepsTheEditorOpen() {
        Signed s;
        s.f.server.injectFault("PATCH", QStringLiteral("/rest/v1/user_profiles"),
                               Fault{500, R"({"message":"database is down"})"});
        QSignalSpy messages(s.vm.get(), &ViewModel::message);
        const QString before = s.vm->fullName();
        s.vm->startEditingName();
        s.vm->setNameDraft(QStringLiteral("New Name"));
        await(s.vm->submitName());
        QCOMPARE(messages.size(), 1);
        // Only the start of the message is fixed here; the reason after it comes from the error.
        // The first index picks the emission and the second its first argument.
        QVERIFY(messages.first().first().toString().startsWith(QStringLiteral("Failed to update name: ")));
        QVERIFY(s.vm->editingName());
        QVERIFY(!s.vm->savingName());
        QCOMPARE(s.vm->nameDraft(), QStringLiteral("New Name"));
        QCOMPARE(s.vm->fullName(), before);
    }

    // --- the date of birth -------------------------------------------------

    void birthdayIsSavedReadBackAndRefreshesStaffBirthdays() {
        Signed s;
        // The calendar holds the school's staff birthdays (none for the teacher yet).
        const Subscription keep = s.f.container->listen(staffBirthdaysProvider(kSchoolId),
                                                        [](const auto *, const auto &) {});
        const auto before = await(s.f.container->future(staffBirthdaysProvider(kSchoolId)));
        QSignalSpy messages(s.vm.get(), &ViewModel::message);

        await(s.vm->submitBirthday(QDate(1988, 4, 12)));
        const auto writes = s.profileWrites();
        QCOMPARE(writes.size(), 1);
        // The date goes out as a plain year, month and day with leading zeros and no time part, so
        // no time zone can move it to another day.
        QCOMPARE(bodyOf(writes.first()), (json{{"date_of_birth", "1988-04-12"}}));
        QVERIFY(writes.first().query.contains(QStringLiteral("id=eq.") + kTeacherId));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Birthday saved"));
        QVERIFY(s.vm->birthdaySet());
        QCOMPARE(s.vm->birthdayText(), QStringLiteral("12 April 1988"));
        // The date picker opens on the saved day from now on, not on its default.
        QCOMPARE(s.vm->pickerStart(), QDate(1988, 4, 12));

        // The staff birthdays were invalidated and now carry the date.
        const auto after = await(s.f.container->future(staffBirthdaysProvider(kSchoolId)));
        bool found = false;
        for (const StaffBirthday &b : after)
            found = found || b.dateOfBirth == QDate(1988, 4, 12);
        // The two list sizes serve only as a hint in the failure text; the check itself is that
        // some entry has the new date.
        QVERIFY2(found, qPrintable(QString::number(before.size()) + " → " + QString::number(after.size())));

        // A new screen reads it back.
        auto again = makeViewModel<ProfileViewModel>(*s.f.container);
        // This must be checked before the event loop runs again. The answer to the read can't have
        // been handled yet, so the new view model is still loading and shows the loading text.
        QVERIFY(again->loadingBirthday());
        QCOMPARE(again->birthdayText(), QStringLiteral("Loading…"));
        KESTRIN_TRY_VERIFY(!again->loadingBirthday());
        QCOMPARE(again->birthdayText(), QStringLiteral("12 April 1988"));
    }

    void failedBirthdayWriteKeepsTheOldDate() {
        Signed s;
        // The first save has to succeed before the fault is injected, so that there is an old date
        // to keep. The spy is made after it too, otherwise its "Birthday saved" would be counted
        // with the failure.
        await(s.vm->submitBirthday(QDate(1990, 6, 1)));
        s.f.server.injectFault("PATCH", QStringLiteral("/rest/v1/user_profiles"), Fault{500, R"({"message":"nope"})"});
        QSignalSpy messages(s.vm.get(), &ViewModel::message);
        await(s.vm->submitBirthday(QDate(1991, 7, 2)));
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().first().toString().startsWith(QStringLiteral("Failed to save birthday: ")));
        // The view model must not show 2 July 1991 early: the new date is taken over only when the
        // write succeeds.
        QCOMPARE(*s.vm->birthday(), QDate(1990, 6, 1));
    }

    // Needs a second view model, because the one in Signed finished its read before the fault was
    // set. A failed read looks just like a profile without a date and is not reported.
    void failedBirthdayReadShowsNotSet() {
        Signed s;
        s.f.server.injectFault("GET", QStringLiteral("/rest/v1/user_profiles"), Fault{500});
        auto vm = makeViewModel<ProfileViewModel>(*s.f.container);
        QSignalSpy said(vm.get(), &ViewModel::message);
        KESTRIN_TRY_VERIFY(!vm->loadingBirthday());
        QVERIFY(!vm->birthdaySet());
        QCOMPARE(vm->birthdayText(), QStringLiteral("Not set"));
        QCOMPARE(said.size(), 0);
    }

    // --- deleting the account ----------------------------------------------

    void deleteAccount_data() {
        QTest::addColumn<int>("functionStatus"); // 0: the stand-in's own answer
        QTest::addColumn<bool>("logoutFails");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("said");
        QTest::newRow("the stand-in deletes") << 0 << false << true << "Your account has been deleted.";
        QTest::newRow("204 counts as success") << 204 << false << true << "Your account has been deleted.";
        QTest::newRow("500 keeps the user signed in")
            << 500 << false << false << "Failed to delete account: The server could not finish this. Try again later.";
        QTest::newRow("sign-out refused after a deletion") << 0 << true << true << "Your account has been deleted.";
    }
    void deleteAccount() {
        QFETCH(int, functionStatus);
        QFETCH(bool, logoutFails);
        QFETCH(bool, deleted);
        QFETCH(QString, said);
        Signed s;
        // A 204 carries no body. For a 500 the body has an error text, and the expected message
        // shows that this text is not passed on to the user.
        if (functionStatus != 0)
            s.f.server.injectFault("POST", QStringLiteral("/functions/v1/delete-account"),
                                   Fault{functionStatus, functionStatus == 204 ? QByteArray()
                                                                               : R"({"error":"the function failed"})"});
        if (logoutFails)
            s.f.server.injectFault("POST", QStringLiteral("/auth/v1/logout"), Fault{500, R"({"msg":"down"})"});
        QSignalSpy messages(s.vm.get(), &ViewModel::message);
        await(s.vm->deleteAccountNow());

        const auto calls = s.f.requests(QStringLiteral("/functions/v1/delete-account"));
        // One call exactly: the deletion is not repeated, not even after a 500.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().method, QByteArray("POST"));
        // The body names no account; the request carries the session's bearer token instead.
        QVERIFY(calls.first().body.isEmpty());
        QVERIFY(calls.first().header("authorization").startsWith("Bearer "));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), said);
        // The provider's state and the client's own session are checked separately, since one
        // could be cleared while the other still holds the user.
        QCOMPARE(s.signedInHere(), !deleted);
        QCOMPARE(s.f.client->auth().currentSession().has_value(), !deleted);
        const int accounts = s.f.server.store().query("SELECT id FROM _auth_users WHERE id = ?", {kTeacherId}).size();
        const int roles = s.f.server.store().query("SELECT id FROM user_roles WHERE user_id = ?", {kTeacherId}).size();
        if (functionStatus == 0) {
            // The stand-in removed the account, its sessions and roles.
            QCOMPARE(accounts, 0);
            QCOMPARE(roles, 0);
            QCOMPARE(s.f.server.store().query("SELECT id FROM _auth_sessions WHERE user_id = ?", {kTeacherId}).size(), 0);
            QCOMPARE(s.f.server.store().query("SELECT id FROM user_profiles WHERE id = ?", {kTeacherId}).size(), 0);
        } else {
            QCOMPARE(accounts, 1);
            QVERIFY(roles > 0);
        }
    }

    // Uses the right password, so the refusal can only come from the account being gone. The
    // client reports it by throwing AuthException; any other exception would leave the test and
    // fail it.
    void deletedAccountCannotSignInAgain() {
        Signed s;
        await(s.vm->deleteAccountNow());
        bool refused = false;
        try {
            await(s.f.client->auth().signInWithPassword(kTeacher, s.f.server.demoPassword()));
        } catch (const AuthException &) {
            refused = true;
        }
        QVERIFY(refused);
    }

    void signOutEndsTheSession() {
        Signed s;
        await(s.vm->signOutNow());
        QVERIFY(!s.signedInHere());
        QVERIFY(!s.f.client->auth().currentSession());
    }

    // --- the password ------------------------------------------------------

    void passwordChangeThenSignInWithIt() {
        Signed s;
        // Capturing starts before the sheet exists, so the check at the end covers the change and
        // both sign-ins after it.
        kestrin::testing::LogCapture log;
        auto sheet = makeViewModel<ChangePasswordViewModel>(*s.f.container);
        QSignalSpy changed(sheet.get(), &ChangePasswordViewModel::changed);
        // The blank at the end is part of the password. If it were trimmed anywhere on the way,
        // either the body comparison or the last sign-in would fail.
        const QString password = QStringLiteral("Kestrel-nest-42 ");
        sheet->setFields(password, password);
        await(sheet->submit());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toString(), QStringLiteral("Password updated successfully."));
        QVERIFY(sheet->errorMessage().isEmpty());
        QVERIFY(!sheet->saving());

        // Only the password was sent, as typed.
        const auto puts = s.f.requests(QStringLiteral("/auth/v1/user"));
        QCOMPARE(puts.size(), 1);
        QCOMPARE(bodyOf(puts.first()), (json{{"password", password.toStdString()}}));

        // Signs out first, so that the session checked at the end can only come from signing in
        // with the new password.
        await(s.f.client->auth().signOut());
        bool oldRefused = false;
        try {
            await(s.f.client->auth().signInWithPassword(kTeacher, s.f.server.demoPassword()));
        } catch (const AuthException &) {
            oldRefused = true;
        }
        QVERIFY(oldRefused);
        await(s.f.client->auth().signInWithPassword(kTeacher, password));
        QVERIFY(s.f.client->auth().currentSession());
        // The password never reached a log line.
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(password.trimmed()), qPrintable(line));
    }

    // The two rows fail at different points, one with the server's 500 and one because there is no
    // session to change, yet both must give the same message and keep the sheet usable.
    void refusedPasswordChangeKeepsTheSheet_data() {
        QTest::addColumn<QByteArray>("fault"); // body of a 500; empty: no session
        QTest::newRow("server error") << QByteArray(R"({"msg":"down"})");
        QTest::newRow("no session") << QByteArray();
    }
    void refusedPasswordChangeKeepsTheSheet() {
        QFETCH(QByteArray, fault);
        Signed s;
        if (fault.isEmpty())
            await(s.f.client->auth().signOut());
        else
            s.f.server.injectFault("PUT", QStringLiteral("/auth/v1/user"), Fault{500, fault});
        kestrin::testing::LogCapture log;
        auto sheet = makeViewModel<ChangePasswordViewModel>(*s.f.container);
        QSignalSpy changed(sheet.get(), &ChangePasswordViewModel::changed);
        const QString password = QStringLiteral("secret-words-99");
        sheet->setFields(password, password);
        await(sheet->submit());
        QCOMPARE(changed.size(), 0);
        QCOMPARE(sheet->errorMessage(), QStringLiteral("Failed to update password. Please try again."));
        QVERIFY(!sheet->saving());
        // The typed password is still in the sheet, so the teacher can submit again without
        // retyping it.
        QCOMPARE(sheet->property("newPassword").toString(), password);
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(password), qPrintable(line));
    }

    // An empty error text means the field is fine. "short77" has seven characters, one too few,
    // but matches its confirmation, so only the first field complains. In the last row the blank
    // at the end makes the two differ.
    void invalidPasswordSendsNothing_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<QString>("confirmError");
        QTest::newRow("both empty") << "" << "" << "Required" << "Required";
        QTest::newRow("too short") << "short77" << "short77" << "Minimum 8 characters" << "";
        QTest::newRow("mismatch") << "long-enough" << "long-enough " << "" << "Passwords do not match";
    }
    void invalidPasswordSendsNothing() {
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, passwordError);
        QFETCH(QString, confirmError);
        Signed s;
        auto sheet = makeViewModel<ChangePasswordViewModel>(*s.f.container);
        sheet->setFields(password, confirm);
        await(sheet->submit());
        QCOMPARE(sheet->newPasswordError(), passwordError);
        QCOMPARE(sheet->confirmPasswordError(), confirmError);
        // The session is valid and the server would answer, so an empty list shows that the
        // sheet's own checks stopped the submit.
        QVERIFY(s.f.requests(QStringLiteral("/auth/v1/user")).isEmpty());
    }

    // --- theme and language ------------------------------------------------

    void themeAndLanguageAreChosenAndKept() {
        Signed s;
        s.vm->selectTheme(QStringLiteral("dark"));
        s.vm->selectLanguage(QStringLiteral("af"));
        QCOMPARE(s.f.container->read(themeModeProvider), ThemeMode::Dark);
        QCOMPARE(s.f.container->read(localeProvider), LocaleChoice(QStringLiteral("af")));
        QCOMPARE(s.vm->themeOption(), QStringLiteral("dark"));
        QCOMPARE(s.vm->languageOption(), QStringLiteral("af"));
        // Stored: a restart (a new store over the same file) finds them.
        KESTRIN_TRY_COMPARE(FilePreferencesStore::open(s.prefs->filePath())->getString(kLocaleKey),
                            std::optional<QString>("af"));
        const auto reopened = FilePreferencesStore::open(s.prefs->filePath());
        QCOMPARE(reopened->getString(kThemeModeKey), std::optional<QString>("dark"));

        // System removes the stored language; choosing it again selects it again.
        s.vm->selectLanguage(QStringLiteral("system"));
        // Following the system is an empty choice, not a stored word "system".
        QCOMPARE(s.f.container->read(localeProvider), LocaleChoice());
        QCOMPARE(s.vm->languageOption(), QStringLiteral("system"));
        s.vm->selectTheme(QStringLiteral("light"));
        QCOMPARE(s.vm->themeOption(), QStringLiteral("light"));
        // Not an option: nothing changes.
        s.vm->selectTheme(QStringLiteral("sepia"));
        s.vm->selectLanguage(QStringLiteral("fr"));
        QCOMPARE(s.vm->themeOption(), QStringLiteral("light"));
        QCOMPARE(s.vm->languageOption(), QStringLiteral("system"));
    }
};

// Provides the application object whose event loop the waits and the requests run on.
QTEST_MAIN(TestProfile)
#include "tst_profile.moc"
