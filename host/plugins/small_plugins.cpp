// The plugins whose layers are small: preferences, folders, package
// information, screens, URL launching, links, push messaging, and those that
// exist on other platforms only.
#include "host_plugins.h"

#include "platform/platform_services.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QDebug>

#ifndef KESTRIN_APP_VERSION
// These four fallbacks apply when the build defines no value. A value from the build must be a
// quoted string literal, because QStringLiteral is applied to it below.
#define KESTRIN_APP_VERSION "0.0.0"
#endif
#ifndef KESTRIN_BUILD_NUMBER
#define KESTRIN_BUILD_NUMBER "1"
#endif
#ifndef KESTRIN_PACKAGE_NAME
#define KESTRIN_PACKAGE_NAME "org.kestrin.staff"
#endif
#ifndef KESTRIN_LINK_SCHEME
#define KESTRIN_LINK_SCHEME "kestrin-staff"
#endif

namespace kestrin {

// The variable is read on each call, and one that is set but empty counts as unset. The fallback
// location is derived from the application's organisation and name, so those must be set before
// the first call.
QString applicationDataDirectory() {
    const QByteArray fromEnv = qgetenv("KESTRIN_DATA_DIR");
    const QString dir = fromEnv.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                          : QString::fromLocal8Bit(fromEnv);
    // Creates missing parent folders too, and does nothing when the folder is already there.
    QDir().mkpath(dir);
    return dir;
}

namespace {

// Opens the preferences file on the first request and hands the same store to later callers, so
// they all see one set of values. The folder is settled by that first open; a later change of the
// environment variable does not move the store.
class FilePreferencesPlatform : public PreferencesPlatform {
public:
    QCoro::Task<std::shared_ptr<SharedPreferences>> open() override {
        if (!m_store)
            m_store = FilePreferencesStore::open(applicationDataDirectory() + QStringLiteral("/preferences.json"));
        std::shared_ptr<SharedPreferences> store = m_store; // a copy: the member stays
        co_return store;
    }

private:
    std::shared_ptr<SharedPreferences> m_store;
};

class StandardAppDirectories : public AppDirectories {
public:
    // The app's own data folder, not the user's Documents folder.
    QString documentsDirectory() const override { return applicationDataDirectory(); }
    QString temporaryDirectory() const override {
        const QString dir = QDir::tempPath();
        // The temporary path can come from the environment and name a folder that does not exist
        // yet.
        QDir().mkpath(dir);
        return dir;
    }
};

// The version here is the compiled-in macro, while the update check compares against
// QCoreApplication::applicationVersion(); the two have to agree for the app to report the version
// it is updated by.
class BuildPackageInfo : public PackageInfo {
public:
    PackageInformation info() const override {
        return {QCoreApplication::applicationName(), QStringLiteral(KESTRIN_PACKAGE_NAME),
                QStringLiteral(KESTRIN_APP_VERSION), QStringLiteral(KESTRIN_BUILD_NUMBER)};
    }
};

class GuiScreenRetriever : public ScreenRetriever {
public:
    Display primaryDisplay() const override { return toDisplay(QGuiApplication::primaryScreen()); }
    QList<Display> allDisplays() const override {
        QList<Display> out;
        for (QScreen *s : QGuiApplication::screens())
            out << toDisplay(s);
        return out;
    }
    QPointF cursorScreenPoint() const override { return QCursor::pos(); }

private:
    // Qt reports a null primary screen when none is connected; the caller then gets a default
    // Display. The available geometry is the screen's area less what the desktop reserves, such as
    // panels.
    static Display toDisplay(QScreen *s) {
        if (!s)
            return {};
        return {s->name(), s->geometry(), s->availableGeometry(), s->devicePixelRatio()};
    }
};

class DesktopUrlLauncher : public UrlLauncher {
public:
    // Looks at the form of the address only: "example.org/page" has no scheme and is refused,
    // while an address with an unknown scheme passes even if no program handles it.
    bool canLaunch(const QUrl &url) const override { return url.isValid() && !url.scheme().isEmpty(); }
    QCoro::Task<bool> launch(const QUrl &url) override {
        // An address that fails the check gives false without reaching the desktop; otherwise the
        // result is whether the desktop accepted the request.
        co_return canLaunch(url) && QDesktopServices::openUrl(url);
    }
};

// Passes sign-in links to one handler and keeps those that arrive before there is one, so a link
// that started the app is not lost while the app is still being set up.
class SignInCallbackLinks : public DeepLinks {
public:
    void setSignInCallbackHandler(std::function<void(const QUrl &)> handler) override {
        // The handler must be stored before the loop, or deliver() would put the links straight
        // back in the waiting list.
        m_handler = std::move(handler);
        // Emptying the member first keeps the loop on its own list, so a handler that calls back
        // into this object cannot change what is being walked. Links go out in order of arrival;
        // if the new handler is empty, they queue up again.
        const auto waiting = std::exchange(m_waiting, {});
        for (const QUrl &link : waiting)
            deliver(link);
    }
    void deliver(const QUrl &link) override {
        // Checked before queuing, so the waiting list holds sign-in links only.
        if (!isSignInCallbackLink(link, QStringLiteral(KESTRIN_LINK_SCHEME)))
            return; // not ours to act on
        if (m_handler)
            m_handler(link);
        else
            m_waiting << link;
    }

private:
    std::function<void(const QUrl &)> m_handler;
    QList<QUrl> m_waiting;
};

class UnavailablePushMessagingCore : public PushMessagingCore, public UnavailableService {
public:
    UnavailablePushMessagingCore() : UnavailableService(QStringLiteral("PushMessagingCore")) {}
    QCoro::Task<void> initializeApp(MessagingOptions) override {
        // The co_return below makes this a coroutine, so anything call() throws reaches the caller
        // on awaiting the task, not at the call itself.
        call(QStringLiteral("initializeApp"));
        co_return;
    }
};

} // namespace

void PreferencesPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<PreferencesPlatform>(std::make_shared<FilePreferencesPlatform>());
}
void SqliteDatabasePlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<AppDirectories>(std::make_shared<StandardAppDirectories>());
}
void PackageInfoPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<PackageInfo>(std::make_shared<BuildPackageInfo>());
}
void ScreenRetrieverPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<ScreenRetriever>(std::make_shared<GuiScreenRetriever>());
}
void UrlLauncherPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<UrlLauncher>(std::make_shared<DesktopUrlLauncher>());
}
void DeepLinksPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    // Kept as the concrete type while the arguments are delivered. No handler can be set before
    // the object is published, so matching links wait in it.
    auto links = std::make_shared<SignInCallbackLinks>();
    // A link the desktop opened the app with arrives as an argument.
    const QStringList args = QCoreApplication::arguments();
    // Argument 0 is the program's own path.
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i].contains(QStringLiteral("://")))
            links->deliver(QUrl(args[i], QUrl::StrictMode));
    registrar->publish<DeepLinks>(links);
}
void PushMessagingCorePlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<PushMessagingCore>(std::make_shared<UnavailablePushMessagingCore>());
}
// From here to the end, except for the folders and layers above, the layer class itself is
// published rather than a subclass. Such a class must stay instantiable: a pure virtual function
// added to it would stop these registrations from compiling.
void PushMessagingPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<PushMessaging>(std::make_shared<PushMessaging>());
}
void FileSelectorPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<FileSelector>(std::make_shared<FileSelector>());
}
void LocalNotificationsPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<LocalNotifications>(std::make_shared<LocalNotifications>());
}
void SecureStoragePlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<SecureStorage>(std::make_shared<SecureStorage>());
}
void GoogleSignInPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<GoogleSignIn>(std::make_shared<GoogleSignIn>());
}
void LocalAuthenticationPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<LocalAuthentication>(std::make_shared<LocalAuthentication>());
}
void BarcodeScannerPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<BarcodeScanner>(std::make_shared<BarcodeScanner>());
}
void PrintingPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<Printing>(std::make_shared<Printing>());
}

} // namespace kestrin
