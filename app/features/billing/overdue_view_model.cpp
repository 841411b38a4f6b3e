/*
 * Flattens overdue invoice lines into one list, each age band's header followed by its invoices,
 * and keeps it in step with the provider. A delivered list replaces m_lines, rebuilds the rows and
 * then emits listChanged. The total and the count are worked out from m_lines when read, so
 * headers are not counted. A refresh only invalidates, and new lines return through the binding
 * made in attached().
 */
#include "overdue_view_model.h"

#include "billing_decisions.h"
#include "billing_providers.h"
#include "data/repositories/billing_calculations.h"

#include <QUrl>

namespace kestrin {

using namespace billing;

QList<OverdueRow> overdueRows(const QList<FeeAssignmentWithDetails> &lines, const QDateTime &now) {
    QList<OverdueRow> rows;
    for (const AgeGroup &group : groupByAge(lines, now)) {
        OverdueRow header;
        // The model tells rows apart by key, so the prefix keeps a header from being taken for an
        // invoice.
        header.key = QStringLiteral("band:%1").arg(int(group.band));
        header.header = true;
        header.title = ageBandTitle(group.band);
        header.colour = ageBandColour(group.band);
        rows.append(header);
        for (const auto &line : group.lines) {
            OverdueRow r;
            r.key = line.id;
            r.title = line.childFullName();
            r.familyLine = overdueFamilyLine(line);
            r.days = line.daysOverdueAt(now);
            r.amountText = formatCurrency(line.finalAmount);
            r.colour = header.colour;
            rows.append(r);
        }
    }
    return rows;
}

void OverdueViewModel::attached() {
    const auto now = nowFunction(container()->read(clockProvider));
    bindAsync(overdueAssignmentsProvider, &m_state, [this, now](const QList<FeeAssignmentWithDetails> &lines) {
        m_lines = lines;
        // The clock is asked at each delivery, so bands and days overdue are as of then, not of
        // when the view model was attached.
        m_rows.setRecords(overdueRows(lines, now()));
        emit listChanged();
    });
}

QString OverdueViewModel::totalText() const { return formatCurrency(fromCents(overdueTotalCents(m_lines))); }
QString OverdueViewModel::countText() const { return overdueAccountsText(count()); }
QColor OverdueViewModel::alertColour() const { return colours::kRed; }
QColor OverdueViewModel::clearColour() const { return colours::kGreen; }

void OverdueViewModel::refresh() {
    if (container())
        invalidateAll(*container(), overdueRefreshSet());
}

QString OverdueViewModel::detailLocation(const QString &id) const {
    return QStringLiteral("/billing/invoices/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QVariantMap OverdueViewModel::recordFor(const QString &id) const {
    for (const auto &line : m_lines)
        if (line.id == id)
            return invoiceToVariant(line);
    return {};
}

} // namespace kestrin

#include "moc_overdue_view_model.cpp"
