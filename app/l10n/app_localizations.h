#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QTranslator;

namespace kestrin {

// The active language of the app: English or Afrikaans. English texts are the
// source texts of the code, except the forms of texts with a count (%n),
// which come from a small English catalogue (l10n/kestrin_en.ts); Afrikaans
// comes from the compiled translation catalogue (l10n/kestrin_af.ts). Each
// object answers in its own language, whatever translator the application
// has installed.
class AppLocalizations {
public:
    virtual ~AppLocalizations();

    // "en" or "af".
    const QString &localeName() const { return m_localeName; }
    virtual bool isEnglish() const = 0;

    // A text of `context` in this language.
    QString text(const char *context, const char *source) const;
    // "one" or "other", by the CLDR plural rules of this language.
    QString pluralCategory(double count) const;
    // `one` when the count takes the "one" form, else `other`.
    QString plural(double count, const QString &one, const QString &other) const;

    QString remove() const;
    QString allergies() const;

    // The translator to install in the application for this language.
    QTranslator *translator() const { return m_translator.get(); }

    static const class AppLocalizationsDelegate &delegate();
    static const QStringList &supportedLocales(); // "af", "en" in that order

protected:
    // Loads the compiled catalogue of the language from the library's resources.
    explicit AppLocalizations(QString localeName);

private:
    QString m_localeName;
    std::unique_ptr<QTranslator> m_translator;
};

class AppLocalizationsEn : public AppLocalizations {
public:
    AppLocalizationsEn() : AppLocalizations(QStringLiteral("en")) {}
    bool isEnglish() const override { return true; }
};

class AppLocalizationsAf : public AppLocalizations {
public:
    AppLocalizationsAf() : AppLocalizations(QStringLiteral("af")) {}
    bool isEnglish() const override { return false; }
};

class UnsupportedLocaleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Afrikaans for language "af", English for "en" (any country); else throws
// UnsupportedLocaleError.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale &locale);
// The same for a locale written as text ("af_ZA", "en-GB", "de").
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &localeName);

class AppLocalizationsDelegate {
public:
    bool isSupported(const QLocale &locale) const;
    std::unique_ptr<AppLocalizations> load(const QLocale &locale) const { return lookupAppLocalizations(locale); }
    bool shouldReload() const { return false; }
};

// Which supported language to use: the explicit choice unchanged; else the
// first supported locale that matches one of the system's languages, in the
// system's order; else "af".
QString resolveLocale(const std::optional<QString> &explicitChoice, const QStringList &systemLanguages);

} // namespace kestrin
