/*
 * Turns a stored daily log into an editable form and writes the edited form back through the
 * repository. formFromLog fills the form. saveChildLog marks the child absent, or upserts the
 * changed columns and then replaces the sleep, nappy and milk entries one kind after another. The
 * log has to be written first, because its id is what the new entries are attached to. A failure
 * while marking or upserting reaches the caller as an exception, while a failed entry insert is
 * carried in the result, so the other rows are still tried.
 */
#include "child_log_save.h"

#include "core/backend/backend_errors.h"
#include "core/logging.h"

#include <QSet>
#include "data/repositories/daily_log_repository.h"

namespace kestrin::carelog {

// Without a log the form keeps its defaults and nextKey is never called. Otherwise each row takes
// one key, sleep first, then nappies, then milk: with keys row1, row2 and so on, two sleeps and
// one milk feed get row1, row2 and row3. The keys identify rows in the form, not stored entries.
EditorForm formFromLog(const std::optional<DailyLog> &log, const std::function<QString()> &nextKey) {
    EditorForm f;
    if (!log)
        return f;
    f.isPresent = log->isPresent;
    f.mood = log->arrivalMood;
    f.dayMood = log->dayMood;
    // An absent note becomes an empty string here; trimmedNote and milkNote turn blank text back
    // into no note when saving.
    f.moodNotes = log->arrivalMoodNotes.value_or(QString());
    f.dayMoodNotes = log->dayMoodNotes.value_or(QString());
    f.breakfast = log->breakfast;
    f.morningSnack = log->morningSnack;
    f.lunch = log->lunch;
    f.afternoonSnack = log->afternoonSnack;
    f.nappyPees = log->nappyPees;
    f.nappyPoos = log->nappyPoos;
    f.pottyPees = log->pottyPees;
    f.pottyPoos = log->pottyPoos;
    f.pottyAccidents = log->pottyAccidents;
    f.pottyNotes = log->pottyNotes.value_or(QString());
    f.accidentsNotes = log->accidentsNotes.value_or(QString());
    f.sunscreenApplied = log->sunscreenApplied;
    f.teacherNote = log->teacherNote.value_or(QString());
    for (const SleepEntry &e : log->sleepEntries)
        f.sleep << sleepSessionOf(e, nextKey());
    for (const NappyEntry &e : log->nappyEntries)
        f.nappy << nappySessionOf(e, nextKey());
    for (const MilkEntry &e : log->milkEntries)
        f.milk << milkSessionOf(e, nextKey());
    return f;
}

// "  slept badly " gives "slept badly"; text of spaces only gives no note at all.
std::optional<QString> trimmedNote(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// Unlike trimmedNote, this keeps the text exactly as typed: " warm " stays " warm ", and only
// blank text becomes no note.
std::optional<QString> milkNote(const QString &text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// Lays the form's single values over the base log. The sleep, nappy and milk rows are left out,
// since they are stored as entries of their own and replaced after the upsert.
DailyLog presentLogFrom(const DailyLog &base, const EditorForm &form) {
    DailyLogChanges c;
    c.arrivalMood = form.mood;
    c.arrivalMoodNotes = trimmedNote(form.moodNotes);
    c.dayMood = form.dayMood;
    c.dayMoodNotes = trimmedNote(form.dayMoodNotes);
    c.breakfast = form.breakfast;
    c.morningSnack = form.morningSnack;
    c.lunch = form.lunch;
    c.afternoonSnack = form.afternoonSnack;
    c.teacherNote = trimmedNote(form.teacherNote);
    c.nappyPees = form.nappyPees;
    c.nappyPoos = form.nappyPoos;
    c.pottyPees = form.pottyPees;
    c.pottyPoos = form.pottyPoos;
    c.pottyAccidents = form.pottyAccidents;
    c.pottyNotes = trimmedNote(form.pottyNotes);
    c.accidentsNotes = trimmedNote(form.accidentsNotes);
    c.sunscreenApplied = form.sunscreenApplied;
    return base.copyWith(c);
}

// Compares the form as it was opened with the form now and names the columns the upsert is to
// write. A column the user did not touch stays off the list, so a value someone else stored there
// meanwhile is not named for writing.
QStringList changedColumns(const EditorForm &opened, const EditorForm &form) {
    // Attendance is listed on every save, so the list is never empty even when nothing else was
    // edited.
    QStringList out{QStringLiteral("is_present")};
    const auto note = [&](const QString &was, const QString &now, const char *column) {
        // Both sides are compared trimmed: "ok" changed to " ok " adds nothing, and neither does a
        // note that is now blank.
        if (trimmedNote(now) && trimmedNote(now) != trimmedNote(was))
            out << QString::fromLatin1(column);
    };
    const auto value = [&](const auto &was, const auto &now, const char *column) {
        // For optional values: happy changed to tired is listed, a cleared choice is not.
        if (now && now != was)
            out << QString::fromLatin1(column);
    };
    const auto count = [&](const auto &was, const auto &now, const char *column) {
        // Zero and false are real values here, so there is no test for emptiness as in the lambda
        // above: pees going from 2 to 0, or sunscreen switched off, must be listed.
        if (now != was)
            out << QString::fromLatin1(column);
    };
    value(opened.mood, form.mood, "arrival_mood");
    note(opened.moodNotes, form.moodNotes, "arrival_mood_notes");
    value(opened.dayMood, form.dayMood, "day_mood");
    note(opened.dayMoodNotes, form.dayMoodNotes, "day_mood_notes");
    value(opened.breakfast, form.breakfast, "breakfast_status");
    value(opened.morningSnack, form.morningSnack, "morning_snack_status");
    value(opened.lunch, form.lunch, "lunch_status");
    value(opened.afternoonSnack, form.afternoonSnack, "afternoon_snack_status");
    note(opened.teacherNote, form.teacherNote, "teacher_note");
    count(opened.nappyPees, form.nappyPees, "nappy_pees");
    count(opened.nappyPoos, form.nappyPoos, "nappy_poos");
    count(opened.pottyPees, form.pottyPees, "potty_pees");
    count(opened.pottyPoos, form.pottyPoos, "potty_poos");
    count(opened.pottyAccidents, form.pottyAccidents, "potty_accidents");
    note(opened.pottyNotes, form.pottyNotes, "potty_notes");
    note(opened.accidentsNotes, form.accidentsNotes, "accidents_notes");
    count(opened.sunscreenApplied, form.sunscreenApplied, "sunscreen_applied");
    return out;
}

namespace {

// The entries of one kind the log has after a save: those of the saved log
// that the save did not mean to replace (a colleague's, read with the stored
// log), then those the save holds now.
template<class Entry>
QList<Entry> entriesAfter(const QList<Entry> &saved, const QList<Entry> &replaced, const QList<Entry> &now) {
    // Ids to leave out of the saved list. Take saved A, B, C, replaced A, B, where deleting B
    // failed and D was inserted, so now is B, D: the result is C, B, D.
    QSet<QString> gone;
    for (const Entry &e : replaced)
        gone.insert(e.id);
    // An entry whose delete failed is in both lists; dropping its id here keeps it from appearing
    // twice.
    for (const Entry &e : now)
        gone.insert(e.id);
    QList<Entry> out;
    for (const Entry &e : saved)
        if (!gone.contains(e.id))
            out << e;
    out << now;
    return out;
}

void logFailure(const char *line, const std::exception &e) {
    qCDebug(lcDailyLog).noquote() << QString::fromLatin1(line) + QString::fromUtf8(e.what());
}

// Replaces the entries of one kind: deletes the earlier ones (a failed
// delete is passed over; the entry is still there) and inserts one per row
// (a failed insert is logged with `failLine` and remembered in `failure`).
// Answers the entries of that kind the log has now.
template<class Entry, class Session>
QCoro::Task<QList<Entry>> replaceEntries(QList<Entry> earlier, QList<Session> rows,
                                         std::function<QCoro::Task<void>(QString)> remove,
                                         std::function<QCoro::Task<Entry>(Session)> add, const char *failLine,
                                         std::exception_ptr *failure) {
    // The lists and both callbacks are parameters taken by value, so they live in the coroutine's
    // frame and stay valid across each suspension.
    QList<Entry> current;
    for (const Entry &entry : earlier) {
        try {
            auto task = remove(entry.id);
            co_await task;
        } catch (const std::exception &) {
            // Kept in the answer so that the log goes on showing it and a later save can try the
            // delete again.
            current << entry;
        }
    }
    for (const Session &row : rows) {
        try {
            auto task = add(row);
            Entry entry = co_await task;
            // Only sleep entries get this check. It just logs: the entry is added to the answer
            // either way.
            if constexpr (std::is_same_v<Entry, SleepEntry>) {
                if (entry.id.isEmpty())
                    qCDebug(lcDailyLog).noquote() << QStringLiteral("[ChildLogEditor] empty sleep id after save");
            }
            current << entry;
        } catch (const std::exception &e) {
            logFailure(failLine, e);
            // The pointer is shared by the three kinds, so the first failed insert of the whole
            // save is the one reported.
            if (!*failure)
                *failure = std::current_exception();
        }
    }
    co_return current;
}

QCoro::Task<QList<SleepEntry>> saveSleep(std::shared_ptr<DailyLogRepository> repo, ChildLogSave save, QString logId,
                                         std::exception_ptr *failure) {
    std::function<QCoro::Task<void>(QString)> remove = [repo](QString id) { return repo->deleteSleepEntry(id); };
    std::function<QCoro::Task<SleepEntry>(SleepSession)> add = [repo, save, logId](SleepSession s) {
        // Start and end are placed on the date being saved, not on the current day, which matters
        // for an editor left open past midnight.
        return repo->startSleepAtTime(save.childId, logId, trimmedNote(s.notes), sleepEndOn(save.date, s.start, s.end),
                                      entryTimeOn(save.date, s.start));
    };
    // Without an opened log there is nothing to delete, so the rows are only added.
    auto task = replaceEntries<SleepEntry, SleepSession>(save.log ? save.log->sleepEntries : QList<SleepEntry>{},
                                                         save.form.sleep, std::move(remove), std::move(add),
                                                         "[ChildLogEditor] sleep save failed: ", failure);
    co_return co_await task;
}

QCoro::Task<QList<NappyEntry>> saveNappy(std::shared_ptr<DailyLogRepository> repo, ChildLogSave save, QString logId,
                                         std::exception_ptr *failure) {
    std::function<QCoro::Task<void>(QString)> remove = [repo](QString id) { return repo->deleteNappyEntry(id); };
    std::function<QCoro::Task<NappyEntry>(NappySession)> add = [repo, save, logId](NappySession s) {
        return repo->addNappyEntry(save.childId, logId, entryTimeOn(save.date, s.time), s.type, trimmedNote(s.notes));
    };
    auto task = replaceEntries<NappyEntry, NappySession>(save.log ? save.log->nappyEntries : QList<NappyEntry>{},
                                                         save.form.nappy, std::move(remove), std::move(add),
                                                         "[ChildLogEditor] nappy save failed: ", failure);
    co_return co_await task;
}

QCoro::Task<QList<MilkEntry>> saveMilk(std::shared_ptr<DailyLogRepository> repo, ChildLogSave save, QString logId,
                                       std::exception_ptr *failure) {
    std::function<QCoro::Task<void>(QString)> remove = [repo](QString id) { return repo->deleteMilkEntry(id); };
    std::function<QCoro::Task<MilkEntry>(MilkSession)> add = [repo, save, logId](MilkSession s) {
        // Milk notes go through milkNote, so their surrounding spaces are stored, unlike the notes
        // of sleep and nappies.
        return repo->addMilkEntry(s.amountMl, save.childId, logId, entryTimeOn(save.date, s.time), s.source,
                                  milkNote(s.notes));
    };
    auto task = replaceEntries<MilkEntry, MilkSession>(save.log ? save.log->milkEntries : QList<MilkEntry>{},
                                                       save.form.milk, std::move(remove), std::move(add),
                                                       "[ChildLogEditor] milk save failed: ", failure);
    co_return co_await task;
}

} // namespace

// The absent path returns early and touches no entries. The present path needs a base log, taken
// from the first of these that exists: the opened log, the stored one, a newly marked one.
QCoro::Task<SavedChildLog> saveChildLog(std::shared_ptr<DailyLogRepository> repo, ChildLogSave save) {
    SavedChildLog out;
    if (!save.form.isPresent) {
        out.columns = QStringList{QStringLiteral("is_present"), QStringLiteral("absence_reason")};
        auto mark = repo->markAbsent(save.childId, save.classId, save.date, save.schoolId);
        DailyLog marked = co_await mark;
        // Only the attendance changed: the log keeps what it held, entries included.
        if (save.log) {
            DailyLog kept = *save.log;
            // The id comes from the log the repository just marked; everything but the attendance
            // fields is carried over from the opened log.
            kept.id = marked.id;
            kept.isPresent = false;
            kept.absenceReason = std::nullopt;
            out.log = kept;
        } else {
            out.log = marked;
        }
        co_return out;
    }

    DailyLog base;
    if (save.log) {
        base = *save.log;
    } else {
        std::optional<DailyLog> stored;
        try {
            auto read = repo->readStoredLog(save.childId, save.date);
            stored = co_await read;
        } catch (const BackendException &e) {
            // A failed read is treated like finding no stored log: the save goes on and marks the
            // child present below. Only backend exceptions are passed over here.
            qCDebug(lcDailyLog).noquote() << QStringLiteral("[ChildLogEditor] stored log not read: ") +
                    QString::fromUtf8(e.what());
        }
        if (stored) {
            base = *stored;
        } else {
            auto mark = repo->markPresent(save.childId, save.classId, save.date, save.form.mood, save.schoolId);
            base = co_await mark;
        }
    }
    // The differences are taken against the opened form, not against the base log, so values found
    // only in a freshly read stored log do not count as edits.
    out.columns = changedColumns(save.opened, save.form);
    auto upsert = repo->upsertLogColumns(presentLogFrom(base, save.form), out.columns);
    DailyLog saved = co_await upsert;

    // Lives in this frame while the three saves write to it through a raw pointer, so each must be
    // awaited to its end before this function returns.
    std::exception_ptr failure;
    auto sleep = saveSleep(repo, save, saved.id, &failure);
    QList<SleepEntry> sleepNow = co_await sleep;
    auto nappy = saveNappy(repo, save, saved.id, &failure);
    QList<NappyEntry> nappyNow = co_await nappy;
    auto milk = saveMilk(repo, save, saved.id, &failure);
    QList<MilkEntry> milkNow = co_await milk;

    const DailyLog none;
    // Only entries of the opened log count as replaced. When the base was read from the backend
    // instead, its entries were not deleted and so stay in the result.
    const DailyLog &replaced = save.log ? *save.log : none;
    saved.sleepEntries = entriesAfter(saved.sleepEntries, replaced.sleepEntries, sleepNow);
    saved.nappyEntries = entriesAfter(saved.nappyEntries, replaced.nappyEntries, nappyNow);
    saved.milkEntries = entriesAfter(saved.milkEntries, replaced.milkEntries, milkNow);
    out.log = saved;
    // Null when every insert succeeded. It is handed over beside the log rather than thrown, so
    // the caller still learns what was stored.
    out.entryFailure = failure;
    co_return out;
}

} // namespace kestrin::carelog
