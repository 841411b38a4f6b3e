#pragma once

#include "state/provider.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace kestrin {

enum class ThemeMode { System, Light, Dark };

inline const QString kThemeModeKey = QStringLiteral("kestrin_theme_mode");
inline const QString kLocaleKey = QStringLiteral("kestrin_locale");

// "light" and "dark" exactly; anything else (absent included) is System.
ThemeMode parseThemeMode(const std::optional<QString> &stored);
QString themeModeName(ThemeMode mode);

class ThemeModeNotifier : public Notifier<ThemeMode> {
public:
    ThemeMode build() override;
    // The new mode is visible at once; completes when the store has written it.
    QCoro::Task<void> setMode(ThemeMode mode);
};

// The user's language: a language code without country, or none (follow the system).
using LocaleChoice = std::optional<QString>;

LocaleChoice parseLocale(const std::optional<QString> &stored);

class LocaleNotifier : public Notifier<LocaleChoice> {
public:
    LocaleChoice build() override;
    // None removes the stored key.
    QCoro::Task<void> setLocale(LocaleChoice locale);
};

extern const NotifierProvider<ThemeModeNotifier> themeModeProvider;
extern const NotifierProvider<LocaleNotifier> localeProvider;

} // namespace kestrin
