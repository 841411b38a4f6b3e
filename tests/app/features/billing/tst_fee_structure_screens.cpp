// The fee structure screens against the stand-in: the billing settings form
// filled once and saved (and refused after a failed load), the fee templates
// and their sheet with the tuition rule, and generating a month's invoices
// with sibling discounts, run twice.
#include "../../core/sync/sync_fixture.h"

#include "features/auth/auth_providers.h"
#include "features/billing/billing_providers.h"
#include "features/billing/billing_settings_view_model.h"
#include "features/billing/fee_templates_view_model.h"
#include "features/billing/generate_invoices_view_model.h"
#include "support/date_format.h"
#include "test_waits.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrin;
using namespace kestrin::billing;
using namespace kestrin::testing;

namespace {

const QString kOwner = QStringLiteral("owner@demo.kestrin.test");
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);

// A null or non-string value comes back as an empty string, so this helper can't tell a null
// column from a stored empty text. Checks for null therefore ask is_null() on the JSON value
// itself.
QString str(const Json &v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }

using Ladder = QList<SiblingDiscountRuleInput>;

// The school's stored ladder, in rank order.
Ladder storedLadder(SyncFixture &f) {
    Ladder out;
    // The entries put the discount first and the rank second, so {10, 2} means ten percent at rank
    // 2, and the literals compared with this result follow the same order. QCOMPARE on lists goes
    // position by position, which is why the query must sort by rank.
    for (const Json &r : f.server.store().query(
             "SELECT sibling_rank, discount_pct FROM sibling_discount_rules WHERE school_id = ? ORDER BY sibling_rank",
             {kSchool}))
        out.append({r["discount_pct"].get<double>(), r["sibling_rank"].get<int>()});
    return out;
}

// The first three are active templates and kRegistration is inactive. kAftercare belongs to one
// class, while kTuition and kMeals apply to all classes; the grouping and conflict tests rest on
// this.
const QString kTuition = QStringLiteral("5c4f2a10-0000-4000-8000-000000000101");
const QString kMeals = QStringLiteral("5c4f2a10-0000-4000-8000-000000000102");
const QString kAftercare = QStringLiteral("5c4f2a10-0000-4000-8000-000000000103");
const QString kRegistration = QStringLiteral("5c4f2a10-0000-4000-8000-000000000104");
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);

// Reads one role of each row as text, in row order. Booleans arrive as "true" and "false" through
// QVariant, and a role name the model lacks falls back to -1 instead of stopping the test.
QStringList column(QAbstractItemModel *model, const QByteArray &role) {
    const int r = model->roleNames().key(role, -1);
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data(r).toString();
    return out;
}

// A sheet over the templates as the list loaded them.
std::unique_ptr<FeeTemplateSheetViewModel> sheetFor(SyncFixture &f, const QString &templateId = {}) {
    // A value alone is not enough: while a refresh runs the provider may still hold the earlier
    // list. Waiting for the loading to end as well means a sheet opened right after a save is
    // checked against the new templates.
    const bool loaded = QTest::qWaitFor([&f] {
        const auto &state = f.container->read(feeTemplatesProvider);
        return state.valueOrNull() != nullptr && !state.isLoading();
    }, kestrin::test::kPatienceMs);
    // QVERIFY returns without a value, so it can't be used in a function that returns a pointer.
    // qFatal ends the whole run instead of handing on a sheet without its templates.
    if (!loaded)
        qFatal("the fee templates did not load");
    auto sheet = makeViewModel<FeeTemplateSheetViewModel>(*f.container);
    // An empty id leaves the sheet creating a new template, with editing() false; any id passed
    // here opens that template for editing.
    sheet->setTemplateId(templateId);
    return sheet;
}

// The match is on the exact name, so a lookup by the trimmed name also proves that the spaces
// typed around it were not stored.
QList<Json> templatesNamed(SyncFixture &f, const QString &name) {
    return f.backendRows("fee_templates", "name = ?", {name});
}

// Reads the row afresh on each call, so it must be called after the save has been awaited. first()
// requires that the school has a settings row.
Json storedSettings(SyncFixture &f) { return f.backendRows("billing_settings", "school_id = ?", {kSchool}).first(); }

} // namespace

// Each test builds its own SyncFixture and signs in as the owner. Rows a test needs to differ are
// changed by SQL before the view model is made, so its first load already sees them. The test then
// waits for that load, drives the view model as a screen would, awaits the ...Now() call and
// compares the backend's rows with what the form shows. Signal spies are attached before the
// awaited call, since a signal sent earlier would be missed.
class TestFeeStructureScreens : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. QDate::currentDate() gives the local day, so a fixed zone
    // keeps the month used by the invoice test from depending on the machine's own setting.
    void initTestCase() { qputenv("TZ", "Africa/Johannesburg"); }

    // --- Billing settings -------------------------------------------------------------------

    void settingsFilledOnceAndSaved() {
        SyncFixture f;
        f.signInAs(kOwner);
        // The form is not asked to change this flag. Setting it to 1 beforehand lets the check
        // after the save show that the value was carried through and not reset.
        f.server.store().exec("UPDATE billing_settings SET auto_generate = 1 WHERE school_id = ?", {kSchool});
        auto vm = makeViewModel<BillingSettingsViewModel>(*f.container);
        // The form is filled asynchronously; edits made before loaded() turns true could be
        // overwritten by the values read.
        KESTRIN_TRY_VERIFY(vm->loaded());
        QCOMPARE(vm->dueDay(), 7);
        QCOMPARE(vm->graceDays(), 3);
        QCOMPARE(vm->bankName(), QStringLiteral("First National Bank"));
        QCOMPARE(vm->prefix(), QStringLiteral("SUN"));
        QCOMPARE(vm->rules(), (Ladder{{0, 1}, {10, 2}, {15, 3}}));
        QCOMPARE(vm->ladder()->rowCount(), 3);

        vm->setDueDay(15);
        vm->setGraceDays(10);
        // Only spaces: the save trims this to nothing and stores null, not an empty text.
        vm->setBankName(QStringLiteral("   "));
        vm->setPrefix(QStringLiteral(" abc "));
        // The argument is a row index counted from 0, not a rank. Removing row 1 takes out {10, 2}
        // and the ranks close up, leaving {0, 1}, {15, 2}. Setting row 1 to 25 gives {25, 2}, and
        // the added rank starts at no discount as {0, 3}.
        vm->removeRank(1);
        vm->setDiscount(1, 25);
        vm->addRank();
        QCOMPARE(vm->rules(), (Ladder{{0, 1}, {25, 2}, {0, 3}}));
        QSignalSpy messages(vm.get(), &ViewModel::message);
        await(vm->saveNow());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Settings saved"));
        QVERIFY(!vm->saving());

        const Json row = storedSettings(f);
        QCOMPARE(row["due_day"].get<int>(), 15);
        QCOMPARE(row["grace_period_days"].get<int>(), 10);
        QVERIFY(row["bank_name"].is_null());
        // The account holder was not edited, so clearing the bank name must leave it as it was.
        QCOMPARE(str(row["bank_account_holder"]), QStringLiteral("Sunbird Preschool"));
        // The prefix is trimmed and put in capitals on its way to the backend: " abc " is stored
        // as "ABC".
        QCOMPARE(str(row["payment_reference_prefix"]), QStringLiteral("ABC"));
        // Written back exactly as it was read.
        QCOMPARE(row["auto_generate"].get<int>(), 1);
        QCOMPARE(storedLadder(f), (Ladder{{0, 1}, {25, 2}, {0, 3}}));
        // The providers read again; the form keeps what the user sees.
        KESTRIN_TRY_COMPARE(f.container->read(siblingDiscountRulesProvider).valueOrNull() != nullptr, true);
        // The stored prefix is now "ABC", so this would fail if the second read refilled the form
        // over the user's text.
        QCOMPARE(vm->prefix(), QStringLiteral(" abc "));
    }

    void aSchoolWithoutRulesStoresTheDefaultLadder() {
        SyncFixture f;
        f.signInAs(kOwner);
        f.server.store().exec("DELETE FROM sibling_discount_rules WHERE school_id = ?", {kSchool});
        auto vm = makeViewModel<BillingSettingsViewModel>(*f.container);
        KESTRIN_TRY_VERIFY(vm->loaded());
        // The default third rank is 20 percent where the demo school stores 15, so these values
        // can't be left over from the deleted rows.
        QCOMPARE(vm->rules(), (Ladder{{0, 1}, {10, 2}, {20, 3}}));
        // Nothing was edited, yet the save must write the default ladder out in full.
        await(vm->saveNow());
        QCOMPARE(storedLadder(f), (Ladder{{0, 1}, {10, 2}, {20, 3}}));
    }

    // Settings that could not be read show the defaults, and saving them would
    // wipe the bank details and the ladder: the save is refused and the
    // settings are read again.
    void savingAfterAFailedLoadIsRefused() {
        SyncFixture f;
        f.signInAs(kOwner);
        // The user is known; then the backend goes away before the screen opens.
        Subscription user = f.container->listen(currentUserProvider, [](const auto *, const auto &) {});
        // The user must be resolved while the backend still answers; otherwise the later failure
        // could come from the sign-in data and not from the settings.
        QVERIFY(await(f.container->future(currentUserProvider)).has_value());
        f.server.setUnreachable(true);
        auto vm = makeViewModel<BillingSettingsViewModel>(*f.container);
        // A failed load still ends in a data state, filled with defaults. Only loaded() tells such
        // a form from one that holds the school's own values.
        KESTRIN_TRY_VERIFY(vm->state()->hasData());
        KESTRIN_TRY_COMPARE(vm->ladder()->rowCount(), 3);
        QVERIFY(!vm->loaded());
        QCOMPARE(vm->bankName(), QString());
        // "SCH" is the default prefix; the stored one is "SUN", so the form plainly shows nothing
        // read from the backend.
        QCOMPARE(vm->prefix(), QStringLiteral("SCH"));

        // The backend is reachable again before the save, so a refusal must come from the view
        // model and not from a failing request. Clearing the recorded requests leaves just the
        // calls made from here on for the loop below.
        f.server.setUnreachable(false);
        f.server.clearRequests();
        QSignalSpy messages(vm.get(), &ViewModel::message);
        await(vm->saveNow());
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().first().toString().contains(QStringLiteral("could not be loaded")));
        // The refused save may read the settings again, but any call other than a GET would mean
        // something was written.
        for (const QString &call : f.restCalls())
            QVERIFY2(call.startsWith(QLatin1String("GET ")), qPrintable(call));
        QCOMPARE(str(storedSettings(f)["bank_name"]), QStringLiteral("First National Bank"));
        QCOMPARE(storedLadder(f), (Ladder{{0, 1}, {10, 2}, {15, 3}}));

        // Read again, the stored values fill the form and may be saved.
        KESTRIN_TRY_VERIFY(vm->loaded());
        QCOMPARE(vm->bankName(), QStringLiteral("First National Bank"));
        QCOMPARE(vm->rules(), (Ladder{{0, 1}, {10, 2}, {15, 3}}));
        // One field is changed after the successful read, and the bank name must survive the save,
        // which shows that the form now holds the stored values and not the defaults.
        vm->setGraceDays(5);
        await(vm->saveNow());
        QCOMPARE(storedSettings(f)["grace_period_days"].get<int>(), 5);
        QCOMPARE(str(storedSettings(f)["bank_name"]), QStringLiteral("First National Bank"));
    }

    void aFailedWriteSaysSoAndKeepsTheForm() {
        SyncFixture f;
        f.signInAs(kOwner);
        auto vm = makeViewModel<BillingSettingsViewModel>(*f.container);
        KESTRIN_TRY_VERIFY(vm->loaded());
        standin::Fault fault;
        fault.status = 503;
        fault.body = R"({"message":"service unavailable","code":"PGRST000"})";
        // The fault answers a single request, the POST that writes the settings. Reads of the same
        // table use GET and are not touched by it.
        fault.times = 1;
        f.server.injectFault("POST", "/rest/v1/billing_settings", fault);
        vm->setGraceDays(14);
        QSignalSpy messages(vm.get(), &ViewModel::message);
        await(vm->saveNow());
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().first().toString().startsWith(QStringLiteral("Error: ")));
        // The form keeps the 14 the user entered, so the save can be tried again, while the row
        // still holds the 3 it had before.
        QCOMPARE(vm->graceDays(), 14);
        QVERIFY(!vm->saving());
        QCOMPARE(storedSettings(f)["grace_period_days"].get<int>(), 3);
    }

    // --- Fee templates and their sheet ----------------------------------------------------

    void templatesInActiveAndInactiveGroups() {
        SyncFixture f;
        f.signInAs(kOwner);
        auto vm = makeViewModel<FeeTemplatesViewModel>(*f.container);
        KESTRIN_TRY_VERIFY(vm->state()->hasData());
        QCOMPARE(column(vm->active(), "templateId"), (QStringList{kTuition, kMeals, kAftercare}));
        QCOMPARE(column(vm->inactive(), "templateId"), QStringList{kRegistration});
        QCOMPARE(vm->activeTitle(), QStringLiteral("Active (3)"));
        QCOMPARE(vm->inactiveTitle(), QStringLiteral("Inactive (1)"));
        // A template without a class is shown as "All classes"; one with a class shows that
        // class's name.
        QCOMPARE(column(vm->active(), "classText"), (QStringList{"All classes", "All classes", "Little Lions"}));
        QCOMPARE(column(vm->active(), "sibling"), (QStringList{"true", "false", "true"}));
        QCOMPARE(column(vm->active(), "categoryLabel"), (QStringList{"Tuition", "Extra", "Extra"}));
        QCOMPARE(column(vm->inactive(), "categoryLabel"), QStringList{"Once-off"});
        QCOMPARE(column(vm->inactive(), "iconName"), QStringList{"receipt"});
    }

    void oneActiveTuitionTemplatePerClass() {
        SyncFixture f;
        f.signInAs(kOwner);
        // This list stays open through the test, so its counts show whether saving in a sheet also
        // refreshes the list behind it.
        auto list = makeViewModel<FeeTemplatesViewModel>(*f.container);

        // A tuition template for one class sits beside the one for all classes.
        auto create = sheetFor(f);
        QVERIFY(!create->editing());
        create->setName(QStringLiteral("  Butterflies Tuition "));
        // A decimal comma is accepted: "1500,50" is stored as 1500.5. The category is not set
        // here, and the row comes out as tuition, which is the sheet's default.
        create->setAmount(QStringLiteral("1500,50"));
        create->setClassId(kButterflies);
        QSignalSpy done(create.get(), &FeeTemplateSheetViewModel::done);
        await(create->submitNow());
        QCOMPARE(done.size(), 1);
        const auto created = templatesNamed(f, "Butterflies Tuition");
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.first()["base_amount"].get<double>(), 1500.5);
        QCOMPARE(str(created.first()["class_id"]), kButterflies);
        QCOMPARE(str(created.first()["category"]), QStringLiteral("tuition"));
        QCOMPARE(created.first()["is_active"].get<int>(), 1);
        KESTRIN_TRY_COMPARE(list->activeCount(), 4);

        // A second one for the class, even an inactive one, is refused.
        auto second = sheetFor(f);
        second->setName(QStringLiteral("Another"));
        second->setAmount(QStringLiteral("10"));
        second->setClassId(kButterflies);
        second->setActive(false);
        QSignalSpy refused(second.get(), &ViewModel::message);
        // sheetFor has already waited for the templates, so after this clear no calls should be
        // recorded. The conflict is found in the loaded list, before anything is sent.
        f.server.clearRequests();
        await(second->submitNow());
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().first().toString(),
                 QStringLiteral("A tuition template already exists for this class. Edit the existing one instead."));
        QVERIFY(!second->busy());
        QCOMPARE(f.restCalls().size(), 0);

        // And so is a second one for all classes.
        second->setClassId(QString());
        // The same sheet is submitted again after a refusal, which works only because busy() went
        // back to false. The spy keeps counting, hence two messages in total.
        await(second->submitNow());
        QCOMPARE(refused.size(), 2);
        QCOMPARE(refused.last().first().toString(),
                 QStringLiteral("A tuition template already exists for \"All classes\". Edit the existing one instead."));
        // Extra fees are never tested.
        second->setCategory(QStringLiteral("extra"));
        // Zero is a valid amount; the sheet refuses blank and non-finite input, not a free item.
        second->setAmount(QStringLiteral("0"));
        QSignalSpy secondDone(second.get(), &FeeTemplateSheetViewModel::done);
        await(second->submitNow());
        QCOMPARE(secondDone.size(), 1);
        KESTRIN_TRY_COMPARE(list->activeCount(), 5);

        // Editing the one of the school saved unchanged is no conflict; choosing
        // "All classes" for a class template clears its class.
        auto edit = sheetFor(f, kTuition);
        QVERIFY(edit->editing());
        // The stored number is put into the field with two decimals and a point, and submitting
        // that text unchanged must parse back without an error.
        QCOMPARE(edit->amount(), QStringLiteral("3500.00"));
        QCOMPARE(edit->category(), QStringLiteral("tuition"));
        QSignalSpy editDone(edit.get(), &FeeTemplateSheetViewModel::done);
        await(edit->submitNow());
        QCOMPARE(editDone.size(), 1);
        auto aftercare = sheetFor(f, kAftercare);
        aftercare->setClassId(QString());
        await(aftercare->submitNow());
        QVERIFY(f.backendRows("fee_templates", "id = ?", {kAftercare}).first()["class_id"].is_null());
    }

    void amountsAndNamesThatAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("amountError");
        QTest::newRow("letters") << "Art" << "abc" << "" << "Enter a valid amount";
        QTest::newRow("nan") << "Art" << "nan" << "" << "Enter a valid amount";
        QTest::newRow("inf") << "Art" << "inf" << "" << "Enter a valid amount";
        QTest::newRow("-infinity") << "Art" << "-infinity" << "" << "Enter a valid amount";
        QTest::newRow("blank both") << "  " << " " << "Required" << "Required";
    }
    void amountsAndNamesThatAreRefused() {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(QString, nameError);
        QFETCH(QString, amountError);
        SyncFixture f;
        f.signInAs(kOwner);
        auto list = makeViewModel<FeeTemplatesViewModel>(*f.container);
        auto sheet = sheetFor(f);
        // As a tuition template the sheet could be refused for the conflict with the existing one.
        // An extra fee skips that test, leaving the name and amount checks as the reason for a
        // refusal.
        sheet->setCategory(QStringLiteral("extra"));
        sheet->setName(name);
        sheet->setAmount(amount);
        f.server.clearRequests();
        await(sheet->submitNow());
        QCOMPARE(sheet->nameError(), nameError);
        QCOMPARE(sheet->amountError(), amountError);
        QCOMPARE(f.restCalls().size(), 0);
    }

    void deletingRemovesTheRow() {
        SyncFixture f;
        f.signInAs(kOwner);
        auto list = makeViewModel<FeeTemplatesViewModel>(*f.container);
        auto sheet = sheetFor(f, kRegistration);
        QCOMPARE(sheet->deleteQuestion(),
                 QStringLiteral("Delete \"Registration\"?\n\nExisting invoices generated from this template will not be affected."));
        QSignalSpy done(sheet.get(), &FeeTemplateSheetViewModel::done);
        await(sheet->deleteNow());
        QCOMPARE(done.size(), 1);
        QVERIFY(f.backendRows("fee_templates", "id = ?", {kRegistration}).isEmpty());
        // The demo school has one inactive template, so the list reaches 0 once it has read again
        // after the delete.
        KESTRIN_TRY_COMPARE(list->inactiveCount(), 0);
    }

    // --- Generating a month's invoices ---------------------------------------------------

    void generatingNextMonthWithSiblingsThenAgain() {
        SyncFixture f;
        f.signInAs(kOwner);
        // A second family of two: the younger child earns the rank-2 discount.
        const auto loners = f.server.store().query(
            "SELECT id FROM children WHERE school_id = ? AND family_id IS NULL AND is_active = 1 "
            "ORDER BY date_of_birth LIMIT 2",
            {kSchool});
        // Both children are needed: a family of one would have no rank 2 and the discount count
        // further down would be 1.
        QCOMPARE(loners.size(), 2);
        f.server.store().exec("INSERT INTO families (id, school_id, display_name) VALUES "
                              "('5c4f2a10-0000-4000-8000-0000000009f1', ?, 'Second Family')",
                              {kSchool});
        for (const Json &c : loners)
            f.server.store().exec("UPDATE children SET family_id = '5c4f2a10-0000-4000-8000-0000000009f1' WHERE id = ?",
                                  {str(c["id"])});
        // Day 31 does not exist in every month, so this makes the due date depend on clamping to
        // the month's last day, for example 30 April.
        f.server.store().exec("UPDATE billing_settings SET due_day = 31 WHERE school_id = ?", {kSchool});

        auto vm = makeViewModel<GenerateInvoicesViewModel>(*f.container);
        KESTRIN_TRY_VERIFY(vm->state()->hasData());
        // The active tuition template is ticked, and no other.
        QCOMPARE(vm->selection(), QSet<QString>{kTuition});
        QCOMPARE(column(vm->tuition(), "templateId"), QStringList{kTuition});
        QCOMPARE(column(vm->others(), "templateId"), (QStringList{kMeals, kAftercare}));
        QVERIFY(vm->canGenerate());
        // Unticking the last ticks the tuition templates again.
        vm->setChecked(kTuition, false);
        // The selection falls back to the tuition templates when it would become empty, so
        // kTuition is ticked again at once.
        QCOMPARE(vm->selection(), QSet<QString>{kTuition});

        // periodOf gives the first day of the month, so next is the first of the coming month.
        // Setting the period to nine days later, the 10th, must bring it back to the 1st.
        const QDate next = periodOf(QDate::currentDate()).addMonths(1);
        vm->setPeriod(next.addDays(9));
        QCOMPARE(vm->period(), next);
        KESTRIN_TRY_COMPARE(vm->dueDate(), QDate(next.year(), next.month(), next.daysInMonth()));
        QVERIFY(vm->previewText().endsWith(QStringLiteral(" for all active children in ") +
                                           formatUs(next, QStringLiteral("MMMM yyyy")) + QLatin1Char('.')));

        await(vm->generateNow());
        // One template is ticked, so the count is one invoice for each of the 14 active children.
        QCOMPARE(vm->result(), std::optional<int>(14));
        const auto fee = f.backendRows("fees", "template_id = ? AND billing_period_start = ?",
                                       {kTuition, next.toString(Qt::ISODate)});
        // One fee row stands for the template and month; the children's lines hang from it by
        // fee_id.
        QCOMPARE(fee.size(), 1);
        QCOMPARE(str(fee.first()["name"]), QStringLiteral("Tuition — ") + formatUs(next, QStringLiteral("MMMM yyyy")));
        QCOMPARE(str(fee.first()["due_date"]), vm->dueDate().toString(Qt::ISODate));
        const auto discounted = f.server.store().query(
            "SELECT child_id, final_amount FROM fee_assignments WHERE fee_id = ? AND discount_pct > 0",
            {str(fee.first()["id"])});
        // Amahle in the demo family and the younger child of the second.
        QCOMPARE(discounted.size(), 2);
        // Rank 2 earns 10 percent, so 3500 less 350 leaves 3150. The first child of each family
        // has rank 1 at 0 percent and is kept out by the query's discount_pct > 0.
        for (const Json &line : discounted)
            QCOMPARE(line["final_amount"].get<double>(), 3150.0);

        // Again for the same month: nothing more.
        await(vm->generateNow());
        // A result of 0 is still a result, distinct from an empty optional, which means nothing
        // has been generated for the chosen period.
        QCOMPARE(vm->result(), std::optional<int>(0));
        QCOMPARE(f.backendRows("fee_assignments", "fee_id = ?", {str(fee.first()["id"])}).size(), 14);
        // Another month brings the preview back.
        vm->setPeriod(next.addMonths(1));
        QVERIFY(!vm->hasResult());
    }

    void aSchoolWithoutActiveTemplatesCannotGenerate() {
        SyncFixture f;
        f.signInAs(kOwner);
        f.server.store().exec("UPDATE fee_templates SET is_active = 0");
        auto vm = makeViewModel<GenerateInvoicesViewModel>(*f.container);
        KESTRIN_TRY_VERIFY(vm->state()->hasData());
        QCOMPARE(vm->tuitionCount() + vm->otherCount(), 0);
        // With no active tuition template the fallback has nothing to tick, so the selection stays
        // empty, and generating stays disabled.
        QVERIFY(vm->selection().isEmpty());
        QVERIFY(!vm->canGenerate());
        QCOMPARE(vm->previewText(), QStringLiteral("Select at least one fee template to generate invoices."));
    }
};

QTEST_MAIN(TestFeeStructureScreens)
#include "tst_fee_structure_screens.moc"
