#pragma once

// The reactive state container of the app.
//
// A provider is a global, immutable description of a piece of state: how to
// build it and whether it is kept alive or disposed when nothing watches it.
// A ProviderContainer holds the live state ("elements") of the providers that
// have been read, tracks which element watches which, rebuilds dependants
// when a watched value changes, and disposes elements in reverse dependency
// order when it ends.
//
// Kinds:
//   Provider<T>             T build(Ref)                     value T
//   FutureProvider<T>       QCoro::Task<T> build(Ref)        value AsyncValue<T>
//   StreamProvider<T>       void build(Ref, StreamSink<T>)   value AsyncValue<T>
//   NotifierProvider<N>     N : Notifier<T>                  value T
//   AsyncNotifierProvider<N> N : AsyncNotifier<T>            value AsyncValue<T>
//   Family<P, Arg>          one provider P per argument, created on demand

#include "async.h"
#include "async_value.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <concepts>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrin {

class ProviderContainer;
class ElementBase;
class Ref;
class FamilyBase;

// Thrown when a Ref is used after its provider's state was disposed.
class ProviderDisposedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by an asynchronous build whose answer was overtaken by a state its
// notifier set since (the answer to a later request): the provider keeps the
// state it holds, as it does for a build that was replaced.
class BuildOvertaken : public std::runtime_error {
public:
    BuildOvertaken() : std::runtime_error("build overtaken by a later request") {}
};

class ProviderBase {
public:
    ProviderBase(std::string name, bool autoDispose, const FamilyBase *family = nullptr)
        : m_name(std::move(name)), m_autoDispose(autoDispose), m_family(family) {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    const std::string &name() const { return m_name; }
    bool isAutoDispose() const { return m_autoDispose; }
    const FamilyBase *family() const { return m_family; }

    virtual std::unique_ptr<ElementBase> createElement(ProviderContainer &container) const = 0;

private:
    std::string m_name;
    bool m_autoDispose;
    const FamilyBase *m_family;
};

class FamilyBase {
public:
    explicit FamilyBase(std::string name) : m_name(std::move(name)) {}
    virtual ~FamilyBase() = default;
    const std::string &name() const { return m_name; }

private:
    std::string m_name;
};

// A replacement of a provider's build, given to a container when it is made.
struct Override {
    const ProviderBase *provider = nullptr;
    std::function<std::unique_ptr<ElementBase>(ProviderContainer &)> create;
};

// A listener's registration; closing it (or destroying it) removes the listener.
class Subscription {
public:
    Subscription() = default;
    Subscription(ProviderContainer *container, const ProviderBase *provider, int id,
                  std::shared_ptr<bool> containerAlive)
        : m_container(container), m_provider(provider), m_id(id), m_alive(std::move(containerAlive)) {}
    Subscription(Subscription &&o) noexcept { *this = std::move(o); }
    Subscription &operator=(Subscription &&o) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { close(); }

    void close();
    bool isActive() const { return m_container != nullptr; }

private:
    ProviderContainer *m_container = nullptr;
    const ProviderBase *m_provider = nullptr;
    int m_id = 0;
    std::shared_ptr<bool> m_alive;
};

// ---------------------------------------------------------------------------
// Elements: the live state of one provider in one container.

class ElementBase {
public:
    ElementBase(ProviderContainer &container, const ProviderBase &provider);
    virtual ~ElementBase();

    ProviderContainer &container() const { return m_container; }
    const ProviderBase &provider() const { return m_provider; }

    void ensureBuilt();
    void invalidate();
    bool isWatched() const { return !m_dependents.empty() || !m_listenerIds.empty() || m_pins > 0; }
    virtual bool isSettled() const { return true; }
    // Whether the last build of a read (a future provider) ended in its error.
    virtual bool settledWithError() const { return false; }

    // Used by Ref.
    void addDisposeHook(std::function<void()> hook) { m_disposeHooks.push_back(std::move(hook)); }
    void addDependency(ElementBase *dependency);
    // A dependency whose changes drop what this element holds (see
    // Ref::watchScope); `changed` tells whether a change is one that counts
    // (none: every change).
    void addScope(ElementBase *scope, std::function<bool()> changed = {});
    void keepSubscription(Subscription sub) { m_ownedSubscriptions.push_back(std::move(sub)); }
    std::shared_ptr<ElementBase *> handle() const { return m_handle; }
    quint64 generation() const { return m_generation; }
    // Set by a build whose value it answers from the local cache.
    void setAnsweredFromCache(bool on) { m_answeredFromCache = on; }
    bool answeredFromCache() const { return m_answeredFromCache; }

    // Used by the container.
    void pin() { ++m_pins; }
    void unpin();
    void addSettleWaiter(std::function<void()> waiter) { m_settleWaiters.push_back(std::move(waiter)); }
    void addListenerId(int id) { m_listenerIds.insert(id); }
    void removeListenerId(int id);
    virtual void removeTypedListener(int id) = 0;
    // Tells the listeners of a change that happened while a build was under
    // way (see ProviderContainer::deliverPending).
    virtual void deliverDeferred() {}
    void disposeNow();
    const std::set<ElementBase *> &dependents() const { return m_dependents; }
    const std::set<ElementBase *> &dependencies() const { return m_dependencies; }

protected:
    virtual void performBuild(Ref ref) = 0;
    // Drops the held value (and error) without telling anyone.
    virtual void dropState() = 0;
    // Called by subclasses after their state changed.
    void didChange();
    // Whether any build of the container is under way, and a note that this
    // element's listeners are to be told once none is.
    bool buildUnderWay() const;
    void deferNotification();
    void settled();

private:
    void rebuild();
    void runDisposeHooks();
    void dropDependencies(bool keepScopes = false);
    // Drops the held state; the next read (or, when watched, the next
    // invalidation) builds it from nothing.
    void forget();
    // Forgets these elements and everything built on them.
    static void forgetWithDependents(const std::vector<ElementBase *> &elements);

    ProviderContainer &m_container;
    const ProviderBase &m_provider;
    std::set<ElementBase *> m_dependencies;
    std::map<ElementBase *, std::function<bool()>> m_scopes; // the dependencies added through Ref::watchScope
    std::set<ElementBase *> m_dependents;
    std::set<int> m_listenerIds;
    std::vector<std::function<void()>> m_disposeHooks;
    std::vector<Subscription> m_ownedSubscriptions;
    std::vector<std::function<void()>> m_settleWaiters;
    std::shared_ptr<ElementBase *> m_handle;
    quint64 m_generation = 0;
    int m_pins = 0;
    bool m_built = false;
    bool m_dirty = false;
    bool m_building = false;
    bool m_changedDuringBuild = false;
    bool m_answeredFromCache = false;
};

template<class S>
class StateElement : public ElementBase {
public:
    using State = S;
    using Listener = std::function<void(const S *previous, const S &next)>;
    using ElementBase::ElementBase;

    const S &get() {
        ensureBuilt();
        if (m_error)
            std::rethrow_exception(m_error);
        return *m_state;
    }
    const std::optional<S> &current() const { return m_state; }

    // `always`: tell listeners and dependants also when the value equals the
    // one held (a notifier whose other members, read beside its state,
    // changed with it).
    void setState(S next, bool always = false) {
        std::optional<S> previous = std::move(m_state);
        m_state.emplace(std::move(next));
        m_error = nullptr;
        if constexpr (std::equality_comparable<S>) {
            if (!always && previous && *previous == *m_state)
                return;
        }
        if (always)
            m_forceNext = true;
        notify(previous ? &*previous : nullptr);
    }
    void setError(std::exception_ptr error) {
        m_error = std::move(error);
        m_state.reset();
        didChange();
    }

    int addTypedListener(int id, Listener listener) {
        m_listeners.emplace(id, std::move(listener));
        return id;
    }
    void removeTypedListener(int id) override { m_listeners.erase(id); }

    bool isSettled() const override {
        if constexpr (requires(const S &s) { s.isLoading(); })
            return m_error || (m_state && !m_state->isLoading());
        return true;
    }

protected:
    void dropState() override {
        m_state.reset();
        m_error = nullptr;
    }

    void deliverDeferred() override {
        if (!std::exchange(m_deferred, false))
            return;
        std::optional<S> previous = std::exchange(m_deferredPrevious, std::nullopt);
        if (!m_state)
            return; // failed since: listeners hear of values only
        if constexpr (std::equality_comparable<S>) {
            if (!std::exchange(m_forceNext, false) && previous && *previous == *m_state)
                return; // back where it was before the build
        }
        tell(previous ? &*previous : nullptr);
    }

private:
    void notify(const S *previous) {
        // Inside a build (this provider's or any other's) no listener runs:
        // one that read a provider being built would find it half made. The
        // listeners hear of the change, with the value it ended in, once
        // every build under way is over.
        if (this->buildUnderWay()) {
            if (!m_deferred) {
                m_deferred = true;
                if (previous)
                    m_deferredPrevious.emplace(*previous);
                this->deferNotification();
            }
        } else {
            m_forceNext = false;
            tell(previous);
        }
        didChange();
        if (isSettled())
            settled();
    }

    void tell(const S *previous) {
        const S next = *m_state;
        // Copy: a listener may remove itself or others.
        auto listeners = m_listeners;
        for (auto &[id, l] : listeners) {
            if (m_listeners.count(id))
                l(previous, next);
        }
    }

    std::optional<S> m_state;
    std::exception_ptr m_error;
    std::map<int, Listener> m_listeners;
    bool m_forceNext = false;            // the change is told even when the value is equal
    bool m_deferred = false;             // listeners still to be told of a change made in a build
    std::optional<S> m_deferredPrevious; // the value before that change (none: there was none)
};

// A handle to the element that is being built, given to provider bodies and
// notifiers. Cheap to copy; usable in coroutines across suspensions (a Ref
// whose element was disposed throws ProviderDisposedError).
class Ref {
public:
    explicit Ref(ElementBase &element) : m_handle(element.handle()), m_generation(element.generation()) {}

    template<class P>
    const typename P::State &watch(const P &provider) const;
    // Like watch, for a value that this provider's value belongs to (the
    // signed-in user, say): when it changes, this provider drops what it
    // holds, and so does everything built on it, before anything is built
    // again. An asynchronous provider then loads without its previous value,
    // and one that nobody watches keeps nothing until it is read again, also
    // when it was only marked for a rebuild before. With `key` (a function of
    // the watched state giving a comparable value), only a change of the key
    // drops anything; other changes rebuild as watch does.
    template<class P>
    const typename P::State &watchScope(const P &provider) const;
    template<class P, class K>
    const typename P::State &watchScope(const P &provider, K key) const;
    template<class P>
    typename P::State read(const P &provider) const;
    template<class P>
    typename P::Notifier &notifier(const P &provider) const;
    template<class P, class F>
    void listen(const P &provider, F &&onChange) const;
    template<class P>
    auto future(const P &provider) const;

    void invalidate(const ProviderBase &provider) const;
    void invalidate(const FamilyBase &family) const;
    void invalidateSelf() const;
    void onDispose(std::function<void()> hook) const { element().addDisposeHook(std::move(hook)); }
    // Marks the value this build answers as the local cache's copy (see
    // AsyncValue::isFromCache). Call it before the body returns its value.
    void markFromCache(bool fromCache = true) const {
        if (mounted())
            element().setAnsweredFromCache(fromCache);
    }
    // True while the build this Ref was made for is still the current one.
    bool mounted() const { return *m_handle && (*m_handle)->generation() == m_generation; }
    ProviderContainer &container() const { return element().container(); }

private:
    ElementBase &element() const {
        if (!*m_handle)
            throw ProviderDisposedError("Ref used after its provider was disposed");
        return **m_handle;
    }
    std::shared_ptr<ElementBase *> m_handle;
    quint64 m_generation;
};

// ---------------------------------------------------------------------------
// The container.

class ProviderContainer {
public:
    explicit ProviderContainer(std::vector<Override> overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;

    template<class P>
    typename P::State read(const P &provider) {
        auto &el = elementFor(provider);
        typename P::State value = el.get();
        scheduleDisposeCheck(el);
        return value;
    }

    template<class P>
    typename P::Notifier &notifier(const P &provider) {
        auto &el = elementFor(provider);
        el.ensureBuilt();
        return el.notifierObject();
    }

    // Calls `onChange(previous, next)` for every change after this call
    // (and once at once with previous null when fireImmediately is true).
    template<class P, class F>
    [[nodiscard]] Subscription listen(const P &provider, F &&onChange, bool fireImmediately = false) {
        auto &el = elementFor(provider);
        using Listener = typename std::decay_t<decltype(el)>::Listener;
        Listener listener(std::forward<F>(onChange));
        const int id = ++m_nextListenerId;
        el.addListenerId(id);
        el.ensureBuilt();
        el.addTypedListener(id, listener);
        if (fireImmediately && el.current())
            listener(nullptr, *el.current());
        return Subscription(this, &provider, id, m_alive);
    }

    // Awaits the settled value of an asynchronous provider (data or error).
    template<class P>
    auto future(const P &provider) -> QCoro::Task<typename P::ValueType>;

    void invalidate(const ProviderBase &provider);
    void invalidate(const FamilyBase &family);
    // Invalidates every provider whose value is the local cache's copy (its
    // build marked it so): they read again, now that the backend answers.
    // Every one of them, also when one fails; the first error is rethrown.
    void invalidateAnsweredFromCache();
    // The same, and every read (future provider) whose last build failed: a
    // value kept alive is never left on the copy or the error of a time the
    // backend could not answer.
    void invalidateCachedOrFailed();

    bool exists(const ProviderBase &provider) const { return m_elements.count(&provider) > 0; }
    // True until the container ends (for work that may outlive it).
    std::shared_ptr<const bool> aliveFlag() const { return m_alive; }

    // Used by elements and subscriptions.
    template<class P>
    auto &elementFor(const P &provider) {
        using E = typename P::Element;
        return static_cast<E &>(elementForBase(provider));
    }
    ElementBase &elementForBase(const ProviderBase &provider);
    ElementBase *find(const ProviderBase &provider) const;
    void removeListener(const ProviderBase *provider, int id);
    // Builds under way: while any is, listeners are not called; the changes
    // they missed are delivered when the outermost build is over.
    bool isBuilding() const { return m_buildDepth > 0; }
    void enterBuild() { ++m_buildDepth; }
    void leaveBuild() { --m_buildDepth; }
    void deferNotification(ElementBase &element) { m_deferred.push_back(element.handle()); }
    // Calls the listeners that missed changes during builds, when no build is
    // under way (and no delivery already runs further up the stack). A
    // listener that throws does not keep the others from being told; the
    // first error is rethrown after all of them.
    void deliverPending();
    void scheduleDisposeCheck(ElementBase &element);
    void disposeElement(ElementBase &element);
    QObject *context() { return &m_context; }

private:
    std::map<const ProviderBase *, Override> m_overrides;
    std::unordered_map<const ProviderBase *, std::unique_ptr<ElementBase>> m_elements;
    std::vector<const ProviderBase *> m_creationOrder;
    QObject m_context;
    std::shared_ptr<bool> m_alive;
    int m_nextListenerId = 0;
    bool m_disposing = false;
    int m_buildDepth = 0;
    bool m_delivering = false;
    std::vector<std::shared_ptr<ElementBase *>> m_deferred;
};

// ---------------------------------------------------------------------------
// Provider kinds.

template<class T>
class Provider : public ProviderBase {
public:
    using State = T;
    using ValueType = T;
    using Body = std::function<T(Ref)>;

    class Element : public StateElement<T> {
    public:
        Element(ProviderContainer &c, const ProviderBase &p, Body body)
            : StateElement<T>(c, p), m_body(std::move(body)) {}

    protected:
        void performBuild(Ref ref) override {
            try {
                this->setState(m_body(ref));
            } catch (...) {
                this->setError(std::current_exception());
            }
        }

    private:
        Body m_body;
    };

    Provider(std::string name, Body body, bool autoDispose = false, const FamilyBase *family = nullptr)
        : ProviderBase(std::move(name), autoDispose, family), m_body(std::move(body)) {}

    std::unique_ptr<ElementBase> createElement(ProviderContainer &c) const override {
        return std::make_unique<Element>(c, *this, m_body);
    }

    Override overrideWithValue(T value) const {
        return overrideWith([value](Ref) { return value; });
    }
    Override overrideWith(Body body) const {
        const ProviderBase *self = this;
        return {self, [self, body](ProviderContainer &c) { return std::make_unique<Element>(c, *self, body); }};
    }

private:
    Body m_body;
};

// Shared by the asynchronous kinds: the element of an AsyncValue<T>.
template<class T>
class AsyncElement : public StateElement<AsyncValue<T>> {
public:
    using StateElement<AsyncValue<T>>::StateElement;

    // Enters loading, keeping the previous value, then settles with the task's outcome
    // unless a newer build started in the meantime.
    void track(QCoro::Task<T> task, const Ref &ref) {
        const auto &cur = this->current();
        this->setState(cur ? AsyncValue<T>::loading().withPrevious(*cur) : AsyncValue<T>::loading());
        auto handle = this->handle();
        const quint64 gen = this->generation();
        whenDone<T>(
            std::move(task),
            [handle, gen](T value) {
                if (*handle && (*handle)->generation() == gen) {
                    auto *self = static_cast<AsyncElement *>(*handle);
                    self->setState(AsyncValue<T>::data(std::move(value), self->answeredFromCache()));
                }
            },
            [handle, gen](std::exception_ptr e) {
                try {
                    std::rethrow_exception(e);
                } catch (const BuildOvertaken &) {
                    return; // a later request's answer is (or will be) the state
                } catch (...) {
                }
                if (*handle && (*handle)->generation() == gen) {
                    auto *self = static_cast<AsyncElement *>(*handle);
                    const auto &prev = self->current();
                    auto next = AsyncValue<T>::error(e);
                    self->setState(prev ? next.withPrevious(*prev) : next);
                }
            });
        (void)ref;
    }
};

template<class T>
class FutureProvider : public ProviderBase {
public:
    using State = AsyncValue<T>;
    using ValueType = T;
    using Body = std::function<QCoro::Task<T>(Ref)>;

    class Element : public AsyncElement<T> {
    public:
        Element(ProviderContainer &c, const ProviderBase &p, Body body)
            : AsyncElement<T>(c, p), m_body(std::move(body)) {}
        bool settledWithError() const override {
            const auto &cur = this->current();
            return cur && cur->hasError() && !cur->isLoading();
        }

    protected:
        void performBuild(Ref ref) override {
            QCoro::Task<T> task = startBody(ref);
            this->track(std::move(task), ref);
        }

    private:
        QCoro::Task<T> startBody(Ref ref) {
            try {
                return m_body(ref);
            } catch (...) {
                return failed(std::current_exception());
            }
        }
        static QCoro::Task<T> failed(std::exception_ptr e) {
            std::rethrow_exception(e);
            co_return *static_cast<T *>(nullptr);
        }
        Body m_body;
    };

    FutureProvider(std::string name, Body body, bool autoDispose = false, const FamilyBase *family = nullptr)
        : ProviderBase(std::move(name), autoDispose, family), m_body(std::move(body)) {}

    std::unique_ptr<ElementBase> createElement(ProviderContainer &c) const override {
        return std::make_unique<Element>(c, *this, m_body);
    }
    Override overrideWith(Body body) const {
        const ProviderBase *self = this;
        return {self, [self, body](ProviderContainer &c) { return std::make_unique<Element>(c, *self, body); }};
    }
    Override overrideWithValue(T value) const {
        return overrideWith([value](Ref) -> QCoro::Task<T> { co_return value; });
    }

private:
    Body m_body;
};

// The emitting end of a stream provider. Emissions of a build that was
// replaced or disposed are dropped.
template<class T>
class StreamSink {
public:
    StreamSink(std::shared_ptr<ElementBase *> handle, quint64 generation)
        : m_handle(std::move(handle)), m_generation(generation) {}
    void add(T value) const {
        if (auto *el = live())
            el->setState(AsyncValue<T>::data(std::move(value)));
    }
    void addError(std::exception_ptr error) const {
        if (auto *el = live()) {
            const auto &prev = el->current();
            auto next = AsyncValue<T>::error(error);
            el->setState(prev ? next.withPrevious(*prev) : next);
        }
    }
    bool isActive() const { return live() != nullptr; }

private:
    StateElement<AsyncValue<T>> *live() const {
        if (*m_handle && (*m_handle)->generation() == m_generation)
            return static_cast<StateElement<AsyncValue<T>> *>(*m_handle);
        return nullptr;
    }
    std::shared_ptr<ElementBase *> m_handle;
    quint64 m_generation;
};

template<class T>
class StreamProvider : public ProviderBase {
public:
    using State = AsyncValue<T>;
    using ValueType = T;
    using Body = std::function<void(Ref, StreamSink<T>)>;

    class Element : public StateElement<AsyncValue<T>> {
    public:
        Element(ProviderContainer &c, const ProviderBase &p, Body body)
            : StateElement<AsyncValue<T>>(c, p), m_body(std::move(body)) {}

    protected:
        void performBuild(Ref ref) override {
            const auto &cur = this->current();
            this->setState(cur ? AsyncValue<T>::loading().withPrevious(*cur) : AsyncValue<T>::loading());
            StreamSink<T> sink(this->handle(), this->generation());
            try {
                m_body(ref, sink);
            } catch (...) {
                sink.addError(std::current_exception());
            }
        }

    private:
        Body m_body;
    };

    StreamProvider(std::string name, Body body, bool autoDispose = false, const FamilyBase *family = nullptr)
        : ProviderBase(std::move(name), autoDispose, family), m_body(std::move(body)) {}

    std::unique_ptr<ElementBase> createElement(ProviderContainer &c) const override {
        return std::make_unique<Element>(c, *this, m_body);
    }
    Override overrideWith(Body body) const {
        const ProviderBase *self = this;
        return {self, [self, body](ProviderContainer &c) { return std::make_unique<Element>(c, *self, body); }};
    }

private:
    Body m_body;
};

// Base of the objects that own a notifier provider's state.
template<class T>
class Notifier {
public:
    using ValueType = T;
    virtual ~Notifier() = default;
    virtual T build() = 0;

    const T &state() const { return *m_element->current(); }
    void setState(T value) { m_element->setState(std::move(value)); }
    Ref &ref() { return *m_ref; }

    // Internal: bound by the element before each build.
    void attach(StateElement<T> *element, Ref ref) {
        m_element = element;
        m_ref.emplace(std::move(ref));
    }

private:
    StateElement<T> *m_element = nullptr;
    std::optional<Ref> m_ref;
};

template<class T>
class AsyncNotifier {
public:
    using ValueType = T;
    virtual ~AsyncNotifier() = default;
    virtual QCoro::Task<T> build() = 0;

    const AsyncValue<T> &state() const { return *m_element->current(); }
    void setState(AsyncValue<T> value) { m_element->setState(std::move(value)); }
    // Sets the state and tells everyone even when it equals the one held:
    // for a change of what the notifier answers beside its state.
    void setStateAndNotify(AsyncValue<T> value) { m_element->setState(std::move(value), /*always=*/true); }
    Ref &ref() { return *m_ref; }
    // Awaits the value of the current build (or of the state set since).
    QCoro::Task<T> future();

    void attach(AsyncElement<T> *element, Ref ref) {
        m_element = element;
        m_ref.emplace(std::move(ref));
    }

private:
    AsyncElement<T> *m_element = nullptr;
    std::optional<Ref> m_ref;
};

template<class N>
class NotifierProvider : public ProviderBase {
public:
    using Notifier = N;
    using ValueType = typename N::ValueType;
    using State = ValueType;
    using Factory = std::function<std::unique_ptr<N>()>;

    class Element : public StateElement<ValueType> {
    public:
        Element(ProviderContainer &c, const ProviderBase &p, Factory f)
            : StateElement<ValueType>(c, p), m_factory(std::move(f)) {}
        N &notifierObject() { return *m_notifier; }

    protected:
        void performBuild(Ref ref) override {
            if (!m_notifier)
                m_notifier = m_factory();
            m_notifier->attach(this, ref);
            try {
                this->setState(m_notifier->build());
            } catch (...) {
                this->setError(std::current_exception());
            }
        }

    private:
        Factory m_factory;
        std::unique_ptr<N> m_notifier;
    };

    explicit NotifierProvider(std::string name, Factory factory = [] { return std::make_unique<N>(); },
                              bool autoDispose = false, const FamilyBase *family = nullptr)
        : ProviderBase(std::move(name), autoDispose, family), m_factory(std::move(factory)) {}

    std::unique_ptr<ElementBase> createElement(ProviderContainer &c) const override {
        return std::make_unique<Element>(c, *this, m_factory);
    }
    Override overrideWith(Factory f) const {
        const ProviderBase *self = this;
        return {self, [self, f](ProviderContainer &c) { return std::make_unique<Element>(c, *self, f); }};
    }

private:
    Factory m_factory;
};

template<class N>
class AsyncNotifierProvider : public ProviderBase {
public:
    using Notifier = N;
    using ValueType = typename N::ValueType;
    using State = AsyncValue<ValueType>;
    using Factory = std::function<std::unique_ptr<N>()>;

    class Element : public AsyncElement<ValueType> {
    public:
        Element(ProviderContainer &c, const ProviderBase &p, Factory f)
            : AsyncElement<ValueType>(c, p), m_factory(std::move(f)) {}
        N &notifierObject() { return *m_notifier; }

    protected:
        void performBuild(Ref ref) override {
            if (!m_notifier)
                m_notifier = m_factory();
            m_notifier->attach(this, ref);
            this->track(startBuild(), ref);
        }

    private:
        QCoro::Task<ValueType> startBuild() {
            try {
                return m_notifier->build();
            } catch (...) {
                return failed(std::current_exception());
            }
        }
        static QCoro::Task<ValueType> failed(std::exception_ptr e) {
            std::rethrow_exception(e);
            co_return *static_cast<ValueType *>(nullptr);
        }
        Factory m_factory;
        std::unique_ptr<N> m_notifier;
    };

    explicit AsyncNotifierProvider(std::string name, Factory factory = [] { return std::make_unique<N>(); },
                                   bool autoDispose = false, const FamilyBase *family = nullptr)
        : ProviderBase(std::move(name), autoDispose, family), m_factory(std::move(factory)) {}

    std::unique_ptr<ElementBase> createElement(ProviderContainer &c) const override {
        return std::make_unique<Element>(c, *this, m_factory);
    }
    Override overrideWith(Factory f) const {
        const ProviderBase *self = this;
        return {self, [self, f](ProviderContainer &c) { return std::make_unique<Element>(c, *self, f); }};
    }

private:
    Factory m_factory;
};

// One provider per argument. Members are made on first use and live as long
// as the family; the same argument always gives the same provider.
template<class P, class Arg>
class Family : public FamilyBase {
public:
    using Maker = std::function<std::unique_ptr<P>(const Arg &, const std::string &name, const FamilyBase *)>;

    Family(std::string name, Maker maker) : FamilyBase(std::move(name)), m_maker(std::move(maker)) {}

    const P &operator()(const Arg &arg) const {
        std::lock_guard lock(m_mutex);
        auto it = m_members.find(arg);
        if (it == m_members.end())
            it = m_members.emplace(arg, m_maker(arg, name() + "(" + describe(arg) + ")", this)).first;
        return *it->second;
    }

private:
    static std::string describe(const Arg &arg) {
        if constexpr (std::is_same_v<Arg, QString>)
            return arg.toStdString();
        else if constexpr (std::is_arithmetic_v<Arg>)
            return std::to_string(arg);
        else if constexpr (requires(const Arg &a) { a.toString(); })
            return arg.toString().toStdString();
        else
            return "…";
    }
    Maker m_maker;
    mutable std::map<Arg, std::unique_ptr<P>> m_members;
    mutable std::mutex m_mutex;
};

template<class T, class Arg>
Family<FutureProvider<T>, Arg> futureFamily(std::string name, std::function<QCoro::Task<T>(Ref, Arg)> body,
                                             bool autoDispose = false) {
    return Family<FutureProvider<T>, Arg>(
        std::move(name), [body, autoDispose](const Arg &arg, const std::string &n, const FamilyBase *f) {
            return std::make_unique<FutureProvider<T>>(
                n, [body, arg](Ref ref) { return body(ref, arg); }, autoDispose, f);
        });
}

template<class T, class Arg>
Family<Provider<T>, Arg> providerFamily(std::string name, std::function<T(Ref, Arg)> body, bool autoDispose = false) {
    return Family<Provider<T>, Arg>(
        std::move(name), [body, autoDispose](const Arg &arg, const std::string &n, const FamilyBase *f) {
            return std::make_unique<Provider<T>>(
                n, [body, arg](Ref ref) { return body(ref, arg); }, autoDispose, f);
        });
}

template<class T, class Arg>
Family<StreamProvider<T>, Arg> streamFamily(std::string name, std::function<void(Ref, StreamSink<T>, Arg)> body,
                                             bool autoDispose = false) {
    return Family<StreamProvider<T>, Arg>(
        std::move(name), [body, autoDispose](const Arg &arg, const std::string &n, const FamilyBase *f) {
            return std::make_unique<StreamProvider<T>>(
                n, [body, arg](Ref ref, StreamSink<T> sink) { body(ref, sink, arg); }, autoDispose, f);
        });
}

// ---------------------------------------------------------------------------
// Awaiting a settled value.

namespace detail {
struct SettleAwaiter {
    ElementBase *element;
    bool await_ready() const noexcept { return element->isSettled(); }
    void await_suspend(std::coroutine_handle<> h) {
        QObject *ctx = element->container().context();
        element->addSettleWaiter([h, ctx] {
            // Resume from the event loop, never inside a state change.
            QMetaObject::invokeMethod(ctx, [h] { h.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}
};

QCoro::Task<void> awaitSettled(std::shared_ptr<ElementBase *> handle);
} // namespace detail

template<class P>
auto ProviderContainer::future(const P &provider) -> QCoro::Task<typename P::ValueType> {
    using T = typename P::ValueType;
    auto &el = elementFor(provider);
    el.pin();
    auto handle = el.handle();
    el.ensureBuilt();
    co_await detail::awaitSettled(handle);
    if (!*handle)
        throw ProviderDisposedError("provider " + provider.name() + " was disposed while awaited");
    auto *live = static_cast<typename P::Element *>(*handle);
    live->unpin();
    const AsyncValue<T> value = live->get();
    if (value.hasError())
        std::rethrow_exception(value.error());
    co_return value.value();
}

template<class T>
QCoro::Task<T> AsyncNotifier<T>::future() {
    auto handle = m_element->handle();
    m_element->pin();
    co_await detail::awaitSettled(handle);
    if (!*handle)
        throw ProviderDisposedError("notifier disposed while awaited");
    auto *el = static_cast<AsyncElement<T> *>(*handle);
    el->unpin();
    const AsyncValue<T> value = *el->current();
    if (value.hasError())
        std::rethrow_exception(value.error());
    co_return value.value();
}

// ---------------------------------------------------------------------------
// Ref members.

template<class P>
const typename P::State &Ref::watch(const P &provider) const {
    auto &self = element();
    auto &dep = self.container().elementFor(provider);
    self.addDependency(&dep);
    return dep.get();
}

template<class P>
const typename P::State &Ref::watchScope(const P &provider) const {
    auto &self = element();
    auto &dep = self.container().elementFor(provider);
    self.addScope(&dep);
    return dep.get();
}

template<class P, class K>
const typename P::State &Ref::watchScope(const P &provider, K key) const {
    auto &self = element();
    auto &dep = self.container().elementFor(provider);
    self.addScope(&dep); // a failing read below leaves every change counting
    const typename P::State &value = dep.get();
    self.addScope(&dep, [typed = &dep, key, held = key(value)]() {
        const auto &now = typed->current();
        return !now || !(key(*now) == held);
    });
    return value;
}

template<class P>
typename P::State Ref::read(const P &provider) const {
    return element().container().read(provider);
}

template<class P>
typename P::Notifier &Ref::notifier(const P &provider) const {
    return element().container().notifier(provider);
}

template<class P, class F>
void Ref::listen(const P &provider, F &&onChange) const {
    auto &self = element();
    self.keepSubscription(self.container().listen(provider, std::forward<F>(onChange)));
}

template<class P>
auto Ref::future(const P &provider) const {
    return element().container().future(provider);
}

} // namespace kestrin
