#pragma once

// A class's programme of one week (theme, songs, books, activities, goals,
// notes and the child of the week), named by the week's Monday.

#include "data/models/row_reader.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin {

struct WeeklyContent {
    QString id;
    QString classId;
    QString schoolId;
    QDate weekStart; // the Monday
    std::optional<QString> theme;
    std::optional<QString> themeDescription;
    QStringList songs;
    QStringList books;
    QStringList activities;
    QStringList learningGoals;
    std::optional<QString> notes;
    QString createdBy;
    std::optional<QString> childOfTheWeekId;

    static WeeklyContent fromMap(const Json &row);
    // The weekly_content row without id.
    Json toUpsertMap() const;

    bool operator==(const WeeklyContent &) const = default;
};

// The Monday of the week that holds `date` (a Sunday belongs to the week that
// began six days before). Counted in calendar days, so a week across a
// daylight-saving change keeps its Monday.
QDate weekStartOf(const QDate &date);
// The same for a moment, taken on its own calendar date.
QDate weekStartOf(const QDateTime &moment);

// A list column read leniently: an array of texts, anything else an empty list.
QStringList weeklyTextList(const Json &row, const char *key);

} // namespace kestrin
