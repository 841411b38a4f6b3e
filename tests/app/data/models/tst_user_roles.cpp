/*
 * Checks how stored role words and membership rows become roles, and what an AppUser then answers
 * from its memberships. A method ending in _data fills a table, and Qt Test runs the method named
 * without that ending once per row, fetching the columns by name. The subjects build on one
 * another: a word to a role and back, a JSON row to a UserSchoolRole, then a user whose
 * memberships are appended in order. Rows are JSON made in the tests, so no backend or database
 * takes part.
 */
#include "data/models/app_user.h"
#include "data/models/kestrin_role.h"
#include "data/models/user_school_role.h"

#include <QTest>

using namespace kestrin;
using json = nlohmann::ordered_json;

class TestUserRoles : public QObject {
    Q_OBJECT

private slots:
    // A word must match exactly: a capital letter, a leading space, an unknown word and an empty
    // one give Teacher, which may not view all classes. An unreadable role thus narrows what the
    // user sees.
    void roleFromString_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("allClasses");
        QTest::newRow("super_admin") << "super_admin" << int(KestrinRole::SuperAdmin) << true;
        QTest::newRow("admin") << "admin" << int(KestrinRole::Admin) << true;
        QTest::newRow("headmaster") << "headmaster" << int(KestrinRole::Headmaster) << true;
        QTest::newRow("teacher") << "teacher" << int(KestrinRole::Teacher) << false;
        QTest::newRow("temp_teacher") << "temp_teacher" << int(KestrinRole::TempTeacher) << false;
        QTest::newRow("parent") << "parent" << int(KestrinRole::Parent) << false;
        QTest::newRow("capital letter") << "Admin" << int(KestrinRole::Teacher) << false;
        QTest::newRow("unknown word") << "janitor" << int(KestrinRole::Teacher) << false;
        QTest::newRow("empty") << "" << int(KestrinRole::Teacher) << false;
        QTest::newRow("padded") << " admin" << int(KestrinRole::Teacher) << false;
    }
    void roleFromString() {
        QFETCH(QString, stored);
        QFETCH(int, role);
        QFETCH(bool, allClasses);
        QCOMPARE(int(kestrinRoleFromString(stored)), role);
        // Asks about the expected role, which the comparison above has just proved equal to the
        // parsed one.
        QCOMPARE(canViewAllClasses(KestrinRole(role)), allClasses);
    }

    // A role other than Teacher whose word the parser did not know would come back as Teacher and
    // fail here.
    void storedValuesRoundTrip() {
        for (auto r : {KestrinRole::SuperAdmin, KestrinRole::Admin, KestrinRole::Headmaster, KestrinRole::Teacher,
                       KestrinRole::TempTeacher, KestrinRole::Parent})
            QCOMPARE(kestrinRoleFromString(kestrinRoleValue(r)), r);
    }

    // A class_id that is null or absent means no class. With schools null, absent or nameless, the
    // school name is empty.
    void membershipFromRow_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("schoolName");
        QTest::addColumn<QString>("classId"); // "-" for none
        QTest::addColumn<int>("role");
        QTest::newRow("full") << R"({"id":"r1","school_id":"s1","role":"teacher","class_id":"k1","schools":{"name":"Sunbird"}})"
                              << "Sunbird" << "k1" << int(KestrinRole::Teacher);
        QTest::newRow("whole school") << R"({"id":"r1","school_id":"s1","role":"admin","class_id":null,"schools":{"name":"Sunbird"}})"
                                      << "Sunbird" << "-" << int(KestrinRole::Admin);
        QTest::newRow("no class key") << R"({"id":"r1","school_id":"s1","role":"teacher"})" << "" << "-"
                                      << int(KestrinRole::Teacher);
        QTest::newRow("school null") << R"({"id":"r1","school_id":"s1","role":"headmaster","schools":null})" << ""
                                     << "-" << int(KestrinRole::Headmaster);
        QTest::newRow("school without name") << R"({"id":"r1","school_id":"s1","role":"admin","schools":{"name":null}})"
                                             << "" << "-" << int(KestrinRole::Admin);
        // An unknown role word still reads, as Teacher, while a row with no role at all is refused
        // in unreadableRowsFail.
        QTest::newRow("unknown role") << R"({"id":"r1","school_id":"s1","role":"Owner","schools":{}})" << "" << "-"
                                      << int(KestrinRole::Teacher);
    }
    void membershipFromRow() {
        QFETCH(QString, row);
        QFETCH(QString, schoolName);
        QFETCH(QString, classId);
        QFETCH(int, role);
        const UserSchoolRole r = UserSchoolRole::fromMap(json::parse(row.toStdString()));
        QCOMPARE(r.id, QStringLiteral("r1"));
        QCOMPARE(r.schoolId, QStringLiteral("s1"));
        QCOMPARE(r.schoolName, schoolName);
        // The dash keeps a missing class apart from an empty string, which would not equal it.
        QCOMPARE(r.classId.value_or("-"), classId);
        QCOMPARE(int(r.role), role);
    }

    // id, school_id and role are required here; class_id may be left out but may not be a number.
    void unreadableRowsFail_data() {
        QTest::addColumn<QString>("row");
        QTest::newRow("id missing") << R"({"school_id":"s1","role":"teacher"})";
        QTest::newRow("id number") << R"({"id":7,"school_id":"s1","role":"teacher"})";
        QTest::newRow("school_id null") << R"({"id":"r1","school_id":null,"role":"teacher"})";
        QTest::newRow("role missing") << R"({"id":"r1","school_id":"s1"})";
        QTest::newRow("class_id number") << R"({"id":"r1","school_id":"s1","role":"teacher","class_id":3})";
        QTest::newRow("not an object") << R"(["r1"])";
    }
    void unreadableRowsFail() {
        QFETCH(QString, row);
        // The rows are valid JSON, so parse succeeds and the exception has to come from fromMap.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, UserSchoolRole::fromMap(json::parse(row.toStdString())));
    }

    // Everything the rest of the client reads comes from the first membership.
    void derivedMembers_data() {
        QTest::addColumn<QStringList>("roles"); // "role/class" per membership, class may be empty
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("classId");
        QTest::addColumn<bool>("classScoped");
        QTest::newRow("no membership") << QStringList{} << "" << "" << false;
        QTest::newRow("relief teacher first, admin second") << QStringList{"temp_teacher/c1", "admin/"} << "temp_teacher" << "c1" << true;
        QTest::newRow("admin first") << QStringList{"admin/", "teacher/c2"} << "admin" << "" << false;
        // Scope follows the role, not the presence of a class.
        QTest::newRow("teacher without class") << QStringList{"teacher/"} << "teacher" << "" << true;
        QTest::newRow("capitalised word reads as teacher") << QStringList{"Admin/"} << "teacher" << "" << true;
        // A parent may not view all classes, yet is not class scoped: the two questions are not
        // opposites.
        QTest::newRow("parent") << QStringList{"parent/"} << "parent" << "" << false;
        QTest::newRow("headmaster") << QStringList{"headmaster/"} << "headmaster" << "" << false;
    }
    void derivedMembers() {
        QFETCH(QStringList, roles);
        QFETCH(QString, role);
        QFETCH(QString, classId);
        QFETCH(bool, classScoped);
        AppUser user;
        // Numbers the memberships, so that the school id s0 expected below points to the first
        // one.
        int n = 0;
        for (const QString &r : roles) {
            // Takes what follows the slash: c1 from temp_teacher/c1, and an empty text from
            // admin/, which becomes a null class_id.
            const QString cls = r.section('/', 1);
            json row{{"id", "r" + std::to_string(n)}, {"school_id", "s" + std::to_string(n)}, {"role", r.section('/', 0, 0).toStdString()},
                     {"class_id", cls.isEmpty() ? json(nullptr) : json(cls.toStdString())}};
            user.roles.append(UserSchoolRole::fromMap(row));
            ++n;
        }
        QCOMPARE(user.primaryRole() != nullptr, !roles.isEmpty());
        QCOMPARE(user.role().has_value(), !roles.isEmpty());
        if (user.role())
            QCOMPARE(kestrinRoleValue(*user.role()), role);
        QCOMPARE(user.schoolId().value_or(QString()), roles.isEmpty() ? QString() : QStringLiteral("s0"));
        QCOMPARE(user.classId().value_or(QString()), classId);
        // value_or above hides whether the class is unset or empty; this requires it to be unset.
        QCOMPARE(user.classId().has_value(), !classId.isEmpty());
        QCOMPARE(user.isClassScopedOnly(), classScoped);
    }
};

QTEST_GUILESS_MAIN(TestUserRoles)
#include "tst_user_roles.moc"
