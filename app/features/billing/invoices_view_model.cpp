#include "invoices_view_model.h"

#include "billing_decisions.h"

#include <QCoreApplication>
#include <QUrl>

namespace kestrin {

using namespace billing;

namespace {

QString pillKey(InvoiceFilter filter) { return filter ? storedText(*filter) : QStringLiteral("all"); }

} // namespace

QList<InvoiceFilterPill> invoiceFilterPills(InvoiceFilter selected) {
    QList<InvoiceFilterPill> pills{
        {QStringLiteral("all"), QCoreApplication::translate("Billing", "All"), colours::kGreen},
        {QStringLiteral("pending"), localizedStatus(FeeAssignmentStatus::Pending), colours::kBlue},
        {QStringLiteral("overdue"), localizedStatus(FeeAssignmentStatus::Overdue), colours::kRed},
        {QStringLiteral("partial"), localizedStatus(FeeAssignmentStatus::Partial), colours::kYellow},
        {QStringLiteral("paid"), localizedStatus(FeeAssignmentStatus::Paid), colours::kGreen},
    };
    const QString key = pillKey(selected);
    for (auto &p : pills)
        p.selected = p.key == key;
    return pills;
}

InvoiceRow invoiceRow(const FeeAssignmentWithDetails &line) {
    InvoiceRow r;
    r.id = line.id;
    r.childName = line.childFullName();
    r.amountText = formatCurrency(line.finalAmount);
    const auto colour = tileAmountColour(line.status);
    r.amountAccented = colour.has_value();
    r.amountColour = colour.value_or(QColor());
    r.feeName = line.feeName;
    r.statusLabel = localizedStatus(line.status);
    r.statusAccent = statusAccent(line.status);
    r.statusBackground = bgColor(line.status);
    r.iconName = tileIconName(line.status);
    r.dueLine = invoiceDueLine(line);
    return r;
}

InvoicesViewModel::InvoicesViewModel(QObject *parent) : ViewModel(parent) {
    m_pills.setRecords(invoiceFilterPills(m_filter));
}

void InvoicesViewModel::attached() { bindFilter(); }

QString InvoicesViewModel::filterKey() const { return pillKey(m_filter); }

void InvoicesViewModel::bindFilter() {
    if (!container())
        return;
    const auto &provider = feeAssignmentsProvider(m_filter);
    auto onState = [this](const AsyncValue<QList<FeeAssignmentWithDetails>> &state) {
        if (const auto *lines = state.valueOrNull())
            m_lines = *lines;
        else
            m_lines.clear();
        applyLines();
        m_state.set(state);
    };
    m_watch = container()->listen(provider, [onState](const auto *, const auto &next) { onState(next); });
    onState(container()->read(provider));
}

void InvoicesViewModel::applyLines() {
    const int before = count();
    QList<InvoiceRow> rows;
    for (const auto &line : searchInvoices(m_lines, m_query))
        rows.append(invoiceRow(line));
    m_rows.setRecords(rows);
    if (count() != before)
        emit countChanged();
}

void InvoicesViewModel::setQuery(const QString &typed) {
    const QString next = searchQuery(typed);
    if (next == m_query)
        return;
    m_query = next;
    emit queryChanged();
    applyLines();
}

void InvoicesViewModel::selectFilter(const QString &key) {
    InvoiceFilter next;
    if (key != QLatin1String("all")) {
        const auto status = feeAssignmentStatusFromText(key);
        if (storedText(status) != key)
            return;
        next = status;
    }
    if (next == m_filter)
        return;
    m_filter = next;
    m_pills.setRecords(invoiceFilterPills(m_filter));
    emit filterChanged();
    bindFilter();
}

void InvoicesViewModel::refresh() {
    if (container())
        invalidateAll(*container(), invoicesRefreshSet(m_filter));
}

QString InvoicesViewModel::detailLocation(const QString &id) const {
    return QStringLiteral("/billing/invoices/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QVariantMap InvoicesViewModel::recordFor(const QString &id) const {
    for (const auto &line : m_lines)
        if (line.id == id)
            return invoiceToVariant(line);
    return {};
}

} // namespace kestrin

#include "moc_invoices_view_model.cpp"
