// The administration screens' main actions as the headmaster does them
// through the real window, each checked against what the stand-in keeps:
// a staff invite code generated, a class created, a child added, a parent's
// invite code generated for a child, an operating day switched on, and an
// entry of the audit log opened.
#include "invite_codes_listed.h"
#include "screen_harness.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QDate>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QFloat16>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

// Clicks and types through the administration screens and compares the outcome with the rows the
// server holds. A test opens a ScreenHarness, signs in, pushes a route and finds items by object
// name. Before the deciding click it usually clears the recorded requests, then waits first for a
// request and next for the stored row, so a failure shows which half went wrong. The store is
// reached through a static accessor and can be read or changed before a window exists, which two
// of the tests rely on.
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");

// Turns null, numbers and other values that are not strings into an empty QString. Calling
// get<std::string>() on them would throw, whereas an empty text simply fails the comparison.
QString text(const json &value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }
// Accepts the number 1 as well as true, since json treats the two as different values and a flag
// in the store may be read back as a number.
bool isTrue(const json &value) { return value == 1 || value == true; }

QList<json> rows(const char *sql, const QVariantList &params = {}) {
    return ScreenHarness::server().store().query(QString::fromLatin1(sql), params);
}

// The visible item (a dropdown's entry, popups included) showing exactly `label`.
QQuickItem *itemShowing(QQuickItem *under, const QString &label) {
    // An invisible item ends the search of its whole branch, so the entries of a closed dropdown
    // are not found.
    if (!under || !under->isVisible())
        return nullptr;
    // The class is tested by name, which needs no private Qt Quick header. The label must be
    // equal, not merely contained: otherwise looking for "male" could stop at "Female".
    if (under->inherits("QQuickAbstractButton") && under->property("text").toString() == label)
        return under;
    // Goes depth first and returns the first match, so where two visible buttons carry the same
    // label, the one earlier in the item tree wins.
    for (QQuickItem *child : under->childItems())
        if (QQuickItem *found = itemShowing(child, label))
            return found;
    return nullptr;
}

// Opens the dropdown field of that name and clicks the choice shown as `label`.
bool choose(ScreenHarness &h, const QString &field, const QString &label) {
    QQuickItem *item = h.scrollTo(field);
    if (!item)
        return false;
    // The click goes to the box inside the field, not to the field itself, which may cover more
    // than the part that opens the list.
    const QList<QQuickItem *> boxes = item->findChildren<QQuickItem *>(QStringLiteral("dropdownBox"));
    if (boxes.isEmpty() || !h.click(boxes.first()))
        return false;
    QQuickItem *entry = nullptr;
    // Searches from the window's content item because an open popup is not a child of the field.
    // The entry is assigned inside the condition, so it holds the item found by the last poll. The
    // popup needs the event loop to appear, and qWaitFor keeps that running.
    if (!QTest::qWaitFor([&] { return (entry = itemShowing(h.window()->contentItem(), label)) != nullptr; },
                         kPatienceMs))
        return false;
    h.settle(300); // the popup's opening transition
    return h.click(entry);
}

// Is a macro because QVERIFY2 fails by returning from the function it stands in. In a helper
// function it would leave only the helper, and the test would carry on.
#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

class TestAdminActions : public QObject {
    Q_OBJECT

private slots:
    // Staff: a teacher's invite code for an email; the code the dialog shows
    // is the one stored, for the school, made by the headmaster.
    void generateStaffInvite() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/staff")));
        QVERIFY(h.waitFor(QStringLiteral("staffInviteScreen")));
        QVERIFY(h.waitFor(QStringLiteral("inviteRole_teacher")));
        QVERIFY(h.click(QStringLiteral("inviteRole_teacher")));
        KESTRIN_TRY_VERIFY(inviteCodesListed(h));
        QVERIFY(h.typeInto(QStringLiteral("inviteEmailField"), QStringLiteral("lerato@sunbeams.example")));
        // Drops the requests made while loading the screen and its list. Otherwise the wait below
        // could be met by the earlier read of the same table, before the click had done anything.
        h.clearRequests();
        QVERIFY(h.click(QStringLiteral("generateInviteButton")));
        KESTRIN_TRY_VERIFY(!h.requestsTo(QStringLiteral("staff_invite_codes")).isEmpty());
        QList<json> stored;
        // The query is part of the condition, so it runs again at each poll, and stored keeps the
        // rows of the poll that succeeded. The checks below then need no further read.
        KESTRIN_TRY_VERIFY(
            !(stored = rows("SELECT * FROM staff_invite_codes WHERE invited_email = ?",
                            {QStringLiteral("lerato@sunbeams.example")}))
                 .isEmpty());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(text(stored.first()["role"]), QStringLiteral("teacher"));
        QCOMPARE(text(stored.first()["school_id"]), kSchool);
        QCOMPARE(text(stored.first()["created_by"]), demoUserId(DemoUser::Headmaster));
        QQuickItem *code = h.waitFor(QStringLiteral("dialogInviteCode"));
        QVERIFY(code);
        // Polls instead of comparing once, since the dialog's text item can exist before the code
        // has been put into it.
        KESTRIN_TRY_COMPARE(code->property("text").toString(), text(stored.first()["code"]));
        NO_WARNINGS(h);
    }

    // Classes: "Add class", its name, age group and capacity typed, saved.
    void createClass() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/classes")));
        QVERIFY(h.waitFor(QStringLiteral("manageClassesScreen")));
        QVERIFY(h.click(h.waitFor(QStringLiteral("addClassButton"))));
        QVERIFY(h.waitFor(QStringLiteral("classNameField")));
        QVERIFY(h.typeInto(QStringLiteral("classNameField"), QStringLiteral("Dragonflies")));
        QVERIFY(h.typeInto(QStringLiteral("ageGroupField"), QStringLiteral("4-5 years")));
        QVERIFY(h.typeInto(QStringLiteral("capacityField"), QStringLiteral("18")));
        h.clearRequests();
        // The button may lie below the visible part of the form, and a click needs it in view.
        QVERIFY(h.scrollTo(QStringLiteral("saveClassButton")));
        QVERIFY(h.click(QStringLiteral("saveClassButton")));
        KESTRIN_TRY_VERIFY(!h.requestsTo(QStringLiteral("classes")).isEmpty());
        QList<json> stored;
        KESTRIN_TRY_VERIFY(
            !(stored = rows("SELECT * FROM classes WHERE name = ?", {QStringLiteral("Dragonflies")})).isEmpty());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(text(stored.first()["school_id"]), kSchool);
        QCOMPARE(text(stored.first()["age_group"]), QStringLiteral("4-5 years"));
        // The capacity was typed as text but must be stored as a number: json holding the string
        // "18" is not equal to 18. On failure the whole row is printed.
        QVERIFY2(stored.first()["capacity"] == 18, stored.first().dump().c_str());
        QVERIFY(isTrue(stored.first()["is_active"]));
        // The list shows the new class.
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Dragonflies")));
        NO_WARNINGS(h);
    }

    // A new school's first step, in the app's smallest window: without a
    // class, the empty state's own "Add Class" opens the class form, and the
    // class saved there is listed in its place.
    void createTheFirstClass() {
        // Remembers which classes were active, so that the clean-up switches on just those. A
        // class that was already inactive stays so.
        QStringList active;
        for (const json &row : rows("SELECT id FROM classes WHERE school_id = ? AND is_active = 1", {kSchool}))
            active << text(row["id"]);
        QVERIFY(!active.isEmpty());
        // Runs before the harness is created, so the screen finds no active class on its first
        // read and shows the empty state at once.
        ScreenHarness::server().store().exec("UPDATE classes SET is_active = 0 WHERE school_id = ?", {kSchool});
        // Puts the store back on every way out, including the early return of a failed check.
        // Being declared before the harness, it is destroyed after it, so the window is gone by
        // the time the rows change.
        const auto restore = qScopeGuard([&] {
            for (const QString &id : std::as_const(active))
                ScreenHarness::server().store().exec("UPDATE classes SET is_active = 1 WHERE id = ?", {id});
            // The config rows go first because they are found through the class's name. Once the
            // class itself was deleted, the inner SELECT would return nothing and they would stay
            // behind.
            ScreenHarness::server().store().exec("DELETE FROM class_daily_log_config WHERE class_id IN "
                                                 "(SELECT id FROM classes WHERE name = 'Ladybirds')");
            ScreenHarness::server().store().exec("DELETE FROM classes WHERE name = 'Ladybirds'");
        });

        ScreenHarness h({.size = {720, 560}});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/classes")));
        QQuickItem *empty = h.waitFor(QStringLiteral("noClasses"));
        QVERIFY(empty);
        QQuickItem *add = nullptr;
        // More than one empty state may offer an action under this name, so only a visible one
        // inside the "noClasses" item is taken.
        for (QQuickItem *item : h.findAll(QStringLiteral("emptyStateAction")))
            if (item->isVisible() && empty->isAncestorOf(item))
                add = item;
        QVERIFY(add);
        QCOMPARE(add->property("text").toString(), QStringLiteral("Add Class"));
        h.saveScreenshot(QStringLiteral("admin_classes_empty_narrow"));
        QVERIFY(h.click(add));
        QVERIFY(h.waitFor(QStringLiteral("classNameField")));
        QVERIFY(h.typeInto(QStringLiteral("classNameField"), QStringLiteral("Ladybirds")));
        h.clearRequests();
        QVERIFY(h.scrollTo(QStringLiteral("saveClassButton")));
        QVERIFY(h.click(QStringLiteral("saveClassButton")));
        QList<json> stored;
        KESTRIN_TRY_VERIFY(
            !(stored = rows("SELECT * FROM classes WHERE name = ?", {QStringLiteral("Ladybirds")})).isEmpty());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(text(stored.first()["school_id"]), kSchool);
        // The list takes the empty state's place.
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Ladybirds")));
        KESTRIN_TRY_VERIFY(!empty->isVisible());
        NO_WARNINGS(h);
    }

    // Add child: names typed, date of birth picked, gender and class chosen
    // from their lists, "Add Child" clicked.
    void addChild() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/add-child")));
        QVERIFY(h.waitFor(QStringLiteral("addChildScreen")));
        QVERIFY(h.typeInto(h.waitFor(QStringLiteral("firstNameField")), QStringLiteral("Zanele")));
        QVERIFY(h.typeInto(QStringLiteral("lastNameField"), QStringLiteral("Mokoena")));
        QVERIFY(h.click(QStringLiteral("dateOfBirthField")));
        QVERIFY(h.waitFor(QStringLiteral("datePickerOk")));
        h.settle(300);
        QVERIFY(h.click(QStringLiteral("datePickerOk")));
        // The picker counts as closed whether its button is gone or only hidden. The first half
        // also keeps the second from calling isVisible() on null. The next field is used only
        // after this, so the picker cannot take its click.
        KESTRIN_TRY_VERIFY(!h.find(QStringLiteral("datePickerOk")) ||
                           !h.find(QStringLiteral("datePickerOk"))->isVisible());
        QVERIFY(choose(h, QStringLiteral("genderField"), QStringLiteral("Female")));
        KESTRIN_TRY_VERIFY(h.waitFor(QStringLiteral("classField")));
        QVERIFY(choose(h, QStringLiteral("classField"), QStringLiteral("Butterflies")));
        h.clearRequests();
        QVERIFY(h.scrollTo(QStringLiteral("addChildButton")));
        QVERIFY(h.click(QStringLiteral("addChildButton")));
        KESTRIN_TRY_VERIFY(!h.requestsTo(QStringLiteral("children")).isEmpty());
        QList<json> stored;
        KESTRIN_TRY_VERIFY(!(stored = rows("SELECT * FROM children WHERE first_name = ? AND last_name = ?",
                                           {QStringLiteral("Zanele"), QStringLiteral("Mokoena")}))
                                .isEmpty());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(text(stored.first()["class_id"]), kButterflies);
        QCOMPARE(text(stored.first()["school_id"]), kSchool);
        QCOMPARE(text(stored.first()["gender"]), QStringLiteral("female"));
        // The test confirms the picker without choosing a day, so this is the date it opens on:
        // 1095 days, or 3 × 365, before today. With one leap day in between, that is a day later
        // than the same date three years ago.
        QCOMPARE(text(stored.first()["date_of_birth"]),
                 QDate::currentDate().addDays(-1095).toString(Qt::ISODate));
        NO_WARNINGS(h);
    }

    // Parents' invite codes: Amahle chosen in the picker, a code generated;
    // the code shown is the one stored for her.
    void generateParentInviteCode() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/invite-codes")));
        QVERIFY(h.waitFor(QStringLiteral("inviteCodesScreen")));
        QVERIFY(h.click(h.waitFor(QStringLiteral("childSelector"))));
        QVERIFY(h.waitFor(QStringLiteral("pick_") + kAmahle));
        QVERIFY(h.click(QStringLiteral("pick_") + kAmahle));
        // Waits for the button to be enabled as well as present, because a click on a disabled
        // button would do nothing and the test would fail later, further from the cause.
        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("generateCodeButton")) &&
                           h.find(QStringLiteral("generateCodeButton"))->isEnabled());
        h.settle(500); // the picker's closing transition
        // The child may already have codes, so the test counts them before the click and expects
        // exactly one more, for example 2 and then 3.
        const int before = int(rows("SELECT id FROM child_invite_codes WHERE child_id = ?", {kAmahle}).size());
        h.clearRequests();
        QVERIFY(h.click(QStringLiteral("generateCodeButton")));
        // Accepts a request anywhere under the REST root, so it does not matter whether the code
        // is made by an insert into a table or by a function call.
        KESTRIN_TRY_VERIFY(!h.requestsUnder(QStringLiteral("/rest/v1/")).isEmpty());
        KESTRIN_TRY_COMPARE(
            int(rows("SELECT id FROM child_invite_codes WHERE child_id = ?", {kAmahle}).size()), before + 1);
        // Two codes can carry the same created_at. The rowid then decides, as the row inserted
        // later normally has the higher one, so this is the code just made.
        const auto newest = rows("SELECT * FROM child_invite_codes WHERE child_id = ? ORDER BY created_at DESC, "
                                 "rowid DESC LIMIT 1",
                                 {kAmahle});
        QCOMPARE(text(newest.first()["school_id"]), kSchool);
        QCOMPARE(text(newest.first()["created_by"]), demoUserId(DemoUser::Headmaster));
        QQuickItem *shown = h.waitFor(QStringLiteral("lastCodeText"));
        QVERIFY(shown);
        KESTRIN_TRY_COMPARE(shown->property("text").toString(), text(newest.first()["code"]));
        NO_WARNINGS(h);
    }

    // School settings: Saturday switched on is saved in the school's
    // settings with the weekdays already there (in Afrikaans).
    void switchOnAnOperatingDay() {
        ScreenHarness h({.language = QStringLiteral("af")});
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/school-settings")));
        QVERIFY(h.waitFor(QStringLiteral("schoolSettingsScreen")));
        QVERIFY(h.scrollTo(QStringLiteral("dayToggle_6")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Bedryfsdae")));
        // The day must start switched off. If it were already on, the click would switch it off
        // and the checks below would test the wrong change.
        QVERIFY(!h.find(QStringLiteral("dayToggle_6"))->property("on").toBool());
        h.clearRequests();
        QVERIFY(h.click(QStringLiteral("dayToggle_6")));
        KESTRIN_TRY_VERIFY(!h.requestsTo(QStringLiteral("schools")).isEmpty() ||
                               !h.requestsUnder(QStringLiteral("/rest/v1/rpc/")).isEmpty());
        // The pattern runs from the key to the first closing bracket, so the 6 must be inside the
        // list: operating_days":[1,5,6] matches, but operating_days":[1,5],"x":6 does not. Because
        // dump() is searched as text, it works whether settings come back as an object or as a
        // string with escaped quotes.
        KESTRIN_TRY_VERIFY(
            QString::fromStdString(rows("SELECT settings FROM schools WHERE id = ?", {kSchool}).first()["settings"].dump())
                .contains(QRegularExpression(QStringLiteral("operating_days[^\\]]*6"))));
        const QString settings =
            QString::fromStdString(rows("SELECT settings FROM schools WHERE id = ?", {kSchool}).first()["settings"].dump());
        // Saving must add to the list, not replace it. A list holding only the 6 passes the wait
        // above but fails here at day 1.
        for (const char *day : {"1", "2", "3", "4", "5", "6"})
            QVERIFY2(settings.contains(QRegularExpression(QStringLiteral("operating_days[^\\]]*") + QLatin1String(day))),
                     qPrintable(settings));
        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("dayToggle_6"))->property("on").toBool());
        NO_WARNINGS(h);
    }

    // Audit log: the newest entry's tile opens its detail sheet naming the table.
    void openAuditEntry() {
        // Reads the entry before the window opens, because its id is needed to build the tile's
        // object name. An entry logged later, during sign-in for instance, does not change which
        // tile is opened.
        const auto newest =
            rows("SELECT id, table_name FROM audit_log WHERE school_id = ? ORDER BY created_at DESC LIMIT 1", {kSchool});
        QVERIFY(!newest.isEmpty());
        const QString id = text(newest.first()["id"]);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/audit")));
        QVERIFY(h.waitFor(QStringLiteral("auditLogScreen")));
        QVERIFY(h.waitFor(QStringLiteral("auditTile_") + id));
        QVERIFY(h.click(QStringLiteral("auditTile_") + id));
        QVERIFY(h.waitFor(QStringLiteral("auditDetail")));
        QQuickItem *table = h.waitFor(QStringLiteral("detailTable"));
        QVERIFY(table);
        // Looks for the table name inside the text and ignores case, so the sheet may add words
        // around it or capitalise it. On failure the text shown is printed.
        QVERIFY2(table->property("text").toString().contains(text(newest.first()["table_name"]), Qt::CaseInsensitive),
                 qPrintable(table->property("text").toString()));
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestAdminActions)
#include "tst_admin_actions.moc"
