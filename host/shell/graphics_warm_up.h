#pragma once

#include <QSGRendererInterface>
#include <QString>

#include <thread>

namespace kestrin {

// Whether the window's first graphics check is worth starting early: only for
// OpenGL on X11, where loading the driver (a software rasteriser and its
// compiler, on a machine without a GPU) takes most of the check.
bool warmsGraphicsDriver(QSGRendererInterface::GraphicsApi api, const QString &platformName);

// Loads the OpenGL driver on a thread of its own while the GUI thread goes on
// with work that needs no window: a throwaway context is made and dropped, and
// the driver stays loaded for the window's check and its render thread. The
// GUI thread must not touch OpenGL until wait() returned; the destructor waits
// too. Does nothing where warmsGraphicsDriver() says no.
class GraphicsWarmUp {
public:
    GraphicsWarmUp();
    ~GraphicsWarmUp();
    GraphicsWarmUp(const GraphicsWarmUp &) = delete;
    GraphicsWarmUp &operator=(const GraphicsWarmUp &) = delete;

    bool started() const { return m_thread.joinable() || m_waited; }
    void wait();

private:
    std::thread m_thread;
    bool m_waited = false;
};

} // namespace kestrin
