#pragma once

// The decisions of the incident report and of a child's incident history:
// severities, body locations, validation, who can still be added as
// involved, the rows written for them, the time picked, and how a history
// row is shown.

#include "data/models/child.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrin {

struct SeverityOption {
    QString value; // what is stored
    QString label;
    QString description;
    QString example;
    QColor colour;
    QString iconName;
};

// "minor", "moderate", "serious", in the language of the application.
QList<SeverityOption> severityOptions();
inline const QString kDefaultSeverity = QStringLiteral("minor");

// The 19 body parts in their fixed order, as stored (English).
const QStringList &bodyLocations();
// The label shown for a stored body part (an unknown one as it is).
QString localizedBodyLocation(const QString &stored);
// The selection after a tap on `label`: added at the end, or taken out.
QStringList toggledBodyLocation(const QStringList &selected, const QString &label);
// The stored body location: the labels in selection order joined with ", ",
// none when nothing is selected.
std::optional<QString> bodyLocationText(const QStringList &selected);

// The error under each required field ("" when it holds text after trimming).
struct ReportErrors {
    QString description;
    QString actionTaken;
    bool any() const { return !description.isEmpty() || !actionTaken.isEmpty(); }
};
ReportErrors validateReport(const QString &description, const QString &actionTaken);
// A trimmed optional text: none when blank.
std::optional<QString> optionalText(const QString &text);

// The children that can still be added as involved: the visible ones other
// than the subject and those already involved, by lower-case full name.
QList<Child> involvedCandidates(const QList<Child> &visible, const std::optional<QString> &subjectId,
                                const QStringList &involvedIds);
// A child picker's list: sorted by lower-case full name, and while `search`
// is not empty only those whose full name or class name holds it (any case).
QList<Child> pickerChildren(const QList<Child> &children, const QString &search);

struct InvolvedEntry {
    QString childId;
    QString message;
};
// One incident_children row per entry, in order, each with a new id from
// `newId` (also the outbox payload of its queued insert).
std::vector<nlohmann::ordered_json> involvedRows(const QString &incidentId, const QList<InvolvedEntry> &entries,
                                                 const std::function<QString()> &newId);

// When the incident happened after the two pickers: the picked day at the
// picked hour and minute (seconds zero); either picker cancelled (none)
// leaves `current`.
QDateTime pickedOccurredAt(const QDateTime &current, const std::optional<QDate> &day,
                           const std::optional<QTime> &time);
// "d MMM yyyy, HH:mm" with English month names.
QString occurredAtText(const QDateTime &at);

// The first word of a name ("" for an empty name) and its first character ("?" when empty).
QString firstWordOf(const QString &name);
QString avatarLetterOf(const QString &name);

// The history's severity label ("critical", "serious", "moderate", anything
// else minor) and colour.
QString severityLabel(const std::optional<QString> &severity);
QColor historySeverityColour(const std::optional<QString> &severity);
// A stored occurred_at (with or without offset) in local time, formatted as
// occurredAtText; "" when absent or unreadable.
QString historyTimeText(const std::optional<QString> &stored);

} // namespace kestrin
