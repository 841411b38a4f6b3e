/*
 * Turns a location string into stacks of pages. go, push and replace first call resolve, which
 * parses the location, matches it against the route table and follows redirects without touching a
 * stack; then entries are built and put on the root stack or on the stack of a shell's branch.
 * state() reads the current location back from those stacks, so emitIfMoved must run after they
 * have changed. A std::exception thrown by a redirect or a page builder on the way becomes an
 * error page.
 */
#include "router.h"

#include <QDebug>

namespace kestrin {

// ---------------------------------------------------------------------------
// Locations.

namespace {

// A location split up: uri keeps the query text as it was written, while query holds the decoded
// pairs.
struct ParsedLocation {
    QString uri;  // normalised path plus query
    QString path; // normalised path
    QList<std::pair<QString, QString>> query;
};

// Plus signs must be replaced before the percent decoding: "a%2Bb+c" gives "a+b c", while the
// other order would turn the encoded plus into a space too.
QString decodeComponent(QString text) {
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// "child/7//" becomes "/child/7"; an empty path becomes "/", which keeps its one slash.
QString normalisePath(QString path) {
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

ParsedLocation parseLocation(const QString &location) {
    QString rest = location.trimmed();
    // The fragment is cut first, so a "?" behind the "#" is not taken for a query. "/a/?x=1&y#z"
    // ends as path "/a", uri "/a?x=1&y" and the pairs (x, 1) and (y, empty).
    if (const int hash = rest.indexOf(QLatin1Char('#')); hash >= 0)
        rest.truncate(hash);
    ParsedLocation out;
    const int q = rest.indexOf(QLatin1Char('?'));
    out.path = normalisePath(q >= 0 ? rest.left(q) : rest);
    const QString queryText = q >= 0 ? rest.mid(q + 1) : QString();
    out.uri = out.path;
    if (!queryText.isEmpty()) {
        out.uri += QLatin1Char('?') + queryText;
        for (const QString &pair : queryText.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const int eq = pair.indexOf(QLatin1Char('='));
            const QString key = decodeComponent(eq >= 0 ? pair.left(eq) : pair);
            const QString value = eq >= 0 ? decodeComponent(pair.mid(eq + 1)) : QString();
            out.query.append({key, value});
        }
    }
    return out;
}

QStringList segmentsOf(const QString &path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

// An absolute child path is not prefixed, yet matchRoute tries it only once its parent has
// matched, so it must itself begin with segments that fit the parent's.
QString joinPattern(const QString &parent, const QString &path) {
    if (path.startsWith(QLatin1Char('/')) || parent.isEmpty())
        return normalisePath(path);
    return normalisePath(parent + QLatin1Char('/') + path);
}

} // namespace

// One way down the route table, outermost route first. The three vectors run in parallel, one
// element per level; shell and branch stay -1 for a route outside a shell. chain points into
// m_options.routes, so the table must not change while a Match is in use.
struct Router::Match {
    std::vector<const Route *> chain;
    std::vector<QString> patterns;     // the full pattern of each level
    std::vector<QString> subLocations; // the part of the path each level matched
    QHash<QString, QString> params;
    int shell = -1;
    int branch = -1;
};

// A missing match goes with an error text in the state, which apply turns into the error page.
struct Router::Resolved {
    RouterState state;
    std::optional<Match> match;
};

namespace {

// Takes the route as a prefix of the path and, when segments are left over, tries its children
// depth first; the first full match wins. For "/child/7/incidents", the route "/child/:childId"
// covers two of the three segments and its child "incidents" the third, so chain holds two routes
// and childId is 7.
bool matchRoute(const Route &route, const QString &parentPattern, const QStringList &segs,
                std::vector<const Route *> &chain, std::vector<QString> &patterns, std::vector<QString> &subs,
                QHash<QString, QString> &params) {
    const QString full = joinPattern(parentPattern, route.path);
    const QStringList ps = segmentsOf(full);
    if (ps.size() > segs.size())
        return false;
    QHash<QString, QString> mine;
    for (int i = 0; i < ps.size(); ++i) {
        // Decoded after the split, so an encoded slash stays inside its segment. A plus sign stays
        // a plus here, unlike in the query.
        const QString decoded = QUrl::fromPercentEncoding(segs.at(i).toUtf8());
        if (ps.at(i).startsWith(QLatin1Char(':'))) {
            if (decoded.isEmpty())
                return false;
            mine.insert(ps.at(i).mid(1), decoded);
        } else if (ps.at(i) != decoded) {
            return false;
        }
    }
    chain.push_back(&route);
    patterns.push_back(full);
    // Joined from the segments before decoding, so the result can serve as a location itself.
    subs.push_back(QLatin1Char('/') + segs.mid(0, ps.size()).join(QLatin1Char('/')));
    if (ps.size() == segs.size()) {
        // Parameters are handed out only on success, so a route that fails leaves none behind.
        params.insert(mine);
        return true;
    }
    for (const Route &child : route.routes) {
        if (matchRoute(child, full, segs, chain, patterns, subs, params)) {
            params.insert(mine);
            return true;
        }
    }
    // No child fits the rest: this level is taken off all three vectors again, so the caller's
    // next candidate starts from the chain it had.
    chain.pop_back();
    patterns.pop_back();
    subs.pop_back();
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Shell navigation.

ShellNavigation::ShellNavigation(Router *router, QStringList branchNames, QObject *parent)
    : QObject(parent), m_router(router), m_names(std::move(branchNames)) {
    // The stacks are made up front but empty; isBranchBuilt tells by the page count whether a
    // branch has been opened.
    for (int i = 0; i < m_names.size(); ++i)
        m_stacks.push_back(new PageStack(router, this));
}

PageStack *ShellNavigation::branchStack(int index) const {
    if (index < 0 || index >= branchCount())
        return nullptr;
    return m_stacks[index];
}

bool ShellNavigation::isBranchBuilt(int index) const {
    const PageStack *s = branchStack(index);
    return s && s->count() > 0;
}

std::optional<Page> ShellNavigation::firstPage(int index) const {
    if (index < 0 || index >= branchCount())
        return std::nullopt;
    // The shell finds its index by its own address in m_shells, as the router's methods take an
    // index.
    const auto it = std::find(m_router->m_shells.begin(), m_router->m_shells.end(), this);
    return m_router->branchFirstPage(static_cast<int>(it - m_router->m_shells.begin()), index);
}

void ShellNavigation::goBranch(const QString &name, bool initialLocation) {
    const int index = branchIndex(name);
    if (index < 0)
        return;
    const auto it = std::find(m_router->m_shells.begin(), m_router->m_shells.end(), this);
    m_router->goBranch(static_cast<int>(it - m_router->m_shells.begin()), index, initialLocation);
}

// ---------------------------------------------------------------------------
// Router.

Router::Router(RouterOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_root(new PageStack(this, this)) {
    // Indices in m_shells count the shell entries alone, in table order. match, shellEntry and
    // branchInitialLocation count the same way, so they must change together.
    for (const RouteEntry &entry : m_options.routes) {
        if (!entry.shell)
            continue;
        QStringList names;
        for (const ShellBranch &b : entry.shell->branches)
            names << b.name;
        m_shells.push_back(new ShellNavigation(this, std::move(names), this));
    }
    if (m_options.refreshListenable) {
        // Queued: a refresh never runs inside the state change that caused it.
        connect(m_options.refreshListenable, &ChangeNotifier::notified, this, &Router::refresh, Qt::QueuedConnection);
    }
    // Must come after the shells are made: apply looks them up by index when the first location
    // lies in one.
    go(m_options.initialLocation);
}

Router::~Router() = default;

ShellNavigation *Router::shell(int index) const {
    if (index < 0 || index >= static_cast<int>(m_shells.size()))
        return nullptr;
    return m_shells[index];
}

// The first match in table order wins, so a fixed path such as "/child/new" has to stand before
// "/child/:childId" to be reached.
std::optional<Router::Match> Router::match(const QString &path) const {
    const QStringList segs = segmentsOf(path);
    int shellIndex = -1;
    for (const RouteEntry &entry : m_options.routes) {
        Match m;
        if (entry.route) {
            if (matchRoute(*entry.route, {}, segs, m.chain, m.patterns, m.subLocations, m.params))
                return m;
            continue;
        }
        ++shellIndex;
        for (int b = 0; b < static_cast<int>(entry.shell->branches.size()); ++b) {
            for (const Route &r : entry.shell->branches[b].routes) {
                Match sm;
                if (matchRoute(r, {}, segs, sm.chain, sm.patterns, sm.subLocations, sm.params)) {
                    sm.shell = shellIndex;
                    sm.branch = b;
                    return sm;
                }
            }
        }
    }
    return std::nullopt;
}

// Follows redirects until the location stays put. A missing route, a loop, a throwing redirect and
// too many hops all come back as a state with an error and no match. As no stack is touched,
// refresh and branchFirstPage can use it to look ahead.
Router::Resolved Router::resolve(const QString &location, const QVariant &extra) const {
    QString current = location;
    QStringList seen;
    for (int hop = 0;; ++hop) {
        const ParsedLocation p = parseLocation(current);
        std::optional<Match> m = match(p.path);
        RouterState st = m ? RouterState(p.uri, p.path, m->patterns.back(), m->params, p.query, extra)
                           : RouterState(p.uri, p.path, {}, {}, p.query, extra,
                                         QStringLiteral("no routes for location: %1").arg(p.uri));
        // Compared with the query included: "/a" to "/b" and back to "/a" ends in the third round
        // with "/a => /b => /a".
        if (seen.contains(p.uri)) {
            seen << p.uri;
            return {RouterState(p.uri, p.path, {}, {}, p.query, extra,
                                QStringLiteral("redirect loop detected %1").arg(seen.join(QStringLiteral(" => ")))),
                    std::nullopt};
        }
        seen << p.uri;

        std::optional<QString> next;
        try {
            // Asked even when nothing matched, so an unknown location can still be sent elsewhere.
            // The routes' own redirects are asked only if this one declines.
            if (m_options.redirect)
                next = m_options.redirect(st);
            if (!next && m) {
                for (const Route *r : m->chain) {
                    // The assignment is intended: the outermost route that names a target wins,
                    // and next keeps it.
                    if (r->redirect && (next = r->redirect(st)))
                        break;
                }
            }
        } catch (const std::exception &e) {
            return {RouterState(p.uri, p.path, {}, {}, p.query, extra,
                                QStringLiteral("redirect failed: %1").arg(QString::fromUtf8(e.what()))),
                    std::nullopt};
        }
        // A redirect to the place already reached counts as none. Both sides are normalised, so
        // "/a/" answered for "/a" ends the loop as well.
        if (!next || parseLocation(*next).uri == p.uri) {
            if (m && !m->chain.back()->builder && !m->chain.back()->redirect)
                return {RouterState(p.uri, p.path, {}, {}, p.query, extra,
                                    QStringLiteral("no page for location: %1").arg(p.uri)),
                        std::nullopt};
            return {st, std::move(m)};
        }
        // With a limit of 5, five redirects are followed and the sixth fails, at hop 5, where 5 +
        // 1 > 5.
        if (hop + 1 > m_options.redirectLimit) {
            return {RouterState(p.uri, p.path, {}, {}, p.query, extra,
                                QStringLiteral("too many redirects %1").arg(seen.join(QStringLiteral(" => ")))),
                    std::nullopt};
        }
        current = *next;
    }
}

RouterState Router::resolveOnly(const QString &location, const QVariant &extra) const {
    return resolve(location, extra).state;
}

// Builds the entries of the chain levels from `from` up to, not including, `to`: the whole chain
// puts the parents underneath, n - 1 to n gives the last page alone. r.match must be set. Builders
// run here and may throw, so callers build inside a try block and before they change the target
// stack.
QList<PageEntry> Router::routePages(const Resolved &r, int from, int to) {
    QList<PageEntry> out;
    const Match &m = *r.match;
    for (int i = from; i < to; ++i) {
        const Route *route = m.chain[i];
        if (!route->builder)
            continue;
        PageEntry e;
        e.key = m_nextKey++;
        const bool leaf = i + 1 == static_cast<int>(m.chain.size());
        // A leaf is told apart by its full uri, so "/child/7?tab=1" and "/child/7?tab=2" are two
        // pages. A parent is told apart by the part it matched, so it survives a move between its
        // children.
        e.identity = m.patterns[i] + QLatin1Char('|') + (leaf ? r.state.uri() : m.subLocations[i]);
        // A parent page stands for the part of the location it matched.
        e.state = leaf ? r.state
                       : RouterState(m.subLocations[i], m.subLocations[i], m.patterns[i], m.params, {}, {});
        e.page = route->builder(e.state);
        out.append(std::move(e));
    }
    return out;
}

PageEntry Router::shellEntry(int shellIndex, const RouterState &state) {
    const ShellRoute *def = nullptr;
    int seen = -1;
    for (const RouteEntry &entry : m_options.routes) {
        if (entry.shell && ++seen == shellIndex) {
            def = &*entry.shell;
            break;
        }
    }
    PageEntry e;
    e.key = m_nextKey++;
    // Only the index counts, not the location, so setEntries keeps the same shell page while the
    // user moves within it or between its branches.
    e.identity = QStringLiteral("shell:%1").arg(shellIndex);
    e.isShell = true;
    e.state = state;
    if (def && def->builder)
        e.page = def->builder(state);
    // Inserted after the builder ran, so it overrides a property of that name.
    e.page.properties.insert(QStringLiteral("navigationShell"), QVariant::fromValue<QObject *>(m_shells[shellIndex]));
    return e;
}

PageEntry Router::errorEntry(const RouterState &state) {
    qDebug().noquote() << "[Router]" << state.error();
    PageEntry e;
    e.key = m_nextKey++;
    e.identity = QStringLiteral("error|") + state.uri();
    e.state = state;
    e.page = Page{m_options.errorModule, m_options.errorType,
                  {{QStringLiteral("location"), state.uri()}, {QStringLiteral("error"), state.error()}}};
    return e;
}

// Puts a resolved location on the stacks: as an error page, in a shell's branch or on the root
// stack. A push adds only the last page of the chain; otherwise the whole chain is set, and
// setEntries keeps the pages both stacks share.
void Router::apply(const Resolved &r, bool pushIt) {
    try {
        if (!r.match) {
            if (pushIt)
                m_root->push(errorEntry(r.state));
            else
                m_root->setEntries({errorEntry(r.state)});
        } else if (r.match->shell >= 0) {
            const Match &m = *r.match;
            ShellNavigation *sh = m_shells[m.shell];
            const PageEntry *top = m_root->top();
            const bool shellOnTop = top && top->isShell && top->identity == QStringLiteral("shell:%1").arg(m.shell);
            PageStack *branch = sh->m_stacks[m.branch];
            // A push lands on the branch only when its shell is the topmost root page and the
            // branch has pages to push onto. An empty branch gets the whole chain instead, so the
            // parents lie beneath the new page.
            if (pushIt && shellOnTop && branch->count() > 0) {
                QList<PageEntry> pages = routePages(r, static_cast<int>(m.chain.size()) - 1,
                                                    static_cast<int>(m.chain.size()));
                for (PageEntry &e : pages)
                    branch->push(std::move(e));
            } else {
                branch->setEntries(routePages(r, 0, static_cast<int>(m.chain.size())));
            }
            // Switched only after the branch stack is set, so a listener finds the new pages
            // already there.
            if (sh->m_currentIndex != m.branch) {
                sh->m_currentIndex = m.branch;
                emit sh->currentIndexChanged();
            }
            // In the remaining cases the shell becomes the only root page, and whatever lay over
            // it or in its place goes. That includes a push that comes from outside the shell.
            if (!(pushIt && shellOnTop))
                m_root->setEntries({shellEntry(m.shell, r.state)});
        } else {
            const int n = static_cast<int>(r.match->chain.size());
            if (pushIt) {
                QList<PageEntry> pages = routePages(r, n - 1, n);
                for (PageEntry &e : pages)
                    m_root->push(std::move(e));
            } else {
                m_root->setEntries(routePages(r, 0, n));
            }
        }
    } catch (const std::exception &e) {
        // A page that cannot be built from its location shows the error page.
        const RouterState &s = r.state;
        // The error takes the whole root stack, for a push as well as for a go.
        m_root->setEntries({errorEntry(RouterState(s.uri(), s.matchedLocation(), {}, {}, {}, s.extra(),
                                                   QString::fromUtf8(e.what())))});
    }
    emitIfMoved();
}

void Router::go(const QString &location, const QVariant &extra) { apply(resolve(location, extra), false); }

void Router::push(const QString &location, const QVariant &extra) { apply(resolve(location, extra), true); }

// Swaps just the topmost page when the new location belongs on the stack now showing and a page
// lies beneath. Root pages [home, a] replaced with "/b" become [home, b]; with [home] alone there
// is no target and the call acts as go does.
void Router::replace(const QString &location, const QVariant &extra) {
    const Resolved r = resolve(location, extra);
    PageStack *target = nullptr;
    if (r.match && r.match->shell < 0) {
        if (m_root->count() > 1)
            target = m_root;
    } else if (r.match) {
        const Match &m = *r.match;
        ShellNavigation *sh = m_shells[m.shell];
        const PageEntry *top = m_root->top();
        const bool shellOnTop = top && top->isShell && top->identity == QStringLiteral("shell:%1").arg(m.shell);
        // The branch stack qualifies only if it is what the user sees: its shell alone on the root
        // stack and the branch the current one.
        if (shellOnTop && m_root->count() == 1 && sh->m_currentIndex == m.branch && sh->m_stacks[m.branch]->count() > 1)
            target = sh->m_stacks[m.branch];
    }
    if (!target) {
        apply(r, false);
        return;
    }
    const int n = static_cast<int>(r.match->chain.size());
    QList<PageEntry> pages;
    try {
        // Built before replaceTop, so a builder that throws leaves the stack untouched for apply.
        pages = routePages(r, n - 1, n);
    } catch (const std::exception &) {
        // A page that cannot be built shows the error page, as go does.
        apply(r, false);
        return;
    }
    target->replaceTop(std::move(pages));
    emitIfMoved();
}

// The fresh key in the identity makes each call a page of its own, even for the same type. state()
// passes over plain pages, so the location stays that of the page below.
void Router::pushPage(const QString &module, const QString &type, const QVariantMap &properties) {
    PageEntry e;
    e.key = m_nextKey++;
    e.identity = QStringLiteral("plain:%1").arg(e.key);
    e.isPlain = true;
    e.page = Page{module, type, properties};
    e.state = state();
    m_root->push(std::move(e));
    emitIfMoved();
}

// Root pages go first, as they lie over the shell. With one root page left, and that a shell, its
// current branch gives up a page instead. The last page of a stack stays, and the answer is then
// false.
bool Router::pop() {
    bool popped = m_root->pop();
    if (!popped) {
        const PageEntry *top = m_root->top();
        if (top && top->isShell) {
            for (int i = 0; i < static_cast<int>(m_shells.size()); ++i) {
                ShellNavigation *sh = m_shells[i];
                if (top->identity == QStringLiteral("shell:%1").arg(i))
                    popped = sh->m_stacks[sh->m_currentIndex]->pop();
            }
        }
    }
    emitIfMoved();
    return popped;
}

// Follows the same choices as pop without changing anything, so the two must be kept in step.
bool Router::canPop() const {
    if (m_root->count() > 1)
        return true;
    const PageEntry *top = m_root->top();
    if (top && top->isShell) {
        for (int i = 0; i < static_cast<int>(m_shells.size()); ++i) {
            if (top->identity == QStringLiteral("shell:%1").arg(i))
                return m_shells[i]->m_stacks[m_shells[i]->m_currentIndex]->count() > 1;
        }
    }
    return false;
}

// Looks from the top down for the first page that came through a route. For a shell, the topmost
// such page of its current branch answers: root [shell, plain page] over branch pages for "/child"
// and "/child/7" gives the state of "/child/7". The shell entry's own state may be older and
// serves only when the branch has no such page.
RouterState Router::state() const {
    const auto &entries = m_root->entries();
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
        const PageEntry &e = entries.at(i);
        if (e.isPlain)
            continue;
        if (e.isShell) {
            for (int s = 0; s < static_cast<int>(m_shells.size()); ++s) {
                if (e.identity != QStringLiteral("shell:%1").arg(s))
                    continue;
                const PageStack *branch = m_shells[s]->m_stacks[m_shells[s]->m_currentIndex];
                const auto &be = branch->entries();
                for (int j = static_cast<int>(be.size()) - 1; j >= 0; --j) {
                    if (!be.at(j).isPlain)
                        return be.at(j).state;
                }
            }
        }
        return e.state;
    }
    return {};
}

QString Router::location() const { return state().uri(); }

// Runs the redirects again for the current location and acts only if they now lead elsewhere or
// the error differs. The new location is then set as by go, so pushed pages do not stay on top.
void Router::refresh() {
    const RouterState current = state();
    Resolved r = resolve(current.uri(), current.extra());
    if (r.state.uri() == current.uri() && r.state.error() == current.error())
        return;
    apply(r, false);
}

// Finds what a branch would open with, redirects included, while its stack stays as it is. The
// builder runs only to learn module and type; the properties it made are left out of the answer.
std::optional<Page> Router::branchFirstPage(int shellIndex, int branch) const {
    const Resolved r = resolve(branchInitialLocation(shellIndex, branch), {});
    if (!r.match || r.match->chain.empty() || !r.match->chain.back()->builder)
        return std::nullopt;
    try {
        const Page page = r.match->chain.back()->builder(r.state);
        return Page{page.module, page.type, {}};
    } catch (const std::exception &) {
        return std::nullopt; // shown as the error page when chosen
    }
}

QString Router::branchInitialLocation(int shellIndex, int branch) const {
    int seen = -1;
    for (const RouteEntry &entry : m_options.routes) {
        // seen advances on shell entries only, so shellIndex 1 is the second shell however many
        // plain routes stand before it.
        if (entry.shell && ++seen == shellIndex) {
            const ShellBranch &b = entry.shell->branches[branch];
            if (!b.initialLocation.isEmpty())
                return b.initialLocation;
            return b.routes.empty() ? QStringLiteral("/") : b.routes.front().path;
        }
    }
    return QStringLiteral("/");
}

// A branch opened before comes back as it was left, because only the current index moves. An empty
// branch, or a call that asks for the initial location, goes through go instead. The switch relies
// on the bottom root page being this shell.
void Router::goBranch(int shellIndex, int branch, bool initialLocation) {
    ShellNavigation *sh = m_shells[shellIndex];
    if (initialLocation || sh->m_stacks[branch]->count() == 0) {
        go(branchInitialLocation(shellIndex, branch));
        return;
    }
    // Plain pages and pushed routes over the shell give way to it.
    while (m_root->count() > 1)
        m_root->pop();
    if (sh->m_currentIndex != branch) {
        sh->m_currentIndex = branch;
        emit sh->currentIndexChanged();
    }
    emitIfMoved();
}

void Router::emitIfMoved() {
    // canPop can change without a new location (a plain page), so always tell.
    m_lastLocation = location();
    emit locationChanged();
}

} // namespace kestrin

#include "moc_router.cpp"
