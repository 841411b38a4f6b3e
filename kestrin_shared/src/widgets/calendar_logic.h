#pragma once

// The rules behind the date picker and the month calendar: the range of days
// that can be picked, the per-day rule, which months can be paged to, what a
// day cell shows, and the coloured markers of a day. Months are 1 to 12
// everywhere in C++; MonthGrid counts them from 0.

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace kestrin {

// Whether a day may be picked, besides lying in the range.
using DayRule = std::function<bool(const QDate &)>;

// `date` moved into [first, last]. An invalid bound leaves its side open; a
// last day before the first day is taken as the first day.
QDate clampDate(const QDate &date, const QDate &first, const QDate &last);
bool isInRange(const QDate &date, const QDate &first, const QDate &last);

// The first day of the month `months` after (year, month).
QDate firstOfMonth(int year, int month, int months = 0);
// Whether the month before / after (year, month) still holds a day of the range.
bool hasMonthBefore(int year, int month, const QDate &first);
bool hasMonthAfter(int year, int month, const QDate &last);
// The first day of (year, month), or of the nearest month that holds a day
// of the range.
QDate monthWithinRange(int year, int month, const QDate &first, const QDate &last);

// Whether `date` can be picked: a valid date in the range that the rule (when
// there is one) allows.
bool isSelectableDay(const QDate &date, const QDate &first, const QDate &last, const DayRule &rule);
// The days of (year, month) that can be picked, in order.
QList<int> selectableDaysOfMonth(int year, int month, const QDate &first, const QDate &last, const DayRule &rule);
// The first day from `from` on, stepping `step` days at a time (+1 a day,
// -7 a week back), that can be picked; `from` itself does not count. An
// invalid date when the steps leave the range or find none within a year.
QDate nextSelectableDay(const QDate &from, int step, const QDate &first, const QDate &last, const DayRule &rule);
// What a picker selects when it opens on `initial`: the date clamped into the
// range, or nothing (an invalid date) when that day cannot be picked or
// `initial` is no date.
QDate initialSelection(const QDate &initial, const QDate &first, const QDate &last, const DayRule &rule);

// What a day cell of the grid showing (shownYear, shownMonth) shows.
struct CalendarDay {
    bool inShownMonth = false; // days of the neighbouring months are not drawn
    bool selectable = false;   // in the range and allowed by the rule
    bool selected = false;
    bool today = false;
    bool operator==(const CalendarDay &) const = default;
};
CalendarDay calendarDay(const QDate &date, int shownYear, int shownMonth, const QDate &first, const QDate &last,
                        const DayRule &rule, const QDate &selected, const QDate &today);

// At most `max` marker colours, in the order given; invalid colours are dropped.
inline constexpr int kMaxDayMarkers = 3;
QList<QColor> cappedMarkers(const QList<QColor> &colours, int max = kMaxDayMarkers);

// A per-day rule made in C++ (a view model hands it out as a property), for
// a picker's or calendar's selectableDay in place of a QML function.
class KestrinDayRule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A day rule is made in C++")

public:
    explicit KestrinDayRule(DayRule rule = {}, QObject *parent = nullptr);
    void setRule(DayRule rule);
    const DayRule &rule() const { return m_rule; }
    // Whether the rule allows `date` (every day without a rule).
    Q_INVOKABLE bool allows(const QDate &date) const { return !m_rule || m_rule(date); }

signals:
    void changed();

private:
    DayRule m_rule;
};

// The state of a month grid: the range, the rule, the month on show, the
// selected day and today. The date picker and the month calendar draw their
// cells from it.
//
// QML: firstDate, lastDate, today, selectedDate (dates; an invalid date is no
// bound / no selection), year and month (1-12) on show, gridMonth (0-11, for
// MonthGrid), canGoPrevious, canGoNext, firstYear, lastYear, selectableDay (a
// function taking a Date at local midnight and answering whether that day
// can be picked, or a KestrinDayRule; null for every day), localeName (the language of the
// titles), hasSelection, selectedDay (the selection at local midnight, the
// value to hand on as a QML date), monthTitle ("March 2026"), selectedTitle ("Mon, 2 Mar"), and
// `revision`, which changes whenever any cell may look different (read it in
// a binding that calls day()).
class KestrinCalendarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate firstDate READ firstDate WRITE setFirstDate NOTIFY rangeChanged)
    Q_PROPERTY(QDate lastDate READ lastDate WRITE setLastDate NOTIFY rangeChanged)
    Q_PROPERTY(QDate today READ today WRITE setToday NOTIFY todayChanged)
    Q_PROPERTY(QDate selectedDate READ selectedDate WRITE setSelectedDate NOTIFY selectedDateChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedDateChanged)
    Q_PROPERTY(QDateTime selectedDay READ selectedDay NOTIFY selectedDateChanged)
    Q_PROPERTY(int year READ year NOTIFY shownMonthChanged)
    Q_PROPERTY(int month READ month NOTIFY shownMonthChanged)
    Q_PROPERTY(int gridMonth READ gridMonth NOTIFY shownMonthChanged)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY pagingChanged)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY pagingChanged)
    Q_PROPERTY(int firstYear READ firstYear NOTIFY rangeChanged)
    Q_PROPERTY(int lastYear READ lastYear NOTIFY rangeChanged)
    Q_PROPERTY(QJSValue selectableDay READ selectableDay WRITE setSelectableDay NOTIFY ruleChanged)
    Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY titlesChanged)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY titlesChanged)
    Q_PROPERTY(QString selectedTitle READ selectedTitle NOTIFY titlesChanged)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    explicit KestrinCalendarState(QObject *parent = nullptr);

    QDate firstDate() const { return m_first; }
    void setFirstDate(const QDate &date);
    QDate lastDate() const { return m_last; }
    void setLastDate(const QDate &date);
    // Today as set, else the clock's date (followed past midnight).
    QDate today() const;
    void setToday(const QDate &date);
    QDate selectedDate() const { return m_selected; }
    void setSelectedDate(const QDate &date);
    bool hasSelection() const { return m_selected.isValid(); }
    // The selected day at local midnight: the value a QML date holds for it
    // (a QDate reaches QML as midnight UTC, which is the day before west of
    // Greenwich). Writing either form back gives the same day.
    QDateTime selectedDay() const { return m_selected.isValid() ? m_selected.startOfDay() : QDateTime(); }
    int year() const { return m_year; }
    int month() const { return m_month; }
    int gridMonth() const { return m_month - 1; }
    bool canGoPrevious() const { return hasMonthBefore(m_year, m_month, m_first); }
    bool canGoNext() const { return hasMonthAfter(m_year, m_month, m_last); }
    int firstYear() const;
    int lastYear() const;
    QJSValue selectableDay() const { return m_jsRule; }
    void setSelectableDay(const QJSValue &rule);
    // A rule given from C++; applies together with the QML one.
    void setSelectableRule(DayRule rule);
    QString localeName() const { return m_localeName; }
    void setLocaleName(const QString &name);
    QString monthTitle() const;
    QString selectedTitle() const;
    int revision() const { return m_revision; }

    // The rule in force: the rule set from C++ and the selectableDay rule,
    // both when both are set.
    DayRule rule() const;

    // Shows (year, month), or the nearest month of the range.
    Q_INVOKABLE void showMonth(int year, int month);
    Q_INVOKABLE void showDate(const QDate &date);
    // Shows `year` keeping the month where the range allows it.
    Q_INVOKABLE void showYear(int year);
    Q_INVOKABLE bool previousMonth();
    Q_INVOKABLE bool nextMonth();
    // Moves the selection by `days` (see nextSelectableDay) and shows its
    // month; without a selection, selects the first day of the month on show
    // that can be picked. False when nothing changed.
    Q_INVOKABLE bool moveSelection(int days);
    // Selects the day when it can be picked (and shows its month); false otherwise.
    Q_INVOKABLE bool select(int year, int month, int day);
    // The picker's opening: selects initialSelection(initial) and shows its
    // month, or, without a selection, the month of `initial` (else today's)
    // nearest the range.
    Q_INVOKABLE void reset(const QDate &initial);
    // The cell of (year, month, day) against the month on show: a map with
    // inShownMonth, selectable, selected, today and key ("yyyy-MM-dd").
    Q_INVOKABLE QVariantMap day(int year, int month, int day) const;
    Q_INVOKABLE QDate dateOf(int year, int month, int day) const { return QDate(year, month, day); }
    // The marker colours of a day, at most three: `source` is a function
    // (key "yyyy-MM-dd", Date at local midnight) → array of colours, or an
    // object (a map) from key to array of colours.
    Q_INVOKABLE QVariantList markers(const QJSValue &source, int year, int month, int day) const;

signals:
    void rangeChanged();
    void todayChanged();
    void selectedDateChanged();
    void shownMonthChanged();
    void pagingChanged();
    void ruleChanged();
    void titlesChanged();
    void revisionChanged();

private:
    void setShown(const QDate &firstOfShownMonth);
    void bump();
    void scheduleMidnight();
    QJSValue dateValue(const QDate &date) const;

    QDate m_first;
    QDate m_last;
    QDate m_todayOverride;
    QDate m_selected;
    int m_year;
    int m_month;
    QJSValue m_jsRule;
    QPointer<KestrinDayRule> m_ruleObject;
    QMetaObject::Connection m_ruleObjectChanged;
    DayRule m_cppRule;
    QString m_localeName;
    int m_revision = 0;
    QTimer m_midnight;
};

} // namespace kestrin
