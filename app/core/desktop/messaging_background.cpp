/*
 * Starts the push-messaging core when a background message arrives. The one-argument handler
 * gathers the stored settings and the current platform registry, then awaits the three-argument
 * one, which looks the core up and hands it the options.
 */
#include "messaging_background.h"

#include "platform/platform_registry.h"
#include "platform/platform_services.h"

namespace kestrin {

QCoro::Task<void> firebaseMessagingBackgroundHandler(QVariantMap message, MessagingSettings options,
                                                     PlatformRegistry *platform) {
    auto core = platform ? platform->get<PushMessagingCore>() : nullptr;
    // A null registry and a registry without the core end alike: the exception reaches whoever
    // awaits the task.
    if (!core)
        throw PlatformUnavailableError(QStringLiteral("PushMessagingCore"));
    // Filled by position, so the order must follow the members of MessagingOptions.
    MessagingOptions coreOptions{options.apiKey,        options.appId,       options.messagingSenderId,
                                 options.projectId,     options.storageBucket, options.iosClientId,
                                 options.iosBundleId};
    co_await core->initializeApp(std::move(coreOptions));
}

QCoro::Task<void> firebaseMessagingBackgroundHandler(QVariantMap message) {
    MessagingSettings options = AppSettings::load().messaging;
    PlatformRegistry *platform = PlatformRegistry::current();
    co_await firebaseMessagingBackgroundHandler(std::move(message), std::move(options), platform);
}

} // namespace kestrin
