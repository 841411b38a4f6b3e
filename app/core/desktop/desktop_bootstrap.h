#pragma once

#include "platform/window_manager.h"

#include <QCoroTask>
#include <QString>

namespace kestrin {

class PlatformRegistry;

// The desktop window and the auto-updater, set up once at start-up.
class DesktopBootstrap {
public:
    static constexpr int kUpdateCheckIntervalSeconds = 14400;
    static constexpr const char *kFeedPath = "/staff/macos/appcast.xml";

    static WindowOptions windowOptions();
    static QString feedUrl(const QString &updateServer);

    // The update server's address (a setting); start-up sets it.
    static void setUpdateServer(const QString &address);
    static QString updateServer();

    // Applies the window options and has the window shown and focused (not
    // awaited), then sets up the updater; an updater failure is only logged.
    // Uses the layers of PlatformRegistry::current().
    static QCoro::Task<void> initialize();
    // A foreground update check; completes normally also when it fails.
    static QCoro::Task<void> checkForUpdatesNow();
};

} // namespace kestrin
