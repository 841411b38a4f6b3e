/*
 * Turns stored profile values into screen texts and screen input into values to store, with no
 * state of its own. Results without a value mean "nothing to write" or "not a choice", and
 * validators answer with the message to show. The view models call these functions before a write
 * and when a property is read. The birthday, theme and language functions come in opposite pairs,
 * so a change of format on one side has to be made on the other too.
 */
#include "profile_forms.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTextBoundaryFinder>

namespace kestrin::profile {

namespace {

// The finder starts at position 0, so the next boundary is the length of the first grapheme in
// UTF-16 units: "e" plus a combining accent gives 2. Empty text has no boundary past 0 and comes
// back as it is.
QString firstGrapheme(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text;
}

} // namespace

QString initials(const QString &fullName) {
    const QStringList pieces = fullName.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QStringLiteral("?");
    // " Anna van der Berg " has four pieces and gives "AB"; the size check keeps a single name
    // such as "Anna" at "A" instead of "AA".
    QString out = firstGrapheme(pieces.first());
    if (pieces.size() >= 2)
        out += firstGrapheme(pieces.last());
    // Upper-casing may lengthen the text: "ß" becomes "SS".
    return out.toUpper();
}

QString roleLabel(KestrinRole role) {
    switch (role) {
    case KestrinRole::SuperAdmin: return QCoreApplication::translate("Profile", "Super Admin");
    case KestrinRole::Admin: return QCoreApplication::translate("Profile", "Administrator");
    case KestrinRole::Headmaster: return QCoreApplication::translate("Profile", "Headmaster");
    case KestrinRole::Teacher: return QCoreApplication::translate("Profile", "Teacher");
    case KestrinRole::TempTeacher: return QCoreApplication::translate("Profile", "Relief Teacher");
    case KestrinRole::Parent: return QCoreApplication::translate("Profile", "Parent");
    }
    // Reached only by a value outside the listed enumerators. The switch has no default, so
    // compilers can warn when a new role lacks a label.
    return QCoreApplication::translate("Profile", "Teacher");
}

QString roleText(const std::optional<KestrinRole> &role) {
    return role ? roleLabel(*role) : QCoreApplication::translate("Profile", "No role assigned");
}

// Spaces inside the name are kept: "  Anna  Berg " is saved as "Anna  Berg".
std::optional<QString> nameToSave(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QDate> parseBirthday(const nlohmann::ordered_json &value) {
    // Must come before get<std::string>(), which throws for any other JSON type, null included.
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    // "yyyy-MM-dd", or the date part of a timestamp.
    const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    // The size test guards at(10). "1990-05-07" passes without a tail check,
    // "1990-05-07T00:00:00Z" passes by its "T", and "1990-05-071" is refused. The time and zone
    // are ignored, so the day never shifts.
    if (!day.isValid() || (text.size() > 10 && text.at(10) != QLatin1Char('T') && text.at(10) != QLatin1Char(' ')))
        return std::nullopt;
    return day;
}

QString birthdayText(bool loading, const std::optional<QDate> &birthday) {
    // Loading is tested first, so a date not read yet is not shown as "Not set".
    if (loading)
        return QCoreApplication::translate("Profile", "Loading…");
    if (!birthday)
        return QCoreApplication::translate("Profile", "Not set");
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(*birthday, QStringLiteral("d MMMM yyyy"));
}

// Gives "1990-05-07" for 7 May 1990, a form parseBirthday reads back.
QString birthdayPayload(const QDate &day) { return day.toString(Qt::ISODate); }

QDate firstBirthday() { return QDate(1940, 1, 1); }

QDate birthdayPickerStart(const std::optional<QDate> &birthday) { return birthday ? *birthday : QDate(1990, 1, 1); }

QString validateNewPassword(const QString &password) {
    if (password.isEmpty())
        return QCoreApplication::translate("Profile", "Required");
    // Seven units are refused, eight pass. The message spells out the 8 itself, so it and its
    // translations must change together with kMinPasswordLength.
    if (password.size() < kMinPasswordLength)
        return QCoreApplication::translate("Profile", "Minimum 8 characters");
    return {};
}

QString validateConfirmPassword(const QString &confirm, const QString &password) {
    if (confirm.isEmpty())
        return QCoreApplication::translate("Profile", "Required");
    if (confirm != password)
        return QCoreApplication::translate("Profile", "Passwords do not match");
    return {};
}

QString themeOption(ThemeMode mode) { return themeModeName(mode); }

std::optional<ThemeMode> themeModeForOption(const QString &option) {
    if (option == QLatin1String("light"))
        return ThemeMode::Light;
    if (option == QLatin1String("dark"))
        return ThemeMode::Dark;
    if (option == QLatin1String("system"))
        return ThemeMode::System;
    return std::nullopt;
}

QString languageOption(const LocaleChoice &locale) {
    if (!locale)
        return QStringLiteral("system");
    // Cuts at the first "_" and then at the first "-": "en_ZA" and "en-ZA" both give "en", while
    // "de_DE" gives "de" and selects no option.
    const QString code = locale->section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    if (code == QLatin1String("en") || code == QLatin1String("af"))
        return code;
    return {};
}

std::optional<LocaleChoice> localeForOption(const QString &option) {
    if (option == QLatin1String("en") || option == QLatin1String("af"))
        return LocaleChoice(option);
    // The outer optional says whether the option is a choice, the inner one whether a locale is
    // stored. A bare std::nullopt here would mean "not a choice" and make "system" unselectable.
    if (option == QLatin1String("system"))
        return LocaleChoice(std::nullopt);
    return std::nullopt;
}

QString nameFailure(const QString &error) {
    return QCoreApplication::translate("Profile", "Failed to update name: %1").arg(error);
}

QString birthdayFailure(const QString &error) {
    return QCoreApplication::translate("Profile", "Failed to save birthday: %1").arg(error);
}

QString deleteFailure(const QString &error) {
    return QCoreApplication::translate("Profile", "Failed to delete account: %1").arg(error);
}

} // namespace kestrin::profile
