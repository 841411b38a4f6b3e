#pragma once

#include "config/kestrin_config.h"
#include "platform/host_context.h"
#include "providers/shared_preferences.h"
#include "system_chrome.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QQmlEngine;

class QQuickWindow;

namespace kestrin {

class PlatformRegistry;
class ProviderContainer;

// Prepares the UI toolkit for the app: the controls style, the font, the
// import path of the app's modules, an engine that refuses every network
// address a view could be given, and the app's own pictures at image://asset/
// (asset_images.h). Tests call it too, so both agree.
void prepareToolkit(QQmlEngine *engine);
// The root view's document.
QUrl rootViewUrl();

// A page as the router names it: its QML module and type.
struct ScreenName {
    QString module;
    QString type;
};

// What can be done before the window exists, while the host loads the
// graphics driver: the toolkit (prepareToolkit), the fonts of the type scale
// loaded, and the documents of the first frame compiled in `engine` (the root
// view, and each of `screens` the way the router makes its pages), kept until
// releaseFirstFrame(). A document that does not compile is left for the mount
// or the router to report.
void prepareFirstFrame(QQmlEngine *engine, const QList<ScreenName> &screens);
// Lets go of what prepareFirstFrame() kept; the views made hold what they use.
void releaseFirstFrame(QQmlEngine *engine);

// Content made in the background (asynchronous loaders) is made between the
// frames of `window`, a short turn each frame interval; without it the
// engine makes it at once.
void incubateBetweenFrames(QQmlEngine *engine, QQuickWindow *window);

// Initialises the process-wide backend client (the client registers itself
// here; start-up awaits it with the configuration record).
using BackendInitializer = std::function<QCoro::Task<void>(KestrinConfig config, PlatformRegistry *platform)>;
void setBackendInitializer(BackendInitializer initializer);

// Makes the state behind the root view (theme, language, router) once the
// provider graph exists; it lives until start-up is destroyed. The app's
// composition registers it.
using RootStateFactory = std::function<std::unique_ptr<QObject>(ProviderContainer &container, QQmlEngine *engine)>;
void setRootStateFactory(RootStateFactory factory);

// The app's start-up, in its fixed order: toolkit, desktop bootstrap,
// orientations, system UI mode (not awaited), backend client, preferences
// store, then the root of the provider graph with its two overrides and the
// root view in the host's content view.
class AppStartup : public QObject {
    Q_OBJECT
public:
    AppStartup(const KestrinHostContext &host, AppSettings settings, QObject *parent = nullptr);
    ~AppStartup() override;

    void setSystemChrome(std::shared_ptr<SystemChrome> chrome) { m_chrome = std::move(chrome); }
    void setBackendInitializer(BackendInitializer initializer) { m_backend = std::move(initializer); }
    void setRootStateFactory(RootStateFactory factory) { m_rootState = std::move(factory); }
    // Where the root view comes from (the app's Main.qml unless a test says otherwise).
    void setRootUrl(const QUrl &url) { m_rootUrl = url; }

    QCoro::Task<void> run();

    ProviderContainer *container() const { return m_container.get(); }
    // The state behind the root view (null before the root is mounted).
    QObject *rootState() const { return m_state.get(); }
    QQuickItem *rootItem() const { return m_root; }

private:
    // Deletes the root view, its state and the providers, in that order.
    void tearDown();
    void mountRoot(std::shared_ptr<SharedPreferences> preferences);

    KestrinHostContext m_host;
    AppSettings m_settings;
    std::shared_ptr<SystemChrome> m_chrome;
    BackendInitializer m_backend;
    RootStateFactory m_rootState;
    QUrl m_rootUrl;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QObject> m_state;
    QPointer<QQuickItem> m_root;
};

} // namespace kestrin
