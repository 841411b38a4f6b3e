#include "photo_providers.h"

#include "widgets/avatar_controller.h"

#include "config/kestrin_config.h"
#include "core/backend/backend_client_provider.h"
#include "features/shell/kestrin_staff_app.h"

namespace kestrin {

const Provider<std::shared_ptr<PhotoRepository>> photoRepositoryProvider(
    "photoRepositoryProvider", [](Ref ref) -> std::shared_ptr<PhotoRepository> {
        SupabaseClient *client = ref.watch(supabaseClientProvider);
        const KestrinConfig config = ref.watch(kestrinConfigProvider);
        return std::make_shared<PhotoRepository>(*client, config, PhotosFunctionClient::shared());
    });

namespace {

// The avatar view (a shared widget) reads the configuration record and the
// access token of the backend client of the running app's container.
const bool avatarBackendInstalled = [] {
    AvatarBackend backend;
    backend.config = []() -> KestrinConfig {
        KestrinStaffApp *app = KestrinStaffApp::instance();
        if (!app)
            throw std::runtime_error("the app has not started");
        return app->container().read(kestrinConfigProvider);
    };
    backend.accessToken = []() -> QString {
        KestrinStaffApp *app = KestrinStaffApp::instance();
        if (!app)
            return {};
        SupabaseClient *client = app->container().read(supabaseClientProvider);
        if (!client)
            return {};
        const auto session = client->auth().currentSession();
        return session ? session->accessToken : QString();
    };
    setAvatarBackend(std::move(backend));
    return true;
}();

} // namespace

} // namespace kestrin
