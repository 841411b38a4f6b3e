#include "daily_log_view_model.h"

#include "class_daily_log_providers.h"
#include "features/auth/auth_providers.h"
#include "features/classes/class_providers.h"
#include "providers/theme_mode_provider.h"
#include "support/clock.h"
#include "support/kept_result.h"
#include "support/name_order.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace kestrin {

using namespace dailylog;

DailyLogTile dailyLogTile(const Child &child, const std::optional<DailyLog> &log, const QDate &today) {
    const TileStatus status = tileStatus(log);
    DailyLogTile t;
    t.childId = child.id;
    t.name = child.fullName();
    t.initials = child.initials();
    t.photoUrl = child.photoUrl.value_or(QString());
    t.subtitle = tileSubtitle(child, log, today);
    t.statusLabel = tileStatusLabel(status);
    t.statusIcon = tileStatusIcon(status);
    // Without a colour of its own the tile takes the theme's muted text colour.
    const QColor colour = tileStatusColour(status);
    t.statusColour = colour.isValid() ? colour : QColor(Qt::transparent);
    t.absent = status == TileStatus::Absent;
    t.complete = status == TileStatus::Complete;
    t.allergyAlert = child.hasAllergyAlert();
    t.hasLog = log.has_value();
    return t;
}

namespace {
QLocale localeOf(const LocaleChoice &choice) {
    const bool afrikaans = choice ? choice->startsWith(QLatin1String("af"))
                                  : QLocale::system().language() == QLocale::Afrikaans;
    return afrikaans ? QLocale(QLocale::Afrikaans, QLocale::SouthAfrica) : QLocale(QLocale::English, QLocale::SouthAfrica);
}
} // namespace

DailyLogViewModel::DailyLogViewModel(QObject *parent) : ViewModel(parent), m_selected(QDateTime::currentDateTime()) {
    m_frame.setSingleShot(true);
    m_frame.setTimerType(Qt::PreciseTimer);
    m_frame.setInterval(16);
    connect(&m_frame, &QTimer::timeout, this, &DailyLogViewModel::flushRefresh);
    // A run of "All present" that ends, done or stopped, shows its last marks at once.
    connect(this, &DailyLogViewModel::markingAllChanged, this, [this] {
        if (!m_markingAll.isOn())
            flushRefresh();
    });
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    m_today = m_selected.date();
    m_dayCheck.setSingleShot(true);
    connect(&m_dayCheck, &QTimer::timeout, this, [this] {
        checkDay();
        armDayCheck();
    });
}

QDateTime DailyLogViewModel::now() const {
    if (m_now)
        return m_now();
    if (ProviderContainer *c = container())
        return c->read(clockProvider)->now();
    return QDateTime::currentDateTime();
}

void DailyLogViewModel::setDayCheckInterval(int ms) {
    m_dayCheckMaxMs = std::max(1, ms);
    armDayCheck();
}

// The next look at the clock: at the coming midnight by the clock (plus a
// little), and at least every m_dayCheckMaxMs, so that a clock set on or a
// machine woken from sleep is noticed too.
void DailyLogViewModel::armDayCheck() {
    const QDateTime current = now();
    const QDateTime midnight(current.date().addDays(1), QTime(0, 0));
    const qint64 untilMidnight = std::max<qint64>(0, current.msecsTo(midnight)) + 50;
    m_dayCheck.start(int(std::min<qint64>(untilMidnight, m_dayCheckMaxMs)));
}

bool DailyLogViewModel::checkDay() {
    const QDate today = now().date();
    if (!m_today.isValid())
        m_today = today;
    if (today == m_today)
        return false;
    const QDate was = m_today;
    m_today = today;
    if (m_selected.toLocalTime().date() == was) {
        // The screen said "Today": it goes on showing today, the new day.
        m_pendingEditor.clear();
        m_selected = now();
        emit dayChanged();
        refreshLogs();
        load();
    } else {
        // Another day stays shown; what is today (the header, the next-day
        // step, the ages of the tiles) is read again.
        emit dayChanged();
        refreshTiles();
    }
    return true;
}

bool DailyLogViewModel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance()) {
        emit dayChanged();
        refreshTiles();
    }
    return ViewModel::eventFilter(watched, event);
}

void DailyLogViewModel::setClassId(const QString &id) {
    if (id == m_classId)
        return;
    m_classId = id;
    emit classIdChanged();
    if (container()) {
        bindChildren();
        load();
    }
}

void DailyLogViewModel::setDay(const QVariant &day) {
    m_dayArgument = day;
    const QDateTime given = day.toDateTime();
    if (given.isValid()) {
        m_selected = given;
        emit dayChanged();
        if (container())
            refreshLogs();
    }
}

void DailyLogViewModel::setChildId(const QVariant &childId) {
    if (childId == m_childIdArgument)
        return;
    m_childIdArgument = childId;
    emit childIdChanged();
    autoOpen();
}

std::optional<EditorOpening> DailyLogViewModel::editorOpening(const QString &childId) const {
    return dailylog::editorOpening(m_children, m_logs.value_or(QList<DailyLog>{}), childId, m_classId,
                                   m_selected.toLocalTime().date());
}

// Once while the screen is open: today's list is shown and a child id was
// given; the editor opens after the current frame, if the list is still today's.
void DailyLogViewModel::autoOpen() {
    const QString given = m_childIdArgument.toString();
    if (m_autoOpened || given.isEmpty() || !m_logs || !isToday() || m_children.isEmpty())
        return;
    const std::optional<QString> target = autoOpenTarget(m_children, given);
    if (!target)
        return;
    m_autoOpened = true;
    QTimer::singleShot(0, this, [this, id = *target] {
        if (m_logs && isToday())
            emit editorRequested(id);
    });
}

bool DailyLogViewModel::isToday() const { return isSameDay(m_selected, now()); }
bool DailyLogViewModel::nextEnabled() const { return dailylog::nextDayEnabled(m_selected, now()); }

QString DailyLogViewModel::dateText() const {
    const LocaleChoice choice = container() ? container()->read(localeProvider) : LocaleChoice();
    return headerDate(m_selected, now(), localeOf(choice));
}

QString DailyLogViewModel::dateSubline() const {
    const LocaleChoice choice = container() ? container()->read(localeProvider) : LocaleChoice();
    return headerSubline(m_selected, now(), localeOf(choice));
}

int DailyLogViewModel::closedDay() const {
    return int(closedDayOf(m_selected.toLocalTime().date(), m_modules, m_holidays));
}

QString DailyLogViewModel::closedDayGlyph() const { return kestrin::closedDayGlyph(ClosedDay(closedDay())); }

void DailyLogViewModel::attached() {
    if (!m_dayArgument.toDateTime().isValid())
        m_selected = now();
    m_today = now().date();
    armDayCheck();
    follow(schoolModulesProvider, [this](const AsyncValue<SchoolModules> &state) {
        const SchoolModules *held = state.valueOrNull();
        m_modules = held ? *held : SchoolModules::defaults();
        emit dayChanged();
    });
    follow(schoolHolidaysProvider, [this](const AsyncValue<QSet<QString>> &state) {
        const QSet<QString> *held = state.valueOrNull();
        m_holidays = held ? *held : QSet<QString>();
        emit dayChanged();
    });
    onChange(localeProvider, [this](const LocaleChoice &) {
        emit dayChanged();
        refreshTiles();
    });
    follow(classDailyLogNotifierProvider, [this](const AsyncValue<QList<DailyLog>> &state) { showLogs(state); });
    bindChildren();
    // After the first frame.
    QTimer::singleShot(0, this, [this] { load(); });
}

void DailyLogViewModel::bindChildren() {
    ProviderContainer *c = container();
    if (!c || m_classId.isEmpty())
        return;
    auto apply = [this](const AsyncValue<QList<Child>> &state) {
        m_childrenLoading = state.isLoading() && !state.hasValue();
        m_childrenError = state.hasError() ? state.errorText() : QString();
        if (const QList<Child> *held = state.valueOrNull()) {
            // The same children again (the state alone changed, or the log
            // opened again before they changed) are not sorted again.
            static thread_local KeptResult<QList<Child>, QString, QList<Child>> sorted;
            m_children = sorted.get(*held, nameOrderLanguage(), [&] { return sortedChildren(*held); });
        }
        if (state.hasError())
            m_childrenLoading = false;
        emit childrenChanged();
        refreshTiles();
        autoOpen();
    };
    const auto &provider = classChildrenProvider(m_classId);
    m_childrenSubscription.reset();
    m_childrenSubscription.emplace(
        c->listen(provider, [apply](const AsyncValue<QList<Child>> *, const AsyncValue<QList<Child>> &next) { apply(next); }));
    apply(c->read(provider));
}

void DailyLogViewModel::load() {
    ProviderContainer *c = container();
    if (!c || m_classId.isEmpty())
        return;
    fireAndForget(c->notifier(classDailyLogNotifierProvider).load(m_classId, m_selected.toLocalTime().date()));
}

void DailyLogViewModel::changeDate(int delta) {
    m_pendingEditor.clear();
    m_selected = stepDay(m_selected, delta);
    emit dayChanged();
    refreshLogs();
    load();
}

void DailyLogViewModel::refreshLogs() {
    ProviderContainer *c = container();
    if (!c)
        return;
    showLogs(c->read(classDailyLogNotifierProvider));
}

// The state handed over by the notifier's listener (or read when the shown
// day changes); the notifier itself only tells which class and day it answers.
void DailyLogViewModel::showLogs(const AsyncValue<QList<DailyLog>> &state) {
    ProviderContainer *c = container();
    if (!c)
        return;
    const ClassDailyLogNotifier &n = c->notifier(classDailyLogNotifierProvider);
    const ClassDay shown{m_classId, m_selected.toLocalTime().date()};
    // A list shown already that changed in place (a child marked present, a
    // log saved): its tiles and counters follow at the next frame, so that
    // forty marks in a row do not redraw the screen forty times.
    const bool inPlace = m_logs && m_logsError.isEmpty() && m_logsOf == shown.toString() && state.isData() &&
        n.loaded() == shown && m_logsFromCache == state.isFromCache();
    // Only the answer to the load of the shown class and day.
    if (state.isData() && n.loaded() == shown) {
        m_logs = state.value();
        m_logsOf = shown.toString();
        m_logsFromCache = state.isFromCache();
    } else {
        m_logs.reset();
        m_logsOf.clear();
        m_logsFromCache = false;
    }
    const bool ours = n.classId() == shown.classId && n.date() == shown.date;
    m_logsError = state.hasError() && !state.isLoading() && ours ? state.errorText() : QString();
    m_counts = m_logs ? dayCounts(*m_logs) : DayCounts{};
    if (inPlace) {
        scheduleRefresh();
    } else {
        m_refreshPending = false;
        m_frame.stop();
        emit logsChanged();
        refreshTiles();
    }
    if (!m_pendingEditor.isEmpty() && (m_logs || !m_logsError.isEmpty())) {
        const QString waiting = std::exchange(m_pendingEditor, QString());
        if (isToday())
            emit editorRequested(waiting);
    }
    autoOpen();
}

void DailyLogViewModel::scheduleRefresh() {
    m_refreshPending = true;
    if (!m_frame.isActive())
        m_frame.start();
}

void DailyLogViewModel::flushRefresh() {
    if (!m_refreshPending)
        return;
    m_refreshPending = false;
    m_frame.stop();
    emit logsChanged();
    refreshTiles();
}

void DailyLogViewModel::refreshTiles() {
    // The tiles show with the day's logs (the list waits for them): made
    // without them they would be made again as soon as they come.
    if (!m_logs)
        return;
    const QDate today = now().date();
    // Each child's first log, found once.
    QHash<QString, qsizetype> firstLog;
    for (qsizetype i = 0; i < m_logs->size(); ++i)
        if (!firstLog.contains(m_logs->at(i).childId))
            firstLog.insert(m_logs->at(i).childId, i);
    QList<DailyLogTile> rows;
    rows.reserve(m_children.size());
    for (const Child &child : m_children) {
        const auto found = firstLog.constFind(child.id);
        rows << dailyLogTile(child, found == firstLog.cend() ? std::nullopt : std::optional<DailyLog>(m_logs->at(*found)),
                             today);
    }
    // Rows whose tile did not change are left alone; a changed one is told
    // as a change of its own row.
    m_tiles.setRecords(rows);
}

void DailyLogViewModel::openChild(const QString &childId) {
    // A tap just after midnight belongs to the day the screen now shows.
    checkDay();
    if (isToday()) {
        // While the list reloads (after a save, on Prev or Next) the child's
        // log is not known: opening now would take it for a child without one.
        if (!m_logs && m_logsError.isEmpty()) {
            m_pendingEditor = childId;
            return;
        }
        m_pendingEditor.clear();
        emit editorRequested(childId);
        return;
    }
    if (!m_logs)
        return;
    const std::optional<DailyLog> log = logFor(*m_logs, childId);
    if (!log)
        return;
    for (const Child &child : m_children) {
        if (child.id != childId)
            continue;
        const LocaleChoice choice = container() ? container()->read(localeProvider) : LocaleChoice();
        m_sheetName = child.fullName();
        m_sheetInitials = child.initials();
        m_sheetPhotoUrl = child.photoUrl.value_or(QString());
        m_sheetDate = dayTitle(m_selected.toLocalTime().date(), localeOf(choice));
        m_sheetRows.setRecords(viewOnlyRows(*log));
        emit sheetChanged();
        emit viewOnlyRequested();
        return;
    }
}

namespace {
// Every mark of the run names the class and day it started on: a step to
// another day meanwhile does not move the rest of the run there.
QCoro::Task<std::optional<int>> markEach(ProviderContainer *c, QStringList children, ClassDay day) {
    auto userTask = c->future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    if (!user || !user->schoolId())
        co_return std::nullopt;
    const QString school = *user->schoolId();
    auto marks = c->notifier(classDailyLogNotifierProvider).markPresentInTurn(children, school, day);
    const int marked = co_await marks;
    co_return marked;
}
} // namespace

QCoro::Task<std::optional<int>> DailyLogViewModel::markAllPresentNow() {
    QStringList ids;
    for (const Child &child : m_children)
        ids << child.id;
    return markEach(container(), ids, ClassDay{m_classId, m_selected.toLocalTime().date()});
}

void DailyLogViewModel::markAllPresent() {
    if (!container())
        return;
    // Only today is marked. A tap on a screen that still showed the day
    // before as today writes nothing: the screen moves to the new day first.
    if (checkDay() || !isToday())
        return;
    // One run at a time; a failing mark ends the run (the children after it
    // are not marked) and is shown.
    runAction(
        m_markingAll, [this] { return markAllPresentNow(); },
        [this](const std::optional<int> &marked) {
            flushRefresh(); // the last marks' tiles before the message
            if (marked)
                emit message(markedPresentMessage(*marked));
        });
}

} // namespace kestrin

#include "moc_daily_log_view_model.cpp"
