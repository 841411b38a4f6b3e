#pragma once

// A child of the school, with the allergies and medical conditions staff
// must know about, and the values every screen derives from it.

#include "data/models/row_reader.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kestrin {

enum class AllergenSeverity { Mild, Moderate, Severe, Anaphylactic };

// The stored word ("mild", "moderate", "severe", "anaphylactic"); any other text reads as Mild.
AllergenSeverity allergenSeverityFromString(const QString &text);
QString allergenSeverityValue(AllergenSeverity severity);

struct ChildAllergy {
    QString id;
    QString allergen;
    AllergenSeverity severity = AllergenSeverity::Mild;
    std::optional<QString> reactionDescription;
    std::optional<QString> actionRequired;

    static ChildAllergy fromMap(const Json &row);
    bool operator==(const ChildAllergy &) const = default;
};

struct ChildCondition {
    QString id;
    QString conditionName;
    std::optional<QString> description;
    std::optional<QString> medication;
    std::optional<QString> actionPlan;

    static ChildCondition fromMap(const Json &row);
    bool operator==(const ChildCondition &) const = default;
};

struct Child {
    QString id;
    QString schoolId;
    std::optional<QString> classId;
    std::optional<QString> familyId;
    QString firstName;
    QString lastName;
    QDate dateOfBirth;
    std::optional<QString> gender;
    std::optional<QString> photoUrl;
    bool photoConsent = false;
    QDate enrollmentDate;
    std::optional<QString> medicalNotes;
    std::optional<QString> dietaryNotes;
    QList<ChildAllergy> allergies;
    QList<ChildCondition> conditions;
    std::optional<QString> className; // only in school-wide reads

    // A `children` row, with the embedded child_allergies(*), child_conditions(*)
    // arrays and classes(name) object when present.
    static Child fromMap(const Json &row);

    QString fullName() const;
    // First letter (a whole character, not a byte) of each name, upper-cased;
    // an empty name adds nothing, and "?" stands for two empty names.
    QString initials() const;
    int ageInMonths(const QDate &today = QDate::currentDate()) const;
    // "18m", "3y", "3y 4m".
    QString ageDisplay(const QDate &today = QDate::currentDate()) const;
    bool hasAllergyAlert() const;

    bool operator==(const Child &) const = default;
};

// Whole months from `birth` to `today`; 0 for a birth date after today.
int monthsBetween(const QDate &birth, const QDate &today);
QString ageText(int months);
// The first character of `text` (a whole code point) upper-cased, or "".
QString firstLetterUpper(const QString &text);

} // namespace kestrin
