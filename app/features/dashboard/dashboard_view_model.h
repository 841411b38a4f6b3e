/*
 * Keeps the home page's data as plain members and offers it to QML through cheap getters grouped
 * by change signal, so one emit refreshes a whole set of bindings. Lists reach QML as models whose
 * pointers stay constant while their rows change. For the cards and the actions there is also a
 * record list beside the model, read from C++ through cards() and actions(), and the two have to
 * be kept in step. Optional members tell "not known" or "not there" apart from a real zero. Code
 * that changes a member has to emit the signal named in its property's NOTIFY, or the page goes on
 * showing the old value.
 */
#pragma once

// The home dashboard's view model: the greeting header, today's attendance,
// the three stat cards, the overdue banner, the quick actions by role and the
// newest notices, all read from providers; a pull invalidates them in order.

#include "dashboard_decisions.h"
#include "data/models/announcement.h"
#include "features/school/school_modules.h"
#include "viewmodel/view_model.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

namespace kestrin {

// One of the newest notices as its tile shows it.
struct NoticeRow {
    // Offered to QML as the role noticeId and also named as the last argument when m_notices is
    // built.
    QString id;
    QString title;
    QString time; // "d MMM, HH:mm"
    bool urgent = false;
    // Compares member by member, the formatted time included, so the same notice with its time
    // written differently counts as a changed row.
    bool operator==(const NoticeRow &) const = default;
};
// The first kRecentNotices announcements, in the order given.
QList<NoticeRow> noticeRows(const QList<Announcement> &announcements, const QString &language);

class DashboardViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY headerChanged)
    Q_PROPERTY(QString schoolName READ schoolName NOTIFY headerChanged)
    Q_PROPERTY(QString greeting READ greeting NOTIFY headerChanged)
    Q_PROPERTY(QString firstName READ firstName NOTIFY headerChanged)
    Q_PROPERTY(bool administrative READ administrative NOTIFY rolesChanged)
    Q_PROPERTY(bool showBilling READ showBilling NOTIFY rolesChanged)
    Q_PROPERTY(bool messagesOn READ messagesOn NOTIFY rolesChanged)
    Q_PROPERTY(QAbstractItemModel *statCards READ statCards CONSTANT)
    Q_PROPERTY(bool overdueVisible READ overdueVisible NOTIFY overdueChanged)
    Q_PROPERTY(QString overdueTitle READ overdueTitle NOTIFY overdueChanged)
    Q_PROPERTY(QString overdueDetail READ overdueDetail NOTIFY overdueChanged)
    Q_PROPERTY(QAbstractItemModel *quickActions READ quickActions CONSTANT)
    Q_PROPERTY(kestrin::AsyncState *noticesState READ noticesState CONSTANT)
    Q_PROPERTY(QAbstractItemModel *notices READ notices CONSTANT)
    Q_PROPERTY(kestrin::AsyncState *attendanceState READ attendanceState CONSTANT)
    Q_PROPERTY(int attendanceTotal READ attendanceTotal NOTIFY attendanceChanged)
    Q_PROPERTY(int presentCount READ presentCount NOTIFY attendanceChanged)
    Q_PROPERTY(int absentCount READ absentCount NOTIFY attendanceChanged)
    Q_PROPERTY(int notLoggedCount READ notLoggedCount NOTIFY attendanceChanged)
    Q_PROPERTY(int presentPercent READ presentPercent NOTIFY attendanceChanged)
    Q_PROPERTY(int absentPercent READ absentPercent NOTIFY attendanceChanged)
    Q_PROPERTY(int notLoggedPercent READ notLoggedPercent NOTIFY attendanceChanged)
    Q_PROPERTY(double presentShare READ presentShare NOTIFY attendanceChanged)
    Q_PROPERTY(double absentShare READ absentShare NOTIFY attendanceChanged)
    Q_PROPERTY(QString childrenPill READ childrenPill NOTIFY attendanceChanged)
    // The colours that tie the ring to its legend (not logged: the theme's outline).
    Q_PROPERTY(QColor presentColor READ presentColor CONSTANT)
    Q_PROPERTY(QColor absentColor READ absentColor CONSTANT)

public:
    // Explicit, so a bare QObject pointer is not silently turned into a view model.
    explicit DashboardViewModel(QObject *parent = nullptr);

    // This getter and the plain ones below return what was last stored and compute nothing, so
    // bindings may read them as often as they like.
    bool hasUser() const { return m_hasUser; }
    QString dateText() const { return m_dateText; }
    QString schoolName() const { return m_schoolName; }
    QString greeting() const { return m_greeting; }
    QString firstName() const { return m_firstName; }
    bool administrative() const { return m_administrative; }
    bool showBilling() const { return m_showBilling; }
    bool messagesOn() const { return m_messagesOn; }
    // Points at a member, so it is valid exactly as long as this view model. The property can be
    // CONSTANT because the model object stays the same and reports row changes through its own
    // signals.
    QAbstractItemModel *statCards() { return &m_statCards; }
    // The banner has no flag of its own: it shows while m_overdue holds a record. Title and detail
    // fall back to an empty string without one, so QML can read them in either case, and the three
    // share overdueChanged.
    bool overdueVisible() const { return m_overdue.has_value(); }
    QString overdueTitle() const { return m_overdue ? m_overdue->title : QString(); }
    QString overdueDetail() const { return m_overdue ? m_overdue->detail : QString(); }
    QAbstractItemModel *quickActions() { return &m_quickActions; }
    AsyncState *noticesState() { return &m_noticesState; }
    QAbstractItemModel *notices() { return &m_notices; }
    AsyncState *attendanceState() { return &m_attendanceState; }
    // The whole record for C++ callers. QML gets the same figures one by one through the getters
    // below, which read this one member and so cannot disagree with it.
    const dashboard::AttendanceFigures &attendance() const { return m_attendance; }
    int attendanceTotal() const { return m_attendance.total; }
    int presentCount() const { return m_attendance.present; }
    int absentCount() const { return m_attendance.absent; }
    int notLoggedCount() const { return m_attendance.notLogged; }
    int presentPercent() const { return m_attendance.presentPercent; }
    int absentPercent() const { return m_attendance.absentPercent; }
    int notLoggedPercent() const { return m_attendance.notLoggedPercent; }
    double presentShare() const { return m_attendance.presentShare; }
    double absentShare() const { return m_attendance.absentShare; }
    // Announced by attendanceChanged, so whatever alters this text has to emit that signal even
    // when the attendance figures themselves stay the same.
    QString childrenPill() const;
    // fromRgba keeps the alpha byte of the 0xAARRGGBB value, whereas building a QColor straight
    // from a QRgb would ignore it and make the colour opaque.
    static QColor presentColor() { return QColor::fromRgba(dashboard::kPresentGreen); }
    static QColor absentColor() { return QColor::fromRgba(dashboard::kAlertRed); }

    // The cards and actions as records (for tests).
    const QList<dashboard::StatCard> &cards() const { return m_cards; }
    // A reference to the member itself: it shows later changes, and a caller that needs the old
    // list has to copy it.
    const QList<dashboard::QuickAction> &actions() const { return m_actions; }

    // The pull: invalidates the counters, the billing summary (billing roles),
    // the notices and the modules, in that order, and returns at once.
    Q_INVOKABLE void refresh();
    // The clock's texts (date, greeting) are taken again: the page is shown anew.
    Q_INVOKABLE void rebuildHeader();
    // The page is shown (again): the clock's texts are taken again and, from
    // the second showing on, the figures and notices are read again.
    Q_INVOKABLE void shown();
    // The width is an argument and not stored state, so a QML binding that passes its own width is
    // evaluated again whenever that width changes, with no signal from here.
    Q_INVOKABLE int columnsFor(double width) const { return dashboard::quickActionColumns(width); }
    Q_INVOKABLE double aspectFor(int columns) const { return dashboard::quickActionAspect(columns); }

signals:
    // Concerns hasUser alone; the user's name in the header goes with headerChanged, so a change
    // of user that alters both needs both signals.
    void userChanged();
    void headerChanged();
    // Covers administrative, showBilling and messagesOn together, so the three members should be
    // settled before it is emitted, or a binding reads a mix of old and new.
    void rolesChanged();
    void overdueChanged();
    // Ten properties hang on this signal, from the counts to the pill text. Replace m_attendance
    // as a whole first and emit once after.
    void attendanceChanged();

protected:
    void attached() override;
    // By Qt's rule, returning true here stops the event from reaching the watched object; events
    // that are merely observed have to return false.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString language() const;
    void applyRoles();
    void rebuildCards();
    void rebuildTexts();
    void bindOptional();

    bool m_hasUser = false;
    // Tells the first showing, whose reads are already under way, from later ones, which read
    // again.
    bool m_shownBefore = false;
    QString m_fullName;
    QString m_schoolName;
    // Empty while no role is known, which is different from holding a role with few rights.
    std::optional<KestrinRole> m_role;
    // Starts from the default set, so the modules can be consulted before the school's own have
    // been read.
    SchoolModules m_modules = SchoolModules::defaults();
    QString m_dateText;
    QString m_greeting;
    QString m_firstName;
    bool m_administrative = false;
    bool m_showBilling = false;
    bool m_messagesOn = false;

    // Starts as a known zero, while the incidents and children below start empty, meaning not
    // known yet. Test has_value() and not the number, since 0 is a valid count.
    std::optional<int> m_unread = 0;
    std::optional<int> m_incidents;
    std::optional<int> m_children;
    std::optional<billing::BillingSummary> m_billing;
    // The two optional subscriptions can each be absent, and each can be dropped by a reset
    // without disturbing the other.
    std::optional<Subscription> m_unreadSubscription;
    std::optional<Subscription> m_billingSubscription;
    // The records behind cards(); m_statCards holds what QML sees, so an update has to reach both.
    QList<dashboard::StatCard> m_cards;
    // The single source for overdueVisible, overdueTitle and overdueDetail.
    std::optional<dashboard::OverdueAlert> m_overdue;
    QList<dashboard::QuickAction> m_actions;
    // Kept as read and not only as rows: noticeRows needs the announcements together with a
    // language, so the tiles can be written anew in another language without a new read.
    QList<Announcement> m_announcements;

    AsyncState m_attendanceState;
    AttendanceSummary m_summary;
    // The figures the getters serve, kept apart from the summary above; until something is stored
    // here, the page reads the default values.
    dashboard::AttendanceFigures m_attendance;
    AsyncState m_noticesState;

    // Each pair ties a role name used by QML delegates to a record member, so renaming a role
    // breaks the delegates without a C++ error. The id goes out as cardId because "id" is reserved
    // in QML. The member named last, outside the role list, is the record's id.
    RecordListModel<dashboard::StatCard> m_statCards{
        {{"cardId", &dashboard::StatCard::id},
         {"iconName", &dashboard::StatCard::icon},
         {"label", &dashboard::StatCard::label},
         {"value", &dashboard::StatCard::value},
         {"badge", &dashboard::StatCard::badge},
         {"accent", &dashboard::StatCard::accent},
         {"target", &dashboard::StatCard::target},
         {"push", &dashboard::StatCard::push}},
        &dashboard::StatCard::id};
    // Built like the card model; the role names here are separate from those of the cards, so one
    // delegate cannot serve both lists unchanged.
    RecordListModel<dashboard::QuickAction> m_quickActions{
        {{"actionId", &dashboard::QuickAction::id},
         {"iconName", &dashboard::QuickAction::icon},
         {"title", &dashboard::QuickAction::title},
         {"subtitle", &dashboard::QuickAction::subtitle},
         {"from", &dashboard::QuickAction::from},
         {"to", &dashboard::QuickAction::to},
         {"target", &dashboard::QuickAction::target},
         {"push", &dashboard::QuickAction::push}},
        &dashboard::QuickAction::id};
    // Has no role for the notice's body: a tile knows title, time and urgency, and uses noticeId
    // to refer to the rest.
    RecordListModel<NoticeRow> m_notices{{{"noticeId", &NoticeRow::id},
                                          {"title", &NoticeRow::title},
                                          {"time", &NoticeRow::time},
                                          {"urgent", &NoticeRow::urgent}},
                                         &NoticeRow::id};
};

} // namespace kestrin
