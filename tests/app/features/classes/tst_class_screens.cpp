// The classes branch: which view each user gets, the class colours and
// letters, the children's order, and the two view models over the stand-in
// with the demo school (the overview, the own class, a class's children).
#include "../auth/auth_fixture.h"

#include "features/classes/class_detail_view_model.h"
#include "features/classes/class_list_view_model.h"
#include "features/classes/class_providers.h"
#include "support/clock.h"
#include "theme/contrast.h"
#include "test_waits.h"
#include "viewmodel/view_model.h"

#include <QAbstractItemModelTester>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using ::testing::AuthFixture;
using standin::Fault;

namespace {

// Converted once to QString because the tests compare these ids with view-model strings, build
// locations from them and bind them into SQL.
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kLions = QString::fromLatin1(standin::StandinServer::kDemoSecondClassId);

// Builds a user with at most one school role. Without a role the list stays empty and classId is
// dropped, since a class hangs on a role and not on the user.
AppUser userWith(std::optional<KestrinRole> role, std::optional<QString> classId = std::nullopt) {
    AppUser u;
    u.fullName = QStringLiteral("Someone");
    if (role)
        u.roles << UserSchoolRole{QStringLiteral("r1"), QStringLiteral("s1"), QStringLiteral("Sunny Days"), *role, classId};
    return u;
}

// Reads one named role from every row as text, so a whole column can be compared with a list in
// one check.
QStringList column(QAbstractItemModel *model, const QByteArray &role) {
    // The -1 default matters: QHash::key otherwise answers 0 for an unknown name, which is
    // Qt::DisplayRole, and a misspelt role would quietly read the display text.
    const int r = model->roleNames().key(role, -1);
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data(r).toString();
    return out;
}

// Sets just what the ordering tests need; the other fields keep their defaults.
Child childNamed(const QString &id, const QString &first, const QString &last) {
    Child c;
    c.id = id;
    c.firstName = first;
    c.lastName = last;
    return c;
}

} // namespace

// Qt Test runs the private slots in declaration order and calls a slot once for each row its _data
// partner adds. The slots share no members: the first group checks plain functions, and each
// view-model test builds its own AuthFixture, so a rename, failure or sign-in in one cannot reach
// another.
class TestClassScreens : public QObject {
    Q_OBJECT

private slots:
    void viewByRole_data() {
        QTest::addColumn<int>("role"); // -1: no role; -2: no user
        QTest::addColumn<QString>("classId");
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("ownClass");
        // The enums travel as int, which lets the role column hold -1 and -2 beside real roles and
        // lets a mismatch print as a number.
        const int overview = int(ClassListView::Overview), own = int(ClassListView::OwnClass),
                  none = int(ClassListView::NotAssigned);
        QTest::newRow("super admin") << int(KestrinRole::SuperAdmin) << "" << overview << "";
        QTest::newRow("admin") << int(KestrinRole::Admin) << "" << overview << "";
        // The role decides before the class does: this headmaster carries c1, yet gets the
        // overview and an empty class id.
        QTest::newRow("headmaster, even with a class") << int(KestrinRole::Headmaster) << "c1" << overview << "";
        QTest::newRow("teacher with a class") << int(KestrinRole::Teacher) << "c1" << own << "c1";
        QTest::newRow("relief teacher with a class") << int(KestrinRole::TempTeacher) << "c2" << own << "c2";
        QTest::newRow("relief teacher without a class") << int(KestrinRole::TempTeacher) << "" << none << "";
        QTest::newRow("parent without a class") << int(KestrinRole::Parent) << "" << none << "";
        QTest::newRow("no role") << -1 << "" << none << "";
        QTest::newRow("no user") << -2 << "" << none << "";
    }
    void viewByRole() {
        QFETCH(int, role);
        QFETCH(QString, classId);
        QFETCH(int, view);
        QFETCH(QString, ownClass);
        MaybeUser user;
        // A role of -2 leaves the optional empty, while -1 gives a user whose role list is empty;
        // both must end at NotAssigned. An empty classId in the table becomes nullopt here, never
        // an empty id.
        if (role != -2)
            user = userWith(role >= 0 ? std::optional<KestrinRole>(KestrinRole(role)) : std::nullopt,
                            classId.isEmpty() ? std::nullopt : std::optional<QString>(classId));
        const ClassListChoice choice = classListChoice(user);
        QCOMPARE(int(choice.view), view);
        QCOMPARE(choice.classId, ownClass);
    }

    // The card colour depends on the stored text and, when that is unusable, on the card's
    // position; the header colour has no position to go by, hence the two expected columns.
    void colours_data() {
        QTest::addColumn<QString>("stored"); // "<none>": no colour
        QTest::addColumn<int>("index");
        QTest::addColumn<QRgb>("card");
        QTest::addColumn<QRgb>("header");
        QTest::newRow("six digits with #") << "#7B68B5" << 0 << QRgb(0xFF7B68B5) << QRgb(0xFF7B68B5);
        // Index 3 shows that a readable stored colour wins over the position, with or without the
        // #.
        QTest::newRow("six digits without #") << "7B68B5" << 3 << QRgb(0xFF7B68B5) << QRgb(0xFF7B68B5);
        // Eight digits are read alpha first: 80 is the alpha and 7B68B5 the colour.
        QTest::newRow("eight digits keep their alpha") << "#807B68B5" << 1 << QRgb(0x807B68B5) << QRgb(0x807B68B5);
        QTest::newRow("none, first card") << "<none>" << 0 << QRgb(0xFF9DC49C) << QRgb(0xFF9DC49C);
        // Index 2 takes the third fallback colour for the card, while the header falls back to the
        // first one whatever the card's place.
        QTest::newRow("none, third card") << "<none>" << 2 << QRgb(0xFFE8B89A) << QRgb(0xFF9DC49C);
        // There are four fallback colours, so index 4 wraps to 4 % 4 = 0 and gets the first again.
        QTest::newRow("none, fifth card wraps") << "<none>" << 4 << QRgb(0xFF9DC49C) << QRgb(0xFF9DC49C);
        QTest::newRow("not hexadecimal, second card") << "sky blue" << 1 << QRgb(0xFFA5D4DC) << QRgb(0xFF9DC49C);
        QTest::newRow("only #, fourth card") << "#" << 3 << QRgb(0xFFB8E0C8) << QRgb(0xFF9DC49C);
    }
    void colours() {
        QFETCH(QString, stored);
        QFETCH(int, index);
        QFETCH(QRgb, card);
        QFETCH(QRgb, header);
        // A QString column cannot hold nullopt, so a marker text stands for it and stays distinct
        // from stored text that is present but unreadable.
        const std::optional<QString> text = stored == "<none>" ? std::nullopt : std::optional<QString>(stored);
        QCOMPARE(classCardColour(text, index).rgba(), card);
        SchoolClass c;
        c.color = text;
        QCOMPARE(classHeaderColour(c).rgba(), header);
        // No class at all gives the same header colour as a class without a usable one.
        QCOMPARE(classHeaderColour(std::nullopt).rgba(), QRgb(0xFF9DC49C));
    }

    // The header's texts read on any class colour: white where it reads on
    // the colour and its pale pills, else a shade of the colour; the badge's
    // letter reads on its white square.
    void headerInk_data() {
        QTest::addColumn<QColor>("header");
        QTest::addColumn<bool>("white");
        QTest::newRow("the app's green") << QColor::fromRgba(0xFF9DC49C) << false;
        QTest::newRow("sky") << QColor::fromRgba(0xFFA5D4DC) << false;
        QTest::newRow("peach") << QColor::fromRgba(0xFFE8B89A) << false;
        QTest::newRow("mint") << QColor::fromRgba(0xFFB8E0C8) << false;
        QTest::newRow("light orange") << QColor::fromRgba(0xFFF4A259) << false;
        QTest::newRow("pale yellow") << QColor::fromRgba(0xFFFFF3C4) << false;
        QTest::newRow("white") << QColor::fromRgba(0xFFFFFFFF) << false;
        QTest::newRow("deep navy") << QColor::fromRgba(0xFF1A237E) << true;
        QTest::newRow("black") << QColor::fromRgba(0xFF000000) << true;
        QTest::newRow("purple: white, on dimmed pills") << QColor::fromRgba(0xFF7B68B5) << true;
        // White on #808080 has a WCAG contrast of only about 3.9 to 1, so a shade is expected
        // although the colour is not a light one.
        QTest::newRow("mid grey") << QColor::fromRgba(0xFF808080) << false;
    }
    void headerInk() {
        QFETCH(QColor, header);
        QFETCH(bool, white);
        const QColor ink = classHeaderInk(header);
        // The ink has to read on every ground in this list, so it is judged by the worst of them.
        // The size is pinned to three first, because a ground dropped from the list would make the
        // contrast check easier to pass.
        const QList<QColor> grounds = classHeaderGrounds(header);
        QCOMPARE(grounds.size(), 3);
        QVERIFY2(leastContrast(ink, grounds) >= kReadableContrast,
                 qPrintable(QStringLiteral("%1 on %2: %3").arg(ink.name(), header.name()).arg(leastContrast(ink, grounds))));
        // The comparison is exact: a very pale shade that is not pure white counts as not white.
        QCOMPARE(ink == QColor(Qt::white), white);
        QColor badge(Qt::white);
        // The badge is translucent white, so the header shows through it; that is why the contrast
        // check below takes the header as the colour behind the badge.
        badge.setAlphaF(kClassBadgeOpacity);
        const QColor letter = classBadgeInk(header);
        QVERIFY2(contrastRatio(letter, badge, header) >= kReadableContrast, qPrintable(letter.name()));
    }

    void badgesAndTexts() {
        QCOMPARE(classBadgeLetter(QStringLiteral("butterflies")), QStringLiteral("B"));
        // An empty name has no first letter; the question mark is also the badge of a class that
        // has not loaded, as classDetail checks.
        QCOMPARE(classBadgeLetter(QString()), QStringLiteral("?"));
        QCOMPARE(classBadgeLetter(QStringLiteral("ürchins")), QStringLiteral("Ü"));
        QCOMPARE(classCountText(0), QStringLiteral("0 classes"));
        QCOMPARE(classCountText(3), QStringLiteral("3 classes"));
        QCOMPARE(classChildrenText(1), QStringLiteral("1 children"));
        QCOMPARE(classCapacityText(15), QStringLiteral("15 capacity"));
        // An unknown capacity gives no text, which keeps it apart from a capacity of 0.
        QCOMPARE(classCapacityText(std::nullopt), QString());
    }

    // The ids in "order" are positions in "names". In the first row a case-sensitive sort would
    // give 1, 3, 2, 0, with Carl before bongani; ignoring case gives 1, 2, 3, 0.
    void childOrder_data() {
        QTest::addColumn<QStringList>("names"); // "first last"
        QTest::addColumn<QStringList>("order");
        QTest::newRow("lower-case first letter among the others")
            << QStringList{"zara N", "Amy B", "bongani Z", "Carl D"} << QStringList{"1", "2", "3", "0"};
        QTest::newRow("A before lower-case b") << QStringList{"bob X", "Anna Y"} << QStringList{"1", "0"};
        // "Sam K" and "sam k" are equal once case is ignored, so 0 must stay before 1 behind Al;
        // this needs a stable sort.
        QTest::newRow("equal names keep their order") << QStringList{"Sam K", "sam k", "Al B"}
                                                      << QStringList{"2", "0", "1"};
        QTest::newRow("last name decides between equal first names")
            << QStringList{"Liam Zulu", "Liam Adams"} << QStringList{"1", "0"};
    }
    void childOrder() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, order);
        QList<Child> children;
        // The first word becomes the first name and everything after the first space the last
        // name; the index becomes the id.
        for (int i = 0; i < names.size(); ++i)
            children << childNamed(QString::number(i), names[i].section(' ', 0, 0), names[i].section(' ', 1));
        QStringList ids;
        for (const Child &c : childrenByName(children))
            ids << c.id;
        QCOMPARE(ids, order);
        // A class's rows come in the same order.
        QStringList rowIds;
        // The day is fixed so that the check does not depend on the date it runs.
        for (const ClassChildRow &row : classChildRows(children, QDate(2026, 3, 1)))
            rowIds << row.id;
        QCOMPARE(rowIds, order);
    }

    void cardLocations() {
        QCOMPARE(classCardLocation("c1", "/admin/classes"), QStringLiteral("/admin/classes/c1"));
        QVERIFY(!classCardShowsBack("/admin/classes"));
        QCOMPARE(classCardLocation("c1", "/classes"), QStringLiteral("/classes/c1"));
        QVERIFY(classCardShowsBack("/classes"));
        // The id is percent-encoded so that it stays one path segment: a raw slash would split it
        // and a raw question mark would start a query.
        QCOMPARE(locationWithId("/child/", "a/b?c"), QStringLiteral("/child/a%2Fb%3Fc"));
    }

    // The headmaster sees every class with its school and counts.
    void headmasterOverview() {
        AuthFixture f;
        // Signing in comes before the view model is made, so its first look at the user already
        // finds the headmaster.
        f.signIn(::testing::kHeadmaster);
        auto vm = makeViewModel<ClassListViewModel>(*f.container);
        // Attached before the rows arrive, the tester also follows the signals of their arrival
        // and fails the test if the model breaks Qt's rules.
        QAbstractItemModelTester tester(vm->classes(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(QTest::qWaitFor([&] { return vm->classesState()->hasData(); }, kestrin::test::kPatienceMs));
        QCOMPARE(vm->view(), ClassListViewModel::View::Overview);
        QVERIFY(vm->showsSchool());
        QVERIFY(!vm->schoolName().isEmpty());
        QCOMPARE(vm->classCount(), 2);
        QCOMPARE(vm->countText(), QStringLiteral("2 classes"));
        // In the provider's order.
        QCOMPARE(column(vm->classes(), "name"), (QStringList{"Little Lions", "Butterflies"}));
        QCOMPARE(column(vm->classes(), "badge"), (QStringList{"L", "B"}));
        QCOMPARE(column(vm->classes(), "childrenText"), (QStringList{"2 children", "12 children"}));
        // Read directly because column() would turn the colour into text; row 0 is Little Lions.
        QCOMPARE(vm->classes()->index(0, 0).data(vm->classes()->roleNames().key("colour")).value<QColor>().rgba(),
                 QRgb(0xFF5B8E7D));
        QCOMPARE(vm->dailyLogLocation(kLions), "/daily-log/" + kLions);
    }

    // A teacher lands on the own class; an account without a school role on the notice.
    void otherStaff_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("view");
        QTest::newRow("teacher") << ::testing::kTeacher << int(ClassListViewModel::View::OwnClass);
        QTest::newRow("no role") << ::testing::kWaiting << int(ClassListViewModel::View::NotAssigned);
    }
    void otherStaff() {
        QFETCH(QString, email);
        QFETCH(int, view);
        AuthFixture f;
        f.signIn(email);
        auto vm = makeViewModel<ClassListViewModel>(*f.container);
        // The view starts as Loading until the user is known, so the checks wait for it to leave
        // that state.
        QVERIFY(QTest::qWaitFor([&] { return vm->view() != ClassListViewModel::View::Loading; },
                                kestrin::test::kPatienceMs));
        QCOMPARE(int(vm->view()), view);
        QCOMPARE(vm->ownClassId(), view == int(ClassListViewModel::View::OwnClass) ? kButterflies : QString());
        // Proving that nothing was requested needs some time for a late request to show itself;
        // without this pause the next check could pass too early.
        QTest::qWait(50);
        QVERIFY(f.requests("/rest/v1/classes").isEmpty()); // no overview is loaded for them
    }

    // A class's children in name order, counted from the list shown; the
    // header waits for the class, and a class that cannot load leaves it
    // without one while the children still show.
    void classDetail_data() {
        QTest::addColumn<bool>("classFails");
        QTest::newRow("class loads") << false;
        QTest::newRow("class fails") << true;
    }
    void classDetail() {
        QFETCH(bool, classFails);
        AuthFixture f;
        f.signIn(::testing::kHeadmaster);
        // The lower-case name must come first in the list, where a case-sensitive sort would put
        // it last. It is changed before the view model exists, so the first load already sees it.
        f.server.store().exec("UPDATE children SET first_name = 'aaron' WHERE id = '5c4f2a10-0000-4000-8000-0000000000d3'");
        // Only the class read fails; the children come from another path and still answer.
        if (classFails)
            f.server.injectFault("GET", "/rest/v1/classes", Fault{.status = 500, .body = R"({"message":"boom"})"});
        auto vm = makeViewModel<ClassDetailViewModel>(*f.container);
        QAbstractItemModelTester tester(vm->children(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        vm->setClassId(kButterflies);
        // Both sources of the screen have answered: the class's children and the class.
        QVERIFY(QTest::qWaitFor([&] { return vm->state()->hasData(); }, kestrin::test::kPatienceMs));
        // state() follows the children alone, so it can have data while the class is still
        // pending. Without this second wait the checks on the class would depend on which answer
        // came first.
        KESTRIN_TRY_VERIFY(!f.container->read(classDetailProvider(kButterflies)).isLoading());
        const QStringList names = column(vm->children(), "fullName");
        QCOMPARE(vm->childCount(), 12);
        QCOMPARE(vm->childrenText(), QStringLiteral("12 children"));
        QCOMPARE(names.first(), QStringLiteral("aaron Naidoo"));
        // Lowering the names before sorting makes the expected order one that ignores case.
        QStringList lowered;
        for (const QString &n : names)
            lowered << n.toLower();
        QStringList sorted = lowered;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(lowered, sorted);
        if (classFails) {
            QVERIFY(!vm->hasClass());
            // After a failed read the title keeps its waiting text, and badge, colour and capacity
            // take their values for a class that is not there.
            QCOMPARE(vm->className(), QStringLiteral("Loading…"));
            QCOMPARE(vm->badge(), QStringLiteral("?"));
            QCOMPARE(vm->colour().rgba(), QRgb(0xFF9DC49C));
            QCOMPARE(vm->capacityText(), QString());
        } else {
            QVERIFY(vm->hasClass());
            QCOMPARE(vm->className(), QStringLiteral("Butterflies"));
            QCOMPARE(vm->ageGroup(), QStringLiteral("2-3 years"));
            // The capacity belongs to the class and the count to the list; both happen to be 12 in
            // the demo data, but only the count survives a failed class read.
            QCOMPARE(vm->capacityText(), QStringLiteral("12 capacity"));
            QCOMPARE(vm->colour().rgba(), QRgb(0xFFF4A259));
        }
        // White would not read on either colour: the header's texts take a shade of it.
        QVERIFY(vm->ink() != QColor(Qt::white));
        QVERIFY(leastContrast(vm->ink(), classHeaderGrounds(vm->colour())) >= kReadableContrast);
        QCOMPARE(vm->dailyLogLocation(), "/daily-log/" + kButterflies);
        QCOMPARE(vm->addChildLocation(), "/add-child?classId=" + kButterflies);
    }

    void emptyClassAndFailure() {
        AuthFixture f;
        f.signIn(::testing::kHeadmaster);
        // Inactive children are not listed, so switching them off empties the class without
        // deleting a row.
        f.server.store().exec("UPDATE children SET is_active = 0 WHERE class_id = ?", {kLions});
        auto vm = makeViewModel<ClassDetailViewModel>(*f.container);
        vm->setClassId(kLions);
        // An empty list still counts as data, which is what separates this half from the failing
        // one below.
        QVERIFY(QTest::qWaitFor([&] { return vm->state()->hasData(); }, kestrin::test::kPatienceMs));
        QCOMPARE(vm->childCount(), 0);

        // A second fixture brings its own server and container, so the empty answer above cannot
        // be reused here.
        AuthFixture g;
        g.signIn(::testing::kHeadmaster);
        g.server.injectFault("GET", "/rest/v1/children", Fault{.status = 500, .body = R"({"message":"boom"})"});
        auto failing = makeViewModel<ClassDetailViewModel>(*g.container);
        failing->setClassId(kLions);
        // Waits for loading to end and not for data, because a failed read brings none and the
        // wait would run out.
        QVERIFY(QTest::qWaitFor([&] { return !failing->state()->isLoading(); }, kestrin::test::kPatienceMs));
        // A read the backend refused is its error, never an empty class.
        QVERIFY(failing->state()->hasError());
        QVERIFY(!failing->state()->hasData());
        // The count is 0 here as well, so it cannot tell a failure from an empty class; callers
        // have to look at the state.
        QCOMPARE(failing->childCount(), 0);
    }
};

// The test class is declared in this .cpp, so the moc output has to be included after it, or the
// Q_OBJECT members would not link.
QTEST_MAIN(TestClassScreens)
#include "tst_class_screens.moc"
