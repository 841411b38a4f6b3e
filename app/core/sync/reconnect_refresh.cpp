#include "reconnect_refresh.h"

#include <mutex>

namespace kestrin {

namespace {

// Marks are made while the libraries load, before anything else runs.
struct Registry {
    std::mutex mutex;
    QList<ReconnectRefreshMark> marks;
};

Registry &registry() {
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
    return r.marks;
}

void invalidateOnReconnect(ProviderContainer &container) {
    for (const ReconnectRefreshMark &mark : reconnectRefreshMarks()) {
        if (mark.provider)
            container.invalidate(*mark.provider);
        else
            container.invalidate(*mark.family);
    }
}

} // namespace kestrin
