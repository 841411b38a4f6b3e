/*
 * Holds the rules of the report form and the history cards as free functions that work on their
 * arguments alone. Stored values such as "minor" or "Head" stay in English, and translation
 * happens only when a label is made for display. The form side goes from choices and validation to
 * optional texts and rows ready to store; the history side maps a stored severity or time back to
 * a label, colour or text.
 */
#include "incident_forms.h"
#include "support/name_order.h"

#include "data/models/row_reader.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace kestrin {

namespace {

// The literal must also be marked with QT_TRANSLATE_NOOP where it is written, since lupdate cannot
// follow it through this parameter. The context there has to be "IncidentForms" too, or the lookup
// finds nothing and the English text is shown.
QString translated(const char *text) { return QCoreApplication::translate("IncidentForms", text); }

QString lowerName(const Child &c) { return c.fullName().toLower(); }

void sortChildrenByName(QList<Child> &children) {
    kestrin::sortByName(children, [](const Child &c) { return c.fullName(); });
}

} // namespace

// Built anew on each call, so the labels follow the language in force at that moment. "critical"
// is not offered here, although the history functions below recognise it.
QList<SeverityOption> severityOptions() {
    return {
        {QStringLiteral("minor"), translated(QT_TRANSLATE_NOOP("IncidentForms", "Minor")),
         translated(QT_TRANSLATE_NOOP("IncidentForms", "Small bump, scratch, or graze. No medical attention needed.")),
         translated(QT_TRANSLATE_NOOP("IncidentForms", "e.g. fell over, small scratch")), QColor(0xFFA5D4DCu),
         QStringLiteral("sentiment_satisfied")},
        {QStringLiteral("moderate"), translated(QT_TRANSLATE_NOOP("IncidentForms", "Moderate")),
         translated(QT_TRANSLATE_NOOP("IncidentForms",
                                      "Visible injury that may need basic treatment. Parent should be informed.")),
         translated(QT_TRANSLATE_NOOP("IncidentForms", "e.g. bleeding cut, bruise, swelling")),
         QColor(0xFFF5C430u), QStringLiteral("sentiment_neutral")},
        {QStringLiteral("serious"), translated(QT_TRANSLATE_NOOP("IncidentForms", "Serious")),
         translated(QT_TRANSLATE_NOOP("IncidentForms",
                                      "Requires medical attention. Parent must be contacted immediately.")),
         translated(QT_TRANSLATE_NOOP("IncidentForms", "e.g. head injury, broken bone, allergic reaction")),
         QColor(0xFFE79A9Au), QStringLiteral("sentiment_very_dissatisfied")},
    };
}

// Built on first use and kept until the program ends, so the reference stays valid. A label
// changed or added here needs the same change in localizedBodyLocation(), or it will be shown
// untranslated.
const QStringList &bodyLocations() {
    static const QStringList labels{
        QStringLiteral("Head"),       QStringLiteral("Face"),      QStringLiteral("Mouth/Teeth"),
        QStringLiteral("Neck"),       QStringLiteral("Shoulder"),  QStringLiteral("Upper Arm"),
        QStringLiteral("Elbow"),      QStringLiteral("Forearm"),   QStringLiteral("Hand/Fingers"),
        QStringLiteral("Chest"),      QStringLiteral("Stomach"),   QStringLiteral("Upper Back"),
        QStringLiteral("Lower Back"), QStringLiteral("Hip"),       QStringLiteral("Upper Leg"),
        QStringLiteral("Knee"),       QStringLiteral("Lower Leg"), QStringLiteral("Ankle"),
        QStringLiteral("Foot/Toes")};
    return labels;
}

QString localizedBodyLocation(const QString &stored) {
    // The stored labels are the English source texts of their translations.
    static const char *const kLabels[] = {
        QT_TRANSLATE_NOOP("IncidentBody", "Head"),       QT_TRANSLATE_NOOP("IncidentBody", "Face"),
        QT_TRANSLATE_NOOP("IncidentBody", "Mouth/Teeth"), QT_TRANSLATE_NOOP("IncidentBody", "Neck"),
        QT_TRANSLATE_NOOP("IncidentBody", "Shoulder"),   QT_TRANSLATE_NOOP("IncidentBody", "Upper Arm"),
        QT_TRANSLATE_NOOP("IncidentBody", "Elbow"),      QT_TRANSLATE_NOOP("IncidentBody", "Forearm"),
        QT_TRANSLATE_NOOP("IncidentBody", "Hand/Fingers"), QT_TRANSLATE_NOOP("IncidentBody", "Chest"),
        QT_TRANSLATE_NOOP("IncidentBody", "Stomach"),    QT_TRANSLATE_NOOP("IncidentBody", "Upper Back"),
        QT_TRANSLATE_NOOP("IncidentBody", "Lower Back"), QT_TRANSLATE_NOOP("IncidentBody", "Hip"),
        QT_TRANSLATE_NOOP("IncidentBody", "Upper Leg"),  QT_TRANSLATE_NOOP("IncidentBody", "Knee"),
        QT_TRANSLATE_NOOP("IncidentBody", "Lower Leg"),  QT_TRANSLATE_NOOP("IncidentBody", "Ankle"),
        QT_TRANSLATE_NOOP("IncidentBody", "Foot/Toes")};
    // Compares whole strings with case. A joined value such as "Head, Knee" equals no single label
    // and comes back as it is.
    for (const char *label : kLabels)
        if (stored == QLatin1String(label))
            return QCoreApplication::translate("IncidentBody", label);
    return stored;
}

// Works on a copy. From Head, Knee a tap on Head leaves Knee, and a second tap gives Knee, Head: a
// part chosen again moves to the end.
QStringList toggledBodyLocation(const QStringList &selected, const QString &label) {
    QStringList next = selected;
    if (next.contains(label))
        next.removeAll(label);
    else
        next << label;
    return next;
}

std::optional<QString> bodyLocationText(const QStringList &selected) {
    if (selected.isEmpty())
        return std::nullopt;
    return selected.join(QStringLiteral(", "));
}

// Checks both fields without stopping at the first, so both errors can be shown together.
ReportErrors validateReport(const QString &description, const QString &actionTaken) {
    ReportErrors e;
    if (description.trimmed().isEmpty())
        e.description = translated(QT_TRANSLATE_NOOP("IncidentForms", "Please describe what happened"));
    if (actionTaken.trimmed().isEmpty())
        e.actionTaken = translated(QT_TRANSLATE_NOOP("IncidentForms", "Please describe what action was taken"));
    return e;
}

// Returns the trimmed text, so "  by the gate " is stored as "by the gate", and text of spaces
// alone counts as none.
std::optional<QString> optionalText(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

QList<Child> involvedCandidates(const QList<Child> &visible, const std::optional<QString> &subjectId,
                                const QStringList &involvedIds) {
    QList<Child> out;
    for (const Child &c : visible)
        if (c.id != subjectId.value_or(QString()) && !involvedIds.contains(c.id))
            out << c;
    sortChildrenByName(out);
    return out;
}

QList<Child> pickerChildren(const QList<Child> &children, const QString &search) {
    // The search text is lowered but not trimmed, and may match anywhere: "ann" finds "Joanna". A
    // child without a class is compared as if its class name were empty, so it can still match by
    // name.
    const QString needle = search.toLower();
    QList<Child> out;
    for (const Child &c : children)
        if (needle.isEmpty() || lowerName(c).contains(needle) ||
            c.className.value_or(QString()).toLower().contains(needle))
            out << c;
    sortChildrenByName(out);
    return out;
}

// Calls newId once per entry, so the rows get separate ids while sharing the incident's id.
std::vector<nlohmann::ordered_json> involvedRows(const QString &incidentId, const QList<InvolvedEntry> &entries,
                                                 const std::function<QString()> &newId) {
    std::vector<nlohmann::ordered_json> rows;
    for (const InvolvedEntry &e : entries) {
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        row["id"] = newId().toStdString();
        row["incident_id"] = incidentId.toStdString();
        row["child_id"] = e.childId.toStdString();
        row["role"] = "involved";
        const std::optional<QString> message = optionalText(e.message);
        // A blank message is written as JSON null, so the key is present in every row. A
        // default-constructed json value is null.
        row["parent_message"] = message ? nlohmann::ordered_json(message->toStdString()) : nlohmann::ordered_json();
        rows.push_back(std::move(row));
    }
    return rows;
}

QDateTime pickedOccurredAt(const QDateTime &current, const std::optional<QDate> &day,
                           const std::optional<QTime> &time) {
    // An invalid day or time is treated like a cancelled picker, so an invalid QDateTime is not
    // built from them.
    if (!day || !time || !day->isValid() || !time->isValid())
        return current;
    // Rebuilds the time from hour and minute, which drops seconds: a picked 14:35:20 becomes
    // 14:35:00.
    return QDateTime(*day, QTime(time->hour(), time->minute()), Qt::LocalTime);
}

QString occurredAtText(const QDateTime &at) {
    // The locale is fixed, so the text does not change with the system language: 5 March 2024 at
    // 9:07 gives "5 Mar 2024, 09:07".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(at, QStringLiteral("d MMM yyyy, HH:mm"));
}

QString firstWordOf(const QString &name) {
    // Skipping empty parts makes leading or doubled spaces harmless: "  Ana Maria" gives "Ana",
    // and a name of spaces alone gives "".
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.first();
}

QString avatarLetterOf(const QString &name) {
    return name.isEmpty() ? QStringLiteral("?") : name.left(1);
}

// Matching is exact and case-sensitive, so an absent, unknown or differently cased value falls
// through to "Minor".
QString severityLabel(const std::optional<QString> &severity) {
    const QString s = severity.value_or(QString());
    if (s == QLatin1String("critical"))
        return translated(QT_TRANSLATE_NOOP("IncidentForms", "Critical"));
    if (s == QLatin1String("serious"))
        return translated(QT_TRANSLATE_NOOP("IncidentForms", "Serious"));
    if (s == QLatin1String("moderate"))
        return translated(QT_TRANSLATE_NOOP("IncidentForms", "Moderate"));
    return translated(QT_TRANSLATE_NOOP("IncidentForms", "Minor"));
}

// The scale differs from the form's for "serious": the red that marks it in severityOptions()
// belongs to "critical" here, and "serious" gets an orange of its own. Moderate and minor are the
// same in both.
QColor historySeverityColour(const std::optional<QString> &severity) {
    const QString s = severity.value_or(QString());
    if (s == QLatin1String("critical"))
        return QColor(0xFFE79A9Au);
    if (s == QLatin1String("serious"))
        return QColor(0xFFE8B89Au);
    if (s == QLatin1String("moderate"))
        return QColor(0xFFF5C430u);
    return QColor(0xFFA5D4DCu);
}

// Each failure ends in an empty text, so a card with a bad time still shows its other fields.
QString historyTimeText(const std::optional<QString> &stored) {
    if (!stored || stored->isEmpty())
        return QString();
    const QDateTime at = row::parseDateTime(*stored);
    if (!at.isValid())
        return QString();
    return occurredAtText(at.toLocalTime());
}

} // namespace kestrin
