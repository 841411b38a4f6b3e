#pragma once

// A long test program run as several slices side by side: ctest starts it
// once per slice with KESTRIN_TEST_SLICE=k/n, and each run takes every n-th
// case from the k-th on, so that the slices together run every case once.
// Without the variable a run takes every case.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kestrin::test {

struct TestSlice {
    int slice = 1;  // 1 … slices
    int slices = 1;
};

// The slice of this run; a malformed value is a fault of the test's set-up.
inline TestSlice testSlice() {
    TestSlice s;
    const QString spec = qEnvironmentVariable("KESTRIN_TEST_SLICE");
    if (spec.isEmpty())
        return s;
    const QStringList parts = spec.split(QLatin1Char('/'));
    bool okSlice = false, okSlices = false;
    if (parts.size() == 2) {
        s.slice = parts[0].toInt(&okSlice);
        s.slices = parts[1].toInt(&okSlices);
    }
    if (!okSlice || !okSlices || s.slices < 1 || s.slice < 1 || s.slice > s.slices)
        qFatal("KESTRIN_TEST_SLICE=%s is not k/n with 1 <= k <= n", qPrintable(spec));
    return s;
}

// Whether the case at `index` (0, 1, … in the order the program runs its
// cases) belongs to this run's slice.
inline bool inThisSlice(int index) {
    const TestSlice s = testSlice();
    return index % s.slices == s.slice - 1;
}

// The cases counted so far in this run, across its test functions.
inline int &casesCounted() {
    static int counted = 0;
    return counted;
}

} // namespace kestrin::test

// The first statement of a test function (or a data-driven one: each row is a
// case) that only one slice runs; the others skip it. The cases are counted
// across the program's functions, in the order they run.
#define KESTRIN_TEST_IN_SLICES()                                                                                   \
    do {                                                                                                           \
        if (!kestrin::test::inThisSlice(kestrin::test::casesCounted()++))                                          \
            QSKIP("run by another slice of this program");                                                         \
    } while (false)
