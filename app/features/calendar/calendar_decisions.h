#pragma once

// The decisions of the calendar: the month's range and events, the per-day
// tables and markers, who chooses a class and who keeps events, what the day
// panel shows for a day, the birthday and event texts, and the rules of the
// event form (its dates, its span, whether it may be saved and the event it
// saves).

#include "data/models/calendar_event.h"
#include "data/models/daily_log.h"
#include "data/models/kestrin_role.h"
#include "data/models/school_class.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <utility>

namespace kestrin::calendar {

// The days the month view pages through and the days the event form's
// pickers offer.
inline const QDate kMonthViewFirst{2024, 1, 1};
inline const QDate kMonthViewLast{2030, 1, 1};
inline const QDate kFormFirst{2020, 1, 1};
inline const QDate kFormLast{2035, 1, 1};

// Colours that carry meaning: a day with a class log (also the calendar's
// accent), a birthday marker, the absent chip, the two birthday tiles.
inline constexpr QRgb kLogColour = 0xFF9DC49C;
inline constexpr QRgb kBirthdayMarkerColour = 0xFFFFB300;
inline constexpr QRgb kAbsentColour = 0xFFE79A9A;
inline constexpr QRgb kChildBirthdayColour = 0xFFF5C430;
inline constexpr QRgb kStaffBirthdayColour = 0xFFE8B8D4;

// "2025-03-07": the year without leading zeros, two-digit month and day.
QString dateKey(const QDate &date);

// The first and the last day of a month as the event query takes them.
struct MonthRange {
    QString from;
    QString to;
    bool operator==(const MonthRange &) const = default;
};
MonthRange monthRange(int year, int month);

// The month's events followed by the yearly events stored in `month` (of any
// year) that the month's list does not already hold.
QList<CalendarEvent> mergeMonthEvents(const QList<CalendarEvent> &monthEvents, const QList<CalendarEvent> &yearly,
                                      int month);

// The day a birthday falls on in `year` (29 February is 1 March in a year without it).
QDate birthdayIn(const QDate &born, int year);

// A list of birthdays grouped once by the month they fall in, so that the
// month on show takes its own few instead of going through every child of
// the class each time it is drawn again.
template<class Birthday>
class BirthdaysByMonth {
public:
    BirthdaysByMonth() = default;
    explicit BirthdaysByMonth(QList<Birthday> all) : m_all(std::move(all)) {
        for (qsizetype i = 0; i < m_all.size(); ++i) {
            const QDate &born = m_all[i].dateOfBirth;
            if (!born.isValid())
                continue;
            m_byMonth[size_t(born.month() - 1)] << i;
            if (born.month() == 2 && born.day() == 29)
                m_leapDay << i;
        }
    }

    const QList<Birthday> &all() const { return m_all; }

    // The birthdays that fall in `month` of `year`, in list order (29
    // February is 1 March in a year without it).
    QList<Birthday> inMonth(int year, int month) const {
        if (month < 1 || month > 12)
            return {};
        QList<qsizetype> candidates = m_byMonth[size_t(month - 1)];
        if (month == 3 && !m_leapDay.isEmpty()) {
            QList<qsizetype> merged;
            merged.reserve(candidates.size() + m_leapDay.size());
            std::merge(candidates.cbegin(), candidates.cend(), m_leapDay.cbegin(), m_leapDay.cend(),
                       std::back_inserter(merged));
            candidates = std::move(merged);
        }
        QList<Birthday> out;
        for (qsizetype i : candidates) {
            const QDate day = birthdayIn(m_all[i].dateOfBirth, year);
            if (day.year() == year && day.month() == month)
                out << m_all[i];
        }
        return out;
    }

private:
    QList<Birthday> m_all;
    std::array<QList<qsizetype>, 12> m_byMonth;
    QList<qsizetype> m_leapDay; // also listed under February
};

// What each day of the month on show holds.
struct DayTables {
    QHash<QDate, QList<DailyLog>> logs;
    QHash<QString, QList<CalendarEvent>> events;
    QHash<QString, QList<ChildBirthday>> childBirthdays;
    QHash<QString, QList<StaffBirthday>> staffBirthdays;
};
DayTables buildDayTables(int year, int month, const QList<DailyLog> &logs, const QList<CalendarEvent> &events,
                         const QList<ChildBirthday> &childBirthdays, const QList<StaffBirthday> &staffBirthdays);

// The marker colours of a day: the log green, each event's colour (once per
// event), the birthday amber; at most three.
QList<QColor> dayMarkers(const DayTables &tables, const QDate &day);

// Rights of the signed-in user's first role.
bool mayManageEvents(std::optional<KestrinRole> role);
bool mayChooseClass(std::optional<KestrinRole> role);
bool showClassChips(bool mayChoose, qsizetype classCount);

// The class chosen once the classes arrive: the first class for roles that
// see every class, else the user's own class (or the first without one);
// none without classes.
std::optional<QString> autoSelectedClass(std::optional<KestrinRole> role, const std::optional<QString> &ownClass,
                                         const QList<SchoolClass> &classes);

// What the day panel shows under its rows.
enum class PanelFooter { Loading, EmptyDay, Attendance, Nothing };
PanelFooter panelFooter(bool loading, qsizetype logs, qsizetype events, qsizetype childBirthdays);

enum class EmptyDayKind { Weekend, Future, NoLog };
EmptyDayKind emptyDayKind(const QDate &day, const QDate &today);
QString emptyDayText(EmptyDayKind kind);
// Whether the empty day offers to start its log.
bool offersStartLog(EmptyDayKind kind, const QString &classId);

// "Monday, 3 March 2025"; "3 Mar"; "3 Mar 2025" (English names in both languages).
QString panelHeaderText(const QDate &day);
QString shortDayText(const QDate &day);
QString formDateText(const QDate &day);

QString presentText(int count);
QString absentText(int count);
QString openLogText(const QDate &day);
QString startLogText(const QDate &day);

QString staffRoleLabel(const QString &storedRole);
QString childBirthdayText(const ChildBirthday &birthday, int year);
QString staffBirthdayText(const StaffBirthday &birthday, int year);

QString eventTypeLabel(CalendarEventType type);
QString eventTypeIcon(CalendarEventType type);
QString eventScopeLabel(CalendarEventScope scope);
QString eventScopeIcon(CalendarEventScope scope);
// The line under an event's title: its description, else its type.
QString eventSubtitle(const CalendarEvent &event);
QString deleteEventQuestion(const QString &title);

// --- The event form --------------------------------------------------------------

// Where a picker opens: `initial` moved into [first, last] (a last day before
// the first is taken as the first), so that a stored date outside the range
// opens the picker on the nearest day it offers.
QDate pickerInitialDate(const QDate &initial, const QDate &first, const QDate &last);

struct EventDates {
    QDate start;
    QDate end;
    bool operator==(const EventDates &) const = default;
};
// A new start; an end before it becomes the start.
EventDates startPicked(const EventDates &dates, const QDate &start);
// The days from start to end, both included.
int spanDays(const QDate &start, const QDate &end);
// "3 days" while the end differs from the start, else "".
QString spanText(const QDate &start, const QDate &end);

struct EventForm {
    QString id; // "" for a new event
    QString schoolId;
    QString title;
    QString description;
    QDate start;
    QDate end;
    CalendarEventType type = CalendarEventType::SchoolEvent;
    CalendarEventScope scope = CalendarEventScope::SchoolWide;
    QStringList classIds; // in the order they were ticked
    bool yearly = false;
};

enum class SaveCheck { Ok, EmptyTitle, NoClass };
SaveCheck checkEventForm(const EventForm &form);
QString noClassText();

// The event a valid form saves: title and description trimmed (an empty
// description is none), the ticked classes whatever the scope, no colour.
CalendarEvent eventToSave(const EventForm &form);
// The form of an event being edited.
EventForm formOf(const CalendarEvent &event);
// Ticks or unticks a class, keeping the order of ticking.
QStringList toggledClass(const QStringList &classIds, const QString &classId);

} // namespace kestrin::calendar
