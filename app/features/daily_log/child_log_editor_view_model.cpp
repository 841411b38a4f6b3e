/*
 * Holds the form of one child's daily care log while a sheet edits it, and saves it. open() takes
 * an opening from the day's screen, and begin() turns its log into m_form, with m_openedForm as
 * the copy to compare against. The setters change m_form first, then signal or refresh the row
 * models through syncRows. A save works on copies and ends by asking for the sheet to close or
 * step to another child. m_openingGeneration counts the openings, so that an answer started for an
 * earlier one is dropped.
 */
#include "child_log_editor_view_model.h"

#include "class_daily_log_providers.h"
#include "daily_log_view_model.h"
#include "data/repositories/daily_log_repository.h"
#include "features/auth/auth_providers.h"
#include "features/classes/class_providers.h"
#include "features/school/school_modules.h"
#include "providers/theme_mode_provider.h"
#include "support/clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <algorithm>

namespace kestrin {

namespace carelog {

namespace {
// A count of 0 or more fills %n and picks the plural form; the default of -1 means the text has no
// count.
QString editorText(const char *text, int n = -1) {
    return QCoreApplication::translate("ChildLogEditor", text, nullptr, n);
}
} // namespace

// Two allergies and three conditions give, in the source text, "Medical Alert: 2 allergies, 3
// conditions". A kind without entries is left out, and without either the title is empty.
QString medicalAlertTitle(const Child &child) {
    QStringList parts;
    if (!child.allergies.isEmpty())
        parts << editorText(QT_TRANSLATE_N_NOOP("ChildLogEditor", "%n allergies"), int(child.allergies.size()));
    if (!child.conditions.isEmpty())
        parts << editorText(QT_TRANSLATE_N_NOOP("ChildLogEditor", "%n conditions"), int(child.conditions.size()));
    if (parts.isEmpty())
        return {};
    return editorText(QT_TRANSLATE_NOOP("ChildLogEditor", "Medical Alert: %1")).arg(parts.join(QStringLiteral(", ")));
}

QString severityBadge(AllergenSeverity severity) {
    // There is no default label, so a compiler can warn when an enumerator has no case. The return
    // below covers a value outside the enum.
    switch (severity) {
    case AllergenSeverity::Mild: return QStringLiteral("Mild");
    case AllergenSeverity::Moderate: return QStringLiteral("Moderate");
    case AllergenSeverity::Severe: return QStringLiteral("Severe");
    case AllergenSeverity::Anaphylactic: return QStringLiteral("ANAPHYLACTIC");
    }
    return {};
}

// The keys are positions counted per kind: two allergies and one condition give allergy0, allergy1
// and condition0, distinct within the one list.
QList<MedicalLine> medicalLines(const Child &child) {
    QList<MedicalLine> lines;
    int i = 0;
    for (const ChildAllergy &a : child.allergies)
        lines << MedicalLine{QStringLiteral("allergy%1").arg(i++), severityBadge(a.severity), a.allergen};
    i = 0;
    for (const ChildCondition &c : child.conditions) {
        QString text = c.conditionName;
        if (c.medication && !c.medication->isEmpty())
            text += QStringLiteral(" (%1)").arg(*c.medication);
        lines << MedicalLine{QStringLiteral("condition%1").arg(i++), QString(), text};
    }
    return lines;
}

EditorSections editorSections(const std::optional<ClassLogConfig> &config) {
    // No configuration, whether still loading or failed, leaves the member defaults of
    // EditorSections in force.
    if (!config)
        return EditorSections{};
    // Filled by position, so this order has to follow the order of the fields in EditorSections.
    return EditorSections{config->trackMood,  config->trackMeals, config->trackMilk,     config->trackSleep,
                          config->trackNappy, config->trackPotty, config->trackSunscreen};
}

QString saveErrorMessage(const QString &error) {
    return editorText(QT_TRANSLATE_NOOP("ChildLogEditor", "Error saving: %1")).arg(error);
}

} // namespace carelog

using namespace carelog;

// Each model gets its roles and the function that yields a row's key. For sleep, nappy and milk
// that key is also what the setters and remove methods take back to find the row. Times are split
// into hour and minute, and enums go out as numbers.
ChildLogEditorViewModel::ChildLogEditorViewModel(QObject *parent)
    : ViewModel(parent),
      m_medical({{"lineKey", &MedicalLine::key}, {"badge", &MedicalLine::badge}, {"text", &MedicalLine::text}},
                &MedicalLine::key),
      m_sleepRows({{"rowKey", &SleepSession::key},
                   {"startHour", [](const SleepSession &s) { return QVariant(s.start.hour); }},
                   {"startMinute", [](const SleepSession &s) { return QVariant(s.start.minute); }},
                   {"endHour", [](const SleepSession &s) { return QVariant(s.end.hour); }},
                   {"endMinute", [](const SleepSession &s) { return QVariant(s.end.minute); }},
                   {"notes", &SleepSession::notes}},
                  &SleepSession::key),
      m_nappyRows({{"rowKey", &NappySession::key},
                   {"hour", [](const NappySession &s) { return QVariant(s.time.hour); }},
                   {"minute", [](const NappySession &s) { return QVariant(s.time.minute); }},
                   {"nappyType", [](const NappySession &s) { return QVariant(int(s.type)); }},
                   {"typeText", [](const NappySession &s) {
                        // Made from a label in the language shown, which is why refreshTexts sets
                        // these rows again.
                        return QVariant(nappyTypeEmoji(s.type) + QLatin1Char(' ') + nappyTypeLabel(s.type));
                    }},
                   {"notes", &NappySession::notes}},
                  &NappySession::key),
      m_milkRows({{"rowKey", &MilkSession::key},
                  {"hour", [](const MilkSession &s) { return QVariant(s.time.hour); }},
                  {"minute", [](const MilkSession &s) { return QVariant(s.time.minute); }},
                  {"amountText", [](const MilkSession &s) { return QVariant(milkAmountText(s.amountMl)); }},
                  {"source", [](const MilkSession &s) { return QVariant(int(s.source)); }},
                  {"notes", &MilkSession::notes}},
                 &MilkSession::key),
      m_nappyTypes({{"type", &NappyTypeChoice::type},
                    {"emoji", &NappyTypeChoice::emoji},
                    {"label", &NappyTypeChoice::label}},
                   [](const NappyTypeChoice &c) { return QString::number(c.type); }) {
    // Qt sends LanguageChange to the application object. A filter installed there sees the events
    // of other objects too, so eventFilter also tests whom the event is for.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    // Also the first fill of the nappy type choices, which are otherwise set only on a change of
    // language.
    refreshTexts();
}

// Only listens: the event goes on to the base class, whose answer decides whether it is filtered.
bool ChildLogEditorViewModel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        refreshTexts();
    return ViewModel::eventFilter(watched, event);
}

void ChildLogEditorViewModel::refreshTexts() {
    QList<NappyTypeChoice> types;
    for (NappyType t : carelog::nappyTypes())
        types << NappyTypeChoice{int(t), nappyTypeEmoji(t), nappyTypeLabel(t)};
    m_nappyTypes.setRecords(types);
    // The sessions themselves are unchanged; only the text derived from their type is new.
    m_nappyRows.setRecords(m_form.nappy);
    emit textsChanged();
    emit dayChanged(); // the notice names the day in the language shown
}

void ChildLogEditorViewModel::attached() {
    follow(schoolModulesProvider, [this](const AsyncValue<SchoolModules> &state) {
        const SchoolModules *held = state.valueOrNull();
        // A value held beside an error does not count, so a failed read turns the module off even
        // when an older answer is still there.
        const bool on = held && !state.hasError() && held->supplyRequests;
        if (on != m_supplyModule) {
            m_supplyModule = on;
            emit sectionsChanged();
        }
    });
    // Does nothing while no child is open. When the sheet was opened before the view model had a
    // container, this is where its sections get bound.
    bindSections();
}

void ChildLogEditorViewModel::open(DailyLogViewModel *screen, const QString &childId) {
    if (!screen)
        return;
    // Drops the link to the screen of the last opening. Without this, opening again from the same
    // screen would pass on each dayChanged twice.
    QObject::disconnect(m_screenDay);
    // The screen looks at the clock at midnight: what today is may have changed.
    m_screenDay = connect(screen, &DailyLogViewModel::dayChanged, this, &ChildLogEditorViewModel::dayChanged);
    // When the screen has no opening for the child, the sheet keeps what it held.
    if (const std::optional<dailylog::EditorOpening> opening = screen->editorOpening(childId))
        begin(*opening);
}

// Guards the add methods, which stamp a new entry with the present time. Without an opening there
// is no other day to protect, so the answer is true.
bool ChildLogEditorViewModel::dayIsToday() const {
    if (!m_opening)
        return true;
    // The provider's clock goes first, so that a replaced clock governs this as well as now(); the
    // system's date serves only without a container.
    const QDate today = container() ? container()->read(clockProvider)->today() : QDate::currentDate();
    return m_opening->date == today;
}

namespace {
QLocale editorLocale(const LocaleChoice &choice) {
    // A choice is matched by its start, so "af" and "af_ZA" both give Afrikaans. Without a choice
    // the system's language decides, and whatever is not Afrikaans becomes English.
    const bool afrikaans = choice ? choice->startsWith(QLatin1String("af"))
                                  : QLocale::system().language() == QLocale::Afrikaans;
    return afrikaans ? QLocale(QLocale::Afrikaans, QLocale::SouthAfrica) : QLocale(QLocale::English, QLocale::SouthAfrica);
}
} // namespace

QString ChildLogEditorViewModel::dayNotice() const {
    if (!m_opening)
        return {};
    const QDate today = container() ? container()->read(clockProvider)->today() : QDate::currentDate();
    const LocaleChoice choice = container() ? container()->read(localeProvider) : LocaleChoice();
    return dailylog::editorDayNotice(m_opening->date, today, editorLocale(choice));
}

void ChildLogEditorViewModel::begin(const dailylog::EditorOpening &opening) {
    // A save of an earlier opening goes on to its end, but no longer speaks
    // for this one: its log, its messages and its closing are not this one's.
    ++m_openingGeneration;
    if (m_saving) {
        m_saving = false;
        emit savingChanged();
    }
    m_opening = opening;
    m_log = opening.log;
    // Each row built from the log takes its key from nextKey, as rows added by hand do, so both
    // kinds are found in the same way.
    m_form = formFromLog(opening.log, [this] { return nextKey(); });
    // Copied from the finished form and not built again from the log, since a second build would
    // call nextKey anew for its rows. Equality with m_form then means that nothing has been
    // edited.
    m_openedForm = m_form;
    m_medical.setRecords(carelog::medicalLines(opening.child));
    syncRows();
    emit openingChanged();
    emit textsChanged();
    emit formChanged();
    emit dayChanged();
    // This child's class may differ from the last one's, so the switches are bound anew.
    bindSections();
    // The opening came without a log, yet one may be stored; with a log in hand there is nothing
    // to look up.
    if (!opening.log)
        readStoredLog();
}

namespace {
// The arguments are taken by value, so the coroutine's frame keeps the repository and the id alive
// through the read even if the sheet goes.
QCoro::Task<std::optional<DailyLog>> storedLogOf(std::shared_ptr<DailyLogRepository> repo, QString childId, QDate date) {
    auto read = repo->readStoredLog(childId, date);
    co_return co_await read;
}
} // namespace

void ChildLogEditorViewModel::readStoredLog() {
    ProviderContainer *c = container();
    if (!c || !m_opening)
        return;
    // Noted before the read starts and compared when it answers, since another child may be opened
    // in between.
    const quint64 generation = m_openingGeneration;
    QPointer<ChildLogEditorViewModel> self(this);
    whenDone<std::optional<DailyLog>>(
        storedLogOf(c->read(dailyLogRepositoryProvider), m_opening->child.id, m_opening->date),
        [self, generation](const std::optional<DailyLog> &stored) {
            // self is tested first because the rest dereferences it. The answer is also dropped
            // when nothing is stored, another opening has begun, a save is under way or a log is
            // already held. The comparison of the two forms keeps a late answer from overwriting
            // what the user has entered meanwhile.
            if (!self || !stored || generation != self->m_openingGeneration || self->m_saving || self->m_log ||
                self->m_form != self->m_openedForm)
                return;
            // The log, the opening and both forms move together, so the sheet stands as if begin()
            // had been given this log. Left behind, m_openedForm would make the untouched form
            // look edited.
            self->m_log = stored;
            self->m_opening->log = stored;
            self->m_form = formFromLog(stored, [s = self.data()] { return s->nextKey(); });
            self->m_openedForm = self->m_form;
            self->syncRows();
            emit self->formChanged();
            // The list learns of it too, when it is the list of its class and day.
            if (ProviderContainer *owner = self->container())
                owner->notifier(classDailyLogNotifierProvider).putSaved(*stored);
        },
        // Not read (offline, a slow backend): the save reads it again.
        [](std::exception_ptr) {});
}

void ChildLogEditorViewModel::bindSections() {
    ProviderContainer *c = container();
    if (!c || !m_opening)
        return;
    const auto &provider = classLogConfigProvider(m_opening->classId);
    auto apply = [this](const AsyncValue<ClassLogConfig> &state) {
        // A failed read counts as no configuration even when an older value is held.
        const ClassLogConfig *held = state.hasError() ? nullptr : state.valueOrNull();
        const EditorSections next = editorSections(held ? std::optional<ClassLogConfig>(*held) : std::nullopt);
        if (next == m_sections)
            return;
        m_sections = next;
        emit sectionsChanged();
    };
    // The old subscription ends before the new one starts, so the switches of the class shown
    // before can no longer reach this sheet.
    m_configSubscription.reset();
    m_configSubscription.emplace(c->listen(
        provider, [apply](const AsyncValue<ClassLogConfig> *, const AsyncValue<ClassLogConfig> &next) { apply(next); }));
    // Applies the present state directly, so the sections need not wait for the next change.
    apply(c->read(provider));
}

QTime ChildLogEditorViewModel::now() const {
    return container() ? container()->read(clockProvider)->now().time() : QTime::currentTime();
}

QString ChildLogEditorViewModel::ageText() const {
    if (!m_opening)
        return {};
    return m_opening->child.ageDisplay(container() ? container()->read(clockProvider)->today() : QDate::currentDate());
}

QString ChildLogEditorViewModel::positionText() const {
    return m_opening ? QStringLiteral("%1 / %2").arg(m_opening->position).arg(m_opening->total) : QString();
}

bool ChildLogEditorViewModel::hasMedical() const {
    return m_opening && (!m_opening->child.allergies.isEmpty() || !m_opening->child.conditions.isEmpty());
}

// Same order as moodEmojis(), so that one index names the same mood in both lists; a change here
// has to be made there too.
QStringList ChildLogEditorViewModel::moodLabels() const {
    QStringList out;
    for (ArrivalMood m : {ArrivalMood::happy, ArrivalMood::tired, ArrivalMood::upset, ArrivalMood::unwell})
        out << dailylog::localizedArrivalMood(m);
    return out;
}

QStringList ChildLogEditorViewModel::moodEmojis() const {
    QStringList out;
    for (ArrivalMood m : {ArrivalMood::happy, ArrivalMood::tired, ArrivalMood::upset, ArrivalMood::unwell})
        out << dailylog::moodEmoji(m);
    return out;
}

// Takes a reference to the field to change. Equal text returns without a signal, which keeps a
// text field bound to it from setting off a round of its own echo.
void ChildLogEditorViewModel::setText(QString &field, const QString &text) {
    if (field == text)
        return;
    field = text;
    emit formChanged();
}

void ChildLogEditorViewModel::setPresent(bool present) {
    if (m_form.isPresent == present)
        return;
    m_form.isPresent = present;
    emit formChanged();
}

void ChildLogEditorViewModel::setSunscreenApplied(bool on) {
    if (m_form.sunscreenApplied == on)
        return;
    m_form.sunscreenApplied = on;
    emit formChanged();
}

namespace {
// Picking the held choice again clears it: with 2 held, 2 leaves none and 1 leaves 1. A value
// outside 0 to count - 1 changes nothing, and the test comes before the cast, so count has to be
// the enum's number of choices.
template<class E>
void toggle(std::optional<E> &field, int value, int count) {
    if (value < 0 || value >= count)
        return;
    const E picked = E(value);
    if (field == picked)
        field.reset();
    else
        field = picked;
}
} // namespace

void ChildLogEditorViewModel::pickMood(int mood) {
    toggle(m_form.mood, mood, 4);
    emit formChanged();
}

void ChildLogEditorViewModel::pickDayMood(int mood) {
    toggle(m_form.dayMood, mood, 4);
    emit formChanged();
}

void ChildLogEditorViewModel::pickMeal(int meal, int status) {
    // The order gives the meal number its meaning: 0 is breakfast, 1 the morning snack, 2 lunch
    // and 3 the afternoon snack. The number is checked before it is used as an index.
    std::optional<MealStatus> *fields[] = {&m_form.breakfast, &m_form.morningSnack, &m_form.lunch,
                                           &m_form.afternoonSnack};
    if (meal < 0 || meal > 3)
        return;
    toggle(*fields[meal], status, 3);
    emit formChanged();
}

void ChildLogEditorViewModel::changeCounter(int counter, int delta) {
    // Counter 0 is pees, 1 poos and 2 accidents. The sum is held at zero from below: a count of 1
    // changed by -3 becomes 0.
    qint64 *fields[] = {&m_form.pottyPees, &m_form.pottyPoos, &m_form.pottyAccidents};
    if (counter < 0 || counter > 2)
        return;
    *fields[counter] = std::max<qint64>(0, *fields[counter] + delta);
    emit formChanged();
}

// The lists in m_form are what gets saved and the row models only mirror them, so each change to a
// list has to end here. It does not emit formChanged.
void ChildLogEditorViewModel::syncRows() {
    m_sleepRows.setRecords(m_form.sleep);
    m_nappyRows.setRecords(m_form.nappy);
    m_milkRows.setRecords(m_form.milk);
}

void ChildLogEditorViewModel::addSleep() {
    if (!dayIsToday())
        return; // now is another day's time
    m_form.sleep << newSleepSession(now(), nextKey());
    syncRows();
}

void ChildLogEditorViewModel::addNappy() {
    if (!dayIsToday())
        return; // now is another day's time
    m_form.nappy << newNappySession(now(), nextKey());
    syncRows();
}

void ChildLogEditorViewModel::addMilk() {
    if (!dayIsToday())
        return; // now is another day's time
    m_form.milk << newMilkSession(now(), nextKey());
    syncRows();
}

namespace {
// An unknown key removes nothing, so a repeated remove of the same row does no harm.
template<class Session>
void removeKey(QList<Session> &rows, const QString &key) {
    rows.removeIf([&](const Session &s) { return s.key == key; });
}
} // namespace

void ChildLogEditorViewModel::removeSleep(const QString &key) {
    removeKey(m_form.sleep, key);
    syncRows();
}

void ChildLogEditorViewModel::removeNappy(const QString &key) {
    removeKey(m_form.nappy, key);
    syncRows();
}

void ChildLogEditorViewModel::removeMilk(const QString &key) {
    removeKey(m_form.milk, key);
    syncRows();
}

// Changes the row with this key and refreshes the models. It stops at the first match, as a key
// stands for one row, and an unknown key changes nothing. The change runs before this returns,
// which is why the setters' lambdas may capture their arguments by reference.
template<class Session, class Change>
void ChildLogEditorViewModel::changeRow(QList<Session> &rows, const QString &key, Change change) {
    for (Session &s : rows) {
        if (s.key != key)
            continue;
        change(s);
        syncRows();
        return;
    }
}

namespace {
// Accepts 0:00 to 23:59. A time outside that, such as 24:00, leaves the row as it was.
bool validClock(int hour, int minute) { return hour >= 0 && hour < 24 && minute >= 0 && minute < 60; }
} // namespace

void ChildLogEditorViewModel::setSleepStart(const QString &key, int hour, int minute) {
    if (validClock(hour, minute))
        changeRow(m_form.sleep, key, [&](SleepSession &s) { s.start = {hour, minute}; });
}

void ChildLogEditorViewModel::setSleepEnd(const QString &key, int hour, int minute) {
    if (validClock(hour, minute))
        changeRow(m_form.sleep, key, [&](SleepSession &s) { s.end = {hour, minute}; });
}

void ChildLogEditorViewModel::setSleepNotes(const QString &key, const QString &notes) {
    changeRow(m_form.sleep, key, [&](SleepSession &s) { s.notes = notes; });
}

void ChildLogEditorViewModel::setNappyTime(const QString &key, int hour, int minute) {
    if (validClock(hour, minute))
        changeRow(m_form.nappy, key, [&](NappySession &s) { s.time = {hour, minute}; });
}

// The number is the enumerator's own value, as the "type" role of m_nappyTypes gives it out. The
// range test stands before the cast.
void ChildLogEditorViewModel::setNappyType(const QString &key, int type) {
    if (type >= 0 && type < int(carelog::nappyTypes().size()))
        changeRow(m_form.nappy, key, [&](NappySession &s) { s.type = NappyType(type); });
}

void ChildLogEditorViewModel::setNappyNotes(const QString &key, const QString &notes) {
    changeRow(m_form.nappy, key, [&](NappySession &s) { s.notes = notes; });
}

void ChildLogEditorViewModel::setMilkTime(const QString &key, int hour, int minute) {
    if (validClock(hour, minute))
        changeRow(m_form.milk, key, [&](MilkSession &s) { s.time = {hour, minute}; });
}

void ChildLogEditorViewModel::setMilkAmount(const QString &key, const QString &text) {
    // The row keeps the parsed amount, not the text, and shows it through milkAmountText, so the
    // text may come back in another form than it was typed.
    changeRow(m_form.milk, key, [&](MilkSession &s) { s.amountMl = parseMilkAmount(text); });
}

void ChildLogEditorViewModel::setMilkSource(const QString &key, int source) {
    if (source >= 0 && source < int(carelog::milkSources().size()))
        changeRow(m_form.milk, key, [&](MilkSession &s) { s.source = MilkSource(source); });
}

void ChildLogEditorViewModel::setMilkNotes(const QString &key, const QString &notes) {
    changeRow(m_form.milk, key, [&](MilkSession &s) { s.notes = notes; });
}

namespace {

// The save of one sheet, to its end even when the sheet goes meanwhile: none
// when the signed-in user has no school role (nothing is written then).
QCoro::Task<std::optional<SavedChildLog>> saveForUser(ProviderContainer *c, ChildLogSave save) {
    // From here on only the container is used, not the view model, so it is the container that has
    // to outlive the save.
    auto userTask = c->future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    if (!user || user->roles.isEmpty())
        co_return std::nullopt;
    // The school is that of the user's first role at the time of the save. The test above makes
    // sure that there is one.
    save.schoolId = user->roles.front().schoolId;
    std::shared_ptr<DailyLogRepository> repo = c->read(dailyLogRepositoryProvider);
    auto write = saveChildLog(repo, save);
    // When this throws, the lines below are skipped and the list of logs stays as it was.
    SavedChildLog saved = co_await write;
    // The list holds the log as saved, with the entries it has now, before
    // anything steps on or opens again; then the log is written once more
    // and the list takes that answer when it arrives.
    ClassDailyLogNotifier &notifier = c->notifier(classDailyLogNotifierProvider);
    notifier.putSaved(saved.log);
    fireAndForget(notifier.upsertLogColumns(saved.log, saved.columns));
    co_return saved;
}

// Runs the save and turns its outcome into a bool and an error text. A full save gives true. A
// save whose entries failed still hands its log to settle, along with the error, and gives false.
// A thrown std::exception gives an error without a log, and a user without a role gives neither,
// but also false.
QCoro::Task<bool> saveAndSettle(QPointer<ChildLogEditorViewModel> self, ProviderContainer *c, ChildLogSave save,
                                std::function<void(const std::optional<SavedChildLog> &, const QString &)> settle) {
    std::optional<SavedChildLog> saved;
    QString error;
    try {
        auto task = saveForUser(c, save);
        saved = co_await task;
        if (saved && saved->entryFailure)
            error = userErrorText(saved->entryFailure);
    } catch (const std::exception &) {
        error = userErrorText(std::current_exception());
    }
    // Tested after the wait, because settle dereferences the view model without a test of its own.
    if (self)
        settle(saved, error);
    co_return error.isEmpty() && saved.has_value();
}

} // namespace

// Copies the form and what it belongs to, then starts the save. Edits made while it is under way
// stay in m_form and do not reach this write.
QCoro::Task<bool> ChildLogEditorViewModel::saveNow() {
    ChildLogSave save;
    if (m_opening) {
        save.childId = m_opening->child.id;
        save.classId = m_opening->classId;
        save.date = m_opening->date;
    }
    save.log = m_log;
    save.form = m_form;
    // The form as it was opened goes along, so that the save has both states to compare.
    save.opened = m_openedForm;
    // Set before the save starts: a QCoro task runs at once up to its first real wait, so settle
    // could otherwise clear the flag before it was set.
    m_saving = true;
    emit savingChanged();
    QPointer<ChildLogEditorViewModel> self(this);
    const quint64 generation = m_openingGeneration;
    auto settle = [self, generation](const std::optional<SavedChildLog> &saved, const QString &error) {
        // begin() has already cleared m_saving for the newer opening. Going on here would put
        // another child's log in m_log and could end the mark of a newer save.
        if (self->m_openingGeneration != generation)
            return;
        // The next save replaces what this one wrote.
        if (saved)
            self->m_log = saved->log;
        if (!error.isEmpty())
            emit self->message(saveErrorMessage(error));
        self->m_saving = false;
        emit self->savingChanged();
    };
    return saveAndSettle(self, container(), std::move(save), std::move(settle));
}

// Saves and then closes for step 0, or goes to the previous child for a negative step and the next
// for a positive one. While a save is under way, further calls are ignored, so two writes of one
// opening do not overlap.
void ChildLogEditorViewModel::save(int step) {
    if (m_saving || !m_opening || !container())
        return;
    QString target;
    if (step < 0)
        target = m_opening->previousChildId;
    else if (step > 0)
        target = m_opening->nextChildId;
    // At the end of the row of children a step has nowhere to go, and it is refused before
    // anything is written.
    if (step != 0 && target.isEmpty())
        return;
    // Kept for the answer: if another child has been opened by then, closing or stepping would act
    // on the wrong sheet.
    const quint64 generation = m_openingGeneration;
    run(
        saveNow(),
        [this, target, generation](bool ok) {
            if (!ok || generation != m_openingGeneration)
                return;
            // An empty target can only mean step 0 here, since a step without a child has returned
            // above. After a failed save neither signal goes out, so the sheet stays open with its
            // form.
            if (target.isEmpty())
                emit closeRequested();
            else
                emit stepRequested(target);
        },
        [](std::exception_ptr) {});
}

} // namespace kestrin

#include "moc_child_log_editor_view_model.cpp"
