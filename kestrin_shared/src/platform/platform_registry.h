#pragma once

// The platform layers the host publishes for the app.
//
// The host owns one PluginRegistry (its view controller). For every platform
// plugin it asks the registry for a registrar under the plugin's key and hands
// the registrar to the plugin's register operation; the plugin then publishes
// its typed interface through the registrar. The app reaches every layer by
// interface through the PlatformRegistry, and tests publish fakes the same way.

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

class QQuickWindow;

namespace kestrin {

// Thrown by a layer that exists on other platforms only.
class PlatformUnavailableError : public std::runtime_error {
public:
    explicit PlatformUnavailableError(const QString &what)
        : std::runtime_error((what + QStringLiteral(": not available on this platform")).toStdString()) {}
};

// Typed services by interface. An interface names itself with a static
// `kInterfaceId`; one service per interface (publishing again replaces it).
class PlatformRegistry {
public:
    PlatformRegistry() = default;
    PlatformRegistry(const PlatformRegistry &) = delete;
    PlatformRegistry &operator=(const PlatformRegistry &) = delete;

    template<class I>
    void publish(std::shared_ptr<I> service) {
        m_services[QString::fromLatin1(I::kInterfaceId)] = std::static_pointer_cast<void>(std::move(service));
    }
    template<class I>
    std::shared_ptr<I> get() const {
        auto it = m_services.constFind(QString::fromLatin1(I::kInterfaceId));
        return it == m_services.cend() ? nullptr : std::static_pointer_cast<I>(*it);
    }
    template<class I>
    bool has() const { return m_services.contains(QString::fromLatin1(I::kInterfaceId)); }
    QStringList interfaces() const { return m_services.keys(); }

    // The registry the app was started with (set by the app's entry).
    static PlatformRegistry *current();
    static void setCurrent(PlatformRegistry *registry);

private:
    QHash<QString, std::shared_ptr<void>> m_services;
};

// What a plugin receives when it registers: its key, the window it serves and
// the place to publish its interface.
class PluginRegistrar {
public:
    PluginRegistrar(QString key, PlatformRegistry &registry, QQuickWindow *window)
        : m_key(std::move(key)), m_registry(registry), m_window(window) {}
    virtual ~PluginRegistrar() = default;

    const QString &key() const { return m_key; }
    QQuickWindow *window() const { return m_window; }
    PlatformRegistry &platform() const { return m_registry; }

    template<class I>
    void publish(std::shared_ptr<I> service) {
        m_registry.publish<I>(std::move(service));
        didPublish(QString::fromLatin1(I::kInterfaceId));
    }

protected:
    virtual void didPublish(const QString &interfaceId) {}

private:
    QString m_key;
    PlatformRegistry &m_registry;
    QQuickWindow *m_window;
};

// Hands out one registrar per plugin key.
class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    virtual PluginRegistrar *registrarForPlugin(const QString &pluginKey) = 0;
};

} // namespace kestrin
