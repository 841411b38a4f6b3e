#include "child_log_save.h"

#include "core/logging.h"
#include "data/repositories/daily_log_repository.h"

namespace kestrin::carelog {

EditorForm formFromLog(const std::optional<DailyLog> &log, const std::function<QString()> &nextKey) {
    EditorForm f;
    if (!log)
        return f;
    f.isPresent = log->isPresent;
    f.mood = log->arrivalMood;
    f.dayMood = log->dayMood;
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

std::optional<QString> trimmedNote(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

std::optional<QString> milkNote(const QString &text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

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

namespace {

void logFailure(const char *line, const std::exception &e) {
    qCDebug(lcDailyLog).noquote() << QString::fromLatin1(line) + QString::fromUtf8(e.what());
}

// Deletes the earlier entries of one kind; answers those whose delete failed
// (they are still there).
template<class Entry, class Delete>
QCoro::Task<QList<Entry>> deleteEarlier(QList<Entry> earlier, Delete remove) {
    QList<Entry> kept;
    for (const Entry &entry : earlier) {
        try {
            auto task = remove(entry.id);
            co_await task;
        } catch (const std::exception &) {
            kept << entry;
        }
    }
    co_return kept;
}

QCoro::Task<QList<SleepEntry>> saveSleep(std::shared_ptr<DailyLogRepository> repo, ChildLogSave save, QString logId,
                                         std::exception_ptr *failure) {
    auto removeOne = [repo](QString id) { return repo->deleteSleepEntry(id); };
    auto removing = deleteEarlier<SleepEntry>(save.log ? save.log->sleepEntries : QList<SleepEntry>{}, removeOne);
    QList<SleepEntry> current = co_await removing;
    for (const SleepSession &s : save.form.sleep) {
        try {
            auto add = repo->startSleepAtTime(save.childId, logId, trimmedNote(s.notes), entryTimeOn(save.date, s.end),
                                              entryTimeOn(save.date, s.start));
            SleepEntry entry = co_await add;
            if (entry.id.isEmpty())
                qCDebug(lcDailyLog).noquote() << QStringLiteral("[ChildLogEditor] empty sleep id after save");
            current << entry;
        } catch (const std::exception &e) {
            logFailure("[ChildLogEditor] sleep save failed: ", e);
            if (!*failure)
                *failure = std::current_exception();
        }
    }
    co_return current;
}

QCoro::Task<QList<NappyEntry>> saveNappy(std::shared_ptr<DailyLogRepository> repo, ChildLogSave save, QString logId,
                                         std::exception_ptr *failure) {
    auto removeOne = [repo](QString id) { return repo->deleteNappyEntry(id); };
    auto removing = deleteEarlier<NappyEntry>(save.log ? save.log->nappyEntries : QList<NappyEntry>{}, removeOne);
    QList<NappyEntry> current = co_await removing;
    for (const NappySession &s : save.form.nappy) {
        try {
            auto add = repo->addNappyEntry(save.childId, logId, entryTimeOn(save.date, s.time), s.type,
                                           trimmedNote(s.notes));
            current << co_await add;
        } catch (const std::exception &e) {
            logFailure("[ChildLogEditor] nappy save failed: ", e);
            if (!*failure)
                *failure = std::current_exception();
        }
    }
    co_return current;
}

QCoro::Task<QList<MilkEntry>> saveMilk(std::shared_ptr<DailyLogRepository> repo, ChildLogSave save, QString logId,
                                       std::exception_ptr *failure) {
    auto removeOne = [repo](QString id) { return repo->deleteMilkEntry(id); };
    auto removing = deleteEarlier<MilkEntry>(save.log ? save.log->milkEntries : QList<MilkEntry>{}, removeOne);
    QList<MilkEntry> current = co_await removing;
    for (const MilkSession &s : save.form.milk) {
        try {
            auto add = repo->addMilkEntry(s.amountMl, save.childId, logId, entryTimeOn(save.date, s.time), s.source,
                                          milkNote(s.notes));
            current << co_await add;
        } catch (const std::exception &e) {
            logFailure("[ChildLogEditor] milk save failed: ", e);
            if (!*failure)
                *failure = std::current_exception();
        }
    }
    co_return current;
}

} // namespace

QCoro::Task<SavedChildLog> saveChildLog(std::shared_ptr<DailyLogRepository> repo, ChildLogSave save) {
    SavedChildLog out;
    if (!save.form.isPresent) {
        auto mark = repo->markAbsent(save.childId, save.classId, save.date, save.schoolId);
        DailyLog marked = co_await mark;
        // Only the attendance changed: the log keeps what it held, entries included.
        if (save.log) {
            DailyLog kept = *save.log;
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
        auto mark = repo->markPresent(save.childId, save.classId, save.date, save.form.mood, save.schoolId);
        base = co_await mark;
    }
    auto upsert = repo->upsertLog(presentLogFrom(base, save.form));
    DailyLog saved = co_await upsert;

    std::exception_ptr failure;
    auto sleep = saveSleep(repo, save, saved.id, &failure);
    QList<SleepEntry> sleepNow = co_await sleep;
    auto nappy = saveNappy(repo, save, saved.id, &failure);
    QList<NappyEntry> nappyNow = co_await nappy;
    auto milk = saveMilk(repo, save, saved.id, &failure);
    QList<MilkEntry> milkNow = co_await milk;

    saved.sleepEntries = sleepNow;
    saved.nappyEntries = nappyNow;
    saved.milkEntries = milkNow;
    out.log = saved;
    out.entryFailure = failure;
    co_return out;
}

} // namespace kestrin::carelog
