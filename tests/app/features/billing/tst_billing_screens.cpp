// The billing providers and screens against the stand-in: what a user
// without a school gets, the hub by role with its totals and badges, the
// invoices by status and search, an invoice paid in two parts and another
// cancelled, a payment sent again after its status update failed or with
// another amount, a cancellation that meets a payment and a payment that
// meets a cancellation, the overdue accounts with what they still owe, and
// what each writer refreshes.
#include "../../core/sync/sync_fixture.h"

#include "data/repositories/billing_calculations.h"
#include "features/billing/billing_decisions.h"
#include "features/billing/billing_hub_view_model.h"
#include "features/billing/billing_providers.h"
#include "features/billing/invoice_detail_view_model.h"
#include "features/billing/invoices_view_model.h"
#include "features/billing/overdue_view_model.h"
#include "test_waits.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kestrin;
using namespace kestrin::billing;
using namespace kestrin::testing;

namespace {

// The super admin account in these tests: the hub offers it the actions, the overdue tile and the
// fee structure.
const QString kOwner = QStringLiteral("owner@demo.kestrin.test");
const QString kHeadmaster = QStringLiteral("headmaster@demo.kestrin.test");
// An account that can sign in but has no school, so the school's billing data stays empty for it.
const QString kWaiting = QStringLiteral("waiting@demo.kestrin.test");
// Starts out pending with a final amount of 3500 and no payments. The part payments below are
// worked out from that figure.
const QString kZaraTuition = QStringLiteral("5c4f2a10-0000-4000-8000-000000000403");
const QString kPieterTuition = QStringLiteral("5c4f2a10-0000-4000-8000-000000000404");

// Reads a provider once, as a screen would. The subscription is a local, destroyed only after the
// return value has been built, so the provider has a listener for the whole wait.
template<class P>
auto valueOf(ProviderContainer &c, const P &provider) {
    Subscription watching = c.listen(provider, [](const auto *, const auto &) {});
    return await(c.future(provider));
}

// Null or any other non-string value becomes an empty string, where get<std::string>() on it would
// throw. An empty result can therefore mean null, which is why the reference is checked with
// is_null() instead.
QString str(const Json &v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }

// Reads the status from the backend's own table, not from a provider, so it shows what was stored
// even when the app's lists are stale. The id must exist, because first() needs a row.
QString statusOf(SyncFixture &f, const QString &id) {
    return str(f.backendRows("fee_assignments", "id = ?", {id}).first()["status"]);
}

QStringList column(QAbstractItemModel *model, const QByteArray &role) {
    // Looks the role number up by its QML name; a name the model does not have gives -1. Values go
    // through toString(), so booleans come out as "true" and "false".
    const int r = model->roleNames().key(role, -1);
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data(r).toString();
    return out;
}

// Takes the record from the list of all statuses, as the invoices screen hands it to the detail.
// It is a copy, so it keeps the status it had when read. A missing id throws, so no default record
// reaches a view model.
FeeAssignmentWithDetails lineOf(ProviderContainer &c, const QString &id) {
    for (const auto &l : valueOf(c, feeAssignmentsProvider(std::nullopt)))
        if (l.id == id)
            return l;
    throw std::runtime_error("no such line");
}

} // namespace

// Drives the providers and view models directly, without QML. The submitNow and cancelNow calls
// are awaited, so their outcome can be checked at once, while what loads in the background is
// polled with the KESTRIN_TRY macros. The expected counts and sums hold only if the payments and
// cancellations of one test do not carry over into the next.
class TestBillingScreens : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so the zone is in place before any fixture exists and code
    // that takes the local day from TZ does not depend on the machine's setting.
    void initTestCase() { qputenv("TZ", "Africa/Johannesburg"); }

    void withoutASchoolEveryProviderIsEmpty() {
        SyncFixture f;
        f.signInAs(kWaiting);
        ProviderContainer &c = *f.container;
        QVERIFY(valueOf(c, feeAssignmentsProvider(std::nullopt)).isEmpty());
        QVERIFY(valueOf(c, feeAssignmentsProvider(FeeAssignmentStatus::Pending)).isEmpty());
        QVERIFY(valueOf(c, overdueAssignmentsProvider).isEmpty());
        // The summary is a value-initialised struct here, not an error or a state that never
        // finishes loading.
        QCOMPARE(valueOf(c, billingSummaryProvider), BillingSummary{});
        QVERIFY(valueOf(c, feeTemplatesProvider).isEmpty());
        QVERIFY(valueOf(c, billingFamiliesProvider).isEmpty());
        QVERIFY(valueOf(c, siblingDiscountRulesProvider).value.isEmpty());
        QCOMPARE(valueOf(c, billingSettingsProvider).value, BillingSettings::defaultFor(QString()));
        // The filter matches any call containing "fee", so it covers the fees, the assignments and
        // the templates. The empty results above therefore come from never asking the backend, not
        // from an empty answer.
        QCOMPARE(f.restCalls().filter("fee").size(), 0);
        // The payments of a line are read by its id (and the backend answers
        // only what the user may see).
        QVERIFY(valueOf(c, paymentsForAssignmentProvider(kZaraTuition)).isEmpty());
        // Compares the whole list, so it also proves that exactly one payments request was sent
        // and that it was a read.
        QCOMPARE(f.restCalls().filter("payments"), QStringList{"GET payments"});
    }

    // The provider takes a status as its argument, and each argument has a list of its own. If the
    // argument were ignored, both lists would have the same size.
    void statusMembersAreSeparateEntries() {
        SyncFixture f;
        f.signInAs(kOwner);
        ProviderContainer &c = *f.container;
        const auto all = valueOf(c, feeAssignmentsProvider(std::nullopt));
        const auto overdue = valueOf(c, feeAssignmentsProvider(FeeAssignmentStatus::Overdue));
        QVERIFY(all.size() > overdue.size());
        // Without this check the loop below would pass on an empty list.
        QVERIFY(!overdue.isEmpty());
        for (const auto &l : overdue)
            QCOMPARE(l.status, FeeAssignmentStatus::Overdue);
    }

    // Both rows expect the same totals and badge in the test; only the offered actions and the fee
    // structure differ by role.
    void hubByRole_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("actions");
        QTest::addColumn<bool>("feeStructure");
        QTest::newRow("super admin") << kOwner << true << true;
        QTest::newRow("headmaster") << kHeadmaster << false << false;
    }
    void hubByRole() {
        QFETCH(QString, email);
        QFETCH(bool, actions);
        QFETCH(bool, feeStructure);
        SyncFixture f;
        f.signInAs(email);
        auto vm = makeViewModel<BillingHubViewModel>(*f.container);
        // The summary and the badge load separately, so each is waited for before the plain
        // comparisons that follow.
        KESTRIN_TRY_VERIFY(vm->summaryState()->hasData());
        KESTRIN_TRY_COMPARE(vm->overdueBadge(), 11);
        KESTRIN_TRY_COMPARE(vm->showsActions(), actions);
        QCOMPARE(vm->showsOverdueTile(), actions);
        QCOMPARE(vm->showsFeeStructure(), feeStructure);
        // Last month's open lines, this month's holiday club and swimming at
        // their final amounts (part payments are not deducted); the outing
        // is not due yet.
        QCOMPARE(vm->overdueCount(), 11);
        QCOMPARE(vm->overdueAmountText(), formatCurrency(18590));
        // Outstanding exceeds overdue by 18840 - 18590 = 250, the part that is still open but not
        // yet due.
        QCOMPARE(vm->outstandingText(), formatCurrency(18840));

        // Pull-to-refresh reads both again (each starts from the school's fees).
        f.server.clearRequests();
        vm->refresh();
        // The refresh reloads the summary and the overdue list, and each asks for the fees once,
        // hence two. "GET fees" does not match "GET fee_assignments", so the two filters count
        // different requests.
        KESTRIN_TRY_COMPARE(f.restCalls().filter("GET fees").size(), 2);
        KESTRIN_TRY_VERIFY(f.restCalls().filter("GET fee_assignments").size() >= 2);
    }

    void invoicesByStatusAndSearch() {
        SyncFixture f;
        f.signInAs(kOwner);
        auto vm = makeViewModel<InvoicesViewModel>(*f.container);
        // Stays attached for the rest of the test and checks that the model's signals and row
        // counts agree on every filter and search change.
        QAbstractItemModelTester tester(vm->invoices());
        // Data can be present while a newer load is still running, so the wait also asks for
        // loading to have ended.
        KESTRIN_TRY_VERIFY(vm->state()->hasData() && !vm->state()->isLoading());
        QCOMPARE(vm->count(), 16);

        vm->selectFilter("overdue");
        // The count is part of the wait because right after the selection the state may still
        // describe the previous list of 16. Only one line has the status overdue, although the
        // overdue accounts number 11: that list is not a filter on this status.
        KESTRIN_TRY_VERIFY(vm->state()->hasData() && !vm->state()->isLoading() && vm->count() == 1);
        QCOMPARE(column(vm->invoices(), "childName"), QStringList{"Amahle Dlamini"});
        // The pills come in a fixed order with "overdue" third of five, and exactly one is
        // selected.
        QCOMPARE(column(vm->pills(), "pillSelected"), (QStringList{"false", "false", "true", "false", "false"}));

        vm->selectFilter("all");
        KESTRIN_TRY_VERIFY(vm->count() == 16);
        vm->setQuery("NAIDOO");
        // The query is kept in lower case, so "NAIDOO" finds the same lines as "naidoo". The
        // counts are compared without waiting because the search narrows the lines already loaded.
        QCOMPARE(vm->query(), QStringLiteral("naidoo"));
        QCOMPARE(vm->count(), 3);
        // The search is not limited to the child's name: the line it leaves below belongs to Zara
        // Naidoo, whose name does not contain "swim".
        vm->setQuery("swim");
        QCOMPARE(vm->count(), 3);
        // The search stays when the status changes.
        vm->selectFilter("partial");
        KESTRIN_TRY_VERIFY(!vm->state()->isLoading() && vm->count() == 1);
        QCOMPARE(column(vm->invoices(), "childName"), QStringList{"Zara Naidoo"});
        vm->setQuery("nobody");
        QCOMPARE(vm->count(), 0);

        // The record travels to the detail.
        vm->setQuery("");
        // Clearing the query leaves the partial filter on, so this is the first partly paid line.
        // It is read from the model, so the test does not depend on a fixed id here.
        const QString id = column(vm->invoices(), "invoiceId").first();
        // The record crosses to the detail as a QVariant. Unpacking it must give back the same
        // invoice, or the detail would open on another line.
        QCOMPARE(invoiceFromVariant(vm->recordFor(id))->id, id);
        QCOMPARE(vm->detailLocation(id), "/billing/invoices/" + id);
    }

    // The admin's round: an invoice paid in two parts, another cancelled.
    void payingInPartsThenInFullAndCancelling() {
        // Follows one line of 3500 from pending through partial to paid, with the detail and the
        // sheets sharing one container as they would in the app.
        SyncFixture f;
        f.signInAs(kOwner);
        ProviderContainer &c = *f.container;
        auto detail = makeViewModel<InvoiceDetailViewModel>(c);
        detail->setInvoice(lineOf(c, kZaraTuition));
        KESTRIN_TRY_VERIFY(detail->paymentsState()->hasData());
        QCOMPARE(detail->statusKey(), QStringLiteral("pending"));
        QVERIFY(detail->canRecordPayment() && detail->canCancel());
        QCOMPARE(detail->paymentCount(), 0);

        auto sheet = makeViewModel<RecordPaymentViewModel>(c);
        sheet->setInvoiceId(kZaraTuition);
        sheet->setFinalAmount(3500);
        // Setting the final amount fills the amount field with the full sum in two decimals, so
        // submitting an untouched sheet pays the whole invoice.
        QCOMPARE(sheet->amount(), QStringLiteral("3500.00"));
        QCOMPARE(sheet->method(), QStringLiteral("eft"));
        // The spy has to exist before the submission, since it records only signals emitted after
        // it was created.
        QSignalSpy recorded(sheet.get(), &RecordPaymentViewModel::recorded);
        // A comma is accepted as the decimal separator: "1000,5" is 1000.50, which leaves 3500 -
        // 1000.50 = 2499.50 to pay.
        sheet->setAmount("1000,5");
        sheet->selectMethod("cash");
        // The first field is the reference and the second the notes. Blanks alone are stored as
        // null, and other text is trimmed, as the stored row shows below.
        sheet->setFields("  ", " first part ");
        await(sheet->submitNow());
        QCOMPARE(recorded.size(), 1);
        // The signal carries the line's new status, which the detail takes over without having to
        // work it out.
        QCOMPARE(recorded.first().first().toString(), QStringLiteral("partial"));
        const auto stored = f.backendRows("payments", "fee_assignment_id = ?", {kZaraTuition});
        QCOMPARE(stored.size(), 1);
        // The sheet chooses the payment's id itself, before sending. That is what lets the backend
        // recognise the same payment when it is sent twice.
        QCOMPARE(str(stored.first()["id"]), sheet->clientId());
        QVERIFY(stored.first()["reference"].is_null());
        QCOMPARE(str(stored.first()["notes"]), QStringLiteral("first part"));
        QCOMPARE(str(stored.first()["method"]), QStringLiteral("cash"));

        // The detail adopts the status given to it at once, so the buttons change immediately. The
        // payments are read again in the background, which is why the count is waited for before
        // the balance is compared.
        detail->paymentRecorded(recorded.first().first().toString());
        QCOMPARE(detail->statusKey(), QStringLiteral("partial"));
        QVERIFY(detail->canRecordPayment());
        QVERIFY(!detail->canCancel());
        KESTRIN_TRY_COMPARE(detail->paymentCount(), 1);
        QCOMPARE(detail->balanceText(), formatCurrency(2499.5) + QStringLiteral(" remaining"));

        // The rest, in a new sheet.
        auto rest = makeViewModel<RecordPaymentViewModel>(c);
        rest->setInvoiceId(kZaraTuition);
        rest->setFinalAmount(3500);
        // The new sheet has filled in 3500.00 again, since it is given only the final amount. The
        // remainder is typed in: 1000.50 + 2499.50 = 3500, so the line becomes paid.
        rest->setAmount("2499.50");
        QSignalSpy restRecorded(rest.get(), &RecordPaymentViewModel::recorded);
        await(rest->submitNow());
        QCOMPARE(restRecorded.first().first().toString(), QStringLiteral("paid"));
        detail->paymentRecorded(QStringLiteral("paid"));
        // A paid line takes neither a further payment nor a cancellation.
        QVERIFY(!detail->canRecordPayment() && !detail->canCancel());
        KESTRIN_TRY_COMPARE(detail->paymentCount(), 2);
        QVERIFY(detail->fullyPaid());
        QCOMPARE(detail->balanceText(), QStringLiteral("Fully paid"));
        QCOMPARE(statusOf(f, kZaraTuition), QStringLiteral("paid"));

        // Another pending invoice cancelled.
        auto other = makeViewModel<InvoiceDetailViewModel>(c);
        other->setInvoice(lineOf(c, kPieterTuition));
        QVERIFY(other->canCancel());
        await(other->cancelNow());
        QCOMPARE(statusOf(f, kPieterTuition), QStringLiteral("cancelled"));
    }

    void refusedAmountsSendNothing() {
        SyncFixture f;
        f.signInAs(kOwner);
        auto sheet = makeViewModel<RecordPaymentViewModel>(*f.container);
        sheet->setInvoiceId(kZaraTuition);
        sheet->setFinalAmount(3500);
        // A space between the digits is refused and not read as 1500, and a blank amount gets a
        // message of its own. In both cases submitNow still completes, so awaiting it does not
        // hang.
        sheet->setAmount("1 500");
        await(sheet->submitNow());
        QCOMPARE(sheet->amountError(), QStringLiteral("Enter a valid amount"));
        sheet->setAmount("  ");
        await(sheet->submitNow());
        QCOMPARE(sheet->amountError(), QStringLiteral("Required"));
        // Matches both the record_payment call and the payments table, so neither route was used.
        QCOMPARE(f.restCalls().filter("payment").size(), 0);
    }

    // The backend carries out the payment and its answer is lost on the way back.
    static void loseAnswers(SyncFixture &f) {
        // The fault is set without a number of times, so the tests that use it clear the faults
        // before they send the payment again.
        standin::Fault fault;
        fault.loseAnswer = true;
        f.server.injectFault("POST", "/rest/v1/rpc/record_payment", fault);
    }
    // A second view model in the same container stands for a closed and reopened sheet. Whatever
    // the two have in common, such as the id of an unconfirmed payment, must therefore be kept
    // outside the view model.
    static std::unique_ptr<RecordPaymentViewModel> openSheet(ProviderContainer &c, const QString &line, double total) {
        auto sheet = makeViewModel<RecordPaymentViewModel>(c);
        sheet->setInvoiceId(line);
        sheet->setFinalAmount(total);
        return sheet;
    }

    // The backend stored the payment with its status and the answer was lost:
    // the sheet says what failed and keeps the payment's id, and the payment
    // sent again from a reopened sheet is stored once.
    void aRetryFromAReopenedSheetRecordsOnce() {
        SyncFixture f;
        f.signInAs(kOwner);
        ProviderContainer &c = *f.container;
        auto detail = makeViewModel<InvoiceDetailViewModel>(c);
        detail->setInvoice(lineOf(c, kZaraTuition));
        KESTRIN_TRY_VERIFY(detail->paymentsState()->hasData());
        loseAnswers(f);

        auto sheet = openSheet(c, kZaraTuition, 3500);
        QSignalSpy messages(sheet.get(), &ViewModel::message);
        QSignalSpy recorded(sheet.get(), &RecordPaymentViewModel::recorded);
        // Started without awaiting, so that the busy state can be seen while the request is under
        // way.
        sheet->submit();
        QVERIFY(sheet->busy());
        sheet->submit(); // the button is disabled while it runs: nothing more is sent
        KESTRIN_TRY_VERIFY(!sheet->busy());
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().first().toString().startsWith("Error: "),
                 qPrintable(messages.first().first().toString()));
        QCOMPARE(recorded.size(), 0); // the sheet stays
        // The user has seen an error, yet the money is recorded. From here on, a retry under a new
        // id would store a second payment.
        QCOMPARE(f.backendRows("payments", "fee_assignment_id = ?", {kZaraTuition}).size(), 1);
        QCOMPARE(statusOf(f, kZaraTuition), QStringLiteral("paid"));
        f.server.clearFaults();

        // The user tries again from a new sheet.
        auto again = openSheet(c, kZaraTuition, 3500);
        QSignalSpy againRecorded(again.get(), &RecordPaymentViewModel::recorded);
        await(again->submitNow());
        // The second sheet takes over the unconfirmed id, so the backend finds the stored payment
        // and answers with its status instead of adding a row.
        QCOMPARE(again->clientId(), sheet->clientId());
        QCOMPARE(againRecorded.size(), 1);
        QCOMPARE(againRecorded.first().first().toString(), QStringLiteral("paid"));
        detail->paymentRecorded(QStringLiteral("paid"));
        QCOMPARE(f.backendRows("payments", "fee_assignment_id = ?", {kZaraTuition}).size(), 1);
        QCOMPARE(statusOf(f, kZaraTuition), QStringLiteral("paid"));
        QVERIFY(!detail->canRecordPayment() && !detail->canCancel());

        // Known recorded, the line's next payment is a payment of its own.
        auto next = openSheet(c, kZaraTuition, 3500);
        next->setAmount("10");
        await(next->submitNow());
        // The successful retry has released the old id. Had it been kept, this payment of 10 would
        // have been taken for the earlier 3500 and lost, so two rows are expected now.
        QVERIFY(next->clientId() != sheet->clientId());
        QCOMPARE(f.backendRows("payments", "fee_assignment_id = ?", {kZaraTuition}).size(), 2);
    }

    // Sent again with another amount, the payment is not taken for the one
    // stored: the user is told what is recorded, and nothing changes.
    void aRetryWithAnotherAmountKeepsTheFirst() {
        SyncFixture f;
        f.signInAs(kOwner);
        ProviderContainer &c = *f.container;
        loseAnswers(f);
        auto sheet = openSheet(c, kZaraTuition, 3500);
        // Of the 3500 due, 1000 is stored although its answer is lost; the line is then partial.
        sheet->setAmount("1000");
        await(sheet->submitNow());
        f.server.clearFaults();
        QCOMPARE(f.backendRows("payments", "fee_assignment_id = ?", {kZaraTuition}).size(), 1);

        auto again = openSheet(c, kZaraTuition, 3500);
        // Goes out under the id of the stored payment but with a different amount, so it can
        // neither count as the same payment nor be added as a new one.
        again->setAmount("7000");
        QSignalSpy messages(again.get(), &ViewModel::message);
        QSignalSpy recorded(again.get(), &RecordPaymentViewModel::recorded);
        await(again->submitNow());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(),
                 "A payment of " + formatCurrency(1000) + " is already recorded for this invoice. Nothing was changed.");
        QCOMPARE(recorded.size(), 1);
        // The signal is still emitted, with an empty status: the sheet is finished, but it has no
        // new status to hand to the detail.
        QCOMPARE(recorded.first().first().toString(), QString());
        const auto stored = f.backendRows("payments", "fee_assignment_id = ?", {kZaraTuition});
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()["amount"].get<double>(), 1000.0);
        QCOMPARE(statusOf(f, kZaraTuition), QStringLiteral("partial"));
    }

    // A list that was not refreshed hands over a partly paid line as
    // pending: the invoice reads its payments and shows the stored status,
    // offering a payment but no cancellation.
    void aStaleLineShowsItsStoredStatus() {
        SyncFixture f;
        f.signInAs(kOwner);
        ProviderContainer &c = *f.container;
        // Copied before the payment, so it still says pending afterwards, like a row in a list
        // that has not been loaded again.
        const FeeAssignmentWithDetails stale = lineOf(c, kZaraTuition);
        auto sheet = openSheet(c, kZaraTuition, 3500);
        sheet->setAmount("1000");
        await(sheet->submitNow());
        QCOMPARE(statusOf(f, kZaraTuition), QStringLiteral("partial"));

        auto detail = makeViewModel<InvoiceDetailViewModel>(c);
        detail->setInvoice(stale);
        // The detail starts from the stale record and corrects itself once the payments have been
        // read, so both the count and the status are waited for.
        KESTRIN_TRY_COMPARE(detail->paymentCount(), 1);
        KESTRIN_TRY_COMPARE(detail->statusKey(), QStringLiteral("partial"));
        QCOMPARE(detail->statusLabel(), QStringLiteral("Partial"));
        QVERIFY(!detail->canCancel());
        QVERIFY(detail->canRecordPayment());
    }

    // A payment made on another machine after the invoice was read: the
    // cancellation changes nothing, and the screen shows the stored status
    // and why.
    void cancelOnALineThatHasAPayment() {
        SyncFixture f;
        f.signInAs(kOwner);
        ProviderContainer &c = *f.container;
        auto detail = makeViewModel<InvoiceDetailViewModel>(c);
        detail->setInvoice(lineOf(c, kZaraTuition));
        KESTRIN_TRY_VERIFY(detail->canCancel());
        QCOMPARE(detail->paymentCount(), 0);
        // Written straight into the backend's store, so nothing in the app is told of it and the
        // detail goes on offering the cancellation. The insert does not touch the line, hence the
        // separate status update.
        f.server.store().insertRow(QStringLiteral("payments"),
                                   {{"fee_assignment_id", kZaraTuition.toStdString()}, {"amount", 1000}});
        f.server.store().exec(QStringLiteral("UPDATE fee_assignments SET status = 'partial' WHERE id = ?"),
                              {kZaraTuition});

        QSignalSpy messages(detail.get(), &ViewModel::message);
        // The decision rests on what the backend holds, not on the pending status on screen. The
        // stored status is already shown when the await returns.
        await(detail->cancelNow());
        QCOMPARE(statusOf(f, kZaraTuition), QStringLiteral("partial"));
        QCOMPARE(f.backendRows("payments", "fee_assignment_id = ?", {kZaraTuition}).size(), 1);
        QCOMPARE(detail->statusKey(), QStringLiteral("partial"));
        QCOMPARE(detail->statusLabel(), QStringLiteral("Partial"));
        QVERIFY(!detail->canCancel());
        QVERIFY(detail->canRecordPayment());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(),
                 QStringLiteral("Nothing was cancelled: this invoice already has payments. Its status is Partial."));
        // Only the payments may still be loading at this point; the status and the message were
        // complete with the cancellation.
        KESTRIN_TRY_COMPARE(detail->paymentCount(), 1);
    }

    // Once cancelled, the screen offers neither button, and a sheet that was
    // still open records nothing.
    void aPaymentAfterACancellationIsRefused() {
        SyncFixture f;
        f.signInAs(kOwner);
        ProviderContainer &c = *f.container;
        auto detail = makeViewModel<InvoiceDetailViewModel>(c);
        detail->setInvoice(lineOf(c, kPieterTuition));
        QVERIFY(detail->canRecordPayment() && detail->canCancel());
        // Opened before the cancellation, so the sheet knows nothing of it and the refusal has to
        // come when it submits.
        auto sheet = openSheet(c, kPieterTuition, detail->finalAmount());

        await(detail->cancelNow());
        QCOMPARE(statusOf(f, kPieterTuition), QStringLiteral("cancelled"));
        QCOMPARE(detail->statusKey(), QStringLiteral("cancelled"));
        QVERIFY(!detail->canRecordPayment() && !detail->canCancel());

        QSignalSpy messages(sheet.get(), &ViewModel::message);
        QSignalSpy recorded(sheet.get(), &RecordPaymentViewModel::recorded);
        await(sheet->submitNow());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("This invoice is cancelled. No payment was recorded."));
        QCOMPARE(recorded.size(), 1);
        // Empty again, as after a retry with another amount: nothing was recorded, so there is no
        // status to pass on.
        QCOMPARE(recorded.first().first().toString(), QString());
        QCOMPARE(statusOf(f, kPieterTuition), QStringLiteral("cancelled"));
        QVERIFY(f.backendRows("payments", "fee_assignment_id = ?", {kPieterTuition}).isEmpty());
        // An empty status must not be adopted as the line's status. The detail still has to show
        // cancelled afterwards, with no payment offered.
        detail->paymentRecorded(QString());
        KESTRIN_TRY_COMPARE(detail->statusKey(), QStringLiteral("cancelled"));
    }

    // Every status list that holds the line loads again after a payment or a
    // cancellation, not only the list of all statuses.
    void everyStatusListFollowsAPaymentAndACancellation() {
        SyncFixture f;
        f.signInAs(kOwner);
        ProviderContainer &c = *f.container;
        auto ids = [](const QList<FeeAssignmentWithDetails> &lines) {
            QStringList out;
            for (const auto &l : lines)
                out << l.id;
            return out;
        };
        // Both subscriptions live until the end of the test, so the two lists are being watched
        // when the payment and the cancellation invalidate them, as with open screens.
        Subscription pending = c.listen(feeAssignmentsProvider(FeeAssignmentStatus::Pending), [](const auto *, const auto &) {});
        Subscription partial = c.listen(feeAssignmentsProvider(FeeAssignmentStatus::Partial), [](const auto *, const auto &) {});
        QVERIFY(ids(await(c.future(feeAssignmentsProvider(FeeAssignmentStatus::Pending)))).contains(kZaraTuition));
        QVERIFY(!ids(await(c.future(feeAssignmentsProvider(FeeAssignmentStatus::Partial)))).contains(kZaraTuition));

        auto detail = makeViewModel<InvoiceDetailViewModel>(c);
        detail->setInvoice(lineOf(c, kZaraTuition));
        auto sheet = openSheet(c, kZaraTuition, 3500);
        // 500 of 3500 makes the line partial, so it has to leave the pending list and appear in
        // the partial one.
        sheet->setAmount("500");
        QSignalSpy recorded(sheet.get(), &RecordPaymentViewModel::recorded);
        await(sheet->submitNow());
        // The lists are compared only after the detail has been told, since handling the payment
        // includes passing the status on to it.
        detail->paymentRecorded(recorded.first().first().toString());
        QVERIFY(!ids(await(c.future(feeAssignmentsProvider(FeeAssignmentStatus::Pending)))).contains(kZaraTuition));
        QVERIFY(ids(await(c.future(feeAssignmentsProvider(FeeAssignmentStatus::Partial)))).contains(kZaraTuition));

        auto other = makeViewModel<InvoiceDetailViewModel>(c);
        other->setInvoice(lineOf(c, kPieterTuition));
        QVERIFY(ids(await(c.future(feeAssignmentsProvider(FeeAssignmentStatus::Pending)))).contains(kPieterTuition));
        await(other->cancelNow());
        // A cancellation has to reach the pending list too; otherwise the line would still be
        // offered there with its old status.
        QVERIFY(!ids(await(c.future(feeAssignmentsProvider(FeeAssignmentStatus::Pending)))).contains(kPieterTuition));
    }

    void overdueAccountsOweWhatRemains() {
        SyncFixture f;
        f.signInAs(kOwner);
        auto vm = makeViewModel<OverdueViewModel>(*f.container);
        QAbstractItemModelTester tester(vm->rows());
        KESTRIN_TRY_VERIFY(vm->state()->hasData() && vm->count() > 0);
        // The same 11 accounts as in the hub's badge.
        QCOMPARE(vm->count(), 11);
        // The total is the sum of the final amounts shown: payments already
        // made on partly paid invoices are not deducted.
        qint64 sum = 0;
        // Added up in whole cents, so rounding in doubles cannot make the total differ: 18590 is
        // 1859000 cents. The total is then compared both with this sum and with the fixed figure,
        // so a change in the demo data shows as well.
        for (const auto &l : valueOf(*f.container, overdueAssignmentsProvider))
            sum += toCents(l.finalAmount);
        QCOMPARE(vm->totalText(), formatCurrency(fromCents(sum)));
        QCOMPARE(vm->totalText(), formatCurrency(18590));
        // One group per band, oldest first.
        const QStringList keys = column(vm->rows(), "key");
        // The model mixes band headings with the accounts, and a heading's key starts with
        // "band:". Band 0 holds the longest overdue, 15 days or more, so ascending keys put the
        // oldest first.
        QCOMPARE(keys.filter("band:"), (QStringList{"band:0", "band:1", "band:2"}));
        QCOMPARE(keys.first(), QStringLiteral("band:0"));
        QCOMPARE(column(vm->rows(), "title").filter("days overdue"),
                 (QStringList{"15+ days overdue", "8–14 days overdue", "1–7 days overdue"}));
    }

    // Needs no backend or sign-in: it compares the sets of providers that the writers and the
    // refresh actions reload. Naming feeAssignmentsProvider without an argument covers all its
    // status lists, while naming it with one covers that list alone.
    void writersRefreshTheirSets() {
        const QString id = QStringLiteral("x");
        QCOMPARE(billingHubRefreshSet(), (ProviderSet{&billingSummaryProvider, &overdueAssignmentsProvider}));
        QCOMPARE(invoicesRefreshSet(FeeAssignmentStatus::Paid), ProviderSet{&feeAssignmentsProvider(FeeAssignmentStatus::Paid)});
        QCOMPARE(invoicesRefreshSet(std::nullopt), ProviderSet{&feeAssignmentsProvider(std::nullopt)});
        // Every status member of the invoices, not only the one of all statuses.
        QCOMPARE(paymentRecordedSet(id), (ProviderSet{&paymentsForAssignmentProvider(id), &feeAssignmentsProvider,
                                                      &billingSummaryProvider, &overdueAssignmentsProvider}));
        // A cancellation adds no payment, so the line's payments are not in this set.
        QCOMPARE(invoiceCancelledSet(), (ProviderSet{&feeAssignmentsProvider, &billingSummaryProvider}));
        QCOMPARE(invoiceDetailRefreshSet(id), ProviderSet{&paymentsForAssignmentProvider(id)});
        QCOMPARE(overdueRefreshSet(), ProviderSet{&overdueAssignmentsProvider});
        // Names only the list of all statuses, unlike the sets for a payment and a cancellation.
        QCOMPARE(invoicesGeneratedSet(), (ProviderSet{&feeAssignmentsProvider(std::nullopt), &billingSummaryProvider,
                                                      &overdueAssignmentsProvider}));
        QCOMPARE(feeTemplatesChangedSet(), ProviderSet{&feeTemplatesProvider});
        // The settings and the sibling discounts are saved together, so both are read again.
        QCOMPARE(billingSettingsSavedSet(), (ProviderSet{&billingSettingsProvider, &siblingDiscountRulesProvider}));
    }
};

// The test class is declared in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included here, after the class.
QTEST_MAIN(TestBillingScreens)
#include "tst_billing_screens.moc"
