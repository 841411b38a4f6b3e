/*
 * Implements the reactive core in which live elements record who watches whom, rebuild when a
 * watched value changes, and are dropped once nothing needs them. A change enters through
 * didChange or invalidate: elements scoped to the changed value forget their state first, then
 * watched dependants rebuild at once while unwatched ones are only marked dirty until read. The
 * container's build depth holds listener calls back until the outermost build ends, when
 * deliverPending drains the queue. Shared handles and generation numbers let timers, coroutines
 * and old builds notice that their element is gone or was rebuilt.
 */
#include "provider.h"

#include <QTimer>

#include <algorithm>

namespace kestrin {

// The exception is rethrown because an exception_ptr can only be inspected by catching what it
// holds. A null pointer gives an empty string, since rethrowing null is undefined.
QString errorMessage(const std::exception_ptr &error) {
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &s) {
        return s;
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

namespace {
// A function-local static is initialised on first use, so a wording can be installed even while
// other globals are still being constructed.
UserErrorWording &installedWording() {
    static UserErrorWording wording = nullptr;
    return wording;
}
} // namespace

void setUserErrorWording(UserErrorWording wording) { installedWording() = wording; }

// Falls back to the error's own message both when no wording is installed and when the wording
// returns none.
QString userErrorText(const std::exception_ptr &error) {
    if (const UserErrorWording wording = installedWording())
        if (std::optional<QString> text = wording(error))
            return *text;
    return errorMessage(error);
}

// --- Subscription ----------------------------------------------------------

Subscription &Subscription::operator=(Subscription &&o) noexcept {
    // Without this check a self-move would close the very registration it is meant to keep.
    if (this != &o) {
        close();
        m_container = std::exchange(o.m_container, nullptr);
        m_provider = std::exchange(o.m_provider, nullptr);
        m_id = std::exchange(o.m_id, 0);
        m_alive = std::move(o.m_alive);
    }
    return *this;
}

void Subscription::close() {
    // The container pointer may dangle once the container has ended, so the shared flag is tested
    // before it is used.
    if (m_container && m_alive && *m_alive)
        m_container->removeListener(m_provider, m_id);
    // Clearing the pointer makes a second close, such as the destructor's after an explicit one,
    // do nothing.
    m_container = nullptr;
    m_alive.reset();
}

// --- ElementBase -----------------------------------------------------------

ElementBase::ElementBase(ProviderContainer &container, const ProviderBase &provider)
    : m_container(container), m_provider(provider), m_handle(std::make_shared<ElementBase *>(this)) {}

// Copies of the handle outlive the element; its holders test for null before they use it.
ElementBase::~ElementBase() {
    *m_handle = nullptr;
}

void ElementBase::ensureBuilt() {
    // Reaching an element again while its own body runs means that it depends on itself, directly
    // or through others.
    if (m_building)
        throw std::logic_error("Circular dependency while building " + m_provider.name());
    if (!m_built || m_dirty)
        rebuild();
}

void ElementBase::rebuild() {
    const bool first = !m_built;
    // Hooks and links of the last build go before the new one registers its own. For an element
    // marked dirty while unwatched the hooks have already run, and only its kept scopes are left
    // to drop.
    if (!first) {
        runDisposeHooks();
        dropDependencies();
    }
    // Raised before the Ref is made, so that the new Ref carries this number and results still
    // arriving for an earlier build no longer match.
    ++m_generation;
    m_dirty = false;
    // The mark belongs to one build; a body that answers from the cache again has to set it again.
    m_answeredFromCache = false;
    {
        // Listeners wait until this build, and the dependants' rebuilds it
        // starts, are over.
        struct Depth {
            // A guard object, so the depth is restored also when the build throws. Its block
            // closes before deliverPending, which would otherwise still see a build under way.
            ProviderContainer &c;
            explicit Depth(ProviderContainer &container) : c(container) { c.enterBuild(); }
            ~Depth() { c.leaveBuild(); }
        } depth(m_container);
        m_building = true;
        try {
            performBuild(Ref(*this));
        } catch (...) {
            m_building = false;
            m_built = true;
            m_changedDuringBuild = false;
            throw;
        }
        m_building = false;
        m_built = true;
        // Dependants rebuild once this build is over, so that they can watch it.
        if (std::exchange(m_changedDuringBuild, false))
            didChange();
    }
    // In a nested rebuild the depth is still above zero and this returns at once; only the
    // outermost one delivers.
    m_container.deliverPending();
}

void ElementBase::invalidate() {
    // An element never built has nothing stale, and one being built is already producing a new
    // value.
    if (!m_built || m_building)
        return;
    // A watched element must push its new value to its watchers, so it cannot wait for a read.
    if (isWatched()) {
        rebuild();
    } else if (!m_dirty) {
        m_dirty = true;
        ++m_generation; // drops the results of builds still running
        runDisposeHooks();
        // The value stays until the next read, so its scopes still reach it.
        dropDependencies(/*keepScopes=*/true);
        m_container.scheduleDisposeCheck(*this);
    }
}

// Links both ends: one side tells what to release before a rebuild, the other whom to notify. Both
// are sets, so watching the same provider twice in a body adds nothing.
void ElementBase::addDependency(ElementBase *dependency) {
    if (dependency == this)
        throw std::logic_error("A provider cannot watch itself: " + m_provider.name());
    m_dependencies.insert(dependency);
    dependency->m_dependents.insert(this);
}

void ElementBase::addScope(ElementBase *scope, std::function<bool()> changed) {
    addDependency(scope);
    // A second call for the same scope replaces its condition; the keyed watchScope relies on this
    // to swap "every change" for its key comparison.
    m_scopes[scope] = std::move(changed);
}

void ElementBase::dropDependencies(bool keepScopes) {
    // The set is emptied first and kept scopes are put back. With dependencies A and scope S,
    // keepScopes leaves only S, and A loses this element as a dependant.
    auto deps = std::exchange(m_dependencies, {});
    for (ElementBase *dep : deps) {
        if (keepScopes && m_scopes.count(dep)) {
            m_dependencies.insert(dep);
            continue;
        }
        m_scopes.erase(dep);
        dep->m_dependents.erase(this);
        // Only schedules the check, so a rebuild that watches the same dependency again finds it
        // still alive.
        m_container.scheduleDisposeCheck(*dep);
    }
}

void ElementBase::forget() {
    if (m_building)
        return; // the build under way is already one of the new scope
    dropState();
    if (!m_built)
        return;
    m_dirty = true;
    ++m_generation; // drops the results of builds still running
    // A watched element keeps its links, because the invalidation that follows in didChange
    // reaches it through them and rebuilds it. An unwatched one holds no value any more, so unlike
    // in invalidate its scopes are released too.
    if (!isWatched()) {
        runDisposeHooks();
        dropDependencies();
        m_container.scheduleDisposeCheck(*this);
    }
}

// Walks the dependants transitively: if A is scoped to the changed value and B watches A, both are
// forgotten. The seen set stops an element reached by two paths from being handled twice.
void ElementBase::forgetWithDependents(const std::vector<ElementBase *> &elements) {
    // Every element first, then none is built before all are forgotten.
    std::vector<std::shared_ptr<ElementBase *>> pending;
    std::set<ElementBase *> seen;
    for (ElementBase *e : elements)
        if (seen.insert(e).second)
            pending.push_back(e->handle());
    std::vector<std::shared_ptr<ElementBase *>> all;
    while (!pending.empty()) {
        auto handle = pending.back();
        pending.pop_back();
        all.push_back(handle);
        for (ElementBase *d : (*handle)->m_dependents)
            if (seen.insert(d).second)
                pending.push_back(d->handle());
    }
    // Forgetting runs dispose hooks, which are arbitrary code, so each handle is tested again.
    for (auto &handle : all)
        if (*handle)
            (*handle)->forget();
}

void ElementBase::runDisposeHooks() {
    // Subscriptions close first, so the listeners of the old build are gone before its hooks run.
    m_ownedSubscriptions.clear();
    // Taken out before running, so a hook that registers another one does not change the list
    // being walked.
    auto hooks = std::exchange(m_disposeHooks, {});
    for (auto &hook : hooks)
        hook();
}

void ElementBase::unpin() {
    if (m_pins > 0)
        --m_pins;
    m_container.scheduleDisposeCheck(*this);
}

// The id counts towards isWatched while the typed map holds the callback, so both must go.
void ElementBase::removeListenerId(int id) {
    m_listenerIds.erase(id);
    removeTypedListener(id);
    m_container.scheduleDisposeCheck(*this);
}

void ElementBase::didChange() {
    // Only noted here; rebuild calls this again once m_building is off.
    if (m_building) {
        m_changedDuringBuild = true;
        return;
    }
    // Dependants rebuild (or are marked dirty when unwatched). Copy: a rebuild
    // changes the set.
    auto dependents = m_dependents;
    // Those scoped to this value drop what they hold first, with everything
    // built on it, so that none of them, rebuilding, reads the value another
    // one held for the previous scope.
    std::vector<ElementBase *> scoped;
    for (ElementBase *d : dependents) {
        const auto scope = d->m_scopes.find(this);
        // A scope without a condition counts each change; with one, only a change the condition
        // confirms makes the dependant forget.
        if (scope != d->m_scopes.end() && (!scope->second || scope->second()))
            scoped.push_back(d);
    }
    if (!scoped.empty())
        forgetWithDependents(scoped);
    for (ElementBase *d : dependents) {
        // An earlier rebuild in this loop may have unlinked or disposed a later entry, so the
        // copied pointer is used only while it is still in the live set.
        if (m_dependents.count(d))
            d->invalidate();
    }
}

bool ElementBase::buildUnderWay() const { return m_container.isBuilding(); }

void ElementBase::deferNotification() { m_container.deferNotification(*this); }

void ElementBase::settled() {
    // Swapped out first, so a waiter added during the calls waits for the next settling.
    auto waiters = std::exchange(m_settleWaiters, {});
    for (auto &w : waiters)
        w();
}

void ElementBase::disposeNow() {
    runDisposeHooks();
    dropDependencies();
    ++m_generation;
    *m_handle = nullptr;
    settled(); // wakes anyone awaiting; they see the disposal
}

// --- Ref -------------------------------------------------------------------

void Ref::invalidate(const ProviderBase &provider) const { element().container().invalidate(provider); }
void Ref::invalidate(const FamilyBase &family) const { element().container().invalidate(family); }
// Has no effect when called from within the provider's own build, because invalidate ignores an
// element being built.
void Ref::invalidateSelf() const {
    ElementBase &self = element();
    self.container().invalidate(self.provider());
}

// --- ProviderContainer -----------------------------------------------------

ProviderContainer::ProviderContainer(std::vector<Override> overrides) : m_alive(std::make_shared<bool>(true)) {
    // If a provider is overridden twice, the later entry wins.
    for (auto &o : overrides)
        m_overrides[o.provider] = std::move(o);
}

ProviderContainer::~ProviderContainer() {
    // From here on no new element can be created and no dispose check is scheduled.
    m_disposing = true;
    // Dependants first: repeatedly dispose the elements nothing depends on,
    // the most recently created first.
    while (!m_elements.empty()) {
        const ProviderBase *next = nullptr;
        // Creation order alone is not enough. If B's build first reads A, the order is B, A; the
        // reverse walk skips A because B depends on it, disposes B, and then finds A free.
        for (auto it = m_creationOrder.rbegin(); it != m_creationOrder.rend(); ++it) {
            auto found = m_elements.find(*it);
            if (found != m_elements.end() && found->second->dependents().empty()) {
                next = *it;
                break;
            }
        }
        if (!next)
            next = m_creationOrder.back(); // only a cycle can get here
        // Taken out of the map before its hooks run, so that a lookup from a hook does not find an
        // element half disposed.
        auto el = std::move(m_elements[next]);
        m_elements.erase(next);
        m_creationOrder.erase(std::remove(m_creationOrder.begin(), m_creationOrder.end(), next),
                              m_creationOrder.end());
        el->disposeNow();
    }
    *m_alive = false;
}

ElementBase *ProviderContainer::find(const ProviderBase &provider) const {
    auto it = m_elements.find(&provider);
    return it == m_elements.end() ? nullptr : it->second.get();
}

// Creates the element without building it; the first read or listen does that. While the container
// ends, existing elements can still be reached but a new one throws.
ElementBase &ProviderContainer::elementForBase(const ProviderBase &provider) {
    if (auto *el = find(provider))
        return *el;
    if (m_disposing)
        throw ProviderDisposedError("container is being disposed");
    auto ov = m_overrides.find(&provider);
    std::unique_ptr<ElementBase> el =
        ov != m_overrides.end() ? ov->second.create(*this) : provider.createElement(*this);
    ElementBase &ref = *el;
    m_elements.emplace(&provider, std::move(el));
    m_creationOrder.push_back(&provider);
    return ref;
}

namespace {

// Invalidates every element still there (an earlier invalidation may have
// dropped one) that `still` accepts, also when one of them fails; the first
// error is rethrown once all were asked.
template<class Still>
void invalidateEach(const std::vector<std::shared_ptr<ElementBase *>> &handles, Still still) {
    std::exception_ptr firstError;
    for (const auto &h : handles) {
        // The null test must come first, as the predicate dereferences the element.
        if (!*h || !still(**h))
            continue;
        try {
            (*h)->invalidate();
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

} // namespace

void ProviderContainer::invalidate(const ProviderBase &provider) {
    // Without an element there is nothing to refresh: the first read builds it anyway.
    if (auto *el = find(provider))
        el->invalidate();
}

void ProviderContainer::invalidate(const FamilyBase &family) {
    // Members are collected before any is invalidated, because a rebuild can create elements and
    // so change m_creationOrder during the walk.
    std::vector<ElementBase *> members;
    for (const ProviderBase *p : m_creationOrder)
        if (p->family() == &family)
            members.push_back(m_elements.at(p).get());
    std::vector<std::shared_ptr<ElementBase *>> handles;
    for (auto *m : members)
        handles.push_back(m->handle());
    invalidateEach(handles, [](ElementBase &) { return true; });
}

void ProviderContainer::invalidateAnsweredFromCache() {
    std::vector<std::shared_ptr<ElementBase *>> handles;
    for (const ProviderBase *p : m_creationOrder) {
        ElementBase *el = m_elements.at(p).get();
        if (el->answeredFromCache())
            handles.push_back(el->handle());
    }
    // An earlier invalidation may have rebuilt it meanwhile.
    invalidateEach(handles, [](ElementBase &el) { return el.answeredFromCache(); });
}

void ProviderContainer::invalidateCachedOrFailed() {
    // Used both to pick the elements and again just before each is invalidated, so one already
    // rebuilt by an earlier invalidation is not read twice.
    const auto stale = [](ElementBase &el) { return el.answeredFromCache() || el.settledWithError(); };
    std::vector<std::shared_ptr<ElementBase *>> handles;
    for (const ProviderBase *p : m_creationOrder) {
        ElementBase *el = m_elements.at(p).get();
        if (stale(*el))
            handles.push_back(el->handle());
    }
    invalidateEach(handles, stale);
}

void ProviderContainer::removeListener(const ProviderBase *provider, int id) {
    if (auto *el = find(*provider))
        el->removeListenerId(id);
}

void ProviderContainer::deliverPending() {
    if (m_buildDepth > 0 || m_delivering)
        return;
    m_delivering = true;
    std::exception_ptr firstError;
    // In order of the changes; a listener's own changes (and the builds they
    // start) join the end of the queue.
    for (std::size_t i = 0; i < m_deferred.size(); ++i) {
        // A copy, not a reference: a listener may append to m_deferred and move its storage.
        const std::shared_ptr<ElementBase *> handle = m_deferred[i];
        if (!*handle)
            continue;
        try {
            (*handle)->deliverDeferred();
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    m_deferred.clear();
    m_delivering = false;
    // Rethrown only after the queue and the flag are reset; otherwise m_delivering would stay set
    // and block later deliveries.
    if (firstError)
        std::rethrow_exception(firstError);
}

void ProviderContainer::scheduleDisposeCheck(ElementBase &element) {
    if (m_disposing || !element.provider().isAutoDispose() || element.isWatched())
        return;
    const ProviderBase *provider = &element.provider();
    auto handle = element.handle();
    // The zero timer runs from the event loop, so an element released and watched again in the
    // same turn survives. With m_context as receiver, the timer does not fire after the container
    // is destroyed.
    QTimer::singleShot(0, &m_context, [this, provider, handle] {
        if (!*handle || m_disposing)
            return;
        ElementBase *el = *handle;
        // Tested again, as a watcher may have arrived since. Several checks may be queued for one
        // element; after the first disposes it, the others find a null handle.
        if (!el->isWatched())
            disposeElement(*el);
        (void)provider;
    });
}

void ProviderContainer::disposeElement(ElementBase &element) {
    const ProviderBase *provider = &element.provider();
    auto it = m_elements.find(provider);
    if (it == m_elements.end())
        return;
    // Ownership moves to a local, which keeps the element alive through disposeNow after it has
    // left the map.
    auto owned = std::move(it->second);
    m_elements.erase(it);
    m_creationOrder.erase(std::remove(m_creationOrder.begin(), m_creationOrder.end(), provider),
                          m_creationOrder.end());
    owned->disposeNow();
}

namespace detail {
QCoro::Task<void> awaitSettled(std::shared_ptr<ElementBase *> handle) {
    if (!*handle)
        co_return;
    ElementBase *el = *handle;
    el->ensureBuilt();
    // A loop, because the waiter resumes later from the event loop and a new build may have put
    // the element back into loading by then. Disposal ends it through the null handle, which the
    // caller must check.
    while (*handle && !(*handle)->isSettled())
        co_await SettleAwaiter{*handle};
}
} // namespace detail

} // namespace kestrin

#include "moc_provider_watch.cpp"
