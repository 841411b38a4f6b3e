// The new-announcement form: who it goes to by role and by the state of the
// class list (school-wide only for super_admin and admin; nobody else sends
// to the whole school while the classes load or failed), the required
// fields, the photos uploaded in order with one that fails, and the form
// over the stand-in for an administrator, a class teacher, a headmaster
// without a class and a user without a role.
#include "../../core/sync/sync_fixture.h"

#include "core/backend/backend_client_provider.h"
#include "config/kestrin_config.h"
#include "features/announcements/announcement_providers.h"
#include "features/announcements/announcement_rules.h"
#include "features/announcements/create_announcement_view_model.h"
#include "features/photos/photo_providers.h"
#include "providers/shared_preferences.h"
#include "test_waits.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;
using standin::Fault;

namespace {

using MaybeRole = std::optional<KestrinRole>;
using MaybeText = std::optional<QString>;
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kLions = QString::fromLatin1(standin::StandinServer::kDemoSecondClassId);

// Adds the form's needs to the base fixture: a signed-in user and a container whose overrides
// point at the fixture's own database, client, monitor and server. What the form sends can
// therefore be read back from `server.store()` in the same test.
struct FormFixture : SyncFixture {
    explicit FormFixture(const QString &email) {
        // Signing in comes before the container is built, so the providers start over a client
        // that already has a session.
        signInAs(email);
        std::shared_ptr<SharedPreferences> prefs = FilePreferencesStore::open(dir.filePath("preferences.json"));
        std::shared_ptr<ReachabilityMonitor> reach = monitor;
        // The client goes in as a plain pointer that the container does not own, so the client has
        // to outlive the container and the forms attached to it.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            appDatabaseProvider.overrideWithValue(db),
            supabaseClientProvider.overrideWithValue(client.get()),
            reachabilityMonitorProvider.overrideWithValue(reach),
            sharedPreferencesProvider.overrideWithValue(prefs),
            kestrinConfigProvider.overrideWithValue(KestrinConfig{server.baseUrl().toString(), server.publishableKey()}),
        });
    }
    // Writes a real 32 by 32 JPEG into the temporary folder and returns its path. The format is
    // named outright, so the suffix of `name` does not decide it.
    QString picture(const QString &name, QColor colour) {
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        image.save(path, "JPG");
        return path;
    }
    QList<Json> announcementsTitled(const QString &title) {
        return server.store().query("SELECT * FROM announcements WHERE title = ?", {title});
    }
};

// The class id is set before the form is attached to the container, and the caller gets the form
// once it knows the role and the classes are no longer loading. A test that looked earlier would
// see the loading state instead of the audience it means to check. The form works on the fixture's
// container, so the fixture must be declared first and thus destroyed last.
std::unique_ptr<CreateAnnouncementViewModel> openForm(FormFixture &f, const QString &classId = {}) {
    auto vm = std::make_unique<CreateAnnouncementViewModel>();
    vm->setClassId(classId);
    vm->attachTo(*f.container);
    // Running out of patience only leaves a warning in the log; the form is still returned, and
    // the test then stops at its own first failing check.
    if (!QTest::qWaitFor([&] { return vm->role().has_value() && !vm->classesLoading(); }, kestrin::test::kPatienceMs))
        qWarning("the form did not learn the role and the classes");
    return vm;
}

// The spaces around both texts are deliberate: the stored row must come without them, while a form
// whose sending failed must still show them. The values go in through the Qt properties by name.
void fill(CreateAnnouncementViewModel &vm, const QString &title) {
    vm.setProperty("title", QString("  " + title + "  "));
    vm.setProperty("message", QStringLiteral("  Please read this.  "));
}

} // namespace

// QTest::addColumn and QFETCH take only types known to Qt's meta-type system. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(MaybeRole)
Q_DECLARE_METATYPE(MaybeText)
Q_DECLARE_METATYPE(ClassListState)

class TestCreateAnnouncement : public QObject {
    Q_OBJECT

private slots:
    // The rows fix an order of precedence. A locked class wins over everything, then the
    // school-wide switch for the two administrator roles, then the chosen class, which counts only
    // when the list is Ready. An administrator with nothing chosen falls back to the school while
    // the list is loading or failed; the other roles can send nothing then.
    void audience_data() {
        QTest::addColumn<MaybeRole>("role");
        QTest::addColumn<MaybeText>("locked");
        QTest::addColumn<bool>("schoolWide");
        QTest::addColumn<MaybeText>("selected");
        QTest::addColumn<ClassListState>("classes");
        QTest::addColumn<bool>("sendable");
        QTest::addColumn<MaybeText>("classId");
        const MaybeRole admin = KestrinRole::Admin, owner = KestrinRole::SuperAdmin, head = KestrinRole::Headmaster,
                        teacher = KestrinRole::Teacher;
        const MaybeText none, c1 = QStringLiteral("c1"), c2 = QStringLiteral("c2");
        const auto ready = ClassListState::Ready, loading = ClassListState::Loading, failed = ClassListState::Failed;
        // The class c2 is still selected from before, yet the result has no class: the switch
        // outranks a selection that was left behind.
        QTest::newRow("admin, school-wide") << admin << none << true << c2 << ready << true << none;
        QTest::newRow("owner, a chosen class") << owner << none << false << c2 << ready << true << c2;
        QTest::newRow("admin, no class chosen") << admin << none << false << none << ready << false << none;
        // Differs from the row above only in the state of the list. With the list ready, a missing
        // choice blocks sending; with no list to choose from, the same input goes to the school.
        QTest::newRow("admin, classes loading: the school") << admin << none << false << none << loading << true << none;
        QTest::newRow("admin, classes failed: the school") << admin << none << false << none << failed << true << none;
        // The lock does not wait for the list: c1 is the audience although the classes are still
        // loading.
        QTest::newRow("teacher locked to a class") << teacher << c1 << false << none << loading << true << c1;
        QTest::newRow("headmaster, a chosen class") << head << none << false << c2 << ready << true << c2;
        QTest::newRow("headmaster, school-wide is not theirs") << head << none << true << none << ready << false << none;
        QTest::newRow("headmaster, classes loading: nothing") << head << none << false << none << loading << false << none;
        // A class is selected here, but a failed list makes the selection void, so c2 does not
        // come back as the class id.
        QTest::newRow("headmaster, classes failed: nothing") << head << none << false << c2 << failed << false << none;
        QTest::newRow("teacher without a class, chosen") << teacher << none << false << c1 << ready << true << c1;
        QTest::newRow("no role, school-wide") << MaybeRole() << none << true << none << ready << false << none;
    }
    void audience() {
        QFETCH(MaybeRole, role);
        QFETCH(MaybeText, locked);
        QFETCH(bool, schoolWide);
        QFETCH(MaybeText, selected);
        QFETCH(ClassListState, classes);
        QFETCH(bool, sendable);
        QFETCH(MaybeText, classId);
        // An empty class id has two readings, the whole school when `sendable` is true and no
        // audience when it is false, so neither value can be checked without the other.
        const Audience a = resolveAudience(role, locked, schoolWide, selected, classes);
        QCOMPARE(a.sendable, sendable);
        QCOMPARE(a.classId, classId);
        QCOMPARE(a.classMissing, !sendable);
    }

    // A class of one's own locks the form only for a teacher. The administrator with c1 keeps an
    // empty `createClass`, sees the switch and starts school-wide.
    void startingAudience_data() {
        QTest::addColumn<MaybeRole>("role");
        QTest::addColumn<MaybeText>("roleClass");
        QTest::addColumn<MaybeText>("createClass");
        QTest::addColumn<bool>("switchShown");
        QTest::addColumn<bool>("startsWide");
        const MaybeText none, c1 = QStringLiteral("c1");
        QTest::newRow("super_admin") << MaybeRole(KestrinRole::SuperAdmin) << none << none << true << true;
        QTest::newRow("admin with a class") << MaybeRole(KestrinRole::Admin) << c1 << none << true << true;
        QTest::newRow("headmaster") << MaybeRole(KestrinRole::Headmaster) << none << none << false << false;
        QTest::newRow("teacher of a class") << MaybeRole(KestrinRole::Teacher) << c1 << c1 << false << false;
        QTest::newRow("teacher without a class") << MaybeRole(KestrinRole::Teacher) << none << none << false << false;
    }
    void startingAudience() {
        QFETCH(MaybeRole, role);
        QFETCH(MaybeText, roleClass);
        QFETCH(MaybeText, createClass);
        QFETCH(bool, switchShown);
        QFETCH(bool, startsWide);
        // The computed lock, not the expected one from the table, feeds the three questions below,
        // so the row runs through the rules as a chain.
        const MaybeText locked = createClassFor(role, roleClass);
        QCOMPARE(locked, createClass);
        QCOMPARE(showsSchoolWideSwitch(role, locked.has_value()), switchShown);
        QCOMPARE(startsSchoolWide(role, locked.has_value()), startsWide);
        // The picker is what remains when the form is neither locked nor school-wide. The
        // headmaster and the teacher without a class get it; a super_admin does not, because the
        // form starts wide, and neither does a teacher of c1, who is locked.
        QCOMPARE(showsClassPicker(role, locked.has_value(), startsWide), !locked && !startsWide);
    }

    // White space alone counts as missing, including line breaks and tabs, while blanks around
    // real text are no error. An empty result means that the field passes.
    void required_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blanks") << " \n\t " << true;
        QTest::newRow("text") << " Closed " << false;
    }
    void required() {
        QFETCH(QString, text);
        QFETCH(bool, error);
        QCOMPARE(requiredError(text), error ? QStringLiteral("Required") : QString());
    }

    // Three photos, the middle one no picture: two ids, in the files' order.
    void photosUploadInOrderSkippingAFailure() {
        FormFixture f(QStringLiteral("owner@demo.kestrin.test"));
        const QString red = f.picture("red.jpg", Qt::red);
        // This file exists and can be read, so the upload fails on its content and not on a
        // missing path.
        const QString broken = f.dir.filePath("notes.txt");
        QFile text(broken);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        // Closing flushes the text to disk before the upload opens the file by its path.
        text.close();
        const QString blue = f.picture("blue.jpg", Qt::blue);
        const QString school = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
        // The broken file neither ends the upload nor leaves an empty entry: {red, broken, blue}
        // gives two ids.
        const QStringList ids = await(uploadAnnouncementPhotos(f.container->read(photoRepositoryProvider),
                                                               {red, broken, blue}, school));
        QCOMPARE(ids.size(), 2);
        // Two uploads can carry the same time stamp; `rowid` then keeps them in the order they
        // were inserted, which makes the comparison with ids[0] dependable.
        const auto rows = f.server.store().query("SELECT id, class_id, is_class_photo FROM photos WHERE id IN (?, ?) "
                                                 "ORDER BY created_at, rowid",
                                                 {ids[0], ids[1]});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(QString::fromStdString(rows[0]["id"].get<std::string>()), ids[0]);
        QVERIFY(rows[0]["class_id"].is_null());
    }

    // An administrator: school-wide at start, urgent, with a photo; the form closes.
    void adminSendsSchoolWide() {
        FormFixture f(QStringLiteral("owner@demo.kestrin.test"));
        // The list is loaded and listened to before the form opens, so the last check of this test
        // concerns a list that was already there, not one first fetched at the end.
        Subscription list = f.container->listen(announcementsNotifierProvider, [](const auto *, const auto &) {});
        await(f.container->future(announcementsNotifierProvider));
        auto vm = openForm(f);
        QVERIFY(vm->schoolWide());
        QVERIFY(vm->showSchoolWideSwitch());
        QVERIFY(!vm->showClassPicker());
        // The spy is connected before `send()`, otherwise a signal sent early would be missed.
        QSignalSpy done(vm.get(), &CreateAnnouncementViewModel::done);
        fill(*vm, QStringLiteral("Closed on Friday"));
        vm->setProperty("urgent", true);
        vm->addPhotos({QUrl::fromLocalFile(f.picture("a.jpg", Qt::green))});
        vm->send();
        // `send()` marks the form as sending before it returns; the rest happens in the event
        // loop, which the next line keeps running while it waits.
        QVERIFY(vm->sending());
        KESTRIN_TRY_COMPARE(done.size(), 1);
        const auto rows = f.announcementsTitled(QStringLiteral("Closed on Friday"));
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows[0]["class_id"].is_null());
        QCOMPARE(rows[0]["body"].get<std::string>(), std::string("Please read this."));
        QVERIFY(rows[0]["is_urgent"].get<qint64>() == 1);
        // The announcement names its picture by the id of the uploaded photo.
        const Json stored = rows[0]["photo_keys"];
        // The column can come back as JSON text or as an array already parsed. Text such as ["id"]
        // is parsed first, so that the checks below see an array in both cases.
        const Json keys = stored.is_string() ? Json::parse(stored.get<std::string>()) : stored;
        QVERIFY(keys.is_array());
        QCOMPARE(keys.size(), size_t(1));
        QCOMPARE(f.server.store().query("SELECT id FROM photos WHERE id = ?", {QString::fromStdString(keys[0].get<std::string>())}).size(), 1);
        QCOMPARE(f.container->read(announcementsNotifierProvider).value().first().title, QStringLiteral("Closed on Friday"));
    }

    // The class teacher's form is locked to the class.
    void teacherSendsToTheClass() {
        FormFixture f(QStringLiteral("teacher@demo.kestrin.test"));
        auto vm = openForm(f, kButterflies);
        QVERIFY(vm->classLocked());
        QVERIFY(!vm->showSchoolWideSwitch());
        QVERIFY(!vm->showClassPicker());
        QSignalSpy done(vm.get(), &CreateAnnouncementViewModel::done);
        fill(*vm, QStringLiteral("Bring a hat"));
        vm->send();
        KESTRIN_TRY_COMPARE(done.size(), 1);
        const auto rows = f.announcementsTitled(QStringLiteral("Bring a hat"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(QString::fromStdString(rows[0]["class_id"].get<std::string>()), kButterflies);
        // Without photos the column stays null; it does not become an empty array.
        QVERIFY(rows[0]["photo_keys"].is_null());
    }

    // A headmaster chooses a class: nothing goes to the whole school.
    void headmasterChoosesAClass() {
        FormFixture f(QStringLiteral("headmaster@demo.kestrin.test"));
        auto vm = openForm(f);
        QVERIFY(!vm->classLocked());
        QVERIFY(!vm->schoolWide());
        QVERIFY(!vm->showSchoolWideSwitch());
        QVERIFY(vm->showClassPicker());
        QCOMPARE(vm->classChoices()->count(), 2);
        vm->setSchoolWide(true); // not theirs to turn on
        QVERIFY(!vm->schoolWide());
        QSignalSpy done(vm.get(), &CreateAnnouncementViewModel::done);
        fill(*vm, QStringLiteral("Lions outing"));
        // Nothing is chosen yet, so this attempt is turned down inside the call: the error is
        // there at once and no waiting is needed before checking it.
        vm->send();
        QCOMPARE(vm->classError(), QStringLiteral("Required"));
        QVERIFY(!vm->sending());
        vm->setSelectedClassId(kLions);
        vm->send();
        // A count of exactly one also shows that the refused attempt above did not report itself
        // as done.
        KESTRIN_TRY_COMPARE(done.size(), 1);
        const auto rows = f.announcementsTitled(QStringLiteral("Lions outing"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(QString::fromStdString(rows[0]["class_id"].get<std::string>()), kLions);
    }

    // The required fields, and a failure that keeps the form as it was.
    void validationAndFailureKeepTheForm() {
        FormFixture f(QStringLiteral("owner@demo.kestrin.test"));
        auto vm = openForm(f);
        QSignalSpy done(vm.get(), &CreateAnnouncementViewModel::done);
        QSignalSpy notices(vm.get(), &CreateAnnouncementViewModel::notice);
        // The title is only blanks and the message was never touched; one attempt reports both, so
        // checking does not stop at the first bad field.
        vm->setProperty("title", QStringLiteral("   "));
        vm->send();
        QCOMPARE(vm->titleError(), QStringLiteral("Required"));
        QCOMPARE(vm->messageError(), QStringLiteral("Required"));
        QVERIFY(!vm->sending());

        f.server.injectFault("POST", "/rest/v1/announcements", Fault{500, R"({"message":"down"})"});
        fill(*vm, QStringLiteral("Will fail"));
        vm->send();
        // Waiting for the flag to fall is enough, because `send()` raises it before returning.
        KESTRIN_TRY_VERIFY(!vm->sending());
        QCOMPARE(done.size(), 0);
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0][0].toString().startsWith(QStringLiteral("Error: ")));
        // The blanks are still there: trimming applies to what is sent and leaves the user's own
        // text alone.
        QCOMPARE(vm->property("title").toString(), QStringLiteral("  Will fail  "));
    }

    // Signed out by the time it is sent: the form says so and stays open.
    void withoutAUserTheFormSaysSo() {
        FormFixture f(QStringLiteral("teacher@demo.kestrin.test"));
        auto vm = openForm(f, kButterflies);
        QSignalSpy done(vm.get(), &CreateAnnouncementViewModel::done);
        QSignalSpy notices(vm.get(), &CreateAnnouncementViewModel::notice);
        // The sign-out has to follow `openForm`, which waits for a role that a signed-out user
        // would not have.
        await(f.client->auth().signOut());
        fill(*vm, QStringLiteral("Nobody's"));
        vm->send();
        // Waits for the notice, since `done` must not come at all and could not end the wait.
        KESTRIN_TRY_COMPARE(notices.size(), 1);
        QVERIFY(!vm->sending());
        QCOMPARE(done.size(), 0);
        QVERIFY(notices[0][0].toString().startsWith(QStringLiteral("Error: ")));
        QCOMPARE(f.announcementsTitled(QStringLiteral("Nobody's")).size(), 0);
    }
};

QTEST_MAIN(TestCreateAnnouncement)
#include "tst_create_announcement.moc"
