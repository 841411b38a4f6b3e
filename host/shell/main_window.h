#pragma once

#include "engine_view_controller.h"
#include "platform/window_manager.h"

#include <QObject>
#include <QQuickWindow>

#include <functional>
#include <memory>

namespace kestrin {

// Answers the application's questions about its lifetime.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Closing the main window quits the application.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // Restorable window state is written with secure coding only.
    bool applicationSupportsSecureRestorableState() const { return true; }
};

// The main window described by the window description file. It owns its view
// controller for the rest of the process.
class MainWindow : public QQuickWindow {
    Q_OBJECT
public:
    using ControllerFactory = std::function<std::unique_ptr<EngineViewController>()>;

    MainWindow(const QRect &contentRect, TitleBarStyle style, ControllerFactory factory = {});
    ~MainWindow() override;

    // Builds the content: the view controller, the frame, the plugins.
    void awakeFromNib();

    // Takes `controller` as content; like any content controller, its view's
    // size becomes the window's size.
    void setContentViewController(std::unique_ptr<EngineViewController> controller);
    EngineViewController *contentViewController() const { return m_controller.get(); }

    QRect frame() const { return geometry(); }
    void setFrame(const QRect &frame, bool display);

private:
    ControllerFactory m_factory;
    std::unique_ptr<EngineViewController> m_controller;
};

} // namespace kestrin
