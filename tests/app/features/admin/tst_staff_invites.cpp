// Staff management against the stand-in, signed in as the demo headmaster:
// generating invite codes (the procedure's parameters, the e-mail, failures),
// listing and revoking open codes, the current staff with the edit sheet's
// saves and access changes, the lists read from the cache offline, and a
// new teacher who signs up with a generated code.
#include "../auth/auth_fixture.h"

#include "features/admin/staff_invite_view_model.h"
#include "features/admin/staff_repository.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_view_models.h"

#include <QAbstractItemModelTester>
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
const QString kLions = QString::fromLatin1(StandinServer::kDemoSecondClassId);
// The id of a membership, a row of user_roles, and not of the user. The edit sheet and the queries
// below address the row by it.
const QString kThandiRole = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000b2");

// Signs in as the headmaster unless a test names another user, then forgets the requests of the
// sign-in. What a user may do depends on this e-mail: the backend refuses some changes to the
// headmaster that the owner may make.
struct Admin {
    AuthFixture f;
    explicit Admin(const QString &email = kHeadmaster) {
        await(f.container->notifier(authNotifierProvider).signInWithEmail(email, f.server.demoPassword()));
        f.server.clearRequests();
    }
    // For the models that list something of a school. The school is set before the model is
    // attached, so it is known when the reading starts. The edit sheet's model takes its school
    // through setRow() and is built by hand in the tests.
    template<class VM>
    std::unique_ptr<VM> make() {
        auto vm = std::make_unique<VM>();
        vm->setSchoolId(kSchool);
        vm->attachTo(*f.container);
        return vm;
    }
    // Data alone is not enough: after an invalidation the old rows can still be held while new
    // ones are read. The result is returned and not checked here, so callers wrap it in QVERIFY.
    template<class VM>
    bool loaded(VM &vm) {
        return waitUntil([&] { return vm.state()->hasData() && !vm.state()->isLoading() && !vm.state()->isRefreshing(); });
    }
    // Compares the path once more for equality, so that a request to a longer path is not counted.
    // An empty method accepts whichever was used.
    QList<kestrin::standin::RecordedRequest> calls(const QString &path, const QByteArray &method = {}) const {
        QList<kestrin::standin::RecordedRequest> out;
        for (const auto &r : f.requests(path))
            if (r.path == path && (method.isEmpty() || r.method == method))
                out << r;
        return out;
    }
};

// Reads one role of a list, top to bottom, in the order of the model. A role name the model lacks
// becomes -1, which gives empty strings and no error, so a misspelled name shows up as a failed
// comparison.
QStringList column(QAbstractItemModel *model, const QByteArray &role) {
    const int r = model->roleNames().key(role, -1);
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data(r).toString();
    return out;
}

// Gives the first match, or -1 when there is none.
int rowOf(QAbstractItemModel *model, const QByteArray &role, const QString &value) {
    return int(column(model, role).indexOf(value));
}

// A row of -1 gives an invalid value, and that reads as false. A check that something is false
// should first make sure the row exists.
QVariant at(QAbstractItemModel *model, int row, const QByteArray &role) {
    return model->index(row, 0).data(model->roleNames().key(role, -1));
}

// Parses without exceptions: a body that is not JSON gives a discarded value, which fails the
// comparison instead of ending the test program.
json bodyOf(const kestrin::standin::RecordedRequest &r) { return json::parse(r.body.toStdString(), nullptr, false); }

QString decoded(const kestrin::standin::RecordedRequest &r) { return QUrl::fromPercentEncoding(r.query.toUtf8()); }

} // namespace

class TestStaffInvites : public QObject {
    Q_OBJECT

private slots:
    // --- invite codes ------------------------------------------------------

    void listsTheOpenCodesOnlineThenFromTheCache() {
        Admin a;
        auto vm = a.make<InviteCodesViewModel>();
        // Attached before the rows arrive, so the tester watches the model while it fills and not
        // just its final state.
        QAbstractItemModelTester tester(vm->codes());
        QVERIFY(a.loaded(*vm));
        QStringList codes = column(vm->codes(), "code");
        // Sorted to compare which codes are listed, whatever their order; the order is looked at
        // separately below.
        codes.sort();
        QCOMPARE(codes, (QStringList{"HM4TZ9RE", "K7WP3QHD", "LION-4455", "SUNB-2025"}));
        // Newest first.
        QCOMPARE(column(vm->codes(), "code").last(), QStringLiteral("HM4TZ9RE"));
        const auto reads = a.calls("/rest/v1/staff_invite_codes", "GET");
        QCOMPARE(reads.size(), 1);
        const QString q = decoded(reads[0]);
        // Checked in parts, because the limit on expires_at holds a time that differs from run to
        // run.
        for (const QString &part : {QStringLiteral("select=*"), "school_id=eq." + kSchool, QStringLiteral("is_used=eq.false"),
                                    QStringLiteral("expires_at=gt."), QStringLiteral("order=created_at.desc.nullslast"),
                                    QStringLiteral("limit=50")})
            QVERIFY2(q.contains(part), qPrintable(q));
        const int urgent = rowOf(vm->codes(), "code", "HM4TZ9RE");
        QVERIFY(at(vm->codes(), urgent, "urgent").toBool());
        QCOMPARE(at(vm->codes(), rowOf(vm->codes(), "code", "K7WP3QHD"), "detail").toString(),
                 QStringLiteral("Teacher · nomsa@demo.kestrin.test"));

        // Offline: the codes of the last listing, from the cache.
        a.f.server.setUnreachable(true);
        // The server is already unreachable here, so the new reading that this sets off has to
        // fall back on the cache.
        a.f.container->invalidate(staffInvitesProvider(kSchool));
        QVERIFY(a.loaded(*vm));
        QVERIFY(vm->state()->isFromCache());
        QCOMPARE(vm->codes()->rowCount(), 4);
    }

    // The rows cover a class with an e-mail, a role that takes no class, and a class role left
    // without one. An address of blanks counts as no address, as does an empty one.
    void generatesACode_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("classId");
        QTest::addColumn<QString>("email");
        QTest::newRow("teacher of a class, e-mailed") << "teacher" << kButterflies << "  nomvula@demo.kestrin.test ";
        QTest::newRow("administrator, no e-mail") << "admin" << "" << "   ";
        QTest::newRow("relief teacher without class") << "temp_teacher" << "" << "";
    }
    void generatesACode() {
        QFETCH(QString, role);
        QFETCH(QString, classId);
        QFETCH(QString, email);
        // Administrators are invited by the school's owner only.
        Admin a(role == QLatin1String("admin") ? QStringLiteral("owner@demo.kestrin.test") : kHeadmaster);
        auto vm = a.make<InviteCodesViewModel>();
        QVERIFY(a.loaded(*vm));
        vm->chooseRole(role);
        vm->chooseClass(classId);
        vm->setEmail(email);
        // The signal carries the code, the role and whether an e-mail went out, in this order. The
        // spies have to exist before generateNow(), or they would miss it.
        QSignalSpy generated(vm.get(), &InviteCodesViewModel::codeGenerated);
        QSignalSpy messages(vm.get(), &ViewModel::message);
        a.f.server.clearRequests();
        await(vm->generateNow());
        QVERIFY(!vm->busy());
        QCOMPARE(generated.size(), 1);
        QCOMPARE(messages.size(), 0);
        const QString code = generated[0][0].toString();
        QCOMPARE(generated[0][1].toString(), role);
        const bool withEmail = !email.trimmed().isEmpty();
        QCOMPARE(generated[0][2].toBool(), withEmail);

        const auto rpc = a.calls("/rest/v1/rpc/generate_staff_invite_code", "POST");
        QCOMPARE(rpc.size(), 1);
        // The expected body comes from inviteParameters() itself, so this shows that the model
        // hands its form over rightly, with an empty class as no value. It does not test what that
        // function makes of them.
        QCOMPARE(bodyOf(rpc[0]).dump(),
                 staff::inviteParameters(kSchool, role,
                                         classId.isEmpty() ? std::nullopt : std::optional<QString>(classId), email)
                     .dump());
        const auto stored = a.f.server.store().query(
            "SELECT role, class_id, invited_email, is_used FROM staff_invite_codes WHERE code = ?", {code});
        QCOMPARE(stored.size(), 1);
        QCOMPARE(QString::fromStdString(stored[0]["role"].get<std::string>()), role);
        QCOMPARE(stored[0]["class_id"].is_null(), classId.isEmpty());

        const auto sent = a.f.server.store().query(
            "SELECT to_email, invite_code, role, school_name, invited_by_name FROM _sent_staff_invites");
        QCOMPARE(sent.size(), withEmail ? 1 : 0);
        // Counted at the function as well as in the table of sent mails: without an address the
        // function must not be called at all.
        QCOMPARE(a.calls("/functions/v1/send-staff-invite").size(), withEmail ? 1 : 0);
        if (withEmail) {
            // The form held blanks around the address, and the mail goes to the trimmed one.
            QCOMPARE(sent[0]["to_email"], json(email.trimmed().toStdString()));
            QCOMPARE(sent[0]["invite_code"], json(code.toStdString()));
            QCOMPARE(sent[0]["school_name"], json("Sunbird Preschool"));
            QCOMPARE(sent[0]["invited_by_name"], json("Hanna Venter"));
        }
        // The list reloads with the new code.
        QVERIFY(waitUntil([&] { return column(vm->codes(), "code").contains(code); }));
        // The dialog closed: the class and the address start empty, the role stays.
        vm->dialogClosed();
        QCOMPARE(vm->email(), QString());
        QCOMPARE(vm->classId(), QString());
        QCOMPARE(vm->role(), role);
    }

    // The code is made first and the mail sent afterwards, so a failure of the mail leaves a valid
    // code. The user has to see the code and learn of the failure, which is why both a signal and
    // a message are expected.
    void aFailedEmailIsReportedAndNotClaimed() {
        Admin a;
        auto vm = a.make<InviteCodesViewModel>();
        QVERIFY(a.loaded(*vm));
        vm->setEmail(QStringLiteral("someone@demo.kestrin.test"));
        a.f.server.injectFault("POST", "/functions/v1/send-staff-invite", Fault{502, R"({"error":"mail relay down"})"});
        QSignalSpy generated(vm.get(), &InviteCodesViewModel::codeGenerated);
        QSignalSpy messages(vm.get(), &ViewModel::message);
        await(vm->generateNow());
        // The code exists and is shown, without "Invite email sent".
        QCOMPARE(generated.size(), 1);
        QCOMPARE(generated[0][2].toBool(), false);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0][0].toString().startsWith(QStringLiteral("Error: ")), qPrintable(messages[0][0].toString()));
        QVERIFY(a.f.server.store().query("SELECT id FROM _sent_staff_invites").isEmpty());
        QVERIFY(!vm->busy());
    }

    void aFailedProcedureKeepsTheForm() {
        Admin a;
        auto vm = a.make<InviteCodesViewModel>();
        QVERIFY(a.loaded(*vm));
        // Choices that differ from an untouched form, so that a reset after the failure would be
        // noticed.
        vm->chooseRole(QStringLiteral("temp_teacher"));
        vm->chooseClass(kLions);
        vm->setEmail(QStringLiteral("x@demo.kestrin.test"));
        a.f.server.injectFault("POST", "/rest/v1/rpc/generate_staff_invite_code",
                               Fault{400, R"({"code":"22023","message":"Invalid role"})"});
        QSignalSpy generated(vm.get(), &InviteCodesViewModel::codeGenerated);
        QSignalSpy messages(vm.get(), &ViewModel::message);
        a.f.server.clearRequests();
        await(vm->generateNow());
        QCOMPARE(generated.size(), 0);
        QCOMPARE(messages.size(), 1);
        // In the user's words, never the database's.
        QCOMPARE(messages[0][0].toString(), QStringLiteral("Error: The change could not be saved. Nothing was changed."));
        QCOMPARE(vm->role(), QStringLiteral("temp_teacher"));
        QCOMPARE(vm->classId(), kLions);
        QCOMPARE(vm->email(), QStringLiteral("x@demo.kestrin.test"));
        QVERIFY(!vm->busy());
        // The procedure failed, so there is no code to mail and no reason to read the list again.
        QVERIFY(a.calls("/functions/v1/send-staff-invite").isEmpty());
        QVERIFY(a.calls("/rest/v1/staff_invite_codes", "GET").isEmpty());
    }

    // Walks through the roles in an order that matters. The relief teacher keeps the class, the
    // administrator loses it, and going back to teacher shows the field again but does not bring
    // the old class back.
    void aRoleWithoutClassClearsTheClass() {
        Admin a;
        auto vm = a.make<InviteCodesViewModel>();
        vm->chooseClass(kButterflies);
        vm->chooseRole(QStringLiteral("temp_teacher"));
        QCOMPARE(vm->classId(), kButterflies);
        vm->chooseRole(QStringLiteral("admin"));
        QVERIFY(!vm->showsClass());
        QCOMPARE(vm->classId(), QString());
        vm->chooseRole(QStringLiteral("teacher"));
        QVERIFY(vm->showsClass());
        QCOMPARE(vm->classId(), QString());
        QVERIFY(waitUntil([&] { return !vm->classesLoading(); }));
        const ChoiceListModel *choices = vm->classChoices();
        // The two demo classes and the entry for no class make three. That entry comes first and
        // its value is empty, the same as classId() when nothing is chosen.
        QCOMPARE(choices->count(), 3);
        QCOMPARE(choices->labelAt(0), QStringLiteral("No specific class"));
        QCOMPARE(choices->valueAt(0).toString(), QString());
    }

    void revokeNamesTheSchoolAndTheCode() {
        Admin a;
        auto vm = a.make<InviteCodesViewModel>();
        QVERIFY(a.loaded(*vm));
        a.f.server.clearRequests();
        // Revoking marks the code as used and keeps its row. The list asks for unused codes, so
        // the code leaves it with the next reading.
        await(vm->revokeNow(QStringLiteral("SUNB-2025")));
        const auto patches = a.calls("/rest/v1/staff_invite_codes", "PATCH");
        QCOMPARE(patches.size(), 1);
        const QString q = decoded(patches[0]);
        // The request names the school besides the code, so a code of another school is left
        // alone.
        QVERIFY2(q.contains("school_id=eq." + kSchool), qPrintable(q));
        QVERIFY2(q.contains(QStringLiteral("code=eq.SUNB-2025")), qPrintable(q));
        QCOMPARE(bodyOf(patches[0]), json::parse(R"({"is_used":true})"));
        QCOMPARE(a.f.server.store().query("SELECT is_used FROM staff_invite_codes WHERE code = 'SUNB-2025'")[0]["is_used"],
                 json(true));
        QVERIFY(waitUntil([&] { return !column(vm->codes(), "code").contains(QStringLiteral("SUNB-2025")); }));

        // A failed revoke changes nothing and is not reported.
        a.f.server.injectFault("PATCH", "/rest/v1/staff_invite_codes", Fault{503, R"({"message":"down"})"});
        QSignalSpy messages(vm.get(), &ViewModel::message);
        await(vm->revokeNow(QStringLiteral("LION-4455")));
        QCOMPARE(messages.size(), 0);
        // The code is still listed: a failed revoke must not take it off the list ahead of the
        // backend.
        QVERIFY(column(vm->codes(), "code").contains(QStringLiteral("LION-4455")));
    }

    // --- current staff -----------------------------------------------------

    void listsTheStaffButNotParents() {
        Admin a;
        // Added before the list is first read, so that a query without the filter would bring the
        // parent in.
        a.f.server.store().exec("INSERT INTO user_roles (user_id, school_id, role) VALUES (?, ?, 'parent')",
                                {QStringLiteral("5c4f2a10-0000-4000-8000-00000000fa01"), kSchool});
        auto vm = a.make<CurrentStaffViewModel>();
        QAbstractItemModelTester tester(vm->staff());
        QVERIFY(a.loaded(*vm));
        // Class names can arrive after the memberships, so loaded() alone does not make this
        // column complete.
        QVERIFY(waitUntil([&] { return column(vm->staff(), "className").contains(QStringLiteral("Butterflies")); }));
        const QStringList roles = column(vm->staff(), "role");
        QVERIFY(!roles.contains(QStringLiteral("parent")));
        QCOMPARE(roles.size(), 6);
        // Ordered by role, descending.
        QStringList sorted = roles;
        // Compares as plain text: "temp_teacher" comes before "teacher", as m is greater than a,
        // and "super_admin" before "headmaster".
        std::sort(sorted.begin(), sorted.end(), std::greater<QString>());
        QCOMPARE(roles, sorted);
        const int grace = rowOf(vm->staff(), "name", "Grace Adams");
        // Without this check the next one would pass for a missing row too, since its value would
        // read as false.
        QVERIFY(grace >= 0);
        QVERIFY(!at(vm->staff(), grace, "active").toBool());
        const int owner = rowOf(vm->staff(), "role", "super_admin");
        QVERIFY(!at(vm->staff(), owner, "editable").toBool());
        const auto reads = a.calls("/rest/v1/user_roles", "GET");
        QVERIFY(!reads.isEmpty());
        // Parents are left out by the backend's filter. They are not fetched and then hidden.
        QVERIFY2(decoded(reads.last()).contains(QStringLiteral("role=neq.parent")), qPrintable(decoded(reads.last())));

        a.f.server.setUnreachable(true);
        a.f.container->invalidate(staffRolesProvider(kSchool));
        QVERIFY(a.loaded(*vm));
        QVERIFY(vm->state()->isFromCache());
        QCOMPARE(vm->staff()->rowCount(), 6);
    }

    void savesRoleAndClass_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("classId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("to relief teacher of the Lions")
            << "temp_teacher" << kLions << QStringLiteral(R"({"role":"temp_teacher","class_id":"%1"})").arg(kLions);
        QTest::newRow("teacher without class") << "teacher" << "" << R"({"role":"teacher","class_id":null})";
        // A class is chosen along with a role that takes none, and null is sent in its place.
        QTest::newRow("to headmaster") << "headmaster" << kButterflies << R"({"role":"headmaster","class_id":null})";
    }
    void savesRoleAndClass() {
        QFETCH(QString, role);
        QFETCH(QString, classId);
        QFETCH(QString, expected);
        Admin a;
        StaffEditViewModel vm;
        // Passes the school, the membership, its role and class, and whether it has access. These
        // are the stored values from which the sheet starts.
        vm.setRow(kSchool, kThandiRole, QStringLiteral("teacher"), kButterflies, true);
        vm.attachTo(*a.f.container);
        QCOMPARE(vm.role(), QStringLiteral("teacher"));
        QCOMPARE(vm.classId(), kButterflies);
        // The role is chosen before the class, so for the headmaster the class arrives after the
        // role has ruled it out and still must not be saved.
        vm.chooseRole(role);
        vm.chooseClass(classId);
        QSignalSpy done(&vm, &StaffEditViewModel::done);
        await(vm.saveNow());
        QCOMPARE(done.size(), 1);
        const auto patches = a.calls("/rest/v1/user_roles", "PATCH");
        QCOMPARE(patches.size(), 1);
        // The changed row is asked back: an update that changed none is not a save.
        QCOMPARE(decoded(patches[0]), "select=id&id=eq." + kThandiRole);
        QCOMPARE(bodyOf(patches[0]).dump(), json::parse(expected.toStdString()).dump());
        const auto stored = a.f.server.store().query("SELECT role, class_id FROM user_roles WHERE id = ?", {kThandiRole});
        QCOMPARE(QString::fromStdString(stored[0]["role"].get<std::string>()), role);
    }

    void aFailedSaveKeepsTheSheet() {
        Admin a;
        StaffEditViewModel vm;
        vm.setRow(kSchool, kThandiRole, QStringLiteral("teacher"), kButterflies, true);
        vm.attachTo(*a.f.container);
        a.f.server.injectFault("PATCH", "/rest/v1/user_roles", Fault{503, R"({"message":"busy"})"});
        QSignalSpy done(&vm, &StaffEditViewModel::done);
        QSignalSpy messages(&vm, &ViewModel::message);
        // Nothing was changed in the sheet, yet the save is sent, since the injected fault has to
        // answer a request for the message to appear.
        await(vm.saveNow());
        QCOMPARE(done.size(), 0);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0][0].toString().startsWith(QStringLiteral("Error: ")));
        QVERIFY(!vm.busy());
        // Access: a failed change says why, and the sheet stays.
        await(vm.toggleAccessNow());
        QCOMPARE(done.size(), 0);
        QCOMPARE(messages.size(), 2);
        // The server answered: its failure is not "could not be reached".
        QCOMPARE(messages[1][0].toString(), QStringLiteral("Error: The change could not be saved. Nothing was changed."));
    }

    // Who may change whom is the backend's to decide: the headmaster's sheet
    // offers every role and sends the change; the backend's refusal (of the
    // role given, or of a membership out of the headmaster's reach) is said
    // in the user's words, the sheet stays open and the membership stays as
    // it was.
    void aRefusedRoleShowsAsTheError_data() {
        // Two kinds of refusal: a role the headmaster may not give, and a membership the
        // headmaster may not touch. Both are said in the same words.
        QTest::addColumn<QString>("roleId");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("said");
        const QString admin = QStringLiteral("5c4f2a10-0000-4000-8000-0000000008b2");
        QTest::newRow("the teacher made an administrator")
            << kThandiRole << "teacher" << "admin" << "Error: You do not have permission to make this change.";
        QTest::newRow("an administrator made a teacher")
            << admin << "admin" << "teacher" << "Error: You do not have permission to make this change.";
    }
    void aRefusedRoleShowsAsTheError() {
        QFETCH(QString, roleId);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, said);
        Admin a; // the headmaster
        StaffEditViewModel vm;
        vm.setRow(kSchool, roleId, from, QString(), true);
        vm.attachTo(*a.f.container);
        // Compared with their order, and for a user who may not give the last of them: the sheet
        // does not sort out roles beforehand.
        QCOMPARE(column(vm.roles(), "value"), QStringList({"teacher", "temp_teacher", "headmaster", "admin"}));
        vm.chooseRole(to);
        QSignalSpy done(&vm, &StaffEditViewModel::done);
        QSignalSpy messages(&vm, &ViewModel::message);
        await(vm.saveNow());
        QCOMPARE(done.size(), 0);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), said);
        // After a refusal the sheet goes back to the stored role. The invite form does otherwise
        // and keeps what was chosen.
        QCOMPARE(vm.role(), from); // the sheet shows the stored role again
        QVERIFY(!vm.busy());
        // One request shows that the change was sent and refused by the backend, not stopped in
        // the app.
        QCOMPARE(a.calls("/rest/v1/user_roles", "PATCH").size(), 1);
        const auto stored = a.f.server.store().query("SELECT role, is_active FROM user_roles WHERE id = ?", {roleId});
        QCOMPARE(QString::fromStdString(stored[0]["role"].get<std::string>()), from);
        // Taking an administrator's access away is refused alike.
        if (from == QLatin1String("admin")) {
            await(vm.toggleAccessNow());
            QCOMPARE(messages.size(), 2);
            QCOMPARE(messages[1][0].toString(), said);
            QCOMPARE(a.calls("/rest/v1/user_roles", "PATCH").size(), 2);
            QCOMPARE(a.f.server.store().query("SELECT is_active FROM user_roles WHERE id = ?", {roleId})[0]["is_active"],
                     json(true));
        }
    }

    // Every user is offered the four roles in the invitation and the sheet,
    // and every membership opens but a super_admin's (their own too: the
    // backend says what it refuses).
    void everyUserIsOfferedEveryRole_data() {
        QTest::addColumn<QString>("email");
        QTest::newRow("headmaster") << kHeadmaster;
        QTest::newRow("owner") << QStringLiteral("owner@demo.kestrin.test");
    }
    void everyUserIsOfferedEveryRole() {
        QFETCH(QString, email);
        Admin a(email);
        auto invites = a.make<InviteCodesViewModel>();
        QCOMPARE(column(invites->roles(), "value"), QStringList({"teacher", "temp_teacher", "headmaster", "admin"}));

        auto staffList = a.make<CurrentStaffViewModel>();
        QVERIFY(a.loaded(*staffList));
        // An empty list would let the loop below pass without checking anything.
        QVERIFY(waitUntil([&] { return staffList->staff()->rowCount() > 0; }));
        for (int r = 0; r < staffList->staff()->rowCount(); ++r) {
            const QString role = at(staffList->staff(), r, "role").toString();
            QCOMPARE(at(staffList->staff(), r, "editable").toBool(), role != QLatin1String("super_admin"));
        }
    }

    // The headmaster's own membership: the rights change no row and answer
    // no error. Neither the role nor the access change closes the sheet as
    // if saved; each says so and leaves the membership as it was.
    void anOwnMembershipChangedNowhereIsAnError() {
        // The membership of the user who is signed in.
        const QString ownRole = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000b1");
        Admin a; // the headmaster
        StaffEditViewModel vm;
        vm.setRow(kSchool, ownRole, QStringLiteral("headmaster"), QString(), true);
        vm.attachTo(*a.f.container);
        vm.chooseRole(QStringLiteral("teacher"));
        QSignalSpy done(&vm, &StaffEditViewModel::done);
        QSignalSpy messages(&vm, &ViewModel::message);
        // The backend answers with success but with no changed row. The id asked back by the
        // update makes that visible: an empty answer is treated as a failure, so done() stays
        // silent.
        await(vm.saveNow());
        QCOMPARE(a.calls("/rest/v1/user_roles", "PATCH").size(), 1);
        QCOMPARE(done.size(), 0);
        QCOMPARE(messages.size(), 1);
        // Worded for the membership, unlike the text for a refusal that the backend reports as an
        // error.
        QCOMPARE(messages[0][0].toString(), QStringLiteral("Error: You do not have permission to change this membership."));
        QVERIFY(!vm.busy());
        QCOMPARE(vm.role(), QStringLiteral("headmaster")); // as stored
        // The access change takes the same path and meets the same empty answer, so it needs the
        // same check.
        await(vm.toggleAccessNow());
        QCOMPARE(a.calls("/rest/v1/user_roles", "PATCH").size(), 2);
        QCOMPARE(done.size(), 0);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[1][0].toString(), QStringLiteral("Error: You do not have permission to change this membership."));
        const auto stored = a.f.server.store().query("SELECT role, is_active FROM user_roles WHERE id = ?", {ownRole});
        QCOMPARE(QString::fromStdString(stored[0]["role"].get<std::string>()), QStringLiteral("headmaster"));
        QCOMPARE(stored[0]["is_active"], json(true));
    }

    // A headmaster is offered Administrator too; the backend refuses the
    // code, and the form says so in the user's words and keeps its choices.
    void aRefusedAdminCodeShowsAsTheError() {
        Admin a; // the headmaster
        auto vm = a.make<InviteCodesViewModel>();
        QVERIFY(a.loaded(*vm));
        QVERIFY(column(vm->roles(), "value").contains(QStringLiteral("admin")));
        vm->chooseRole(QStringLiteral("admin"));
        QSignalSpy generated(vm.get(), &InviteCodesViewModel::codeGenerated);
        QSignalSpy messages(vm.get(), &ViewModel::message);
        a.f.server.clearRequests();
        await(vm->generateNow());
        QCOMPARE(generated.size(), 0);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), QStringLiteral("Error: You do not have permission to make this change."));
        QCOMPARE(a.calls("/rest/v1/rpc/generate_staff_invite_code").size(), 1);
        // The choice stays, so the user can pick another role without filling in the form again.
        QCOMPARE(vm->role(), QStringLiteral("admin"));
        QVERIFY(!vm->busy());
        // A refused code must leave no row behind, not even an unused one.
        QVERIFY(a.f.server.store().query("SELECT id FROM staff_invite_codes WHERE role = 'admin'").isEmpty());
    }

    // A membership can come without a role. The sheet then starts as for a teacher, with the class
    // field showing, and not with nothing chosen.
    void rowWithoutRoleOpensAsTeacher() {
        Admin a;
        StaffEditViewModel vm;
        vm.setRow(kSchool, kThandiRole, QString(), QString(), true);
        vm.attachTo(*a.f.container);
        QCOMPARE(vm.role(), QStringLiteral("teacher"));
        QVERIFY(vm.showsClass());
    }

    void accessGoesOffAndOn() {
        Admin a;
        // Both rounds use the same row: the first takes access from on to off, the second from off
        // to on, so the second depends on what the first stored. A new model is made for each, as
        // setRow() tells it the current state.
        for (bool active : {true, false}) {
            StaffEditViewModel vm;
            vm.setRow(kSchool, kThandiRole, QStringLiteral("teacher"), kButterflies, active);
            vm.attachTo(*a.f.container);
            QSignalSpy done(&vm, &StaffEditViewModel::done);
            await(vm.toggleAccessNow());
            QCOMPARE(done.size(), 1);
            QCOMPARE(a.f.server.store().query("SELECT is_active FROM user_roles WHERE id = ?", {kThandiRole})[0]["is_active"],
                     json(!active));
        }
    }

    // --- the whole way: a code, a sign-up, a member --------------------------

    void aNewTeacherSignsUpWithAGeneratedCode() {
        // Joins the parts the other tests check alone: the headmaster's container makes the code,
        // a second container signs up with it, and the first one then has to show the member and
        // drop the code.
        Admin a;
        auto codes = a.make<InviteCodesViewModel>();
        QVERIFY(a.loaded(*codes));
        codes->chooseRole(QStringLiteral("teacher"));
        codes->chooseClass(kLions);
        QSignalSpy generated(codes.get(), &InviteCodesViewModel::codeGenerated);
        await(codes->generateNow());
        QCOMPARE(generated.size(), 1);
        const QString code = generated[0][0].toString();

        // Somebody else's machine: a signed-out client signs up with the code.
        auto client = a.f.makeClient();
        // Declared before the database, so it is destroyed after it and the file is not removed
        // while still in use.
        QTemporaryDir dir;
        AppDatabase::Options options;
        options.filePath = dir.filePath(QStringLiteral("other.sqlite"));
        auto db = std::make_shared<AppDatabase>(options);
        {
            // A second container with its own client and database, so neither the headmaster's
            // session nor the cache can help the sign-up. The block ends it before the client
            // goes, to which it holds a plain pointer.
            ProviderContainer other({supabaseClientProvider.overrideWithValue(client.get()),
                                     appDatabaseProvider.overrideWithValue(db)});
            SignUpViewModel signUp;
            signUp.attachTo(other);
            // Typed in small letters on purpose: the code has to be accepted whatever its case.
            signUp.setFields(code.toLower(), QStringLiteral("Nomvula"), QStringLiteral("Zwane"),
                             QStringLiteral("nomvula@demo.kestrin.test"), QStringLiteral("a good password"));
            await(signUp.submit());
            QCOMPARE(signUp.errorMessage(), QString());
        }

        auto staff = a.make<CurrentStaffViewModel>();
        // The sign-up happened in the other container, so this one has not heard of it and must be
        // told to read again.
        a.f.container->invalidate(staffRolesProvider(kSchool));
        QVERIFY(waitUntil([&] { return rowOf(staff->staff(), "name", "Nomvula Zwane") >= 0; }));
        // The class chosen with the code has to arrive at the new membership. Its name can come
        // later than the row, hence a wait of its own.
        QVERIFY(waitUntil([&] {
            return at(staff->staff(), rowOf(staff->staff(), "name", "Nomvula Zwane"), "className").toString() ==
                   QStringLiteral("Little Lions");
        }));
        // The code is used: it leaves the open codes.
        a.f.container->invalidate(staffInvitesProvider(kSchool));
        QVERIFY(waitUntil([&] { return !column(codes->codes(), "code").contains(code); }));
    }
};

QTEST_MAIN(TestStaffInvites)
#include "tst_staff_invites.moc"
