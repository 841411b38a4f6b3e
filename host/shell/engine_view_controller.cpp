#include "engine_view_controller.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

namespace kestrin {

namespace {
// A registrar that tells its controller what the plugin published.
class RecordingRegistrar : public PluginRegistrar {
public:
    RecordingRegistrar(QString key, PlatformRegistry &registry, QQuickWindow *window, QStringList &log)
        : PluginRegistrar(std::move(key), registry, window), m_log(log) {}

protected:
    void didPublish(const QString &) override { m_log << key(); }

private:
    QStringList &m_log;
};

// The item the engine draws the app into.
class EngineView : public QQuickItem {
public:
    using QQuickItem::setImplicitSize;
};
} // namespace

QString EngineViewController::defaultAppLibraryPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libApp.so");
}

EngineViewController::EngineViewController() : EngineViewController(defaultAppLibraryPath()) {}

EngineViewController::EngineViewController(const QString &appLibraryPath, QObject *parent)
    : QObject(parent), m_engine(std::make_unique<QQmlEngine>()), m_library(appLibraryPath) {
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    auto *view = new EngineView;
    // The size a fresh view asks for; the window keeps the frame it was given.
    view->setImplicitSize(800, 600);
    m_view = view;

    m_library.setLoadHints(QLibrary::ExportExternalSymbolsHint);
    if (!m_library.load()) {
        m_loadError = m_library.errorString();
    } else if (auto entry = reinterpret_cast<KestrinAppEntry>(m_library.resolve(kKestrinAppEntryName))) {
        m_entry = entry;
    } else {
        m_loadError = m_library.errorString();
    }
    // The engine enters the app once the event loop runs, after the window
    // has taken this controller and the plugins are registered.
    QTimer::singleShot(0, this, &EngineViewController::runApp);
}

EngineViewController::~EngineViewController() {
    // The app's items go before the engine that made them; the library stays
    // loaded until the process ends.
    delete m_view.data();
    m_engine.reset();
}

void EngineViewController::attachToWindow(QQuickWindow *window) {
    m_window = window;
    if (!window || !m_view)
        return;
    m_view->setParentItem(window->contentItem());
    m_view->setSize(window->size());
    auto fit = [this] {
        if (m_view && m_window)
            m_view->setSize(m_window->size());
    };
    connect(window, &QWindow::widthChanged, m_view, fit);
    connect(window, &QWindow::heightChanged, m_view, fit);
}

PluginRegistrar *EngineViewController::registrarForPlugin(const QString &pluginKey) {
    m_registrarRequests << pluginKey;
    auto &slot = m_registrars[pluginKey];
    if (!slot)
        slot = std::make_unique<RecordingRegistrar>(pluginKey, m_platform, m_window, m_registrations);
    return slot.get();
}

bool EngineViewController::prepareApp() {
    if (!m_entry)
        return false;
    auto prepare = reinterpret_cast<KestrinAppPrepare>(m_library.resolve(kKestrinAppPrepareName));
    if (!prepare)
        return false;
    try {
        prepare(m_engine.get());
    } catch (...) {
        // Whatever went wrong, the entry meets it again and reports it.
        return false;
    }
    return true;
}

void EngineViewController::runApp() {
    if (!m_entry) {
        emit launchFailed(2, QStringLiteral("cannot start the app: %1").arg(m_loadError));
        return;
    }
    m_context.engine = m_engine.get();
    m_context.window = m_window;
    m_context.view = m_view;
    m_context.platform = &m_platform;
    int code = 0;
    try {
        code = m_entry(&m_context);
    } catch (const std::exception &e) {
        emit launchFailed(1, QStringLiteral("the app failed to start: %1").arg(QString::fromUtf8(e.what())));
        return;
    } catch (...) {
        emit launchFailed(1, QStringLiteral("the app failed to start"));
        return;
    }
    if (code != 0) {
        emit launchFailed(1, QStringLiteral("the app failed to start (its entry answered %1)").arg(code));
        return;
    }
    // Never leave a process running behind a window nobody can see.
    QTimer::singleShot(m_showDeadlineMs, this, [this] {
        if (m_window && !m_window->isVisible())
            emit launchFailed(1, QStringLiteral("the app did not show its window"));
    });
}

} // namespace kestrin

#include "moc_engine_view_controller.cpp"
