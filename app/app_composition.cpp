#include "app_composition.h"

#include "core/desktop/app_startup.h"
#include "core/router/app_router.h"
#include "features/shell/app_routes.h"
#include "features/shell/kestrin_staff_app.h"

namespace kestrin {

void composeApp() {
    // The router: the route table the features contribute, with the sign-in redirect.
    setRouterFactory(&makeAppRouter);
    // The state behind the root view: theme, language and router.
    setRootStateFactory([](ProviderContainer &container, QQmlEngine *engine) -> std::unique_ptr<QObject> {
        auto app = std::make_unique<KestrinStaffApp>(container, engine);
        KestrinStaffApp::setInstance(app.get());
        return app;
    });
}

namespace {
const bool composed = (composeApp(), true);
} // namespace

} // namespace kestrin
