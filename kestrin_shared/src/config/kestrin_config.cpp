/*
 * Gathers the client's settings in layers, each able to override the one before: compiled-in
 * defaults, an INI file, then environment variables. load takes the environment and settles the
 * file's path; resolve does the layering from what it is given, so it can run without the real
 * environment. The provider for the backend part throws until start-up overrides it.
 */
#include "kestrin_config.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>

#ifndef KESTRIN_DEFAULT_BACKEND_URL
#define KESTRIN_DEFAULT_BACKEND_URL "http://127.0.0.1:54321"
#endif
#ifndef KESTRIN_DEFAULT_PUBLISHABLE_KEY
#define KESTRIN_DEFAULT_PUBLISHABLE_KEY ""
#endif
#ifndef KESTRIN_DEFAULT_UPDATE_SERVER
#define KESTRIN_DEFAULT_UPDATE_SERVER ""
#endif

namespace kestrin {

const Provider<KestrinConfig> kestrinConfigProvider("kestrinConfigProvider", [](Ref) -> KestrinConfig {
    throw UnimplementedError(
        "kestrinConfigProvider not overridden — each app must provide a KestrinConfig at startup");
});

static QString stripSlash(QString url) {
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

AppSettings AppSettings::resolve(const QString &configFilePath, const QHash<QString, QString> &env) {
    AppSettings s;
    s.config.backendUrl = QStringLiteral(KESTRIN_DEFAULT_BACKEND_URL);
    s.config.publishableKey = QStringLiteral(KESTRIN_DEFAULT_PUBLISHABLE_KEY);
    s.updateServer = QStringLiteral(KESTRIN_DEFAULT_UPDATE_SERVER);

    if (!configFilePath.isEmpty() && QFile::exists(configFilePath)) {
        QSettings file(configFilePath, QSettings::IniFormat);
        // The value so far is passed as the fallback, so a key absent from the file keeps the
        // default, while a key present with an empty value replaces it.
        s.config.backendUrl = file.value(QStringLiteral("backend/url"), s.config.backendUrl).toString();
        s.config.publishableKey =
            file.value(QStringLiteral("backend/publishable_key"), s.config.publishableKey).toString();
        s.updateServer = file.value(QStringLiteral("updates/server"), s.updateServer).toString();
        auto m = [&file](const char *key) { return file.value(QStringLiteral("messaging/") + QLatin1String(key)).toString(); };
        // Filled by position: the keys must follow the field order of MessagingSettings. All the
        // fields are strings, so a swapped pair would still compile.
        s.messaging = {m("api_key"),    m("app_id"),        m("messaging_sender_id"), m("project_id"),
                       m("storage_bucket"), m("ios_client_id"), m("ios_bundle_id")};
    }
    // An empty variable counts as unset: it leaves the file's or the build's value in place, so
    // the environment can replace a setting but not clear it.
    auto pick = [&env](const char *name, QString &target) {
        const QString v = env.value(QString::fromLatin1(name));
        if (!v.isEmpty())
            target = v;
    };
    pick("KESTRIN_BACKEND_URL", s.config.backendUrl);
    pick("KESTRIN_PUBLISHABLE_KEY", s.config.publishableKey);
    pick("KESTRIN_UPDATE_SERVER", s.updateServer);
    pick("KESTRIN_MESSAGING_API_KEY", s.messaging.apiKey);
    pick("KESTRIN_MESSAGING_APP_ID", s.messaging.appId);
    pick("KESTRIN_MESSAGING_SENDER_ID", s.messaging.messagingSenderId);
    pick("KESTRIN_MESSAGING_PROJECT_ID", s.messaging.projectId);
    pick("KESTRIN_MESSAGING_STORAGE_BUCKET", s.messaging.storageBucket);
    pick("KESTRIN_MESSAGING_IOS_CLIENT_ID", s.messaging.iosClientId);
    pick("KESTRIN_MESSAGING_IOS_BUNDLE_ID", s.messaging.iosBundleId);
    // Done after the last layer, so the address has no trailing slash whichever source supplied
    // it.
    s.config.backendUrl = stripSlash(s.config.backendUrl);
    s.updateServer = stripSlash(s.updateServer);
    return s;
}

AppSettings AppSettings::load() {
    const auto sysEnv = QProcessEnvironment::systemEnvironment();
    QHash<QString, QString> env;
    for (const QString &k : sysEnv.keys())
        if (k.startsWith(QLatin1String("KESTRIN_")))
            env.insert(k, sysEnv.value(k));
    QString file = env.value(QStringLiteral("KESTRIN_CONFIG_FILE"));
    // This default file need not exist: resolve skips a missing file and goes on with the other
    // layers.
    if (file.isEmpty())
        file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/kestrin/kestrin_staff.conf");
    return resolve(file, env);
}

} // namespace kestrin
