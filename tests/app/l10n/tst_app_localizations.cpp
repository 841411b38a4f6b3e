/*
 * Tests how a locale tag becomes one of two languages, `en` or `af`, and how that language
 * supplies its texts and plural forms. Most tests look up a localization object by tag and compare
 * its answers with literals. The plural tests also ask ICU for the category, so ICU's rules act as
 * a second source beside the expected values. ICU allocations are counted from `initTestCase` on,
 * and one test requires that choosing a plural form adds none. The last test installs a language's
 * translator in the application and has to take it out again before the next row runs.
 */
#include "features/billing/fee_structure_decisions.h"
#include "features/daily_log/daily_log_decisions.h"
#include "features/daily_log/supply_request_decisions.h"
#include "l10n/app_localizations.h"

#include "icu_allocations.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/uclean.h>
#include <unicode/unistr.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

using namespace kestrin;

namespace {

// The plural category ICU's rules for `language` give `count`.
QString icuCategory(const QString &language, double count) {
    // ICU calls do nothing when handed a status that already holds a failure, so it has to start
    // as `U_ZERO_ERROR`.
    UErrorCode status = U_ZERO_ERROR;
    // `forLocale` hands ownership to the caller, hence the `unique_ptr`. The temporary from
    // `toLatin1()` lives until the end of this full expression, long enough for the `Locale` to be
    // built from its bytes.
    const std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(language.toLatin1().constData()), status));
    // Checked before `rules` is dereferenced, as it may be null after a failure. The returned text
    // is no plural category, so the caller's comparison fails and shows ICU's error name.
    if (U_FAILURE(status))
        return QStringLiteral("<ICU failed: %1>").arg(u_errorName(status));
    std::string keyword;
    rules->select(count).toUTF8String(keyword);
    return QString::fromStdString(keyword);
}

} // namespace

class TestAppLocalizations : public QObject {
    Q_OBJECT

private slots:
    // Tags with a region are written with both separators, `en_GB` and `en-US`; each must reduce
    // to the bare language.
    void lookupByLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("af_ZA") << "af_ZA" << "af";
        QTest::newRow("af") << "af" << "af";
        QTest::newRow("en_GB") << "en_GB" << "en";
        QTest::newRow("en-US") << "en-US" << "en";
    }
    void lookupByLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const auto l10n = lookupAppLocalizations(locale);
        QCOMPARE(l10n->localeName(), expected);
        QCOMPARE(l10n->isEnglish(), expected == "en");
        // The delegate takes a `QLocale` rather than a string, so the same tag goes through a
        // second route that must arrive at the same language.
        QVERIFY(AppLocalizations::delegate().isSupported(QLocale(locale)));
        QCOMPARE(AppLocalizations::delegate().load(QLocale(locale))->localeName(), expected);
    }

    void unsupportedLocaleFailsWithTheExactMessage() {
        QVERIFY(!AppLocalizations::delegate().isSupported(QLocale("de")));
        try {
            lookupAppLocalizations(QStringLiteral("de"));
            // Reached only when the lookup returns normally; the expected exception jumps past it
            // to the handler.
            QFAIL("expected an error");
        } catch (const UnsupportedLocaleError &e) {
            // The whole message is compared, so any change to its wording has to be made here as
            // well.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"de\". This is "
                                    "likely an issue with the localizations generation tool. Please file an issue on "
                                    "GitHub with a reproducible sample app and the gen-l10n configuration that was "
                                    "used."));
        }
    }

    void namedTextsInBothLanguages() {
        const auto en = lookupAppLocalizations(QStringLiteral("en"));
        const auto af = lookupAppLocalizations(QStringLiteral("af"));
        QCOMPARE(en->remove(), QStringLiteral("Remove"));
        QCOMPARE(af->remove(), QStringLiteral("Verwyder"));
        QCOMPARE(en->allergies(), QStringLiteral("Allergies"));
        QCOMPARE(af->allergies(), QStringLiteral("Allergieë"));
    }

    // Qt Test runs this before every test function, wherever it is declared. If it fails, the test
    // functions are not run.
    void initTestCase() {
        const UErrorCode status = test::countIcuAllocations();
        QVERIFY2(U_SUCCESS(status), u_errorName(status));
    }

    // The app's two languages choose a form without ICU reading a language.
    void pluralFormsNeedNoIcuData() {
        // Read before the lookup, so allocations made while creating the localization object count
        // too. Only the difference is compared below, which leaves earlier allocations out.
        const long before = test::icuAllocationCount().load();
        for (const char *lang : {"en", "af"}) {
            const auto l10n = lookupAppLocalizations(QString::fromLatin1(lang));
            // Asks only that some category comes back; whether it is the right one is left to
            // `pluralForms`.
            for (double count : {0.0, 1.0, 2.0, 21.0})
                QVERIFY(!l10n->pluralCategory(count).isEmpty());
        }
        QCOMPARE(test::icuAllocationCount().load() - before, 0L);
    }

    // The forms as ICU's rules for the language choose them.
    void pluralForms_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("category");
        const double infinity = std::numeric_limits<double>::infinity();
        // Each language gets the same 14 rows, and the language in the row name keeps them apart,
        // as in "en 21" and "af 21". The sign is ignored, so -1 is "one" like 1, while 1.5 is
        // "other". 21 and 101 are there because some languages treat numbers ending in 1 as
        // singular; these two do not.
        for (const char *lang : {"en", "af"}) {
            QTest::addRow("%s 0", lang) << lang << 0.0 << "other";
            QTest::addRow("%s 1", lang) << lang << 1.0 << "one";
            QTest::addRow("%s 2", lang) << lang << 2.0 << "other";
            QTest::addRow("%s -1", lang) << lang << -1.0 << "one";
            QTest::addRow("%s -2", lang) << lang << -2.0 << "other";
            QTest::addRow("%s 0.5", lang) << lang << 0.5 << "other";
            QTest::addRow("%s 1.5", lang) << lang << 1.5 << "other";
            QTest::addRow("%s 0.1", lang) << lang << 0.1 << "other";
            QTest::addRow("%s 11", lang) << lang << 11.0 << "other";
            QTest::addRow("%s 21", lang) << lang << 21.0 << "other";
            QTest::addRow("%s 101", lang) << lang << 101.0 << "other";
            QTest::addRow("%s 1000001", lang) << lang << 1000001.0 << "other";
            QTest::addRow("%s infinity", lang) << lang << infinity << "other";
            QTest::addRow("%s not a number", lang) << lang << std::numeric_limits<double>::quiet_NaN() << "other";
        }
    }
    void pluralForms() {
        QFETCH(QString, language);
        QFETCH(double, count);
        QFETCH(QString, category);
        const auto l10n = lookupAppLocalizations(language);
        QCOMPARE(l10n->pluralCategory(count), category);
        // Holds the table itself against ICU, so a wrong expected value fails here even if the
        // app's code agrees with it.
        QCOMPARE(icuCategory(language, count), category);
        // For -1 the category is "one" and the text "change"; for 0 it is "other" and the text
        // "changes".
        QCOMPARE(l10n->plural(count, "change", "changes"), category == "one" ? "change" : "changes");
    }

    // Every whole count a text can show, either sign.
    void pluralFormsOfEveryCountAsIcu() {
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("af")}) {
            const auto l10n = lookupAppLocalizations(language);
            UErrorCode status = U_ZERO_ERROR;
            // Built once per language, not through `icuCategory`, which would create the rules
            // anew for each of the 101001 counts.
            const std::unique_ptr<icu::PluralRules> rules(
                icu::PluralRules::forLocale(icu::Locale(language.toLatin1().constData()), status));
            QVERIFY(U_SUCCESS(status));
            for (int count = -1000; count <= 100000; ++count) {
                // Has to be new for each count: `toUTF8String` appends, so a string kept from -2
                // to -1 would read "otherone".
                std::string keyword;
                rules->select(double(count)).toUTF8String(keyword);
                const QString expected = QString::fromStdString(keyword);
                // A plain comparison builds the message only on a mismatch, and `QFAIL` then ends
                // the test at the first differing count.
                if (l10n->pluralCategory(count) != expected)
                    QFAIL(qPrintable(QStringLiteral("%1 %2: ICU says %3").arg(language).arg(count).arg(expected)));
            }
        }
    }

    // An explicit choice beats the system list. Without one, the first supported system language
    // wins: `fr-FR, en-GB` skips French and gives `en`. If none is supported, or the list is
    // empty, the result is `af`.
    void localeResolution_data() {
        QTest::addColumn<QString>("explicitChoice"); // empty: none
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("expected");
        QTest::newRow("explicit en") << "en" << QStringList{"af-ZA"} << "en";
        QTest::newRow("explicit af") << "af" << QStringList{"en-GB"} << "af";
        QTest::newRow("system fr") << "" << QStringList{"fr-FR"} << "af";
        QTest::newRow("system fr, en") << "" << QStringList{"fr-FR", "en-GB"} << "en";
        QTest::newRow("system af") << "" << QStringList{"af-ZA", "en-US"} << "af";
        QTest::newRow("nothing") << "" << QStringList{} << "af";
    }
    void localeResolution() {
        QFETCH(QString, explicitChoice);
        QFETCH(QStringList, system);
        QFETCH(QString, expected);
        // Turns the table's empty string into "no choice". The second branch names
        // `std::optional<QString>` so that both branches of the conditional share a type.
        const std::optional<QString> choice =
            explicitChoice.isEmpty() ? std::nullopt : std::optional<QString>(explicitChoice);
        QCOMPARE(resolveLocale(choice, system), expected);
    }

    // Texts written in one form whatever the count: one child as well as
    // three, in each language, with the shipped catalogue installed.
    void oneFormForEveryCount_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("count");
        // The order must match that of `shown` in the test, since the two lists are compared
        // position by position.
        QTest::addColumn<QStringList>("expected"); // marked present, entries, grace days, children, requests sent
        QTest::newRow("en 1") << "en" << 1
                              << QStringList{"1 children marked present", "1 entries", "1 days", "1 children",
                                             "1 supply request sent"};
        // Of the five English texts only the last changes with the count: "request" for 1,
        // "requests" for 3.
        QTest::newRow("en 3") << "en" << 3
                              << QStringList{"3 children marked present", "3 entries", "3 days", "3 children",
                                             "3 supply requests sent"};
        QTest::newRow("af 1") << "af" << 1
                              << QStringList{"1 kinders as teenwoordig gemerk", "1 inskrywings", "1 dae", "1 kinders",
                                             "1 voorraadversoek gestuur"};
        QTest::newRow("af 3") << "af" << 3
                              << QStringList{"3 kinders as teenwoordig gemerk", "3 inskrywings", "3 dae", "3 kinders",
                                             "3 voorraadversoek gestuur"};
    }
    void oneFormForEveryCount() {
        QFETCH(QString, language);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        const auto l10n = lookupAppLocalizations(language);
        // Without a filled catalogue the lookups would fall back to the source texts, and a
        // failure would look like a wrong translation.
        QVERIFY(l10n->translator() && !l10n->translator()->isEmpty());
        QCoreApplication::installTranslator(l10n->translator());
        // All texts are fetched while the translator is installed and kept as plain strings, so
        // they can be compared after its removal.
        const QStringList shown{
            dailylog::markedPresentMessage(count),
            QCoreApplication::translate("DailyLogViewOnlySheet", "%n entries", nullptr, count),
            billing::gracePeriodLabel(count),
            QCoreApplication::translate("DashboardScreen", "%n children", nullptr, count),
            supply::sentMessage(count),
        };
        // Comes before the comparison because a failing `QCOMPARE` returns at once and would skip
        // the removal.
        QCoreApplication::removeTranslator(l10n->translator());
        QCOMPARE(shown, expected);
    }
};

// Creates a `QCoreApplication`, which installing a translator needs, but no GUI application, so
// the test runs without a display.
QTEST_GUILESS_MAIN(TestAppLocalizations)
#include "tst_app_localizations.moc"
