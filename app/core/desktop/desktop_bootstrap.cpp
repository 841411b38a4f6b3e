/*
 * Brings up the desktop window and then the auto-updater, both taken from the current
 * PlatformRegistry. The registry and the update server's address must therefore be set before
 * initialize() runs. A window failure reaches the caller and stops start-up, while an updater
 * failure is caught and logged, so the app runs on without updates.
 */
#include "desktop_bootstrap.h"

#include "platform/auto_updater.h"
#include "platform/platform_registry.h"
#include "state/async.h"

#include <QDebug>

#include <stdexcept>

namespace kestrin {

// While this is empty, neither the set-up nor the manual check gets as far as looking up the
// updater.
static QString s_updateServer;

WindowOptions DesktopBootstrap::windowOptions() {
    WindowOptions o;
    o.title = QStringLiteral("Kestrin Staff");
    o.titleBarStyle = TitleBarStyle::Normal;
    o.size = QSize(1280, 820);
    o.center = true;
    o.minimumSize = QSize(720, 560);
    o.backgroundColor = QColor::fromRgba(0xFFFAF8F4);
    return o;
}

QString DesktopBootstrap::feedUrl(const QString &updateServer) {
    // The path brings its own leading slash, and the two are joined unchanged.
    return updateServer + QLatin1String(kFeedPath);
}

void DesktopBootstrap::setUpdateServer(const QString &address) { s_updateServer = address; }
QString DesktopBootstrap::updateServer() { return s_updateServer; }

// Throws instead of returning null; both callers call it inside their try block, so a missing
// updater ends as a log line.
static std::shared_ptr<AutoUpdater> updater() {
    PlatformRegistry *platform = PlatformRegistry::current();
    auto found = platform ? platform->get<AutoUpdater>() : nullptr;
    if (!found)
        throw std::runtime_error("no auto-updater on this platform");
    return found;
}

// Rethrowing is how the stored exception's type is recovered. The pointer must not be null.
static QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Nobody awaits this task, so it takes the pointer by value: the coroutine's own copy keeps the
// manager alive across both awaits.
static QCoro::Task<void> showAndFocus(std::shared_ptr<WindowManager> windowManager) {
    co_await windowManager->show();
    co_await windowManager->focus();
}

QCoro::Task<void> DesktopBootstrap::initialize() {
    PlatformRegistry *platform = PlatformRegistry::current();
    std::shared_ptr<WindowManager> windowManager = platform ? platform->get<WindowManager>() : nullptr;
    if (!windowManager)
        throw std::runtime_error("no window manager on this platform");
    co_await windowManager->ensureInitialized();
    // The callback returns nothing and cannot be awaited, so it only starts the task.
    std::function<void()> onReady = [windowManager] { fireAndForget(showAndFocus(windowManager)); };
    WindowOptions options = windowOptions();
    co_await windowManager->waitUntilReadyToShow(std::move(options), std::move(onReady));

    if (s_updateServer.isEmpty()) {
        // Without an update server there is nothing to ask: no lookup at all.
        qDebug().noquote() << QStringLiteral("[DesktopBootstrap] no update server configured; update checks are off");
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto autoUpdater = updater();
        const QString feed = feedUrl(s_updateServer);
        // The first call that throws skips the rest. The interval is in seconds, 14400 being four
        // hours, and the check made here is not the foreground one that checkForUpdatesNow() asks
        // for with false.
        co_await autoUpdater->setFeedUrl(feed);
        co_await autoUpdater->setScheduledCheckInterval(kUpdateCheckIntervalSeconds);
        co_await autoUpdater->checkForUpdates(true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qDebug().noquote() << QStringLiteral("[DesktopBootstrap] auto-update setup failed: ") + describe(failure);
}

QCoro::Task<void> DesktopBootstrap::checkForUpdatesNow() {
    std::exception_ptr failure;
    try {
        // Thrown rather than returned, so a missing address is logged the same way as a failed
        // check.
        if (s_updateServer.isEmpty())
            throw std::runtime_error("no update server is configured");
        auto autoUpdater = updater();
        co_await autoUpdater->checkForUpdates(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qDebug().noquote() << QStringLiteral("[DesktopBootstrap] manual update check failed: ") + describe(failure);
}

} // namespace kestrin
