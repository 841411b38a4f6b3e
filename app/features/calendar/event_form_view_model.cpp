/*
 * Keeps the state of one event form in m_form and turns it into a stored event. setUp fills that
 * form from an existing event or from defaults, the setters and pickers change it field by field,
 * and the refresh functions rebuild the selectable rows from it. save checks the form, converts it
 * to an event and hands it to writeEvent, which creates or updates it through the repository.
 * Since the rows are derived from m_form, the form has to change first and the rows after it.
 */
#include "event_form_view_model.h"

#include "data/repositories/calendar_events_repository.h"
#include "state/async_value.h"

#include <QCoreApplication>

namespace kestrin {

namespace {

// The context string must match the one in the QT_TRANSLATE_NOOP marks below, otherwise the lookup
// finds no translation and shows the source text.
QString formText(const char *text) { return QCoreApplication::translate("CalendarEventForm", text); }

// The order here is the order of the rows that refreshTypes builds.
constexpr CalendarEventType kTypes[] = {CalendarEventType::SchoolEvent, CalendarEventType::MarketDay,
                                        CalendarEventType::Holiday, CalendarEventType::Celebration,
                                        CalendarEventType::Other};
constexpr CalendarEventScope kScopes[] = {CalendarEventScope::SchoolWide, CalendarEventScope::ClassSpecific};

// Writes the event, then runs the calendar's refresh (also when the form
// was closed meanwhile).
QCoro::Task<CalendarEvent> writeEvent(std::shared_ptr<CalendarEventsRepository> repo, CalendarEvent event,
                                      std::function<void()> afterSave) {
    // An empty id means the event isn't stored yet. The parameters are taken by value, so the
    // coroutine keeps its own copies while it waits.
    const bool isNew = event.id.isEmpty();
    CalendarEvent saved;
    if (isNew) {
        auto create = repo->createEvent(event);
        saved = co_await create;
    } else {
        auto update = repo->updateEvent(event);
        saved = co_await update;
    }
    // Reached only when the write succeeded: an exception from the co_await leaves the coroutine
    // before this. An empty callback is skipped, as calling one would throw.
    if (afterSave)
        afterSave();
    co_return saved;
}

} // namespace

// Both days start as today, so the date properties hold valid dates before setUp is called. There
// are no classes yet, hence no class rows to build.
EventFormViewModel::EventFormViewModel(QObject *parent) : ViewModel(parent) {
    const QDate today = QDate::currentDate();
    m_form.start = today;
    m_form.end = today;
    refreshTypes();
    refreshScopes();
}

void EventFormViewModel::setUp(const QString &schoolId, const QDate &initialDate,
                               const std::optional<CalendarEvent> &event, const QList<SchoolClass> &classes,
                               std::function<void()> afterSave) {
    if (event) {
        m_form = calendar::formOf(*event);
    } else {
        // A fresh form drops whatever an earlier setUp or earlier edits left behind.
        m_form = calendar::EventForm{};
        m_form.start = initialDate;
        m_form.end = initialDate;
    }
    // Set after both branches, so the given school also replaces the one an edited event brought
    // along.
    m_form.schoolId = schoolId;
    m_isEdit = event.has_value();
    m_schoolClasses = classes;
    m_afterSave = std::move(afterSave);
    // The rows read m_form and m_schoolClasses, so both must be in place by now.
    refreshTypes();
    refreshScopes();
    refreshClasses();
    emit setUpChanged();
    emit textsChanged();
    emit datesChanged();
    emit scopeChanged();
    emit yearlyChanged();
}

QString EventFormViewModel::heading() const { return m_isEdit ? formText(QT_TRANSLATE_NOOP("CalendarEventForm", "Edit Event")) : formText(QT_TRANSLATE_NOOP("CalendarEventForm", "New Event")); }

QString EventFormViewModel::buttonText() const {
    return m_isEdit ? formText(QT_TRANSLATE_NOOP("CalendarEventForm", "Save Changes")) : formText(QT_TRANSLATE_NOOP("CalendarEventForm", "Add to Calendar"));
}

void EventFormViewModel::setTitle(const QString &text) {
    // An unchanged text raises no signal, so a field that writes back what it has just read causes
    // no loop.
    if (text == m_form.title)
        return;
    m_form.title = text;
    emit textsChanged();
}

void EventFormViewModel::setDescription(const QString &text) {
    if (text == m_form.description)
        return;
    m_form.description = text;
    emit textsChanged();
}

QDateTime EventFormViewModel::startInitial() const {
    return calendar::pickerInitialDate(m_form.start, calendar::kFormFirst, calendar::kFormLast).startOfDay();
}

QDateTime EventFormViewModel::endInitial() const {
    // The start day serves as the lower bound here, where startInitial uses kFormFirst.
    return calendar::pickerInitialDate(m_form.end, m_form.start, calendar::kFormLast).startOfDay();
}

bool EventFormViewModel::showClasses() const {
    return m_form.scope == CalendarEventScope::ClassSpecific && !m_schoolClasses.isEmpty();
}

void EventFormViewModel::setYearly(bool on) {
    if (on == m_form.yearly)
        return;
    m_form.yearly = on;
    emit yearlyChanged();
}

void EventFormViewModel::pickStart(const QDateTime &day) {
    if (!day.isValid())
        return;
    // Both current days go in and both come back, so a new start can move the end as well.
    const calendar::EventDates next = calendar::startPicked({m_form.start, m_form.end}, day.date());
    m_form.start = next.start;
    m_form.end = next.end;
    emit datesChanged();
}

void EventFormViewModel::pickEnd(const QDateTime &day) {
    if (!day.isValid())
        return;
    m_form.end = day.date();
    emit datesChanged();
}

void EventFormViewModel::chooseType(const QString &value) {
    const CalendarEventType type = calendarEventTypeFromString(value);
    if (type == m_form.type)
        return;
    m_form.type = type;
    // No property exposes the type itself; the selected mark in the rows is what shows the choice.
    refreshTypes();
}

void EventFormViewModel::chooseScope(const QString &value) {
    const CalendarEventScope scope = calendarEventScopeFromString(value);
    if (scope == m_form.scope)
        return;
    // classIds stay as they are, so classes already ticked are still ticked after switching the
    // scope away and back.
    m_form.scope = scope;
    refreshScopes();
    emit scopeChanged();
}

void EventFormViewModel::toggleClass(const QString &classId) {
    m_form.classIds = calendar::toggledClass(m_form.classIds, classId);
    refreshClasses();
}

// Marks the row whose type equals the form's: with MarketDay chosen, the second of the five rows
// is selected and the others are not.
void EventFormViewModel::refreshTypes() {
    QList<EventTypeRow> rows;
    for (CalendarEventType t : kTypes)
        rows << EventTypeRow{calendarEventTypeValue(t), calendar::eventTypeLabel(t), calendar::eventTypeIcon(t),
                             calendarEventTypeColor(t), t == m_form.type};
    m_types.setRecords(rows);
}

void EventFormViewModel::refreshScopes() {
    QList<EventScopeRow> rows;
    for (CalendarEventScope s : kScopes)
        rows << EventScopeRow{calendarEventScopeValue(s), calendar::eventScopeLabel(s), calendar::eventScopeIcon(s),
                              s == m_form.scope};
    m_scopes.setRecords(rows);
}

// A class id in the form that matches no listed class gets no row, but it stays in m_form.
void EventFormViewModel::refreshClasses() {
    QList<EventClassRow> rows;
    for (const SchoolClass &c : m_schoolClasses)
        rows << EventClassRow{c.id, c.name, m_form.classIds.contains(c.id)};
    m_classRows.setRecords(rows);
}

void EventFormViewModel::save() {
    if (m_saving.isOn() || !container())
        return;
    switch (calendar::checkEventForm(m_form)) {
    case calendar::SaveCheck::EmptyTitle:
        // An empty title ends the save without a notice, unlike a missing class.
        return;
    case calendar::SaveCheck::NoClass:
        emit notice(calendar::noClassText());
        return;
    case calendar::SaveCheck::Ok:
        break;
    }
    // Saved, the sheet closes: it stays busy meanwhile, so a click on its
    // way out writes nothing more.
    runAction(
        m_saving,
        [this] {
            const std::shared_ptr<CalendarEventsRepository> repo = container()->read(calendarEventsRepositoryProvider);
            // The form is converted to an event at this point, so later edits to m_form don't
            // reach a write already under way.
            return writeEvent(repo, calendar::eventToSave(m_form), m_afterSave);
        },
        [this](const CalendarEvent &) { emit saved(); }, AfterSuccess::StayBusy);
}

} // namespace kestrin

#include "moc_event_form_view_model.cpp"
