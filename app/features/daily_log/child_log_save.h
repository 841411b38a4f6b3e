#pragma once

// What the child log editor holds and how it is written: the form made from a
// child's log of the day, and the save that writes it through the care-log
// repository (the log first, then the naps, nappy changes and milk feeds,
// each kind replacing the entries of that kind the log had).

#include "child_log_sessions.h"
#include "data/models/daily_log.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrin {

class DailyLogRepository;

namespace carelog {

// The editor's values. Nappy counts have no control; they travel as loaded.
struct EditorForm {
    bool isPresent = true;
    std::optional<ArrivalMood> mood;
    std::optional<ArrivalMood> dayMood;
    QString moodNotes;
    QString dayMoodNotes;
    std::optional<MealStatus> breakfast;
    std::optional<MealStatus> morningSnack;
    std::optional<MealStatus> lunch;
    std::optional<MealStatus> afternoonSnack;
    qint64 nappyPees = 0;
    qint64 nappyPoos = 0;
    qint64 pottyPees = 0;
    qint64 pottyPoos = 0;
    qint64 pottyAccidents = 0;
    QString pottyNotes;
    QString accidentsNotes;
    bool sunscreenApplied = false;
    QString teacherNote;
    QList<SleepSession> sleep;
    QList<NappySession> nappy;
    QList<MilkSession> milk;
    bool operator==(const EditorForm &) const = default;
};

// The form of a child's log (a child without a log: present, nothing else).
// `nextKey` names each row made (the rows' keys must be unique in the editor).
EditorForm formFromLog(const std::optional<DailyLog> &log, const std::function<QString()> &nextKey);

// A notes field as it is written: trimmed, and none when blank.
std::optional<QString> trimmedNote(const QString &text);
// A milk feed's notes as written: none when blank, else the text as typed.
std::optional<QString> milkNote(const QString &text);

// The log a present save writes: `base` with the form's values (a value the
// form has none of keeps the stored one).
DailyLog presentLogFrom(const DailyLog &base, const EditorForm &form);

// The columns of the log a present save writes: the present flag, and each
// value the teacher changed since the editor opened (`opened`: the form as it
// opened). A value cleared in the form keeps the stored one, so it is not
// written either. Values nobody touched are left to what the backend holds:
// a colleague's newer entries there are kept.
QStringList changedColumns(const EditorForm &opened, const EditorForm &form);

struct ChildLogSave {
    QString childId;
    QString classId;
    QString schoolId;
    QDate date;
    std::optional<DailyLog> log; // the log the editor replaces (none: the child has none yet)
    EditorForm form;             // a snapshot: rows edited meanwhile do not reach this save
    EditorForm opened;           // the form as the editor opened it
};

struct SavedChildLog {
    // The log as saved, holding the entries it has now: those inserted by
    // this save, for a present save (an absent save keeps the earlier ones).
    DailyLog log;
    // The first entry that could not be written (the others were); none when
    // every entry was written.
    std::exception_ptr entryFailure;
    // The columns the save wrote (a second write of the log sends these only).
    QStringList columns;
};

// Writes the form. A present save of a child the editor opened without a
// log reads the child's stored log first: a log written meanwhile (on another
// device, or missing from a list the cache answered) is changed, never
// replaced by a new one; without an answer from the backend the log is made
// as for a child without one. A failure of the log's own write is thrown (what was
// written before stays); a failed delete of an earlier entry is passed over;
// a failed insert is logged with its kind's line, the other rows are still
// written, and it is answered as `entryFailure`.
QCoro::Task<SavedChildLog> saveChildLog(std::shared_ptr<DailyLogRepository> repo, ChildLogSave save);

} // namespace carelog
} // namespace kestrin
