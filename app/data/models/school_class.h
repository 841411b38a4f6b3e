#pragma once

// A class of the school, and which sections of the daily care log it records.

#include "data/models/row_reader.h"

#include <QString>

#include <optional>

namespace kestrin {

struct SchoolClass {
    QString id;
    QString name;
    std::optional<QString> color; // #RRGGBB
    std::optional<QString> ageGroup;
    std::optional<qint64> capacity;
    int childCount = 0;

    // A `classes` row; childCount is the length of the embedded children(id)
    // array when there is one, else the row's child_count, else 0.
    static SchoolClass fromMap(const Json &row);
    bool operator==(const SchoolClass &) const = default;
};

struct ClassLogConfig {
    std::optional<QString> id;
    QString classId;
    QString schoolId;
    bool trackMood = true;
    bool trackMeals = true;
    bool trackSleep = false;
    bool trackPotty = false;
    bool trackNappy = false;
    bool trackActivities = false;
    bool trackSunscreen = false;
    bool trackMilk = false;

    // The switches copyWith can change; an unset one keeps its value.
    struct Changes {
        std::optional<bool> trackMood;
        std::optional<bool> trackMeals;
        std::optional<bool> trackSleep;
        std::optional<bool> trackPotty;
        std::optional<bool> trackNappy;
        std::optional<bool> trackSunscreen;
        std::optional<bool> trackMilk;
    };

    static ClassLogConfig fromMap(const Json &row);
    // For a class that does not exist yet: no id, class id "", mood and meals on.
    static ClassLogConfig defaults(const QString &schoolId);
    // The class_daily_log_config row without id.
    Json toMap() const;
    ClassLogConfig copyWith(const Changes &changes = {}) const;

    bool operator==(const ClassLogConfig &) const = default;
};

} // namespace kestrin
