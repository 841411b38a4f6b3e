#pragma once

// One invoice line as the list handed it over: its amount and status, the
// child, fee and period, the amount breakdown, its payments with the balance,
// and what the user may do with it (record a payment, cancel it). The sheet
// that records a payment has a view model of its own.

#include "data/models/billing_records.h"
#include "viewmodel/async_state.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QCoroTask>
#include <QQmlEngine>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kestrin {

struct PaymentRow {
    QString id;
    QString amountText;
    QString line;      // "EFT · 7 Mar 2025, 14:05"
    QString reference; // "Ref: …" or empty
    bool operator==(const PaymentRow &) const = default;
};

PaymentRow paymentRow(const billing::Payment &payment);

class InvoiceDetailViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString invoiceId READ invoiceId WRITE setInvoiceId NOTIFY invoiceChanged)
    Q_PROPERTY(QVariant initial READ initial WRITE setInitial NOTIFY invoiceChanged)
    Q_PROPERTY(bool hasInvoice READ hasInvoice NOTIFY invoiceChanged)
    // No invoice has the id of the location (or it is no id at all).
    Q_PROPERTY(bool notFound READ notFound NOTIFY invoiceChanged)
    // Why the invoice the location names could not be read (empty: no failure).
    Q_PROPERTY(QString loadError READ loadError NOTIFY invoiceChanged)
    Q_PROPERTY(QString title READ title NOTIFY invoiceChanged)
    Q_PROPERTY(QString amountText READ amountText NOTIFY invoiceChanged)
    Q_PROPERTY(QString feeName READ feeName NOTIFY invoiceChanged)
    Q_PROPERTY(QString className READ className NOTIFY invoiceChanged)
    Q_PROPERTY(QString familyName READ familyName NOTIFY invoiceChanged)
    Q_PROPERTY(QString dueDateText READ dueDateText NOTIFY invoiceChanged)
    Q_PROPERTY(QString periodText READ periodText NOTIFY invoiceChanged)
    Q_PROPERTY(QString baseText READ baseText NOTIFY invoiceChanged)
    Q_PROPERTY(bool hasDiscount READ hasDiscount NOTIFY invoiceChanged)
    Q_PROPERTY(QString discountLabel READ discountLabel NOTIFY invoiceChanged)
    Q_PROPERTY(QString discountText READ discountText NOTIFY invoiceChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY invoiceChanged)
    Q_PROPERTY(double finalAmount READ finalAmount NOTIFY invoiceChanged)
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY statusChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY statusChanged)
    Q_PROPERTY(QColor statusAccent READ statusAccent NOTIFY statusChanged)
    Q_PROPERTY(QColor statusBackground READ statusBackground NOTIFY statusChanged)
    Q_PROPERTY(QString headerIcon READ headerIcon NOTIFY statusChanged)
    Q_PROPERTY(QColor headerAccent READ headerAccent NOTIFY statusChanged)
    Q_PROPERTY(bool canRecordPayment READ canRecordPayment NOTIFY statusChanged)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY statusChanged)
    Q_PROPERTY(QColor discountColour READ discountColour CONSTANT)
    Q_PROPERTY(kestrin::AsyncState *paymentsState READ paymentsState CONSTANT)
    Q_PROPERTY(QAbstractItemModel *payments READ payments CONSTANT)
    Q_PROPERTY(int paymentCount READ paymentCount NOTIFY paymentsChanged)
    Q_PROPERTY(bool fullyPaid READ fullyPaid NOTIFY paymentsChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY paymentsChanged)
    Q_PROPERTY(QColor balanceColour READ balanceColour NOTIFY paymentsChanged)

public:
    using ViewModel::ViewModel;

    QString invoiceId() const { return m_invoiceId; }
    void setInvoiceId(const QString &id);
    QVariant initial() const { return m_initial; }
    void setInitial(const QVariant &record);
    // For C++ callers: the record handed over.
    void setInvoice(const billing::FeeAssignmentWithDetails &line);
    bool hasInvoice() const { return m_line.has_value(); }
    bool notFound() const { return m_notFound; }
    QString loadError() const { return m_loadError; }
    QString title() const;
    QString amountText() const;
    QString feeName() const;
    QString className() const;
    QString familyName() const;
    QString dueDateText() const;
    QString periodText() const;
    QString baseText() const;
    bool hasDiscount() const;
    QString discountLabel() const;
    QString discountText() const;
    QString totalText() const;
    double finalAmount() const { return m_line ? m_line->finalAmount : 0; }
    std::optional<billing::FeeAssignmentStatus> status() const { return m_status; }
    QString statusKey() const;
    QString statusLabel() const;
    QColor statusAccent() const;
    QColor statusBackground() const;
    QString headerIcon() const;
    QColor headerAccent() const;
    bool canRecordPayment() const;
    bool canCancel() const;
    QColor discountColour() const;
    AsyncState *paymentsState() { return &m_paymentsState; }
    QAbstractItemModel *payments() { return &m_payments; }
    int paymentCount() const { return int(m_payments.rowCount()); }
    bool fullyPaid() const;
    QString balanceText() const;
    QColor balanceColour() const;

    // Pull-to-refresh: the payments load again.
    Q_INVOKABLE void refresh();
    // After the confirmation answered yes.
    Q_INVOKABLE void cancelInvoice() { fireAndForget(cancelNow()); }
    // The record-payment sheet recorded a payment that left the line `status`
    // (its stored word; empty when the sheet closed without knowing it: the
    // status is read again): the header and buttons follow, and what shows
    // the line loads again.
    Q_INVOKABLE void paymentRecorded(const QString &status);

    // Cancels the line while it is stored pending without a payment; then the
    // screen shows it cancelled. Otherwise it shows the stored status and
    // says why nothing was cancelled. A failed request shows nothing and
    // refreshes nothing.
    QCoro::Task<void> cancelNow();
    // Reads the line's stored status again (the header and buttons follow).
    QCoro::Task<void> reloadStatus();
    // Opened without the line (a link, a location typed in): reads the line
    // the id names; none, or an id that names no line, is "not found".
    QCoro::Task<void> loadLine();
    // A line whose status is behind its payments (a payment recorded in two
    // steps and cut short between them) is brought up to date by the backend
    // read of the line and its payments, once per opening, for a user who
    // may record payments; the header and what shows the line follow.
    QCoro::Task<void> settleStatus();
    // While the status is being brought up to date.
    bool settling() const { return m_settling; }

signals:
    void invoiceChanged();
    void statusChanged();
    void paymentsChanged();

protected:
    void attached() override;

private:
    void bind();
    void maybeSettle();
    void setStatus(billing::FeeAssignmentStatus status);

    QString m_invoiceId;
    QVariant m_initial;
    std::optional<billing::FeeAssignmentWithDetails> m_line;
    std::optional<billing::FeeAssignmentStatus> m_status;
    bool m_mayManage = false;
    bool m_bound = false;
    bool m_lookedUp = false;
    bool m_settleAsked = false;
    bool m_settling = false;
    bool m_paymentsLoaded = false;
    bool m_notFound = false;
    QString m_loadError;
    QList<billing::Payment> m_paymentList;
    AsyncState m_paymentsState;
    RecordListModel<PaymentRow> m_payments{{{"paymentId", &PaymentRow::id},
                                            {"amountText", &PaymentRow::amountText},
                                            {"line", &PaymentRow::line},
                                            {"reference", &PaymentRow::reference}},
                                           &PaymentRow::id};
};

struct PaymentMethodChip {
    QString key; // stored word
    QString label;
    bool selected = false;
    bool operator==(const PaymentMethodChip &) const = default;
};
// Cash, EFT and Other, the one of `selected` selected (PayFast is only shown, never offered).
QList<PaymentMethodChip> paymentMethodChips(billing::PaymentMethod selected);

class RecordPaymentViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString invoiceId READ invoiceId WRITE setInvoiceId NOTIFY invoiceChanged)
    Q_PROPERTY(double finalAmount READ finalAmount WRITE setFinalAmount NOTIFY invoiceChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY invoiceChanged)
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY amountChanged)
    Q_PROPERTY(QString amountError READ amountError NOTIFY amountErrorChanged)
    Q_PROPERTY(QString reference MEMBER m_reference NOTIFY fieldsChanged)
    Q_PROPERTY(QString notes MEMBER m_notes NOTIFY fieldsChanged)
    Q_PROPERTY(QString method READ method NOTIFY methodChanged)
    Q_PROPERTY(QAbstractItemModel *methods READ methods CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QColor selectedColour READ selectedColour CONSTANT)

public:
    explicit RecordPaymentViewModel(QObject *parent = nullptr);

    QString invoiceId() const { return m_invoiceId; }
    void setInvoiceId(const QString &id);
    double finalAmount() const { return m_finalAmount; }
    void setFinalAmount(double amount);
    QString totalText() const;
    QString amount() const { return m_amount; }
    void setAmount(const QString &text);
    QString amountError() const { return m_amountError; }
    QString method() const { return billing::storedText(m_method); }
    QAbstractItemModel *methods() { return &m_methods; }
    bool busy() const { return m_busy; }
    QColor selectedColour() const;
    // The id the last payment was sent under (the line's pending id, kept
    // across sheets until the payment is known recorded).
    QString clientId() const { return m_clientId; }
    void setFields(const QString &reference, const QString &notes);

    Q_INVOKABLE void selectMethod(const QString &key);
    Q_INVOKABLE void submit() { fireAndForget(submitNow()); }
    // Validates; when valid records the payment (once, however often it is
    // sent, by this sheet, another one or the app started again) and emits
    // recorded() with the line's new status. A payment already recorded
    // under the same id with other values, and a cancelled line, each emit a
    // message and recorded() with an empty status (the screen reads the line
    // again); any other failure only a message, and the sheet stays. Busy
    // from the press until the sheet closes, or until a failure leaves it open.
    QCoro::Task<void> submitNow();

signals:
    void invoiceChanged();
    void amountChanged();
    void amountErrorChanged();
    void fieldsChanged();
    void methodChanged();
    void busyChanged();
    void recorded(const QString &status);

protected:
    void retranslate() override;

private:
    void setBusy(bool on);

    QString m_invoiceId;
    double m_finalAmount = 0;
    QString m_amount;
    bool m_amountTouched = false;
    QString m_amountError;
    QString m_checkedAmount; // the amount text m_amountError was found in
    QString m_reference;
    QString m_notes;
    billing::PaymentMethod m_method = billing::PaymentMethod::Eft;
    bool m_busy = false;
    QString m_clientId;
    RecordListModel<PaymentMethodChip> m_methods{{{"methodKey", &PaymentMethodChip::key},
                                                  {"methodLabel", &PaymentMethodChip::label},
                                                  {"methodSelected", &PaymentMethodChip::selected}},
                                                 &PaymentMethodChip::key};
};

} // namespace kestrin
