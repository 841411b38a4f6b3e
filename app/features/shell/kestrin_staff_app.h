#pragma once

#include "core/router/router.h"
#include "l10n/app_localizations.h"
#include "providers/theme_mode_provider.h"
#include "state/provider.h"

#include <QObject>
#include <QQmlEngine>

namespace kestrin {

// The root view's logic: follows the theme mode (switching the theme in force
// with its 200 ms animation) and the language (installing the active
// translation and re-translating the engine), and names the first route.
class KestrinStaffApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY themeChanged)
    Q_PROPERTY(QString themeMode READ themeModeText NOTIFY themeChanged)
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString initialRoute READ initialRoute CONSTANT)
    Q_PROPERTY(QStringList supportedLocales READ supportedLocales CONSTANT)
    Q_PROPERTY(kestrin::Router *router READ router CONSTANT)

public:
    KestrinStaffApp(ProviderContainer &container, QQmlEngine *engine, QObject *parent = nullptr);
    ~KestrinStaffApp() override;

    static void setInstance(KestrinStaffApp *app);
    static KestrinStaffApp *instance();
    static KestrinStaffApp *create(QQmlEngine *, QJSEngine *);

    bool isDark() const;
    QString themeModeText() const { return themeModeName(m_themeMode); }
    QString localeName() const { return m_localizations ? m_localizations->localeName() : QString(); }
    QString title() const { return QStringLiteral("Kestrin Staff"); }
    QString initialRoute() const { return QStringLiteral("/splash"); }
    QStringList supportedLocales() const { return AppLocalizations::supportedLocales(); }
    const AppLocalizations &localizations() const { return *m_localizations; }
    ProviderContainer &container() const { return m_container; }
    // The router of routerProvider (made on the first call).
    Router *router();

    // The system's preferred languages (QLocale::uiLanguages); replaceable for tests.
    void setSystemLanguages(const QStringList &languages);
    void setSystemDark(bool dark);
    // Whether the system asks for dark colours (from its palette).
    static bool systemPrefersDark();

signals:
    void themeChanged();
    void localeChanged();

private:
    void applyLocale();
    void applyTheme(bool animate);

    ProviderContainer &m_container;
    QQmlEngine *m_engine;
    ThemeMode m_themeMode = ThemeMode::System;
    LocaleChoice m_localeChoice;
    QStringList m_systemLanguages;
    bool m_systemDark = false;
    std::unique_ptr<AppLocalizations> m_localizations;
    Subscription m_themeSub;
    Subscription m_localeSub;
    std::shared_ptr<Router> m_router;
};

} // namespace kestrin
