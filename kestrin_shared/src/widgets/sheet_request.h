#pragma once

// The answer of a bottom sheet or a dialog to the code that opened it.
//
// Every opening of a KestrinBottomSheet, KestrinConfirmDialog or
// KestrinTextInputDialog makes one SheetRequest. It is answered once: with a
// value (`finish(value)`: the sheet's own action, "Save", "Delete", a chosen
// child) or without one (`dismiss()`: dragged away, a click outside, Esc, a
// cancel that means "no answer", or the sheet destroyed while open). The
// first answer counts; later ones are ignored.
//
// QML, with a callback:
//     sheet.show((value, answered) => { if (answered) ... })
//     confirm.ask(yes => { if (yes) vm.remove() })          // dismissed: false
// C++, awaited (a view model handed the request by its screen:
// `onClicked: vm.removeClass(confirm.ask())`):
//     void ManageClassesViewModel::removeClass(kestrin::SheetRequest *request) {
//         run(removeAfterYes(request->confirmed(), ...), ...);
//     }
//     QCoro::Task<void> removeAfterYes(QCoro::Task<bool> yes, ...) {
//         if (!co_await yes) co_return;                      // "no" or dismissed
//         ...
//     }
// `answer()` and `confirmed()` take what they need from the request when they
// are called: the request may be deleted while they wait, which answers "no
// result". Waiters resume from the event loop, never inside the call that
// answered (nor inside a destructor). A request deleted unanswered calls no
// callback: the screen that opened it is going away.

#include <QCoroTask>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace kestrin {

class SheetRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Whether an answer (with or without a value) has been given.
    Q_PROPERTY(bool done READ isDone NOTIFY finished)
    // Whether the answer carries a value (false while open and when dismissed).
    Q_PROPERTY(bool answered READ isAnswered NOTIFY finished)
    // The value of the answer; undefined while open and when dismissed.
    Q_PROPERTY(QVariant value READ value NOTIFY finished)

public:
    explicit SheetRequest(QObject *parent = nullptr);
    ~SheetRequest() override;

    bool isDone() const { return m_state->done; }
    bool isAnswered() const { return m_state->value.has_value(); }
    QVariant value() const { return m_state->value.value_or(QVariant()); }

    // Answers with `value`. Ignored once answered.
    Q_INVOKABLE void finish(const QVariant &value);
    // Answers with no value. Ignored once answered.
    Q_INVOKABLE void dismiss();
    // Calls `callback(value, answered)` once the request is answered (at once
    // when it already is); a dismissal passes undefined and false.
    Q_INVOKABLE void then(const QJSValue &callback);
    // Calls `callback(yes)` once answered: true only for the answer true.
    Q_INVOKABLE void thenYes(const QJSValue &callback);

    // The answer: the value, or nullopt when dismissed.
    QCoro::Task<std::optional<QVariant>> answer() const;
    // Whether the answer is a yes: the value true. A dismissal, false and any
    // other value are no.
    QCoro::Task<bool> confirmed() const;

signals:
    // Emitted once, when answered.
    void finished(bool answered, const QVariant &value);

public:
    // What waiters share with the request; it outlives the request.
    struct State {
        bool done = false;
        std::optional<QVariant> value;
        std::vector<std::coroutine_handle<>> waiters;
    };

private:
    struct Callback {
        QJSValue function;
        bool yesNo = false;
    };
    void settle(std::optional<QVariant> answer);
    void call(const Callback &callback) const;

    std::shared_ptr<State> m_state;
    QList<Callback> m_callbacks;
};

// The request of a sheet's or dialog's current opening, for the controls:
// begin() on opening, finish() or dismiss() on closing.
class SheetRequestSlot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The latest opening's request (null before the first).
    Q_PROPERTY(kestrin::SheetRequest *request READ request NOTIFY requestChanged)
    // Whether that request still waits for its answer.
    Q_PROPERTY(bool pending READ isPending NOTIFY pendingChanged)

public:
    using QObject::QObject;
    SheetRequest *request() const { return m_request; }
    bool isPending() const { return m_request && !m_request->isDone(); }

    // The request of an opening: the current one while it waits (the control
    // is open already), else a new one in place of the answered one.
    // `callback` (optional) is called as SheetRequest::then, or with
    // `yesNo` as SheetRequest::thenYes.
    Q_INVOKABLE kestrin::SheetRequest *begin(const QJSValue &callback = QJSValue(), bool yesNo = false);
    // Answer the current request (ignored once answered).
    Q_INVOKABLE void finish(const QVariant &value);
    Q_INVOKABLE void dismiss();

signals:
    void requestChanged();
    void pendingChanged();
    // The current request was answered.
    void finished(bool answered, const QVariant &value);

private:
    QPointer<SheetRequest> m_request;
};

// Whether an answer counts as a yes (the rule of `confirmed()`).
bool isYes(const std::optional<QVariant> &answer);

} // namespace kestrin
