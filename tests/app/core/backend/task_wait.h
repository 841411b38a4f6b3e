#pragma once

// Runs a task to its end inside a test, spinning the event loop, and answers
// its value or rethrows its error. Fails (throws) after timeoutMs.

#include "state/async.h"
#include "test_waits.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace testing {

template<class T>
struct WaitState {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    QEventLoop *loop = nullptr;
};

template<class T>
T await(QCoro::Task<T> task, int timeoutMs = kestrin::test::kPatienceMs) {
    auto state = std::make_shared<WaitState<T>>();
    kestrin::whenDone<T>(
        std::move(task),
        [state](T value) {
            state->value.emplace(std::move(value));
            state->done = true;
            if (state->loop)
                state->loop->quit();
        },
        [state](std::exception_ptr error) {
            state->error = error;
            state->done = true;
            if (state->loop)
                state->loop->quit();
        });
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done)
        throw std::runtime_error("the task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->value);
}

inline QCoro::Task<bool> completed(QCoro::Task<void> inner) {
    co_await inner;
    co_return true;
}

inline void await(QCoro::Task<void> task, int timeoutMs = kestrin::test::kPatienceMs) {
    await<bool>(completed(std::move(task)), timeoutMs);
}

// Spins the event loop until pred() holds or timeoutMs pass; answers pred().
template<class Pred>
bool waitUntil(Pred pred, int timeoutMs = kestrin::test::kPatienceMs) {
    QElapsedTimer timer;
    timer.start();
    while (!pred() && timer.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pred();
}

} // namespace testing
