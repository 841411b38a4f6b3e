#include "dashboard_view_model.h"

#include "dashboard_providers.h"
#include "features/announcements/announcement_providers.h"
#include "features/auth/auth_providers.h"
#include "l10n/app_localizations.h"
#include "providers/theme_mode_provider.h"
#include "support/clock.h"
#include "support/clock_tick.h"
#include "support/emoji_font.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

namespace kestrin {

using namespace dashboard;

QList<NoticeRow> noticeRows(const QList<Announcement> &announcements, const QString &language) {
    QList<NoticeRow> rows;
    for (const Announcement &a : announcements) {
        if (rows.size() >= kRecentNotices)
            break;
        rows << NoticeRow{a.id, a.title, noticeTime(a.createdAt, language), a.isUrgent};
    }
    return rows;
}

namespace {
// The figure a provider holds; none while it has none (loading, or failed
// with nothing kept).
std::optional<int> knownFigure(const AsyncValue<int> &state) {
    if (const int *held = state.valueOrNull())
        return *held;
    return std::nullopt;
}
} // namespace

DashboardViewModel::DashboardViewModel(QObject *parent) : ViewModel(parent) {
    // Texts made here follow a change of language as the screen's own do.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool DashboardViewModel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        rebuildTexts();
    return ViewModel::eventFilter(watched, event);
}

QString DashboardViewModel::language() const {
    ProviderContainer *c = container();
    const LocaleChoice choice = c ? c->read(localeProvider) : LocaleChoice();
    return resolveLocale(choice, QLocale::system().uiLanguages());
}

QString DashboardViewModel::childrenPill() const {
    return QCoreApplication::translate("DashboardScreen", "%n children", nullptr, m_attendance.total);
}

void DashboardViewModel::attached() {
    follow(authNotifierProvider, [this](const AsyncValue<MaybeUser> &state) {
        const MaybeUser *held = state.valueOrNull();
        const AppUser *user = held && *held ? &**held : nullptr;
        const bool hadUser = m_hasUser;
        m_hasUser = user != nullptr;
        m_fullName = user ? user->fullName : QString();
        const UserSchoolRole *first = user ? user->primaryRole() : nullptr;
        const QString school = first ? first->schoolName : QString();
        const bool schoolRenamed = school != m_schoolName;
        m_schoolName = school;
        m_role = user ? user->role() : std::nullopt;
        if (hadUser != m_hasUser)
            emit userChanged();
        applyRoles();
        rebuildHeader();
        // The header's date and greeting may be as they were; the school's name is news of its own.
        if (schoolRenamed)
            emit headerChanged();
    });
    follow(schoolModulesProvider, [this](const AsyncValue<SchoolModules> &state) {
        const SchoolModules *held = state.valueOrNull();
        m_modules = held ? *held : SchoolModules::defaults();
        applyRoles();
    });
    onChange(localeProvider, [this](const LocaleChoice &) { rebuildTexts(); });
    // The date, the greeting and its emoji move on with the app's clock; the
    // figures follow the day by themselves (they watch todayProvider).
    onChange(minuteTickProvider, [this](const QDateTime &) { rebuildHeader(); });

    follow(dashboardAttendanceProvider, [this](const AsyncValue<AttendanceSummary> &state) {
        if (const AttendanceSummary *held = state.valueOrNull())
            m_summary = *held;
        const AttendanceFigures next = attendanceFigures(m_summary);
        m_attendanceState.set(state);
        if (next != m_attendance) {
            m_attendance = next;
            emit attendanceChanged();
        }
    });
    follow(dashboardIncidentCountProvider, [this](const AsyncValue<int> &state) {
        m_incidents = knownFigure(state);
        rebuildCards();
    });
    follow(dashboardChildrenCountProvider, [this](const AsyncValue<int> &state) {
        m_children = knownFigure(state);
        rebuildCards();
    });
    follow(announcementsNotifierProvider, [this](const AsyncValue<QList<Announcement>> &state) {
        if (const QList<Announcement> *held = state.valueOrNull())
            m_announcements = *held;
        else
            m_announcements.clear();
        m_notices.setRecords(noticeRows(m_announcements, language()));
        m_noticesState.set(state);
    });
}

// Who sees what: the administrative roles, billing with its module, the
// messages card with its module. The unread count and the billing summary are
// watched only while their card can show them.
void DashboardViewModel::applyRoles() {
    const bool administrative = isAdministrative(m_role);
    const bool showBilling = administrative && m_modules.billing;
    const bool messagesOn = m_modules.messages;
    const bool changed =
        administrative != m_administrative || showBilling != m_showBilling || messagesOn != m_messagesOn;
    const bool actionsChanged = administrative != m_administrative || m_actions.isEmpty();
    m_administrative = administrative;
    m_showBilling = showBilling;
    m_messagesOn = messagesOn;
    if (actionsChanged) {
        m_actions = dashboard::quickActions(m_administrative);
        m_quickActions.setRecords(m_actions);
    }
    if (changed)
        emit rolesChanged();
    bindOptional();
    rebuildCards();
}

void DashboardViewModel::bindOptional() {
    ProviderContainer *c = container();
    if (!c)
        return;
    if (m_messagesOn && !m_unreadSubscription) {
        auto apply = [this](const AsyncValue<int> &state) {
            m_unread = knownFigure(state);
            rebuildCards();
        };
        m_unreadSubscription.emplace(
            c->listen(dashboardUnreadProvider, [apply](const AsyncValue<int> *, const AsyncValue<int> &next) { apply(next); }));
        m_unread = knownFigure(c->read(dashboardUnreadProvider));
    } else if (!m_messagesOn && m_unreadSubscription) {
        m_unreadSubscription.reset();
        m_unread = 0;
    }
    using Summary = AsyncValue<billing::BillingSummary>;
    if (m_showBilling && !m_billingSubscription) {
        auto apply = [this](const Summary &state) {
            const billing::BillingSummary *held = state.valueOrNull();
            m_billing = held && !state.hasError() ? std::optional(*held) : std::nullopt;
            rebuildCards();
        };
        m_billingSubscription.emplace(
            c->listen(dashboardBillingSummaryProvider, [apply](const Summary *, const Summary &next) { apply(next); }));
        const Summary now = c->read(dashboardBillingSummaryProvider);
        const billing::BillingSummary *held = now.valueOrNull();
        m_billing = held && !now.hasError() ? std::optional(*held) : std::nullopt;
    } else if (!m_showBilling && m_billingSubscription) {
        m_billingSubscription.reset();
        m_billing.reset();
    }
}

void DashboardViewModel::rebuildCards() {
    const QList<StatCard> cards = dashboard::statCards(StatInputs{m_showBilling, m_messagesOn, m_unread, m_incidents, m_children,
                                                       m_showBilling ? m_billing : std::nullopt});
    if (cards != m_cards) {
        m_cards = cards;
        m_statCards.setRecords(m_cards);
    }
    const std::optional<OverdueAlert> overdue = m_showBilling ? overdueAlert(m_billing) : std::nullopt;
    if (overdue != m_overdue) {
        m_overdue = overdue;
        emit overdueChanged();
    }
}

void DashboardViewModel::rebuildHeader() {
    ProviderContainer *c = container();
    const QDateTime now = c ? c->read(clockProvider)->now() : QDateTime::currentDateTime();
    const int hour = now.time().hour();
    const QString dateText = headerDate(now.date(), language());
    // The emoji of the hour follows the greeting where it can be drawn.
    QString greeting = dashboard::greeting(hour);
    if (emojiFontInstalled())
        greeting += QLatin1Char(' ') + greetingEmoji(hour);
    const QString firstName = firstNameOf(m_fullName);
    if (dateText == m_dateText && greeting == m_greeting && firstName == m_firstName)
        return;
    m_dateText = dateText;
    m_greeting = greeting;
    m_firstName = firstName;
    emit headerChanged();
}

void DashboardViewModel::shown() {
    rebuildHeader();
    ProviderContainer *c = container();
    // The first showing has just read everything.
    if (!c || !std::exchange(m_shownBefore, true))
        return;
    // Shown again: what others changed meanwhile is read again (the figures
    // and notices held stay on show until the new ones arrive), the money
    // cards with them (a payment recorded elsewhere).
    for (const ProviderBase *provider : refreshOrder(m_showBilling))
        c->invalidate(*provider);
    // The header's school name comes with the account: it is read again too
    // (a school renamed elsewhere).
    if (m_hasUser)
        c->notifier(authNotifierProvider).readAgain();
}

void DashboardViewModel::rebuildTexts() {
    if (!container())
        return;
    rebuildHeader();
    m_actions = dashboard::quickActions(m_administrative);
    m_quickActions.setRecords(m_actions);
    m_cards.clear();
    m_overdue.reset();
    rebuildCards();
    m_notices.setRecords(noticeRows(m_announcements, language()));
    emit attendanceChanged();
}

void DashboardViewModel::refresh() {
    ProviderContainer *c = container();
    if (!c)
        return;
    for (const ProviderBase *provider : refreshOrder(m_showBilling))
        c->invalidate(*provider);
}

} // namespace kestrin

#include "moc_dashboard_view_model.cpp"
