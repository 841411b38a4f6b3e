#pragma once

// A QML environment like the app's (controls style, fonts, modules, the root
// view's state over a private preferences store) for loading any QML file of
// the project in a test, in either theme and either language, and catching
// every warning it produces.

#include "features/shell/kestrin_staff_app.h"
#include "providers/shared_preferences.h"
#include "state/provider.h"

#include <QMutex>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace kestrin::test {

class QmlTestEnvironment {
public:
    QmlTestEnvironment();
    ~QmlTestEnvironment();

    QQmlEngine &engine() { return *m_engine; }
    ProviderContainer &container() { return *m_container; }
    KestrinStaffApp &app() { return *m_app; }
    QQuickWindow &window() { return *m_window; }

    // Switches at once (no animation), as the profile screen would.
    void setDark(bool dark);
    void setLanguage(const QString &language); // "en" or "af"

    // Creates the component at `url` in the window (an Item goes into the
    // window's content; a Window stays hidden). Null with the errors recorded
    // in warnings() when it cannot be created.
    QObject *create(const QUrl &url, const QVariantMap &initialProperties = {});
    // Runs the event loop for `ms` so bindings, animations and layouts settle.
    void settle(int ms = 50);

    // Everything the engine or Qt warned about since the last clear.
    QStringList warnings() const;
    void clearWarnings();

    // Every QML file compiled into the project's modules (qrc:/Kestrin/...).
    static QList<QUrl> projectQmlFiles();
    // Every .qml file in the source tree (app/ and kestrin_shared/src/).
    static QStringList projectQmlSources();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<KestrinStaffApp> m_app;
    std::unique_ptr<QQuickWindow> m_window;
    QList<QObject *> m_created;
};

} // namespace kestrin::test
