#pragma once

// What the child profile and its edit sheet decide: who may edit, the alert
// banner, the labels of allergies, and the form's rules and update.

#include "data/models/child.h"
#include "data/repositories/children_repository.h"
#include "features/auth/auth_providers.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrin {

// The profile's accents: its green, and the red of alerts and refusals.
inline constexpr QRgb kProfileAccent = 0xFF9DC49C;
inline constexpr QRgb kProfileAlert = 0xFFE79A9A;

// Whether the user may edit the child, upload its photo and link it to a
// family: the administrative roles of the first school role only; nobody
// without a user or a role.
bool canEditChild(const MaybeUser &user);

// "Mild", "Moderate", "Severe", "ANAPHYLACTIC" (the same in both languages).
QString allergySeverityLabel(AllergenSeverity severity);
QColor allergySeverityColour(AllergenSeverity severity);

// The alert banner's line: the severe and anaphylactic allergies in stored
// order as "Allergen (Label)", joined by ", "; empty without an alert.
QString allergyAlertText(const QList<ChildAllergy> &allergies);

// The first character upper-cased, the rest as stored ("male" → "Male").
QString capitalizeFirst(const QString &text);

// A date as the profile shows it in both languages ("5 March 2021").
QString profileDate(const QDate &date);

// The edit sheet's fields as the user left them.
struct ChildEditForm {
    QString firstName;
    QString lastName;
    QDate dateOfBirth;
    std::optional<QString> gender;  // as shown: "Male", "Female" or a stored other value
    std::optional<QString> classId;
    bool photoConsent = false;
    QString medicalNotes;
    QString dietaryNotes;
};

// The form filled from a child when the sheet opens.
ChildEditForm childEditForm(const Child &child);

struct ChildEditErrors {
    QString firstName;
    QString lastName;
    QString gender;
    QString classId;
    bool ok() const { return firstName.isEmpty() && lastName.isEmpty() && gender.isEmpty() && classId.isEmpty(); }
    bool operator==(const ChildEditErrors &) const = default;
};

// The rules checked on save: both names not blank, a gender, and a class
// when the class list has loaded (a list that failed or still loads asks for
// none).
ChildEditErrors validateChildEdit(const ChildEditForm &form, bool classesLoaded);

// The update written for a valid form: all eight columns, names trimmed,
// gender lower-cased, blank notes as null.
ChildChanges childUpdate(const ChildEditForm &form);

// The range of the date-of-birth picker: from 3650 days before now to now,
// and the day it opens on: the stored date, clamped into that range.
struct BirthDateRange {
    QDate first;
    QDate last;
    QDate initial;
};
BirthDateRange birthDateRange(const QDate &dateOfBirth, const QDateTime &now);

} // namespace kestrin
