#pragma once

// Events of the school calendar and the birthdays it shows beside them.

#include "data/models/row_reader.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin {

enum class CalendarEventType { SchoolEvent, MarketDay, Holiday, Celebration, Other };
enum class CalendarEventScope { SchoolWide, ClassSpecific };

// The stored texts ("school_event", ...); an unknown text reads as Other / SchoolWide.
CalendarEventType calendarEventTypeFromString(const QString &text);
QString calendarEventTypeValue(CalendarEventType type);
// The colour of an event of this type that has none of its own.
QColor calendarEventTypeColor(CalendarEventType type);
CalendarEventScope calendarEventScopeFromString(const QString &text);
QString calendarEventScopeValue(CalendarEventScope scope);

struct CalendarEvent {
    QString id; // "" for an event not stored yet
    QString schoolId;
    QString title;
    std::optional<QString> description;
    QDate startDate;
    QDate endDate;
    CalendarEventType eventType = CalendarEventType::Other;
    CalendarEventScope scope = CalendarEventScope::SchoolWide;
    QStringList targetClassIds;
    std::optional<QString> color; // #RRGGBB
    bool isYearly = false;

    // start_date (else event_date); end_date (else the start).
    static CalendarEvent fromMap(const Json &row);
    // The event's own colour when it is a valid #RRGGBB text, else its type's.
    QColor displayColor() const;
    // The calendar_events row without id.
    Json toInsertMap() const;

    bool operator==(const CalendarEvent &) const = default;
};

// A date written as the year (a plain number), "-", two-digit month, "-", two-digit day.
QString calendarDateText(const QDate &date);

struct ChildBirthday {
    QString firstName;
    QDate dateOfBirth;

    static ChildBirthday fromMap(const Json &row);
    int turningAge(int year) const { return year - dateOfBirth.year(); }
    bool operator==(const ChildBirthday &) const = default;
};

struct StaffBirthday {
    QString fullName; // "Staff" when the profile has none
    QString role;     // the stored role, "staff" when none
    QDate dateOfBirth;

    // A role row joined with its profile: user_id, role, class_id, full_name, date_of_birth.
    static StaffBirthday fromMap(const Json &row);
    int turningAge(int year) const { return year - dateOfBirth.year(); }
    bool operator==(const StaffBirthday &) const = default;
};

} // namespace kestrin
