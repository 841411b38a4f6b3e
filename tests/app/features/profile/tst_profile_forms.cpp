// The profile's decisions: initials, role labels, the name to write, the
// birthday's text and payload, the password fields, and which theme and
// language option a stored choice selects.
#include "features/profile/profile_forms.h"

#include <QLocale>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using json = nlohmann::ordered_json;

class TestProfileForms : public QObject {
    Q_OBJECT

private slots:
    // The first row gives AM because empty pieces between blanks are skipped and only the first
    // and last words count: anna and merwe, with "van der" left out. A single word gives one
    // letter, and a name without any word gives a question mark.
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first and last of three, blanks around and between")
            << QStringLiteral("  anna   van der   merwe ") << QStringLiteral("AM");
        QTest::newRow("one lower-case word") << QStringLiteral("zola") << QStringLiteral("Z");
        QTest::newRow("two words") << QStringLiteral("Thandi Mokoena") << QStringLiteral("TM");
        QTest::newRow("only blanks") << QStringLiteral("    ") << QStringLiteral("?");
        QTest::newRow("empty") << QString() << QStringLiteral("?");
        // Only the blank splits words here, so "anna", the tab and "beth" are one word and give A.
        // Trimming a name for saving does treat a tab as white space.
        QTest::newRow("a tab is no separator") << QStringLiteral("anna\tbeth") << QStringLiteral("A");
        // A character is a whole grapheme, never half of one.
        QTest::newRow("emoji outside the basic plane")
            << QStringLiteral("\U0001F600 smile") << QStringLiteral("\U0001F600S");
        QTest::newRow("emoji joined by zero-width joiners")
            << QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467 family")
            << QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467F");
        QTest::newRow("flag") << QStringLiteral("ane \U0001F1FF\U0001F1E6")
                              << QStringLiteral("A\U0001F1FF\U0001F1E6");
        // The accent is a code point of its own after the letter. Upper-casing has to change the e
        // and keep the accent with it.
        QTest::newRow("letter with a combining accent")
            << QStringLiteral("e\u0301mile zola") << QStringLiteral("E\u0301Z");
        QTest::newRow("skin tone modifier")
            << QStringLiteral("\U0001F44B\U0001F3FD wave") << QStringLiteral("\U0001F44B\U0001F3FDW");
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(profile::initials(name), expected);
    }

    // The labels can't be derived from the enum names: Admin reads "Administrator" and TempTeacher
    // reads "Relief Teacher".
    void roleLabels_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("expected");
        QTest::newRow("super admin") << int(KestrinRole::SuperAdmin) << QStringLiteral("Super Admin");
        QTest::newRow("admin") << int(KestrinRole::Admin) << QStringLiteral("Administrator");
        QTest::newRow("headmaster") << int(KestrinRole::Headmaster) << QStringLiteral("Headmaster");
        QTest::newRow("teacher") << int(KestrinRole::Teacher) << QStringLiteral("Teacher");
        QTest::newRow("relief teacher") << int(KestrinRole::TempTeacher) << QStringLiteral("Relief Teacher");
        QTest::newRow("parent") << int(KestrinRole::Parent) << QStringLiteral("Parent");
    }
    void roleLabels() {
        QFETCH(int, role);
        QFETCH(QString, expected);
        QCOMPARE(profile::roleLabel(KestrinRole(role)), expected);
        // With a role present both functions agree; roleText differs only in accepting no role,
        // which the next test covers.
        QCOMPARE(profile::roleText(KestrinRole(role)), expected);
    }
    void noRoleIsSaid() { QCOMPARE(profile::roleText(std::nullopt), QStringLiteral("No role assigned")); }

    // No value means that there is nothing to write, which is how the view model can leave a blank
    // name alone. In those rows the expected column is not looked at.
    void nameToSave_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank") << QStringLiteral("   ") << false << QString();
        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("blanks and a tab") << QStringLiteral(" \t ") << false << QString();
        QTest::newRow("trimmed") << QStringLiteral("  Thandi Mokoena ") << true << QStringLiteral("Thandi Mokoena");
        // Only the ends are trimmed; the two blanks inside the name are kept.
        QTest::newRow("inner blanks kept") << QStringLiteral("Anna  Beth") << true << QStringLiteral("Anna  Beth");
    }
    void nameToSave() {
        QFETCH(QString, text);
        QFETCH(bool, written);
        QFETCH(QString, expected);
        const auto name = profile::nameToSave(text);
        QCOMPARE(name.has_value(), written);
        if (written)
            QCOMPARE(*name, expected);
    }

    void parseBirthday_data() {
        // The column holds JSON source, so a string row brings its own quotes. The rows null and
        // 19850709 have none and test values that are not strings.
        QTest::addColumn<QString>("stored"); // JSON
        QTest::addColumn<QDate>("expected");  // invalid: none
        QTest::newRow("a date") << R"("1985-07-09")" << QDate(1985, 7, 9);
        // The date is taken as written. Turning midnight UTC into local time west of it would give
        // 8 July.
        QTest::newRow("a timestamp's date") << R"("1985-07-09T00:00:00+00:00")" << QDate(1985, 7, 9);
        QTest::newRow("null") << "null" << QDate();
        QTest::newRow("not a date") << R"("sometime in May")" << QDate();
        QTest::newRow("impossible day") << R"("1985-02-30")" << QDate();
        // Rules out simply cutting off the first ten characters, which would accept this text as 9
        // July 1985.
        QTest::newRow("trailing text") << R"("1985-07-09xyz")" << QDate();
        QTest::newRow("a number") << "19850709" << QDate();
    }
    void parseBirthday() {
        QFETCH(QString, stored);
        QFETCH(QDate, expected);
        const auto day = profile::parseBirthday(json::parse(stored.toStdString()));
        // An invalid QDate stands for "no date expected", so its validity is compared with whether
        // a value came back.
        QCOMPARE(day.has_value(), expected.isValid());
        if (day)
            QCOMPARE(*day, expected);
    }

    void birthdayText_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // A date is given as well, to show that the loading text wins over it.
        QTest::newRow("loading") << true << QDate(1985, 7, 9) << "en" << QStringLiteral("Loading…");
        QTest::newRow("not set") << false << QDate() << "en" << QStringLiteral("Not set");
        QTest::newRow("no leading zero, full month") << false << QDate(1985, 7, 9) << "en" << QStringLiteral("9 July 1985");
        // The month stays English whatever the default locale is; with the Afrikaans default, a
        // locale-dependent format would not say "March".
        QTest::newRow("English month under Afrikaans") << false << QDate(2026, 3, 2) << "af" << QStringLiteral("2 March 2026");
        QTest::newRow("two-digit day") << false << QDate(1990, 12, 25) << "af" << QStringLiteral("25 December 1990");
    }
    void birthdayText() {
        QFETCH(bool, loading);
        QFETCH(QDate, day);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // A default-constructed QLocale copies the current default, which is global to the
        // process. It is put back before the comparison, because a failing QCOMPARE returns at
        // once and would leave the row's locale set for the tests that follow.
        const QLocale previous;
        QLocale::setDefault(QLocale(locale));
        const QString text = profile::birthdayText(loading, day.isValid() ? std::optional<QDate>(day) : std::nullopt);
        QLocale::setDefault(previous);
        QCOMPARE(text, expected);
    }

    void birthdayPayloadAndPicker_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("payload");
        QTest::newRow("padded") << QDate(1985, 7, 9) << QStringLiteral("1985-07-09");
        QTest::newRow("first selectable day") << QDate(1940, 1, 1) << QStringLiteral("1940-01-01");
        QTest::newRow("leap day") << QDate(2000, 2, 29) << QStringLiteral("2000-02-29");
    }
    // The picker opens on the known birthday, or on 1 January 1990 when there is none. The first
    // row date in the table that equals firstBirthday(), 1 January 1940, is also a valid start.
    void birthdayPayloadAndPicker() {
        QFETCH(QDate, day);
        QFETCH(QString, payload);
        QCOMPARE(profile::birthdayPayload(day), payload);
        QCOMPARE(profile::birthdayPickerStart(day), day);
        QCOMPARE(profile::birthdayPickerStart(std::nullopt), QDate(1990, 1, 1));
        QCOMPARE(profile::firstBirthday(), QDate(1940, 1, 1));
    }

    void passwordValidator_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<QString>("confirmError");
        QTest::newRow("both empty") << QString() << QString() << "Required" << "Required";
        // The two fields are judged apart: the password is one character short, but its
        // confirmation matches it and so has no error.
        QTest::newRow("seven characters") << "abcdefg" << "abcdefg" << "Minimum 8 characters" << "";
        QTest::newRow("eight characters") << "abcdefgh" << "abcdefgh" << "" << "";
        // An empty confirmation is reported as missing, although it also differs from the
        // password.
        QTest::newRow("confirm empty") << "abcdefgh" << "" << "" << "Required";
        QTest::newRow("trailing blank differs") << "abcdefgh" << "abcdefgh " << "" << "Passwords do not match";
        QTest::newRow("case differs") << "abcdefgh" << "ABCDEFGH" << "" << "Passwords do not match";
        // Counted in UTF-16 units: four emoji are eight.
        QTest::newRow("four emoji") << QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600")
                                    << QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600") << "" << "";
        // Eight blanks pass, so the password is not trimmed before it is measured.
        QTest::newRow("blanks count") << "        " << "        " << "" << "";
    }
    void passwordValidator() {
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, passwordError);
        QFETCH(QString, confirmError);
        QCOMPARE(profile::validateNewPassword(password), passwordError);
        // The confirmation comes first and the password second. Both are QStrings, so swapped
        // arguments would still compile; the "confirm empty" row tells the two orders apart.
        QCOMPARE(profile::validateConfirmPassword(confirm, password), confirmError);
    }

    void themeSelection_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("mode"); // -1: not an option
        QTest::newRow("light") << "light" << int(ThemeMode::Light);
        QTest::newRow("system") << "system" << int(ThemeMode::System);
        QTest::newRow("dark") << "dark" << int(ThemeMode::Dark);
        QTest::newRow("unknown") << "sepia" << -1;
        QTest::newRow("case matters") << "Dark" << -1;
    }
    void themeSelection() {
        QFETCH(QString, option);
        QFETCH(int, mode);
        const auto chosen = profile::themeModeForOption(option);
        // Relies on the ThemeMode values not being negative, so that -1 can't be mistaken for a
        // real mode.
        QCOMPARE(chosen.has_value(), mode >= 0);
        if (chosen) {
            QCOMPARE(int(*chosen), mode);
            // The card shows the chosen mode as selected.
            QCOMPARE(profile::themeOption(*chosen), option);
        }
    }

    // Maps a stored locale to the option shown as selected. Only the language part counts, so
    // en_ZA selects English, while de gives an empty text: no option is selected, and it does not
    // fall back to system.
    void languageSelection_data() {
        QTest::addColumn<QString>("stored"); // "-": no stored locale
        QTest::addColumn<QString>("selected");
        QTest::newRow("none follows the system") << "-" << "system";
        QTest::newRow("English") << "en" << "en";
        QTest::newRow("Afrikaans") << "af" << "af";
        QTest::newRow("another language selects none") << "de" << "";
        QTest::newRow("with a country") << "en_ZA" << "en";
    }
    void languageSelection() {
        QFETCH(QString, stored);
        QFETCH(QString, selected);
        const LocaleChoice locale = stored == "-" ? LocaleChoice() : LocaleChoice(stored);
        QCOMPARE(profile::languageOption(locale), selected);
    }

    // The result has two levels. The outer value says whether the text is an option at all; the
    // inner one is the locale to store. For "system" the outer one is present and the inner one
    // empty, whereas for "fr" there is no outer value.
    void languageOptions_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("isChoice");
        QTest::addColumn<QString>("stored"); // "-": none
        QTest::newRow("English") << "en" << true << "en";
        QTest::newRow("Afrikaans") << "af" << true << "af";
        QTest::newRow("system removes the choice") << "system" << true << "-";
        QTest::newRow("unknown") << "fr" << false << "";
    }
    void languageOptions() {
        QFETCH(QString, option);
        QFETCH(bool, isChoice);
        QFETCH(QString, stored);
        const auto choice = profile::localeForOption(option);
        QCOMPARE(choice.has_value(), isChoice);
        // For a text that is not an option there is no inner choice to read, so the stored column
        // is not used.
        if (!choice)
            return;
        QCOMPARE(choice->value_or(QStringLiteral("-")), stored);
        // A chosen option is the one shown as selected.
        QCOMPARE(profile::languageOption(*choice), option);
    }

    // Each text is a fixed start followed by the reason unchanged. The view model tests for the
    // name and the birthday match these same starts.
    void failureTexts() {
        QCOMPARE(profile::nameFailure("boom"), QStringLiteral("Failed to update name: boom"));
        QCOMPARE(profile::birthdayFailure("boom"), QStringLiteral("Failed to save birthday: boom"));
        QCOMPARE(profile::deleteFailure("boom"), QStringLiteral("Failed to delete account: boom"));
    }
};

// These functions need no window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestProfileForms)
#include "tst_profile_forms.moc"
