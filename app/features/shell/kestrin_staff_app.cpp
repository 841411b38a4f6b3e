/*
 * Keeps the theme and the language in step with two sources each: the choice held in a provider
 * and what the system asks for. The constructor reads both choices, listens for changes and
 * applies them once; later changes from either source run through the same applyTheme and
 * applyLocale. QML gets the object from create, which returns whatever setInstance registered, so
 * setInstance must come before QML first asks for the singleton.
 */
#include "kestrin_staff_app.h"
#include "support/name_order.h"

#include "core/router/app_router.h"
#include "features/auth/auth_providers.h"
#include "theme/kestrin_theme.h"
#include "viewmodel/view_model.h"

#include <QCoreApplication>
#include <QPalette>
#include <QGuiApplication>
#include <QLocale>
#include <QStyleHints>
#include <QTranslator>

namespace kestrin {

static KestrinStaffApp *s_instance = nullptr;

void KestrinStaffApp::setInstance(KestrinStaffApp *app) { s_instance = app; }
KestrinStaffApp *KestrinStaffApp::instance() { return s_instance; }
KestrinStaffApp *KestrinStaffApp::create(QQmlEngine *, QJSEngine *) {
    // Without this the engine would take the singleton as its own and delete it; its lifetime
    // belongs to the C++ side.
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

KestrinStaffApp::KestrinStaffApp(ProviderContainer &container, QQmlEngine *engine, QObject *parent)
    : QObject(parent), m_container(container), m_engine(engine), m_systemLanguages(QLocale::system().uiLanguages()),
      m_systemDark(systemPrefersDark()) {
    // Every view model created by this engine works on this container.
    if (engine)
        ProviderScope::install(engine, &container);
    m_themeMode = container.read(themeModeProvider);
    m_localeChoice = container.read(localeProvider);
    m_themeSub = container.listen(themeModeProvider, [this](const ThemeMode *, const ThemeMode &mode) {
        m_themeMode = mode;
        applyTheme(true);
    });
    m_localeSub = container.listen(localeProvider, [this](const LocaleChoice *, const LocaleChoice &choice) {
        m_localeChoice = choice;
        applyLocale();
    });
    applyLocale();
    applyTheme(false);
}

KestrinStaffApp::~KestrinStaffApp() {
    // The application holds the translator as a bare pointer, so it is taken out before
    // m_localizations is destroyed.
    if (m_localizations && m_localizations->translator())
        QCoreApplication::removeTranslator(m_localizations->translator());
    // Another instance may have been registered since; that one must stay.
    if (s_instance == this)
        s_instance = nullptr;
}

Router *KestrinStaffApp::router() {
    if (!m_router) {
        // Keeps the auth events and the signed-in user in step from the first frame.
        m_container.read(authStreamSyncProvider);
        m_router = m_container.read(routerProvider);
    }
    return m_router.get();
}

bool KestrinStaffApp::isDark() const {
    // The system's wish counts in System mode only: on a dark system, Light still gives false.
    return m_themeMode == ThemeMode::Dark || (m_themeMode == ThemeMode::System && m_systemDark);
}

void KestrinStaffApp::setSystemLanguages(const QStringList &languages) {
    m_systemLanguages = languages;
    applyLocale();
}

void KestrinStaffApp::setSystemDark(bool dark) {
    m_systemDark = dark;
    applyTheme(true);
}

bool KestrinStaffApp::systemPrefersDark() {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Judged by the window colour's lightness, from 0 (black) to 1 (white); exactly 0.5 counts as
    // light.
    return window.lightnessF() < 0.5;
}

void KestrinStaffApp::applyTheme(bool animate) {
    KestrinTheme::instance()->setDark(isDark(), animate);
    emit themeChanged();
}

void KestrinStaffApp::applyLocale() {
    const QString resolved = resolveLocale(m_localeChoice, m_systemLanguages);
    // Different choices can resolve to one language; then nothing is reinstalled and no signal is
    // sent.
    if (m_localizations && m_localizations->localeName() == resolved)
        return;
    std::unique_ptr<AppLocalizations> next;
    try {
        next = lookupAppLocalizations(resolved);
    } catch (const std::exception &) {
        next = lookupAppLocalizations(QStringLiteral("af"));
    }
    // The old translator must go before the assignment below destroys the localizations it came
    // with.
    if (m_localizations && m_localizations->translator())
        QCoreApplication::removeTranslator(m_localizations->translator());
    m_localizations = std::move(next);
    if (m_localizations->translator())
        QCoreApplication::installTranslator(m_localizations->translator());
    setNameOrderLanguage(m_localizations->localeName()); // people's names sort as the language sorts them
    if (m_engine) {
        // Month and weekday names of the shared pickers follow the language.
        m_engine->setUiLanguage(m_localizations->localeName());
        // Comes after the new translator is installed, because the engine evaluates its translated
        // texts again here and would otherwise fetch the old ones.
        m_engine->retranslate();
    }
    emit localeChanged();
}

} // namespace kestrin

#include "moc_kestrin_staff_app.cpp"
