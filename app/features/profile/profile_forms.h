#pragma once

// The decisions of the profile screen, its appearance and language cards and
// its change-password sheet: texts, validation and what is written.

#include "data/models/kestrin_role.h"
#include "providers/theme_mode_provider.h"

#include <QDate>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrin::profile {

// The letters of the avatar without a photo: the trimmed name split at spaces
// (empty pieces dropped); the first character of the first and of the last
// piece, or of the only piece, upper-cased; "?" without a piece. A character
// is a whole grapheme: an emoji, a flag or a letter with its combining marks
// is never split.
QString initials(const QString &fullName);

// A role's label in the active language.
QString roleLabel(KestrinRole role);
// The role row's value: the label, or "No role assigned" without a role.
QString roleText(const std::optional<KestrinRole> &role);

// The name to write: the trimmed text, or none when it is blank (nothing is
// written and nothing is said).
std::optional<QString> nameToSave(const QString &text);

// The stored date of birth ("yyyy-MM-dd"); none for null, a non-text or a
// text that is not a date.
std::optional<QDate> parseBirthday(const nlohmann::ordered_json &value);
// The birthday row: "Loading…" while reading, "Not set" without a date,
// else the date as "d MMMM yyyy" with the English month name in every language.
QString birthdayText(bool loading, const std::optional<QDate> &birthday);
// The value written to user_profiles.date_of_birth: the picked calendar day.
QString birthdayPayload(const QDate &day);
// The picker's range and where it opens.
QDate firstBirthday();
QDate birthdayPickerStart(const std::optional<QDate> &birthday);

// The change-password fields; empty when valid. Lengths count UTF-16 units.
inline constexpr int kMinPasswordLength = 8;
QString validateNewPassword(const QString &password);
QString validateConfirmPassword(const QString &confirm, const QString &password);

// The appearance card: "light", "system" or "dark".
QString themeOption(ThemeMode mode);
std::optional<ThemeMode> themeModeForOption(const QString &option);
// The language card: "en", "af", "system" (no stored locale), or "" when the
// stored language is another one (no option selected).
QString languageOption(const LocaleChoice &locale);
// The locale an option stores: "en" and "af", none for "system"; nothing
// (not a choice) for anything else.
std::optional<LocaleChoice> localeForOption(const QString &option);

// The snack bar texts of failed writes, with the error's own text.
QString nameFailure(const QString &error);
QString birthdayFailure(const QString &error);
QString deleteFailure(const QString &error);

} // namespace kestrin::profile
