/*
 * Drives the main shell: which destinations are shown, which one is selected, which layout fits
 * the width and what the sync banner says. Free functions work these out from plain values, and
 * the two view models feed them with what the followed providers deliver. MainShellViewModel keeps
 * the role and the modules, rebuilds the list when either arrives, and owns the banner's view
 * model. An index from the view counts the visible destinations, not the branches, so it is turned
 * into a branch name before it reaches the navigation.
 */
#include "main_shell.h"

#include "core/backend/read_patience.h"

#include "core/db/history_pruner.h"
#include "core/router/screen_components.h"
#include "core/sync/connectivity_providers.h"
#include "core/sync/outbox_service.h"
#include "core/sync/reconnect_refresh.h"
#include "core/sync/sync_worker.h"
#include "data/models/kestrin_role.h"
#include "features/auth/auth_providers.h"
#include "features/school/school_modules.h"

#include <QCoreApplication>
#include <QEvent>

namespace kestrin {

QList<ShellDestination> shellDestinations(std::optional<KestrinRole> role, const SchoolModules &modules) {
    // Without a role this is false, so Families and Admin are left out and the classes entry reads
    // "My Class".
    const bool admin = role && (*role == KestrinRole::Admin || *role == KestrinRole::Headmaster ||
                                *role == KestrinRole::SuperAdmin);
    QList<ShellDestination> out;
    const auto add = [&out](MainShellBranch branch, const QString &label, const char *icon, const char *selected) {
        out.append({branch, label, QString::fromLatin1(icon), QString::fromLatin1(selected)});
    };
    // A branch that is left out leaves no gap, so the same destination can have a different index
    // for another role or school.
    for (MainShellBranch branch : shellBranches()) {
        switch (branch) {
        case MainShellBranch::Home:
            add(branch, QCoreApplication::translate("MainShell", "Home"), "home", "home");
            break;
        case MainShellBranch::Classes:
            add(branch,
                admin ? QCoreApplication::translate("MainShell", "Classes")
                      : QCoreApplication::translate("MainShell", "My Class"),
                "class", "class");
            break;
        case MainShellBranch::Calendar:
            add(branch, QCoreApplication::translate("MainShell", "Calendar"), "calendar_today", "calendar_month");
            break;
        case MainShellBranch::Families:
            if (admin)
                add(branch, QCoreApplication::translate("MainShell", "Families"), "groups", "groups");
            break;
        case MainShellBranch::Notices:
            add(branch, QCoreApplication::translate("MainShell", "Notices"), "campaign", "campaign");
            break;
        case MainShellBranch::Chat:
            if (modules.messages)
                add(branch, QCoreApplication::translate("MainShell", "Chat"), "chat_bubble_outline", "chat_bubble");
            break;
        case MainShellBranch::Photos:
            if (modules.photos)
                add(branch, QCoreApplication::translate("MainShell", "Photos"), "photo_library", "photo_library");
            break;
        case MainShellBranch::Admin:
            if (admin)
                add(branch, QCoreApplication::translate("MainShell", "Admin"), "admin_panel_settings",
                    "admin_panel_settings");
            break;
        case MainShellBranch::Profile:
            add(branch, QCoreApplication::translate("MainShell", "Profile"), "person_outline", "person");
            break;
        }
    }
    return out;
}

// Gives 0 when there is no current branch or when its destination is not in the list, so the first
// entry is marked then.
int selectedDestination(const QList<ShellDestination> &destinations, std::optional<MainShellBranch> currentBranch) {
    int index = 0;
    for (int i = 0; currentBranch && i < destinations.size(); ++i) {
        if (destinations[i].branch == *currentBranch) {
            index = i;
            break;
        }
    }
    // For an empty list the upper bound is max(0, -1) = 0; std::clamp needs its bounds in order,
    // and -1 would break that.
    return std::clamp(index, 0, std::max(0, int(destinations.size()) - 1));
}

ShellLayout shellLayoutFor(qreal width) {
    // Tested from the widest down, with each limit included: 1180 gives the extended rail, 1179
    // and 900 the rail, 899 the bottom bar.
    if (width >= 1180)
        return ShellLayout::ExtendedRail;
    if (width >= 900)
        return ShellLayout::Rail;
    return ShellLayout::BottomBar;
}

// Collects the notices first and then picks the main line: being offline or having changes pending
// comes before any notice. Online with 3 pending and 1 refused, the message is the pending line,
// the refusal stands in `notice`, and a tap retries.
SyncBannerState syncBannerState(int pendingCount, bool online, int failedCount, const QString &failedReason,
                                int awaitingOwnerCount, int unreadableCount, int keptCount) {
    SyncBannerState s;
    // Notices the user can see off (refused changes, changes lost with a
    // damaged store), then those that last while their cause does.
    QStringList seenOff;
    if (failedCount > 0)
        seenOff << (failedReason.trimmed().isEmpty()
                        ? QCoreApplication::translate("MainShell", "%n change(s) could not be saved", nullptr, failedCount)
                        : QCoreApplication::translate("MainShell", "%n change(s) could not be saved: %1", nullptr,
                                                      failedCount)
                              .arg(failedReason.trimmed()));
    // A negative unreadableCount means that changes were lost but not how many. With 2 unreadable
    // and 5 kept the text names both numbers; with -1 and 5 it names the 5 and says that others
    // could not be read. keptCount has no effect while unreadableCount is 0.
    if (unreadableCount != 0 && keptCount > 0) {
        // What the damaged store gave back, and what it did not.
        seenOff << (unreadableCount > 0
                        ? QCoreApplication::translate("MainShell",
                                                      "%n queued change(s) kept from the damaged local store, %1 lost",
                                                      nullptr, keptCount)
                              .arg(unreadableCount)
                        : QCoreApplication::translate(
                              "MainShell", "%n queued change(s) kept from the damaged local store; others could not be read",
                              nullptr, keptCount));
    } else if (unreadableCount > 0) {
        seenOff << QCoreApplication::translate("MainShell",
                                               "%n queued change(s) could not be read from the damaged local store",
                                               nullptr, unreadableCount);
    } else if (unreadableCount < 0) {
        seenOff << QCoreApplication::translate("MainShell",
                                               "Changes still queued in the damaged local store could not be read");
    }
    // The full list is kept apart from seenOff, because only the notices in seenOff make the
    // banner dismissable; the one about another person's changes lasts until its count drops to 0.
    QStringList notices = seenOff;
    if (awaitingOwnerCount > 0)
        notices << QCoreApplication::translate("MainShell", "%n change(s) wait for the person who made them to sign in",
                                               nullptr, awaitingOwnerCount);
    s.notice = notices.join(QLatin1Char('\n'));
    // With nothing to sync there is no main line, so the first notice moves up to be the message.
    // The rest are joined again, or that first one would be shown twice. With 1 refused and 2
    // awaiting their owner, the message is the refusal, the notice is the waiting line, and a tap
    // dismisses.
    if (online && pendingCount <= 0) {
        if (notices.isEmpty())
            return s;
        s.visible = true;
        s.message = notices.takeFirst();
        s.notice = notices.join(QLatin1Char('\n'));
        if (!seenOff.isEmpty()) {
            s.trailing = QCoreApplication::translate("MainShell", "Tap to dismiss");
            s.dismissable = true;
        }
        return s;
    }
    s.visible = true;
    s.offline = !online;
    // Only the online case offers a retry. While offline the banner shows the state and the
    // notices but is not made tappable.
    if (online) {
        s.busy = true;
        s.message = QCoreApplication::translate("MainShell", "%n change(s) pending sync", nullptr, pendingCount);
        s.trailing = QCoreApplication::translate("MainShell", "Tap to retry");
        s.tappable = true;
    } else if (pendingCount <= 0) {
        s.message = QCoreApplication::translate("MainShell", "You're offline — showing cached content");
    } else {
        s.message =
            QCoreApplication::translate("MainShell", "You're offline — %n change(s) queued", nullptr, pendingCount);
    }
    return s;
}

ShellDestinationModel::ShellDestinationModel(QObject *parent)
    : RecordListModel<ShellDestination>(
          {
              {"branch", [](const ShellDestination &d) { return QVariant(d.branchName()); }},
              {"label", &ShellDestination::label},
              {"iconName", &ShellDestination::icon},
              {"selectedIconName", &ShellDestination::selectedIcon},
          },
          [](const ShellDestination &d) { return d.branchName(); }, parent) {}

MainShellViewModel::MainShellViewModel(QObject *parent) : ViewModel(parent) {
    // Watches the application object itself, which Qt tells of a language change when a translator
    // is installed or removed.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    // One timer serves all destinations: it fires once, after the pointer has stayed on the same
    // one for kRestMs, and prepares whatever m_pointerOn names then.
    m_rest.setSingleShot(true);
    m_rest.setInterval(kRestMs);
    connect(&m_rest, &QTimer::timeout, this, [this] { prepare(m_pointerOn); });
}

bool MainShellViewModel::eventFilter(QObject *watched, QEvent *event) {
    // A filter on the application sees the events of other objects too, hence the check of
    // `watched`. The labels are translated when the list is built, so a new language needs a new
    // list. The event is not swallowed.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance()) {
        rebuildDestinations();
    }
    return QObject::eventFilter(watched, event);
}

void MainShellViewModel::attached() {
    // Made with the first shell and kept: its first drain starts now.
    keepAlive(syncWorkerProvider);
    // Old cached history is pruned in the background while the shell lives.
    keepAlive(historyPrunerProvider);
    // Only ticks from now on: one pass of reloads each, of every marked
    // provider and of every read kept on the cache's copy or on an error.
    onChange(connectivityRefreshProvider, [this](const AsyncValue<int> &next) {
        // Loading and error states of the provider are not ticks and count no pass.
        if (next.isData()) {
            ++m_reconnectPasses;
            invalidateWhenBackendAnswers(*container());
        }
    });
    // The backend answers again after it was slow, silent or away: the
    // screens read again, and every read still on the cache's copy or on the
    // error of that time with them.
    connect(&ReadPatience::instance(), &ReadPatience::lateAnswers, this, [this] {
        // The signal comes from an instance shared by the whole program, not from the container,
        // so the container is checked before use.
        if (ProviderContainer *c = container()) {
            ++m_reconnectPasses;
            invalidateWhenBackendAnswers(*c);
        }
    });
    // The held user's role, also while the notifier reloads.
    follow(authNotifierProvider, [this](const AsyncValue<MaybeUser> &auth) {
        const MaybeUser *held = auth.valueOrNull();
        // No value yet, a value without a user and a user without a role all end as no role.
        m_role = held && held->has_value() ? (*held)->role() : std::nullopt;
        rebuildDestinations();
    });
    follow(schoolModulesProvider, [this](const AsyncValue<SchoolModules> &next) {
        // Until the school's modules arrive the defaults hold, so Chat is hidden and Photos is
        // shown at first.
        m_modules = next.valueOr(SchoolModules::defaults());
        rebuildDestinations();
    });
    // The banner's own view model, on the same container.
    connect(&m_banner, &SyncBannerViewModel::changed, this, &MainShellViewModel::bannerChanged);
    // Attached after the connection is made, so that a change the banner reports while attaching
    // is passed on as well.
    m_banner.attachTo(*container());
}

void MainShellViewModel::setNavigationShell(QObject *shell) {
    // Null or an object of another type gives a null `nav`, which clears the shell.
    auto *nav = qobject_cast<ShellNavigation *>(shell);
    if (nav == m_shell)
        return;
    // Otherwise the former shell would go on reporting its index changes here.
    if (m_shell)
        disconnect(m_shell, nullptr, this, nullptr);
    m_shell = nav;
    if (m_shell)
        connect(m_shell, &ShellNavigation::currentIndexChanged, this, &MainShellViewModel::selectionChanged);
    emit navigationChanged();
    emit selectionChanged();
}

void MainShellViewModel::rebuildDestinations() {
    m_destinations.setRecords(shellDestinations(m_role, m_modules));
    // The selected index can shift although the branch stays the same, because entries before it
    // may have come or gone.
    emit selectionChanged();
}

int MainShellViewModel::selectedIndex() const {
    // Without a navigation shell Home is taken as the current branch.
    return selectedDestination(m_destinations.records(),
                               m_shell ? shellBranchNamed(m_shell->currentBranch()) : std::optional(MainShellBranch::Home));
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
    if (!m_shell || index < 0 || index >= m_destinations.rowCount())
        return;
    const QString branch = shellBranchName(m_destinations.at(index).branch);
    // The flag tells the navigation that the chosen branch is the one already shown.
    m_shell->goBranch(branch, branch == m_shell->currentBranch());
}

// Gets the first screen of a branch ready before it is opened. Does nothing for an index outside
// the list, such as the -1 that stands for no destination, or for a branch that is already built.
void MainShellViewModel::prepare(int index) {
    if (!m_shell || index < 0 || index >= m_destinations.rowCount())
        return;
    const int branch = m_shell->branchIndex(shellBranchName(m_destinations.at(index).branch));
    if (branch < 0 || m_shell->isBranchBuilt(branch))
        return;
    // There is no engine when this object was not made by QML; then there is nothing to prepare
    // for.
    QQmlEngine *engine = qmlEngine(this);
    const std::optional<Page> page = m_shell->firstPage(branch);
    if (!engine || !page)
        return;
    const int componentsType = qmlTypeId("Kestrin.App", 1, 0, "ScreenComponents");
    if (auto *components = engine->singletonInstance<ScreenComponents *>(componentsType))
        components->prepareScreen(page->module, page->type);
}

void MainShellViewModel::pointerOn(int index, bool on) {
    if (on) {
        m_pointerOn = index;
        // Starting a running timer begins its wait anew, so sweeping over several destinations
        // prepares none but the last one rested on.
        m_rest.start();
    } else if (index == m_pointerOn) {
        m_pointerOn = -1;
        m_rest.stop();
    }
}

void MainShellViewModel::tapBanner() { m_banner.tap(); }

// --- SyncBannerViewModel -----------------------------------------------------

void SyncBannerViewModel::attached() {
    // A user without a role counts as not signed in. This has its own signal and does not go
    // through rebuild, as the banner's text does not depend on it.
    follow(authNotifierProvider, [this](const AsyncValue<MaybeUser> &auth) {
        const MaybeUser *held = auth.valueOrNull();
        const bool signedIn = held && held->has_value() && (*held)->role().has_value();
        if (signedIn == m_signedIn)
            return;
        m_signedIn = signedIn;
        emit signedInChanged();
    });
    follow(outboxPendingCountProvider, [this](const AsyncValue<int> &next) {
        m_pending = next.valueOr(0);
        rebuild();
    });
    follow(unreadableQueuedChangesProvider, [this](const AsyncValue<int> &next) {
        m_unreadable = next.valueOr(0);
        rebuild();
    });
    follow(salvagedQueuedChangesProvider, [this](const AsyncValue<int> &next) {
        m_salvaged = next.valueOr(0);
        rebuild();
    });
    follow(outboxAwaitingOwnerCountProvider, [this](const AsyncValue<int> &next) {
        m_awaitingOwner = next.valueOr(0);
        rebuild();
    });
    follow(outboxDeadLettersProvider, [this](const AsyncValue<DeadLetters> &next) {
        m_deadLetters = next.valueOr(DeadLetters{});
        rebuild();
    });
    follow(connectivityOnlineProvider, [this](const AsyncValue<bool> &next) {
        // Taken as online until the state is known, so that no offline banner flashes up at the
        // start.
        m_online = next.valueOr(true);
        rebuild();
    });
}

void SyncBannerViewModel::rebuild() {
    // A refusal shows again only when a newer one arrives: after a dismissal at id 7, id 7 passes
    // a count of 0, while id 8 passes the whole count once more.
    const bool unseen = m_deadLetters.latestId > m_dismissedDeadLetter;
    // Passing 0 for the unreadable count silences the notice of kept changes as well, since
    // syncBannerState looks at the kept count only beside a non-zero unreadable one.
    SyncBannerState next = syncBannerState(m_pending, m_online, unseen ? m_deadLetters.count : 0,
                                           m_deadLetters.latestReason, m_awaitingOwner,
                                           m_unreadableSeenOff ? 0 : m_unreadable, m_salvaged);
    // The banner repaints only when what it shows changes (the count is read
    // a few times a second at most while a drain runs).
    if (next == m_banner)
        return;
    m_banner = std::move(next);
    emit changed();
}

void SyncBannerViewModel::tap() {
    // Comes before the retry. One tap sees off refusals and damaged-store notices together,
    // although just one of them is the message line.
    if (m_banner.dismissable) {
        m_dismissedDeadLetter = m_deadLetters.latestId;
        // With nothing unreadable at the time this stays false, so a loss reported later is still
        // shown.
        m_unreadableSeenOff = m_unreadable != 0;
        rebuild();
        return;
    }
    if (!container() || !m_banner.tappable)
        return;
    const std::shared_ptr<SyncWorker> worker = container()->read(syncWorkerProvider);
    // Not waited for: the outcome comes back through the followed counts, which rebuild the
    // banner.
    if (worker)
        fireAndForget(worker->drain());
}

} // namespace kestrin

#include "moc_main_shell.cpp"
