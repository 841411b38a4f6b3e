#include "app_entry.h"

#include "core/backend/supabase_client.h"
#include "core/desktop/app_startup.h"
#include "platform/platform_registry.h"
#include "platform/platform_services.h"
#include "state/async.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlEngine>

using namespace kestrin;

namespace {
// Start-up's backend step: the one client of the process, with the stored
// session loaded before start-up goes on.
QCoro::Task<void> initializeBackend(KestrinConfig config, PlatformRegistry *platform) {
    SupabaseClientOptions options;
    options.url = config.backendUrl;
    options.publishableKey = config.publishableKey;
    const auto directories = platform ? platform->get<AppDirectories>() : nullptr;
    if (directories)
        options.dataDirectory = directories->documentsDirectory();
    auto started = SupabaseClient::initialize(std::move(options));
    co_await started;
}
} // namespace

extern "C" void kestrinAppPrepare(QQmlEngine *engine) {
    try {
        // Without a stored session the first page is the sign-in page; with
        // one, the splash is left to the router, as it waits for the session.
        prepareFirstFrame(engine, {{QStringLiteral("Kestrin.Features.Auth"), QStringLiteral("LoginScreen")}});
    } catch (const std::exception &e) {
        qWarning().noquote() << "Kestrin Staff: preparing the first frame failed:" << e.what();
    } catch (...) {
    }
}

extern "C" int kestrinAppMain(KestrinHostContext *context) {
    if (!context || !context->engine || !context->view || !context->platform) {
        qCritical().noquote() << "Kestrin Staff: the host gave an incomplete context";
        return 1;
    }
    setBackendInitializer(&initializeBackend);
    try {
        // Lives as long as the view that shows it: the host deletes the view
        // before the engine, so the app's items go while the engine runs.
        auto *startup = new AppStartup(*context, AppSettings::load(), context->view);
        whenDone(
            startup->run(), [] {},
            [](std::exception_ptr error) {
                QString message = QStringLiteral("unknown error");
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    message = QString::fromUtf8(e.what());
                } catch (...) {
                }
                qCritical().noquote() << "Kestrin Staff could not start:" << message;
                QCoreApplication::exit(1);
            });
    } catch (const std::exception &e) {
        qCritical().noquote() << "Kestrin Staff could not start:" << e.what();
        return 1;
    }
    return 0;
}
