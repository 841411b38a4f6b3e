#pragma once

// The daily-log screen of one class and one day: the header (day, counters,
// stepping), the closed-day notice, the child tiles, "All present" and the
// view-only summary of an earlier day's log.

#include "daily_log_decisions.h"
#include "data/models/child.h"
#include "data/models/daily_log.h"
#include "features/school/school_modules.h"
#include "viewmodel/view_model.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QQmlEngine>
#include <QSet>
#include <QTimer>

#include <optional>

namespace kestrin {

// One child's tile.
struct DailyLogTile {
    QString childId;
    QString name;
    QString initials;
    QString photoUrl;
    QString subtitle;
    QString statusLabel;
    QString statusIcon;
    QColor statusColour; // transparent: the muted text colour
    bool absent = false;
    bool complete = false;
    bool allergyAlert = false;
    bool hasLog = false;
    bool operator==(const DailyLogTile &) const = default;
};

DailyLogTile dailyLogTile(const Child &child, const std::optional<DailyLog> &log, const QDate &today);

class DailyLogViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY classIdChanged)
    // The day the screen opens on (none: now).
    Q_PROPERTY(QVariant day READ dayArgument WRITE setDay NOTIFY dayChanged)
    // The child whose editor opens by itself once today's list is shown (none: no child).
    Q_PROPERTY(QVariant childId READ childIdArgument WRITE setChildId NOTIFY childIdChanged)
    Q_PROPERTY(QDateTime selectedDate READ selectedDate NOTIFY dayChanged)
    Q_PROPERTY(bool isToday READ isToday NOTIFY dayChanged)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY dayChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY dayChanged)
    Q_PROPERTY(QString dateSubline READ dateSubline NOTIFY dayChanged)
    // 0: a school day, 1: "School Closed", 2: "Weekend".
    Q_PROPERTY(int closedDay READ closedDay NOTIFY dayChanged)
    Q_PROPERTY(QString closedDayGlyph READ closedDayGlyph NOTIFY dayChanged)
    Q_PROPERTY(bool childrenLoading READ childrenLoading NOTIFY childrenChanged)
    Q_PROPERTY(QString childrenError READ childrenError NOTIFY childrenChanged)
    Q_PROPERTY(int total READ total NOTIFY childrenChanged)
    Q_PROPERTY(bool logsReady READ logsReady NOTIFY logsChanged)
    Q_PROPERTY(QString logsError READ logsError NOTIFY logsChanged)
    // The logs shown are the copy kept on this machine: the backend has not
    // answered (yet); its rows replace them when they arrive.
    Q_PROPERTY(bool logsFromCache READ logsFromCache NOTIFY logsChanged)
    Q_PROPERTY(int presentCount READ presentCount NOTIFY logsChanged)
    Q_PROPERTY(int absentCount READ absentCount NOTIFY logsChanged)
    Q_PROPERTY(int completeCount READ completeCount NOTIFY logsChanged)
    // "All present" runs (its button is busy meanwhile).
    Q_PROPERTY(bool markingAll READ markingAll NOTIFY markingAllChanged)
    Q_PROPERTY(QAbstractItemModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(QAbstractItemModel *sheetRows READ sheetRows CONSTANT)
    Q_PROPERTY(QString sheetName READ sheetName NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetInitials READ sheetInitials NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetPhotoUrl READ sheetPhotoUrl NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetDate READ sheetDate NOTIFY sheetChanged)
    // The colours that carry meaning: present and complete, absent, in progress.
    Q_PROPERTY(QColor presentColour READ presentColour CONSTANT)
    Q_PROPERTY(QColor absentColour READ absentColour CONSTANT)
    Q_PROPERTY(QColor inProgressColour READ inProgressColour CONSTANT)

public:
    explicit DailyLogViewModel(QObject *parent = nullptr);

    QString classId() const { return m_classId; }
    void setClassId(const QString &id);
    QVariant dayArgument() const { return m_dayArgument; }
    QVariant childIdArgument() const { return m_childIdArgument; }
    void setChildId(const QVariant &childId);
    // What the editor of a child opens with now; none for a child not on the list.
    std::optional<dailylog::EditorOpening> editorOpening(const QString &childId) const;
    void setDay(const QVariant &day);
    QDateTime selectedDate() const { return m_selected; }
    bool isToday() const;
    bool nextEnabled() const;
    QString dateText() const;
    QString dateSubline() const;
    int closedDay() const;
    QString closedDayGlyph() const;
    bool childrenLoading() const { return m_childrenLoading; }
    QString childrenError() const { return m_childrenError; }
    int total() const { return int(m_children.size()); }
    bool logsReady() const { return m_logs.has_value(); }
    QString logsError() const { return m_logsError; }
    bool logsFromCache() const { return m_logs && m_logsFromCache; }
    int presentCount() const { return m_counts.present; }
    int absentCount() const { return m_counts.absent; }
    int completeCount() const { return m_counts.complete; }
    bool markingAll() const { return m_markingAll; }
    // The tiles as they are now (a change waiting for the next frame is put in first).
    QAbstractItemModel *tiles() {
        flushRefresh();
        return &m_tiles;
    }
    QAbstractItemModel *sheetRows() { return &m_sheetRows; }
    QString sheetName() const { return m_sheetName; }
    QString sheetInitials() const { return m_sheetInitials; }
    QString sheetPhotoUrl() const { return m_sheetPhotoUrl; }
    QString sheetDate() const { return m_sheetDate; }
    static QColor presentColour() { return QColor::fromRgba(dailylog::kPresentColour); }
    static QColor absentColour() { return QColor::fromRgba(dailylog::kAbsentColour); }
    static QColor inProgressColour() { return QColor::fromRgba(dailylog::kInProgressColour); }

    // The clock the screen reads "now" from (tests); else the app's clock.
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }
    // The longest wait between two looks at the clock for a new day (the
    // look comes at midnight by the clock, or after this at the latest).
    void setDayCheckInterval(int ms);
    // Looks at the clock now: when a new day has begun since the last look,
    // a screen on the day that was today moves to the new day (and loads
    // it); a screen on another day stays there. True when a day began.
    bool checkDay();
    // How long changes to the shown list are gathered before the tiles and
    // counters are told (one frame unless set).
    void setRefreshInterval(int ms) { m_frame.setInterval(ms); }

    Q_INVOKABLE void previousDay() { changeDate(-1); }
    Q_INVOKABLE void nextDay() {
        if (nextEnabled())
            changeDate(1);
    }
    // A tile was tapped: today the editor (editorRequested); another day the
    // summary of a child who has a log (viewOnlyRequested); else nothing.
    Q_INVOKABLE void openChild(const QString &childId);
    Q_INVOKABLE void markAllPresent();
    // Marks every child of the list present, one after the other; stops at
    // the first failure (no message then). Answers how many were marked, or
    // none when nothing was done.
    QCoro::Task<std::optional<int>> markAllPresentNow();

signals:
    void classIdChanged();
    void childIdChanged();
    void dayChanged();
    void childrenChanged();
    void logsChanged();
    void sheetChanged();
    void markingAllChanged();
    void viewOnlyRequested();
    void editorRequested(const QString &childId);

protected:
    void attached() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDateTime now() const;
    void armDayCheck();
    void changeDate(int delta);
    void load();
    void refreshLogs();
    void showLogs(const AsyncValue<QList<DailyLog>> &state);
    void refreshTiles();
    // A change of the shown list's logs (a child marked or saved): told once
    // per frame, however many arrive within it.
    void scheduleRefresh();
    // Tells what waits for the next frame now.
    void flushRefresh();
    void bindChildren();
    void autoOpen();

    QString m_classId;
    QVariant m_dayArgument;
    QVariant m_childIdArgument;
    bool m_autoOpened = false;
    // A child whose editor was asked for while today's list was reloading:
    // it opens once the list is there, with the log the list then holds.
    QString m_pendingEditor;
    QDateTime m_selected;
    std::function<QDateTime()> m_now;
    SchoolModules m_modules;
    QSet<QString> m_holidays;
    bool m_childrenLoading = true;
    QString m_childrenError;
    QList<Child> m_children;
    std::optional<QList<DailyLog>> m_logs; // the shown class and day's, once answered
    QString m_logsOf;                      // the class and day m_logs answers
    bool m_logsFromCache = false;          // m_logs is the local cache's answer
    QTimer m_frame;
    QTimer m_dayCheck;
    int m_dayCheckMaxMs = 60000;
    QDate m_today; // today's date at the last look at the clock
    bool m_refreshPending = false;
    QString m_logsError;
    dailylog::DayCounts m_counts;
    QString m_sheetName;
    QString m_sheetInitials;
    QString m_sheetPhotoUrl;
    QString m_sheetDate;
    std::optional<Subscription> m_childrenSubscription;
    BusyFlag m_markingAll{this, &DailyLogViewModel::markingAllChanged};
    RecordListModel<DailyLogTile> m_tiles{{{"childId", &DailyLogTile::childId},
                                           {"name", &DailyLogTile::name},
                                           {"initials", &DailyLogTile::initials},
                                           {"photoUrl", &DailyLogTile::photoUrl},
                                           {"subtitle", &DailyLogTile::subtitle},
                                           {"statusLabel", &DailyLogTile::statusLabel},
                                           {"statusIcon", &DailyLogTile::statusIcon},
                                           {"statusColour", &DailyLogTile::statusColour},
                                           {"absent", &DailyLogTile::absent},
                                           {"complete", &DailyLogTile::complete},
                                           {"allergyAlert", &DailyLogTile::allergyAlert},
                                           {"hasLog", &DailyLogTile::hasLog}},
                                          &DailyLogTile::childId};
    RecordListModel<dailylog::ViewRow> m_sheetRows{
        {{"rowKey", &dailylog::ViewRow::key}, {"label", &dailylog::ViewRow::label}, {"value", &dailylog::ViewRow::value}},
        &dailylog::ViewRow::key};
};

} // namespace kestrin
