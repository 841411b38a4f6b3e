// The families: who may change them, the search, names and counts, the
// child's Family tab (its view, linking and creating, and failures that
// leave it as it was), the balance still owed, the billing list, the medical
// summary and parents' names; the families list and the new-family sheet
// over the stand-in, and the stand-in's family procedures.
#include "../auth/auth_fixture.h"

#include "core/backend/backend_errors.h"
#include "features/classes/class_providers.h"
#include "features/families/child_family_view_model.h"
#include "features/families/families_view_model.h"
#include "features/families/family_detail_view_model.h"
#include "features/families/family_providers.h"
#include "features/families/family_sheets.h"
#include "features/families/family_views.h"

#include "test_waits.h"
#include "widgets/avatar_controller.h"
#include "widgets/photos_function.h"

#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using ::testing::AuthFixture;
using standin::Fault;

namespace {

const QString kOwner = QStringLiteral("owner@demo.kestrin.test");
const QString kKhumaloDlamini = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f1");
const QString kObrien = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f2");
const QString kZara = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");
const QString kLiam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");
const QString kSiobhan = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000e3");
// Used as the account behind an extra guardian link when unlinking is tested.
const QString kOther = QStringLiteral("5c4f2a10-0000-4000-8000-000000004a02");

// The remaining fields keep their defaults; a test that needs one, such as the debtor code in
// search(), sets it afterwards.
billing::Family family(const QString &id, const QString &name) {
    billing::Family f;
    f.id = id;
    f.displayName = name;
    return f;
}

// Carries just what the balance and billing tests vary. The amount is the line's final amount; no
// paid part is set, so a Partial line made here differs from a Pending one by its status alone.
billing::FeeAssignmentWithDetails line(const QString &id, billing::FeeAssignmentStatus status, double amount) {
    billing::FeeAssignmentWithDetails l;
    l.id = id;
    l.status = status;
    l.finalAmount = amount;
    return l;
}

QStringList idsOf(const QList<billing::Family> &families) {
    QStringList out;
    for (const auto &f : families)
        out << f.id;
    return out;
}

// Reads one role of a list model from top to bottom as text, so a test can compare both values and
// row order in one step. The role is found by its name, and the lookup gives -1 when the model has
// no such role.
QStringList column(QAbstractItemModel *model, const QByteArray &role) {
    const int r = model->roleNames().key(role, -1);
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data(r).toString();
    return out;
}

// Asks the store and not the app's providers, so it shows what was really written. A NULL family
// gives QString(). The child must exist, because the first row is read without a check.
QString familyOf(AuthFixture &f, const QString &childId) {
    const auto rows = f.server.store().query("SELECT family_id FROM children WHERE id = ?", {childId});
    return rows[0]["family_id"].is_string() ? QString::fromStdString(rows[0]["family_id"].get<std::string>()) : QString();
}

// A tab over a child, attached and showing it.
std::unique_ptr<ChildFamilyViewModel> tabFor(AuthFixture &f, const QString &childId, const QString &familyId,
                                             const QString &first, const QString &last) {
    auto vm = makeViewModel<ChildFamilyViewModel>(*f.container);
    vm->setProperty("firstName", first);
    vm->setProperty("lastName", last);
    vm->setChildId(childId);
    // An empty id stands for a child without a family: tests that pass "" expect hasFamily() to be
    // false.
    vm->setFamilyId(familyId);
    return vm;
}

// NULL and an empty string both come out empty, so tests that care about the difference check
// is_null() on the value itself.
QString textOf(const Json &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Accepts a flag stored as a boolean or as a number, so 1 and true both count as set; null and
// text count as not set.
bool truthy(const Json &value) {
    return value.is_boolean() ? value.get<bool>() : value.is_number() ? value.get<double>() != 0 : false;
}

// The request bodies of one method and path since the last clear.
QList<Json> bodiesOf(AuthFixture &f, const QByteArray &method, const QString &path) {
    // The last argument of parse turns exceptions off. A body that is not valid JSON becomes a
    // discarded value and still counts in the list's size, so the number of bodies equals the
    // number of matching requests.
    QList<Json> out;
    for (const auto &r : f.server.requests())
        if (r.method == method && r.path == path)
            out << Json::parse(r.body.toStdString(), nullptr, false);
    return out;
}

} // namespace

// Slots with a _data partner run once for each row of that partner. Tests of plain functions need
// no server, while those that read or write families build their own AuthFixture and sign in
// before making a view model. Results are usually checked twice: in the store for what was
// written, and through the view model or provider for what the user sees after the reload.
class TestFamilies : public QObject {
    Q_OBJECT

private slots:
    void manageRight_data() {
        QTest::addColumn<int>("role"); // -1: no role, -2: no user
        QTest::addColumn<bool>("may");
        QTest::newRow("super admin") << int(KestrinRole::SuperAdmin) << true;
        QTest::newRow("admin") << int(KestrinRole::Admin) << true;
        // False here and for canCreate() in familiesList, although headmasterLinksAndCreates has
        // the headmaster create a family from a child's tab. This right therefore does not decide
        // what that tab allows.
        QTest::newRow("headmaster") << int(KestrinRole::Headmaster) << false;
        QTest::newRow("teacher") << int(KestrinRole::Teacher) << false;
        QTest::newRow("parent") << int(KestrinRole::Parent) << false;
        QTest::newRow("no role") << -1 << false;
        QTest::newRow("no user") << -2 << false;
    }
    void manageRight() {
        QFETCH(int, role);
        QFETCH(bool, may);
        MaybeUser user;
        // -2 leaves the optional user empty, -1 gives a user with an empty role list, and any
        // other value becomes a single role at one school. A user without roles and no user at all
        // are separate cases, and both must be refused.
        if (role != -2) {
            user = AppUser{};
            if (role >= 0)
                user->roles << UserSchoolRole{"r", "s", "School", KestrinRole(role), std::nullopt};
        }
        QCOMPARE(canManageFamilies(user), may);
    }

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty: all, in order") << "" << QStringList{"1", "2", "3", "4"};
        // The test body appends "3" to this row, so the full expectation is 1, 2, 3.
        QTest::newRow("upper case anywhere") << "VAN" << QStringList{"1", "2"};
        // The trailing blank is part of the query: "caravan family" and "van der merwe family"
        // contain "van ", while "vantrel family" goes on with a "t" and drops out.
        QTest::newRow("not trimmed: van and a blank") << "van " << QStringList{"2", "3"};
        // The fourth family is given the code DEB-1 in the test body, so an empty result shows
        // that the code was ignored and not merely absent.
        QTest::newRow("debtor code is not searched") << "deb-" << QStringList{};
    }
    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        QList<billing::Family> families{family("1", "Vantrel Family"), family("2", "Caravan Family"),
                                        family("3", "Van der Merwe Family"), family("4", "Zulu Family")};
        families[3].debtorCode = QStringLiteral("DEB-1");
        // "Van der Merwe" holds "van " and "van"; the others hold "van" only.
        if (query == "VAN")
            found << "3";
        // The query is lowered by the caller, but the names are passed in mixed case. For "van" to
        // find "Vantrel Family", searchFamilies has to ignore case in the names itself.
        QCOMPARE(idsOf(searchFamilies(families, query.toLower())), found);
    }

    void namesAndCounts() {
        // The surname is trimmed before the suffix is added: "  Vantrel " becomes "Vantrel
        // Family", with one blank between the words.
        QCOMPARE(newFamilyName("  Vantrel "), QStringLiteral("Vantrel Family"));
        // The second argument is the fallback for an empty name. Otherwise the first letter is
        // used in upper case, so "o'Brien" gives "O".
        QCOMPARE(familyInitial("", "F"), QStringLiteral("F"));
        QCOMPARE(familyInitial("o'Brien", "F"), QStringLiteral("O"));
        QCOMPARE(familyCountsLine(2, 3), QStringLiteral("2 children · 3 parents"));
        QCOMPARE(familyCountsLine(0, 0), QStringLiteral("0 children · 0 parents"));
        QCOMPARE(familyChildCountText(0), QStringLiteral("0 children"));
    }

    void tabView_data() {
        QTest::addColumn<QString>("familyId"); // "<none>"
        QTest::addColumn<int>("children");
        QTest::addColumn<bool>("tree");
        QTest::addColumn<bool>("siblings");
        QTest::newRow("no family") << "<none>" << 0 << false << false;
        QTest::newRow("empty id") << "" << 0 << false << false;
        // The count includes the child whose tab is open, so siblings are shown from two children
        // upwards.
        QTest::newRow("only this child") << "f" << 1 << true << false;
        QTest::newRow("two children") << "f" << 2 << true << true;
    }
    void tabView() {
        QFETCH(QString, familyId);
        QFETCH(int, children);
        QFETCH(bool, tree);
        QFETCH(bool, siblings);
        const std::optional<QString> id = familyId == "<none>" ? std::nullopt : std::optional<QString>(familyId);
        QCOMPARE(familyTabView(id) == FamilyTabView::Tree, tree);
        QCOMPARE(familyTreeShowsSiblings(children), siblings);
    }

    // What is still owed: partly paid lines count what is left on them.
    // Pending, partial and overdue lines count with their whole final
    // amounts: what was paid on a partly paid one is not subtracted.
    void outstanding() {
        using S = billing::FeeAssignmentStatus;
        // Counted are 500 pending, 500 partial and 100 overdue, together 1100. The paid 300 and
        // the cancelled 50 stay out.
        const QList<billing::FeeAssignmentWithDetails> lines{line("a", S::Pending, 500), line("b", S::Partial, 500),
                                                             line("c", S::Overdue, 100), line("d", S::Paid, 300),
                                                             line("e", S::Cancelled, 50)};
        QCOMPARE(outstandingBalance(lines), 1100.0);
        // In binary doubles 0.1 + 0.2 is slightly more than 0.3. QCOMPARE compares doubles with a
        // small tolerance, so the check does not hang on the last bit.
        QCOMPARE(outstandingBalance({line("f", S::Partial, 0.1), line("g", S::Pending, 0.2)}), 0.3);
        QCOMPARE(outstandingBalance({}), 0.0);
    }

    void billingSplit_data() {
        QTest::addColumn<int>("outstanding");
        QTest::addColumn<int>("paid");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("more");
        // Five outstanding lines are listed at most and the rest are only counted: six give 5
        // shown and 1 more.
        QTest::newRow("six outstanding") << 6 << 0 << 5 << 1;
        // Paid lines do not spill into the list or into the "more" count; they are reported by
        // their own number.
        QTest::newRow("five outstanding") << 5 << 2 << 5 << 0;
        QTest::newRow("only paid") << 0 << 3 << 0 << 0;
    }
    void billingSplit() {
        QFETCH(int, outstanding);
        QFETCH(int, paid);
        QFETCH(int, shown);
        QFETCH(int, more);
        using S = billing::FeeAssignmentStatus;
        QList<billing::FeeAssignmentWithDetails> lines;
        // Paid lines go in first on purpose. When "o0" is then the first line shown, the paid ones
        // were really skipped and not just placed later.
        for (int i = 0; i < paid; ++i)
            lines << line("p" + QString::number(i), S::Paid, 10);
        // Even numbers are pending and odd ones overdue, so six lines hold three of each and both
        // statuses must count as outstanding.
        for (int i = 0; i < outstanding; ++i)
            lines << line("o" + QString::number(i), i % 2 ? S::Overdue : S::Pending, 10);
        // One cancelled line is present in each row, and none of the expected counts includes it.
        lines << line("x", S::Cancelled, 10);
        const BillingSplit split = splitBilling(lines);
        QCOMPARE(split.shown.size(), shown);
        // The "only paid" row shows nothing, and first() must not be called on an empty list.
        if (shown)
            QCOMPARE(split.shown.first().id, QStringLiteral("o0"));
        QCOMPARE(split.moreOutstanding, more);
        QCOMPARE(split.paid, paid);
        QCOMPARE(moreOutstandingText(1), QStringLiteral("+1 more outstanding"));
        QCOMPARE(paidInvoicesText(3), QStringLiteral("3 paid invoices"));
    }

    void medical() {
        Child amy;
        amy.firstName = "Amy";
        ChildAllergy dust;
        dust.allergen = "Dust";
        dust.severity = AllergenSeverity::Moderate;
        amy.allergies << dust;
        ChildCondition asthma;
        asthma.conditionName = "Asthma";
        // The medication is optional: with it the line reads "Amy: Asthma (Inhaler)", while Ben's
        // eczema without one reads "Ben: Eczema", with no empty brackets.
        asthma.medication = QStringLiteral("Inhaler");
        amy.conditions << asthma;
        Child ben;
        ben.firstName = "Ben";
        ChildCondition eczema;
        eczema.conditionName = "Eczema";
        ben.conditions << eczema;
        MedicalSummary s = medicalSummary({amy, ben});
        QCOMPARE(s.allergies.size(), 1);
        QCOMPARE(s.allergies[0].text, QStringLiteral("Amy: Dust"));
        // A moderate allergy is listed without raising the alert. Adding the anaphylactic one
        // further down is what turns it on.
        QVERIFY(!s.alert);
        QCOMPARE(s.conditions.size(), 2);
        QCOMPARE(s.conditions[0].text, QStringLiteral("Amy: Asthma (Inhaler)"));
        QCOMPARE(s.conditions[1].text, QStringLiteral("Ben: Eczema"));
        ChildAllergy nuts;
        nuts.allergen = "Nuts";
        nuts.severity = AllergenSeverity::Anaphylactic;
        ben.allergies << nuts;
        // The summary has to be built again, since the earlier one was made before Ben's allergy
        // was added. Entries follow the order of the children, so Amy's dust stays at index 0 and
        // Ben's nuts come at index 1.
        s = medicalSummary({amy, ben});
        QVERIFY(s.alert);
        QCOMPARE(s.allergies[1].text, QStringLiteral("Ben: Nuts"));
        // A child with no allergies or conditions adds no entries, so the summary as a whole
        // counts as empty.
        QVERIFY(medicalSummary({Child{}}).isEmpty());
    }

    void names_data() {
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The first word is the first name and all the rest is the last name, so "van Wyk" stays
        // together. Extra blanks between the two parts are dropped, as the "double blanks" row
        // shows.
        QTest::newRow("three words") << "Anna van Wyk" << "Anna" << "van Wyk";
        QTest::newRow("one word") << "Cher" << "Cher" << "";
        QTest::newRow("double blanks") << "Sipho  Khumalo" << "Sipho" << "Khumalo";
    }
    void names() {
        QFETCH(QString, full);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // The extra parentheses keep the comma inside the braces from being read as a separator
        // between macro arguments.
        QCOMPARE(splitFullName(full), (NameParts{first, last}));
        // The parts are trimmed one by one and then joined with a blank. With "Cher" and no last
        // name the expected result is "Cher " with a trailing blank, so the joined text is not
        // trimmed again.
        QCOMPARE(joinFullName("  " + first + " ", " " + last), first + " " + last);
    }

    // The families list: the search over the stand-in's families, and the
    // create right of the signed-in user.
    void familiesList_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("canCreate");
        QTest::newRow("owner") << kOwner << true;
        QTest::newRow("headmaster") << ::testing::kHeadmaster << false;
    }
    void familiesList() {
        QFETCH(QString, email);
        QFETCH(bool, canCreate);
        AuthFixture f;
        f.signIn(email);
        auto vm = makeViewModel<FamiliesViewModel>(*f.container);
        QVERIFY(QTest::qWaitFor([&] { return vm->state()->hasData(); }, kestrin::test::kPatienceMs));
        // Waited for, because the families may have loaded before the signed-in user's roles are
        // known.
        KESTRIN_TRY_COMPARE(vm->canCreate(), canCreate);
        QCOMPARE(vm->shownCount(), 2);
        // Typed in capitals to show that the view model's search ignores case, although
        // searchFamilies is given a lowered query in search().
        vm->setQuery("KHUM");
        QCOMPARE(column(vm->families(), "familyId"), QStringList{kKhumaloDlamini});
        QCOMPARE(column(vm->families(), "countsText"), QStringList{"2 children · 2 parents"});
        QCOMPARE(column(vm->families(), "debtorCode"), QStringList{"DEB-0001"});
        vm->setQuery("nobody");
        QCOMPARE(vm->shownCount(), 0);
    }

    // The owner creates a family: named after the surname, notes trimmed,
    // the list reloads with it.
    void createFamily() {
        AuthFixture f;
        f.signIn(kOwner);
        auto list = makeViewModel<FamiliesViewModel>(*f.container);
        // The list must be loaded before the family is made. Otherwise the count of 3 at the end
        // could come from a first load and would not prove a reload.
        QVERIFY(QTest::qWaitFor([&] { return list->state()->hasData(); }, kestrin::test::kPatienceMs));
        auto sheet = makeViewModel<CreateFamilyViewModel>(*f.container);
        QSignalSpy created(sheet.get(), &CreateFamilyViewModel::created);
        sheet->setFields("   ", "");
        // A blank surname is refused on the spot: the error is there right after the call and
        // saving() stays false, so the sheet can be corrected and saved again.
        sheet->save();
        QCOMPARE(sheet->surnameError(), QStringLiteral("Enter the family surname"));
        QVERIFY(!sheet->saving());
        sheet->setFields("  Vantrel ", "  Contact mom only ");
        const int before = int(f.server.store().query("SELECT id FROM families").size());
        sheet->save();
        // saving() is already true when save() returns, before any answer. That is what lets the
        // second click on the next line be ignored.
        QVERIFY(sheet->saving());
        sheet->save(); // a second click while it runs
        QVERIFY(created.wait(kestrin::test::kPatienceMs));
        // Made, the sheet closes and stays busy on its way out: a click
        // landing on it then makes no second family.
        QVERIFY(sheet->saving());
        sheet->save();
        // An absence cannot be waited for, so a second family gets this much time to appear before
        // the signal and the rows are counted.
        QTest::qWait(300);
        QCOMPARE(created.size(), 1);
        QCOMPARE(int(f.server.store().query("SELECT id FROM families").size()), before + 1);
        // The signal carries the new family's id, which the test needs because the id is not known
        // beforehand.
        const QString id = created.first().first().toString();
        const auto rows = f.server.store().query("SELECT display_name, notes FROM families WHERE id = ?", {id});
        QCOMPARE(QString::fromStdString(rows[0]["display_name"].get<std::string>()), QStringLiteral("Vantrel Family"));
        QCOMPARE(QString::fromStdString(rows[0]["notes"].get<std::string>()), QStringLiteral("Contact mom only"));
        // Two families at the start plus the new one. The list's view model is not told by the
        // test; it has to follow the reload by itself.
        KESTRIN_TRY_COMPARE(list->shownCount(), 3);
    }

    // The headmaster links Zara to the O'Briens from her profile: the child
    // and the families reload; then creates a family for Liam's sibling-less
    // case on another child.
    void headmasterLinksAndCreates() {
        AuthFixture f;
        f.signIn(::testing::kHeadmaster);
        ProviderContainer &c = *f.container;
        // The subscription keeps the child's record watched for the whole test, as an open profile
        // would, so that a reload after the link can be seen through the container.
        Subscription child = c.listen(childDetailProvider(kZara), [](const auto *, const auto &) {});
        KESTRIN_TRY_VERIFY(c.read(childDetailProvider(kZara)).isData());
        auto tab = tabFor(f, kZara, "", "Zara", "Naidoo");
        QVERIFY(!tab->hasFamily());
        QCOMPARE(tab->noFamilyText(), QStringLiteral("Zara is not linked to a family yet."));
        // The families to choose from are asked for separately, so their count is read only after
        // choicesLoaded() has turned true.
        tab->loadChoices();
        KESTRIN_TRY_VERIFY(tab->choicesLoaded());
        QCOMPARE(tab->familyChoiceCount(), 2);
        QSignalSpy linked(tab.get(), &ChildFamilyViewModel::linked);
        tab->link(kObrien);
        QVERIFY(linked.wait(kestrin::test::kPatienceMs));
        QCOMPARE(familyOf(f, kZara), kObrien);
        // The store already has the link when the signal arrives, but the provider reads the child
        // anew and may be loading. valueOr({}) gives an empty child in the meantime, and the
        // comparison goes on waiting.
        KESTRIN_TRY_COMPARE(c.read(childDetailProvider(kZara)).valueOr({}).familyId.value_or(QString()), kObrien);

        // With the family, the tree: both O'Brien children, Zara marked.
        tab->setFamilyId(kObrien);
        // Liam was the family's one child; with Zara there are two, which is where
        // familyTreeShowsSiblings starts to say yes.
        KESTRIN_TRY_VERIFY(tab->showsSiblings());
        QCOMPARE(tab->familyChildren()->rowCount(), 2);
        KESTRIN_TRY_COMPARE(tab->parentCount(), 1);
        QCOMPARE(column(tab->parents(), "relationship"), QStringList{"Mother"});
        QCOMPARE(tab->parents()->index(0, 0).data(tab->parents()->roleNames().key("appLinked")).toBool(), true);

        // A new family for a child without one.
        f.server.store().exec("UPDATE children SET family_id = NULL WHERE id = ?", {kZara});
        // A second view model is used because the first has been given the O'Briens' id, while the
        // store has just been set back to no family.
        auto fresh = tabFor(f, kZara, "", "Zara", "Naidoo");
        QSignalSpy made(fresh.get(), &ChildFamilyViewModel::created);
        fresh->createFamily();
        QVERIFY(made.wait(kestrin::test::kPatienceMs));
        // The family is named after the surname given to the tab, and the message holds both that
        // name and the child's first name.
        QCOMPARE(made.first().first().toString(), QStringLiteral("Created \"Naidoo Family\" and linked Zara"));
        const auto rows = f.server.store().query("SELECT display_name FROM families WHERE id = ?", {familyOf(f, kZara)});
        QCOMPARE(QString::fromStdString(rows[0]["display_name"].get<std::string>()), QStringLiteral("Naidoo Family"));
    }

    // The tab closes while the link or the new family is on its way: the
    // child's record and the families list still show the result.
    void refreshedAfterTheTabClosed_data() {
        QTest::addColumn<bool>("create");
        QTest::newRow("link") << false;
        QTest::newRow("create") << true;
    }
    void refreshedAfterTheTabClosed() {
        QFETCH(bool, create);
        AuthFixture f;
        f.signIn(::testing::kHeadmaster);
        ProviderContainer &c = *f.container;
        // Both providers are held by subscriptions of the test, not by the tab. They are still in
        // use after the tab is destroyed, so a missing refresh would show as old values.
        Subscription child = c.listen(childDetailProvider(kZara), [](const auto *, const auto &) {});
        Subscription families = c.listen(familiesProvider, [](const auto *, const auto &) {});
        KESTRIN_TRY_VERIFY(c.read(childDetailProvider(kZara)).isData());
        KESTRIN_TRY_VERIFY(c.read(familiesProvider).isData());
        const int before = int(c.read(familiesProvider).value().size());
        // Delays the answer to a single request by half a second, which leaves time to destroy the
        // tab while the request is under way.
        standin::Fault slow;
        slow.delayMs = 500;
        slow.times = 1;
        // One fault serves both rows, since creating a family from the tab also has to set the
        // child's family_id.
        f.server.injectFault("PATCH", "/rest/v1/children", slow);
        auto tab = tabFor(f, kZara, "", "Zara", "Naidoo");
        if (create)
            tab->createFamily();
        else
            tab->link(kObrien);
        // Long enough for the work to start and well below the 500 ms delay, so the tab goes away
        // in the middle of the write.
        QTest::qWait(100);
        tab.reset(); // the tab closes before the answer
        KESTRIN_TRY_VERIFY(!familyOf(f, kZara).isEmpty());
        const QString family = familyOf(f, kZara);
        // For a link the family is known in advance. A created one has a new id, so there it is
        // enough that the child has some family and that the provider shows the same one.
        if (!create)
            QCOMPARE(family, kObrien);
        KESTRIN_TRY_COMPARE(c.read(childDetailProvider(kZara)).valueOr({}).familyId.value_or(QString()), family);
        // Linking makes no new family, so the count is compared for creation alone.
        if (create)
            KESTRIN_TRY_COMPARE(int(c.read(familiesProvider).valueOr({}).size()), before + 1);
    }

    // A failed link or creation leaves the tab and the child as they were,
    // and says so in the log only.
    void failuresLeaveTheTab_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("link") << "link";
        QTest::newRow("create") << "create";
    }
    void failuresLeaveTheTab() {
        QFETCH(QString, action);
        AuthFixture f;
        f.signIn(::testing::kHeadmaster);
        // A link fails at the change to the child, and a creation at the insert of the family
        // itself. In both rows the failure comes before anything is stored, which is why the child
        // and the family count must be unchanged.
        const QString path = action == "link" ? "/rest/v1/children" : "/rest/v1/families";
        f.server.injectFault(action == "link" ? "PATCH" : "POST", path,
                             Fault{.status = 500, .body = R"({"message":"boom"})"});
        auto tab = tabFor(f, kZara, "", "Zara", "Naidoo");
        QSignalSpy linked(tab.get(), &ChildFamilyViewModel::linked);
        QSignalSpy created(tab.get(), &ChildFamilyViewModel::created);
        const int families = int(f.server.store().query("SELECT id FROM families").size());
        if (action == "link")
            tab->link(kObrien);
        else
            tab->createFamily();
        // busy() is true as soon as the call returns. Checking this first gives the wait on the
        // next line a meaning: it then sees the end of real work and not a tab that never began.
        QVERIFY(tab->busy());
        KESTRIN_TRY_VERIFY(!tab->busy());
        // Adding the two counts covers both rows at once: whichever action was tried, neither
        // signal may announce success.
        QCOMPARE(linked.size() + created.size(), 0);
        QVERIFY(!tab->hasFamily());
        QCOMPARE(familyOf(f, kZara), QString());
        QCOMPARE(int(f.server.store().query("SELECT id FROM families").size()), families);
    }

    // The stand-in's procedures: a new family code and removing a parent (and
    // their account's links) are for administrators only.
    void procedures() {
        AuthFixture f;
        f.signIn(::testing::kTeacher);
        auto before = f.server.store().query("SELECT invite_code FROM families WHERE id = ?", {kObrien});
        auto refusedRegen = f.client->rpc("regenerate_family_code", Json{{"p_family_id", kObrien.toStdString()}});
        QVERIFY_THROWS_EXCEPTION(BackendException, ::testing::await(refusedRegen.execute()));
        QCOMPARE(f.server.store().query("SELECT invite_code FROM families WHERE id = ?", {kObrien}), before);
        // The headmaster passes as an administrator for this procedure, although canManageFamilies
        // is false for the role.
        f.signIn(::testing::kHeadmaster);
        auto regen = f.client->rpc("regenerate_family_code", Json{{"p_family_id", kObrien.toStdString()}});
        ::testing::await(regen.execute());
        auto after = f.server.store().query("SELECT invite_code FROM families WHERE id = ?", {kObrien});
        QVERIFY(after[0]["invite_code"] != before[0]["invite_code"]);
        // Signing in again replaces the user on the same fixture, so the next call is made as the
        // teacher against the same data.
        f.signIn(::testing::kTeacher);

        auto refused = f.client->rpc("delete_parent_and_unlink", Json{{"p_parent_record_id", kSiobhan.toStdString()}});
        QVERIFY_THROWS_EXCEPTION(BackendException, ::testing::await(refused.execute()));
        QCOMPARE(f.server.store().query("SELECT id FROM parent_records WHERE id = ?", {kSiobhan}).size(), 1);

        f.signIn(kOwner);
        auto removal = f.client->rpc("delete_parent_and_unlink", Json{{"p_parent_record_id", kSiobhan.toStdString()}});
        ::testing::await(removal.execute());
        QVERIFY(f.server.store().query("SELECT id FROM parent_records WHERE id = ?", {kSiobhan}).isEmpty());
        // Removing the parent record must also take away the guardian links of its account. Liam's
        // links were all Siobhan's, so none may remain for him.
        QVERIFY(f.server.store().query("SELECT id FROM child_guardian_links WHERE child_id = ?", {kLiam}).isEmpty());
    }

    // A family's page: the outstanding balance counts the partly paid invoice
    // whole; the billing list, members and medical summary; the codes.
    void familyPage() {
        AuthFixture f;
        f.signIn(kOwner);
        auto vm = makeViewModel<FamilyDetailViewModel>(*f.container);
        vm->setFamilyId(kKhumaloDlamini);
        KESTRIN_TRY_VERIFY(vm->hasRecord());
        // The amounts add up as 3150 + 3500 + 900 + 850 + 480 + 250 = 9130. With the R1 500
        // already paid taken off, the total would be 7630, so this figure settles which rule is in
        // force.
        KESTRIN_TRY_VERIFY(vm->showsOutstanding());
        // Last month: R3 150 pending, R3 500 partly paid (R1 500 of it paid,
        // not subtracted), R900 pending; this month's extras: R850 overdue,
        // R480 and R250 pending.
        QCOMPARE(vm->outstandingText(), randText(9130));
        // Six lines still owed: the first five are listed, the sixth counted.
        KESTRIN_TRY_COMPARE(vm->lineCount(), 6);
        QCOMPARE(vm->billing()->rowCount(), 5);
        QCOMPARE(vm->moreText(), QStringLiteral("+1 more outstanding"));
        KESTRIN_TRY_COMPARE(vm->childCount(), 2);
        KESTRIN_TRY_COMPARE(vm->parentCount(), 2);
        // Medical entries and the alert are separate: this family has something to list but
        // nothing that raises the alert.
        QVERIFY(vm->hasMedical());
        QVERIFY(!vm->medicalAlert());
        QCOMPARE(vm->title(), QStringLiteral("Khumalo-Dlamini"));
        QCOMPARE(vm->debtorCode(), QStringLiteral("DEB-0001"));
        QVERIFY(vm->isAdmin());

        QSignalSpy saved(vm.get(), &FamilyDetailViewModel::debtorCodeSaved);
        // A code of blanks must not be saved. The short wait gives an unwanted signal time to
        // arrive before its absence is checked.
        vm->saveDebtorCode("   ");
        QTest::qWait(50);
        QCOMPARE(saved.size(), 0);
        vm->saveDebtorCode(" 1001 ");
        QVERIFY(saved.wait(kestrin::test::kPatienceMs));
        // The signal tells of the save, and the page shows the new code only after its reload,
        // hence the wait. The blanks around "1001" are gone by then.
        KESTRIN_TRY_COMPARE(vm->debtorCode(), QStringLiteral("1001"));
    }

    // Offline, the page answers from the cache, the balance too, and the
    // balance is the one shown online.
    void familyPageOffline() {
        AuthFixture f;
        f.signIn(kOwner);
        auto vm = makeViewModel<FamilyDetailViewModel>(*f.container);
        vm->setFamilyId(kKhumaloDlamini);
        KESTRIN_TRY_VERIFY(vm->showsOutstanding());
        // All six lines have to be in before the text is kept as the online value; a half-loaded
        // page would give the wrong figure to compare with later.
        KESTRIN_TRY_COMPARE(vm->lineCount(), 6);
        const QString online = vm->outstandingText();
        QCOMPARE(online, randText(9130));
        // Attached before the server goes away and the page is refreshed, so the signals it counts
        // come after the first load was complete.
        QSignalSpy reloaded(vm.get(), &FamilyDetailViewModel::listsChanged);
        f.server.setUnreachable(true);
        vm->refresh();
        // The lines and the state also held before the refresh and would pass at once on their
        // own. Requiring a reload signal in the same condition makes sure that the figures seen
        // are those of the offline reload.
        KESTRIN_TRY_VERIFY(reloaded.size() > 0 && vm->lineCount() == 6 && vm->billingState()->hasData());
        QCOMPARE(vm->outstandingText(), online);
        QVERIFY(vm->showsOutstanding());
        QCOMPARE(vm->lineCount(), 6);
        KESTRIN_TRY_COMPARE(vm->childCount(), 2);
    }

    // A teacher's debtor code: the rights change no row, so the dialog stays
    // open with the refusal and the code stays as it was.
    void teacherDebtorCodeIsRefused() {
        AuthFixture f;
        f.signIn(::testing::kTeacher);
        auto vm = makeViewModel<FamilyDetailViewModel>(*f.container);
        vm->setFamilyId(kKhumaloDlamini);
        KESTRIN_TRY_VERIFY(vm->hasRecord());
        QSignalSpy saved(vm.get(), &FamilyDetailViewModel::debtorCodeSaved);
        QSignalSpy message(vm.get(), &FamilyDetailViewModel::message);
        // The save is really tried here, unlike the sheets in teacherChangesNothing, which send
        // nothing. The refusal is recognised from the server's answer and must reach the user as a
        // message.
        vm->saveDebtorCode("2002");
        QVERIFY(vm->savingDebtorCode());
        QVERIFY(message.wait(kestrin::test::kPatienceMs));
        QCOMPARE(message.first().first().toString(), QStringLiteral("You do not have permission to change this."));
        QCOMPARE(saved.size(), 0);
        // The busy state ends with the refusal, so the dialog can be used again.
        QVERIFY(!vm->savingDebtorCode());
        const auto rows = f.server.store().query("SELECT debtor_code FROM families WHERE id = ?", {kKhumaloDlamini});
        QCOMPARE(QString::fromStdString(rows[0]["debtor_code"].get<std::string>()), QStringLiteral("DEB-0001"));
    }

    // A missing family: the title "Family", no header, the sections still load.
    void familyNotInTheList() {
        AuthFixture f;
        f.signIn(::testing::kHeadmaster);
        auto vm = makeViewModel<FamilyDetailViewModel>(*f.container);
        // An id that belongs to no family in the store.
        vm->setFamilyId("5c4f2a10-0000-4000-8000-00000000dead");
        // The children's section reaches its data without a family record. Waiting for it also
        // makes the next check firm, since hasRecord() is false on a page that has not loaded as
        // well.
        KESTRIN_TRY_VERIFY(vm->childrenState()->hasData());
        QVERIFY(!vm->hasRecord());
        QCOMPARE(vm->title(), QStringLiteral("Family"));
        QVERIFY(!vm->isAdmin());
    }

    // Unlinking clears the child's family, then every guardian link of the
    // child, in that order; the teacher may not.
    void unlinkAsThePartGivesIt() {
        AuthFixture f;
        // A second link, for an account other than the parent's. With it in place the test shows
        // that unlinking clears all of the child's guardian links and not just those of the
        // family's own parents.
        f.server.store().exec("INSERT INTO child_guardian_links (child_id, user_id) VALUES (?, ?)", {kLiam, kOther});
        f.signIn(::testing::kTeacher);
        auto teacher = makeViewModel<FamilyDetailViewModel>(*f.container);
        teacher->setFamilyId(kObrien);
        KESTRIN_TRY_VERIFY(teacher->childrenState()->hasData());
        QVERIFY(!teacher->isAdmin());
        teacher->unlinkChild(kLiam);
        // Gives a write that should not happen time to reach the store before the child's family
        // is checked.
        QTest::qWait(100);
        QCOMPARE(familyOf(f, kLiam), kObrien);

        f.signIn(kOwner);
        // Emptied after the sign-in, so the order collected below holds the unlinking's own
        // writes.
        f.server.clearRequests();
        ::testing::await(unlinkChildFromFamily(*f.container, kLiam));
        QCOMPARE(familyOf(f, kLiam), QString());
        QVERIFY(f.server.store().query("SELECT id FROM child_guardian_links WHERE child_id = ?", {kLiam}).isEmpty());
        QStringList order;
        for (const auto &r : f.server.requests())
            if (r.method == "PATCH" || r.method == "DELETE")
                order << QString::fromLatin1(r.method) + " " + r.path;
        // The child comes first. Should the second step fail, the child is already out of the
        // family and the guardian links are what remains.
        QCOMPARE(order, (QStringList{"PATCH /rest/v1/children", "DELETE /rest/v1/child_guardian_links"}));
    }

    // An administrator renews the family code from the codes card; a
    // teacher's renewal is refused and shows the refusal.
    void administratorsRenewTheCode() {
        AuthFixture f;
        f.signIn(::testing::kTeacher);
        auto vm = makeViewModel<FamilyDetailViewModel>(*f.container);
        vm->setFamilyId(kObrien);
        KESTRIN_TRY_VERIFY(vm->hasRecord());
        // Taken from the page as the teacher sees it, and used further down both as the code that
        // must survive the refusal and as the one the renewal must replace.
        const QString before = vm->familyCode();
        QSignalSpy message(vm.get(), &FamilyDetailViewModel::message);
        vm->regenerateFamilyCode();
        QVERIFY(message.wait(kestrin::test::kPatienceMs));
        // Just the beginning is fixed, so the wording of the refusal may change; the full text is
        // printed if the check fails.
        QVERIFY2(message.first().first().toString().startsWith(QStringLiteral("Error: ")),
                 qPrintable(message.first().first().toString()));
        QCOMPARE(f.server.store().query("SELECT invite_code FROM families WHERE id = ?", {kObrien})[0]["invite_code"],
                 before.toStdString());

        f.signIn(::testing::kHeadmaster);
        // A new view model for the new user; the teacher's page stays as it was and takes no part
        // in the renewal.
        auto headVm = makeViewModel<FamilyDetailViewModel>(*f.container);
        headVm->setFamilyId(kObrien);
        KESTRIN_TRY_VERIFY(headVm->hasRecord());
        QSignalSpy renewed(headVm.get(), &FamilyDetailViewModel::message);
        headVm->regenerateFamilyCode();
        QVERIFY(renewed.wait(kestrin::test::kPatienceMs));
        QCOMPARE(renewed.first().first().toString(), QStringLiteral("New family code generated"));
        // The message can come before the reloaded record, so the page's new code is waited for.
        KESTRIN_TRY_VERIFY(headVm->familyCode() != before);
    }

    // The sheets' decisions: the relationships in their order, the required
    // names, and what an edited parent record writes.
    void relationships() {
        // Values are what a record stores and labels what the user reads. Both are compared as
        // whole lists, so a changed order or a new entry fails here too.
        QStringList values, labels;
        for (const auto &c : relationshipChoices()) {
            values << c.value;
            labels << c.label;
        }
        QCOMPARE(values, (QStringList{"mother", "father", "guardian", "grandparent", "other"}));
        QCOMPARE(labels, (QStringList{"Mother", "Father", "Guardian", "Grandparent", "Other"}));
        QCOMPARE(requiredFieldError("   "), QStringLiteral("Required"));
        // Any text besides blanks is enough. "No error" is an empty string, the form the sheets'
        // error properties use as well.
        QCOMPARE(requiredFieldError(" a "), QString());
    }
    void parentUpdate_data() {
        QTest::addColumn<bool>("appLinked");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        // Clearing the field writes an explicit null, which removes the stored address. That
        // differs from the linked row, where the key is left out and the stored address stays as
        // it is.
        QTest::newRow("unlinked, e-mail cleared") << false << "   "
            << R"({"full_name":"Thandi van der Merwe","phone":"082 555","relationship":"guardian","is_emergency_contact":true,"email":null})";
        QTest::newRow("unlinked, e-mail trimmed") << false << " t@x.test "
            << R"({"full_name":"Thandi van der Merwe","phone":"082 555","relationship":"guardian","is_emergency_contact":true,"email":"t@x.test"})";
        QTest::newRow("linked: no e-mail written") << true << "new@x.test"
            << R"({"full_name":"Thandi van der Merwe","phone":"082 555","relationship":"guardian","is_emergency_contact":true})";
    }
    void parentUpdate() {
        QFETCH(bool, appLinked);
        QFETCH(QString, email);
        QFETCH(QString, expected);
        // In order: first name, last name, e-mail, phone, relationship, emergency contact. The
        // names are trimmed and joined, so " Thandi " and "  van der Merwe " become "Thandi van
        // der Merwe".
        const ParentForm form{" Thandi ", "  van der Merwe ", email, " 082 555 ", "guardian", true};
        // The comparison is on the dumped text, so the order of the keys counts as well as their
        // values; a reordered update would fail here even with the same content.
        QCOMPARE(QString::fromStdString(parentUpdateValues(form, appLinked).dump()), expected);
    }

    // The owner links a second child to the O'Briens from the link sheet
    // (the school's children without a family, Z to A, searchable), then
    // unlinks it again from the family's page.
    void linkSecondChildAndUnlink() {
        AuthFixture f;
        f.signIn(kOwner);
        auto page = makeViewModel<FamilyDetailViewModel>(*f.container);
        page->setFamilyId(kObrien);
        KESTRIN_TRY_COMPARE(page->childCount(), 1);
        KESTRIN_TRY_VERIFY(page->isAdmin());

        // Leaves the sheet's own requests in the record, so the children query found below is not
        // one the page sent earlier.
        f.server.clearRequests();
        auto sheet = makeViewModel<LinkChildViewModel>(*f.container);
        sheet->setProperty("familyId", kObrien);
        sheet->load();
        KESTRIN_TRY_VERIFY(sheet->loaded());
        // The last matching request wins. It is decoded first, so the filters can be looked for in
        // plain form.
        QString query;
        for (const auto &r : f.server.requests())
            if (r.method == "GET" && r.path == "/rest/v1/children")
                query = QUrl::fromPercentEncoding(r.query.toUtf8());
        QVERIFY2(query.contains("family_id=is.null") && query.contains("is_active=eq.true") &&
                     query.contains("order=first_name.desc.nullslast"),
                 qPrintable(query));
        const QStringList names = column(sheet->children(), "fullName");
        QVERIFY(names.contains("Zara Naidoo"));
        QStringList sorted = names;
        // Sorting the received names from Z to A once more must change nothing, which shows that
        // the sheet keeps the order the query asked for.
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        QCOMPARE(names, sorted);
        // A piece from the middle of "Naidoo" in capitals: the sheet's search looks anywhere in
        // the name and ignores case.
        sheet->setQuery("AIDO");
        QCOMPARE(column(sheet->children(), "childId"), QStringList{kZara});

        QSignalSpy linked(sheet.get(), &LinkChildViewModel::linked);
        sheet->link(kZara);
        QVERIFY(linked.wait(kestrin::test::kPatienceMs));
        QCOMPARE(familyOf(f, kZara), kObrien);
        // The link was made by the sheet's view model. The page shares just the container with it,
        // so the second child appears here through the reload alone.
        KESTRIN_TRY_COMPARE(page->childCount(), 2);
        KESTRIN_TRY_COMPARE(page->countsLine(), familyCountsLine(2, 1));

        page->unlinkChild(kZara);
        KESTRIN_TRY_COMPARE(page->childCount(), 1);
        QCOMPARE(familyOf(f, kZara), QString());
    }

    // A failed link keeps the sheet open and says why.
    void failedLinkStays() {
        AuthFixture f;
        f.signIn(kOwner);
        f.server.injectFault("PATCH", "/rest/v1/children", Fault{.status = 500, .body = R"({"message":"boom"})"});
        auto sheet = makeViewModel<LinkChildViewModel>(*f.container);
        sheet->setProperty("familyId", kObrien);
        QSignalSpy linked(sheet.get(), &LinkChildViewModel::linked);
        QSignalSpy failed(sheet.get(), &LinkChildViewModel::failed);
        // The sheet was never loaded: link() needs the family's id and the child's id, not the
        // list of choices.
        sheet->link(kZara);
        QVERIFY(failed.wait(kestrin::test::kPatienceMs));
        // In the user's words, never the server's.
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("Error: The server could not finish this. Try again later."));
        QCOMPARE(linked.size(), 0);
        // With linking() back to false the sheet can be tried again.
        QVERIFY(!sheet->linking());
        QCOMPARE(familyOf(f, kZara), QString());
    }

    // Adding a parent: both names required; names and contact details
    // trimmed; the record is a primary and billing contact.
    void addParent() {
        AuthFixture f;
        f.signIn(kOwner);
        auto page = makeViewModel<FamilyDetailViewModel>(*f.container);
        page->setFamilyId(kObrien);
        KESTRIN_TRY_COMPARE(page->parentCount(), 1);

        auto sheet = makeViewModel<ParentFormViewModel>(*f.container);
        sheet->setProperty("familyId", kObrien);
        // No parent id has been set, which makes the sheet add a record instead of changing one.
        // The relationship then starts at "mother".
        QVERIFY(!sheet->editing());
        QCOMPARE(sheet->property("relationship").toString(), QStringLiteral("mother"));
        QSignalSpy saved(sheet.get(), &ParentFormViewModel::saved);
        f.server.clearRequests();
        // A last name of blanks counts as missing. The first name is valid, so its error must stay
        // empty while the other one appears.
        sheet->setForm({"Declan", "  ", "", "", "father", false});
        sheet->save();
        KESTRIN_TRY_COMPARE(sheet->lastNameError(), QStringLiteral("Required"));
        QCOMPARE(sheet->firstNameError(), QString());
        QVERIFY(bodiesOf(f, "POST", "/rest/v1/parent_records").isEmpty());

        sheet->setForm({"  Declan ", " O'Brien  ", "  ", " 083 111 2222 ", "father", true});
        sheet->save();
        QVERIFY(sheet->saving()); // from the click, before the user is read
        sheet->save();            // so a double click adds one record
        QVERIFY(saved.wait(kestrin::test::kPatienceMs));
        sheet->save(); // and a click on the closing sheet none
        QTest::qWait(300);
        QCOMPARE(saved.size(), 1);
        // Requests are counted in addition to the signal, because a second insert could have been
        // sent without being announced.
        QCOMPARE(bodiesOf(f, "POST", "/rest/v1/parent_records").size(), 1);
        // Finding the row by "Declan O'Brien" already proves that both names were trimmed before
        // they were joined.
        const auto rows = f.server.store().query(
            "SELECT * FROM parent_records WHERE family_id = ? AND full_name = ?", {kObrien, QStringLiteral("Declan O'Brien")});
        QCOMPARE(rows.size(), 1);
        // A blank e-mail is stored as NULL and not as an empty string.
        QVERIFY(rows[0]["email"].is_null());
        QCOMPARE(textOf(rows[0]["phone"]), QStringLiteral("083 111 2222"));
        QCOMPARE(textOf(rows[0]["relationship"]), QStringLiteral("father"));
        // The form has no field for these two, so they are set by the save itself. The emergency
        // flag, in contrast, comes from the last value given to setForm.
        QVERIFY(truthy(rows[0]["is_primary_contact"]) && truthy(rows[0]["is_billing_contact"]));
        QVERIFY(truthy(rows[0]["is_emergency_contact"]));
        KESTRIN_TRY_COMPARE(page->parentCount(), 2);
    }

    // Editing a parent: the form starts from the record; a linked account's
    // e-mail is not written; the saved name is the trimmed parts joined.
    void editParent() {
        AuthFixture f;
        f.signIn(kOwner);
        auto page = makeViewModel<FamilyDetailViewModel>(*f.container);
        page->setFamilyId(kObrien);
        // The family's parents are loaded before the sheet is given an id, and the form is then
        // checked without waiting.
        KESTRIN_TRY_COMPARE(page->parentCount(), 1);
        const auto before = f.server.store().query("SELECT * FROM parent_records WHERE id = ?", {kSiobhan});

        auto sheet = makeViewModel<ParentFormViewModel>(*f.container);
        sheet->setProperty("familyId", kObrien);
        sheet->setParentId(kSiobhan);
        QVERIFY(sheet->editing());
        QVERIFY(sheet->appLinked());
        // The expected parts come from the stored name through the same split the form is meant to
        // use, so the test does not repeat the name's spelling.
        const NameParts parts = splitFullName(textOf(before[0]["full_name"]));
        QCOMPARE(sheet->form().firstName, parts.first);
        QCOMPARE(sheet->form().lastName, parts.last);
        QCOMPARE(sheet->form().relationship, textOf(before[0]["relationship"]));

        ParentForm changed = sheet->form();
        changed.lastName = "  Byrne-O'Brien ";
        // A new address is put in on purpose: the account is linked, so it must be missing from
        // the request and the stored one must survive.
        changed.email = "someone.else@x.test";
        changed.phone = "  ";
        changed.relationship = "guardian";
        sheet->setForm(changed);
        f.server.clearRequests();
        QSignalSpy saved(sheet.get(), &ParentFormViewModel::saved);
        sheet->save();
        QVERIFY(saved.wait(kestrin::test::kPatienceMs));
        const QList<Json> bodies = bodiesOf(f, "PATCH", "/rest/v1/parent_records");
        QCOMPARE(bodies.size(), 1);
        // Looks at the request itself. An unchanged address in the store would not show whether
        // the e-mail had been left out or sent and refused.
        QVERIFY(!bodies[0].contains("email"));
        const auto after = f.server.store().query("SELECT * FROM parent_records WHERE id = ?", {kSiobhan});
        QCOMPARE(textOf(after[0]["full_name"]), parts.first + " Byrne-O'Brien");
        QCOMPARE(after[0]["email"], before[0]["email"]);
        QVERIFY(after[0]["phone"].is_null());
        QCOMPARE(textOf(after[0]["relationship"]), QStringLiteral("guardian"));
        KESTRIN_TRY_COMPARE(column(page->parents(), "fullName"), QStringList{parts.first + " Byrne-O'Brien"});

        // A one-word name opens with an empty last name, which is required.
        f.server.store().exec("UPDATE parent_records SET full_name = 'Siobhan' WHERE id = ?", {kSiobhan});
        // The name was changed in the store behind the app's back, so the page must read again
        // before a sheet can open on the new name.
        page->refresh();
        KESTRIN_TRY_COMPARE(column(page->parents(), "fullName"), QStringList{"Siobhan"});
        auto again = makeViewModel<ParentFormViewModel>(*f.container);
        again->setProperty("familyId", kObrien);
        again->setParentId(kSiobhan);
        QCOMPARE(again->form().lastName, QString());
        // The save is refused although the user typed nothing wrong: a record with a one-word name
        // cannot be saved until a last name is added.
        again->save();
        KESTRIN_TRY_COMPARE(again->lastNameError(), QStringLiteral("Required"));
    }

    // Editing the family: the name is required; blank notes are written as
    // none; the page's title follows.
    void editFamily() {
        AuthFixture f;
        f.signIn(kOwner);
        auto page = makeViewModel<FamilyDetailViewModel>(*f.container);
        page->setFamilyId(kObrien);
        KESTRIN_TRY_VERIFY(page->hasRecord());
        auto sheet = makeViewModel<EditFamilyViewModel>(*f.container);
        QSignalSpy saved(sheet.get(), &EditFamilyViewModel::saved);
        f.server.clearRequests();
        // The name is blank but the notes are not, so it is the name alone that stops this save.
        sheet->setFields(kObrien, "   ", "x");
        sheet->save();
        KESTRIN_TRY_COMPARE(sheet->nameError(), QStringLiteral("Required"));
        QVERIFY(bodiesOf(f, "PATCH", "/rest/v1/families").isEmpty());
        sheet->setFields(kObrien, "  The O'Briens ", "   ");
        sheet->save();
        QVERIFY(saved.wait(kestrin::test::kPatienceMs));
        const auto rows = f.server.store().query("SELECT display_name, notes FROM families WHERE id = ?", {kObrien});
        QCOMPARE(textOf(rows[0]["display_name"]), QStringLiteral("The O'Briens"));
        // Blank notes become NULL, while a blank name is an error: one field may be emptied and
        // the other may not.
        QVERIFY(rows[0]["notes"].is_null());
        KESTRIN_TRY_COMPARE(page->title(), QStringLiteral("The O'Briens"));
    }

    // A teacher sees the page without its change actions, and the sheets
    // send nothing for them.
    void teacherChangesNothing() {
        AuthFixture f;
        f.signIn(::testing::kTeacher);
        auto page = makeViewModel<FamilyDetailViewModel>(*f.container);
        page->setFamilyId(kObrien);
        KESTRIN_TRY_VERIFY(page->hasRecord());
        QVERIFY(!page->isAdmin());
        // The page's own loading is taken out of the record, so what the loop finds was sent by
        // the three sheets or by later reads.
        f.server.clearRequests();

        auto link = makeViewModel<LinkChildViewModel>(*f.container);
        link->setProperty("familyId", kObrien);
        // The actions are called directly, as if the buttons were there. The sheets must hold back
        // by themselves and not rely on the page hiding its buttons.
        link->link(kZara);
        auto parent = makeViewModel<ParentFormViewModel>(*f.container);
        parent->setProperty("familyId", kObrien);
        parent->setForm({"Declan", "O'Brien", "", "", "father", false});
        parent->save();
        auto edit = makeViewModel<EditFamilyViewModel>(*f.container);
        edit->setFields(kObrien, "Renamed", "");
        edit->save();
        QTest::qWait(200);
        // Reads are allowed, since a sheet may have to look up the user before it can decide; a
        // request that changes data is not.
        for (const auto &r : f.server.requests())
            QVERIFY2(r.method == "GET" || r.method == "HEAD", qPrintable(QString::fromLatin1(r.method) + " " + r.path));
        QCOMPARE(familyOf(f, kZara), QString());
        // A refused action must not leave its sheet busy, or it would stay blocked.
        QVERIFY(!link->linking());
        QVERIFY(!parent->saving());
        QVERIFY(!edit->saving());
    }

    // A parent with an app account shows on the tree with the photo stored
    // under their account's avatar key, signed by the photos function.
    void parentPhotoOnTheTree() {
        AuthFixture f;
        f.signIn(::testing::kHeadmaster);
        auto tab = tabFor(f, kLiam, kObrien, "Liam", "O'Brien");
        KESTRIN_TRY_COMPARE(tab->parentCount(), 1);
        // value(0) gives an empty string for an empty list, so a missing parent shows up as a
        // failed comparison and not as a crash.
        const QString key = column(tab->parents(), "avatarKey").value(0);
        QCOMPARE(key, QStringLiteral("avatars/user/5c4f2a10-0000-4000-8000-0000000000a7.jpg"));
        AvatarBackend backend;
        const KestrinConfig config{f.server.baseUrl().toString(), f.server.publishableKey()};
        backend.config = [config] { return config; };
        // A plain pointer to a client that the fixture owns. The backend holding it must not be
        // used once the fixture is gone, which is why it is emptied at the end of the test.
        SupabaseClient *client = f.client.get();
        // The session is read each time a token is asked for, so the token is the current one;
        // without a session it is empty.
        backend.accessToken = [client] {
            const auto session = client->auth().currentSession();
            return session ? session->accessToken : QString();
        };
        setAvatarBackend(backend);
        KestrinAvatarController avatar;
        ::testing::await(avatar.loadUrlForKey(key));
        QVERIFY(avatar.shownUrl().isValid() && !avatar.shownUrl().isEmpty());
        QVERIFY(!avatar.imageSource().isEmpty());
        // The backend is set for the whole program and not for one controller. Emptying it drops
        // the functions that refer to this fixture's client before the client is destroyed.
        setAvatarBackend({});
    }
};

QTEST_MAIN(TestFamilies)
#include "tst_families.moc"
