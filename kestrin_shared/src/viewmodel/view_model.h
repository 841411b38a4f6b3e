#pragma once

// The base of every view model.
//
// A view model is created by its screen in QML (or by a test in C++). It gets
// the provider container from one injected place: the ProviderScope set on
// the view model by the page that creates it, else the scope installed on its
// QML engine (the app installs one; a test installs its own). It takes the
// container once, when its component is complete, and then calls attached():
// the place where a view model binds the providers it shows. Nothing is read
// from a process-wide object in a constructor.
//
//   class WaitingViewModel : public ViewModel {
//       Q_OBJECT
//       QML_ELEMENT
//       Q_PROPERTY(QString email READ email NOTIFY userChanged)
//   protected:
//       void attached() override {
//           bindValue(authNotifierProvider, m_email, &WaitingViewModel::userChanged,
//                     [](const AsyncValue<MaybeUser> &s) { return emailOf(s); });
//       }
//   };
//
// In C++ tests: `auto vm = makeViewModel<WaitingViewModel>(container);`.

#include "async_state.h"
#include "record_list_model.h"
#include "state/async.h"
#include "state/provider.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrin {

// Where view models find their container: one per QML engine (installed by
// the app or a test), or one handed to a view model by its page.
class ProviderScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("installed by the app or a test")

public:
    explicit ProviderScope(ProviderContainer *container, QObject *parent = nullptr)
        : QObject(parent), m_container(container) {}
    ProviderContainer *container() const { return m_container; }

    // Makes `container` the scope of every view model created by `engine`.
    static ProviderScope *install(QQmlEngine *engine, ProviderContainer *container);
    // The scope installed on `engine`, or null.
    static ProviderScope *of(QQmlEngine *engine);

private:
    ProviderContainer *m_container;
};

// A view model's "an action runs" flag (saving, sending, creating), the one
// its screen's busy button shows:
//
//     Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
//     bool saving() const { return m_saving; }
//     BusyFlag m_saving{this, &MyViewModel::savingChanged};
class BusyFlag {
public:
    template<class D>
    BusyFlag(D *owner, void (D::*changed)()) : m_changed([owner, changed] { emit(owner->*changed)(); }) {}
    BusyFlag(const BusyFlag &) = delete;
    BusyFlag &operator=(const BusyFlag &) = delete;

    bool isOn() const { return m_on; }
    operator bool() const { return m_on; }
    void set(bool on) {
        if (on == m_on)
            return;
        m_on = on;
        m_changed();
    }

private:
    bool m_on = false;
    std::function<void()> m_changed;
};

// How a view model's action leaves its busy flag when it succeeded.
enum class AfterSuccess {
    Ready,    // off again: the form can be used again
    StayBusy, // on: the action closed its form, which must not start it again while it goes
};

class ViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    // Set by the page that creates the view model, when it is not the engine's.
    Q_PROPERTY(kestrin::ProviderScope *scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(bool attached READ isAttached NOTIFY attachedChanged)

public:
    explicit ViewModel(QObject *parent = nullptr);
    ~ViewModel() override;

    ProviderScope *scope() const { return m_scope; }
    void setScope(ProviderScope *scope);
    bool isAttached() const { return m_container != nullptr; }
    // The container; null until the view model is attached.
    ProviderContainer *container() const { return m_container; }

    void classBegin() override {}
    void componentComplete() override;

    // For C++ tests: attaches to `container` as a completed component would.
    void attachTo(ProviderContainer &container);

signals:
    void scopeChanged();
    void attachedChanged();
    // A short message for the snack bar of the screen.
    void message(const QString &text);

protected:
    // Called once, when the container is known: bind the providers here.
    virtual void attached() {}

    // Calls `onChange(state)` with the provider's state now and after every
    // change, and again with the state held when the language changes (so
    // that texts made from it are made anew in the new language).
    template<class P, class F>
    void follow(const P &provider, F onChange) {
        using State = typename P::State;
        auto apply = std::make_shared<F>(std::move(onChange));
        m_subscriptions.push_back(
            m_container->listen(provider, [apply](const State *, const State &next) { (*apply)(next); }));
        m_replays.push_back([this, p = &provider, apply] { (*apply)(m_container->read(*p)); });
        (*apply)(m_container->read(provider));
    }

    // The language changed: every follow() is called again with the state
    // its provider holds, then retranslate() runs. By default it tells QML
    // that every text property may have changed (emits the change signal,
    // without arguments, of each QString property), so that getters that
    // call tr are read again; a view model whose texts are made otherwise
    // (rows made by an action) makes them anew here.
    virtual void retranslate();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Calls `onChange(state)` after every later change only (no call now).
    template<class P, class F>
    void onChange(const P &provider, F onChange) {
        using State = typename P::State;
        m_subscriptions.push_back(m_container->listen(
            provider, [f = std::move(onChange)](const State *, const State &next) { f(next); }));
    }

    // Keeps the provider alive (built, and not disposed) while the view model exists.
    template<class P>
    void keepAlive(const P &provider) {
        using State = typename P::State;
        m_subscriptions.push_back(m_container->listen(provider, [](const State *, const State &) {}));
    }

    // Keeps `member` equal to `map(state)` of the provider and emits `signal`
    // whenever it changes.
    template<class P, class T, class D, class Map>
    void bindValue(const P &provider, T &member, void (D::*signal)(), Map map) {
        D *self = static_cast<D *>(this);
        follow(provider, [self, &member, signal, map](const typename P::State &state) {
            T next = map(state);
            if (next == member)
                return;
            member = std::move(next);
            emit(self->*signal)();
        });
    }

    // Keeps `state` in step with an asynchronous provider and `model` with its
    // records (whenever it holds a value).
    template<class P, class Record>
    void bindList(const P &provider, AsyncState *state, RecordListModel<Record> *model) {
        follow(provider, [state, model](const typename P::State &value) {
            if (const auto *records = value.valueOrNull())
                model->setRecords(*records);
            state->set(value);
        });
    }

    // Keeps `state` in step with an asynchronous provider and calls `onValue`
    // with its value whenever it holds one.
    template<class P, class F>
    void bindAsync(const P &provider, AsyncState *state, F onValue) {
        follow(provider, [state, onValue](const typename P::State &value) {
            if (const auto *v = value.valueOrNull())
                onValue(*v);
            state->set(value);
        });
    }

    // Runs `task` and calls `onValue` / `onError` only while this view model
    // exists (a closed screen is never called back).
    template<class T, class OnValue, class OnError>
    void run(QCoro::Task<T> task, OnValue onValue, OnError onError) {
        whenDoneFor<T>(this, std::move(task), std::move(onValue), std::move(onError));
    }

    // Runs one action that the screen starts and does not wait for (a save,
    // a send, a create): the way every such action of a view model runs.
    //  - While `busy` is on the action is refused (answers false): a second
    //    click, or a second way into the same action, starts nothing.
    //  - `busy` goes on before `start()` makes the task, so the button is
    //    disabled before anything is sent.
    //  - `onValue(value)` (or `onValue()` for a task without a value) gets
    //    the outcome while the view model exists.
    //  - Finally, whatever happened: `busy` goes off (on success it stays on
    //    with AfterSuccess::StayBusy), and any exception, of the task or of
    //    `onValue`, is shown as "Error: <message>" through showError.
    template<class Start, class OnValue>
    bool runAction(BusyFlag &busy, Start start, OnValue onValue, AfterSuccess after = AfterSuccess::Ready) {
        if (busy.isOn())
            return false;
        busy.set(true);
        using Task = std::invoke_result_t<Start>;
        using T = typename Task::value_type;
        QPointer<ViewModel> self(this);
        auto finish = [self, &busy](std::exception_ptr error, bool succeeded, AfterSuccess after) {
            if (!self)
                return;
            if (!succeeded || after == AfterSuccess::Ready)
                busy.set(false);
            if (error)
                self->showError(actionErrorText(error));
        };
        Task task = startTask<Task>(std::move(start));
        if constexpr (std::is_void_v<T>) {
            whenDone<void>(
                std::move(task),
                [self, onValue = std::move(onValue), finish, after]() mutable {
                    if (!self)
                        return;
                    std::exception_ptr error;
                    try {
                        onValue();
                    } catch (...) {
                        error = std::current_exception();
                    }
                    finish(error, !error, after);
                },
                [finish, after](std::exception_ptr e) { finish(e, false, after); });
        } else {
            whenDone<T>(
                std::move(task),
                [self, onValue = std::move(onValue), finish, after](T value) mutable {
                    if (!self)
                        return;
                    std::exception_ptr error;
                    try {
                        onValue(std::move(value));
                    } catch (...) {
                        error = std::current_exception();
                    }
                    finish(error, !error, after);
                },
                [finish, after](std::exception_ptr e) { finish(e, false, after); });
        }
        return true;
    }

    // Shows the failure of an action (the "Error: …" text); by default
    // through the message signal, the screen's snack bar.
    virtual void showError(const QString &text) { emit message(text); }
    // "Error: " followed by the exception's message.
    static QString actionErrorText(const std::exception_ptr &error);

private:
    // The task of an action; a start that throws before its first await
    // becomes a task that fails with that error.
    template<class Task, class Start>
    static Task startTask(Start start) {
        try {
            return start();
        } catch (...) {
            return failedTask<Task>(std::current_exception());
        }
    }
    template<class Task>
    static Task failedTask(std::exception_ptr error) {
        std::rethrow_exception(error);
        if constexpr (std::is_void_v<typename Task::value_type>)
            co_return;
        else
            co_return *static_cast<typename Task::value_type *>(nullptr);
    }

    void attachContainer(ProviderContainer *container);

    QPointer<ProviderScope> m_scope;
    ProviderContainer *m_container = nullptr;
    std::vector<Subscription> m_subscriptions;
    std::vector<std::function<void()>> m_replays;
};

// A view model attached to `container`, for tests and C++ callers.
template<class VM, class... Args>
std::unique_ptr<VM> makeViewModel(ProviderContainer &container, Args &&...args) {
    auto vm = std::make_unique<VM>(std::forward<Args>(args)...);
    vm->attachTo(container);
    return vm;
}

} // namespace kestrin
