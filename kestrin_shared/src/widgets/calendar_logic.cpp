/*
 * Decides which days can be picked and which month is on show: free functions work on plain dates,
 * and a state object applies them to its own range, rule and selection. The state's setters that
 * affect cells store the value, emit their signals and then call bump, whose counter tells QML
 * bindings to ask day() again. Month changes go through setShown: showMonth, showDate and showYear
 * first move the target into the range, while previousMonth and nextMonth test the range and then
 * step. A timer that re-arms itself follows the date past midnight.
 */
#include "calendar_logic.h"

#include <QDateTime>
#include <QJSEngine>
#include <QLocale>

namespace kestrin {

namespace {

// The range's last day as it is used: never before the first day.
QDate effectiveLast(const QDate &first, const QDate &last) {
    // Both dates must be valid before they are compared: an invalid QDate sorts below a valid one,
    // so an open last day would otherwise shrink the range to its first day.
    if (first.isValid() && last.isValid() && last < first)
        return first;
    return last;
}

QString keyOf(const QDate &date) { return date.toString(Qt::ISODate); }

// Years offered around an open side of the range.
constexpr int kOpenYears = 100;

} // namespace

QDate clampDate(const QDate &date, const QDate &first, const QDate &last) {
    if (!date.isValid())
        return date;
    const QDate end = effectiveLast(first, last);
    if (first.isValid() && date < first)
        return first;
    if (end.isValid() && date > end)
        return end;
    return date;
}

bool isInRange(const QDate &date, const QDate &first, const QDate &last) {
    return date.isValid() && clampDate(date, first, last) == date;
}

QDate firstOfMonth(int year, int month, int months) {
    // addMonths carries over the year: January 2026 with -1 gives 1 December 2025.
    return QDate(year, month, 1).addMonths(months);
}

bool hasMonthBefore(int year, int month, const QDate &first) {
    return !first.isValid() || first < QDate(year, month, 1);
}

bool hasMonthAfter(int year, int month, const QDate &last) {
    return !last.isValid() || last >= firstOfMonth(year, month, 1);
}

QDate monthWithinRange(int year, int month, const QDate &first, const QDate &last) {
    const QDate start(year, month, 1);
    if (!start.isValid())
        return start;
    const QDate end = effectiveLast(first, last);
    // Compares with the start of the range's first month, not with its first day: in a range from
    // 10 March, 1 March comes too early, yet March still holds days of the range.
    if (first.isValid() && start < QDate(first.year(), first.month(), 1))
        return QDate(first.year(), first.month(), 1);
    if (end.isValid() && start > end)
        return QDate(end.year(), end.month(), 1);
    return start;
}

bool isSelectableDay(const QDate &date, const QDate &first, const QDate &last, const DayRule &rule) {
    return isInRange(date, first, last) && (!rule || rule(date));
}

QList<int> selectableDaysOfMonth(int year, int month, const QDate &first, const QDate &last, const DayRule &rule) {
    QList<int> days;
    const QDate start(year, month, 1);
    for (int day = 1; day <= start.daysInMonth(); ++day)
        if (isSelectableDay(QDate(year, month, day), first, last, rule))
            days << day;
    return days;
}

QDate nextSelectableDay(const QDate &from, int step, const QDate &first, const QDate &last, const DayRule &rule) {
    if (!from.isValid() || step == 0)
        return {};
    const QDate end = effectiveLast(first, last);
    constexpr int kSearchDays = 366;
    QDate day = from;
    // The limit counts days walked, not tries: a step of 1 gets 366 tries, a step of 7 gets 53.
    for (int walked = 0; walked < kSearchDays; walked += std::abs(step)) {
        day = day.addDays(step);
        // Only the bound being walked towards ends the search, so a start outside the range can
        // still step into it.
        if ((step < 0 && first.isValid() && day < first) || (step > 0 && end.isValid() && day > end))
            return {};
        if (isSelectableDay(day, first, last, rule))
            return day;
    }
    return {};
}

QDate initialSelection(const QDate &initial, const QDate &first, const QDate &last, const DayRule &rule) {
    const QDate clamped = clampDate(initial, first, last);
    // A day that the rule refuses is not replaced by a neighbour; the result is no selection.
    if (!clamped.isValid() || (rule && !rule(clamped)))
        return {};
    return clamped;
}

CalendarDay calendarDay(const QDate &date, int shownYear, int shownMonth, const QDate &first, const QDate &last,
                        const DayRule &rule, const QDate &selected, const QDate &today) {
    CalendarDay day;
    if (!date.isValid())
        return day;
    day.inShownMonth = date.year() == shownYear && date.month() == shownMonth;
    day.selectable = isSelectableDay(date, first, last, rule);
    day.selected = selected.isValid() && date == selected;
    day.today = today.isValid() && date == today;
    return day;
}

QList<QColor> cappedMarkers(const QList<QColor> &colours, int max) {
    QList<QColor> out;
    for (const QColor &colour : colours) {
        if (out.size() >= max)
            break;
        // Invalid colours are skipped without using up a place, so with a max of 3 a bad first
        // entry still leaves room for three good ones.
        if (colour.isValid())
            out << colour;
    }
    return out;
}

KestrinDayRule::KestrinDayRule(DayRule rule, QObject *parent) : QObject(parent), m_rule(std::move(rule)) {}

void KestrinDayRule::setRule(DayRule rule) {
    m_rule = std::move(rule);
    emit changed();
}

KestrinCalendarState::KestrinCalendarState(QObject *parent) : QObject(parent) {
    const QDate now = QDate::currentDate();
    m_year = now.year();
    m_month = now.month();
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        // While a day set through setToday is in force the clock's date is not used, so nothing is
        // announced; the timer still re-arms, ready for when that day is cleared.
        if (!m_todayOverride.isValid()) {
            emit todayChanged();
            bump();
        }
        scheduleMidnight();
    });
    scheduleMidnight();
}

void KestrinCalendarState::scheduleMidnight() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime next = now.date().addDays(1).startOfDay();
    // Aims one second past midnight, when the clock already reads the new day: at 23:59:30 the
    // wait is 31000 ms. The floor of 1000 rules out a zero or negative wait.
    m_midnight.start(std::max<qint64>(1000, now.msecsTo(next) + 1000));
}

void KestrinCalendarState::bump() {
    ++m_revision;
    emit revisionChanged();
}

void KestrinCalendarState::setFirstDate(const QDate &date) {
    if (date == m_first)
        return;
    // The month on show and the selection stay as they are, even when the new range leaves them
    // out; reset applies the range to both.
    m_first = date;
    emit rangeChanged();
    emit pagingChanged();
    bump();
}

void KestrinCalendarState::setLastDate(const QDate &date) {
    if (date == m_last)
        return;
    m_last = date;
    emit rangeChanged();
    emit pagingChanged();
    bump();
}

QDate KestrinCalendarState::today() const {
    return m_todayOverride.isValid() ? m_todayOverride : QDate::currentDate();
}

void KestrinCalendarState::setToday(const QDate &date) {
    if (date == m_todayOverride)
        return;
    m_todayOverride = date;
    emit todayChanged();
    bump();
}

void KestrinCalendarState::setSelectedDate(const QDate &date) {
    if (date == m_selected)
        return;
    m_selected = date;
    emit selectedDateChanged();
    emit titlesChanged();
    bump();
}

int KestrinCalendarState::firstYear() const {
    // An open side reaches 100 years from today: in 2026 this gives 1926, and lastYear gives 2126.
    return m_first.isValid() ? m_first.year() : today().year() - kOpenYears;
}

int KestrinCalendarState::lastYear() const {
    const QDate end = effectiveLast(m_first, m_last);
    return end.isValid() ? end.year() : today().year() + kOpenYears;
}

void KestrinCalendarState::setSelectableDay(const QJSValue &rule) {
    if (rule.strictlyEquals(m_jsRule))
        return;
    m_jsRule = rule;
    // The previous rule object must be let go first, or its later changes would still refresh this
    // calendar.
    disconnect(m_ruleObjectChanged);
    m_ruleObject = qobject_cast<KestrinDayRule *>(rule.toQObject());
    if (m_ruleObject)
        m_ruleObjectChanged = connect(m_ruleObject, &KestrinDayRule::changed, this, [this] {
            emit ruleChanged();
            bump();
        });
    emit ruleChanged();
    bump();
}

void KestrinCalendarState::setSelectableRule(DayRule rule) {
    m_cppRule = std::move(rule);
    emit ruleChanged();
    bump();
}

void KestrinCalendarState::setLocaleName(const QString &name) {
    if (name == m_localeName)
        return;
    m_localeName = name;
    emit titlesChanged();
}

QString KestrinCalendarState::monthTitle() const {
    return QLocale(m_localeName).toString(QDate(m_year, m_month, 1), QStringLiteral("MMMM yyyy"));
}

QString KestrinCalendarState::selectedTitle() const {
    if (!m_selected.isValid())
        return {};
    return QLocale(m_localeName).toString(m_selected, QStringLiteral("ddd, d MMM"));
}

QJSValue KestrinCalendarState::dateValue(const QDate &date) const {
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return QJSValue(QJSValue::UndefinedValue);
    // Local midnight, so that getDate() and getDay() read this very day.
    return engine->toScriptValue(date.startOfDay());
}

DayRule KestrinCalendarState::rule() const {
    const bool hasJs = m_jsRule.isCallable();
    const DayRule objectRule = m_ruleObject ? m_ruleObject->rule() : DayRule();
    if (!hasJs && !m_cppRule && !objectRule)
        return {};
    // The lambda keeps this and reads m_cppRule and m_jsRule when it runs, so it must not outlive
    // the state object. The function of a KestrinDayRule is copied in and stays as it was when
    // rule() was called.
    return [this, hasJs, objectRule](const QDate &date) {
        if (m_cppRule && !m_cppRule(date))
            return false;
        if (objectRule && !objectRule(date))
            return false;
        if (!hasJs)
            return true;
        QJSValue rule = m_jsRule;
        const QJSValue answer = rule.call({dateValue(date), QJSValue(keyOf(date))});
        // A QML function that throws an Error refuses the day rather than allowing it.
        return !answer.isError() && answer.toBool();
    };
}

void KestrinCalendarState::setShown(const QDate &firstOfShownMonth) {
    if (!firstOfShownMonth.isValid())
        return;
    if (firstOfShownMonth.year() == m_year && firstOfShownMonth.month() == m_month)
        return;
    // Both parts change before any signal goes out, so a handler cannot read the new year with the
    // old month.
    m_year = firstOfShownMonth.year();
    m_month = firstOfShownMonth.month();
    emit shownMonthChanged();
    emit pagingChanged();
    emit titlesChanged();
    bump();
}

void KestrinCalendarState::showMonth(int year, int month) {
    setShown(monthWithinRange(year, month, m_first, m_last));
}

void KestrinCalendarState::showDate(const QDate &date) {
    if (date.isValid())
        showMonth(date.year(), date.month());
}

void KestrinCalendarState::showYear(int year) {
    // With a last day of 15 March 2027, going from November 2026 to 2027 shows March 2027.
    showMonth(year, m_month);
}

bool KestrinCalendarState::previousMonth() {
    if (!canGoPrevious())
        return false;
    // The target is not moved into the range here: when the month on show lies beyond the last
    // day, paging back goes one month at a time instead of jumping to the range.
    const QDate previous = firstOfMonth(m_year, m_month, -1);
    setShown(previous);
    return true;
}

bool KestrinCalendarState::nextMonth() {
    if (!canGoNext())
        return false;
    setShown(firstOfMonth(m_year, m_month, 1));
    return true;
}

bool KestrinCalendarState::moveSelection(int days) {
    const DayRule dayRule = rule();
    QDate target;
    if (m_selected.isValid()) {
        target = nextSelectableDay(m_selected, days, m_first, m_last, dayRule);
    } else {
        // This days hides the parameter: without a selection, the size and direction of the move
        // play no part.
        const QList<int> days = selectableDaysOfMonth(m_year, m_month, m_first, m_last, dayRule);
        if (!days.isEmpty())
            target = QDate(m_year, m_month, days.first());
    }
    if (!target.isValid())
        return false;
    setSelectedDate(target);
    showDate(target);
    return true;
}

bool KestrinCalendarState::select(int year, int month, int day) {
    const QDate date(year, month, day);
    if (!isSelectableDay(date, m_first, m_last, rule()))
        return false;
    setSelectedDate(date);
    showDate(date);
    return true;
}

void KestrinCalendarState::reset(const QDate &initial) {
    // With a last day of 10 March, an initial 20 March selects the 10th. If the rule refuses the
    // 10th, the selection is cleared and March is shown all the same.
    const QDate selection = initialSelection(initial, m_first, m_last, rule());
    setSelectedDate(selection);
    if (selection.isValid())
        showDate(selection);
    else
        showDate(initial.isValid() ? initial : today());
}

QVariantMap KestrinCalendarState::day(int year, int month, int day) const {
    const QDate date(year, month, day);
    const CalendarDay cell = calendarDay(date, m_year, m_month, m_first, m_last, rule(), m_selected, today());
    return {
        {QStringLiteral("inShownMonth"), cell.inShownMonth},
        {QStringLiteral("selectable"), cell.selectable},
        {QStringLiteral("selected"), cell.selected},
        {QStringLiteral("today"), cell.today},
        {QStringLiteral("key"), keyOf(date)},
    };
}

QVariantList KestrinCalendarState::markers(const QJSValue &source, int year, int month, int day) const {
    const QDate date(year, month, day);
    if (!date.isValid())
        return {};
    QJSValue list;
    if (source.isCallable()) {
        QJSValue function = source;
        // The key comes first and the date second, the reverse of the call to a selectableDay
        // function.
        list = function.call({QJSValue(keyOf(date)), dateValue(date)});
    } else if (source.isObject()) {
        list = source.property(keyOf(date));
    } else {
        return {};
    }
    if (list.isError() || !list.isArray())
        return {};
    QList<QColor> colours;
    const int length = list.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < length; ++i) {
        const QVariant value = list.property(i).toVariant();
        // A colour name such as "red" converts; an entry that is no colour becomes an invalid one,
        // which cappedMarkers drops without counting it.
        colours << (value.canConvert<QColor>() ? value.value<QColor>() : QColor());
    }
    QVariantList out;
    for (const QColor &colour : cappedMarkers(colours))
        out << colour;
    return out;
}

} // namespace kestrin

#include "moc_calendar_logic.cpp"
