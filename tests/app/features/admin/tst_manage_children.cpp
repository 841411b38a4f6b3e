// Manage children: the search and class filter with the first-name order
// (a table), and the screen's list against the stand-in, signed in as the
// demo headmaster.
#include "../auth/auth_fixture.h"

#include "features/admin/manage_children_view_model.h"
#include "features/auth/auth_providers.h"

#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace ::testing;

namespace {

// An empty class id leaves classId unset, which is not the same as a class with an empty id. The
// id is made from both names, so two children with the same name would share it.
Child child(const QString &first, const QString &last, const QString &classId) {
    Child c;
    c.id = first + last;
    c.firstName = first;
    c.lastName = last;
    if (!classId.isEmpty())
        c.classId = classId;
    return c;
}

// Keeps the list order, so the comparisons cover the sorting as well as the filter.
QStringList names(const QList<Child> &children) {
    QStringList out;
    for (const Child &c : children)
        out << c.fullName();
    return out;
}

} // namespace

// The first two tests call the free functions with made-up children; the last one drives the view
// model with the demo school's data.
class TestManageChildren : public QObject {
    Q_OBJECT

private slots:
    void filterAndOrder_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("classId");
        QTest::addColumn<QStringList>("shown");
        // "amahle" comes first although it starts with a small letter: comparing plain character
        // codes would put it after "Zara".
        QTest::newRow("everyone by first name") << "" << "" << QStringList{"amahle Dlamini", "Liam O'Brien", "Pieter van Wyk", "Zara Naidoo"};
        QTest::newRow("letter case ignored") << "LIAM" << "" << QStringList{"Liam O'Brien"};
        QTest::newRow("inside a last name") << "naid" << "" << QStringList{"Zara Naidoo"};
        // The search runs over the full name, so "m o'b" matches from the end of "Liam" into
        // "O'Brien".
        QTest::newRow("across the blank") << "m o'b" << "" << QStringList{"Liam O'Brien"};
        QTest::newRow("a blank at the end counts") << "pieter " << "" << QStringList{"Pieter van Wyk"};
        // The search is not trimmed, and "Pieter van Wyk" ends right after "Wyk", so nothing
        // matches.
        QTest::newRow("blank after letters not followed by one") << "wyk " << "" << QStringList{};
        QTest::newRow("class only") << "" << "c1" << QStringList{"amahle Dlamini", "Liam O'Brien", "Zara Naidoo"};
        QTest::newRow("class and search, none left") << "liam" << "c2" << QStringList{};
        QTest::newRow("class and search, one left") << "wyk" << "c2" << QStringList{"Pieter van Wyk"};
    }
    void filterAndOrder() {
        QFETCH(QString, search);
        QFETCH(QString, classId);
        QFETCH(QStringList, shown);
        // Given out of order on purpose, so that an unsorted result fails.
        const QList<Child> all{child("Zara", "Naidoo", "c1"), child("Liam", "O'Brien", "c1"),
                               child("Pieter", "van Wyk", "c2"), child("amahle", "Dlamini", "c1")};
        QCOMPARE(names(filteredChildren(all, search,
                                        classId.isEmpty() ? std::nullopt : std::optional<QString>(classId))),
                 shown);
    }

    void rowsShowTheClassWhenKnown() {
        Child c = child("Liam", "O'Brien", "c1");
        c.dateOfBirth = QDate(2022, 11, 3);
        // The second argument maps class ids to names, and the fixed date keeps the age from
        // depending on the day of the run.
        const ChildAdminRow known = childAdminRowOf(c, {{"c1", "Butterflies"}}, QDate(2026, 3, 1));
        QVERIFY(known.detail.endsWith(QStringLiteral(" · Butterflies")));
        const ChildAdminRow gone = childAdminRowOf(c, {}, QDate(2026, 3, 1));
        // When the class id is not in the map, the separator must go as well, so that no dangling
        // dot is shown.
        QVERIFY(!gone.detail.contains(QStringLiteral("·")));
    }

    void listsTheSchoolsChildren() {
        AuthFixture f;
        await(f.container->notifier(authNotifierProvider).signInWithEmail(kHeadmaster, f.server.demoPassword()));
        auto vm = makeViewModel<ManageChildrenViewModel>(*f.container);
        QVERIFY(waitUntil([&] { return vm->hasSchool() && vm->state()->hasData() && vm->shownCount() == 14; }));
        // Waited for separately, because the children being there does not prove that the chips
        // are.
        QVERIFY(waitUntil([&] { return vm->showsChips(); }));
        QCOMPARE(vm->classChips()->rowCount(), 3);
        // Filter and search work on the children already loaded, so the counts are checked at once
        // without waiting.
        vm->setClassFilter(QString::fromLatin1(StandinServer::kDemoSecondClassId));
        QCOMPARE(vm->shownCount(), 2);
        QVERIFY(vm->filtered());
        // The search narrows the chosen class further; both must be cleared to get all 14 children
        // back.
        vm->setSearch(QStringLiteral("zzz"));
        QCOMPARE(vm->shownCount(), 0);
        vm->setClassFilter(QString());
        vm->setSearch(QString());
        QCOMPARE(vm->shownCount(), 14);
        QVERIFY(!vm->filtered());
        // Lerato Sithole has a severe egg allergy.
        QAbstractItemModel *m = vm->children();
        const int nameRole = m->roleNames().key("name");
        const int allergyRole = m->roleNames().key("allergy");
        // Without this flag the loop would pass silently if the child were not listed at all.
        bool found = false;
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->index(i, 0).data(nameRole).toString() == QStringLiteral("Lerato Sithole")) {
                QVERIFY(m->index(i, 0).data(allergyRole).toBool());
                found = true;
            }
        QVERIFY(found);
    }
};

// Supplies main() and runs the private slots; each "_data" slot feeds the test of the same name.
QTEST_MAIN(TestManageChildren)
#include "tst_manage_children.moc"
