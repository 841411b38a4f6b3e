/*
 * Feeds the billing hub from three providers: the signed-in user gives the rights, the summary the
 * totals, and the overdue list the badge. attached() sets up the subscriptions; each stores its
 * result in members and emits the signal of its group, upon which QML reads the getters again.
 * refresh() just invalidates providers, and the new figures come back through those same
 * subscriptions.
 */
#include "billing_hub_view_model.h"

#include "billing_decisions.h"
#include "billing_providers.h"
#include "features/auth/auth_providers.h"

namespace kestrin {

using namespace billing;

void BillingHubViewModel::attached() {
    follow(authNotifierProvider, [this](const AsyncValue<MaybeUser> &state) {
        const MaybeUser *user = state.valueOrNull();
        // Two things can be missing: a loaded state, and a user within it. Both lead to no role
        // and so to no rights.
        const BillingRights rights = billingRightsOf(user && *user ? (*user)->role() : std::nullopt);
        if (rights.mayManage == m_mayManage && rights.isSuperAdmin == m_isSuperAdmin)
            return;
        m_mayManage = rights.mayManage;
        m_isSuperAdmin = rights.isSuperAdmin;
        emit roleChanged();
    });
    // Opened again: the figures held (Home keeps the summary) are read again,
    // as the lists are; they stay on show until the new ones arrive.
    invalidateAll(*container(), billingHubRefreshSet());
    bindAsync(billingSummaryProvider, &m_summaryState, [this](const BillingSummary &s) {
        m_outstanding = formatCurrency(s.totalOutstanding);
        m_overdueAmount = formatCurrency(s.overdueAmount);
        m_overdueCount = s.overdueCount;
        emit summaryChanged();
    });
    follow(overdueAssignmentsProvider, [this](const AsyncValue<QList<FeeAssignmentWithDetails>> &state) {
        const auto *lines = state.valueOrNull();
        // A list without a value and an empty list both come to 0, which shows no badge.
        const int next = badgeCount(lines ? std::optional<int>(int(lines->size())) : std::nullopt).value_or(0);
        if (next == m_badge)
            return;
        m_badge = next;
        emit badgeChanged();
    });
}

QString BillingHubViewModel::overdueAccountsText() const { return accountsText(m_overdueCount); }

// The sections are worked out from the stored rights on each read, so roleChanged is their one
// notification.
bool BillingHubViewModel::showsActions() const { return hubSections({m_mayManage, m_isSuperAdmin}).actions; }
bool BillingHubViewModel::showsOverdueTile() const { return hubSections({m_mayManage, m_isSuperAdmin}).overdueTile; }
bool BillingHubViewModel::showsFeeStructure() const {
    return hubSections({m_mayManage, m_isSuperAdmin}).feeStructure;
}

QColor BillingHubViewModel::outstandingAccent() const { return colours::kBlue; }
QColor BillingHubViewModel::overdueAccent() const { return colours::kRed; }
QColor BillingHubViewModel::generateAccent() const { return colours::kMint; }
QColor BillingHubViewModel::invoicesAccent() const { return colours::kGreen; }
QColor BillingHubViewModel::templatesAccent() const { return colours::kPeach; }

void BillingHubViewModel::refresh() {
    // QML may call this while no container is there; then nothing happens.
    if (container())
        invalidateAll(*container(), billingHubRefreshSet());
}

} // namespace kestrin

#include "moc_billing_hub_view_model.cpp"
