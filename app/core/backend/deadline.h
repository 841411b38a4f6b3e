#pragma once

// Waiting for a task no longer than a deadline: for the steps the user waits
// on (start-up, sign-in) while a backend that takes the connection but never
// answers would hold them for the whole request timeout.
//
//   auto online = readProfile(...);
//   std::optional<Profile> profile = co_await untilDeadline(std::move(online), 4000ms);
//   if (!profile) … // not in time: the read goes on in the background
//
// The task runs to its end either way; after the deadline its outcome is
// dropped. Its error, when it fails in time, reaches the caller.

#include "state/async.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

namespace kestrin {

// A task started now and waited for in steps: first for a while, then (when
// the caller still wants it) to its end. It runs to its end whether or not
// anybody waits; its value or error is kept for take().
//
//   InFlight<Rows> read(readOnline());
//   if (!co_await read.waitFor(2500ms)) … // not yet: do something else first
//   co_await read.waitUntilDone();
//   Rows rows = read.take(); // or its error
template<class T>
class InFlight {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool finished = false;
        std::coroutine_handle<> waiter;
        quint64 wait = 0; // which wait a timer belongs to
    };

    // Resumes whoever waits, from the event loop; a wake meant for an
    // earlier wait (`wait` no longer current) does nothing.
    static void wake(const std::shared_ptr<State> &state, std::optional<quint64> wait) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, wait] {
                if (wait && *wait != state->wait)
                    return;
                if (auto h = std::exchange(state->waiter, nullptr))
                    h.resume();
            },
            Qt::QueuedConnection);
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        Awaiter(const Awaiter &o) : m_state(o.m_state) {}
        Awaiter &operator=(const Awaiter &) = delete;
        // A coroutine destroyed while it waits here is never resumed.
        ~Awaiter() {
            if (m_suspended)
                m_state->waiter = nullptr;
        }
        bool await_ready() const noexcept { return m_state->finished; }
        void await_suspend(std::coroutine_handle<> h) noexcept {
            m_suspended = true;
            m_state->waiter = h;
        }
        void await_resume() noexcept { m_suspended = false; }

    private:
        std::shared_ptr<State> m_state;
        bool m_suspended = false;
    };

public:
    explicit InFlight(QCoro::Task<T> task) : m_state(std::make_shared<State>()) {
        auto state = m_state;
        whenDone<T>(
            std::move(task),
            [state](T value) {
                state->value.emplace(std::move(value));
                state->finished = true;
                wake(state, std::nullopt);
            },
            [state](std::exception_ptr error) {
                state->error = error;
                state->finished = true;
                wake(state, std::nullopt);
            });
    }

    bool finished() const { return m_state->finished; }

    // Whether the task has ended within `limit` (at once when it had).
    QCoro::Task<bool> waitFor(std::chrono::milliseconds limit) {
        auto state = m_state;
        if (state->finished)
            co_return true;
        const quint64 wait = ++state->wait;
        QTimer::singleShot(limit, QCoreApplication::instance(), [state, wait] {
            if (!state->finished && state->wait == wait)
                wake(state, wait);
        });
        co_await Awaiter(state);
        ++state->wait; // a timer still pending belongs to a wait that is over
        co_return state->finished;
    }

    QCoro::Task<void> waitUntilDone() {
        auto state = m_state;
        ++state->wait;
        while (!state->finished)
            co_await Awaiter(state);
    }

    // The task's value, or its error thrown; only once it has finished.
    T take() {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return std::move(*m_state->value);
    }

private:
    std::shared_ptr<State> m_state;
};

// The task's value when it completes within `limit`, else nothing.
template<class T>
QCoro::Task<std::optional<T>> untilDeadline(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    InFlight<T> flight(std::move(task));
    auto wait = flight.waitFor(limit);
    if (!co_await wait)
        co_return std::nullopt;
    co_return std::optional<T>(flight.take());
}

} // namespace kestrin
