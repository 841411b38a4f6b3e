/*
 * Holds the calendar's rules as free functions that keep no state between calls. buildDayTables
 * spreads logs, events and birthdays over the days of a month, and dayMarkers reads those tables
 * to colour a single day. Another group picks the day panel's footer and wording. For editing,
 * formOf fills a form from an event, startPicked and toggledClass work out changed values,
 * checkEventForm says whether it may be saved and eventToSave turns it back into an event. Logs
 * are keyed by QDate but events and birthdays by dateKey text, so each table needs its own kind of
 * key.
 */
#include "calendar_decisions.h"

#include "widgets/calendar_logic.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace kestrin::calendar {

namespace {

// QT_TRANSLATE_NOOP only marks a literal for extraction; the lookup happens here at run time. The
// context given to the macro must therefore be the same as this one, or the translation is not
// found.
QString panelText(const char *text) { return QCoreApplication::translate("CalendarDayPanel", text); }
QString formText(const char *text) { return QCoreApplication::translate("CalendarEventForm", text); }

// Day and month names are English in both languages.
QString englishDate(const QDate &day, const QString &pattern) {
    // The locale is named outright, so neither the system's language nor the app's changes the
    // names.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, pattern);
}

// (year, month, day) with ordinary date arithmetic: a day past the month's
// end runs into the next month.
QDate sameDayIn(int year, int month, int day) { return QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1); }

} // namespace

// Month and day are padded to two digits, as in "2024-03-05", so keys of four-digit years sort as
// text in date order.
QString dateKey(const QDate &date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

MonthRange monthRange(int year, int month) {
    const QDate first(year, month, 1);
    // The last day is the one before the next month's first, which handles month lengths and the
    // turn of the year: for February 2024, 1 March less a day is the 29th.
    return {dateKey(first), dateKey(first.addMonths(1).addDays(-1))};
}

// The month's own events come first and win over a yearly event with the same id. A yearly event
// is matched by its start month alone, whatever year it is stored under.
QList<CalendarEvent> mergeMonthEvents(const QList<CalendarEvent> &monthEvents, const QList<CalendarEvent> &yearly,
                                      int month) {
    QList<CalendarEvent> out = monthEvents;
    QSet<QString> ids;
    for (const CalendarEvent &e : monthEvents)
        ids.insert(e.id);
    for (const CalendarEvent &e : yearly)
        if (e.startDate.month() == month && !ids.contains(e.id))
            out << e;
    return out;
}

// Someone born on 29 February gets 1 March in a common year: for 2023, 1 February plus 28 days. An
// unknown birth date gives an invalid date, which callers have to check for.
QDate birthdayIn(const QDate &born, int year) {
    if (!born.isValid())
        return {};
    return sameDayIn(year, born.month(), born.day());
}

// An event is entered under each of its days within the month: one from 28 February to 3 March,
// with March on show, is listed under 1, 2 and 3 March. Entries with an invalid date are left out.
DayTables buildDayTables(int year, int month, const QList<DailyLog> &logs, const QList<CalendarEvent> &events,
                         const QList<ChildBirthday> &childBirthdays, const QList<StaffBirthday> &staffBirthdays) {
    DayTables t;
    const QDate first(year, month, 1);
    const QDate last = first.addMonths(1).addDays(-1);
    for (const DailyLog &log : logs)
        if (log.logDate.isValid())
            t.logs[log.logDate] << log;
    for (const CalendarEvent &e : events) {
        if (!e.startDate.isValid() || !e.endDate.isValid())
            continue;
        QDate start = e.startDate;
        QDate end = e.endDate;
        // Start and end are moved into the year on show, so an event stored for 3 to 5 May 2021
        // appears on 3 to 5 May 2024.
        if (e.isYearly) {
            start = sameDayIn(year, start.month(), start.day());
            end = sameDayIn(year, end.month(), end.day());
        }
        // Only the days of the month on show are listed.
        for (QDate d = std::max(start, first); d <= std::min(end, last); d = d.addDays(1))
            t.events[dateKey(d)] << e;
    }
    for (const ChildBirthday &b : childBirthdays) {
        const QDate day = birthdayIn(b.dateOfBirth, year);
        // The month is compared after the birthday has been moved into the year, so one of 29
        // February is listed in March when the year has no such day.
        if (day.isValid() && day.year() == year && day.month() == month)
            t.childBirthdays[dateKey(day)] << b;
    }
    for (const StaffBirthday &b : staffBirthdays) {
        const QDate day = birthdayIn(b.dateOfBirth, year);
        if (day.isValid() && day.year() == year && day.month() == month)
            t.staffBirthdays[dateKey(day)] << b;
    }
    return t;
}

// Markers are gathered in a fixed order, the log first, then events, then birthdays, before
// cappedMarkers limits them. Several logs share one marker, and so do all birthdays of children
// and staff.
QList<QColor> dayMarkers(const DayTables &tables, const QDate &day) {
    QList<QColor> colours;
    if (tables.logs.contains(day))
        colours << QColor::fromRgba(kLogColour);
    const QString key = dateKey(day);
    QSet<QString> seen;
    for (const CalendarEvent &e : tables.events.value(key)) {
        // An event listed more than once for the day still gets a single marker.
        if (seen.contains(e.id))
            continue;
        seen.insert(e.id);
        colours << e.displayColor();
    }
    if (!tables.childBirthdays.value(key).isEmpty() || !tables.staffBirthdays.value(key).isEmpty())
        colours << QColor::fromRgba(kBirthdayMarkerColour);
    return cappedMarkers(colours);
}

bool mayManageEvents(std::optional<KestrinRole> role) {
    // An empty role equals neither value, so a user whose role is unknown may not manage events.
    return role == KestrinRole::SuperAdmin || role == KestrinRole::Admin;
}

// The role is tested first because an empty optional must not be dereferenced.
bool mayChooseClass(std::optional<KestrinRole> role) { return role && canViewAllClasses(*role); }

bool showClassChips(bool mayChoose, qsizetype classCount) { return mayChoose && classCount > 1; }

// Those who may choose start with the first class and others with their own. A missing or empty
// own class falls back to the first, so the result is empty only when there are no classes.
std::optional<QString> autoSelectedClass(std::optional<KestrinRole> role, const std::optional<QString> &ownClass,
                                         const QList<SchoolClass> &classes) {
    if (classes.isEmpty())
        return std::nullopt;
    if (mayChooseClass(role))
        return classes.first().id;
    if (ownClass && !ownClass->isEmpty())
        return *ownClass;
    return classes.first().id;
}

// The order matters: counts mean little while loading, so that is tested first. Nothing is what
// remains for a day that has events or child birthdays but no log, such as 0 logs and 2 events.
PanelFooter panelFooter(bool loading, qsizetype logs, qsizetype events, qsizetype childBirthdays) {
    if (loading)
        return PanelFooter::Loading;
    if (logs == 0 && events == 0 && childBirthdays == 0)
        return PanelFooter::EmptyDay;
    if (logs > 0)
        return PanelFooter::Attendance;
    return PanelFooter::Nothing;
}

EmptyDayKind emptyDayKind(const QDate &day, const QDate &today) {
    // Qt numbers the days from 1 for Monday to 7 for Sunday, so 6 and up is the weekend. This
    // comes before the date comparison, so a coming Saturday is Weekend and not Future; today on a
    // weekday is NoLog.
    if (day.dayOfWeek() >= 6)
        return EmptyDayKind::Weekend;
    if (day > today)
        return EmptyDayKind::Future;
    return EmptyDayKind::NoLog;
}

// NoLog leaves the switch for the shared return, which also serves a value outside the
// enumerators. Without a default, compilers can warn when a new enumerator is not handled.
QString emptyDayText(EmptyDayKind kind) {
    switch (kind) {
    case EmptyDayKind::Weekend: return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "Weekend 🎉"));
    case EmptyDayKind::Future: return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "No log yet for this date."));
    case EmptyDayKind::NoLog: break;
    }
    return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "No log recorded for this day."));
}

// NoLog already rules out weekends and coming days, so starting a log is offered only for today or
// a past weekday, and only with a class to start it for.
bool offersStartLog(EmptyDayKind kind, const QString &classId) {
    return kind == EmptyDayKind::NoLog && !classId.isEmpty();
}

QString panelHeaderText(const QDate &day) { return englishDate(day, QStringLiteral("dddd, d MMMM yyyy")); }
QString shortDayText(const QDate &day) { return englishDate(day, QStringLiteral("d MMM")); }
QString formDateText(const QDate &day) { return englishDate(day, QStringLiteral("d MMM yyyy")); }

QString presentText(int count) { return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "%1 present")).arg(count); }
QString absentText(int count) { return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "%1 absent")).arg(count); }
QString openLogText(const QDate &day) { return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "Open %1 Daily Log")).arg(shortDayText(day)); }
QString startLogText(const QDate &day) { return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "Start %1 Log")).arg(shortDayText(day)); }

QString staffRoleLabel(const QString &storedRole) {
    // One form in both languages.
    if (storedRole == QLatin1String("admin"))
        return QStringLiteral("Administrator");
    if (storedRole == QLatin1String("headmaster"))
        return QStringLiteral("Headmaster");
    if (storedRole == QLatin1String("teacher"))
        return QStringLiteral("Teacher");
    if (storedRole == QLatin1String("temp_teacher"))
        return QStringLiteral("Relief Teacher");
    // Any other stored role, an empty one included, gets this general label instead of its raw
    // text.
    return QStringLiteral("Staff");
}

QString childBirthdayText(const ChildBirthday &birthday, int year) {
    return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "%1’s Birthday – turns %2")).arg(birthday.firstName).arg(birthday.turningAge(year));
}

QString staffBirthdayText(const StaffBirthday &birthday, int year) {
    return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "%1 – %2 (turns %3)"))
        .arg(birthday.fullName, staffRoleLabel(birthday.role))
        .arg(birthday.turningAge(year));
}

QString eventTypeLabel(CalendarEventType type) {
    switch (type) {
    case CalendarEventType::SchoolEvent: return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "School Event"));
    case CalendarEventType::MarketDay: return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "Market Day"));
    case CalendarEventType::Holiday: return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "Holiday / School Closed"));
    case CalendarEventType::Celebration: return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "Celebration"));
    case CalendarEventType::Other: break;
    }
    return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "Other"));
}

QString eventTypeIcon(CalendarEventType type) {
    switch (type) {
    case CalendarEventType::SchoolEvent: return QStringLiteral("school");
    case CalendarEventType::MarketDay: return QStringLiteral("storefront");
    case CalendarEventType::Holiday: return QStringLiteral("beach_access");
    case CalendarEventType::Celebration: return QStringLiteral("celebration");
    case CalendarEventType::Other: break;
    }
    return QStringLiteral("event");
}

QString eventScopeLabel(CalendarEventScope scope) {
    return scope == CalendarEventScope::ClassSpecific ? formText(QT_TRANSLATE_NOOP("CalendarEventForm", "Specific classes")) : formText(QT_TRANSLATE_NOOP("CalendarEventForm", "All classes"));
}

QString eventScopeIcon(CalendarEventScope scope) {
    return scope == CalendarEventScope::ClassSpecific ? QStringLiteral("groups") : QStringLiteral("school");
}

QString eventSubtitle(const CalendarEvent &event) {
    // A description that is present but empty counts as none, so the subtitle falls back to the
    // type's label.
    if (event.description && !event.description->isEmpty())
        return *event.description;
    return eventTypeLabel(event.eventType);
}

QString deleteEventQuestion(const QString &title) {
    return panelText(QT_TRANSLATE_NOOP("CalendarDayPanel", "Remove \"%1\" from the calendar?")).arg(title);
}

QDate pickerInitialDate(const QDate &initial, const QDate &first, const QDate &last) {
    return clampDate(initial, first, last);
}

// The end moves only when it is invalid or would come before the start. With 3 to 5 May, picking 4
// May gives 4 to 5 May, while picking 10 May gives 10 May for both.
EventDates startPicked(const EventDates &dates, const QDate &start) {
    EventDates next{start, dates.end};
    if (!next.end.isValid() || next.end < start)
        next.end = start;
    return next;
}

// Both ends count: from 3 to 5 May daysTo gives 2, and the span is 3 days.
int spanDays(const QDate &start, const QDate &end) { return int(start.daysTo(end)) + 1; }

QString spanText(const QDate &start, const QDate &end) {
    if (start == end)
        return {};
    const int days = spanDays(start, end);
    // The number is passed as the count, so Qt both fills in %n and chooses the plural form of the
    // language.
    return QCoreApplication::translate("CalendarEventForm", "%n days", nullptr, days);
}

// Only the first problem is reported, the title before the classes. A title of spaces counts as
// empty, in line with eventToSave, which stores it trimmed.
SaveCheck checkEventForm(const EventForm &form) {
    if (form.title.trimmed().isEmpty())
        return SaveCheck::EmptyTitle;
    if (form.scope == CalendarEventScope::ClassSpecific && form.classIds.isEmpty())
        return SaveCheck::NoClass;
    return SaveCheck::Ok;
}

QString noClassText() { return formText(QT_TRANSLATE_NOOP("CalendarEventForm", "Select at least one class")); }

CalendarEvent eventToSave(const EventForm &form) {
    CalendarEvent e;
    e.id = form.id;
    e.schoolId = form.schoolId;
    e.title = form.title.trimmed();
    const QString description = form.description.trimmed();
    // A blank description is left unset rather than stored as empty text; formOf turns an unset
    // one back into an empty field.
    if (!description.isEmpty())
        e.description = description;
    e.startDate = form.start;
    e.endDate = form.end;
    e.eventType = form.type;
    e.scope = form.scope;
    e.targetClassIds = form.classIds;
    e.color = std::nullopt;
    e.isYearly = form.yearly;
    return e;
}

EventForm formOf(const CalendarEvent &event) {
    EventForm f;
    f.id = event.id;
    f.schoolId = event.schoolId;
    f.title = event.title;
    f.description = event.description.value_or(QString());
    f.start = event.startDate;
    f.end = event.endDate;
    f.type = event.eventType;
    f.scope = event.scope;
    f.classIds = event.targetClassIds;
    f.yearly = event.isYearly;
    return f;
}

// Works on a copy and leaves the caller's list as it was. A class that is added goes to the end,
// so toggling "a" twice in [a, b] gives [b] and then [b, a].
QStringList toggledClass(const QStringList &classIds, const QString &classId) {
    QStringList out = classIds;
    if (out.contains(classId))
        out.removeAll(classId);
    else
        out << classId;
    return out;
}

} // namespace kestrin::calendar
