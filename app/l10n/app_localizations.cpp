/*
 * Turns a locale into a language object and answers texts and plural forms from it. A locale, as a
 * QLocale or as text, is cut down to its language code, and lookupByLanguage builds the matching
 * subclass or throws. The base constructor loads that language's catalogue, which text() asks
 * before it falls back on the source text. resolveLocale works on codes alone and picks one of
 * supportedLocales(), so its result can be looked up without a throw.
 */
#include "app_localizations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>
#include <unordered_map>

namespace kestrin {

// The body reads m_localeName because the parameter has been moved from by then. A catalogue that
// fails to load gives a warning and no error: text() then returns the source texts.
AppLocalizations::AppLocalizations(QString localeName)
    : m_localeName(std::move(localeName)), m_translator(new QTranslator) {
    // The catalogues are compiled into the library's resources.
    if (!m_translator->load(QStringLiteral(":/i18n/kestrin_%1.qm").arg(m_localeName)))
        qWarning("[l10n] the %s catalogue could not be loaded", qPrintable(m_localeName));
}

// Defined here because the header only forward-declares QTranslator, and the unique_ptr needs the
// complete type to delete it.
AppLocalizations::~AppLocalizations() = default;

QString AppLocalizations::text(const char *context, const char *source) const {
    if (QTranslator *t = translator()) {
        const QString translated = t->translate(context, source);
        // QTranslator answers a missing entry with an empty string, so an untranslated text shows
        // its source, read as UTF-8.
        if (!translated.isEmpty())
            return translated;
    }
    return QString::fromUtf8(source);
}

// The language's plural rules, read once per thread (reading them parses the
// rule text; a list asks for every row).
static const icu::PluralRules *pluralRulesFor(const QString &localeName) {
    // One map per thread, so no lock is needed. The map owns the rules: the pointer handed out is
    // for use on the same thread.
    thread_local std::unordered_map<QString, std::unique_ptr<icu::PluralRules>> rulesByLocale;
    auto it = rulesByLocale.find(localeName);
    if (it == rulesByLocale.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::PluralRules> rules(
            icu::PluralRules::forLocale(icu::Locale(localeName.toLatin1().constData()), status));
        // The null is stored as well, so a locale that failed is not tried again on this thread;
        // callers must check for it.
        if (U_FAILURE(status))
            rules.reset();
        it = rulesByLocale.emplace(localeName, std::move(rules)).first;
    }
    return it->second.get();
}

QString AppLocalizations::pluralCategory(double count) const {
    // English and Afrikaans know two forms: "one" for a count of one (either
    // sign, no fraction), "other" for every other count. Stated here, the
    // rule costs nothing; reading it from ICU loads the language's data.
    if (m_localeName == QLatin1String("en") || m_localeName == QLatin1String("af"))
        return std::abs(count) == 1 ? QStringLiteral("one") : QStringLiteral("other");
    const icu::PluralRules *rules = pluralRulesFor(m_localeName);
    // Without rules, exactly 1 takes "one" and everything else "other".
    if (!rules)
        return count == 1 ? QStringLiteral("one") : QStringLiteral("other");
    const icu::UnicodeString keyword = rules->select(count);
    std::string out;
    keyword.toUTF8String(out);
    return QString::fromStdString(out);
}

// Any category besides "one" takes `other`: in English 1 gives `one`, while 0 and 1.5 give
// `other`.
QString AppLocalizations::plural(double count, const QString &one, const QString &other) const {
    return pluralCategory(count) == QLatin1String("one") ? one : other;
}

// The macro marks the literal for Qt's extraction tool and leaves it unchanged. Both contexts must
// match, since the lookup goes by context and source together.
QString AppLocalizations::remove() const { return text("AppLocalizations", QT_TRANSLATE_NOOP("AppLocalizations", "Remove")); }
QString AppLocalizations::allergies() const {
    return text("AppLocalizations", QT_TRANSLATE_NOOP("AppLocalizations", "Allergies"));
}

const AppLocalizationsDelegate &AppLocalizations::delegate() {
    static const AppLocalizationsDelegate d;
    return d;
}

// The order matters: resolveLocale falls back on the first entry.
const QStringList &AppLocalizations::supportedLocales() {
    static const QStringList locales{QStringLiteral("af"), QStringLiteral("en")};
    return locales;
}

static QString languageCode(const QLocale &locale) {
    // QLocale normalises withdrawn codes (iw → he) itself.
    const QString name = locale.name(); // e.g. "af_ZA", "C"
    return name.section(QLatin1Char('_'), 0, 0);
}

static QString languageCode(const QString &localeName) {
    QString n = localeName;
    // Both separators are accepted: "en-GB" becomes "en_GB" and then "en". An empty name gives an
    // empty code, which matches no language.
    n.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString lang = n.section(QLatin1Char('_'), 0, 0).toLower();
    if (lang == QLatin1String("iw"))
        return QStringLiteral("he");
    return lang;
}

// `lang` decides; `shown` serves the error message alone.
static std::unique_ptr<AppLocalizations> lookupByLanguage(const QString &lang, const QString &shown) {
    if (lang == QLatin1String("af"))
        return std::make_unique<AppLocalizationsAf>();
    if (lang == QLatin1String("en"))
        return std::make_unique<AppLocalizationsEn>();
    throw UnsupportedLocaleError(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". This is likely an issue "
                       "with the localizations generation tool. Please file an issue on GitHub with a reproducible "
                       "sample app and the gen-l10n configuration that was used.")
            .arg(shown)
            .toStdString());
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale &locale) {
    return lookupByLanguage(languageCode(locale), locale.name());
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &localeName) {
    QString shown = localeName;
    shown.replace(QLatin1Char('-'), QLatin1Char('_'));
    return lookupByLanguage(languageCode(localeName), shown);
}

// Must accept the same codes as lookupByLanguage, or load() throws for a locale reported as
// supported.
bool AppLocalizationsDelegate::isSupported(const QLocale &locale) const {
    const QString lang = languageCode(locale);
    return lang == QLatin1String("af") || lang == QLatin1String("en");
}

// The order of the languages beats the order of supportedLocales(): "en-US" before "af-ZA" gives
// "en". An unsupported choice is passed over: "de" with the system's "fr-FR", "en-GB" also gives
// "en".
QString resolveLocale(const std::optional<QString> &explicitChoice, const QStringList &systemLanguages) {
    QStringList preferred = systemLanguages;
    if (explicitChoice && !explicitChoice->isEmpty())
        preferred.prepend(*explicitChoice); // used as it is when supported
    for (const QString &sys : preferred) {
        const QString lang = languageCode(sys);
        for (const QString &supported : AppLocalizations::supportedLocales())
            if (lang == supported)
                return supported;
    }
    return AppLocalizations::supportedLocales().first();
}

} // namespace kestrin
