#pragma once

// The app's one router. The router itself knows nothing of the app's screens:
// the app's composition registers how it is made (the route table the
// features contribute, the first location, the redirect and its refresh
// signal), and routerProvider makes it once per container from that.

#include "router.h"
#include "state/provider.h"

#include <functional>
#include <memory>

namespace kestrin {

// Makes the app's router with the provider's Ref (it may listen through it).
using RouterFactory = std::function<std::shared_ptr<Router>(Ref ref)>;

// Sets the factory routerProvider uses (once, by the app's composition).
void setRouterFactory(RouterFactory factory);

// The one router of the app, made on the root view's first watch and kept.
// Throws when no factory was set.
extern const Provider<std::shared_ptr<Router>> routerProvider;

} // namespace kestrin
