// Screens show the school as it is now. Administration screens opened again
// show what another user changed at the backend since they were last open
// (the rows held show at once, then the backend's); a family's page follows
// its own Link Child and Add Parent; the school's new name reaches the
// profile and the home header without a new sign-in.
#include "screen_harness.h"

#include "standin_server.h"
#include "test_waits.h"

#include <QQuickItem>
#include <QFloat16>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {

const char *const kSchool = standin::StandinServer::kDemoSchoolId;
const char *const kButterflies = standin::StandinServer::kDemoClassId;

// A null, a number or another value that is not a string gives an empty string, so callers can
// test for a missing value with isEmpty().
QString text(const json &value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

// Orders by rowid, which follows the order of insertion, so two entries with the same time cannot
// be confused. Without an entry the id is empty.
QString newestAuditId() {
    const auto rows = ScreenHarness::server().store().query(
        QStringLiteral("SELECT id FROM audit_log WHERE school_id = ? ORDER BY rowid DESC LIMIT 1"),
        {QString::fromLatin1(kSchool)});
    return rows.isEmpty() ? QString() : text(rows.first()["id"]);
}

// Takes the first column of the first row, so the statement should select a single text column. No
// row and a value that is not text both give an empty string.
QString stored(const char *sql, const QVariantList &params = {}) {
    const auto rows = ScreenHarness::server().store().query(QString::fromLatin1(sql), params);
    return rows.isEmpty() ? QString() : text(rows.first().begin().value());
}

// An item can stay in the tree while it is hidden, so being found is not enough to count as shown.
bool shown(ScreenHarness &h, const QString &name) {
    QQuickItem *item = h.find(name);
    return item && item->isVisible();
}

int visibleCount(ScreenHarness &h, const QString &name) {
    int n = 0;
    for (QQuickItem *item : h.findAll(name))
        if (item->isVisible())
            ++n;
    return n;
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in. Inside a
// helper it would leave just the helper, and the test would run on.
#define NO_WARNINGS(h) QVERIFY2((h).unexpectedWarnings().isEmpty(), qPrintable((h).unexpectedWarnings().join(u'\n')))

} // namespace

// The tests about other users follow one pattern: open a screen so that the app holds its data,
// leave it, change the store directly so that the app is not told, then open the screen again. The
// remaining ones make the change through the app's own sheets. Checks on text retry, because the
// data held may show before the backend's answer.
class TestScreensFollowChanges : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test. The server is shared by the whole class, so without the
    // reset a child added by one test would upset the count of 14 in another.
    void init() { ScreenHarness::resetServer(); }

    // A child enrolled by somebody else while the list was closed is listed
    // when the list is opened again.
    void manageChildrenShowsChildrenAddedElsewhere() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/children")));
        QVERIFY(h.waitFor(QStringLiteral("manageChildrenScreen")));
        QQuickItem *count = h.waitFor(QStringLiteral("childCount"));
        QVERIFY(count);
        // Waiting for the first count makes sure the list was loaded and is held before the change
        // is made behind its back.
        KESTRIN_TRY_COMPARE(count->property("text").toString(), QStringLiteral("14 children"));
        QVERIFY(h.back());
        // The screen has to be really closed before the insert. If it were still open, the later
        // push would not show that opening the list reads it again.
        KESTRIN_TRY_VERIFY(h.location() != QStringLiteral("/admin/children"));
        h.settle();

        ScreenHarness::server().store().insertRow(
            QStringLiteral("children"), json{{"school_id", kSchool},
                                             {"class_id", kButterflies},
                                             {"first_name", "Ayanda"},
                                             {"last_name", "Mokoena"},
                                             {"date_of_birth", "2023-03-03"}});

        QVERIFY(h.push(QStringLiteral("/admin/children")));
        // Looked up again, because the item found before belonged to the screen that has been
        // closed and may be gone.
        count = h.waitFor(QStringLiteral("childCount"));
        QVERIFY(count);
        KESTRIN_TRY_COMPARE(count->property("text").toString(), QStringLiteral("15 children"));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Ayanda Mokoena")));
        NO_WARNINGS(h);
    }

    // A change made after the log was first read appears when it is opened again.
    void auditLogShowsLaterChanges() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.push(QStringLiteral("/admin/audit")));
        QVERIFY(h.waitFor(QStringLiteral("auditLogScreen")));
        QVERIFY(h.waitFor(QStringLiteral("auditTile_") + newestAuditId()));
        // Exactly one visible tile for the entry: a count above one would mean that the log lists
        // it twice.
        const int before = visibleCount(h, QStringLiteral("auditTile_") + newestAuditId());
        QCOMPARE(before, 1);
        QVERIFY(h.back());
        KESTRIN_TRY_VERIFY(h.location() != QStringLiteral("/admin/audit"));
        h.settle();

        // Adding a class is a change that the store logs by itself, so the newest audit entry read
        // next is the one for this class.
        ScreenHarness::server().store().insertRow(
            QStringLiteral("classes"), json{{"school_id", kSchool}, {"name", "Dolphins"}, {"color", "#7A9CC6"}});
        const QString added = newestAuditId();
        // With an empty id the wait below would look for a tile named just "auditTile_", and its
        // failure would not tell why.
        QVERIFY(!added.isEmpty());

        QVERIFY(h.push(QStringLiteral("/admin/audit")));
        QVERIFY(h.waitFor(QStringLiteral("auditLogScreen")));
        QVERIFY(h.waitFor(QStringLiteral("auditTile_") + added));
        NO_WARNINGS(h);
    }

    // A membership changed by somebody else shows when the staff list is opened again.
    void staffListShowsMembershipsChangedElsewhere() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/admin/staff")));
        QVERIFY(h.waitFor(QStringLiteral("staffInviteScreen")));
        QVERIFY(h.click(QStringLiteral("currentStaffTab")));
        QVERIFY(h.waitFor(QStringLiteral("staffTile")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Thandi Mokoena")));
        // Gives late tiles time to appear before the marks are counted. A count taken too early
        // would make the comparison with one more mark fail.
        h.settle(300);
        // Counted and not assumed to be zero, since the demo school may already have inactive
        // members.
        const int inactive = visibleCount(h, QStringLiteral("inactiveMark"));
        QVERIFY(h.back());
        KESTRIN_TRY_VERIFY(h.location() != QStringLiteral("/admin/staff"));
        h.settle();

        // Switches the membership off but keeps its row, so the member should stay listed and gain
        // a mark. Naming the school as well leaves memberships elsewhere alone.
        ScreenHarness::server().store().exec(
            QStringLiteral("UPDATE user_roles SET is_active = 0 WHERE user_id = ? AND school_id = ?"),
            {QString::fromLatin1(standin::StandinServer::kDemoTeacherId), QString::fromLatin1(kSchool)});

        QVERIFY(h.push(QStringLiteral("/admin/staff")));
        QVERIFY(h.waitFor(QStringLiteral("staffInviteScreen")));
        QVERIFY(h.click(QStringLiteral("currentStaffTab")));
        QVERIFY(h.waitFor(QStringLiteral("staffTile")));
        KESTRIN_TRY_COMPARE(visibleCount(h, QStringLiteral("inactiveMark")), inactive + 1);
        NO_WARNINGS(h);
    }

    // Linking a child brings its invoices and the balance onto the family's
    // page; adding a parent counts them in the header.
    void familyPageFollowsLinkChildAndAddParent() {
        auto &store = ScreenHarness::server().store();
        // Inserted before the app starts, so its first listing of families already holds the new
        // one.
        const json family = store.insertRow(QStringLiteral("families"),
                                            json{{"school_id", kSchool}, {"display_name", "Van Wyk"}});
        // insertRow may answer with the row itself or with an array holding it, so both shapes are
        // read.
        const QString familyId = text(family.is_array() ? family[0]["id"] : family["id"]);
        QVERIFY(!familyId.isEmpty());
        const QString pieter = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d4");

        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/families")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Van Wyk")));
        QVERIFY(h.push(QStringLiteral("/families/") + familyId));
        QQuickItem *counts = h.waitFor(QStringLiteral("familyCounts"));
        QVERIFY(counts);
        // The zero counts, the empty invoice text and the hidden card are the starting point.
        // Without them the later checks could pass on a page that had shown these things from the
        // beginning.
        KESTRIN_TRY_COMPARE(counts->property("text").toString(), QStringLiteral("0 children · 0 parents"));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("No invoices for this family yet")));
        QVERIFY(!shown(h, QStringLiteral("outstandingCard")));

        QVERIFY(h.click(QStringLiteral("childrenSectionAction")));
        QVERIFY(h.click(QStringLiteral("unlinkedChild-") + pieter));
        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("familyChild-") + pieter));
        // The page could show the child before the write has arrived, so the link is checked in
        // the store as well.
        KESTRIN_TRY_COMPARE(stored("SELECT family_id FROM children WHERE id = ?", {pieter}), familyId);
        // His open invoices (R3 500 and R900) are now the family's.
        KESTRIN_TRY_VERIFY(shown(h, QStringLiteral("outstandingCard")));
        KESTRIN_TRY_VERIFY(!h.showsText(QStringLiteral("No invoices for this family yet")));
        // The item found at the start is read again here and after the parent is added. The page
        // stays open under its sheets, so it has to update in place.
        KESTRIN_TRY_COMPARE(counts->property("text").toString(), QStringLiteral("1 child · 0 parents"));

        // The next click needs the sheet gone, as it would otherwise lie over the page. The
        // content is hidden first and the transition ends later, hence the extra pause.
        KESTRIN_TRY_VERIFY(!shown(h, QStringLiteral("linkChildContent")));
        h.settle(300); // the link sheet's closing transition
        // The section can lie below the visible part of the page, so it is scrolled into view
        // before the click.
        QVERIFY(h.click(h.scrollTo(QStringLiteral("parentsSectionAction"))));
        QVERIFY(h.waitFor(QStringLiteral("parentFirstName")));
        h.settle(300); // the sheet's opening transition
        QVERIFY(h.typeInto(QStringLiteral("parentFirstName"), QStringLiteral("Marike")));
        QVERIFY(h.typeInto(QStringLiteral("parentLastName"), QStringLiteral("van Wyk")));
        QVERIFY(h.click(QStringLiteral("saveParentButton")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Marike van Wyk")));
        KESTRIN_TRY_COMPARE(counts->property("text").toString(), QStringLiteral("1 child · 1 parent"));
        NO_WARNINGS(h);
    }

    // The school renamed in its settings: the home header and the profile
    // show the new name at once.
    void schoolRenamedInItsSettingsShowsEverywhere() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QQuickItem *chip = h.waitFor(QStringLiteral("schoolChip"));
        QVERIFY(chip);
        KESTRIN_TRY_COMPARE(chip->property("text").toString(), QStringLiteral("Sunbird Preschool"));
        QVERIFY(h.push(QStringLiteral("/admin/school-settings")));
        QVERIFY(h.click(QStringLiteral("editSchoolButton")));
        QVERIFY(h.waitFor(QStringLiteral("schoolNameField")));
        h.settle(300);
        // The store is later compared with exactly this name, so the typed text has to replace the
        // old name in the field and not be added to it.
        QVERIFY(h.typeInto(QStringLiteral("schoolNameField"), QStringLiteral("Sunbird Early Learning")));
        QVERIFY(h.click(QStringLiteral("saveSchoolButton")));
        KESTRIN_TRY_COMPARE(stored("SELECT name FROM schools WHERE id = ?", {QString::fromLatin1(kSchool)}),
                            QStringLiteral("Sunbird Early Learning"));
        // The sheet closes after the save. Going on before that could leave it over the next page.
        KESTRIN_TRY_VERIFY(!shown(h, QStringLiteral("schoolNameField")));

        QVERIFY(h.go(QStringLiteral("/home")));
        // Found again after the navigation, as the earlier pointer may belong to a home page that
        // no longer exists.
        chip = h.waitFor(QStringLiteral("schoolChip"));
        KESTRIN_TRY_COMPARE(chip->property("text").toString(), QStringLiteral("Sunbird Early Learning"));
        QVERIFY(h.go(QStringLiteral("/profile")));
        QVERIFY(h.waitFor(QStringLiteral("profileScreen")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Sunbird Early Learning")));
        NO_WARNINGS(h);
    }

    // Renamed by somebody else: the profile, shown again, reads the account
    // again, and the home header follows.
    void schoolRenamedElsewhereShowsOnTheProfileShownAgain() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/profile")));
        QVERIFY(h.waitFor(QStringLiteral("profileScreen")));
        // The old name has to be on the page first, so that the account is held and the later name
        // can only come from reading it again.
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Sunbird Preschool")));
        // Leaves the profile, so that going back to it counts as showing it again.
        QVERIFY(h.go(QStringLiteral("/home")));
        h.settle();

        ScreenHarness::server().store().exec(QStringLiteral("UPDATE schools SET name = 'Sunbird Early Learning' WHERE id = ?"),
                                             {QString::fromLatin1(kSchool)});

        // The profile comes before the home page on purpose: its new reading of the account is
        // what brings the new name to the header.
        QVERIFY(h.go(QStringLiteral("/profile")));
        KESTRIN_TRY_VERIFY(h.showsText(QStringLiteral("Sunbird Early Learning")));
        QVERIFY(h.go(QStringLiteral("/home")));
        QQuickItem *chip = h.waitFor(QStringLiteral("schoolChip"));
        QVERIFY(chip);
        KESTRIN_TRY_COMPARE(chip->property("text").toString(), QStringLiteral("Sunbird Early Learning"));
        NO_WARNINGS(h);
    }
};

QTEST_MAIN(TestScreensFollowChanges)
#include "tst_screens_follow_changes.moc"
