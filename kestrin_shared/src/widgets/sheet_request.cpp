/*
 * Carries one answer, a value or none, from whoever closes a sheet to the callbacks and coroutines
 * that wait for it. The answer lives in a State shared with each waiting coroutine, so it stays
 * readable after the request is deleted. Suspended coroutines are resumed later through the event
 * loop, while the finished signal and the callbacks run inside the call that answers. The slot
 * holds the request of the current opening and replaces it at the first begin() after its answer.
 */
#include "sheet_request.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJSEngine>
#include <QMetaObject>

namespace kestrin {

namespace {

// Suspends until the shared state is answered; resumed from the event loop.
struct AnswerAwaiter {
    std::shared_ptr<SheetRequest::State> state;
    // Awaiting a request that is already answered does not suspend; the coroutine goes straight on
    // with the stored value.
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
    std::optional<QVariant> await_resume() const { return state->value; }
};

// The awaiter is named: g++ 12 mishandles a temporary awaiter in the
// co_await's own full expression.
QCoro::Task<std::optional<QVariant>> awaitAnswer(std::shared_ptr<SheetRequest::State> state) {
    AnswerAwaiter awaiter{std::move(state)};
    std::optional<QVariant> answer = co_await awaiter;
    co_return answer;
}

QCoro::Task<bool> awaitYes(std::shared_ptr<SheetRequest::State> state) {
    AnswerAwaiter awaiter{std::move(state)};
    const std::optional<QVariant> answer = co_await awaiter;
    co_return isYes(answer);
}

// Resumes from the event loop: never inside the call that answered, nor
// inside a destructor.
void resumeWaiters(SheetRequest::State &state) {
    // The list is emptied before the handles are queued, so that none is resumed twice, which
    // would be undefined behaviour.
    auto waiters = std::exchange(state.waiters, {});
    for (std::coroutine_handle<> waiter : waiters)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

} // namespace

bool isYes(const std::optional<QVariant> &answer) {
    // The type is checked first because toBool() converts: the number 1 or the string "true" would
    // otherwise pass as a yes.
    return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

SheetRequest::SheetRequest(QObject *parent) : QObject(parent), m_state(std::make_shared<State>()) {}

SheetRequest::~SheetRequest() {
    // A request that goes away unanswered (its sheet closed with its screen)
    // answers "no result" to whoever still waits. No signal, no callback: the
    // object is half gone.
    m_callbacks.clear();
    if (!m_state->done) {
        // The value stays empty, so answer() yields nullopt and confirmed() yields false.
        m_state->done = true;
        resumeWaiters(*m_state);
    }
}

void SheetRequest::finish(const QVariant &value) { settle(value); }

void SheetRequest::dismiss() { settle(std::nullopt); }

void SheetRequest::settle(std::optional<QVariant> answer) {
    if (m_state->done)
        return;
    // Set before anything is notified: a handler or callback that answers again returns at the
    // check above.
    m_state->done = true;
    m_state->value = std::move(answer);
    resumeWaiters(*m_state);

    emit finished(m_state->value.has_value(), value());
    // Taken out before the loop, and done is already set, so a callback that calls then() is
    // served at once and does not grow the list being walked.
    const auto callbacks = std::exchange(m_callbacks, {});
    for (const Callback &callback : callbacks)
        call(callback);
}

void SheetRequest::call(const Callback &callback) const {
    const bool answered = m_state->value.has_value();
    QJSValueList arguments;
    if (callback.yesNo) {
        arguments = {QJSValue(isYes(m_state->value))};
    } else {
        // Converting the value needs a JS engine, and the parent's serves when the request has
        // none. With neither, the callback gets undefined but still the true `answered`.
        QJSEngine *engine = qjsEngine(this);
        if (!engine && parent())
            engine = qjsEngine(parent());
        QJSValue argument(QJSValue::UndefinedValue);
        if (answered && engine)
            argument = engine->toScriptValue(value());
        arguments = {argument, QJSValue(answered)};
    }
    const QJSValue result = QJSValue(callback.function).call(arguments);
    // A script exception comes back as an error value; it is logged and the remaining callbacks
    // still run.
    if (result.isError())
        qWarning().noquote() << QStringLiteral("%1:%2: %3")
                                    .arg(result.property(QStringLiteral("fileName")).toString(),
                                         result.property(QStringLiteral("lineNumber")).toString(), result.toString());
}

void SheetRequest::then(const QJSValue &callback) {
    // Also drops the undefined callback that SheetRequestSlot::begin passes by default.
    if (!callback.isCallable())
        return;
    if (!m_state->done)
        m_callbacks.append({callback, false});
    else
        call({callback, false});
}

void SheetRequest::thenYes(const QJSValue &callback) {
    if (!callback.isCallable())
        return;
    if (!m_state->done)
        m_callbacks.append({callback, true});
    else
        call({callback, true});
}

SheetRequest *SheetRequestSlot::begin(const QJSValue &callback, bool yesNo) {
    if (!isPending()) {
        // Deleted later because begin() may be running inside a callback of this very request,
        // whose settle() is still on the stack.
        if (m_request)
            m_request->deleteLater();
        m_request = new SheetRequest(this);
        // QML receives this pointer; C++ ownership keeps the JS garbage collector from deleting it
        // while the slot uses it.
        QJSEngine::setObjectOwnership(m_request, QJSEngine::CppOwnership);
        connect(m_request, &SheetRequest::finished, this, [this](bool answered, const QVariant &value) {
            emit pendingChanged();
            emit finished(answered, value);
        });
        emit requestChanged();
        emit pendingChanged();
    }
    // Registered after the signals: if one of their handlers has already answered the request, the
    // callback runs right here.
    if (yesNo)
        m_request->thenYes(callback);
    else
        m_request->then(callback);
    return m_request;
}

void SheetRequestSlot::finish(const QVariant &value) {
    if (m_request)
        m_request->finish(value);
}

void SheetRequestSlot::dismiss() {
    if (m_request)
        m_request->dismiss();
}

// The coroutine is a free function given the state, so its frame holds no pointer to the request.
QCoro::Task<std::optional<QVariant>> SheetRequest::answer() const { return awaitAnswer(m_state); }

QCoro::Task<bool> SheetRequest::confirmed() const { return awaitYes(m_state); }

} // namespace kestrin

#include "moc_sheet_request.cpp"
