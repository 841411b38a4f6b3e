#pragma once

#include "state/provider.h"

#include <QString>

namespace kestrin {

// The backend's address and publishable key, supplied once at start-up.
struct KestrinConfig {
    QString backendUrl;     // base URL, no trailing slash
    QString publishableKey; // the project's publishable key

    bool operator==(const KestrinConfig &) const = default;
};

// Never has a value of its own: start-up overrides it with the record it loaded.
extern const Provider<KestrinConfig> kestrinConfigProvider;

// Where the client's settings come from, weakest first: the build's defaults,
// the settings file (KESTRIN_CONFIG_FILE, else kestrin_staff.conf in the
// user's configuration folder), then the environment (KESTRIN_BACKEND_URL,
// KESTRIN_PUBLISHABLE_KEY, KESTRIN_UPDATE_SERVER).
// The push-messaging project's identifiers (file group [messaging], or
// KESTRIN_MESSAGING_<FIELD> in the environment); empty unless configured.
struct MessagingSettings {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString iosClientId;
    QString iosBundleId;
    bool operator==(const MessagingSettings &) const = default;
};

struct AppSettings {
    KestrinConfig config;
    QString updateServer; // host of the update feed, e.g. https://updates.example.org
    MessagingSettings messaging;

    static AppSettings load();
    // The same, from explicit sources (used by load and by tests).
    static AppSettings resolve(const QString &configFilePath, const QHash<QString, QString> &environment);
};

} // namespace kestrin
