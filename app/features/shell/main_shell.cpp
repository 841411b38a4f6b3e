#include "main_shell.h"

#include "core/sync/connectivity_providers.h"
#include "core/sync/outbox_service.h"
#include "core/sync/sync_worker.h"
#include "data/models/kestrin_role.h"
#include "features/admin/admin_providers.h"
#include "features/announcements/announcement_providers.h"
#include "features/auth/auth_providers.h"
#include "features/classes/class_providers.h"
#include "features/daily_log/class_daily_log_providers.h"
#include "features/dashboard/dashboard_providers.h"
#include "features/families/family_providers.h"
#include "features/incidents/incident_providers.h"
#include "features/messages/message_providers.h"
#include "features/shell/kestrin_staff_app.h"

#include <QCoreApplication>

namespace kestrin {

QList<ShellDestination> shellDestinations(std::optional<KestrinRole> role, const SchoolModules &modules) {
    const bool admin = role && (*role == KestrinRole::Admin || *role == KestrinRole::Headmaster ||
                                *role == KestrinRole::SuperAdmin);
    QList<ShellDestination> out;
    out.append({0, QCoreApplication::translate("MainShell", "Home"), QStringLiteral("home"), QStringLiteral("home")});
    out.append({1, admin ? QCoreApplication::translate("MainShell", "Classes") : QCoreApplication::translate("MainShell", "My Class"),
                QStringLiteral("class"), QStringLiteral("class")});
    out.append({2, QCoreApplication::translate("MainShell", "Calendar"), QStringLiteral("calendar_today"),
                QStringLiteral("calendar_month")});
    if (admin)
        out.append({3, QStringLiteral("Families"), QStringLiteral("groups"), QStringLiteral("groups")});
    out.append({4, QCoreApplication::translate("MainShell", "Notices"), QStringLiteral("campaign"), QStringLiteral("campaign")});
    if (modules.messages)
        out.append({5, QStringLiteral("Chat"), QStringLiteral("chat_bubble_outline"), QStringLiteral("chat_bubble")});
    if (modules.photos)
        out.append({6, QCoreApplication::translate("MainShell", "Photos"), QStringLiteral("photo_library"),
                    QStringLiteral("photo_library")});
    if (admin)
        out.append({7, QStringLiteral("Admin"), QStringLiteral("admin_panel_settings"),
                    QStringLiteral("admin_panel_settings")});
    out.append({8, QCoreApplication::translate("MainShell", "Profile"), QStringLiteral("person_outline"),
                QStringLiteral("person")});
    return out;
}

int selectedDestination(const QList<ShellDestination> &destinations, int currentBranch) {
    int index = 0;
    for (int i = 0; i < destinations.size(); ++i) {
        if (destinations[i].branch == currentBranch) {
            index = i;
            break;
        }
    }
    return std::clamp(index, 0, std::max(0, int(destinations.size()) - 1));
}

ShellLayout shellLayoutFor(qreal width) {
    if (width >= 1180)
        return ShellLayout::ExtendedRail;
    if (width >= 900)
        return ShellLayout::Rail;
    return ShellLayout::BottomBar;
}

SyncBannerState syncBannerState(int pendingCount, bool online) {
    SyncBannerState s;
    if (online && pendingCount <= 0)
        return s;
    s.visible = true;
    s.offline = !online;
    const KestrinStaffApp *app = KestrinStaffApp::instance();
    const auto word = [&](int n) {
        const QString one = QCoreApplication::translate("MainShell", "change");
        const QString other = QCoreApplication::translate("MainShell", "changes");
        return app ? app->localizations().plural(n, one, other) : (n == 1 ? one : other);
    };
    if (online) {
        s.message = pendingCount == 1 ? QCoreApplication::translate("MainShell", "1 change pending sync")
                                      : QString::number(pendingCount) + QCoreApplication::translate("MainShell", " changes pending sync");
        s.trailing = QCoreApplication::translate("MainShell", "Tap to retry");
        s.tappable = true;
    } else if (pendingCount <= 0) {
        s.message = QCoreApplication::translate("MainShell", "You're offline — showing cached content");
    } else {
        s.message = QCoreApplication::translate("MainShell", "You're offline — ") + QString::number(pendingCount) +
                    QLatin1Char(' ') + word(pendingCount) + QCoreApplication::translate("MainShell", " queued");
    }
    return s;
}

void invalidateOnReconnect(ProviderContainer &c) {
    c.invalidate(schoolClassesProvider);
    c.invalidate(schoolChildrenProvider);
    c.invalidate(classChildrenProvider);
    c.invalidate(classDailyLogNotifierProvider);
    c.invalidate(announcementsNotifierProvider);
    c.invalidate(incidentsNotifierProvider);
    c.invalidate(adminIncidentsListProvider);
    c.invalidate(childIncidentsListProvider);
    c.invalidate(messageThreadsProvider);
    c.invalidate(familiesProvider);
    c.invalidate(dashboardAttendanceProvider);
    c.invalidate(dashboardIncidentCountProvider);
    c.invalidate(dashboardUnreadProvider);
    c.invalidate(dashboardChildrenCountProvider);
    c.invalidate(schoolModulesProvider);
    c.invalidate(schoolHolidaysProvider);
}

MainShellViewModel::MainShellViewModel(QObject *parent) : QObject(parent) {
    if (KestrinStaffApp *app = KestrinStaffApp::instance())
        setContainer(&app->container());
}

void MainShellViewModel::setContainer(ProviderContainer *container) {
    m_subs.clear();
    m_container = container;
    if (m_container)
        attach();
}

void MainShellViewModel::attach() {
    ProviderContainer &c = *m_container;
    // Made with the first shell and kept: its first drain starts now.
    m_subs.push_back(c.listen(syncWorkerProvider, [](const std::shared_ptr<SyncWorker> *, const std::shared_ptr<SyncWorker> &) {}));
    // Only ticks from now on: one pass of reloads each.
    m_subs.push_back(c.listen(connectivityRefreshProvider, [this](const AsyncValue<int> *, const AsyncValue<int> &next) {
        if (next.isData() && m_container) {
            ++m_reconnectPasses;
            invalidateOnReconnect(*m_container);
        }
    }));
    // Listeners take the value they are given: a provider may be mid-build.
    auto roleOf = [](const AsyncValue<MaybeUser> &auth) -> std::optional<KestrinRole> {
        const MaybeUser *held = auth.valueOrNull();
        return held && held->has_value() ? (*held)->role() : std::nullopt;
    };
    m_subs.push_back(c.listen(authNotifierProvider, [this, roleOf](const AsyncValue<MaybeUser> *, const AsyncValue<MaybeUser> &next) {
        m_role = roleOf(next);
        rebuildDestinations();
    }));
    m_subs.push_back(c.listen(schoolModulesProvider, [this](const AsyncValue<SchoolModules> *, const AsyncValue<SchoolModules> &next) {
        m_modules = next.valueOr(SchoolModules::defaults());
        rebuildDestinations();
    }));
    m_subs.push_back(c.listen(outboxPendingCountProvider, [this](const AsyncValue<int> *, const AsyncValue<int> &next) {
        m_pending = next.valueOr(0);
        rebuildBanner();
    }));
    m_subs.push_back(c.listen(connectivityOnlineProvider, [this](const AsyncValue<bool> *, const AsyncValue<bool> &next) {
        m_online = next.valueOr(true);
        rebuildBanner();
    }));
    m_role = roleOf(c.read(authNotifierProvider));
    m_modules = c.read(schoolModulesProvider).valueOr(SchoolModules::defaults());
    m_pending = c.read(outboxPendingCountProvider).valueOr(0);
    m_online = c.read(connectivityOnlineProvider).valueOr(true);
    rebuildDestinations();
    rebuildBanner();
}

void MainShellViewModel::setNavigationShell(QObject *shell) {
    auto *nav = qobject_cast<ShellNavigation *>(shell);
    if (nav == m_shell)
        return;
    if (m_shell)
        disconnect(m_shell, nullptr, this, nullptr);
    m_shell = nav;
    if (m_shell)
        connect(m_shell, &ShellNavigation::currentIndexChanged, this, &MainShellViewModel::selectionChanged);
    emit navigationChanged();
    emit selectionChanged();
}

void MainShellViewModel::rebuildDestinations() {
    m_destinations = shellDestinations(m_role, m_modules);
    emit destinationsChanged();
    emit selectionChanged();
}

void MainShellViewModel::rebuildBanner() {
    m_banner = syncBannerState(m_pending, m_online);
    emit bannerChanged();
}

QVariantList MainShellViewModel::destinationList() const {
    QVariantList out;
    for (const ShellDestination &d : m_destinations)
        out.append(QVariantMap{{QStringLiteral("branch"), d.branch},
                               {QStringLiteral("label"), d.label},
                               {QStringLiteral("icon"), d.icon},
                               {QStringLiteral("selectedIcon"), d.selectedIcon}});
    return out;
}

int MainShellViewModel::selectedIndex() const {
    return selectedDestination(m_destinations, m_shell ? m_shell->currentIndex() : 0);
}

QString MainShellViewModel::layoutFor(qreal width) const {
    switch (shellLayoutFor(width)) {
    case ShellLayout::ExtendedRail:
        return QStringLiteral("extendedRail");
    case ShellLayout::Rail:
        return QStringLiteral("rail");
    case ShellLayout::BottomBar:
        break;
    }
    return QStringLiteral("bar");
}

void MainShellViewModel::select(int index) {
    if (!m_shell || index < 0 || index >= m_destinations.size())
        return;
    const int branch = m_destinations[index].branch;
    m_shell->goBranch(branch, branch == m_shell->currentIndex());
}

void MainShellViewModel::tapBanner() {
    if (!m_container || !m_banner.tappable)
        return;
    const std::shared_ptr<SyncWorker> worker = m_container->read(syncWorkerProvider);
    if (worker)
        fireAndForget(worker->drain());
}

} // namespace kestrin
