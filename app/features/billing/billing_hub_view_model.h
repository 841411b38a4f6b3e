/*
 * Declares the QML type behind the hub, with properties that QML can read but not set. They fall
 * into groups that share one signal each, for the summary, the badge and the role, so a new
 * summary updates its texts together. The accents and the state object are constant.
 */
#pragma once

// The billing hub: the school's outstanding and overdue totals, and what the
// user's role may open from here.

#include "viewmodel/async_state.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QQmlEngine>

namespace kestrin {

class BillingHubViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrin::AsyncState *summaryState READ summaryState CONSTANT)
    Q_PROPERTY(QString outstandingText READ outstandingText NOTIFY summaryChanged)
    Q_PROPERTY(QString overdueAmountText READ overdueAmountText NOTIFY summaryChanged)
    Q_PROPERTY(int overdueCount READ overdueCount NOTIFY summaryChanged)
    Q_PROPERTY(QString overdueAccountsText READ overdueAccountsText NOTIFY summaryChanged)
    // The length of the overdue list once loaded, 0 for no badge.
    Q_PROPERTY(int overdueBadge READ overdueBadge NOTIFY badgeChanged)
    Q_PROPERTY(bool showsActions READ showsActions NOTIFY roleChanged)
    Q_PROPERTY(bool showsOverdueTile READ showsOverdueTile NOTIFY roleChanged)
    Q_PROPERTY(bool showsFeeStructure READ showsFeeStructure NOTIFY roleChanged)
    Q_PROPERTY(QColor outstandingAccent READ outstandingAccent CONSTANT)
    Q_PROPERTY(QColor overdueAccent READ overdueAccent CONSTANT)
    Q_PROPERTY(QColor generateAccent READ generateAccent CONSTANT)
    Q_PROPERTY(QColor invoicesAccent READ invoicesAccent CONSTANT)
    Q_PROPERTY(QColor templatesAccent READ templatesAccent CONSTANT)

public:
    using ViewModel::ViewModel;

    // CONSTANT refers to the pointer: the object stays a member of this view model, and just its
    // contents change.
    AsyncState *summaryState() { return &m_summaryState; }
    QString outstandingText() const { return m_outstanding; }
    QString overdueAmountText() const { return m_overdueAmount; }
    int overdueCount() const { return m_overdueCount; }
    QString overdueAccountsText() const;
    int overdueBadge() const { return m_badge; }
    bool showsActions() const;
    bool showsOverdueTile() const;
    bool showsFeeStructure() const;
    QColor outstandingAccent() const;
    QColor overdueAccent() const;
    QColor generateAccent() const;
    QColor invoicesAccent() const;
    QColor templatesAccent() const;

    // Pull-to-refresh: the summary and the overdue list load again.
    Q_INVOKABLE void refresh();

signals:
    void summaryChanged();
    void badgeChanged();
    void roleChanged();

protected:
    // Starts the subscriptions; until they deliver, the getters return the initial values below.
    void attached() override;

private:
    AsyncState m_summaryState;
    // Already formatted as currency when stored, and empty until the first summary arrives.
    QString m_outstanding;
    QString m_overdueAmount;
    // Comes from the summary, while m_badge is the length of the overdue list. The two load
    // separately and can differ for a while.
    int m_overdueCount = 0;
    int m_badge = 0;
    // Both rights start as false, so restricted sections stay hidden until a role is known.
    bool m_mayManage = false;
    bool m_isSuperAdmin = false;
};

} // namespace kestrin
