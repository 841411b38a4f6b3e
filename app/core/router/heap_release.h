#pragma once

// Closed pages free their items, view models and rows, but the C library
// keeps the freed heap for the process: a tour of a few screens leaves
// megabytes resident that nothing uses. Once a view that closed pages has
// stopped moving (its pop transition over, the pages deleted), the freed
// heap is handed back to the system. Never during a transition: the release
// walks the heap on the GUI thread.

#include <QObject>
#include <QQmlEngine>
#include <QTimer>

#include <functional>

namespace kestrin {

class HeapRelease : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit HeapRelease(QObject *parent = nullptr);

    // A page view closed pages and is at rest: release the freed heap once
    // the deletions queued with them have run. Calls in between are one.
    Q_INVOKABLE void pagesClosed();

    // How many releases ran in this process.
    static int releases();
    // What a release does (tests watch it); the C library's trim by default.
    static void setReleaseFunction(std::function<void()> release);

    // Long enough for the closed pages' deferred deletions to have run.
    static constexpr int kDelayMs = 200;

private:
    void release();
    QTimer m_soon;
};

} // namespace kestrin
