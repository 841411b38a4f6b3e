// The rights table, row by row: which roles may do what, asked the one way
// every screen asks.
#include "data/models/rights.h"

#include <QTest>

using namespace kestrin;

namespace {

using R = KestrinRole;
// table() loops over this list, so a new role is tested only once it is added here.
const QList<KestrinRole> kAllRoles{R::SuperAdmin, R::Admin, R::Headmaster, R::Teacher, R::TempTeacher, R::Parent};

// Keeps the memberships in the order given, which matters because can() goes by the first one. An
// empty list makes a user who is still waiting for a school.
AppUser userWith(QList<UserSchoolRole> roles) {
    AppUser user;
    user.fullName = QStringLiteral("Thandi Mokoena");
    user.roles = std::move(roles);
    return user;
}

// The class id has three states the tests tell apart: left out, present but empty, and a real id
// such as "c-1". Only the last counts as having a class.
UserSchoolRole membership(KestrinRole role, std::optional<QString> classId = std::nullopt) {
    UserSchoolRole m;
    m.id = QStringLiteral("r-1");
    m.schoolId = QStringLiteral("s-1");
    m.role = role;
    m.classId = std::move(classId);
    return m;
}

} // namespace

// The expected table is written out by hand here and compared with the answers of can(), so
// changing a right means changing both. Rights are asked by role and by user, and the two ways
// must agree.
class TestRights : public QObject {
    Q_OBJECT

private slots:
    // The listed roles are the full set: table() also checks that a role left out of a row is
    // refused. Parent appears in no row, so a parent must be refused everywhere.
    void table_data() {
        QTest::addColumn<Right>("right");
        QTest::addColumn<QList<KestrinRole>>("roles");  // the roles that have it
        QTest::addColumn<bool>("needsClass");

        QTest::newRow("edit a child, upload its photo, link it to a family")
            << Right::EditChild << QList<KestrinRole>{R::SuperAdmin, R::Admin, R::Headmaster} << false;
        QTest::newRow("see all classes, choose the calendar's class")
            << Right::SeeAllClasses << QList<KestrinRole>{R::SuperAdmin, R::Admin, R::Headmaster} << false;
        QTest::newRow("create and change families, their children and parents")
            << Right::ManageFamilies << QList<KestrinRole>{R::SuperAdmin, R::Admin} << false;
        QTest::newRow("add, edit and delete calendar events")
            << Right::ManageCalendarEvents << QList<KestrinRole>{R::SuperAdmin, R::Admin} << false;
        QTest::newRow("delete an announcement, write a school-wide one")
            << Right::ManageAnnouncements << QList<KestrinRole>{R::SuperAdmin, R::Admin} << false;
        QTest::newRow("delete a photo")
            << Right::DeletePhoto << QList<KestrinRole>{R::SuperAdmin, R::Admin, R::Headmaster} << false;
        // This is a limit more than a privilege, so the administrative roles are absent. It is the
        // one row that needs a class: a teacher without one has neither this right nor
        // SeeAllClasses.
        QTest::newRow("see only the own class's children, threads and photos")
            << Right::SeeOwnClassOnly << QList<KestrinRole>{R::Teacher, R::TempTeacher} << true;
        // Holds for all roles but Parent, and a teacher needs no class for it.
        QTest::newRow("every other action, the family codes card included")
            << Right::StaffAction << QList<KestrinRole>{R::SuperAdmin, R::Admin, R::Headmaster, R::Teacher, R::TempTeacher}
            << false;
        QTest::newRow("administrative dashboard and administration hub")
            << Right::Administer << QList<KestrinRole>{R::SuperAdmin, R::Admin, R::Headmaster} << false;
        QTest::newRow("generate, record payments, cancel, see overdue accounts")
            << Right::ManageBilling << QList<KestrinRole>{R::SuperAdmin, R::Admin} << false;
        // Narrower than ManageBilling: an Admin may record payments but not change the fee
        // templates.
        QTest::newRow("fee templates and billing settings") << Right::ManageBillingSetup
                                                            << QList<KestrinRole>{R::SuperAdmin} << false;
    }

    // Every role against every row, with and without a class of its own; a
    // signed-in user is asked through the first membership.
    void table() {
        QFETCH(Right, right);
        QFETCH(QList<KestrinRole>, roles);
        QFETCH(bool, needsClass);
        for (KestrinRole role : kAllRoles) {
            // Names role and right in the failure message, since the loop runs through all roles
            // within a single data row.
            const QString what = kestrinRoleValue(role) + QLatin1Char(' ') + rightName(right);
            const bool listed = roles.contains(role);
            QVERIFY2(can(role, right, true) == listed, qPrintable(what + " with a class"));
            // For example, Teacher with SeeOwnClassOnly is true with a class and false without,
            // while Admin with ManageFamilies is true both times.
            QVERIFY2(can(role, right, false) == (listed && !needsClass), qPrintable(what + " without a class"));

            const AppUser withClass = userWith({membership(role, QStringLiteral("c-1"))});
            QVERIFY2(can(&withClass, right) == listed, qPrintable(what + ", user with a class"));
            const AppUser withoutClass = userWith({membership(role)});
            QVERIFY2(can(&withoutClass, right) == (listed && !needsClass), qPrintable(what + ", user without a class"));
            // The optional holds a value here, but an empty one. Testing only whether the id is
            // present would wrongly give this teacher a class.
            const AppUser emptyClass = userWith({membership(role, QString())});
            QVERIFY2(can(&emptyClass, right) == (listed && !needsClass), qPrintable(what + ", empty class id"));
        }
        // No user, or one still waiting for a school: no right at all.
        QVERIFY(!can(std::optional<KestrinRole>(), right));
        // The cast gives the null a type, so that the pointer form of can() is the one asked.
        QVERIFY(!can(static_cast<const AppUser *>(nullptr), right));
        QVERIFY(!can(std::optional<AppUser>(), right));
        const AppUser waiting = userWith({});
        QVERIFY(!can(&waiting, right));
    }

    // Only the first membership counts.
    void firstMembershipDecides() {
        // Both users hold the same two memberships and only the order differs. Were rights merged
        // across memberships, the first user would gain ManageFamilies and the second would be
        // limited to one class.
        const AppUser teacherFirst = userWith({membership(R::Teacher, QStringLiteral("c-1")), membership(R::Admin)});
        QVERIFY(!can(&teacherFirst, Right::ManageFamilies));
        QVERIFY(can(&teacherFirst, Right::SeeOwnClassOnly));
        const AppUser adminFirst = userWith({membership(R::Admin), membership(R::Teacher, QStringLiteral("c-1"))});
        QVERIFY(can(&adminFirst, Right::ManageFamilies));
        QVERIFY(!can(&adminFirst, Right::SeeOwnClassOnly));
    }

    // One row per right, in order.
    void everyRightHasOneRow() {
        // Size and position together prove that each value from 0 to ManageBillingSetup has
        // exactly one row, so a right's number can serve as its index. A row missing in the middle
        // shifts the later ones and fails the position check. A right added after
        // ManageBillingSetup must take its place in the size check.
        const QList<RightRule> &table = rightsTable();
        QCOMPARE(table.size(), int(Right::ManageBillingSetup) + 1);
        for (int i = 0; i < table.size(); ++i) {
            QCOMPARE(int(table[i].right), i);
            QVERIFY(!rightName(table[i].right).isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestRights)
#include "tst_rights.moc"
