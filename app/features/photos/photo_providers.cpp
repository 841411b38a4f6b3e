#include "photo_providers.h"

#include "widgets/avatar_controller.h"
#include "config/kestrin_config.h"
#include "core/backend/supabase_client.h"
#include "features/shell/kestrin_staff_app.h"

namespace kestrin {

const Provider<std::shared_ptr<PhotoRepository>> photoRepositoryProvider(
    "photoRepositoryProvider", [](Ref ref) -> std::shared_ptr<PhotoRepository> {
        const KestrinConfig config = ref.watch(kestrinConfigProvider);
        return std::make_shared<PhotoRepository>(SupabaseClient::instance(), config);
    });

namespace {

// The avatar view (a shared widget) reads the configuration record of the
// running app and the access token of the process-wide backend client.
const bool avatarBackendInstalled = [] {
    AvatarBackend backend;
    backend.config = []() -> KestrinConfig {
        KestrinStaffApp *app = KestrinStaffApp::instance();
        if (!app)
            throw std::runtime_error("the app has not started");
        return app->container().read(kestrinConfigProvider);
    };
    backend.accessToken = []() -> QString {
        if (!SupabaseClient::isInitialized())
            return {};
        const auto session = SupabaseClient::instance().auth().currentSession();
        return session ? session->accessToken : QString();
    };
    setAvatarBackend(std::move(backend));
    return true;
}();

} // namespace

} // namespace kestrin
