// The decisions of the administration hub and staff management: the hub's
// tiles by role and billing module, role labels and colours, the staff rows,
// what a role change writes, the invite procedure's parameters, the
// invitation e-mail and the expiry lines of open codes.
#include "features/admin/admin_hub.h"
#include "features/admin/staff_management.h"
#include "features/admin/staff_invite_view_model.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using Json = nlohmann::ordered_json;

// Test columns keep their cells as meta-typed values, so the optional role needs this declaration
// to pass through addColumn and QFETCH. It has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<KestrinRole>)

namespace {

// Builds a user with at most one role, always headmaster of school s1. Without withRole the role
// list stays empty and schoolName is ignored, which is how the roleless case of the invitation
// e-mail is made.
AppUser userWith(const QString &name, const QString &schoolName, bool withRole) {
    AppUser u;
    u.fullName = name;
    if (withRole) {
        UserSchoolRole r;
        r.schoolId = QStringLiteral("s1");
        r.schoolName = schoolName;
        r.role = KestrinRole::Headmaster;
        u.roles << r;
    }
    return u;
}

} // namespace

// Qt Test runs each slot ending in _data first, then the slot of the same name once for each row.
// QFETCH finds a cell by column name and type, so a renamed or retyped column must be changed in
// both slots. The slots share no state; each builds its own input and can run alone.
class TestStaffManagement : public QObject {
    Q_OBJECT

private slots:
    void hubTilesByRoleAndBilling_data() {
        QTest::addColumn<std::optional<KestrinRole>>("role");
        QTest::addColumn<bool>("billing");
        QTest::addColumn<QStringList>("routes");
        const QStringList without{"/admin/school-settings", "/admin/children", "/admin/classes", "/admin/staff",
                                  "/admin/incidents", "/admin/audit"};
        // Differs from the list above only by /billing, and its place between staff and incidents
        // matters because the lists are compared in order.
        const QStringList with{"/admin/school-settings", "/admin/children", "/admin/classes", "/admin/staff",
                               "/billing", "/admin/incidents", "/admin/audit"};
        // These three roles are the ones for which the billing module makes a difference, so each
        // gets a row with the module on and one with it off.
        for (KestrinRole r : {KestrinRole::SuperAdmin, KestrinRole::Admin, KestrinRole::Headmaster}) {
            const QByteArray name = kestrinRoleValue(r).toLatin1();
            QTest::newRow(name + ", billing on") << std::optional<KestrinRole>(r) << true << with;
            QTest::newRow(name + ", billing off") << std::optional<KestrinRole>(r) << false << without;
        }
        // The module alone is not enough: with billing on, a role outside the three above still
        // gets the list without /billing.
        QTest::newRow("teacher, billing on") << std::optional<KestrinRole>(KestrinRole::Teacher) << true << without;
        QTest::newRow("relief teacher, billing on")
            << std::optional<KestrinRole>(KestrinRole::TempTeacher) << true << without;
        // An empty optional stands for no known role. The hub still shows its six other tiles
        // then; only billing is held back.
        QTest::newRow("no user, billing on") << std::optional<KestrinRole>() << true << without;
    }
    void hubTilesByRoleAndBilling() {
        QFETCH(std::optional<KestrinRole>, role);
        QFETCH(bool, billing);
        QFETCH(QStringList, routes);
        SchoolModules modules;
        modules.billing = billing;
        const QList<AdminTile> tiles = adminTiles(role, modules);
        QStringList got;
        QStringList captions;
        for (const AdminTile &t : tiles) {
            got << t.route;
            if (t.firstOfSection)
                captions << t.section;
        }
        // Compares order as well as content, so moving a tile in the hub fails here too. A failed
        // QCOMPARE leaves the function, so the first() below is not reached with an empty list.
        QCOMPARE(got, routes);
        // Each caption once, above the first tile of its section.
        QCOMPARE(captions, (QStringList{"SCHOOL", "PEOPLE", "OPERATIONS"}));
        QCOMPARE(tiles.first().title, QStringLiteral("School Settings"));
    }

    void roleLabelsAndColours_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("label");
        // The values are written as alpha, red, green, blue. The leading FF is full opacity, and
        // it is part of the comparison because rgba() returns the alpha too.
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<bool>("classRole");
        QTest::newRow("teacher") << "teacher" << "Teacher" << QRgb(0xFFB8E0C8) << true;
        QTest::newRow("relief") << "temp_teacher" << "Relief Teacher" << QRgb(0xFFB8E0C8) << true;
        QTest::newRow("headmaster") << "headmaster" << "Headmaster" << QRgb(0xFFA5D4DC) << false;
        QTest::newRow("admin") << "admin" << "Administrator" << QRgb(0xFF9DC49C) << false;
        QTest::newRow("super admin") << "super_admin" << "Super Admin" << QRgb(0xFF9DC49C) << false;
        // A role without a label of its own falls back to its raw value, and its colour to the one
        // teachers have. It still does not count as a class role, so colour must not be used to
        // tell class roles apart.
        QTest::newRow("unknown value shown as is") << "caretaker" << "caretaker" << QRgb(0xFFB8E0C8) << false;
        QTest::newRow("parent") << "parent" << "parent" << QRgb(0xFFB8E0C8) << false;
    }
    void roleLabelsAndColours() {
        QFETCH(QString, role);
        QFETCH(QString, label);
        QFETCH(QRgb, colour);
        QFETCH(bool, classRole);
        QCOMPARE(staff::roleLabel(role), label);
        QCOMPARE(staff::roleColour(role).rgba(), colour);
        QCOMPARE(staff::isClassRole(role), classRole);
    }

    void staffRows_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("editable");
        // The initials are a single upper-case letter: "thandi M" gives "T", not "TM", while the
        // name itself keeps its lower-case start.
        QTest::newRow("teacher with class")
            << R"({"id":"r1","role":"teacher","class_id":"c1","is_active":true,"user_profiles":{"full_name":"thandi M","avatar_url":null}})"
            << "thandi M" << "T" << true << "Butterflies" << true;
        // A null profile and an empty name are different cases. Without a profile the name becomes
        // "Unknown" with initial "U"; with an empty full_name, as in the next row, the name stays
        // empty and the initial is "?".
        QTest::newRow("no profile") << R"({"id":"r2","role":"admin","class_id":null,"is_active":false,"user_profiles":null})"
                                    << "Unknown" << "U" << false << "" << true;
        QTest::newRow("empty name") << R"({"id":"r3","role":"headmaster","user_profiles":{"full_name":""}})"
                                    << "" << "?" << true << "" << true;
        QTest::newRow("is_active absent counts as active")
            << R"({"id":"r4","role":"teacher","user_profiles":{"full_name":"Ann"}})" << "Ann" << "A" << true << ""
            << true;
        // A class id that the lookup does not hold gives an empty class name. The raw id is not
        // shown in its place.
        QTest::newRow("class not among the school's")
            << R"({"id":"r5","role":"teacher","class_id":"gone","user_profiles":{"full_name":"Bo"}})" << "Bo" << "B"
            << true << "" << true;
        QTest::newRow("super admin cannot be opened")
            << R"({"id":"r6","role":"super_admin","user_profiles":{"full_name":"Owner"}})" << "Owner" << "O" << true
            << "" << false;
    }
    void staffRows() {
        QFETCH(QString, row);
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QFETCH(bool, active);
        QFETCH(QString, className);
        QFETCH(bool, editable);
        // The second argument maps class ids to names; c1 is the only class known to these rows.
        const staff::StaffRow r = staff::staffRowOf(Json::parse(row.toStdString()), {{"c1", "Butterflies"}});
        QCOMPARE(r.name, name);
        QCOMPARE(r.initials, initials);
        QCOMPARE(r.active, active);
        QCOMPARE(r.className, className);
        QCOMPARE(r.editable, editable);
    }

    void rolePatches_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("classId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("teacher with class") << "teacher" << "c1" << R"({"role":"teacher","class_id":"c1"})";
        // The key is written with an explicit null, not left out, so the patch clears a class the
        // member had before. inviteParameters does the opposite and omits what is not set.
        QTest::newRow("teacher without class") << "teacher" << "" << R"({"role":"teacher","class_id":null})";
        QTest::newRow("relief keeps class") << "temp_teacher" << "c2" << R"({"role":"temp_teacher","class_id":"c2"})";
        // A class id is passed in here and must still come out as null: a role that is not a class
        // role cannot keep one.
        QTest::newRow("headmaster drops class") << "headmaster" << "c1" << R"({"role":"headmaster","class_id":null})";
        QTest::newRow("admin drops class") << "admin" << "c1" << R"({"role":"admin","class_id":null})";
    }
    void rolePatches() {
        QFETCH(QString, role);
        QFETCH(QString, classId);
        QFETCH(QString, expected);
        // An empty cell stands for no class, since the column holds plain strings.
        const std::optional<QString> cls = classId.isEmpty() ? std::nullopt : std::optional<QString>(classId);
        // Parsing and dumping the expected text evens out its formatting. Json is ordered_json,
        // which keeps insertion order, so the order of the keys is compared as well.
        QCOMPARE(staff::rolePatch(role, cls).dump(), Json::parse(expected.toStdString()).dump());
    }

    // Who may give which role is the backend's to decide: every role is
    // offered to every user, and every row opens but a super_admin's.
    void everyRoleOfferedEveryRowOpens_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("opens");
        QTest::newRow("a teacher") << "teacher" << true;
        QTest::newRow("an administrator") << "admin" << true;
        QTest::newRow("a member without a role") << "" << true;
        QTest::newRow("the owner") << "super_admin" << false;
    }
    void everyRoleOfferedEveryRowOpens() {
        QFETCH(QString, member);
        QFETCH(bool, opens);
        // Fixes both the set and the order of the roles on offer. super_admin is not among them,
        // matching the row that cannot be opened.
        QCOMPARE(staff::assignableRoles().join(u','), QStringLiteral("teacher,temp_teacher,headmaster,admin"));
        QStringList offered;
        for (const RoleChoice &c : roleChoices())
            offered << c.value;
        // The choices shown and the assignable roles come from two functions; this keeps them in
        // step, value by value and in the same order.
        QCOMPARE(offered, staff::assignableRoles());
        // The row carries no user_profiles, class_id or is_active, so staffRowOf must cope with
        // their absence. The empty role must still give an editable row.
        const Json row = {{"id", "r1"}, {"role", member.toStdString()}, {"user_id", "u-other"}};
        QCOMPARE(staff::staffRowOf(row, {}).editable, opens);
    }

    void changeFailures_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        const QString denied = QStringLiteral("You do not have permission to make this change.");
        QTest::newRow("row security") << "42501" << 403 << denied;
        QTest::newRow("signed out") << "PGRST301" << 401 << denied;
        // Status 0 with an empty code means that no answer came. The 503 and 502 rows below have
        // the same empty code, so the status alone separates them from this case.
        QTest::newRow("no answer") << "" << 0 << "The server could not be reached. Nothing was changed; try again.";
        // An answer, even a failing one, is not "could not be reached".
        QTest::newRow("server failure") << "" << 503 << "The change could not be saved. Nothing was changed.";
        QTest::newRow("gateway failure") << "" << 502 << "The change could not be saved. Nothing was changed.";
        // An error code that is not about permission gets the general text, although the code is
        // known.
        QTest::newRow("a constraint") << "23505" << 409 << "The change could not be saved. Nothing was changed.";
    }
    void changeFailures() {
        QFETCH(QString, code);
        QFETCH(int, status);
        // QTEST compares the result with the cell of the current row in the column named "text".
        QTEST(staff::staffChangeFailure(code, status), "text");
    }

    void inviteParameters_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("classId");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        QTest::newRow("role only") << "admin" << "" << "" << R"({"p_school_id":"s1","p_role":"admin"})";
        // The address loses its surrounding blanks before it is sent, and the optional keys follow
        // the required ones in this order.
        QTest::newRow("class and address, trimmed")
            << "teacher" << "c1" << "  new@school.test "
            << R"({"p_school_id":"s1","p_role":"teacher","p_class_id":"c1","p_invited_email":"new@school.test"})";
        // Three blanks trim to nothing, so p_invited_email is omitted, not sent as an empty
        // string. p_class_id is missing for the same reason: no class was given.
        QTest::newRow("blank address left out") << "temp_teacher" << "" << "   "
                                                << R"({"p_school_id":"s1","p_role":"temp_teacher"})";
    }
    void inviteParameters() {
        QFETCH(QString, role);
        QFETCH(QString, classId);
        QFETCH(QString, email);
        QFETCH(QString, expected);
        const std::optional<QString> cls = classId.isEmpty() ? std::nullopt : std::optional<QString>(classId);
        QCOMPARE(staff::inviteParameters("s1", role, cls, email).dump(), Json::parse(expected.toStdString()).dump());
    }

    void inviteEmailBodies() {
        const AppUser head = userWith("Hanna Venter", "Sunbird Preschool", true);
        // The address is trimmed here too, and the role goes out as its raw value "teacher", not
        // as the label. School and inviter are taken from the signed-in user passed by pointer.
        QCOMPARE(staff::inviteEmailBody(" a@b.test ", "K7WP3QHD", "teacher", &head).dump(),
                 std::string(R"({"to_email":"a@b.test","invite_code":"K7WP3QHD","role":"teacher",)"
                             R"("school_name":"Sunbird Preschool","invited_by_name":"Hanna Venter"})"));
        // With no role there is no school to name, so the body falls back to "your school".
        const AppUser roleless = userWith("Nobody Yet", "", false);
        QCOMPARE(staff::inviteEmailBody("a@b.test", "X", "admin", &roleless)["school_name"], Json("your school"));
        // A null user is allowed: the school falls back in the same way and the inviter is null.
        const Json none = staff::inviteEmailBody("a@b.test", "X", "admin", nullptr);
        QCOMPARE(none["school_name"], Json("your school"));
        QVERIFY(none["invited_by_name"].is_null());
        // An empty full name counts as no name and becomes null, while the school name is still
        // available from the role.
        const AppUser nameless = userWith("", "Sunbird Preschool", true);
        QVERIFY(staff::inviteEmailBody("a@b.test", "X", "admin", &nameless)["invited_by_name"].is_null());
    }

    void expiryLines_data() {
        QTest::addColumn<QString>("expiresAt");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("urgent");
        // Now is 2026-03-02 10:00 local time (UTC+2 in Johannesburg).
        // The whole days left, truncated: never more time than is left.
        QTest::newRow("within the day") << "2026-03-02T20:00:00+00:00" << "Expires today" << true;
        // 23 hours and 59 minutes are left, which is zero whole days, so the line says today
        // although the date is tomorrow's.
        QTest::newRow("a day less a minute") << "2026-03-03T07:59:00+00:00" << "Expires today" << true;
        // This code ran out 32 hours before now. A negative span gets the same line as zero days,
        // and no negative count is shown.
        QTest::newRow("already expired") << "2026-03-01T00:00:00+00:00" << "Expires today" << true;
        QTest::newRow("expired a minute ago") << "2026-03-02T07:59:00+00:00" << "Expires today" << true;
        QTest::newRow("exactly one day") << "2026-03-03T08:00:00+00:00" << "1" << true;
        QTest::newRow("one day and three hours") << "2026-03-03T11:00:00+00:00" << "1" << true;
        QTest::newRow("two days less a minute") << "2026-03-04T07:59:00+00:00" << "1" << true;
        // The urgent flag changes here: 48 hours give 2 and are not urgent, while 47 hours and 59
        // minutes in the row above give 1 and are.
        QTest::newRow("two whole days") << "2026-03-04T08:00:00+00:00" << "2" << false;
        QTest::newRow("six days and a minute") << "2026-03-08T08:01:00+00:00" << "6" << false;
        QTest::newRow("six days and two hours") << "2026-03-08T10:00:00+00:00" << "6" << false;
        QTest::newRow("seven days less a minute") << "2026-03-09T07:59:00+00:00" << "6" << false;
        QTest::newRow("exactly seven days") << "2026-03-09T08:00:00+00:00" << "7" << false;
        QTest::newRow("seven days and a minute") << "2026-03-09T08:01:00+00:00" << "7" << false;
        // A time without an offset is read as local: 09:59 is one minute short of seven days, so
        // 6. Read as UTC it would be 11:59 local time and give 7.
        QTest::newRow("local time without an offset") << "2026-03-09T09:59:00" << "6" << false;
        // Six fractional digits must parse, and the part of a second beyond seven days must not
        // change the count.
        QTest::newRow("microseconds, as the backend writes them") << "2026-03-09T08:00:00.999999+00:00" << "7" << false;
        // Text that is no time gives no line at all, not an error text. An empty expected text
        // marks this case in the test below.
        QTest::newRow("not a time") << "soon" << "" << false;
        QTest::newRow("absent") << "" << "" << false;
    }
    void expiryLines() {
        QFETCH(QString, expiresAt);
        QFETCH(QString, text);
        QFETCH(bool, urgent);
        // Built in the machine's local zone, so the rows with an offset hold only where local time
        // is UTC+2 on that date: 10:00 is then 08:00 UTC, the time the exact-day rows use.
        const QDateTime now(QDate(2026, 3, 2), QTime(10, 0));
        const auto line =
            staff::expiryLine(expiresAt.isEmpty() ? std::nullopt : std::optional<QString>(expiresAt), now);
        if (text.isEmpty()) {
            QVERIFY(!line);
            return;
        }
        QVERIFY(line);
        // A count of days is the plural text of the catalogue for that count.
        bool isCount = false;
        // A cell such as "7" converts and is treated as a count; "Expires today" does not convert
        // and is compared as it stands.
        const int days = text.toInt(&isCount);
        QCOMPARE(line->text, isCount ? QCoreApplication::translate("StaffManagement", "Expires in %n day(s)", nullptr, days)
                                     : text);
        // The expected text above comes from the same translate call, so this separately makes
        // sure that the number really appears in the line.
        if (isCount)
            QVERIFY(line->text.contains(text));
        QCOMPARE(line->urgent, urgent);
    }

    void inviteCodeRows() {
        const QDateTime now(QDate(2026, 3, 2), QTime(10, 0));
        const auto r = staff::inviteCodeRowOf(
            Json::parse(R"({"id":"i1","code":"K7WP3QHD","role":"temp_teacher","invited_email":"x@y.test",)"
                        R"("expires_at":"2026-03-08T09:00:00+00:00"})"),
            now);
        QCOMPARE(r.code, QStringLiteral("K7WP3QHD"));
        // The detail joins the role's label, not its raw value, to the invited address with a
        // middle dot.
        QCOMPARE(r.detail, QStringLiteral("Relief Teacher · x@y.test"));
        // Six days and an hour left: six whole days.
        QCOMPARE(r.expiry, QCoreApplication::translate("StaffManagement", "Expires in %n day(s)", nullptr, 6));
        QVERIFY(!r.urgent);
        // With only an id present, each text is empty: no separator is left over in the detail and
        // no expiry is made up.
        const auto bare = staff::inviteCodeRowOf(Json::parse(R"({"id":"i2"})"), now);
        QCOMPARE(bare.code, QString());
        QCOMPARE(bare.detail, QString());
        QCOMPARE(bare.expiry, QString());
        QCOMPARE(staff::validityLine("headmaster"), QStringLiteral("Valid for 7 days · Role: Headmaster"));
    }
};

// Creates a QCoreApplication without a GUI, which is enough because no widget or window is opened
// here. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestStaffManagement)
#include "tst_staff_management.moc"
