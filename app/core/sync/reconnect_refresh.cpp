/*
 * Keeps a process-wide list of marked providers and families and invalidates them in a container.
 * RefreshOnReconnect objects append to the list through add(); the invalidation functions walk a
 * copy of it and count what throws. Marks hold plain pointers, so what they point to must outlive
 * them.
 */
#include "reconnect_refresh.h"

#include "core/logging.h"

#include <mutex>

namespace kestrin {

namespace {

// Marks are made while the libraries load, before anything else runs.
struct Registry {
    std::mutex mutex;
    QList<ReconnectRefreshMark> marks;
};

Registry &registry() {
    // Built on first use, so a mark made by a static initialiser in another source file finds it
    // ready whatever the order.
    static Registry r;
    return r;
}

void add(ReconnectRefreshMark mark) {
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.marks.append(mark);
}

} // namespace

RefreshOnReconnect::RefreshOnReconnect(const ProviderBase &provider) { add({&provider, nullptr}); }

RefreshOnReconnect::RefreshOnReconnect(const FamilyBase &family) { add({nullptr, &family}); }

QList<ReconnectRefreshMark> reconnectRefreshMarks() {
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    // A copy, so the lock is released before an invalidation runs code that might add a mark.
    return r.marks;
}

int invalidateOnReconnect(ProviderContainer &container) {
    int failed = 0;
    for (const ReconnectRefreshMark &mark : reconnectRefreshMarks()) {
        // One mark that fails (its rebuild, or a listener of it, throws)
        // must not keep the marks after it from reloading.
        try {
            if (mark.provider)
                container.invalidate(*mark.provider);
            else
                container.invalidate(*mark.family);
        } catch (...) {
            ++failed;
            qCWarning(lcSync).noquote() << "[Sync] reload after reconnect failed for"
                                        << QString::fromStdString(mark.name()) << "→"
                                        << errorMessage(std::current_exception());
        }
    }
    return failed;
}

int invalidateWhenBackendAnswers(ProviderContainer &container) {
    int failed = invalidateOnReconnect(container);
    try {
        container.invalidateCachedOrFailed();
    } catch (...) {
        ++failed;
        qCWarning(lcSync).noquote() << "[Sync] reload of cached or failed reads failed →"
                                    << errorMessage(std::current_exception());
    }
    return failed;
}

} // namespace kestrin
