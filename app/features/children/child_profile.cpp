/*
 * Turns a stored child into what the profile and the edit form show, and the form back into the
 * columns to write. childEditForm() fills the fields, validateChildEdit() checks them, and
 * childUpdate() cleans them without checking again, so it comes after a check that passed. None of
 * the functions keeps state between calls.
 */
#include "child_profile.h"

#include "data/models/rights.h"
#include "support/date_format.h"

#include <QCoreApplication>

namespace kestrin {

bool canEditChild(const MaybeUser &user) { return can(user, Right::EditChild); }

QString allergySeverityLabel(AllergenSeverity severity) {
    switch (severity) {
    case AllergenSeverity::Mild: return QStringLiteral("Mild");
    case AllergenSeverity::Moderate: return QStringLiteral("Moderate");
    case AllergenSeverity::Severe: return QStringLiteral("Severe");
    case AllergenSeverity::Anaphylactic: return QStringLiteral("ANAPHYLACTIC");
    }
    return QStringLiteral("Mild");
}

QColor allergySeverityColour(AllergenSeverity severity) {
    switch (severity) {
    // The top byte of each value is the alpha, 0xFF for opaque, which fromRgba() keeps.
    case AllergenSeverity::Mild: return QColor::fromRgba(0xFFF5C430);
    case AllergenSeverity::Moderate: return QColor::fromRgba(0xFFE8B89A);
    case AllergenSeverity::Severe:
    case AllergenSeverity::Anaphylactic: return QColor::fromRgba(kProfileAlert);
    }
    return QColor::fromRgba(0xFFF5C430);
}

QString allergyAlertText(const QList<ChildAllergy> &allergies) {
    QStringList parts;
    for (const ChildAllergy &a : allergies) {
        // Peanut at Severe and Milk at Mild give "Peanut (Severe)".
        if (a.severity == AllergenSeverity::Severe || a.severity == AllergenSeverity::Anaphylactic)
            parts << a.allergen + QStringLiteral(" (") + allergySeverityLabel(a.severity) + QLatin1Char(')');
    }
    return parts.join(QStringLiteral(", "));
}

QString capitalizeFirst(const QString &text) {
    if (text.isEmpty())
        return text;
    const QString first = firstLetterUpper(text);
    // A character beyond the 16-bit range fills two units, a surrogate pair. Both are skipped, or
    // half of it would stay in front of the rest. The size test counts a lone surrogate as one.
    const qsizetype taken = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return first + text.mid(taken);
}

QString profileDate(const QDate &date) { return date.isValid() ? formatUs(date, QStringLiteral("d MMMM yyyy")) : QString(); }

ChildEditForm childEditForm(const Child &child) {
    ChildEditForm f;
    f.firstName = child.firstName;
    f.lastName = child.lastName;
    f.dateOfBirth = child.dateOfBirth;
    // A stored "male" becomes "Male", the value under which the dropdown lists it; childUpdate()
    // lower-cases it again.
    if (child.gender)
        f.gender = capitalizeFirst(*child.gender);
    f.classId = child.classId;
    f.photoConsent = child.photoConsent;
    f.medicalNotes = child.medicalNotes.value_or(QString());
    f.dietaryNotes = child.dietaryNotes.value_or(QString());
    return f;
}

ChildEditErrors validateChildEdit(const ChildEditForm &form, bool classesLoaded) {
    const QString required = QCoreApplication::translate("ChildEditSheet", "Required");
    ChildEditErrors e;
    if (form.firstName.trimmed().isEmpty())
        e.firstName = required;
    if (form.lastName.trimmed().isEmpty())
        e.lastName = required;
    // A gender that is set but empty counts as missing, just like none.
    if (!form.gender || form.gender->isEmpty())
        e.gender = required;
    if (classesLoaded && (!form.classId || form.classId->isEmpty()))
        e.classId = QCoreApplication::translate("ChildEditSheet", "Please select a class");
    return e;
}

namespace {

std::optional<QString> trimmedOrNull(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

ChildChanges childUpdate(const ChildEditForm &form) {
    ChildChanges c;
    c.firstName = form.firstName.trimmed();
    c.lastName = form.lastName.trimmed();
    c.dateOfBirth = form.dateOfBirth;
    c.gender = form.gender ? std::optional<QString>(form.gender->toLower()) : std::nullopt;
    c.classId = form.classId;
    c.photoConsent = form.photoConsent;
    c.medicalNotes = trimmedOrNull(form.medicalNotes);
    c.dietaryNotes = trimmedOrNull(form.dietaryNotes);
    return c;
}

BirthDateRange birthDateRange(const QDate &dateOfBirth, const QDateTime &now) {
    BirthDateRange r;
    r.last = now.date();
    // Days are counted, not calendar years. With now at noon UTC on 10 March 2024, first is 13
    // March 2014, because three leap days fall in between.
    r.first = now.addSecs(-qint64(3650) * 24 * 3600).date();
    // Without a valid date the picker opens on today. A birth date before first opens on first,
    // and one in the future opens on last.
    QDate initial = dateOfBirth.isValid() ? dateOfBirth : r.last;
    if (initial < r.first)
        initial = r.first;
    if (initial > r.last)
        initial = r.last;
    r.initial = initial;
    return r;
}

} // namespace kestrin
