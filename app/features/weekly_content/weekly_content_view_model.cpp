/*
 * Runs the weekly planner's editor: it copies the record of the week on show into editable fields
 * and writes them back as one record. State arrives through two subscriptions made in bindClass(),
 * one for the record and one for the class's children, while edits change only the local fields
 * until save(). A save doesn't refill the editor itself; the stored record returns through the
 * record subscription and loadFrom(). The card and picker for the child of the week are derived
 * anew whenever the children, the choice or the search text changes.
 */
#include "weekly_content_view_model.h"
#include "support/name_order.h"

#include "core/backend/backend_errors.h"
#include "features/auth/auth_providers.h"
#include "features/classes/class_providers.h"
#include "support/clock.h"
#include "weekly_content_forms.h"
#include "weekly_content_providers.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace kestrin {

QList<WeeklyPickRow> weeklyPickRows(const QList<Child> &children, const QString &search, const QString &chosen) {
    // Both sides are lowered, so "ann" finds "Hannah"; an empty search lists every child.
    const QString needle = search.toLower();
    QList<Child> listed;
    for (const Child &c : children)
        if (needle.isEmpty() || c.fullName().toLower().contains(needle))
            listed << c;
    sortByName(listed, [](const Child &c) { return c.fullName(); });
    QList<WeeklyPickRow> rows;
    for (const Child &c : listed)
        rows << WeeklyPickRow{c.id, c.fullName(), c.initials(), c.photoUrl.value_or(QString()), c.id == chosen};
    return rows;
}

WeeklyContentViewModel::WeeklyContentViewModel(QObject *parent) : ViewModel(parent) {}

void WeeklyContentViewModel::setClassId(const QString &id) {
    if (id == m_classId)
        return;
    m_classId = id;
    emit classIdChanged();
    // Before the container is there only the id is kept; attached() binds it later.
    if (container())
        bindClass();
}

// The selected date may be any day of its week: a Wednesday the 6th gives Monday the 4th.
QDate WeeklyContentViewModel::weekStart() const { return weekStartOf(m_selected.date()); }

QString WeeklyContentViewModel::weekRange() const { return weekly::weekRangeText(weekStart()); }

void WeeklyContentViewModel::attached() {
    // Set before bindClass(), as the week bar and every later step count from this date.
    m_selected = container()->read(clockProvider)->now();
    emit weekChanged();
    bindClass();
}

void WeeklyContentViewModel::bindClass() {
    ProviderContainer *c = container();
    // Dropped before the class is checked, so answers for the previous class stop arriving even
    // when the new id is empty.
    m_recordSubscription.reset();
    m_childrenSubscription.reset();
    if (!c || m_classId.isEmpty())
        return;
    using RecordState = AsyncValue<std::optional<WeeklyContent>>;
    // Decides when the editor may be overwritten. Data equal to the record already loaded leaves
    // typed text alone. Loading without a value, as a week step sets it, clears m_hasRecordState,
    // so the next data fills the editor even if it equals the old: stepping from one week without
    // a record to another still empties the fields. A failure leaves the fields as they are.
    auto applyRecord = [this](const RecordState &state) {
        m_state.set(state);
        // The editor is filled again from each record of the week on show
        // (a new week's, or the stored one after a save).
        if (state.isData() && (!m_hasRecordState || state.value() != m_record)) {
            m_hasRecordState = true;
            loadFrom(state.value());
        } else if (state.isLoading() && !state.hasValue()) {
            m_hasRecordState = false;
        }
    };
    const auto &record = weeklyContentNotifierProvider(m_classId);
    m_recordSubscription.emplace(
        c->listen(record, [applyRecord](const RecordState *, const RecordState &next) { applyRecord(next); }));
    // The listener handles later changes; this applies the state held now.
    applyRecord(c->read(record));

    using ChildrenState = AsyncValue<QList<Child>>;
    auto applyChildren = [this](const ChildrenState &state) {
        // A state without a value keeps the last list, so the card and picker don't lose their
        // children over a failed reload.
        if (const QList<Child> *held = state.valueOrNull())
            m_children = *held;
        m_pickerState.set(state);
        refreshChild();
        refreshPicker();
    };
    const auto &children = classChildrenProvider(m_classId);
    m_childrenSubscription.emplace(
        c->listen(children, [applyChildren](const ChildrenState *, const ChildrenState &next) { applyChildren(next); }));
    applyChildren(c->read(children));
}

// Replaces everything in the editor, including text typed but not added. Without a record all
// fields become empty, which is how a new week starts.
void WeeklyContentViewModel::loadFrom(const std::optional<WeeklyContent> &record) {
    m_record = record;
    m_theme = record ? record->theme.value_or(QString()) : QString();
    m_themeDescription = record ? record->themeDescription.value_or(QString()) : QString();
    m_notes = record ? record->notes.value_or(QString()) : QString();
    m_songs = record ? record->songs : QStringList();
    m_books = record ? record->books : QStringList();
    m_activities = record ? record->activities : QStringList();
    m_goals = record ? record->learningGoals : QStringList();
    m_chosen = record ? record->childOfTheWeekId : std::nullopt;
    for (const char *list : {"songs", "books", "activities", "goals"}) {
        // Used without a null check: each name in this loop must be one that pendingNamed() knows.
        pendingNamed(QString::fromLatin1(list))->clear();
        emit pendingChanged(QString::fromLatin1(list));
    }
    // Raised before the signals, so that their handlers already see the new revision.
    ++m_revision;
    emit fieldsChanged();
    emit listsChanged();
    emit editorChanged();
    refreshChild();
    refreshPicker();
}

void WeeklyContentViewModel::changeWeek(int weeks) {
    ProviderContainer *c = container();
    if (!c || m_classId.isEmpty())
        return;
    // Moves by whole weeks, so the weekday stays the same. The notifier gets the date itself and
    // finds its Monday on its own.
    m_selected = weekly::steppedWeeks(m_selected, weeks);
    emit weekChanged();
    c->notifier(weeklyContentNotifierProvider(m_classId)).loadWeek(m_selected.date());
}

// The pointer leads to the member itself, so callers edit the list in place. The goals go by
// "goals" here, and an unknown name gives null.
QStringList *WeeklyContentViewModel::listNamed(const QString &list) {
    if (list == QLatin1String("songs"))
        return &m_songs;
    if (list == QLatin1String("books"))
        return &m_books;
    if (list == QLatin1String("activities"))
        return &m_activities;
    if (list == QLatin1String("goals"))
        return &m_goals;
    return nullptr;
}

// Must know the same names as listNamed(), since add() needs both the list and its input.
QString *WeeklyContentViewModel::pendingNamed(const QString &list) {
    if (list == QLatin1String("songs"))
        return &m_songInput;
    if (list == QLatin1String("books"))
        return &m_bookInput;
    if (list == QLatin1String("activities"))
        return &m_activityInput;
    if (list == QLatin1String("goals"))
        return &m_goalInput;
    return nullptr;
}

// Emits nothing; pendingChanged is sent only when the view model clears an input itself.
void WeeklyContentViewModel::setPending(const QString &list, const QString &text) {
    if (QString *input = pendingNamed(list))
        *input = text;
}

QString WeeklyContentViewModel::pending(const QString &list) const {
    if (list == QLatin1String("songs"))
        return m_songInput;
    if (list == QLatin1String("books"))
        return m_bookInput;
    if (list == QLatin1String("activities"))
        return m_activityInput;
    if (list == QLatin1String("goals"))
        return m_goalInput;
    return {};
}

// Moves the input into its list and answers whether anything was added. Blank input, say two
// spaces, gives false and stays as typed, without a signal.
bool WeeklyContentViewModel::add(const QString &list) {
    QStringList *target = listNamed(list);
    QString *input = pendingNamed(list);
    if (!target || !input)
        return false;
    const std::optional<QStringList> next = weekly::addedTo(*target, *input);
    if (!next)
        return false;
    *target = *next;
    input->clear();
    emit listsChanged();
    emit pendingChanged(list);
    return true;
}

void WeeklyContentViewModel::remove(const QString &list, int index) {
    if (QStringList *target = listNamed(list)) {
        *target = weekly::removedAt(*target, index);
        emit listsChanged();
    }
}

void WeeklyContentViewModel::childPicked(const QString &childId) {
    // An empty id is no choice; only clearChild() removes one.
    if (childId.isEmpty())
        return;
    m_chosen = childId;
    refreshChild();
    refreshPicker();
}

void WeeklyContentViewModel::clearChild() {
    m_chosen.reset();
    refreshChild();
    refreshPicker();
}

// The chosen child shows once the class's children have loaded and hold it;
// otherwise the card shows its prompt (the choice itself is kept).
void WeeklyContentViewModel::refreshChild() {
    // Works on a local copy and sets m_child even when nothing matched, so a child shown before
    // doesn't linger.
    std::optional<Child> shown;
    if (m_chosen)
        for (const Child &c : m_children)
            if (c.id == *m_chosen)
                shown = c;
    m_child = shown;
    emit childChanged();
}

void WeeklyContentViewModel::setPickerSearch(const QString &text) {
    if (text == m_pickerSearch)
        return;
    m_pickerSearch = text;
    refreshPicker();
}

void WeeklyContentViewModel::refreshPicker() {
    // Rebuilds all rows, since the search filters them and the choice sets a mark on one.
    m_picker.setRecords(weeklyPickRows(m_children, m_pickerSearch, m_chosen.value_or(QString())));
    emit pickerChanged();
}

// Speaks only when a search finds nothing; a class without children and no search text gets no
// message.
QString WeeklyContentViewModel::pickerEmptyText() const {
    // The same words in both languages.
    return m_picker.rowCount() == 0 && !m_pickerSearch.isEmpty() ? QStringLiteral("No results") : QString();
}

void WeeklyContentViewModel::save() {
    // A save already running blocks a second one, so a double tap writes once.
    if (!container() || m_classId.isEmpty() || m_saving.isOn())
        return;
    // What is typed but not added goes in, as if added.
    for (const char *list : {"songs", "books", "activities", "goals"})
        add(QString::fromLatin1(list));
    // Whatever the save ends with (the backend's refusal, a row that does not
    // build, no school), the button is enabled again and the error shown.
    runAction(m_saving, [this] { return submit(); }, [this] { emit message(weekly::savedText()); });
}

// Copies what it needs before the first wait, then works from the copies. Edits made while the
// user loads are therefore not part of this save.
QCoro::Task<void> WeeklyContentViewModel::submit() {
    ProviderContainer *c = container();
    const QString classId = m_classId;
    const weekly::Draft draft{m_theme, m_themeDescription, m_notes, m_songs, m_books, m_activities, m_goals, m_chosen};
    const std::optional<WeeklyContent> record = m_record;
    // Becomes null if the view model is destroyed during the wait, when `this` may no longer be
    // touched.
    QPointer<WeeklyContentViewModel> self(this);
    auto userTask = c->future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    if (!self)
        co_return; // the planner was closed meanwhile: nothing is written
    // Looked up by the copied class id, as m_classId may have changed during the wait.
    WeeklyContentNotifier &notifier = c->notifier(weeklyContentNotifierProvider(classId));
    const std::optional<WeeklyContent> content =
        weekly::contentToSave(draft, classId, notifier.weekOnShow(), record, user);
    if (!content)
        throw std::runtime_error(weekly::cannotSaveText().toStdString());
    auto write = notifier.save(*content);
    // A refused write throws here and reaches save()'s action, so the "Saved!" message follows
    // only a write that succeeded.
    co_await write;
}

} // namespace kestrin

#include "moc_weekly_content_view_model.cpp"
