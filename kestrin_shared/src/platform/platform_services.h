#pragma once

// The smaller platform layers: preferences, folders, package information,
// screens, URL launching, sign-in callback links, push messaging, and the
// layers that exist on other platforms only.

#include "providers/shared_preferences.h"

#include <QCoroTask>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace kestrin {

// The device preferences store (one per process).
class PreferencesPlatform {
public:
    static constexpr const char *kInterfaceId = "kestrin.Preferences";
    virtual ~PreferencesPlatform() = default;
    // Opens the store on the first call; later calls answer the same store.
    virtual QCoro::Task<std::shared_ptr<SharedPreferences>> open() = 0;
};

// Where the local database and its temporary files live.
class AppDirectories {
public:
    static constexpr const char *kInterfaceId = "kestrin.AppDirectories";
    virtual ~AppDirectories() = default;
    virtual QString documentsDirectory() const = 0; // exists once answered
    virtual QString temporaryDirectory() const = 0;
};

struct PackageInformation {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
};

class PackageInfo {
public:
    static constexpr const char *kInterfaceId = "kestrin.PackageInfo";
    virtual ~PackageInfo() = default;
    virtual PackageInformation info() const = 0;
};

struct Display {
    QString name;
    QRect frame;        // logical points
    QRect visibleFrame; // without panels and docks
    qreal scaleFactor = 1;
};

class ScreenRetriever {
public:
    static constexpr const char *kInterfaceId = "kestrin.ScreenRetriever";
    virtual ~ScreenRetriever() = default;
    virtual Display primaryDisplay() const = 0;
    virtual QList<Display> allDisplays() const = 0;
    virtual QPointF cursorScreenPoint() const = 0;
};

class UrlLauncher {
public:
    static constexpr const char *kInterfaceId = "kestrin.UrlLauncher";
    virtual ~UrlLauncher() = default;
    virtual bool canLaunch(const QUrl &url) const = 0;
    virtual QCoro::Task<bool> launch(const QUrl &url) = 0;
};

// Links that open the app. Only sign-in callback links are handed on, and only
// to the handler of the backend client's sign-in flow; every other link is
// dropped. Links that arrive before a handler is set wait for it.
class DeepLinks {
public:
    static constexpr const char *kInterfaceId = "kestrin.DeepLinks";
    virtual ~DeepLinks() = default;
    virtual void setSignInCallbackHandler(std::function<void(const QUrl &)> handler) = 0;
    // A link that reached the app (command line, another instance, the desktop).
    virtual void deliver(const QUrl &link) = 0;
};

// Is `link` a sign-in callback of the app's `scheme` (a PKCE code or an error)?
bool isSignInCallbackLink(const QUrl &link, const QString &scheme);

// The push-messaging project's options (all settings).
struct MessagingOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString iosClientId;
    QString iosBundleId;
};

class PushMessagingCore {
public:
    static constexpr const char *kInterfaceId = "kestrin.PushMessagingCore";
    virtual ~PushMessagingCore() = default;
    virtual QCoro::Task<void> initializeApp(MessagingOptions options) = 0;
};

// A layer that exists on other platforms only: every call answers
// PlatformUnavailableError.
class UnavailableService {
public:
    explicit UnavailableService(QString name) : m_name(std::move(name)) {}
    virtual ~UnavailableService() = default;
    const QString &name() const { return m_name; }
    [[noreturn]] void call(const QString &method) const;

private:
    QString m_name;
};

#define KESTRIN_UNAVAILABLE_SERVICE(Class, id)                                                                  \
    class Class : public UnavailableService {                                                                    \
    public:                                                                                                      \
        static constexpr const char *kInterfaceId = id;                                                          \
        Class() : UnavailableService(QStringLiteral(#Class)) {}                                                  \
    };

KESTRIN_UNAVAILABLE_SERVICE(FileSelector, "kestrin.FileSelector")
KESTRIN_UNAVAILABLE_SERVICE(PushMessaging, "kestrin.PushMessaging")
KESTRIN_UNAVAILABLE_SERVICE(LocalNotifications, "kestrin.LocalNotifications")
KESTRIN_UNAVAILABLE_SERVICE(SecureStorage, "kestrin.SecureStorage")
KESTRIN_UNAVAILABLE_SERVICE(GoogleSignIn, "kestrin.GoogleSignIn")
KESTRIN_UNAVAILABLE_SERVICE(LocalAuthentication, "kestrin.LocalAuthentication")
KESTRIN_UNAVAILABLE_SERVICE(BarcodeScanner, "kestrin.BarcodeScanner")
KESTRIN_UNAVAILABLE_SERVICE(Printing, "kestrin.Printing")

#undef KESTRIN_UNAVAILABLE_SERVICE

} // namespace kestrin
