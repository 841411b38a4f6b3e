/*
 * Keeps the month on show, the selected day and the chosen class, and turns them into markers,
 * class chips and the day panel. The user and the class list arrive through attached(); both, like
 * a move to another month or class, end in rekey(), which follows the providers for the current
 * keys. Their answers fill the raw lists, rebuild() makes per-day tables and markers of them, and
 * refreshPanel() takes the selected day's rows from the tables. Reloading invalidates providers,
 * so new rows come in by the same path.
 */
#include "calendar_view_model.h"

#include "event_form_view_model.h"

#include "core/logging.h"
#include "data/repositories/calendar_events_repository.h"
#include "features/auth/auth_providers.h"
#include "features/classes/class_providers.h"
#include "state/async_value.h"
#include "viewmodel/read_again.h"
#include "widgets/calendar_logic.h"

#include <QPointer>
#include <QSet>

namespace kestrin {

// The key is the field m_rows tells rows apart by, so it must be unique within a day. Birthdays
// are numbered by their place in the list, so "child:0" can be a different child on another day,
// while an event keeps its id.
QList<DayPanelRow> dayPanelRows(const QList<ChildBirthday> &children, const QList<StaffBirthday> &staff,
                                const QList<CalendarEvent> &events, int year) {
    QList<DayPanelRow> rows;
    for (qsizetype i = 0; i < children.size(); ++i)
        rows << DayPanelRow{QStringLiteral("child:%1").arg(i),
                            QStringLiteral("childBirthday"),
                            calendar::childBirthdayText(children[i], year),
                            {},
                            QColor::fromRgba(calendar::kChildBirthdayColour),
                            {},
                            {},
                            false};
    for (qsizetype i = 0; i < staff.size(); ++i)
        rows << DayPanelRow{QStringLiteral("staff:%1").arg(i),
                            QStringLiteral("staffBirthday"),
                            calendar::staffBirthdayText(staff[i], year),
                            {},
                            QColor::fromRgba(calendar::kStaffBirthdayColour),
                            {},
                            {},
                            false};
    QSet<QString> seen;
    for (const CalendarEvent &e : events) {
        // The same event listed twice on a day keeps one row.
        if (seen.contains(e.id))
            continue;
        seen.insert(e.id);
        rows << DayPanelRow{QStringLiteral("event:") + e.id,
                            QStringLiteral("event"),
                            e.title,
                            calendar::eventSubtitle(e),
                            e.displayColor(),
                            calendar::eventTypeIcon(e.eventType),
                            e.id,
                            e.isYearly};
    }
    return rows;
}

// The focused day is held inside the month view's range, the selected day is not: on 10 May 2031
// the calendar would focus 1 January 2030 and still select 10 May 2031.
CalendarViewModel::CalendarViewModel(QObject *parent) : ViewModel(parent) {
    m_focused = calendar::pickerInitialDate(today(), calendar::kMonthViewFirst, calendar::kMonthViewLast);
    m_selected = today();
}

void CalendarViewModel::setToday(std::function<QDate()> today) {
    // The parameter hides the method today(), hence this->today() below, which reads m_today and
    // so needs it stored first. Nothing here calls rekey(), so providers already followed would
    // stay on the old month.
    m_today = std::move(today);
    m_focused = calendar::pickerInitialDate(this->today(), calendar::kMonthViewFirst, calendar::kMonthViewLast);
    m_selected = this->today();
    emit focusedChanged();
    emit selectedChanged();
}

void CalendarViewModel::attached() {
    follow(authNotifierProvider, [this](const AsyncValue<MaybeUser> &state) {
        // Two levels can be empty: held is null when the state carries no value, and *held is
        // empty when nobody is signed in. Both clear the role, class and school.
        const MaybeUser *held = state.valueOrNull();
        const AppUser *user = held && *held ? &**held : nullptr;
        m_role = user ? user->role() : std::nullopt;
        m_ownClass = user ? user->classId() : std::nullopt;
        m_schoolId = user && user->schoolId() ? *user->schoolId() : QString();
        emit userChanged();
        // showClassChips depends on the role but is notified by classesChanged.
        emit classesChanged();
        rekey();
    });
    follow(schoolClassesProvider, [this](const AsyncValue<QList<SchoolClass>> &state) { applyClasses(state); });
}

void CalendarViewModel::applyClasses(const AsyncValue<QList<SchoolClass>> &state) {
    const QList<SchoolClass> *classes = state.valueOrNull();
    m_classesLoading = !classes && state.isLoading();
    m_classesError = !classes && state.hasError() ? state.errorText() : QString();
    if (classes) {
        m_classes = *classes;
        // The class is chosen once, on the first list that has classes.
        if (!m_selectedClass)
            m_selectedClass = calendar::autoSelectedClass(m_role, m_ownClass, *classes);
    }
    refreshChips();
    emit classesChanged();
    rekey();
}

bool CalendarViewModel::showClassChips() const {
    return calendar::showClassChips(calendar::mayChooseClass(m_role), m_classes ? m_classes->size() : 0);
}

void CalendarViewModel::refreshChips() {
    QList<ClassChipRow> rows;
    if (m_classes)
        for (const SchoolClass &c : *m_classes)
            rows << ClassChipRow{c.id, c.name, m_selectedClass == c.id};
    m_chips.setRecords(rows);
}

void CalendarViewModel::selectClass(const QString &classId) {
    if (m_selectedClass == classId)
        return;
    m_selectedClass = classId;
    refreshChips();
    emit classesChanged();
    rekey();
}

void CalendarViewModel::selectDay(const QDateTime &day) {
    if (!day.isValid())
        return;
    const QDate date = day.date();
    // Compared before m_focused is overwritten. Within the month the tables already cover the new
    // day, so refreshing the panel is enough.
    const bool monthMoved = date.year() != m_focused.year() || date.month() != m_focused.month();
    m_selected = date;
    m_focused = date;
    emit selectedChanged();
    emit focusedChanged();
    if (monthMoved)
        rekey();
    else
        refreshPanel();
}

void CalendarViewModel::showMonth(int year, int month) {
    const QDate first(year, month, 1);
    if (!first.isValid() || (year == m_focused.year() && month == m_focused.month()))
        return;
    const QDate now = today();
    // With today at 14 March 2025, paging to March 2025 selects the 14th and paging to April
    // selects 1 April.
    m_focused = now.year() == year && now.month() == month ? now : first;
    m_selected = m_focused;
    emit focusedChanged();
    emit selectedChanged();
    rekey();
}

namespace {

// Follows a keyed provider of a list: `apply` gets its latest list (empty
// when it has none yet or failed), whether it is loading and whether the list
// is the cache's copy rather than the backend's.
template<class T, class P, class Apply>
Subscription followList(ProviderContainer &container, const P &provider, Apply apply) {
    return container.listen(
        provider,
        [apply](const AsyncValue<QList<T>> *, const AsyncValue<QList<T>> &next) {
            const QList<T> *value = next.valueOrNull();
            apply(value ? *value : QList<T>{}, next.isLoading(), next.isFromCache());
        },
        true);
}

} // namespace

// Compares the wanted key of each of the four data sets with the one followed and changes just
// those that differ. Old rows are dropped before the new provider is followed, because its
// listener writes the same members and a later reset could wipe what it delivered.
void CalendarViewModel::rekey() {
    if (!container())
        return;
    ProviderContainer &c = *container();

    // A month seen before shows its kept rows at once and is read again.
    std::vector<std::function<void()>> rereads;
    const MonthEventsKey eventsKey{m_focused.month(), m_schoolId, m_focused.year()};
    if (m_eventsKey != eventsKey) {
        m_eventsKey = eventsKey;
        m_events.clear();
        m_eventsLoading = false;
        m_eventsFromCache = false;
        // Asked before followList(), which brings the provider into being; asked afterwards, a
        // month not seen before would be read twice.
        if (c.exists(monthEventsProvider(eventsKey)))
            rereads.push_back([&c, eventsKey] { c.invalidate(monthEventsProvider(eventsKey)); });
        m_eventsSub = followList<CalendarEvent>(
            c, monthEventsProvider(eventsKey), [this](const QList<CalendarEvent> &events, bool loading, bool cached) {
                m_events = events;
                m_eventsLoading = loading;
                m_eventsFromCache = cached;
                rebuild();
            });
    }

    // The month is set to its first day, so a move from 3 to 17 March 2025 keeps the key at
    // 2025-03-01 and the logs stay.
    const std::optional<MonthLogsKey> logsKey =
        m_selectedClass ? std::optional<MonthLogsKey>(
                              MonthLogsKey{*m_selectedClass, QDate(m_focused.year(), m_focused.month(), 1)})
                        : std::nullopt;
    if (m_logsKey != logsKey) {
        m_logsKey = logsKey;
        m_logs.clear();
        m_logsLoading = false;
        // Closed by hand because without a class no new subscription replaces it, and the old
        // class's listener would go on filling m_logs.
        m_logsSub.close();
        if (logsKey && c.exists(monthLogsProvider(*logsKey)))
            rereads.push_back([&c, key = *logsKey] { c.invalidate(monthLogsProvider(key)); });
        if (logsKey)
            m_logsSub = followList<DailyLog>(
                c, monthLogsProvider(*logsKey), [this](const QList<DailyLog> &logs, bool loading, bool) {
                    m_logs = logs;
                    m_logsLoading = loading;
                    rebuild();
                });
    }

    const QString birthdaysKey = m_selectedClass.value_or(QString());
    // m_birthdaysKey starts empty, which is also the key without a class, so comparing keys alone
    // would not start the first subscription. The month is not part of the key, so paging keeps
    // the list.
    if (!m_birthdaysSub.isActive() || m_birthdaysKey != birthdaysKey) {
        m_birthdaysKey = birthdaysKey;
        m_childBirthdays = {};
        m_birthdaysFromCache = false;
        m_birthdaysSub = followList<ChildBirthday>(
            c, classBirthdaysProvider(birthdaysKey), [this](const QList<ChildBirthday> &birthdays, bool, bool cached) {
                // The same list read again (each time the screen shows) changes nothing.
                if (birthdays == m_childBirthdays.all() && cached == m_birthdaysFromCache)
                    return;
                m_childBirthdays = calendar::BirthdaysByMonth<ChildBirthday>(birthdays);
                m_birthdaysFromCache = cached;
                rebuild();
            });
    }

    if (!m_staffSub.isActive() || m_staffKey != m_schoolId) {
        m_staffKey = m_schoolId;
        m_staffBirthdays = {};
        m_staffFromCache = false;
        m_staffSub = followList<StaffBirthday>(
            c, staffBirthdaysProvider(m_schoolId), [this](const QList<StaffBirthday> &birthdays, bool, bool cached) {
                // The flag is compared too: equal rows from the backend after a cached copy must
                // still clear the cache notice.
                if (birthdays == m_staffBirthdays.all() && cached == m_staffFromCache)
                    return;
                m_staffBirthdays = calendar::BirthdaysByMonth<StaffBirthday>(birthdays);
                m_staffFromCache = cached;
                rebuild();
            });
    }
    // Draws the new month even if no listener has reported yet, so the old markers do not linger;
    // the rereads wait until the kept rows are on show.
    rebuild();
    for (const auto &reread : rereads)
        reread();
}

// Works out the whole month again from the raw lists but emits tablesChanged and fromCacheChanged
// just on a real change. A new event title leaves the markers equal and still reaches the panel
// through refreshPanel().
void CalendarViewModel::rebuild() {
    const int year = m_focused.year();
    const int month = m_focused.month();
    m_tables = calendar::buildDayTables(year, month, m_logs, m_events, m_childBirthdays.inMonth(year, month),
                                        m_staffBirthdays.inMonth(year, month));
    QVariantMap markers;
    const QDate first(m_focused.year(), m_focused.month(), 1);
    // Ends when addDays leaves the month: in February 2025 the day after the 28th is 1 March.
    for (QDate d = first; d.month() == first.month(); d = d.addDays(1)) {
        const QList<QColor> colours = calendar::dayMarkers(m_tables, d);
        if (colours.isEmpty())
            continue;
        QVariantList list;
        for (const QColor &colour : colours)
            list << colour;
        markers.insert(calendar::dateKey(d), list);
    }
    if (markers != m_markers) {
        m_markers = markers;
        emit tablesChanged();
    }
    // The logs are left out because their loader reports no cached copies.
    const bool cached = m_eventsFromCache || m_birthdaysFromCache || m_staffFromCache;
    if (cached != m_fromCache) {
        m_fromCache = cached;
        emit fromCacheChanged();
    }
    refreshPanel();
}

void CalendarViewModel::refreshPanel() {
    const QString key = calendar::dateKey(m_selected);
    // Logs are keyed by QDate, the other tables by the dateKey text; a day without an entry gives
    // an empty list.
    const QList<DailyLog> logs = m_tables.logs.value(m_selected);
    const QList<CalendarEvent> events = m_tables.events.value(key);
    const QList<ChildBirthday> children = m_tables.childBirthdays.value(key);
    const QList<StaffBirthday> staff = m_tables.staffBirthdays.value(key);
    m_rows.setRecords(dayPanelRows(children, staff, events, m_selected.year()));
    // Staff birthdays are not passed, so they have no say in the footer although they add rows
    // above it.
    m_footer = calendar::panelFooter(m_logsLoading || m_eventsLoading, logs.size(), events.size(), children.size());
    m_present = 0;
    m_absent = 0;
    for (const DailyLog &l : logs)
        ++(l.isPresent ? m_present : m_absent);
    emit panelChanged();
}

// Worked out from today's date at each read and not stored, so after midnight QML sees the new
// answer once panelChanged is emitted.
QString CalendarViewModel::emptyDayText() const {
    return calendar::emptyDayText(calendar::emptyDayKind(m_selected, today()));
}

bool CalendarViewModel::offersStartLog() const {
    return calendar::offersStartLog(calendar::emptyDayKind(m_selected, today()), selectedClassId());
}

void CalendarViewModel::openDailyLog() {
    if (!m_selectedClass || m_selectedClass->isEmpty())
        return;
    emit dailyLogRequested(QStringLiteral("/daily-log/") + *m_selectedClass, m_selected.startOfDay());
}

// Other months already read keep their rows until rekey() reads them again on paging. An event
// from 30 March to 2 April changed while March is on show is thus read afresh for April.
void CalendarViewModel::refreshEvents() {
    if (!container() || m_schoolId.isEmpty())
        return;
    container()->invalidate(monthEventsProvider(MonthEventsKey{m_focused.month(), m_schoolId, m_focused.year()}));
}

// Keys and subscriptions stay, so new answers come in through the listeners rekey() set up. An
// empty birthday or staff key is a real key, so the subscription tells whether one is followed.
void CalendarViewModel::reload() {
    ProviderContainer *c = container();
    if (!c)
        return;
    if (m_eventsKey)
        c->invalidate(monthEventsProvider(*m_eventsKey));
    if (m_logsKey)
        c->invalidate(monthLogsProvider(*m_logsKey));
    if (m_birthdaysSub.isActive())
        c->invalidate(classBirthdaysProvider(m_birthdaysKey));
    if (m_staffSub.isActive())
        c->invalidate(staffBirthdaysProvider(m_staffKey));
}

void CalendarViewModel::shown() {
    // The first showing has just read everything.
    if (!std::exchange(m_shownBefore, true))
        return;
    reload();
    // The class chips' names too (a class renamed elsewhere).
    if (ProviderContainer *c = container())
        readAgainIfHeld(*c, schoolClassesProvider);
}

// eventId is taken by value so that it lives in the coroutine across the wait. The container is
// used unchecked: a direct caller needs an attached view model.
QCoro::Task<void> CalendarViewModel::deleteEventNow(QString eventId) {
    QPointer<CalendarViewModel> self(this);
    const std::shared_ptr<CalendarEventsRepository> repo = container()->read(calendarEventsRepositoryProvider);
    auto remove = repo->deleteEvent(eventId);
    // A failure throws here and skips the refresh. The view model may be gone after the wait,
    // hence the check of self.
    co_await remove;
    if (self)
        self->refreshEvents();
}

void CalendarViewModel::deleteEvent(const QString &eventId) {
    if (!container() || eventId.isEmpty())
        return;
    // A failed deletion shows nothing: the event stays listed.
    run(
        deleteEventNow(eventId), [] {},
        [](std::exception_ptr error) { qCDebug(lcCalendar) << "[Calendar] deleteEvent failed:" << errorMessage(error); });
}

const CalendarEvent *CalendarViewModel::eventOfDay(const QString &id) const {
    for (const CalendarEvent &e : m_tables.events.value(calendar::dateKey(m_selected)))
        if (e.id == id)
            return &e;
    return nullptr;
}

void CalendarViewModel::setUpForm(EventFormViewModel *form, const QString &eventId) {
    if (!form)
        return;
    std::optional<CalendarEvent> event;
    if (!eventId.isEmpty()) {
        if (const CalendarEvent *e = eventOfDay(eventId))
            event = *e;
    }
    QPointer<CalendarViewModel> self(this);
    // An event from 3 to 5 March opened from the 4th still starts the form on the 3rd.
    const QDate initial = event ? event->startDate : m_selected;
    form->setUp(m_schoolId, initial, event, m_classes.value_or(QList<SchoolClass>{}), [self] {
        if (self)
            self->refreshEvents();
    });
}

} // namespace kestrin

#include "moc_calendar_view_model.cpp"
