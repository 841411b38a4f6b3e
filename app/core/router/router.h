#pragma once

// The router: a route table of paths with parameters, nested routes and one
// stateful shell; a global redirect that runs before every navigation and
// again whenever the refresh signal fires; route-level redirects; go (replace
// the location), push (a location on top) and plain pages pushed over the
// current one without changing the location; and the standard error page for
// a location that matches no route.

#include "page_stack.h"
#include "route.h"
#include "router_state.h"

#include <QObject>
#include <QQmlEngine>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrin {

class Router;

// A listenable without state of its own: whoever holds it calls
// notifyListeners(), and every listener runs.
class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notifyListeners() { emit notified(); }
signals:
    void notified();
};

// The navigation state of the stateful shell, handed to the shell page as
// "navigationShell". Branches are known by name; each has its own page stack,
// built the first time the branch is shown and kept afterwards. Positions
// (currentIndex, branchStack) are for the view that lays the stacks out.
class ShellNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the router")
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString currentBranch READ currentBranch NOTIFY currentIndexChanged)
    Q_PROPERTY(int branchCount READ branchCount CONSTANT)

public:
    ShellNavigation(Router *router, QStringList branchNames, QObject *parent);

    int currentIndex() const { return m_currentIndex; }
    // The name of the branch shown now.
    QString currentBranch() const { return m_names.value(m_currentIndex); }
    int branchCount() const { return static_cast<int>(m_stacks.size()); }
    const QStringList &branchNames() const { return m_names; }
    // The position of a branch, or -1 when the shell has none of that name.
    Q_INVOKABLE int branchIndex(const QString &name) const { return m_names.indexOf(name); }
    // The page stack of a branch (empty until the branch was first shown).
    Q_INVOKABLE kestrin::PageStack *branchStack(int index) const;
    Q_INVOKABLE bool isBranchBuilt(int index) const;
    // Shows a branch: its kept stack, or its first location when it was never
    // shown or initialLocation is true. An unknown name does nothing.
    Q_INVOKABLE void goBranch(const QString &name, bool initialLocation = false);
    // The page a branch shows first (its module and type, no properties):
    // what choosing it makes when it was never shown. Nothing when its first
    // location shows no page or the index is not a branch.
    std::optional<Page> firstPage(int index) const;

signals:
    void currentIndexChanged();

private:
    friend class Router;
    Router *m_router;
    QStringList m_names;
    std::vector<PageStack *> m_stacks;
    int m_currentIndex = 0;
};

struct RouterOptions {
    std::vector<RouteEntry> routes;
    QString initialLocation = QStringLiteral("/");
    RedirectFn redirect;                    // the global redirect
    ChangeNotifier *refreshListenable = nullptr;
    int redirectLimit = 5;
    // The page for a location that cannot be shown; it gets "location" and "error".
    QString errorModule = QStringLiteral("Kestrin.App");
    QString errorType = QStringLiteral("RouterErrorPage");
};

class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by routerProvider")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(kestrin::PageStack *stack READ stack CONSTANT)
    Q_PROPERTY(bool canPop READ canPop NOTIFY locationChanged)

public:
    explicit Router(RouterOptions options, QObject *parent = nullptr);
    ~Router() override;

    // The current location (of the topmost route page), query included.
    QString location() const;
    // The state of the current location.
    RouterState state() const;
    PageStack *stack() const { return m_root; }
    // The navigation of the shell (one per shell route, in table order).
    ShellNavigation *shell(int index = 0) const;
    bool canPop() const;

    // Replaces the current location.
    Q_INVOKABLE void go(const QString &location, const QVariant &extra = {});
    // Puts a location on top of the current one.
    Q_INVOKABLE void push(const QString &location, const QVariant &extra = {});
    // Puts a location in place of the topmost page, so that the pages under
    // it stay (Back returns to the one below). When the topmost page is the
    // only one of its stack, or the location belongs to another stack, the
    // same as go.
    Q_INVOKABLE void replace(const QString &location, const QVariant &extra = {});
    // Puts a page (a QML type of a module) on top without a route; the location stays.
    Q_INVOKABLE void pushPage(const QString &module, const QString &type, const QVariantMap &properties = {});
    // Removes the topmost page; false when there is nothing to remove.
    Q_INVOKABLE bool pop();
    // Runs the redirect again for the current location.
    Q_INVOKABLE void refresh();

    // What a location resolves to after every redirect, without navigating
    // (the matched location, or the error).
    RouterState resolveOnly(const QString &location, const QVariant &extra = {}) const;
    // The page the first location of a shell's branch shows (see
    // ShellNavigation::firstPage).
    std::optional<Page> branchFirstPage(int shellIndex, int branch) const;

signals:
    void locationChanged();

private:
    friend class ShellNavigation;
    struct Match;
    struct Resolved;

    Resolved resolve(const QString &location, const QVariant &extra) const;
    std::optional<Match> match(const QString &path) const;
    void apply(const Resolved &r, bool pushIt);
    QList<PageEntry> routePages(const Resolved &r, int from, int to);
    PageEntry shellEntry(int shellIndex, const RouterState &state);
    PageEntry errorEntry(const RouterState &state);
    void goBranch(int shellIndex, int branch, bool initialLocation);
    QString branchInitialLocation(int shellIndex, int branch) const;
    void emitIfMoved();

    RouterOptions m_options;
    PageStack *m_root;
    std::vector<ShellNavigation *> m_shells;
    QString m_lastLocation;
    int m_nextKey = 1;
};

} // namespace kestrin
