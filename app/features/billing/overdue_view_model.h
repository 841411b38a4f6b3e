#pragma once

// Overdue accounts: the open invoice lines whose due day has begun, grouped
// by how long they are overdue (15+ days, 8–14, up to 7), with what they
// still owe in all.

#include "viewmodel/async_state.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include "data/models/billing_records.h"
#include "support/clock.h"

#include <QColor>
#include <QQmlEngine>

namespace kestrin {

// One row of the list: a group's header or one invoice of the group.
struct OverdueRow {
    QString key;        // "band:<n>" for a header, else the invoice id
    bool header = false;
    QString title;      // the group's title, or the child's name
    QString familyLine; // "<family> · <fee>"
    int days = 0;
    QString amountText; // still owed
    QColor colour;      // the band's
    bool operator==(const OverdueRow &) const = default;
};

// The headers and invoices in the order they show.
QList<OverdueRow> overdueRows(const QList<billing::FeeAssignmentWithDetails> &lines, const QDateTime &now);

class OverdueViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY listChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY listChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY listChanged)
    Q_PROPERTY(QColor alertColour READ alertColour CONSTANT)
    Q_PROPERTY(QColor clearColour READ clearColour CONSTANT)

public:
    using ViewModel::ViewModel;

    AsyncState *state() { return &m_state; }
    QAbstractItemModel *rows() { return &m_rows; }
    int count() const { return int(m_lines.size()); }
    QString totalText() const;
    QString countText() const;
    QColor alertColour() const;
    QColor clearColour() const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE QString detailLocation(const QString &id) const;
    Q_INVOKABLE QVariantMap recordFor(const QString &id) const;

signals:
    void listChanged();

protected:
    void attached() override;

private:
    QList<billing::FeeAssignmentWithDetails> m_lines;
    AsyncState m_state;
    RecordListModel<OverdueRow> m_rows{{{"key", &OverdueRow::key},
                                        {"header", &OverdueRow::header},
                                        {"title", &OverdueRow::title},
                                        {"familyLine", &OverdueRow::familyLine},
                                        {"days", &OverdueRow::days},
                                        {"amountText", &OverdueRow::amountText},
                                        {"colour", &OverdueRow::colour}},
                                       &OverdueRow::key};
};

} // namespace kestrin
