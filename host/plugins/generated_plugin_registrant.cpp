/*
 * Ties each plugin key to its plugin: one function lists the keys, the other walks the same order,
 * asks the registry for the registrar of each key and lets the plugin publish its layer there. The
 * keys are spelled out in both functions, so the two must be changed together.
 */
#include "host_plugins.h"

namespace kestrin {

// The list is built on the first call and lives until the program ends, so callers may hold on to
// the reference. Its 19 keys stand for 18 registering plugins and the one key that registers
// nothing.
const QStringList &generatedPluginKeys() {
    static const QStringList keys{
        QStringLiteral("DeepLinksPlugin"),
        QStringLiteral("AutoUpdaterPlugin"),
        QStringLiteral("ConnectivityPlugin"),
        QStringLiteral("FileSelectorPlugin"),
        QStringLiteral("PushMessagingCorePlugin"),
        QStringLiteral("PushMessagingPlugin"),
        QStringLiteral("LocalNotificationsPlugin"),
        QStringLiteral("SecureStoragePlugin"),
        QStringLiteral("GoogleSignInPlugin"),
        QStringLiteral("LocalAuthenticationPlugin"),
        QStringLiteral("BarcodeScannerPlugin"),
        QStringLiteral("PackageInfoPlugin"),
        QStringLiteral("PrintingPlugin"),
        QStringLiteral("ScreenRetrieverPlugin"),
        QStringLiteral("PreferencesPlugin"),
        QStringLiteral("SqliteDatabasePlugin"),
        QStringLiteral("SqliteLibrariesPlugin"),
        QStringLiteral("UrlLauncherPlugin"),
        QStringLiteral("WindowManagerPlugin"),
    };
    return keys;
}

// Needs a non-null registry and an existing application object, since the first plugin reads the
// command line through QCoreApplication. A new plugin needs a call here, its key at the same place
// in the list above and a declaration in host_plugins.h.
void RegisterGeneratedPlugins(PluginRegistry *registry) {
    DeepLinksPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("DeepLinksPlugin")));
    AutoUpdaterPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("AutoUpdaterPlugin")));
    ConnectivityPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("ConnectivityPlugin")));
    FileSelectorPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FileSelectorPlugin")));
    // The messaging core and messaging itself are separate layers under separate keys, so each
    // needs its own registrar.
    PushMessagingCorePlugin::registerWithRegistrar(
        registry->registrarForPlugin(QStringLiteral("PushMessagingCorePlugin")));
    PushMessagingPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("PushMessagingPlugin")));
    LocalNotificationsPlugin::registerWithRegistrar(
        registry->registrarForPlugin(QStringLiteral("LocalNotificationsPlugin")));
    SecureStoragePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("SecureStoragePlugin")));
    GoogleSignInPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("GoogleSignInPlugin")));
    LocalAuthenticationPlugin::registerWithRegistrar(
        registry->registrarForPlugin(QStringLiteral("LocalAuthenticationPlugin")));
    BarcodeScannerPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("BarcodeScannerPlugin")));
    PackageInfoPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("PackageInfoPlugin")));
    PrintingPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("PrintingPlugin")));
    ScreenRetrieverPlugin::registerWithRegistrar(
        registry->registrarForPlugin(QStringLiteral("ScreenRetrieverPlugin")));
    PreferencesPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("PreferencesPlugin")));
    // What this publishes is the application's folders, not a database object.
    SqliteDatabasePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("SqliteDatabasePlugin")));
    // The SQLite libraries come with the database plugin; their registrar is
    // obtained so the key exists, and nothing registers under it.
    (void)registry->registrarForPlugin(QStringLiteral("SqliteLibrariesPlugin"));
    UrlLauncherPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("UrlLauncherPlugin")));
    WindowManagerPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("WindowManagerPlugin")));
}

} // namespace kestrin
