#pragma once

#include "platform/host_context.h"
#include "platform/platform_registry.h"

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>

#include <map>
#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace kestrin {

// The view controller of the main window: starts the QML engine, loads the
// App library beside the executable, resolves its entry and runs it once the
// event loop turns (after the host has registered its plugins). It draws the
// app into its own view and serves as the plugin registry.
class EngineViewController : public QObject, public PluginRegistry {
    Q_OBJECT
public:
    // Loads libApp.so from the executable's folder.
    EngineViewController();
    explicit EngineViewController(const QString &appLibraryPath, QObject *parent = nullptr);
    ~EngineViewController() override;

    QQuickItem *view() const { return m_view; }
    QQmlEngine *engine() const { return m_engine.get(); }
    PlatformRegistry &platform() { return m_platform; }
    QQuickWindow *window() const { return m_window; }

    // Set by the window when it takes this controller as its content.
    void attachToWindow(QQuickWindow *window);

    PluginRegistrar *registrarForPlugin(const QString &pluginKey) override;
    // Every key a registrar was asked for, in order, and every registration.
    const QStringList &registrarRequests() const { return m_registrarRequests; }
    const QStringList &registrations() const { return m_registrations; }

    // Lets the app prepare what it can before the window exists (its optional
    // preparation entry, given the engine). True when the app has one and it
    // ran; an app without one, or one that failed to load, is left as it is.
    bool prepareApp();

    bool isLoaded() const { return m_entry != nullptr; }
    QString loadError() const { return m_loadError; }

    // How long the app has to show its window once its entry returned.
    void setShowDeadline(int milliseconds) { m_showDeadlineMs = milliseconds; }

    static QString defaultAppLibraryPath();

signals:
    // The launch cannot go on; `exitCode` is what the process should end with.
    void launchFailed(int exitCode, const QString &message);

private:
    void runApp();

    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickItem> m_view;
    QPointer<QQuickWindow> m_window;
    PlatformRegistry m_platform;
    std::map<QString, std::unique_ptr<PluginRegistrar>> m_registrars;
    QStringList m_registrarRequests;
    QStringList m_registrations;
    QLibrary m_library;
    KestrinAppEntry m_entry = nullptr;
    QString m_loadError;
    KestrinHostContext m_context;
    int m_showDeadlineMs = 60000;
};

} // namespace kestrin
