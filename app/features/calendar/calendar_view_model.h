#pragma once

// The school calendar: the month on show with its markers, the class chips,
// and the day panel of the selected day (birthdays, events, the class's
// attendance or why there is none); deleting an event and setting up the
// event form.

#include "calendar_decisions.h"
#include "calendar_providers.h"
#include "event_form_view_model.h"

#include "data/models/kestrin_role.h"
#include "data/models/school_class.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QQmlEngine>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kestrin {

struct ClassChipRow {
    QString classId;
    QString name;
    bool selected = false;
    bool operator==(const ClassChipRow &) const = default;
};

// One row of the day panel: a child's birthday, a staff birthday or an event.
struct DayPanelRow {
    QString key;  // "child:<n>", "staff:<n>", "event:<id>"
    QString kind; // "childBirthday", "staffBirthday", "event"
    QString title;
    QString subtitle;
    QColor colour;
    QString iconName; // empty: the cake
    QString eventId;
    bool yearly = false;
    bool operator==(const DayPanelRow &) const = default;
};

// The rows of a day: child birthdays, staff birthdays, then events, each in list order.
QList<DayPanelRow> dayPanelRows(const QList<ChildBirthday> &children, const QList<StaffBirthday> &staff,
                                const QList<CalendarEvent> &events, int year);

class CalendarViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool classesLoading READ classesLoading NOTIFY classesChanged)
    Q_PROPERTY(QString classesError READ classesError NOTIFY classesChanged)
    Q_PROPERTY(bool mayManageEvents READ mayManageEvents NOTIFY userChanged)
    Q_PROPERTY(bool showClassChips READ showClassChips NOTIFY classesChanged)
    Q_PROPERTY(QAbstractItemModel *classChips READ classChips CONSTANT)
    Q_PROPERTY(QString selectedClassId READ selectedClassId NOTIFY classesChanged)
    // Days at local midnight, the form a QML date holds.
    Q_PROPERTY(QDateTime focusedDay READ focusedDay NOTIFY focusedChanged)
    Q_PROPERTY(QDateTime selectedDay READ selectedDay NOTIFY selectedChanged)
    Q_PROPERTY(int selectedYear READ selectedYear NOTIFY selectedChanged)
    Q_PROPERTY(int selectedMonth READ selectedMonth NOTIFY selectedChanged)
    Q_PROPERTY(int selectedDayOfMonth READ selectedDayOfMonth NOTIFY selectedChanged)
    Q_PROPERTY(QDateTime firstDay READ firstDay CONSTANT)
    Q_PROPERTY(QDateTime lastDay READ lastDay CONSTANT)
    // Day key → marker colours of the month on show.
    Q_PROPERTY(QVariantMap markers READ markers NOTIFY tablesChanged)
    // The month's events or the birthdays shown are not the backend's: the
    // copy kept on this machine (the backend was slow or out of reach).
    Q_PROPERTY(bool fromCache READ fromCache NOTIFY fromCacheChanged)
    Q_PROPERTY(QString panelHeader READ panelHeader NOTIFY selectedChanged)
    Q_PROPERTY(QAbstractItemModel *panelRows READ panelRows CONSTANT)
    // 0 loading, 1 an empty day, 2 attendance, 3 nothing more.
    Q_PROPERTY(int panelFooter READ panelFooter NOTIFY panelChanged)
    Q_PROPERTY(QString emptyDayText READ emptyDayText NOTIFY panelChanged)
    Q_PROPERTY(bool offersStartLog READ offersStartLog NOTIFY panelChanged)
    Q_PROPERTY(QString startLogText READ startLogText NOTIFY panelChanged)
    Q_PROPERTY(QString presentText READ presentText NOTIFY panelChanged)
    Q_PROPERTY(QString absentText READ absentText NOTIFY panelChanged)
    Q_PROPERTY(QString openLogText READ openLogText NOTIFY panelChanged)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor absentColour READ absentColour CONSTANT)
    Q_PROPERTY(QColor childBirthdayColour READ childBirthdayColour CONSTANT)
    Q_PROPERTY(QColor staffBirthdayColour READ staffBirthdayColour CONSTANT)

public:
    explicit CalendarViewModel(QObject *parent = nullptr);

    bool classesLoading() const { return m_classesLoading; }
    QString classesError() const { return m_classesError; }
    bool mayManageEvents() const { return calendar::mayManageEvents(m_role); }
    bool showClassChips() const;
    QAbstractItemModel *classChips() { return &m_chips; }
    QString selectedClassId() const { return m_selectedClass.value_or(QString()); }
    QDate focusedDate() const { return m_focused; }
    QDate selectedDate() const { return m_selected; }
    QDateTime focusedDay() const { return m_focused.startOfDay(); }
    QDateTime selectedDay() const { return m_selected.startOfDay(); }
    int selectedYear() const { return m_selected.year(); }
    int selectedMonth() const { return m_selected.month(); }
    int selectedDayOfMonth() const { return m_selected.day(); }
    static QDateTime firstDay() { return calendar::kMonthViewFirst.startOfDay(); }
    static QDateTime lastDay() { return calendar::kMonthViewLast.startOfDay(); }
    QVariantMap markers() const { return m_markers; }
    bool fromCache() const { return m_fromCache; }
    QString panelHeader() const { return calendar::panelHeaderText(m_selected); }
    QAbstractItemModel *panelRows() { return &m_rows; }
    int panelFooter() const { return int(m_footer); }
    QString emptyDayText() const;
    bool offersStartLog() const;
    QString startLogText() const { return calendar::startLogText(m_selected); }
    QString presentText() const { return calendar::presentText(m_present); }
    QString absentText() const { return calendar::absentText(m_absent); }
    QString openLogText() const { return calendar::openLogText(m_selected); }
    static QColor accent() { return QColor::fromRgba(calendar::kLogColour); }
    static QColor absentColour() { return QColor::fromRgba(calendar::kAbsentColour); }
    static QColor childBirthdayColour() { return QColor::fromRgba(calendar::kChildBirthdayColour); }
    static QColor staffBirthdayColour() { return QColor::fromRgba(calendar::kStaffBirthdayColour); }
    QString schoolId() const { return m_schoolId; }
    const calendar::DayTables &tables() const { return m_tables; }

    // The clock "today" is read from (tests); call before attaching.
    void setToday(std::function<QDate()> today);

    // A tap on a day: it becomes the selected day and its month the one on show.
    Q_INVOKABLE void selectDay(const QDateTime &day);
    // Paging to another month; the selection follows to today when the month
    // holds it, else to the month's first day.
    Q_INVOKABLE void showMonth(int year, int month);
    Q_INVOKABLE void selectClass(const QString &classId);
    // The daily log of the selected day (dailyLogRequested).
    Q_INVOKABLE void openDailyLog();
    // Deletes an event (after the screen's confirmation) and reloads the month.
    Q_INVOKABLE void deleteEvent(const QString &eventId);
    Q_INVOKABLE QString deleteQuestion(const QString &title) const { return calendar::deleteEventQuestion(title); }
    QCoro::Task<void> deleteEventNow(QString eventId);
    // Reloads the events of the month on show.
    Q_INVOKABLE void refreshEvents();
    // Reads the month on show again: its events, the class's logs and
    // birthdays and the staff birthdays (the refresh button); what is held
    // stays on show until the new rows arrive.
    Q_INVOKABLE void reload();
    // The screen is shown (again): from the second showing on, reload().
    Q_INVOKABLE void shown();
    // Prepares an event form: a new event on the selected day (no id), or
    // the edit of an event of the day.
    Q_INVOKABLE void setUpForm(kestrin::EventFormViewModel *form, const QString &eventId = {});

signals:
    void classesChanged();
    void userChanged();
    void focusedChanged();
    void selectedChanged();
    void tablesChanged();
    void fromCacheChanged();
    void panelChanged();
    void dailyLogRequested(const QString &location, const QDateTime &day);

protected:
    void attached() override;

private:
    QDate today() const { return m_today ? m_today() : QDate::currentDate(); }
    void applyClasses(const AsyncValue<QList<SchoolClass>> &state);
    void refreshChips();
    // Follows the month's providers of the current keys.
    void rekey();
    void rebuild();
    void refreshPanel();
    const CalendarEvent *eventOfDay(const QString &id) const;

    std::function<QDate()> m_today;
    bool m_shownBefore = false;
    std::optional<KestrinRole> m_role;
    std::optional<QString> m_ownClass;
    QString m_schoolId;
    bool m_classesLoading = true;
    QString m_classesError;
    std::optional<QList<SchoolClass>> m_classes;
    std::optional<QString> m_selectedClass;
    QDate m_focused;
    QDate m_selected;

    // The month's data of the current keys.
    std::optional<MonthEventsKey> m_eventsKey;
    std::optional<MonthLogsKey> m_logsKey;
    QString m_birthdaysKey;
    QString m_staffKey;
    Subscription m_eventsSub;
    Subscription m_logsSub;
    Subscription m_birthdaysSub;
    Subscription m_staffSub;
    QList<CalendarEvent> m_events;
    QList<DailyLog> m_logs;
    // Grouped by month once per list read, not per month drawn.
    calendar::BirthdaysByMonth<ChildBirthday> m_childBirthdays;
    calendar::BirthdaysByMonth<StaffBirthday> m_staffBirthdays;
    bool m_eventsLoading = false;
    bool m_logsLoading = false;
    bool m_eventsFromCache = false;
    bool m_birthdaysFromCache = false;
    bool m_staffFromCache = false;
    bool m_fromCache = false;

    calendar::DayTables m_tables;
    QVariantMap m_markers;
    calendar::PanelFooter m_footer = calendar::PanelFooter::Loading;
    int m_present = 0;
    int m_absent = 0;

    RecordListModel<ClassChipRow> m_chips{{{"classId", &ClassChipRow::classId},
                                           {"name", &ClassChipRow::name},
                                           {"selected", &ClassChipRow::selected}},
                                          &ClassChipRow::classId};
    RecordListModel<DayPanelRow> m_rows{{{"key", &DayPanelRow::key},
                                         {"kind", &DayPanelRow::kind},
                                         {"title", &DayPanelRow::title},
                                         {"subtitle", &DayPanelRow::subtitle},
                                         {"colour", &DayPanelRow::colour},
                                         {"iconName", &DayPanelRow::iconName},
                                         {"eventId", &DayPanelRow::eventId},
                                         {"yearly", &DayPanelRow::yearly}},
                                        &DayPanelRow::key};
};

} // namespace kestrin
