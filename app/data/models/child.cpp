/*
 * Builds a child from a row with its embedded allergies, conditions and class name, and derives
 * the full name, initials, age and allergy alert from it. Severity words become an enumeration
 * while the row is read, and the alert is decided on that. An age is counted by monthsBetween and
 * worded by ageText, which are free functions and so work without a child record.
 */
#include "data/models/child.h"


namespace kestrin {

// The match is exact, including case. Whatever falls through to Mild does not count for
// hasAllergyAlert.
AllergenSeverity allergenSeverityFromString(const QString &text) {
    if (text == QLatin1String("moderate"))
        return AllergenSeverity::Moderate;
    if (text == QLatin1String("severe"))
        return AllergenSeverity::Severe;
    if (text == QLatin1String("anaphylactic"))
        return AllergenSeverity::Anaphylactic;
    return AllergenSeverity::Mild;
}

QString allergenSeverityValue(AllergenSeverity severity) {
    switch (severity) {
    case AllergenSeverity::Mild:
        return QStringLiteral("mild");
    case AllergenSeverity::Moderate:
        return QStringLiteral("moderate");
    case AllergenSeverity::Severe:
        return QStringLiteral("severe");
    case AllergenSeverity::Anaphylactic:
        return QStringLiteral("anaphylactic");
    }
    // Reached only by a value outside the enumeration. With no default in the switch, compilers
    // can warn when a new severity has no case.
    return QStringLiteral("mild");
}

ChildAllergy ChildAllergy::fromMap(const Json &r) {
    ChildAllergy a;
    a.id = row::requireText(r, "id");
    (void)row::requireText(r, "child_id");
    a.allergen = row::requireText(r, "allergen");
    a.severity = allergenSeverityFromString(row::requireText(r, "severity"));
    a.reactionDescription = row::optText(r, "reaction_description");
    a.actionRequired = row::optText(r, "action_required");
    return a;
}

ChildCondition ChildCondition::fromMap(const Json &r) {
    ChildCondition c;
    c.id = row::requireText(r, "id");
    (void)row::requireText(r, "child_id");
    c.conditionName = row::requireText(r, "condition_name");
    c.description = row::optText(r, "description");
    c.medication = row::optText(r, "medication");
    c.actionPlan = row::optText(r, "action_plan");
    return c;
}

Child Child::fromMap(const Json &r) {
    Child c;
    c.id = row::requireText(r, "id");
    c.schoolId = row::requireText(r, "school_id");
    c.classId = row::optText(r, "class_id");
    c.familyId = row::optText(r, "family_id");
    c.firstName = row::requireText(r, "first_name");
    c.lastName = row::requireText(r, "last_name");
    c.dateOfBirth = row::requireDate(r, "date_of_birth");
    c.gender = row::optText(r, "gender");
    c.photoUrl = row::optText(r, "photo_url");
    c.photoConsent = row::optBool(r, "photo_consent", false);
    c.enrollmentDate = row::requireDate(r, "enrollment_date");
    c.medicalNotes = row::optText(r, "medical_notes");
    c.dietaryNotes = row::optText(r, "dietary_notes");
    // The flag is checked but not kept, so the record cannot tell an active child from an inactive
    // one.
    row::checkOptBool(r, "is_active");
    // Each entry must have its own required columns; one that lacks them fails the whole child,
    // not just that entry.
    for (const Json *a : row::optObjectArray(r, "child_allergies"))
        c.allergies << ChildAllergy::fromMap(*a);
    for (const Json *a : row::optObjectArray(r, "child_conditions"))
        c.conditions << ChildCondition::fromMap(*a);
    if (const Json *cls = row::optObject(r, "classes"))
        c.className = row::optText(*cls, "name");
    return c;
}

QString Child::fullName() const {
    return firstName + QLatin1Char(' ') + lastName;
}

// The size is tested first so that text[1] is not read in a one-unit text. The result can be
// longer than one character, as "ß" becomes "SS" in upper case.
QString firstLetterUpper(const QString &text) {
    if (text.isEmpty())
        return {};
    // A character outside the basic plane takes two UTF-16 units.
    const qsizetype units = (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate()) ? 2 : 1;
    return text.left(units).toUpper();
}

QString Child::initials() const {
    const QString s = firstLetterUpper(firstName) + firstLetterUpper(lastName);
    return s.isEmpty() ? QStringLiteral("?") : s;
}

// Counts calendar months, then takes one off if the day of birth has not been reached: 15 March
// 2022 to 10 June 2024 is 27 less 1, so 26. A child born on 31 January completes the first month
// on 1 March, as February has no 31st.
int monthsBetween(const QDate &birth, const QDate &today) {
    int months = (today.year() - birth.year()) * 12 + (today.month() - birth.month());
    if (today.day() < birth.day())
        --months;
    return months < 0 ? 0 : months;
}

// Ages under two years stay in months: 23 gives "23m", 24 gives "2y" and 40 gives "3y 4m".
QString ageText(int m) {
    if (m < 24)
        return QString::number(m) + QLatin1Char('m');
    const int years = m / 12;
    const int rest = m % 12;
    if (rest == 0)
        return QString::number(years) + QLatin1Char('y');
    return QString::number(years) + QStringLiteral("y ") + QString::number(rest) + QLatin1Char('m');
}

int Child::ageInMonths(const QDate &today) const {
    return monthsBetween(dateOfBirth, today);
}

QString Child::ageDisplay(const QDate &today) const {
    return ageText(ageInMonths(today));
}

// One severe or anaphylactic allergy is enough; mild and moderate ones and medical conditions do
// not raise the alert.
bool Child::hasAllergyAlert() const {
    for (const auto &a : allergies)
        if (a.severity == AllergenSeverity::Severe || a.severity == AllergenSeverity::Anaphylactic)
            return true;
    return false;
}

} // namespace kestrin
