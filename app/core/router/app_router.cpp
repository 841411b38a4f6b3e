/*
 * Keeps the registered router factory in a function-local static, built on first use so that
 * static initialisation order does not matter, and has routerProvider call it.
 */
#include "app_router.h"

#include <stdexcept>

namespace kestrin {

static RouterFactory &registeredFactory() {
    static RouterFactory factory;
    return factory;
}

void setRouterFactory(RouterFactory factory) { registeredFactory() = std::move(factory); }

const Provider<std::shared_ptr<Router>> routerProvider("routerProvider", [](Ref ref) {
    const RouterFactory &factory = registeredFactory();
    if (!factory)
        throw std::logic_error("routerProvider: the app registered no router");
    return factory(ref);
});

} // namespace kestrin
