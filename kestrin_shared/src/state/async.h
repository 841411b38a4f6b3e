#pragma once

// Small helpers around QCoro tasks: every asynchronous operation of the
// project is a QCoro::Task; these start one without awaiting it and deliver
// its outcome to callbacks, optionally only while a QObject is still alive.

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace kestrin {

// A coroutine that starts at once and frees itself when it ends. Its
// parameters (the task it awaits, the callbacks) live in its own frame, so
// nothing it needs can go away while it waits.
struct Detached {
    struct promise_type {
        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

namespace detail {
template<class T, class OnValue, class OnError>
Detached runDetached(QCoro::Task<T> task, OnValue onValue, OnError onError) {
    std::exception_ptr error;
    std::optional<T> value;
    try {
        value.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        onError(error);
    else
        onValue(std::move(*value));
}

template<class OnValue, class OnError>
Detached runDetachedVoid(QCoro::Task<void> task, OnValue onValue, OnError onError) {
    std::exception_ptr error;
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        onError(error);
    else
        onValue();
}
} // namespace detail

// Runs `task` to its end; `onValue(value)` or `onError(exception_ptr)` is
// called with its outcome. For Task<void>, `onValue()` takes no argument.
template<class T, class OnValue, class OnError>
void whenDone(QCoro::Task<T> task, OnValue onValue, OnError onError) {
    if constexpr (std::is_void_v<T>)
        detail::runDetachedVoid(std::move(task), std::move(onValue), std::move(onError));
    else
        detail::runDetached<T>(std::move(task), std::move(onValue), std::move(onError));
}

// Starts `task` and forgets it; an error it ends with is dropped.
template<class T>
void fireAndForget(QCoro::Task<T> task) {
    if constexpr (std::is_void_v<T>)
        whenDone<void>(std::move(task), [] {}, [](std::exception_ptr) {});
    else
        whenDone<T>(std::move(task), [](auto &&) {}, [](std::exception_ptr) {});
}

// Like whenDone, but the callbacks run only while `context` still exists: a
// view that started an operation and was closed before it ended is never
// called back.
template<class T, class OnValue, class OnError>
void whenDoneFor(QObject *context, QCoro::Task<T> task, OnValue onValue, OnError onError) {
    QPointer<QObject> guard(context);
    if constexpr (std::is_void_v<T>) {
        whenDone<void>(
            std::move(task),
            [guard, onValue = std::move(onValue)]() mutable {
                if (guard)
                    onValue();
            },
            [guard, onError = std::move(onError)](std::exception_ptr e) mutable {
                if (guard)
                    onError(e);
            });
    } else {
        whenDone<T>(
            std::move(task),
            [guard, onValue = std::move(onValue)](T v) mutable {
                if (guard)
                    onValue(std::move(v));
            },
            [guard, onError = std::move(onError)](std::exception_ptr e) mutable {
                if (guard)
                    onError(e);
            });
    }
}

} // namespace kestrin
