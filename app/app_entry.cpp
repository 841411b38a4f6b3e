#include "app_entry.h"

#include "features/shell/kestrin_staff_app.h"

#include "config/kestrin_config.h"
#include "providers/shared_preferences.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QStandardPaths>
#include <QUrl>

using namespace kestrin;

namespace {
QString dataDirectory() {
    const QByteArray fromEnv = qgetenv("KESTRIN_DATA_DIR");
    QString dir = fromEnv.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                    : QString::fromLocal8Bit(fromEnv);
    QDir().mkpath(dir);
    return dir;
}
} // namespace

extern "C" int kestrinAppMain(QQmlApplicationEngine *engine) {
    const AppSettings settings = AppSettings::load();
    auto preferences = FilePreferencesStore::open(dataDirectory() + QStringLiteral("/preferences.json"));

    // The root of the provider graph lives as long as the process.
    auto *container = new ProviderContainer({
        sharedPreferencesProvider.overrideWithValue(preferences),
        kestrinConfigProvider.overrideWithValue(settings.config),
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [container] { delete container; });

    auto *app = new KestrinStaffApp(*container, engine, engine);
    KestrinStaffApp::setInstance(app);
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->load(QUrl(QStringLiteral("qrc:/Kestrin/App/Main.qml")));
    return engine->rootObjects().isEmpty() ? 1 : 0;
}
