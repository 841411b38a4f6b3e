#pragma once

// Providers that load again whenever the machine comes back online. A
// provider (or a family, all of whose members then count) marks itself where
// it is defined:
//
//     const FutureProvider<QList<SchoolClass>> schoolClassesProvider(...);
//     static const RefreshOnReconnect schoolClassesOnReconnect(schoolClassesProvider);
//
// and the main shell invalidates every marked one once per return to online.

#include "state/provider.h"

#include <QList>

namespace kestrin {

class RefreshOnReconnect {
public:
    explicit RefreshOnReconnect(const ProviderBase &provider);
    explicit RefreshOnReconnect(const FamilyBase &family);
    RefreshOnReconnect(const RefreshOnReconnect &) = delete;
    RefreshOnReconnect &operator=(const RefreshOnReconnect &) = delete;
};

// One mark: a provider or a family.
struct ReconnectRefreshMark {
    const ProviderBase *provider = nullptr;
    const FamilyBase *family = nullptr;
    // The marked provider's or family's name.
    std::string name() const { return provider ? provider->name() : family->name(); }
};

// Every mark, in the order the marks were made (the order in which the
// feature libraries are linked, then the order within each file).
QList<ReconnectRefreshMark> reconnectRefreshMarks();

// Invalidates every marked provider and family in `container`, in mark order.
// A mark whose invalidation throws is logged and passed over; answers how
// many failed.
int invalidateOnReconnect(ProviderContainer &container);

// The backend answers again (the machine is back online, or the backend has
// answered reads the local cache answered for while it was slow, silent or
// away): every marked provider reloads, and so does every other one whose
// value is the cache's copy or whose read failed, so that nothing kept alive
// goes on showing the copy or the error of the time it could not answer.
// Answers how many failed.
int invalidateWhenBackendAnswers(ProviderContainer &container);

} // namespace kestrin
