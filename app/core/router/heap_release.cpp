#include "heap_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kestrin {

namespace {
int s_releases = 0;

std::function<void()> &releaseFunction() {
    static std::function<void()> function = [] {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    };
    return function;
}
} // namespace

HeapRelease::HeapRelease(QObject *parent) : QObject(parent) {
    m_soon.setSingleShot(true);
    m_soon.setInterval(kDelayMs);
    connect(&m_soon, &QTimer::timeout, this, &HeapRelease::release);
}

void HeapRelease::pagesClosed() {
    if (!m_soon.isActive())
        m_soon.start();
}

void HeapRelease::release() {
    ++s_releases;
    if (releaseFunction())
        releaseFunction()();
}

int HeapRelease::releases() { return s_releases; }

void HeapRelease::setReleaseFunction(std::function<void()> release) { releaseFunction() = std::move(release); }

} // namespace kestrin

#include "moc_heap_release.cpp"
