#pragma once

// What the weekly planner decides: the week it shows, the range text of the
// week bar, the chip lists' add and remove, and the record a save writes.

#include "features/auth/auth_providers.h"
#include "data/models/weekly_content.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin::weekly {

// The accent of a section card: theme, songs, books, activities, goals, notes.
QColor sectionAccent(const QString &section);

// The week bar: the Monday and the Friday as "yyyy-MM-dd – yyyy-MM-dd".
QString weekRangeText(const QDate &monday);
// The selected date moved by whole weeks (the time of day kept).
QDateTime steppedWeeks(const QDateTime &selected, int weeks);

// A chip list after its input was added: the trimmed input appended (equal
// texts may repeat); none when the trimmed input is empty.
std::optional<QStringList> addedTo(const QStringList &list, const QString &input);
// The list without the text at `index` (unchanged for an index outside it).
QStringList removedAt(const QStringList &list, int index);
// The list with what is typed but not yet added (a save commits it).
QStringList withPending(const QStringList &list, const QString &input);

// What the editor holds when saving.
struct Draft {
    QString theme;
    QString themeDescription;
    QString notes;
    QStringList songs;
    QStringList books;
    QStringList activities;
    QStringList learningGoals;
    std::optional<QString> childOfTheWeekId;
};

// The record a save writes for `classId` and the week on show: the record on
// show keeps its id, school and creator; a new one takes the user's first
// school and the user as creator. None when neither gives a school and a
// creator (the caller shows cannotSaveText()).
std::optional<WeeklyContent> contentToSave(const Draft &draft, const QString &classId, const QDate &weekStart,
                                           const std::optional<WeeklyContent> &onShow, const MaybeUser &user);

// The failure of a save without a school or creator, as the error it
// raises reads: "Exception: Cannot save: no school context for current user".
// Then the snack bar's texts: "Saved!" and "Error: <error>".
QString cannotSaveText();
QString savedText();
QString errorText(const QString &error);

} // namespace kestrin::weekly
