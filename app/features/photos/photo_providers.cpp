/*
 * Connects the photo screens to the backend: a repository built from the backend client and the
 * configuration, a list of recent photos read through it, and the backend callbacks of the avatar
 * view. The list waits for the signed-in user and then asks for one class or the whole school. The
 * avatar callbacks are installed during static initialisation, when no app need exist yet, so they
 * look the app up at each call instead of holding on to it.
 */
#include "photo_providers.h"

#include "widgets/avatar_controller.h"

#include "config/kestrin_config.h"
#include "core/backend/backend_client_provider.h"
#include "features/auth/signed_in_user.h"
#include "features/shell/kestrin_staff_app.h"

namespace kestrin {

const Provider<std::shared_ptr<PhotoRepository>> photoRepositoryProvider(
    "photoRepositoryProvider", [](Ref ref) -> std::shared_ptr<PhotoRepository> {
        SupabaseClient *client = ref.watch(supabaseClientProvider);
        const KestrinConfig config = ref.watch(kestrinConfigProvider);
        return std::make_shared<PhotoRepository>(*client, config, PhotosFunctionClient::shared());
    });

namespace {

QCoro::Task<QList<nlohmann::ordered_json>> loadSchoolPhotos(Ref ref) {
    auto userTask = watchSignedInUser(ref);
    const MaybeUser user = co_await userTask;
    // No user, or a user without a school, gives an empty list rather than an error.
    if (!user || !user->schoolId())
        co_return QList<nlohmann::ordered_json>{};
    const std::shared_ptr<PhotoRepository> repo = ref.read(photoRepositoryProvider);
    // The class scope is tested first: a user with one gets that class alone, anyone else the
    // whole school.
    if (const std::optional<QString> classId = scopedClassOf(*user)) {
        auto read = repo->getRecentPhotosForClass(*classId);
        co_return co_await read;
    }
    auto read = repo->getRecentPhotos(*user->schoolId());
    co_return co_await read;
}

} // namespace

const FutureProvider<QList<nlohmann::ordered_json>> schoolPhotosProvider("schoolPhotosProvider", &loadSchoolPhotos,
                                                                         /*autoDispose=*/true);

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
        // A missing app, client or session gives an empty token here, while the configuration
        // callback above throws.
        if (!app)
            return {};
        SupabaseClient *client = app->container().read(supabaseClientProvider);
        if (!client)
            return {};
        const auto session = client->auth().currentSession();
        return session ? session->accessToken : QString();
    };
    setAvatarBackend(std::move(backend));
    // The value only gives the static constant something to hold; the call before it is what
    // matters.
    return true;
}();

} // namespace

} // namespace kestrin
