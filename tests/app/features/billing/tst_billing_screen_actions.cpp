// The billing screens' main actions as a user meets them, in the window of
// the real app against the stand-in, with the backend failing where money
// could be lost or invented: a payment whose answer is lost and the
// same payment sent again from a reopened sheet, the retry with another
// amount, a cancellation of a line that took a payment meanwhile, a payment
// against a line cancelled meanwhile, generating a month and going on to the
// invoices and back to the hub, and saving a fee template and the settings
// with their discount ladder.
#include "screen_harness.h"

#include "core/router/router.h"
#include "test_waits.h"
#include "widgets/snack_bar.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;
using Json = nlohmann::ordered_json;

namespace {

const QString kZaraTuition = QStringLiteral("5c4f2a10-0000-4000-8000-000000000403");
const QString kPieterTuition = QStringLiteral("5c4f2a10-0000-4000-8000-000000000404");
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);

QList<Json> backendRows(const QString &sql, const QVariantList &args = {}) {
    return ScreenHarness::server().store().query(sql, args);
}

QString statusOf(const QString &line) {
    const auto rows = backendRows(QStringLiteral("SELECT status FROM fee_assignments WHERE id = ?"), {line});
    return rows.isEmpty() ? QString() : QString::fromStdString(rows.first()["status"].get<std::string>());
}

QList<double> paymentsOf(const QString &line) {
    QList<double> out;
    for (const auto &r : backendRows(QStringLiteral("SELECT amount FROM payments WHERE fee_assignment_id = ?"), {line}))
        out << r["amount"].get<double>();
    return out;
}

QString textOf(ScreenHarness &h, const QString &objectName) {
    QQuickItem *item = h.find(objectName);
    return item ? item->property("text").toString() : QString();
}

// The status on the invoice's header.
QString headerStatus(ScreenHarness &h) { return textOf(h, QStringLiteral("headerStatus")); }

bool shown(ScreenHarness &h, const QString &objectName) {
    QQuickItem *item = h.find(objectName);
    return item && item->isVisible();
}

// The backend carries out every payment and its answer is lost on the way
// back: the one request with the optional migration, the payment's insert
// without it.
void loseAnswers(bool migration) {
    standin::Fault fault;
    fault.loseAnswer = true;
    ScreenHarness::server().injectFault(
        "POST", migration ? QStringLiteral("/rest/v1/rpc/record_payment") : QStringLiteral("/rest/v1/payments"), fault);
}

void backendWithAndWithoutMigration() {
    QTest::addColumn<bool>("migration");
    QTest::newRow("with the migration") << true;
    QTest::newRow("without it") << false;
}

} // namespace

class TestBillingScreenActions : public QObject {
    Q_OBJECT

    // Opens an invoice from the invoices list, as the user does.
    static bool openInvoice(ScreenHarness &h, const QString &id, const QString &search) {
        if (!h.push(QStringLiteral("/billing/invoices")))
            return false;
        return openFromList(h, id, search);
    }
    static bool openFromList(ScreenHarness &h, const QString &id, const QString &search) {
        if (!h.waitFor(QStringLiteral("invoiceSearch")))
            return false;
        if (!h.typeInto(QStringLiteral("invoiceSearch"), search) || !h.waitFor(QStringLiteral("invoice_") + id))
            return false;
        if (!h.click(QStringLiteral("invoice_") + id) || !h.waitFor(QStringLiteral("invoiceDetailScreen")))
            return false;
        h.settle(200);
        return h.location() == QStringLiteral("/billing/invoices/") + id;
    }

    // Clicks the button once the snack bar along the bottom edge (the answer
    // to the previous action) has gone from over it, again while a click has
    // not reached it (a screen that has just reloaded can take one), and
    // waits for what the click opens.
    static bool clickUncovered(ScreenHarness &h, const QString &objectName, const QString &shows) {
        SnackBarHost *bar = SnackBarHost::forWindow(h.window());
        if (!bar || !bar->view())
            return false;
        if (!QTest::qWaitFor([bar] { return !bar->isShown() && !bar->view()->property("visible").toBool(); },
                             kPatienceMs))
            return false;
        QPointer<QQuickItem> button = h.waitFor(objectName);
        if (!button)
            return false;
        QSignalSpy clicked(button.data(), SIGNAL(clicked()));
        QElapsedTimer clock;
        clock.start();
        while (clicked.isEmpty() && clock.elapsed() < kPatienceMs)
            if (!button || !h.click(button))
                return false;
        return !clicked.isEmpty() && h.waitFor(shows);
    }

    static bool submitPayment(ScreenHarness &h, const QString &amount = {}) {
        if (!clickUncovered(h, QStringLiteral("recordPaymentAction"), QStringLiteral("recordPaymentButton")))
            return false;
        h.settle(300);
        if (!amount.isEmpty() && !h.typeInto(QStringLiteral("amountField"), amount))
            return false;
        return h.click(QStringLiteral("recordPaymentButton"));
    }

    static void checkNoWarnings(ScreenHarness &h) {
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

private slots:
    void init() { ScreenHarness::resetServer(); }

    // The backend stores the payment (with its status, where it has the
    // migration) and the answer is lost on the way back: the sheet says what
    // failed and stays; closed and opened again, it sends the payment under
    // the same id, which is stored once, and the line is paid.
    void aPaymentRecordedOnceFromAReopenedSheet_data() { backendWithAndWithoutMigration(); }
    void aPaymentRecordedOnceFromAReopenedSheet() {
        QFETCH(bool, migration);
        ScreenHarness::server().setMigrationInstalled(migration);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(openInvoice(h, kZaraTuition, QStringLiteral("zara")));
        QCOMPARE(headerStatus(h), QStringLiteral("Pending"));
        loseAnswers(migration);

        QVERIFY(submitPayment(h));
        KESTRIN_TRY_VERIFY(textOf(h, QStringLiteral("snackBarText")).startsWith(QStringLiteral("Error: ")));
        QVERIFY(shown(h, QStringLiteral("recordPaymentSheet")));
        QCOMPARE(paymentsOf(kZaraTuition), QList<double>{3500});
        // With the migration never a payment without its status; without it
        // the status follows when the payment is sent again.
        QCOMPARE(statusOf(kZaraTuition), migration ? QStringLiteral("paid") : QStringLiteral("pending"));
        ScreenHarness::server().clearFaults();
        h.key(Qt::Key_Escape);
        KESTRIN_TRY_VERIFY(!shown(h, QStringLiteral("recordPaymentSheet")));

        // The user records it again.
        QVERIFY(submitPayment(h));
        KESTRIN_TRY_COMPARE(headerStatus(h), QStringLiteral("Paid"));
        QCOMPARE(paymentsOf(kZaraTuition), QList<double>{3500});
        QCOMPARE(statusOf(kZaraTuition), QStringLiteral("paid"));
        KESTRIN_TRY_VERIFY(!shown(h, QStringLiteral("recordPaymentAction")));
        QVERIFY(!shown(h, QStringLiteral("cancelInvoiceAction")));
        checkNoWarnings(h);
    }

    // Sent again with another amount, the payment is not taken for the
    // stored one: the user is told what is recorded, and nothing changes.
    void aRetryWithAnotherAmountKeepsTheFirst_data() { backendWithAndWithoutMigration(); }
    void aRetryWithAnotherAmountKeepsTheFirst() {
        QFETCH(bool, migration);
        ScreenHarness::server().setMigrationInstalled(migration);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(openInvoice(h, kZaraTuition, QStringLiteral("zara")));
        loseAnswers(migration);
        QVERIFY(submitPayment(h, QStringLiteral("1000")));
        KESTRIN_TRY_VERIFY(textOf(h, QStringLiteral("snackBarText")).startsWith(QStringLiteral("Error: ")));
        KESTRIN_TRY_COMPARE(paymentsOf(kZaraTuition), QList<double>{1000});
        ScreenHarness::server().clearFaults();
        h.key(Qt::Key_Escape);
        KESTRIN_TRY_VERIFY(!shown(h, QStringLiteral("recordPaymentSheet")));

        QVERIFY(submitPayment(h, QStringLiteral("7000")));
        KESTRIN_TRY_COMPARE(
            textOf(h, QStringLiteral("snackBarText")),
            QStringLiteral("A payment of R1\u00a0000,00 is already recorded for this invoice. Nothing was changed."));
        KESTRIN_TRY_VERIFY(!shown(h, QStringLiteral("recordPaymentSheet")));
        QCOMPARE(paymentsOf(kZaraTuition), QList<double>{1000});
        // Without the migration the invoice, read again, brings its status up to date.
        KESTRIN_TRY_COMPARE(statusOf(kZaraTuition), QStringLiteral("partial"));
        KESTRIN_TRY_COMPARE(headerStatus(h), QStringLiteral("Partial"));
        checkNoWarnings(h);
    }

    // The list handed over the line as pending, but another administrator
    // recorded a payment meanwhile: nothing is cancelled, and the screen
    // shows the stored status and why.
    void cancellingALineThatTookAPayment() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(openInvoice(h, kZaraTuition, QStringLiteral("zara")));
        QVERIFY(shown(h, QStringLiteral("cancelInvoiceAction")));
        ScreenHarness::server().store().exec(
            "INSERT INTO payments (id, fee_assignment_id, amount, method, paid_at, created_at) "
            "VALUES ('5c4f2a10-0000-4000-8000-00000000e101', ?, 1000, 'cash', ?, ?)",
            {kZaraTuition, standin::Store::nowText(), standin::Store::nowText()});
        ScreenHarness::server().store().exec("UPDATE fee_assignments SET status = 'partial' WHERE id = ?", {kZaraTuition});

        QVERIFY(clickUncovered(h, QStringLiteral("cancelInvoiceAction"), QStringLiteral("dialogConfirmButton")));
        QVERIFY(h.click(QStringLiteral("dialogConfirmButton")));
        KESTRIN_TRY_COMPARE(
            textOf(h, QStringLiteral("snackBarText")),
            QStringLiteral("Nothing was cancelled: this invoice already has payments. Its status is Partial."));
        KESTRIN_TRY_COMPARE(headerStatus(h), QStringLiteral("Partial"));
        QVERIFY(!shown(h, QStringLiteral("cancelInvoiceAction")));
        QVERIFY(shown(h, QStringLiteral("recordPaymentAction")));
        KESTRIN_TRY_COMPARE(textOf(h, QStringLiteral("balanceText")), QStringLiteral("R2\u00a0500,00 remaining"));
        QCOMPARE(statusOf(kZaraTuition), QStringLiteral("partial"));
        QCOMPARE(paymentsOf(kZaraTuition), QList<double>{1000});
        checkNoWarnings(h);
    }

    // Cancelled from the screen, the invoice offers neither button; a
    // payment against a line cancelled elsewhere is refused.
    void aCancelledInvoiceTakesNoPayment() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(openInvoice(h, kPieterTuition, QStringLiteral("pieter")));
        QVERIFY(clickUncovered(h, QStringLiteral("cancelInvoiceAction"), QStringLiteral("dialogConfirmButton")));
        QVERIFY(h.click(QStringLiteral("dialogConfirmButton")));
        KESTRIN_TRY_COMPARE(statusOf(kPieterTuition), QStringLiteral("cancelled"));
        KESTRIN_TRY_COMPARE(headerStatus(h), QStringLiteral("Cancelled"));
        QVERIFY(!shown(h, QStringLiteral("recordPaymentAction")));
        QVERIFY(!shown(h, QStringLiteral("cancelInvoiceAction")));

        // Zara's line is cancelled by someone else while her invoice is open.
        QVERIFY(h.back() || h.back());
        KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/billing/invoices"));
        QVERIFY(openFromList(h, kZaraTuition, QStringLiteral("zara")));
        ScreenHarness::server().store().exec("UPDATE fee_assignments SET status = 'cancelled' WHERE id = ?", {kZaraTuition});
        QVERIFY(submitPayment(h));
        KESTRIN_TRY_COMPARE(textOf(h, QStringLiteral("snackBarText")),
                            QStringLiteral("This invoice is cancelled. No payment was recorded."));
        KESTRIN_TRY_COMPARE(headerStatus(h), QStringLiteral("Cancelled"));
        QVERIFY(!shown(h, QStringLiteral("recordPaymentAction")));
        QCOMPARE(statusOf(kZaraTuition), QStringLiteral("cancelled"));
        QVERIFY(paymentsOf(kZaraTuition).isEmpty());
        checkNoWarnings(h);
    }

    // Generating a month, then "View Invoices": the invoices take the
    // generate screen's place, and Back returns to the hub.
    void generateThenViewInvoicesThenBackToTheHub() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/billing")));
        QVERIFY(h.waitFor(QStringLiteral("generateAction")));
        QVERIFY(clickUncovered(h, QStringLiteral("generateAction"), QStringLiteral("generateInvoicesScreen")));
        KESTRIN_TRY_VERIFY(shown(h, QStringLiteral("generateButton")) &&
                           h.find(QStringLiteral("generateButton"))->isEnabled());
        QVERIFY(clickUncovered(h, QStringLiteral("generateButton"), QStringLiteral("dialogConfirmButton")));
        QVERIFY(h.click(QStringLiteral("dialogConfirmButton")));
        QVERIFY(h.waitFor(QStringLiteral("resultBanner")));
        QVERIFY(h.waitFor(QStringLiteral("viewInvoicesButton")));

        QVERIFY(clickUncovered(h, QStringLiteral("viewInvoicesButton"), QStringLiteral("invoicesScreen")));
        h.settle(300);
        QCOMPARE(h.location(), QStringLiteral("/billing/invoices"));
        QCOMPARE(h.router()->stack()->count(), 3); // the shell, the hub, the invoices
        QVERIFY(!h.find(QStringLiteral("generateInvoicesScreen")));

        QVERIFY(h.back() || h.back());
        QCOMPARE(h.location(), QStringLiteral("/billing"));
        QVERIFY(h.waitFor(QStringLiteral("billingHubScreen")));
        QVERIFY(h.back() || h.back());
        QCOMPARE(h.location(), QStringLiteral("/home"));
        checkNoWarnings(h);
    }

    // Saving the settings replaces the ladder in one call; when that call
    // fails the old ladder stays whole and the user sees the error.
    void savingTheSettingsReplacesTheLadderWhole() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/billing/settings")));
        QVERIFY(h.waitFor(QStringLiteral("removeRank_3")));
        QVERIFY(h.click(QStringLiteral("removeRank_3")));
        KESTRIN_TRY_VERIFY(!h.find(QStringLiteral("removeRank_3")) ||
                           !h.find(QStringLiteral("removeRank_3"))->isVisible());

        standin::Fault fault;
        fault.status = 503;
        fault.body = R"({"message":"service unavailable","code":"PGRST000"})";
        fault.times = 1;
        ScreenHarness::server().injectFault("POST", QStringLiteral("/rest/v1/rpc/replace_sibling_discount_rules"), fault);
        h.clearRequests();
        QVERIFY(h.click(QStringLiteral("saveSettingsButton")));
        KESTRIN_TRY_VERIFY(textOf(h, QStringLiteral("snackBarText")).startsWith(QStringLiteral("Error: ")));
        QCOMPARE(backendRows(QStringLiteral("SELECT id FROM sibling_discount_rules WHERE school_id = ?"), {kSchool}).size(), 3);

        KESTRIN_TRY_VERIFY(h.find(QStringLiteral("saveSettingsButton"))->isEnabled());
        QVERIFY(h.click(QStringLiteral("saveSettingsButton")));
        KESTRIN_TRY_COMPARE(textOf(h, QStringLiteral("snackBarText")), QStringLiteral("Settings saved"));
        QCOMPARE(backendRows(QStringLiteral("SELECT id FROM sibling_discount_rules WHERE school_id = ?"), {kSchool}).size(), 2);
        for (const auto &r : h.requestsTo(QStringLiteral("sibling_discount_rules")))
            QCOMPARE(r.method, QByteArray("GET")); // read again after the save, never written

        QCOMPARE(h.requestsUnder(QStringLiteral("/rest/v1/rpc/replace_sibling_discount_rules")).size(), 2);
        checkNoWarnings(h);
    }

    // A new fee template typed into the sheet and saved.
    void savingAFeeTemplate() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/billing/templates")));
        QVERIFY(h.waitFor(QStringLiteral("addTemplate")));
        QVERIFY(h.click(QStringLiteral("addTemplate")));
        QVERIFY(h.waitFor(QStringLiteral("templateNameField")));
        QVERIFY(h.typeInto(QStringLiteral("templateNameField"), QStringLiteral("Music")));
        QVERIFY(h.typeInto(QStringLiteral("templateAmountField"), QStringLiteral("450,50")));
        QVERIFY(h.click(QStringLiteral("category_extra")));
        QVERIFY(h.click(QStringLiteral("saveTemplateButton")));
        KESTRIN_TRY_COMPARE(backendRows(QStringLiteral("SELECT id FROM fee_templates WHERE name = 'Music'")).size(), 1);
        const Json stored = backendRows(QStringLiteral("SELECT * FROM fee_templates WHERE name = 'Music'")).first();
        QCOMPARE(stored["base_amount"].get<double>(), 450.5);
        QCOMPARE(QString::fromStdString(stored["category"].get<std::string>()), QStringLiteral("extra"));
        KESTRIN_TRY_VERIFY(!shown(h, QStringLiteral("feeTemplateSheet")));
        checkNoWarnings(h);
    }
};

QTEST_MAIN(TestBillingScreenActions)
#include "tst_billing_screen_actions.moc"
