/*
 * Keeps the theme mode and the language as notifier state backed by the preferences store. build()
 * parses the stored text into the first state; the setters change the state first and then await
 * the write, so listeners need not wait for the disk. Both notifiers read
 * sharedPreferencesProvider, which must have been overridden with an opened store by then.
 */
#include "theme_mode_provider.h"

#include "shared_preferences.h"

namespace kestrin {

const NotifierProvider<ThemeModeNotifier> themeModeProvider("themeModeProvider");
const NotifierProvider<LocaleNotifier> localeProvider("localeProvider");

ThemeMode parseThemeMode(const std::optional<QString> &stored) {
    if (stored == QStringLiteral("light"))
        return ThemeMode::Light;
    if (stored == QStringLiteral("dark"))
        return ThemeMode::Dark;
    return ThemeMode::System;
}

QString themeModeName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::Light: return QStringLiteral("light");
    case ThemeMode::Dark: return QStringLiteral("dark");
    case ThemeMode::System: break;
    }
    // parseThemeMode() has no case for "system", but its fallback turns this name back into
    // System.
    return QStringLiteral("system");
}

ThemeMode ThemeModeNotifier::build() {
    const auto prefs = ref().read(sharedPreferencesProvider);
    return parseThemeMode(prefs->getString(kThemeModeKey));
}

QCoro::Task<void> ThemeModeNotifier::setMode(ThemeMode mode) {
    setState(mode);
    const auto prefs = ref().read(sharedPreferencesProvider);
    co_await prefs->setString(kThemeModeKey, themeModeName(mode));
}

LocaleChoice parseLocale(const std::optional<QString> &stored) {
    // An empty string counts as no choice: "" gives none, "de" gives "de".
    if (!stored || stored->isEmpty())
        return std::nullopt;
    return *stored;
}

LocaleChoice LocaleNotifier::build() {
    const auto prefs = ref().read(sharedPreferencesProvider);
    return parseLocale(prefs->getString(kLocaleKey));
}

QCoro::Task<void> LocaleNotifier::setLocale(LocaleChoice locale) {
    setState(locale);
    const auto prefs = ref().read(sharedPreferencesProvider);
    if (!locale)
        co_await prefs->remove(kLocaleKey);
    else
        co_await prefs->setString(kLocaleKey, *locale);
}

} // namespace kestrin
