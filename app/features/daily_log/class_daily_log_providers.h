#pragma once

#include "data/models/daily_log.h"
#include "state/provider.h"

#include <QDate>
#include <QList>

#include <optional>

namespace kestrin {

// A class and one of its days: what a list of care logs belongs to.
struct ClassDay {
    QString classId;
    QDate date;

    bool operator==(const ClassDay &) const = default;
    bool operator<(const ClassDay &o) const {
        return classId != o.classId ? classId < o.classId : date < o.date;
    }
    QString toString() const { return classId + QLatin1Char('@') + date.toString(Qt::ISODate); }
};

// A list of logs with `log` in the place of the first log of the same child,
// or after the others when the child has none.
QList<DailyLog> replaceOrAppend(QList<DailyLog> logs, const DailyLog &log);

// The logs of the class and day that the daily log screen last loaded. Its
// first build gives an empty list; a rebuild (after an invalidation) reads the
// class and day of the last load again, unless the signed-in user changed:
// then it forgets them and gives an empty list.
class ClassDailyLogNotifier : public AsyncNotifier<QList<DailyLog>> {
public:
    QCoro::Task<QList<DailyLog>> build() override;

    // Reads the class's logs of the day through the repository and makes the
    // answer (or its error) the state. Only the latest request's answer is
    // kept, a load's or a rebuild's: the state is loading from the start of a
    // load until its answer, and an answer overtaken by a later load (or a
    // rebuild) is dropped. Listeners are told of every answer kept, also one
    // equal to the list held, since loaded() changes with it.
    QCoro::Task<void> load(QString classId, QDate date);

    // Marks the child present (arrived now, no mood) on the class and day of
    // the last load and puts the saved log into the list. Fails before
    // writing anything when nothing has been loaded yet; the repository's
    // errors reach the caller and leave the list alone.
    QCoro::Task<DailyLog> markPresent(QString childId, QString schoolId);
    // The same for the given class and day, whatever has been loaded since
    // ("All present" fixes them when its run starts). The saved log enters
    // the list only while the list is that class and day's.
    QCoro::Task<DailyLog> markPresent(QString childId, QString schoolId, ClassDay day);
    // Marks the children present on the given class and day ("All
    // present") in one step of the repository (one upsert of them all, one
    // local commit); the saved logs enter the list (as above) in the order
    // given once all are kept. A refusal marks the children before the
    // refused one and reaches the caller. Answers how many were marked.
    QCoro::Task<int> markPresentInTurn(QStringList childIds, QString schoolId, ClassDay day);
    // Saves a whole log through the repository and puts the saved log into the list.
    QCoro::Task<DailyLog> upsertLog(DailyLog log);
    // The same, writing only the named columns of the log.
    QCoro::Task<DailyLog> upsertLogColumns(DailyLog log, QStringList columns);
    // Puts a log that was just saved into the list at once (in the place of
    // its child's log), when the list is the one of its class and day.
    void putSaved(const DailyLog &saved) { updateInList(saved); }

    const std::optional<QString> &classId() const { return m_classId; }
    const std::optional<QDate> &date() const { return m_date; }
    // The class and day the list held now answers, once that answer is the
    // state; none while the latest load (or rebuild) is still under way, and
    // before the first load.
    const std::optional<ClassDay> &loaded() const { return m_loaded; }

private:
    void forgetUser();
    // The saved log replaces its child's log in the list, or joins it at the
    // end; only while the state is the latest load's list.
    void updateInList(const DailyLog &saved);
    QCoro::Task<QList<DailyLog>> reload(Ref owner, ClassDay day, quint64 request);

    std::optional<QString> m_classId;
    std::optional<QDate> m_date;
    std::optional<ClassDay> m_loaded;
    std::optional<QString> m_userId; // who loaded them (none while the user was still loading)
    quint64 m_request = 0;
};

extern const AsyncNotifierProvider<ClassDailyLogNotifier> classDailyLogNotifierProvider;

// A class's logs of a day, read through the repository; kept until invalidated.
extern const Family<FutureProvider<QList<DailyLog>>, ClassDay> classLogsProvider;

} // namespace kestrin
