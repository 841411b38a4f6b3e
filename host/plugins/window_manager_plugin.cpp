/*
 * Lets the app drive the host's main window through the WindowManager interface. The plugin wraps
 * the registrar's window in one object and publishes it; the app then applies its options, shows
 * the window and asks for focus through that object. The window is held weakly, so once it is gone
 * the two preparing calls throw, while show and focus do nothing and isVisible answers false.
 */
#include "host_plugins.h"

#include "platform/window_manager.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>

namespace kestrin {
namespace {

class QuickWindowManager : public WindowManager {
public:
    explicit QuickWindowManager(QQuickWindow *window) : m_window(window) {}

    QCoro::Task<void> ensureInitialized() override {
        if (!m_window)
            throw std::runtime_error("the main window is gone");
        co_return;
    }

    QCoro::Task<void> waitUntilReadyToShow(WindowOptions options, std::function<void()> onReady) override {
        if (!m_window)
            throw std::runtime_error("the main window is gone");
        apply(options);
        if (onReady)
            onReady();
        co_return;
    }

    QCoro::Task<void> show() override {
        if (m_window) {
            m_window->show();
            m_window->raise();
        }
        co_return;
    }

    QCoro::Task<void> focus() override {
        if (m_window)
            m_window->requestActivate();
        co_return;
    }

    bool isVisible() const override { return m_window && m_window->isVisible(); }

private:
    void apply(const WindowOptions &o) {
        QQuickWindow *w = m_window;
        // A null title keeps the current one; an empty but non-null title replaces it.
        if (!o.title.isNull())
            w->setTitle(o.title);
        Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
        if (o.titleBarStyle == TitleBarStyle::Hidden)
            flags |= Qt::FramelessWindowHint;
        w->setFlags(flags);
        if (o.minimumSize)
            w->setMinimumSize(*o.minimumSize);
        // The minimum is set first because the size is raised to it on each axis: 300 x 900 with a
        // minimum of 400 x 600 becomes 400 x 900.
        if (o.size)
            w->resize(o.size->expandedTo(w->minimumSize()));
        if (o.backgroundColor)
            w->setColor(*o.backgroundColor);
        // Comes last because it needs the final size. A 400 x 300 window in a 1920 x 1080 area at
        // the origin lands at (760, 390).
        if (o.center) {
            QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
            if (screen) {
                const QRect area = screen->availableGeometry();
                QRect frame(QPoint(0, 0), w->size());
                frame.moveCenter(area.center());
                w->setPosition(frame.topLeft());
            }
        }
    }

    QPointer<QQuickWindow> m_window;
};

} // namespace

void WindowManagerPlugin::registerWithRegistrar(PluginRegistrar *registrar) {
    registrar->publish<WindowManager>(std::make_shared<QuickWindowManager>(registrar->window()));
}

} // namespace kestrin
