#pragma once

// The invoices list: the school's invoice lines of one status (or all),
// narrowed by a search over the child, the family and the fee. The first
// page of a status is its provider's; a search asks the backend (once typing
// pauses) for its own first page, and scrolling to the end of the list loads
// the page that follows.

#include "billing_providers.h"
#include "viewmodel/async_state.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QQmlEngine>
#include <QTimer>

#include <optional>

namespace kestrin {

struct InvoiceFilterPill {
    QString key; // "all" or the stored status
    QString label;
    QColor accent;
    bool selected = false;
    bool operator==(const InvoiceFilterPill &) const = default;
};

struct InvoiceRow {
    QString id;
    QString childName;
    QString amountText;
    QColor amountColour;
    bool amountAccented = false; // else the text colour
    QString feeName;
    QString statusLabel;
    QColor statusAccent;
    QColor statusBackground;
    QString iconName;
    QString dueLine;
    bool operator==(const InvoiceRow &) const = default;
};

// The five pills in their order, the one of `selected` selected.
QList<InvoiceFilterPill> invoiceFilterPills(InvoiceFilter selected);
InvoiceRow invoiceRow(const billing::FeeAssignmentWithDetails &line);

class InvoicesViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(QAbstractItemModel *pills READ pills CONSTANT)
    Q_PROPERTY(QAbstractItemModel *invoices READ invoices CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString filterKey READ filterKey NOTIFY filterChanged)
    // A further page is being read; what the last one failed with (empty: nothing).
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY pagingChanged)
    Q_PROPERTY(QString moreError READ moreError NOTIFY pagingChanged)
    // Lines follow the ones shown.
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY pagingChanged)

public:
    explicit InvoicesViewModel(QObject *parent = nullptr);

    AsyncState *state() { return &m_state; }
    QAbstractItemModel *pills() { return &m_pills; }
    QAbstractItemModel *invoices() { return &m_rows; }
    int count() const { return int(m_rows.rowCount()); }
    QString query() const { return m_query; }
    void setQuery(const QString &typed);
    QString filterKey() const;
    InvoiceFilter filter() const { return m_filter; }
    bool loadingMore() const { return m_loadingMore; }
    QString moreError() const { return m_moreError; }
    // Whether lines follow the ones shown.
    bool hasMore() const { return m_more; }

    // How long typing pauses before a search asks the backend.
    static constexpr int kSearchDelayMs = 250;

    // A pill's key ("all", "pending", …); the selected one again changes nothing.
    Q_INVOKABLE void selectFilter(const QString &key);
    // Pull-to-refresh of the list shown.
    Q_INVOKABLE void refresh();
    // The list was scrolled to its end: the next page, when there is one.
    Q_INVOKABLE void loadMore();
    // The detail's location and the record it is handed.
    Q_INVOKABLE QString detailLocation(const QString &id) const;
    Q_INVOKABLE QVariantMap recordFor(const QString &id) const;

signals:
    void countChanged();
    void queryChanged();
    void filterChanged();
    void pagingChanged();

protected:
    void attached() override;
    void retranslate() override;

private:
    void bindFilter();
    void showFirstPage();
    void search();
    void setPaging(bool more, bool loading, const QString &error);
    void applyLines();
    std::optional<QString> school() const;

    InvoiceFilter m_filter;
    QString m_query;
    // The provider's first page of the selected status.
    AsyncValue<QList<billing::FeeAssignmentWithDetails>> m_first;
    // The lines shown: the first page and those that followed, or a search's.
    QList<billing::FeeAssignmentWithDetails> m_lines;
    bool m_more = false;
    bool m_loadingMore = false;
    QString m_moreError;
    // Bumped whenever what is shown is replaced: an answer asked for before is dropped.
    int m_generation = 0;
    QTimer m_searchDelay;
    Subscription m_watch;
    AsyncState m_state;
    RecordListModel<InvoiceFilterPill> m_pills{{{"pillKey", &InvoiceFilterPill::key},
                                                {"pillLabel", &InvoiceFilterPill::label},
                                                {"pillAccent", &InvoiceFilterPill::accent},
                                                {"pillSelected", &InvoiceFilterPill::selected}},
                                               &InvoiceFilterPill::key};
    RecordListModel<InvoiceRow> m_rows{{{"invoiceId", &InvoiceRow::id},
                                        {"childName", &InvoiceRow::childName},
                                        {"amountText", &InvoiceRow::amountText},
                                        {"amountColour", &InvoiceRow::amountColour},
                                        {"amountAccented", &InvoiceRow::amountAccented},
                                        {"feeName", &InvoiceRow::feeName},
                                        {"statusLabel", &InvoiceRow::statusLabel},
                                        {"statusAccent", &InvoiceRow::statusAccent},
                                        {"statusBackground", &InvoiceRow::statusBackground},
                                        {"iconName", &InvoiceRow::iconName},
                                        {"dueLine", &InvoiceRow::dueLine}},
                                       &InvoiceRow::id};
};

} // namespace kestrin
