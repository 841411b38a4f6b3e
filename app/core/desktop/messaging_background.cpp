#include "messaging_background.h"

#include "platform/platform_registry.h"
#include "platform/platform_services.h"

namespace kestrin {

QCoro::Task<void> firebaseMessagingBackgroundHandler(QVariantMap message, MessagingSettings options,
                                                     PlatformRegistry *platform) {
    auto core = platform ? platform->get<PushMessagingCore>() : nullptr;
    if (!core)
        throw PlatformUnavailableError(QStringLiteral("PushMessagingCore"));
    co_await core->initializeApp(MessagingOptions{options.apiKey, options.appId, options.messagingSenderId,
                                                  options.projectId, options.storageBucket, options.iosClientId,
                                                  options.iosBundleId});
}

QCoro::Task<void> firebaseMessagingBackgroundHandler(QVariantMap message) {
    co_await firebaseMessagingBackgroundHandler(std::move(message), AppSettings::load().messaging,
                                                PlatformRegistry::current());
}

} // namespace kestrin
