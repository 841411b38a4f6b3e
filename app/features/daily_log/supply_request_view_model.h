/*
 * Holds the state that QML binds to for the list of open requests and the form for new ones.
 * Setters and invokables change plain members, and two record models are rebuilt from those as the
 * visible rows. The child id and the container may arrive in either order; the load begins once
 * both are there. Results of the backend work come back through signals, not return values.
 */
#pragma once

// The supply-request sheet of one child: its outstanding requests (marked
// fulfilled one by one) and the chips, fields and button that send new ones,
// one `supply_requests` row per chosen item, straight to the backend.

#include "supply_request_decisions.h"
#include "viewmodel/view_model.h"

#include <QAbstractItemModel>
#include <QQmlEngine>
#include <QSet>

namespace kestrin {

// Several properties share a notifier, so a change must emit the signal of each property it
// affects: switching a chip touches selectionChanged for the count and text, and submittingChanged
// for canSend.
class SupplyRequestViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString childId READ childId WRITE setChildId NOTIFY idsChanged)
    Q_PROPERTY(QString schoolId READ schoolId WRITE setSchoolId NOTIFY idsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY pendingChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingChanged)
    Q_PROPERTY(QAbstractItemModel *pending READ pending CONSTANT)
    Q_PROPERTY(QAbstractItemModel *items READ items CONSTANT)
    Q_PROPERTY(bool otherSelected READ otherSelected NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString sendText READ sendText NOTIFY selectionChanged)
    Q_PROPERTY(QString customItem READ customItem WRITE setCustomItem NOTIFY fieldsChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY fieldsChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY submittingChanged)

public:
    // An open request as finished display text. The subline holds an age, so rows go stale and are
    // rebuilt as the clock moves on.
    struct PendingRow {
        QString id;
        QString icon;
        QString name;
        QString notes;
        QString subline;
        // True from the click until the backend has answered.
        bool fulfilling = false;
        bool operator==(const PendingRow &) const = default;
    };
    struct ItemChip {
        // The stored value of the item, which the sheet hands back to toggleItem(); unlike the
        // label it does not change with the language.
        QString value;
        QString icon;
        QString label;
        bool selected = false;
        bool operator==(const ItemChip &) const = default;
    };

    explicit SupplyRequestViewModel(QObject *parent = nullptr);

    QString childId() const { return m_childId; }
    void setChildId(const QString &id);
    QString schoolId() const { return m_schoolId; }
    void setSchoolId(const QString &id);
    bool loading() const { return m_loading; }
    int pendingCount() const { return int(m_requests.size()); }
    QAbstractItemModel *pending() { return &m_pending; }
    QAbstractItemModel *items() { return &m_items; }
    bool otherSelected() const { return m_selected.contains(SupplyItem::Other); }
    int selectedCount() const { return int(m_selected.size()); }
    QString sendText() const { return supply::sendButtonText(selectedCount()); }
    QString customItem() const { return m_customItem; }
    void setCustomItem(const QString &t);
    QString notes() const { return m_notes; }
    void setNotes(const QString &t);
    bool submitting() const { return m_submitting; }
    // The ids and the text fields are not looked at here: one chosen item is enough.
    bool canSend() const { return !m_submitting && !m_selected.isEmpty(); }
    const QList<SupplyItem> &selection() const { return m_selected; }

    // Switches a chip on (at the end of the selection) or off, by stored value.
    Q_INVOKABLE void toggleItem(const QString &value);
    // Returns before the backend has answered; the outcome arrives as a message, and on success
    // the row disappears.
    Q_INVOKABLE void markFulfilled(const QString &requestId);
    Q_INVOKABLE void submit();

    // The three backend steps, for tests; the invokables run them.
    QCoro::Task<void> loadPending();
    QCoro::Task<void> markFulfilledNow(QString requestId);
    // Ends in sent() on success and in a message on failure; does nothing with an empty selection
    // or while a send is under way.
    QCoro::Task<void> submitNow();

signals:
    void idsChanged();
    void pendingChanged();
    void selectionChanged();
    void fieldsChanged();
    void submittingChanged();
    // The requests were sent: the sheet closes and shows `text`.
    void sent(const QString &text);

protected:
    void attached() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshPending();
    void refreshItems();
    // May be called repeatedly; calls before both child and container are known, or after the
    // first load, have no effect.
    void startLoad();

    QString m_childId;
    QString m_schoolId;
    // Starts true so that the sheet does not look empty before the load has run; a failed load
    // clears it too.
    bool m_loading = true;
    bool m_started = false;
    // The unfulfilled requests as loaded, and the source of m_pending.
    QList<SupplyRequest> m_requests;
    // A set, as updates of several requests can run at the same time.
    QSet<QString> m_fulfilling;
    // A list rather than a set: its order is the order of the rows sent.
    QList<SupplyItem> m_selected;
    QString m_customItem;
    QString m_notes;
    // Stays true after a successful send.
    bool m_submitting = false;
    // Both models are derived: change the members above and refresh, since the next refresh
    // replaces the records.
    RecordListModel<PendingRow> m_pending;
    RecordListModel<ItemChip> m_items;
};

} // namespace kestrin
