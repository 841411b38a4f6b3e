#pragma once

#include "config/kestrin_config.h"

#include <QCoroTask>
#include <QVariantMap>

namespace kestrin {

class PlatformRegistry;

// The push-messaging plugin's entry for a message that arrives while the app
// runs in the background: initialises the messaging project's default app
// with the configured options. The message itself is not read. Nothing in the
// app calls it; start-up never initialises messaging.
QCoro::Task<void> firebaseMessagingBackgroundHandler(QVariantMap message);

// The same with explicit options and layers (for the plugin and for tests).
QCoro::Task<void> firebaseMessagingBackgroundHandler(QVariantMap message, MessagingSettings options,
                                                     PlatformRegistry *platform);

} // namespace kestrin
