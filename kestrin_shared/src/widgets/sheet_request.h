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
    void settle(std::optional<QVariant> answer);
    void call(QJSValue callback) const;

    std::shared_ptr<State> m_state;
    QList<QJSValue> m_callbacks;
};

// Whether an answer counts as a yes (the rule of `confirmed()`).
bool isYes(const std::optional<QVariant> &answer);

} // namespace kestrin
