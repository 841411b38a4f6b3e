#pragma once

// The main shell's logic: which destinations the user sees (by role and the
// school's modules), which one is selected, the navigation layout for a
// window width, the sync banner, and the reload of every provider marked for
// it (core/sync/reconnect_refresh.h) when the machine comes back online.

#include "core/router/router.h"
#include "core/sync/outbox_service.h"
#include "data/models/kestrin_role.h"
#include "features/school/school_modules.h"
#include "shell_branches.h"
#include "state/provider.h"
#include "viewmodel/view_model.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QQmlEngine>

#include <optional>

namespace kestrin {

struct ShellDestination {
    MainShellBranch branch = MainShellBranch::Home;
    QString label;
    QString icon;         // Material icon name, plain
    QString selectedIcon; // Material icon name, selected

    // The branch's name ("home", "classes", …): the destination's id and role.
    QString branchName() const { return shellBranchName(branch); }
};

// The destinations as QML reads them: roles branch, label, iconName, selectedIconName.
class ShellDestinationModel : public RecordListModel<ShellDestination> {
public:
    explicit ShellDestinationModel(QObject *parent = nullptr);
};

// The destinations in the branches' order, each present when the user and
// modules allow it.
QList<ShellDestination> shellDestinations(std::optional<KestrinRole> role, const SchoolModules &modules);
// The position of `currentBranch` among the destinations, else 0 (Home), clamped.
int selectedDestination(const QList<ShellDestination> &destinations,
                        std::optional<MainShellBranch> currentBranch);

enum class ShellLayout { BottomBar, Rail, ExtendedRail };
ShellLayout shellLayoutFor(qreal width);

// What the sync banner shows for a pending count and the connectivity, and
// for changes the backend refused for good (`failedCount`, with the
// backend's reason of the latest; 0 when none is to be shown).
struct SyncBannerState {
    bool visible = false;
    bool offline = false;
    bool busy = false;     // changes are waiting: the turning ring
    QString message;
    QString trailing;  // empty: none
    QString notice;    // the refused changes, under the message; empty: none
    bool tappable = false; // a tap drains
    bool dismissable = false; // a tap hides the notice (only the notice shows)
    bool operator==(const SyncBannerState &) const = default;
};
// The texts are in the language of the installed translator.
// `awaitingOwnerCount`: changes queued by another user, waiting for them to
// sign in; `unreadableCount`: queued changes a damaged local store did not
// yield (-1: an unknown number); `keptCount`: those it did yield, queued again.
SyncBannerState syncBannerState(int pendingCount, bool online, int failedCount = 0,
                                const QString &failedReason = {}, int awaitingOwnerCount = 0,
                                int unreadableCount = 0, int keptCount = 0);

// The sync banner: changes waiting to reach the backend, being offline, and
// changes the backend refused. The shell shows one above its branches; the
// root view shows one above pages pushed over the shell (a class's daily
// log, a child's profile…), so that every signed-in screen shows it.
class SyncBannerViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString trailing READ trailing NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // A user with a school role is signed in (the banner speaks only to them).
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)

public:
    using ViewModel::ViewModel;

    bool visible() const { return m_banner.visible; }
    bool offline() const { return m_banner.offline; }
    QString message() const { return m_banner.message; }
    QString trailing() const { return m_banner.trailing; }
    QString notice() const { return m_banner.notice; }
    bool busy() const { return m_banner.busy; }
    bool signedIn() const { return m_signedIn; }
    const SyncBannerState &state() const { return m_banner; }

    // A tap: starts a drain when the banner offers one; when it shows only
    // refused changes, hides them until another is refused.
    Q_INVOKABLE void tap();

signals:
    void changed();
    void signedInChanged();

protected:
    void attached() override;
    void retranslate() override { rebuild(); }

private:
    void rebuild();

    SyncBannerState m_banner;
    bool m_signedIn = false;
    int m_pending = 0;
    int m_awaitingOwner = 0;
    int m_unreadable = 0;           // queued changes a damaged store did not yield (-1: unknown)
    int m_salvaged = 0;             // queued changes a damaged store yielded
    bool m_unreadableSeenOff = false;
    DeadLetters m_deadLetters;
    qint64 m_dismissedDeadLetter = 0; // the newest refused change the user has seen off
    bool m_online = true;
};

class MainShellViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *navigationShell READ navigationShell WRITE setNavigationShell NOTIFY navigationChanged)
    Q_PROPERTY(QAbstractItemModel *destinations READ destinationModel CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(bool bannerVisible READ bannerVisible NOTIFY bannerChanged)
    Q_PROPERTY(bool bannerOffline READ bannerOffline NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerMessage READ bannerMessage NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerTrailing READ bannerTrailing NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerNotice READ bannerNotice NOTIFY bannerChanged)
    Q_PROPERTY(bool bannerBusy READ bannerBusy NOTIFY bannerChanged)

public:
    explicit MainShellViewModel(QObject *parent = nullptr);

    QObject *navigationShell() const { return m_shell; }
    void setNavigationShell(QObject *shell);
    const QList<ShellDestination> &destinations() const { return m_destinations.records(); }
    QAbstractItemModel *destinationModel() { return &m_destinations; }
    int selectedIndex() const;
    bool bannerVisible() const { return m_banner.visible(); }
    bool bannerOffline() const { return m_banner.offline(); }
    QString bannerMessage() const { return m_banner.message(); }
    QString bannerTrailing() const { return m_banner.trailing(); }
    QString bannerNotice() const { return m_banner.notice(); }
    bool bannerBusy() const { return m_banner.busy(); }
    int reconnectPasses() const { return m_reconnectPasses; }

    // "bar", "rail" or "extendedRail" for a window width in points.
    Q_INVOKABLE QString layoutFor(qreal width) const;
    // A tap on the destination at `index`: its branch; the branch shown now
    // returns to its first location.
    Q_INVOKABLE void select(int index);
    // The keys reached the destination at `index`, or the pointer rested on
    // it a moment: the screen it shows first, when its branch was never
    // shown, is compiled in the background, so that choosing it does not
    // wait for that.
    Q_INVOKABLE void prepare(int index);
    // The pointer came onto the destination at `index` (`on`) or left it; one
    // that stays kRestMs is prepared, one passed over on the way elsewhere is not.
    Q_INVOKABLE void pointerOn(int index, bool on);
    static constexpr int kRestMs = 150;
    // A tap on the banner: starts a drain when the banner offers one; when it
    // shows only refused changes, hides them until another is refused.
    Q_INVOKABLE void tapBanner();

signals:
    void navigationChanged();
    void selectionChanged();
    void bannerChanged();

protected:
    void attached() override;
    // Texts follow a change of language.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildDestinations();

    QPointer<ShellNavigation> m_shell;
    ShellDestinationModel m_destinations;
    SyncBannerViewModel m_banner;
    std::optional<KestrinRole> m_role;
    SchoolModules m_modules = SchoolModules::defaults();
    int m_reconnectPasses = 0;
    // The destination the pointer is on, prepared once it has rested there.
    QTimer m_rest;
    int m_pointerOn = -1;
};

} // namespace kestrin
