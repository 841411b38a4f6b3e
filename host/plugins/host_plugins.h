#pragma once

// The platform plugins the host registers. Each publishes its typed layer
// through the registrar it is given.

#include "platform/platform_registry.h"

namespace kestrin {

#define KESTRIN_PLUGIN(Class)                                                                                    \
    class Class {                                                                                                \
    public:                                                                                                      \
        static void registerWithRegistrar(PluginRegistrar *registrar);                                           \
    };

KESTRIN_PLUGIN(DeepLinksPlugin)
KESTRIN_PLUGIN(AutoUpdaterPlugin)
KESTRIN_PLUGIN(ConnectivityPlugin)
KESTRIN_PLUGIN(FileSelectorPlugin)
KESTRIN_PLUGIN(PushMessagingCorePlugin)
KESTRIN_PLUGIN(PushMessagingPlugin)
KESTRIN_PLUGIN(LocalNotificationsPlugin)
KESTRIN_PLUGIN(SecureStoragePlugin)
KESTRIN_PLUGIN(GoogleSignInPlugin)
KESTRIN_PLUGIN(LocalAuthenticationPlugin)
KESTRIN_PLUGIN(BarcodeScannerPlugin)
KESTRIN_PLUGIN(PackageInfoPlugin)
KESTRIN_PLUGIN(PrintingPlugin)
KESTRIN_PLUGIN(ScreenRetrieverPlugin)
KESTRIN_PLUGIN(PreferencesPlugin)
KESTRIN_PLUGIN(SqliteDatabasePlugin)
KESTRIN_PLUGIN(UrlLauncherPlugin)
KESTRIN_PLUGIN(WindowManagerPlugin)

#undef KESTRIN_PLUGIN

// The plugin keys, in registration order (the SQLite libraries' key, which
// registers nothing, included).
const QStringList &generatedPluginKeys();

// Registers every plugin with `registry`, in the fixed order.
void RegisterGeneratedPlugins(PluginRegistry *registry);

// The app-data folder: KESTRIN_DATA_DIR, else the user's application data
// location. Created when missing.
QString applicationDataDirectory();

} // namespace kestrin
