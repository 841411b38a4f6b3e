/*
 * Shows one invoice line with its payments, and sends a new payment for a line to the billing
 * repository. The line is either handed over or looked up once by its id; after that bind()
 * subscribes to the payments, and the texts are computed from the line, status and payment list
 * held here. The user's rights and the payments can arrive in either order, so both handlers try
 * maybeSettle(). The payment form is a separate object that reports through recorded(), whose
 * argument has the form paymentRecorded() takes. Coroutines keep a QPointer to their view model
 * and test it after waiting, before they touch members.
 */
#include "invoice_detail_view_model.h"
#include "core/backend/failure_text.h"

#include "billing_decisions.h"
#include "billing_providers.h"
#include "data/repositories/billing_calculations.h"
#include "data/repositories/incidents_repository.h"
#include "features/auth/auth_providers.h"
#include "support/date_format.h"

#include <QCoreApplication>
#include <QJSValue>
#include <QPointer>

#include "core/backend/backend_errors.h"
#include "core/router/route_ids.h"
#include "core/logging.h"

namespace kestrin {

using namespace billing;

PaymentRow paymentRow(const Payment &payment) {
    return PaymentRow{payment.id, formatCurrency(payment.amount), paymentLine(payment), referenceLine(payment)};
}

// --- The invoice ----------------------------------------------------------------------

void InvoiceDetailViewModel::setInvoiceId(const QString &id) {
    if (id == m_invoiceId)
        return;
    m_invoiceId = id;
    emit invoiceChanged();
    // Does nothing before a container is attached; attached() calls bind() again for an id set
    // earlier.
    bind();
}

void InvoiceDetailViewModel::setInitial(const QVariant &record) {
    m_initial = record;
    // A record handed over from QML may arrive as a script value.
    QVariant value = record;
    // Unwrapped first because the test below compares exact metatypes: a QJSValue holding an
    // object would fail it, while its toVariant() result can be a map.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    std::optional<FeeAssignmentWithDetails> line;
    if (value.metaType() == QMetaType::fromType<QVariantMap>())
        line = invoiceFromVariant(value.toMap());
    // setInvoice() emits invoiceChanged itself. The other branch emits it for the initial property
    // alone, and a line already held stays.
    if (line)
        setInvoice(*line);
    else
        emit invoiceChanged();
}

void InvoiceDetailViewModel::setInvoice(const FeeAssignmentWithDetails &line) {
    m_line = line;
    m_status = line.status;
    // An id set earlier wins; the line's own id only fills an empty one.
    if (m_invoiceId.isEmpty())
        m_invoiceId = line.id;
    emit invoiceChanged();
    emit statusChanged();
    // The balance properties notify through paymentsChanged but also depend on the line's
    // finalAmount, so a new line changes them even when the payments stay the same.
    emit paymentsChanged();
    bind();
}

void InvoiceDetailViewModel::attached() {
    follow(authNotifierProvider, [this](const AsyncValue<MaybeUser> &state) {
        // No value yet and a value without a user both give an empty role, so the right is worked
        // out the same way for either.
        const MaybeUser *user = state.valueOrNull();
        const bool next = billingRightsOf(user && *user ? (*user)->role() : std::nullopt).mayManage;
        if (next == m_mayManage)
            return;
        m_mayManage = next;
        // canRecordPayment and canCancel depend on the right as well as the status, and both
        // notify through this signal.
        emit statusChanged();
        maybeSettle();
    });
    bind();
}

// Gets one stage further each time it is called: without a container it waits, without a line it
// starts the lookup, and with a line it subscribes to the payments. It can be called from any
// setter, because the flags let the lookup and the subscription each start once.
void InvoiceDetailViewModel::bind() {
    if (!container())
        return;
    if (!m_line && !m_lookedUp) {
        // Set before the lookup starts, since bind() can be called again while the answer is still
        // awaited.
        m_lookedUp = true;
        fireAndForget(loadLine());
        return;
    }
    if (m_bound || !m_line || m_invoiceId.isEmpty())
        return;
    m_bound = true;
    bindAsync(paymentsForAssignmentProvider(m_invoiceId), &m_paymentsState, [this](const QList<Payment> &payments) {
        // The raw payments are kept beside the rows, because the rows hold only formatted text and
        // the balance needs the amounts.
        m_paymentList = payments;
        QList<PaymentRow> rows;
        for (const auto &p : payments)
            rows.append(paymentRow(p));
        m_payments.setRecords(rows);
        // An empty list counts as loaded too, which the list alone could not show.
        m_paymentsLoaded = true;
        emit paymentsChanged();
        maybeSettle();
    });
}

// Compares the status with the payments once the right, the line and the payments are all there.
// Called too early it simply returns, and the handler that brings the missing part calls it again.
void InvoiceDetailViewModel::maybeSettle() {
    if (!m_mayManage || m_settleAsked || !m_status || !m_line || !m_paymentsLoaded)
        return;
    QList<double> amounts;
    for (const auto &p : std::as_const(m_paymentList))
        amounts << p.amount;
    if (!settledStatus(*m_status, amounts, m_line->finalAmount))
        return;
    // Set only when a request is about to go out, so a payment list that needs no settling does
    // not use up the single attempt.
    m_settleAsked = true;
    m_settling = true;
    fireAndForget(settleStatus());
}

QCoro::Task<void> InvoiceDetailViewModel::settleStatus() {
    if (!container() || m_invoiceId.isEmpty())
        co_return;
    QPointer<InvoiceDetailViewModel> self(this);
    ProviderContainer *c = container();
    // Copied so that the answer can be matched with the id current after the wait.
    const QString id = m_invoiceId;
    const auto repo = c->read(billingRepositoryProvider);
    FeeAssignmentStatus stored = FeeAssignmentStatus::Pending;
    // stored starts as Pending, which is a real status, so this flag tells an answer of Pending
    // from a call that threw.
    bool read = false;
    try {
        auto settle = repo->settleAssignmentStatus(id);
        stored = co_await settle;
        read = true;
    } catch (const BackendException &e) {
        qCDebug(lcBilling).noquote() << "[Billing] the invoice's status could not be brought up to date:" << e.message();
    }
    if (!self)
        co_return;
    // Cleared after a failure as well. m_settleAsked stays set, so a failed attempt is not
    // repeated by this object.
    m_settling = false;
    if (!read || id != m_invoiceId || stored == m_status)
        co_return;
    setStatus(stored);
    invalidateAll(*c, paymentRecordedSet(id));
}

// The getters from here on can be read before a line is held and then give empty text. The class,
// family and period are optional within the line and need a second check.
QString InvoiceDetailViewModel::title() const { return m_line ? m_line->childFullName() : QString(); }
QString InvoiceDetailViewModel::amountText() const { return m_line ? formatCurrency(m_line->finalAmount) : QString(); }
QString InvoiceDetailViewModel::feeName() const { return m_line ? m_line->feeName : QString(); }
QString InvoiceDetailViewModel::className() const {
    return m_line && m_line->className ? *m_line->className : QString();
}
QString InvoiceDetailViewModel::familyName() const {
    return m_line && m_line->familyDisplayName ? *m_line->familyDisplayName : QString();
}
QString InvoiceDetailViewModel::dueDateText() const {
    return m_line ? formatUs(m_line->dueDate, QStringLiteral("d MMMM yyyy")) : QString();
}
QString InvoiceDetailViewModel::periodText() const {
    return m_line && m_line->billingPeriodStart ? formatUs(*m_line->billingPeriodStart, QStringLiteral("MMMM yyyy"))
                                                : QString();
}
QString InvoiceDetailViewModel::baseText() const { return m_line ? formatCurrency(m_line->baseAmount) : QString(); }
bool InvoiceDetailViewModel::hasDiscount() const {
    // The label and amount getters call discountLine() with the same arguments, so all three agree
    // on whether there is a discount.
    return m_line && discountLine(m_line->baseAmount, m_line->discountPct).has_value();
}
QString InvoiceDetailViewModel::discountLabel() const {
    const auto d = m_line ? discountLine(m_line->baseAmount, m_line->discountPct) : std::nullopt;
    return d ? d->label : QString();
}
QString InvoiceDetailViewModel::discountText() const {
    const auto d = m_line ? discountLine(m_line->baseAmount, m_line->discountPct) : std::nullopt;
    return d ? d->amount : QString();
}
QString InvoiceDetailViewModel::totalText() const { return amountText(); }
QString InvoiceDetailViewModel::statusKey() const { return m_status ? storedText(*m_status) : QString(); }
QString InvoiceDetailViewModel::statusLabel() const { return m_status ? localizedStatus(*m_status) : QString(); }
QColor InvoiceDetailViewModel::statusAccent() const {
    // The billing:: prefix is needed: inside this class the plain name finds the member function,
    // which hides the free one despite the using directive.
    return m_status ? billing::statusAccent(*m_status) : colours::kGrey;
}
QColor InvoiceDetailViewModel::statusBackground() const { return m_status ? bgColor(*m_status) : QColor(); }
QString InvoiceDetailViewModel::headerIcon() const {
    return m_status ? headerIconName(*m_status) : QStringLiteral("receipt");
}
QColor InvoiceDetailViewModel::headerAccent() const {
    return m_status ? billing::headerAccent(*m_status) : colours::kGreen;
}
bool InvoiceDetailViewModel::canRecordPayment() const {
    return m_status && invoiceActions({m_mayManage, false}, *m_status).recordPayment;
}
bool InvoiceDetailViewModel::canCancel() const {
    return m_status && invoiceActions({m_mayManage, false}, *m_status).cancel;
}
QColor InvoiceDetailViewModel::discountColour() const { return colours::kGreen; }
bool InvoiceDetailViewModel::fullyPaid() const {
    // Zero or less counts as paid, so an overpaid line is fully paid too.
    return m_line && remainingCents(m_paymentList, m_line->finalAmount) <= 0;
}
QString InvoiceDetailViewModel::balanceText() const {
    return m_line ? billing::balanceText(m_paymentList, m_line->finalAmount) : QString();
}
QColor InvoiceDetailViewModel::balanceColour() const { return fullyPaid() ? colours::kGreen : colours::kYellow; }

void InvoiceDetailViewModel::refresh() {
    if (container() && !m_invoiceId.isEmpty())
        invalidateAll(*container(), invoiceDetailRefreshSet(m_invoiceId));
}

void InvoiceDetailViewModel::setStatus(FeeAssignmentStatus status) {
    // An empty m_status differs from every status, so the first one set always gets through and is
    // announced.
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void InvoiceDetailViewModel::paymentRecorded(const QString &status) {
    if (status.isEmpty())
        fireAndForget(reloadStatus());
    else
        setStatus(feeAssignmentStatusFromText(status));
    // Runs at once in both cases; with an empty word it does not wait for the status to be read
    // again.
    if (container() && !m_invoiceId.isEmpty())
        invalidateAll(*container(), paymentRecordedSet(m_invoiceId));
}

QCoro::Task<void> InvoiceDetailViewModel::loadLine() {
    if (!container() || m_line)
        co_return;
    const QString id = m_invoiceId;
    // An id of the wrong form is answered here as not found, without a request.
    if (!looksLikeRowId(id)) {
        m_notFound = true;
        emit invoiceChanged();
        co_return;
    }
    QPointer<InvoiceDetailViewModel> self(this);
    const auto repo = container()->read(billingRepositoryProvider);
    std::optional<FeeAssignmentWithDetails> line;
    // The failure is kept instead of being handled in the catch, so that it passes the same checks
    // after the wait as an answer does.
    std::exception_ptr failure;
    try {
        auto read = repo->getAssignment(id);
        line = co_await read;
    } catch (const BackendException &) {
        failure = std::current_exception();
    }
    // The result is dropped when the view model is gone, when a line was handed over meanwhile, or
    // when the id has changed. self is tested first because the other two read members.
    if (!self || m_line || id != m_invoiceId)
        co_return;
    if (line) {
        // Calls bind() again, which now has a line and goes on to subscribe to the payments.
        setInvoice(*line);
        co_return;
    }
    // An answer without a line and a failure that names no row both mean not found. Any other
    // failure leaves m_notFound false and gives its text, so the two cases stay distinct for the
    // screen.
    if (!failure || namesNoRow(failure))
        m_notFound = true;
    else
        m_loadError = userErrorText(failure);
    emit invoiceChanged();
}

QCoro::Task<void> InvoiceDetailViewModel::reloadStatus() {
    if (!container() || m_invoiceId.isEmpty())
        co_return;
    QPointer<InvoiceDetailViewModel> self(this);
    const auto repo = container()->read(billingRepositoryProvider);
    try {
        auto read = repo->getAssignmentStatus(m_invoiceId);
        const FeeAssignmentStatus stored = co_await read;
        if (self)
            setStatus(stored);
    } catch (const BackendException &e) {
        // The status shown so far stays when the read fails.
        qCDebug(lcBilling).noquote() << "[Billing] the invoice's status could not be read again:" << e.message();
    }
}

QCoro::Task<void> InvoiceDetailViewModel::cancelNow() {
    if (!container() || m_invoiceId.isEmpty())
        co_return;
    QPointer<InvoiceDetailViewModel> self(this);
    ProviderContainer *c = container();
    const auto repo = c->read(billingRepositoryProvider);
    std::optional<CancelOutcome> outcome;
    try {
        auto cancel = repo->cancelAssignment(m_invoiceId);
        outcome = co_await cancel;
    } catch (const BackendException &) {
        // A failed cancellation changes nothing and says nothing.
        co_return;
    }
    if (!self)
        co_return;
    // outcome holds a value here, since the catch above ends the coroutine. Its status is shown
    // whether or not the line was cancelled, so a refusal also corrects a stale header.
    setStatus(outcome->status);
    if (outcome->cancelled) {
        invalidateAll(*c, invoiceCancelledSet());
        co_return;
    }
    // What the screen showed was out of date: everything that shows the line loads again.
    invalidateAll(*c, paymentRecordedSet(m_invoiceId));
    emit message(cancelRefusalText(outcome->status, outcome->hasPayments));
}

// --- Recording a payment ----------------------------------------------------------------

QList<PaymentMethodChip> paymentMethodChips(PaymentMethod selected) {
    QList<PaymentMethodChip> chips;
    // This order is the order of the chips. A selected method that is not in the list leaves all
    // of them unselected.
    for (PaymentMethod m : {PaymentMethod::Cash, PaymentMethod::Eft, PaymentMethod::Other})
        chips.append({storedText(m), localizedPaymentMethod(m), m == selected});
    return chips;
}

RecordPaymentViewModel::RecordPaymentViewModel(QObject *parent) : ViewModel(parent) {
    // m_method already has its default here, so the first chips show it as selected.
    m_methods.setRecords(paymentMethodChips(m_method));
}

void RecordPaymentViewModel::setInvoiceId(const QString &id) {
    if (id == m_invoiceId)
        return;
    m_invoiceId = id;
    emit invoiceChanged();
}

void RecordPaymentViewModel::setFinalAmount(double amount) {
    m_finalAmount = amount;
    // The amount follows the final amount only until setAmount() is called; after that a new total
    // changes totalText but not the field.
    if (!m_amountTouched) {
        m_amount = initialAmountText(amount);
        emit amountChanged();
    }
    emit invoiceChanged();
}

QString RecordPaymentViewModel::totalText() const {
    return QCoreApplication::translate("Billing", "Total due: %1").arg(formatCurrency(m_finalAmount));
}

void RecordPaymentViewModel::setAmount(const QString &text) {
    // Marked before the comparison, so setting the very text already in the field also counts as
    // touched and protects it from a later setFinalAmount().
    m_amountTouched = true;
    if (text == m_amount)
        return;
    m_amount = text;
    emit amountChanged();
}

void RecordPaymentViewModel::setFields(const QString &reference, const QString &notes) {
    m_reference = reference;
    m_notes = notes;
    emit fieldsChanged();
}

QColor RecordPaymentViewModel::selectedColour() const { return colours::kGreen; }

void RecordPaymentViewModel::selectMethod(const QString &key) {
    const PaymentMethod next = paymentMethodFromText(key);
    // Turning the method back into its stored word rejects a key that was merely mapped to some
    // method, since the words then differ.
    if (storedText(next) != key || next == m_method)
        return;
    m_method = next;
    m_methods.setRecords(paymentMethodChips(m_method));
    emit methodChanged();
}

void RecordPaymentViewModel::retranslate() {
    // The labels are stored in the rows as translated text, so the rows are built again for the
    // new language.
    m_methods.setRecords(paymentMethodChips(m_method));
    if (!m_amountError.isEmpty())
        m_amountError = parsePaymentAmount(m_checkedAmount).error;
    ViewModel::retranslate();
}

void RecordPaymentViewModel::setBusy(bool on) {
    if (on == m_busy)
        return;
    m_busy = on;
    emit busyChanged();
}

QCoro::Task<void> RecordPaymentViewModel::submitNow() {
    if (m_busy || !container())
        co_return;
    const ParsedAmount parsed = parsePaymentAmount(m_amount);
    m_checkedAmount = m_amount;
    // Also runs for a valid amount, where it clears the error left by an earlier attempt.
    if (parsed.error != m_amountError) {
        m_amountError = parsed.error;
        emit amountErrorChanged();
    }
    // An invalid amount ends here, before the form turns busy and before a pending id is asked
    // for.
    if (!parsed.value)
        co_return;
    // Set before the first wait, so a second press while the id is being fetched stops at the
    // check at the top.
    setBusy(true);
    QPointer<RecordPaymentViewModel> self(this);
    const auto pending = container()->read(pendingPaymentIdsProvider);
    const auto repo = container()->read(billingRepositoryProvider);
    // Kept in the local store before the request leaves: sent again (after a
    // failure, or by the app started again), the payment is stored once.
    auto idTask = pending->idFor(m_invoiceId);
    const QString clientId = co_await idTask;
    if (!self)
        co_return;
    m_clientId = clientId;
    PaymentInput input;
    input.id = m_clientId;
    input.assignmentId = m_invoiceId;
    input.amount = *parsed.value;
    input.method = m_method;
    input.reference = optionalText(m_reference);
    input.notes = optionalText(m_notes);
    input.finalAmount = m_finalAmount;
    std::optional<RecordedPayment> result;
    QString failure;
    // The sheet's work is over (the screen reads the line again) when a
    // payment is stored under the id with other values, or the line is cancelled.
    bool settled = false;
    // Separate from settled because the two answer different questions: is the id used up, and is
    // the sheet done? Success sets only release, a payment already stored sets both, a cancelled
    // line sets only settled, and any other caught failure sets neither, so trying again uses the
    // same id.
    bool release = false;
    try {
        auto task = repo->recordPayment(input);
        result = co_await task;
        release = true;
    } catch (const PaymentAlreadyRecordedError &e) {
        release = true;
        settled = true;
        failure = QCoreApplication::translate("Billing",
                                              "A payment of %1 is already recorded for this invoice. Nothing was "
                                              "changed.")
                      .arg(formatCurrency(e.stored.amount));
    } catch (const LineCancelledError &) {
        settled = true;
        failure = QCoreApplication::translate("Billing", "This invoice is cancelled. No payment was recorded.");
    } catch (const BackendException &e) {
        failure = QCoreApplication::translate("Billing", "Error: %1").arg(failureText(e));
    } catch (const RecordFormatError &e) {
        failure = QCoreApplication::translate("Billing", "Error: %1").arg(QString::fromUtf8(e.what()));
    }
    // Comes before the check on self and uses only locals, so the id is released even if the sheet
    // was destroyed during the request.
    if (release) {
        // Known recorded: the line's next payment is a new one.
        auto releasing = pending->release(input.assignmentId, *input.id);
        co_await releasing;
    }
    if (!self)
        co_return;
    // Recorded (or settled), the sheet closes: it stays busy until then, so
    // a second click meanwhile sends nothing.
    if (result) {
        emit recorded(storedText(result->status));
        co_return;
    }
    // Sent before recorded(), on which the sheet closes.
    emit message(failure);
    if (settled) {
        emit recorded(QString());
        co_return;
    }
    // Reached only after a failure that leaves the sheet open, so the user can press again.
    setBusy(false);
}

} // namespace kestrin

#include "moc_invoice_detail_view_model.cpp"
