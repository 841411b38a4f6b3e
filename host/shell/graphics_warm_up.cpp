#include "graphics_warm_up.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSurfaceFormat>

#include <system_error>

namespace kestrin {

bool warmsGraphicsDriver(QSGRendererInterface::GraphicsApi api, const QString &platformName) {
    return api == QSGRendererInterface::OpenGL && platformName == QLatin1String("xcb");
}

GraphicsWarmUp::GraphicsWarmUp() {
    // The worker sets up the platform's OpenGL integration too, on first use:
    // the GUI thread makes no window and no context until wait() returned.
    if (!warmsGraphicsDriver(QQuickWindow::graphicsApi(), QGuiApplication::platformName()))
        return;
    try {
        m_thread = std::thread([] {
            QOpenGLContext context;
            context.setFormat(QSurfaceFormat::defaultFormat());
            // A failure here is the window's to report, when it makes its own.
            context.create();
        });
    } catch (const std::system_error &) {
        // No thread to spare: the window loads the driver itself.
    }
}

GraphicsWarmUp::~GraphicsWarmUp() { wait(); }

void GraphicsWarmUp::wait() {
    if (m_thread.joinable()) {
        m_thread.join();
        m_waited = true;
    }
}

} // namespace kestrin
