/*
 * Builds the main window and fills it with the app's content. The constructor sets flags and
 * geometry; awakeFromNib then makes the controller, takes its view as content and registers the
 * plugins. The controller runs the app from the event loop, so awakeFromNib must finish before
 * that loop turns.
 */
#include "main_window.h"

#include "plugins/host_plugins.h"

namespace kestrin {

MainWindow::MainWindow(const QRect &contentRect, TitleBarStyle style, ControllerFactory factory)
    : m_factory(std::move(factory)) {
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    if (style == TitleBarStyle::Hidden)
        flags |= Qt::FramelessWindowHint;
    setFlags(flags);
    setGeometry(contentRect);
}

MainWindow::~MainWindow() {
    // The view sits in this window's content item, so it goes before the QQuickWindow base is torn
    // down.
    m_controller.reset();
}

void MainWindow::awakeFromNib() {
    auto controller = m_factory ? m_factory() : std::make_unique<EngineViewController>();
    // Taking the content resizes the window to the view's implicit size, 800 x 600 for the
    // engine's view, so the frame is saved here and put back afterwards.
    const QRect frame = this->frame();
    EngineViewController *registry = controller.get();
    setContentViewController(std::move(controller));
    setFrame(frame, true);
    RegisterGeneratedPlugins(registry);
}

void MainWindow::setContentViewController(std::unique_ptr<EngineViewController> controller) {
    m_controller = std::move(controller);
    if (!m_controller)
        return;
    if (QQuickItem *view = m_controller->view()) {
        const QSize wanted(qRound(view->implicitWidth()), qRound(view->implicitHeight()));
        if (!wanted.isEmpty())
            resize(wanted);
    }
    m_controller->attachToWindow(this);
}

void MainWindow::setFrame(const QRect &frame, bool display) {
    setGeometry(frame);
    if (display && isVisible())
        requestUpdate();
}

} // namespace kestrin

#include "moc_main_window.cpp"
