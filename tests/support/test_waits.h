#pragma once

// How long a test waits for the state it needs: a signal, a row, a count,
// an item on the screen. The ceiling is generous on purpose: the suite runs
// in parallel on small, busy machines, and a wait whose state arrives ends
// at once, so a long ceiling costs nothing when the code works. A bound the
// product promises (a deadline, a time-out under test) is not a wait: such a
// test keeps its own figure and says why.
//
//   KESTRIN_TRY_VERIFY(model->rowCount() == 3);
//   KESTRIN_TRY_COMPARE(h.location(), QStringLiteral("/home"));
//   QVERIFY(spy.wait(kestrin::test::kPatienceMs));
//
// The macros are QTRY_VERIFY / QTRY_VERIFY2 / QTRY_COMPARE with that
// patience, measured on the clock, at Qt's pace (the event loop runs 50 ms
// between two looks); unlike Qt's they do not wait twice as long again after
// a time-out to report how late the state came.

#include <QDeadlineTimer>
#include <QTest>

namespace kestrin::test {

inline constexpr int kPatienceMs = 30000;

namespace detail {

// Whether the test running has already failed: a wait then ends at once.
inline bool testFailed() { return QTest::runningTest() && QTest::currentTestFailed(); }

// Runs the event loop until `done` holds, the test has failed or the
// patience is over; whether `done` holds.
template<class Done>
bool tryUntil(Done done) {
    if (done())
        return true;
    QTest::qWait(0);
    const QDeadlineTimer deadline(kPatienceMs);
    while (!done()) {
        if (deadline.hasExpired() || testFailed())
            return false;
        QTest::qWait(50);
    }
    return true;
}

} // namespace detail

} // namespace kestrin::test

#define KESTRIN_TRY_WAIT_IMPL(condition)                                                                               \
    (void)::kestrin::test::detail::tryUntil([&]() -> bool { return static_cast<bool>(condition); })

#define KESTRIN_TRY_VERIFY(expr)                                                                                       \
    do {                                                                                                               \
        KESTRIN_TRY_WAIT_IMPL(expr);                                                                                   \
        QVERIFY(expr);                                                                                                 \
    } while (false)

#define KESTRIN_TRY_VERIFY2(expr, message)                                                                             \
    do {                                                                                                               \
        KESTRIN_TRY_WAIT_IMPL(expr);                                                                                   \
        QVERIFY2(expr, message);                                                                                       \
    } while (false)

#define KESTRIN_TRY_COMPARE(actual, expected)                                                                          \
    do {                                                                                                               \
        KESTRIN_TRY_WAIT_IMPL((actual) == (expected));                                                                 \
        QCOMPARE(actual, expected);                                                                                    \
    } while (false)
