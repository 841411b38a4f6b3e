/*
 * Keeps the daily care logs of a class, with their presence marks and their milk, nappy, sleep and
 * potty entries, usable whether or not the backend can be reached. A day is read from the backend,
 * reconciled with the local database and merged with what was recorded on this machine; offline it
 * is built from the local tables alone. A log write first reads the local row and the queue state,
 * then sends or holds back the upsert, then commits the outcome locally, with an outbox operation
 * if it still has to go out. Log ids made here are provisional: once the backend answers with its
 * own id, the outbox moves the log to it. Entry inserts and deletes hand their local statements
 * and their request to the shared send-or-queue helper.
 */
#include "daily_log_repository.h"

#include "core/backend/backend_client_provider.h"
#include "core/logging.h"
#include "data/repositories/repository_support.h"
#include "support/clock.h"

#include <QSet>
#include <QUuid>

namespace kestrin {

using namespace row;

namespace {
const QString kLogSelect = QString::fromLatin1(kDailyLogSelect);

// A time text of the cache, read without a time-zone conversion.
std::optional<QDateTime> cachedTime(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    const QDateTime time = parseDateTime(*text);
    // Text that does not parse counts as no time, so one bad value does not fail the reading of a
    // whole day.
    if (!time.isValid())
        return std::nullopt;
    return time;
}

repo::Fallback dailyLogFallback(const QString &line) { return repo::Fallback{lcDailyLog, line}; }

// Sends a new entry and answers the row the backend stored.
template<class Entry>
QCoro::Task<Entry> sendEntry(SupabaseClient *client, QString table, Json values) {
    // The parameters are taken by value and so live in the coroutine's frame, where they stay
    // valid while the request is under way.
    auto call = client->from(table).insert(values).select().single().execute();
    const Json row = co_await call;
    co_return Entry::fromMap(row);
}

QCoro::Task<Json> sendDelete(SupabaseClient *client, QString table, QString id) {
    auto call = client->from(table).remove().eq(QStringLiteral("id"), id).execute();
    const Json answer = co_await call;
    co_return answer;
}
} // namespace

// An empty id generator or clock is replaced by a default, so m_uuid and m_now can be called
// without checks. The client comes as a plain pointer and must outlive the repository.
DailyLogRepository::DailyLogRepository(SupabaseClient *client, std::shared_ptr<AppDatabase> db,
                                       std::shared_ptr<OutboxService> outbox, UuidGenerator uuid, Clock now)
    : m_client(client), m_db(std::move(db)), m_outbox(std::move(outbox)),
      m_uuid(uuid ? std::move(uuid) : UuidGenerator(&DailyLogRepository::newUuid)),
      m_now(now ? std::move(now) : nowFunction(nullptr)) {}

// Qt puts braces around the text by default; without them it is the plain 36-character form.
QString DailyLogRepository::newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// ---------------------------------------------------------------------------
// Reading a class's day

QCoro::Task<QList<DailyLog>> DailyLogRepository::getLogsForClass(QString classId, QDate date) {
    return repo::valueOf(fetchLogsForClass(classId, date));
}

// Gives readThrough two ways to the same day: the backend read, which also refreshes the local
// tables, and the purely local one. The lambdas copy classId and date because they can run after
// this coroutine has suspended, and they hold this, so the repository must live until the task
// ends.
QCoro::Task<repo::Fetched<QList<DailyLog>>> DailyLogRepository::fetchLogsForClass(QString classId, QDate date) {
    std::function<QCoro::Task<QList<DailyLog>>()> online = [this, classId, date] {
        return readLogsFromBackend(classId, date);
    };
    std::function<QCoro::Task<std::optional<QList<DailyLog>>>()> offline = [this, classId, date] {
        return readLogsFromCache(classId, date);
    };
    // Offline on a day nothing was kept for, the class's children start with
    // no log: the care log stays usable, and what is written goes out later.
    repo::Fallback fallback = dailyLogFallback(QStringLiteral("[DailyLog] getLogsForClass offline → cache: "));
    fallback.emptyStands = true;
    auto read = repo::readThrough<QList<DailyLog>>(std::move(fallback), std::move(online), std::move(offline));
    co_return co_await read;
}

// A class's day is read and written in a few jobs on the database worker,
// whatever the number of children: the cache rows are written in one
// transaction, and the entries recorded on this machine are read for all
// logs at once. Encoding and decoding of the cached payloads happen there too.

namespace {
// The most values bound in one IN list.
constexpr qsizetype kInChunk = 400;

// Splits the ids so that no IN list exceeds kInChunk: 900 ids give queries of 400, 400 and 100. An
// empty list runs no query and leaves out as it was. An id repeated in two slices would have its
// rows appended twice, so the list should hold distinct ids.
template<class Table>
void appendRowsOfLogs(sql::Connection &c, const Table &t, const QStringList &logIds,
                      std::vector<typename Table::Data> &out) {
    for (qsizetype from = 0; from < logIds.size(); from += kInChunk) {
        const QStringList part = logIds.mid(from, kInChunk);
        auto rows = sql::selectRows(c, t, {.where = t.dailyLogId.isIn(std::vector<QString>(part.begin(), part.end()))});
        std::move(rows.begin(), rows.end(), std::back_inserter(out));
    }
}
} // namespace

// Gathers plain table pointers so that the worker jobs can capture them in place of this. They
// point into m_db, which must outlive those jobs.
DailyLogRepository::CacheTables DailyLogRepository::cacheTables() const {
    return {&m_db->dailyLogsCache(), &m_db->pottyEntriesCache(), &m_db->sleepEntriesCache(),
            &m_db->nappyEntriesCache(), &m_db->milkEntriesCache()};
}

// Queries each entry table for the whole set of logs, then groups the rows by log id in memory. A
// log without recorded entries has no key in the result, so callers look it up with constFind and
// pass nullptr to mergeLocalEntries when it is missing.
QHash<QString, DailyLogRepository::LocalEntries>
DailyLogRepository::readLocalEntries(sql::Connection &c, const CacheTables &t, const QStringList &logIds) {
    std::vector<PottyEntriesCacheData> potty;
    std::vector<SleepEntriesCacheData> sleep;
    std::vector<NappyEntriesCacheData> nappy;
    std::vector<MilkEntriesCacheData> milk;
    appendRowsOfLogs(c, *t.potty, logIds, potty);
    appendRowsOfLogs(c, *t.sleep, logIds, sleep);
    appendRowsOfLogs(c, *t.nappy, logIds, nappy);
    appendRowsOfLogs(c, *t.milk, logIds, milk);
    QHash<QString, LocalEntries> out;
    for (auto &r : potty) out[r.dailyLogId].potty.push_back(std::move(r));
    for (auto &r : sleep) out[r.dailyLogId].sleep.push_back(std::move(r));
    for (auto &r : nappy) out[r.dailyLogId].nappy.push_back(std::move(r));
    for (auto &r : milk) out[r.dailyLogId].milk.push_back(std::move(r));
    return out;
}

// The order of the steps matters: fetch the day, find cached logs under another id than the
// backend's, let the outbox move them, then write and merge. Waiting changes and entries are
// matched by log id, so a log still under its local id during the merge would be answered as a
// second log beside the backend's row for the same child.
QCoro::Task<QList<DailyLog>> DailyLogRepository::readLogsFromBackend(QString classId, QDate date) {
    auto call = m_client->from(QStringLiteral("daily_logs"))
                    .select(kLogSelect)
                    .eq(QStringLiteral("class_id"), classId)
                    .eq(QStringLiteral("log_date"), dayText(date))
                    .execute();
    const Json answer = co_await call;
    const QList<DailyLog> logs = repo::buildAll<DailyLog>(repo::rowsOf(answer));
    const CacheTables tables = cacheTables();
    const PendingOperationsTable *ops = &m_db->pendingOperations();

    // A log written on this machine before its id was known moves to the backend's id.
    std::function<std::vector<std::pair<QString, QString>>(sql::Connection &)> findMoved =
        [tables, logs](sql::Connection &c) {
            QHash<QString, QString> byChildDay; // child + day → backend id
            QHash<QString, QStringList> childrenByDay;
            for (const DailyLog &log : logs) {
                const QString day = dayText(log.logDate);
                // The key joins child and day, as in "c1|" followed by the day text. The lookup
                // below joins the cached columns the same way, so the day text must equal the
                // stored logDate character for character.
                byChildDay.insert(log.childId + QLatin1Char('|') + day, log.id);
                childrenByDay[day] << log.childId;
            }
            std::vector<std::pair<QString, QString>> moved;
            const auto &t = *tables.logs;
            // Grouped by day so that one query can cover up to 400 children with a single date.
            // The request above filters on one day, so one group is the usual case.
            for (auto it = childrenByDay.cbegin(); it != childrenByDay.cend(); ++it) {
                for (qsizetype from = 0; from < it.value().size(); from += kInChunk) {
                    const QStringList part = it.value().mid(from, kInChunk);
                    const auto rows = sql::selectRows(
                        c, t, {.where = t.childId.isIn(std::vector<QString>(part.begin(), part.end())) &&
                                        t.logDate.equals(it.key())});
                    for (const DailyLogsCacheData &row : rows) {
                        const QString backendId = byChildDay.value(row.childId + QLatin1Char('|') + row.logDate);
                        // value() gives an empty string for a key it does not hold. Such a row has
                        // no backend id to move to, and a row already under the backend's id needs
                        // no move.
                        if (!backendId.isEmpty() && row.id != backendId)
                            moved.emplace_back(row.id, backendId);
                    }
                }
            }
            return moved;
        };
    auto find = m_db->onWorker(std::move(findMoved));
    const std::vector<std::pair<QString, QString>> moved = co_await find;
    for (const auto &[localId, backendId] : moved) {
        // Queued operations name the log as well, in their row id or their payload, so the move
        // goes through the outbox and is not a mere update of the cached row.
        auto remap = m_outbox->remapDailyLogId(localId, backendId);
        co_await remap;
    }

    // The whole day in one transaction, then the local entries of every log.
    // A log whose change made here still waits in the outbox is answered as
    // this machine holds it (the backend's answer is older than the user's
    // own change), with the backend's entries and those made here; so is a
    // log written here that the backend does not have yet.
    const QDateTime now = m_now();
    std::function<QList<DailyLog>(sql::Connection &)> writeAndMerge = [tables, ops, classId, date, logs,
                                                                         now](sql::Connection &c) {
        // Dead-lettered operations are left out of this set, so their logs take the backend's row.
        // dropRowsGoneFromBackend does count them, which keeps unsent rows from being deleted from
        // the cache.
        const QSet<QString> waiting = logsWaitingToBeSent(sql::selectRows(c, *ops, sql::Query{}));
        // Dropping and writing share a transaction, so a failure halfway leaves the cached day as
        // it was.
        sql::inTransaction(c, [&] {
            dropRowsGoneFromBackend(c, tables, *ops, classId, date, logs);
            // A log with a waiting change is not overwritten: its cached row is the user's own
            // version, which heldHere reads back just below.
            for (const DailyLog &log : logs)
                if (!waiting.contains(log.id))
                    c.run(sql::buildInsert(*tables.logs, sql::toColumns(cacheRowOf(log, now)),
                                           sql::InsertMode::InsertOrUpdate, now));
        });
        QHash<QString, DailyLog> heldHere; // the logs of the day as this machine holds them
        for (const DailyLogsCacheData &row :
             sql::selectRows(c, *tables.logs,
                             {.where = tables.logs->classId.equals(classId) && tables.logs->logDate.equals(dayText(date))}))
            if (waiting.contains(row.id))
                heldHere.insert(row.id, logFromCacheRow(row));
        // Say the backend answers A and B, B has a change waiting, and C was written here and is
        // still waiting. The answer is then A as the backend has it, B from the cache with the
        // backend's entries, and C from the cache.
        QList<DailyLog> answer;
        QSet<QString> answered;
        for (const DailyLog &log : logs) {
            answered.insert(log.id);
            auto held = heldHere.constFind(log.id);
            answer.append(held == heldHere.constEnd() ? log : withEntriesOf(*held, log));
        }
        // A QHash has no fixed order, so logs known only on this machine follow the backend's logs
        // in arbitrary order.
        for (auto it = heldHere.cbegin(); it != heldHere.cend(); ++it)
            if (!answered.contains(it.key()))
                answer.append(it.value());
        QStringList ids;
        for (const DailyLog &log : answer)
            ids << log.id;
        // Read after the drop above, so entries deleted on the backend are no longer among the
        // rows merged in.
        const QHash<QString, LocalEntries> local = readLocalEntries(c, tables, ids);
        QList<DailyLog> merged;
        for (const DailyLog &log : answer) {
            auto it = local.constFind(log.id);
            merged.append(mergeLocalEntries(log, it == local.constEnd() ? nullptr : &*it));
        }
        return merged;
    };
    auto write = m_db->onWorker(std::move(writeAndMerge), {tables.logs->actualTableName()});
    QList<DailyLog> merged = co_await write;
    co_return merged;
}

namespace {

// What the outbox still holds, dead-lettered operations included: the rows
// it writes ("entity/row id") and the care logs its queued entries belong to.
struct QueuedRows {
    // Keys look like "milk_entry/e1". The entity keeps rows of different tables apart within the
    // one set.
    QSet<QString> rows;
    QSet<QString> logsWithEntries;
    bool has(const QString &entity, const QString &id) const { return rows.contains(entity + QLatin1Char('/') + id); }
};

// An operation whose payload is not an object, or has no text under daily_log_id, still counts in
// rows but names no log. The deletes queued by deleteEntry are of this kind, as their payload is
// null.
QueuedRows queuedRowsOf(const std::vector<PendingOperation> &operations) {
    QueuedRows queued;
    for (const PendingOperation &op : operations) {
        queued.rows.insert(op.entity + QLatin1Char('/') + op.rowId);
        if (auto payload = objectFromText(op.payloadJson)) {
            const auto it = payload->find("daily_log_id");
            if (it != payload->end() && it->is_string())
                queued.logsWithEntries.insert(QString::fromStdString(it->get<std::string>()));
        }
    }
    return queued;
}

// Deletes the cached entries of the given logs that the backend no longer
// has and that are not waiting in the outbox.
template<class Table>
void dropGoneEntries(sql::Connection &c, const Table &t, const QStringList &logIds, const QSet<QString> &keep,
                     const QueuedRows &queued, const QString &entity) {
    for (qsizetype from = 0; from < logIds.size(); from += kInChunk) {
        const QStringList part = logIds.mid(from, kInChunk);
        const auto rows =
            sql::selectRows(c, t, {.where = t.dailyLogId.isIn(std::vector<QString>(part.begin(), part.end()))});
        std::vector<QString> gone;
        // Either set is enough to keep an entry: keep holds the ids the backend has just answered,
        // queued those this machine still has to send. An entry recorded offline is in the second
        // alone and would be lost without that check.
        for (const auto &r : rows)
            if (!keep.contains(r.id) && !queued.has(entity, r.id))
                gone.push_back(r.id);
        if (!gone.empty())
            c.run(sql::buildDelete(t, t.id.isIn(gone)));
    }
}

} // namespace

// Rows of the class's day deleted on the backend (by another device) leave the
// cache; what was written here and still waits in the outbox stays.
void DailyLogRepository::dropRowsGoneFromBackend(sql::Connection &c, const CacheTables &t,
                                                 const PendingOperationsTable &ops, const QString &classId,
                                                 const QDate &date, const QList<DailyLog> &logs) {
    // Counts dead-lettered operations too, unlike logsWaitingToBeSent: a row whose sending was
    // given up may exist nowhere but in this cache.
    const QueuedRows queued = queuedRowsOf(sql::selectRows(c, ops, sql::Query{}));
    QSet<QString> backendLogs, potty, sleep, nappy, milk;
    for (const DailyLog &log : logs) {
        backendLogs.insert(log.id);
        for (const auto &e : log.pottyEntries) potty.insert(e.id);
        for (const auto &e : log.sleepEntries) sleep.insert(e.id);
        for (const auto &e : log.nappyEntries) nappy.insert(e.id);
        for (const auto &e : log.milkEntries) milk.insert(e.id);
    }
    const auto cachedDay =
        sql::selectRows(c, *t.logs, {.where = t.logs->classId.equals(classId) && t.logs->logDate.equals(dayText(date))});
    // Starts with the logs the backend still has, because single entries may have been deleted
    // there while their log remains. Logs that are gone are added below, so that their entries
    // leave the cache with them.
    QStringList logIds(backendLogs.begin(), backendLogs.end());
    std::vector<QString> goneLogs;
    for (const DailyLogsCacheData &row : cachedDay) {
        if (backendLogs.contains(row.id))
            continue;
        // A queued entry also holds its log in the cache, even when no change of the log itself is
        // waiting. Without the log's row the entry would have nothing to be shown under.
        if (queued.has(QStringLiteral("daily_log"), row.id) || queued.logsWithEntries.contains(row.id))
            continue; // written here and not yet sent: stays as it is
        logIds << row.id;
        goneLogs.push_back(row.id);
    }
    // The entity texts must equal those that insertEntryOrQueue receives. With a different text a
    // queued entry would not be recognised here and would be deleted from the cache.
    dropGoneEntries(c, *t.potty, logIds, potty, queued, QStringLiteral("potty_entry"));
    dropGoneEntries(c, *t.sleep, logIds, sleep, queued, QStringLiteral("sleep_entry"));
    dropGoneEntries(c, *t.nappy, logIds, nappy, queued, QStringLiteral("nappy_entry"));
    dropGoneEntries(c, *t.milk, logIds, milk, queued, QStringLiteral("milk_entry"));
    if (!goneLogs.empty())
        c.run(sql::buildDelete(*t.logs, t.logs->id.isIn(goneLogs)));
}

// Keeps the log twice, as columns and as a JSON payload. The class and day columns serve the
// queries and the rest are the fallback of logFromCacheRow, while the payload restores the log. A
// log without a class is stored with empty text, which shallowLogFromRow turns back into no class.
DailyLogsCacheCompanion DailyLogRepository::cacheRowOf(const DailyLog &log, const QDateTime &now) {
    Json payload = log.toUpsertMap();
    payload["id"] = log.id.toStdString();
    DailyLogsCacheCompanion row;
    row.id = log.id;
    row.childId = log.childId;
    row.schoolId = log.schoolId;
    row.classId = log.classId.value_or(QString(QLatin1String("")));
    row.logDate = dayText(log.logDate);
    row.isPresent = log.isPresent;
    row.absenceReason = log.absenceReason;
    row.arrivalTime = log.arrivalTime ? std::optional<QString>(localTimestamp(*log.arrivalTime)) : std::nullopt;
    row.arrivalMood = log.arrivalMood ? std::optional<QString>(ArrivalMoodX::value(*log.arrivalMood)) : std::nullopt;
    row.notes = log.teacherNote;
    row.payloadJson = QString::fromStdString(payload.dump());
    row.updatedAt = now;
    return row;
}

// Builds the statement without running it, so that the caller can commit it together with other
// changes. InsertOrUpdate lets a newer answer replace the row cached under the same id.
sql::Batch DailyLogRepository::cacheWriteOf(const DailyLog &log) const {
    const DailyLogsCacheTable &t = m_db->dailyLogsCache();
    const QDateTime now = m_now();
    sql::Statement insert =
        sql::buildInsert(t, sql::toColumns(cacheRowOf(log, now)), sql::InsertMode::InsertOrUpdate, now);
    sql::Batch batch;
    batch.execute(std::move(insert.sql), std::move(insert.args), {t.actualTableName()});
    return batch;
}

QSet<QString> DailyLogRepository::logsWaitingToBeSent(const std::vector<PendingOperation> &operations) {
    // Dead-lettered operations never go out: what they hold is not shown over the backend.
    QSet<QString> waiting;
    for (const PendingOperation &op : operations) {
        if (op.deadLettered)
            continue;
        // A waiting entry does not make its log count as changed. Such an entry reaches the answer
        // through mergeLocalEntries, and the log's own columns can still follow the backend.
        if (op.entity == QLatin1String("daily_log"))
            waiting.insert(op.rowId);
    }
    return waiting;
}

// Prefers the payload and falls back to the columns when the text is not an object or the log
// cannot be built from it. The id is set from the column because a payload first written by a mark
// holds none; errors other than RecordFormatError pass on.
DailyLog DailyLogRepository::logFromCacheRow(const DailyLogsCacheData &row) {
    if (auto payload = objectFromText(row.payloadJson)) {
        (*payload)["id"] = row.id.toStdString();
        // A cached payload that no longer builds is read from the row's columns.
        try {
            return DailyLog::fromMap(*payload);
        } catch (const RecordFormatError &) {
        }
    }
    return shallowLogFromRow(row);
}

// The log's own columns stay as this machine holds them, since the waiting change is newer there.
// The four entry lists come from the backend, as a queued log change says nothing about entries;
// those recorded here are added later by mergeLocalEntries. held is a copy, so the cached original
// is not altered.
DailyLog DailyLogRepository::withEntriesOf(DailyLog held, const DailyLog &answered) {
    held.id = answered.id;
    held.pottyEntries = answered.pottyEntries;
    held.sleepEntries = answered.sleepEntries;
    held.nappyEntries = answered.nappyEntries;
    held.milkEntries = answered.milkEntries;
    return held;
}

// The offline half of fetchLogsForClass. It does not look at the outbox: the cached rows of the
// class's day are answered whether or not a change is waiting, as there is no backend answer to
// weigh them against.
QCoro::Task<std::optional<QList<DailyLog>>> DailyLogRepository::readLogsFromCache(QString classId, QDate date) {
    const CacheTables tables = cacheTables();
    std::function<QList<DailyLog>(sql::Connection &)> read = [tables, classId, date](sql::Connection &c) {
        const auto &t = *tables.logs;
        sql::Query query;
        query.where = t.classId.equals(classId) && t.logDate.equals(dayText(date));
        query.orderBy = {t.logDate.desc()};
        const std::vector<DailyLogsCacheData> rows = sql::selectRows(c, t, query);
        QList<DailyLog> logs;
        QStringList ids;
        for (const DailyLogsCacheData &row : rows) {
            DailyLog log = logFromCacheRow(row);
            ids << log.id;
            logs.append(std::move(log));
        }
        const QHash<QString, LocalEntries> local = readLocalEntries(c, tables, ids);
        for (DailyLog &log : logs) {
            auto it = local.constFind(log.id);
            log = mergeLocalEntries(std::move(log), it == local.constEnd() ? nullptr : &*it);
        }
        return logs;
    };
    auto select = m_db->onWorker(std::move(read));
    QList<DailyLog> logs = co_await select;
    // The optional is filled even when the list is empty. Together with emptyStands in
    // fetchLogsForClass, a day without cached rows thus counts as an answer and not as a missing
    // cache.
    co_return std::optional<QList<DailyLog>>(std::move(logs));
}

// The fallback for a payload that cannot be used. It fills what the columns hold and leaves the
// entry lists empty for mergeLocalEntries; a row without a presence value counts as present.
DailyLog DailyLogRepository::shallowLogFromRow(const DailyLogsCacheData &row) {
    DailyLog log;
    log.id = row.id;
    log.childId = row.childId;
    log.schoolId = row.schoolId;
    if (!row.classId.isEmpty())
        log.classId = row.classId;
    log.logDate = parseDate(row.logDate);
    log.isPresent = row.isPresent.value_or(true);
    log.absenceReason = row.absenceReason;
    log.arrivalTime = cachedTime(row.arrivalTime);
    log.arrivalMood = ArrivalMoodX::fromString(row.arrivalMood);
    log.teacherNote = row.notes;
    return log;
}

// An entry already in the log wins over the cached copy with the same id. If the log holds m1 and
// the cache holds m1 and m2, the result has m1 as it was, followed by m2 from the cache. Additions
// go to the end of their list, which is not sorted by time afterwards. A null pointer means that
// nothing was recorded here for the log.
DailyLog DailyLogRepository::mergeLocalEntries(DailyLog log, const LocalEntries *local) {
    if (!local)
        return log;
    QSet<QString> potty, sleep, nappy, milk;
    for (const auto &e : log.pottyEntries) potty.insert(e.id);
    for (const auto &e : log.sleepEntries) sleep.insert(e.id);
    for (const auto &e : log.nappyEntries) nappy.insert(e.id);
    for (const auto &e : log.milkEntries) milk.insert(e.id);

    for (const auto &r : local->potty) {
        if (potty.contains(r.id))
            continue;
        // A time that cannot be read becomes an invalid QDateTime, so the entry still appears in
        // the list.
        log.pottyEntries.append({r.id, r.childId, r.dailyLogId, cachedTime(r.entryTime).value_or(QDateTime()),
                                 PottyTypeX::fromString(r.pottyType), r.notes});
    }
    for (const auto &r : local->sleep) {
        if (sleep.contains(r.id))
            continue;
        log.sleepEntries.append({r.id, r.childId, r.dailyLogId, cachedTime(r.sleepStart).value_or(QDateTime()),
                                 cachedTime(r.sleepEnd), std::nullopt});
    }
    for (const auto &r : local->nappy) {
        if (nappy.contains(r.id))
            continue;
        log.nappyEntries.append({r.id, r.childId, r.dailyLogId, cachedTime(r.entryTime).value_or(QDateTime()),
                                 NappyTypeX::fromString(r.nappyType), r.notes});
    }
    for (const auto &r : local->milk) {
        if (milk.contains(r.id))
            continue;
        log.milkEntries.append({r.id, r.childId, r.dailyLogId, cachedTime(r.entryTime).value_or(QDateTime()),
                                r.amountMl, MilkTypeX::fromString(r.milkType), MilkSourceX::fromString(r.milkSource),
                                r.notes});
    }
    return log;
}

// ---------------------------------------------------------------------------
// Log writes

DailyLogRepository::Json DailyLogRepository::presentValues(const QString &childId, const QString &classId,
                                                           const QDate &date, std::optional<ArrivalMood> arrivalMood,
                                                           const QString &schoolId) const {
    Json values = Json::object();
    values["child_id"] = toJson(childId);
    values["school_id"] = toJson(schoolId);
    values["class_id"] = toJson(classId);
    values["log_date"] = toJson(dayText(date));
    values["is_present"] = true;
    // The arrival is now only on today's log: another day's log (one an
    // editor left open past midnight still writes) gets no time of today,
    // and keeps any arrival it has.
    const QDateTime now = m_now();
    if (now.date() == date)
        values["arrival_time"] = toJson(localTimestamp(now));
    // Written even when no mood is given, so that the null replaces an earlier mood. arrival_time
    // is left out on another day for the opposite reason: a column that is not sent keeps its
    // value.
    values["arrival_mood"] = arrivalMood ? toJson(ArrivalMoodX::value(*arrivalMood)) : Json(nullptr);
    return values;
}

QCoro::Task<DailyLog> DailyLogRepository::markPresent(QString childId, QString classId, QDate date,
                                                      std::optional<ArrivalMood> arrivalMood, QString schoolId) {
    auto write = upsertWithFallback(childId, date, presentValues(childId, classId, date, arrivalMood, schoolId));
    DailyLog log = co_await write;
    co_return log;
}

// One child after the other, as markPresent does, but the commit that keeps a
// child's answer overlaps the next child's upsert: the next child's row is read
// (and its queue checked) before the answer's commit is asked for, on the one
// database worker, so the upsert leaves as soon as the backend has answered
// the one before. A child is told only once its log is kept.
QCoro::Task<int> DailyLogRepository::markPresentInTurn(QStringList childIds, QString classId, QDate date,
                                                       QString schoolId, std::function<void(const DailyLog &)> marked) {
    const QString line = QStringLiteral("[DailyLog] offline mark → outbox: ");
    // Each child once: a child's next start must not be read before its own
    // write is kept.
    childIds.removeDuplicates();
    int count = 0;
    // A coroutine cannot await inside a catch handler, so the error is stored here and the last
    // commit is awaited after the handler.
    std::exception_ptr failure;
    // For children A, B and C the steps overlap like this: A is sent; B's read starts, then A's
    // commit; B is sent; C's read starts, then B's commit, and A's commit is awaited and counted.
    // After C is sent, B's commit is awaited in the loop and C's after it, which gives a count of
    // 3.
    std::optional<QCoro::Task<LogWriteStart>> next;
    std::optional<QCoro::Task<DailyLog>> keeping; // the answer before, being kept
    try {
        if (!childIds.isEmpty())
            next.emplace(startLogWrite(childIds.front(), date, QString()));
        for (qsizetype i = 0; i < childIds.size(); ++i) {
            LogWriteStart begun = co_await *next;
            next.reset();
            LogWrite write = prepareLogWrite(std::move(begun), presentValues(childIds[i], classId, date, std::nullopt, schoolId), line);
            auto sent = sendLog(write.values, write.offlineLine, write.mustWait);
            std::optional<DailyLog> answer = co_await sent;
            if (i + 1 < childIds.size())
                next.emplace(startLogWrite(childIds[i + 1], date, QString()));
            QCoro::Task<DailyLog> keep = keepMark(std::move(write), std::move(answer), marked);
            // The newer commit is stored before the older one is awaited. If the older one throws,
            // the newer is still in keeping and is awaited after the loop.
            std::optional<QCoro::Task<DailyLog>> before = std::exchange(keeping, std::move(keep));
            if (before) {
                co_await *before;
                ++count;
            }
        }
    } catch (const std::exception &) {
        // Not handled here: the run's error, passed on below once the child
        // already answered is kept.
        failure = std::current_exception();
    }
    // Whatever was sent is kept before the run ends.
    if (keeping) {
        try {
            co_await *keeping;
            ++count;
        } catch (const std::exception &e) {
            // The first error is the one the caller gets; a later one from the last commit goes to
            // the log so that it does not vanish.
            if (!failure)
                failure = std::current_exception();
            else
                qCWarning(lcDailyLog).noquote() << QStringLiteral("[DailyLog] keeping a mark after the run failed: %1")
                                                       .arg(QString::fromUtf8(e.what()));
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return count;
}

namespace {
// Adds the statements of `from` to `to`, to commit together.
void appendBatch(sql::Batch &to, const sql::Batch &from) {
    // A batch knows its touched tables as a whole and not by statement, so the full set is passed
    // with each copied statement.
    for (const sql::Statement &s : from.statements())
        to.execute(s.sql, s.args, from.updatedTables());
}
} // namespace

// One read, one request, one commit, whatever the number of children.
QCoro::Task<int> DailyLogRepository::markAllPresent(QStringList childIds, QString classId, QDate date,
                                                    QString schoolId, std::function<void(const DailyLog &)> marked) {
    const QString line = QStringLiteral("[DailyLog] offline mark → outbox: ");
    // A child named twice would put two rows with the same child and day into one upsert, which
    // PostgreSQL refuses.
    childIds.removeDuplicates();
    if (childIds.isEmpty())
        co_return 0;
    auto read = startLogWrites(childIds, date);
    std::vector<LogWriteStart> starts = co_await read;

    std::vector<LogWrite> writes;
    std::vector<bool> knownBefore; // the write goes under an id the store already had
    writes.reserve(starts.size());
    Json bulk = Json::array();
    // childIds, starts, writes and knownBefore run in parallel: index i stands for the same child
    // in each of them.
    for (qsizetype i = 0; i < childIds.size(); ++i) {
        // Noted before prepareLogWrite, which fills in a new id where none was known. Afterwards
        // the two cases look alike, yet only an id that was already stored can need a move to the
        // backend's id.
        knownBefore.push_back(!starts[i].id.isEmpty());
        writes.push_back(prepareLogWrite(std::move(starts[i]),
                                         presentValues(childIds[i], classId, date, std::nullopt, schoolId), line));
        // A log with queued changes stays out of the request. Otherwise this newer write could
        // reach the backend first and then be overwritten when the older queued one is sent.
        if (!writes.back().mustWait)
            bulk.push_back(writes.back().values);
    }

    // The backend's answers by child; none at all when it cannot be reached.
    std::optional<QHash<QString, DailyLog>> answers;
    if (bulk.empty()) {
        // An empty hash and not an empty optional, which would mean that the backend was out of
        // reach. The loop below queues these writes because of their mustWait.
        answers.emplace();
        qCDebug(lcDailyLog).noquote() << line + QStringLiteral("earlier changes still queued");
    } else {
        // Kept until after the handler, because the refused case has to await, which a coroutine
        // cannot do inside a catch block.
        std::exception_ptr failure;
        try {
            // An existing log of the child and day is updated and keeps its own id: the pair is
            // the conflict key, and presentValues sends no id. This is why an answer can carry
            // another id than the local row.
            auto call = m_client->from(QStringLiteral("daily_logs"))
                            .upsert(bulk, QStringLiteral("child_id,log_date"))
                            .select(kLogSelect)
                            .execute();
            const Json answer = co_await call;
            answers.emplace();
            for (DailyLog &log : repo::buildAll<DailyLog>(repo::rowsOf(answer)))
                answers->insert(log.childId, std::move(log));
        } catch (const BackendException &) {
            // Only the backend's failures are looked at here; any other error goes on to the caller.
            failure = std::current_exception();
        }
        if (failure) {
            if (repo::refusedByBackend(failure, false)) {
                // Nothing of the bulk was written: one child after the
                // other, up to the one refused.
                auto inTurn = markPresentInTurn(childIds, classId, date, schoolId, std::move(marked));
                co_return co_await inTurn;
            }
            repo::logFailure(lcDailyLog, line, failure);
        }
    }

    // Everything kept in one transaction.
    sql::Batch keep;
    QList<std::pair<QString, QString>> moves;
    int queued = 0;
    bool mustDrain = false;
    QList<DailyLog> told;
    // With three children, one of them behind queued changes and two answered by the backend, this
    // caches two answers, keeps one local row with a queued upsert, and sets mustDrain. told grows
    // by one for each child, in the order of childIds.
    for (size_t i = 0; i < writes.size(); ++i) {
        LogWrite &write = writes[i];
        const DailyLog *answer = nullptr;
        if (answers && !write.mustWait)
            if (auto it = answers->constFind(childIds[qsizetype(i)]); it != answers->constEnd())
                answer = &*it;
        if (answer) {
            // The answer cached, and a log known before under a local id moved to the backend's.
            if (knownBefore[i] && write.id != answer->id)
                moves.append({write.id, answer->id});
            appendBatch(keep, cacheWriteOf(*answer));
            told.append(*answer);
            continue;
        }
        appendBatch(keep, write.local);
        if (!answers || write.mustWait) {
            // The queued operation joins the batch that writes the local row, so that the row
            // cannot be kept without the operation that will send it.
            m_outbox->addEnqueue(keep, QStringLiteral("daily_log"), QStringLiteral("upsert"), write.id, write.values);
            ++queued;
            mustDrain = mustDrain || write.mustWait;
        }
        // Else the backend took the write without answering its row: the
        // local row stands for it until the next read.
        told.append(buildLogFromCache(write.id, write.values));
    }
    // Moves arise only from answers, so when the backend was out of reach there are none to make
    // and the plain batch is enough.
    if (answers) {
        auto kept = m_outbox->keepLogAnswers(std::move(moves), std::move(keep));
        if (co_await kept)
            mustDrain = true;
    } else {
        auto kept = m_db->batch(std::move(keep));
        co_await kept;
    }
    if (queued > 0)
        qCDebug(lcDailyLog).noquote() << QStringLiteral("[DailyLog] marks queued: %1").arg(queued);
    // Asked for after the commit, so that the operations just queued are already stored. If the
    // request failed and no write had been waiting, no drain is requested here.
    if (mustDrain)
        m_outbox->requestDrain();
    // The callback runs once the logs are kept, so a child is not reported before its mark is
    // stored. The count returned includes marks that were only queued.
    if (marked)
        for (const DailyLog &log : told)
            marked(log);
    co_return int(told.size());
}

QCoro::Task<DailyLog> DailyLogRepository::keepMark(LogWrite write, std::optional<DailyLog> answer,
                                                   std::function<void(const DailyLog &)> marked) {
    // Copied before write is moved away, because a queued mark has no answer and its log is built
    // from these two.
    const QString id = write.id;
    const Json values = write.values;
    auto keep = keepLogWrite(std::move(write), std::move(answer));
    const std::optional<DailyLog> kept = co_await keep;
    DailyLog log = kept ? *kept : buildLogFromCache(id, values);
    if (marked)
        marked(log);
    co_return log;
}

QCoro::Task<DailyLog> DailyLogRepository::markAbsent(QString childId, QString classId, QDate date, QString schoolId) {
    Json values = Json::object();
    values["child_id"] = toJson(childId);
    values["school_id"] = toJson(schoolId);
    values["class_id"] = toJson(classId);
    values["log_date"] = toJson(dayText(date));
    values["is_present"] = false;
    // The explicit null clears a reason stored earlier. Arrival time and mood are not among the
    // values, so the upsert leaves them as they are.
    values["absence_reason"] = nullptr;
    auto write = upsertWithFallback(childId, date, std::move(values));
    DailyLog log = co_await write;
    co_return log;
}

// The path shared by markPresent and markAbsent. It passes no known id, so a day without a cached
// log gets a fresh one in prepareLogWrite. When the write was queued, the log is built from the
// values under the same id the queued operation uses.
QCoro::Task<DailyLog> DailyLogRepository::upsertWithFallback(QString childId, QDate date, Json values) {
    auto start = startLogWrite(childId, date, QString());
    LogWriteStart begun = co_await start;
    LogWrite write = prepareLogWrite(std::move(begun), values, QStringLiteral("[DailyLog] offline mark → outbox: "));
    const QString id = write.id;
    auto sent = runLogWrite(std::move(write));
    const std::optional<DailyLog> answer = co_await sent;
    if (answer)
        co_return *answer;
    co_return buildLogFromCache(id, values);
}

// Settles the id a log is written under: first the cached log of that child and day, then knownId
// with its cached row, else an empty id. If an editor still holds L9 while the day is cached as
// L1, the write goes to L1, so no second log arises for the day. The queue is checked in the same
// worker job, so that id and queue state belong together.
QCoro::Task<DailyLogRepository::LogWriteStart> DailyLogRepository::startLogWrite(QString childId, QDate date,
                                                                                 QString knownId) {
    const DailyLogsCacheTable *t = &m_db->dailyLogsCache();
    std::function<LogWriteStart(sql::Connection &)> work = [t, childId, day = dayText(date),
                                                            knownId](sql::Connection &c) {
        LogWriteStart start;
        for (auto &row : sql::selectRows(c, *t, {.where = t->childId.equals(childId) && t->logDate.equals(day), .limit = 1}))
            start.row = std::move(row);
        if (start.row) {
            start.id = start.row->id;
        } else if (!knownId.isEmpty()) {
            start.id = knownId;
            for (auto &row : sql::selectRows(c, *t, {.where = t->id.equals(knownId), .limit = 1}))
                start.row = std::move(row);
        }
        // A new id has nothing queued.
        if (!start.id.isEmpty())
            start.mustWait = OutboxService::mustQueueBehindOn(c, QStringLiteral("daily_log"), start.id, start.id);
        return start;
    };
    auto read = m_db->onWorker(std::move(work));
    LogWriteStart start = co_await read;
    co_return start;
}

// The bulk form of startLogWrite, without a known id. It answers exactly one start for each child,
// in the order of childIds, because markAllPresent matches them by position. A child without a
// cached log gets an empty start, which leads to a new id.
QCoro::Task<std::vector<DailyLogRepository::LogWriteStart>>
DailyLogRepository::startLogWrites(QStringList childIds, QDate date) {
    const DailyLogsCacheTable *t = &m_db->dailyLogsCache();
    std::function<std::vector<LogWriteStart>(sql::Connection &)> work = [t, childIds, day = dayText(date)](
                                                                             sql::Connection &c) {
        QHash<QString, DailyLogsCacheData> byChild;
        for (qsizetype from = 0; from < childIds.size(); from += kInChunk) {
            const QStringList part = childIds.mid(from, kInChunk);
            // Should a child have several rows for the day, the first one read is kept, as the
            // limit of one does in startLogWrite.
            for (auto &row : sql::selectRows(
                     c, *t, {.where = t->childId.isIn(std::vector<QString>(part.begin(), part.end())) &&
                                      t->logDate.equals(day)}))
                if (!byChild.contains(row.childId))
                    byChild.insert(row.childId, std::move(row));
        }
        std::vector<LogWriteStart> starts;
        starts.reserve(size_t(childIds.size()));
        for (const QString &child : childIds) {
            LogWriteStart start;
            if (auto it = byChild.find(child); it != byChild.end()) {
                // The row is moved out of the hash, so a child listed twice would find an emptied
                // row the second time. The caller therefore removes duplicates first.
                start.row = std::move(*it);
                start.id = start.row->id;
                start.mustWait = OutboxService::mustQueueBehindOn(c, QStringLiteral("daily_log"), start.id, start.id);
            }
            starts.push_back(std::move(start));
        }
        return starts;
    };
    auto read = m_db->onWorker(std::move(work));
    std::vector<LogWriteStart> starts = co_await read;
    co_return starts;
}

// Lays the new values over the cached payload to get the local row, but sends just the new values.
// If the payload has the note "slept well" and the values only mark the child absent, the local
// row becomes absent with its note intact, and the note is not part of the request. Nothing is
// written yet: the row waits in write.local until the outcome of the request is known.
DailyLogRepository::LogWrite DailyLogRepository::prepareLogWrite(LogWriteStart start, Json values,
                                                                  QString offlineLine) const {
    LogWrite write;
    write.id = start.id.isEmpty() ? m_uuid() : start.id;
    write.mustWait = start.mustWait;
    write.offlineLine = std::move(offlineLine);

    Json merged = Json::object();
    // A payload that is not readable as an object counts as empty, so the row is then rebuilt from
    // the new values alone.
    if (start.row)
        merged = objectFromText(start.row->payloadJson).value_or(Json::object());
    for (auto it = values.begin(); it != values.end(); ++it)
        merged[it.key()] = it.value();

    DailyLogsCacheCompanion row;
    row.id = write.id;
    // Child, school and day have to be present in the merged values. A missing class is stored as
    // empty text.
    row.childId = requireText(merged, "child_id");
    row.schoolId = requireText(merged, "school_id");
    row.logDate = requireText(merged, "log_date");
    row.classId = optText(merged, "class_id").value_or(QString(QLatin1String("")));
    row.isPresent = optBool(merged, "is_present");
    row.absenceReason = optText(merged, "absence_reason");
    row.arrivalTime = optText(merged, "arrival_time");
    row.arrivalMood = optText(merged, "arrival_mood");
    row.notes = optText(merged, "teacher_note");
    row.payloadJson = QString::fromStdString(merged.dump());
    row.updatedAt = m_now();
    write.local.insertOrUpdate(m_db->dailyLogsCache(), std::move(row));
    write.values = std::move(values);
    return write;
}

// The local row first, then the backend; the upsert is queued when the
// backend cannot be reached, or behind the log's queued changes.
QCoro::Task<std::optional<DailyLog>> DailyLogRepository::runLogWrite(LogWrite write) {
    // The outcome of sendLog decides what is committed: the backend's row, or the local row with a
    // queued upsert. If sendLog throws because the backend refused the write, nothing is kept.
    // sendLog gets copies, so write is still whole for keepLogWrite.
    auto sent = sendLog(write.values, write.offlineLine, write.mustWait);
    std::optional<DailyLog> answer = co_await sent;
    auto keep = keepLogWrite(std::move(write), std::move(answer));
    std::optional<DailyLog> kept = co_await keep;
    co_return kept;
}

// Has three outcomes: the stored log, no value when the write has to be queued, or an exception.
// No value covers both a log with earlier changes waiting, for which no request is made, and a
// backend out of reach. A refusal is thrown on to the caller, so that a write the backend rejects
// does not enter the queue.
QCoro::Task<std::optional<DailyLog>> DailyLogRepository::sendLog(Json values, QString offlineLine, bool behind) {
    const repo::Fallback fallback = dailyLogFallback(offlineLine);
    if (behind) {
        qCDebug(fallback.category).noquote() << fallback.line + QStringLiteral("earlier changes still queued");
        co_return std::nullopt;
    }
    std::exception_ptr failure;
    try {
        auto call = m_client->from(QStringLiteral("daily_logs"))
                        .upsert(values, QStringLiteral("child_id,log_date"))
                        .select(kLogSelect)
                        .single()
                        .execute();
        const Json row = co_await call;
        co_return DailyLog::fromMap(row);
    } catch (const BackendException &) {
        // Only the backend's failures are queued; any other error goes on to the caller.
        failure = std::current_exception();
    }
    if (repo::refusedByBackend(failure, false))
        std::rethrow_exception(failure);
    repo::logFailure(fallback.category, fallback.line, failure);
    co_return std::nullopt;
}

QCoro::Task<std::optional<DailyLog>> DailyLogRepository::keepLogWrite(LogWrite write, std::optional<DailyLog> answer) {
    if (answer) {
        // The answer cached and, for a log first known under a local id, its
        // move to the backend's id: one transaction, one durable commit.
        auto keep = m_outbox->keepLogAnswer(write.id, answer->id, cacheWriteOf(*answer));
        if (co_await keep)
            m_outbox->requestDrain();
        co_return answer;
    }
    // The local row and the queued upsert are handed over together, so that neither is kept
    // without the other.
    auto queue = m_outbox->enqueueWith(std::move(write.local), QStringLiteral("daily_log"), QStringLiteral("upsert"),
                                       write.id, write.values);
    co_await queue;
    // This write was held back because of earlier changes and not because a request failed, so the
    // backend may well be reachable and the queue is asked to run now.
    if (write.mustWait)
        m_outbox->requestDrain();
    co_return std::nullopt;
}

// The log as the values written locally give it (the values of a mark hold
// no entries and no notes).
DailyLog DailyLogRepository::buildLogFromCache(const QString &id, const Json &values) {
    Json row = values;
    row["id"] = toJson(id);
    return DailyLog::fromMap(row);
}

// Sends the named columns with the four that place the log, so that an edit of one column does not
// overwrite newer values in the others. For the column teacher_note the values are child, school,
// class, day and the note. A name that toUpsertMap does not give is skipped.
QCoro::Task<DailyLog> DailyLogRepository::upsertLogColumns(DailyLog log, QStringList columns) {
    const Json whole = log.toUpsertMap();
    Json values = Json::object();
    // child_id and log_date form the conflict key of the upsert. The four keys must be present in
    // whole, because operator[] on a const Json does not add a missing one.
    for (const char *key : {"child_id", "school_id", "class_id", "log_date"})
        values[key] = whole[key];
    for (const QString &column : columns) {
        const std::string key = column.toStdString();
        if (auto it = whole.find(key); it != whole.end())
            values[key] = *it;
    }
    auto written = writeLogValues(std::move(log), std::move(values));
    co_return co_await written;
}

// Asks the backend directly, past cache and outbox. No value means that the backend has no log for
// the child and day, while a failed request throws. single() is not used because it would turn a
// missing log into an error.
QCoro::Task<std::optional<DailyLog>> DailyLogRepository::readStoredLog(QString childId, QDate date) {
    auto call = m_client->from(QStringLiteral("daily_logs"))
                    .select(kLogSelect)
                    .eq(QStringLiteral("child_id"), childId)
                    .eq(QStringLiteral("log_date"), dayText(date))
                    .execute();
    const Json answer = co_await call;
    const QList<DailyLog> logs = repo::buildAll<DailyLog>(repo::rowsOf(answer));
    if (logs.isEmpty())
        co_return std::nullopt;
    co_return logs.first();
}

QCoro::Task<DailyLog> DailyLogRepository::upsertLog(DailyLog log) {
    // Taken before log is moved into the call below. This writes the full set of columns from
    // toUpsertMap, where upsertLogColumns picks a few.
    Json values = log.toUpsertMap();
    auto written = writeLogValues(std::move(log), std::move(values));
    co_return co_await written;
}

QCoro::Task<DailyLog> DailyLogRepository::writeLogValues(DailyLog log, Json values) {
    // The child's cached log of the day, else the log's own id.
    auto start = startLogWrite(log.childId, log.logDate, log.id);
    LogWriteStart begun = co_await start;
    LogWrite write = prepareLogWrite(std::move(begun), values, QStringLiteral("[DailyLog] upsertLog offline → outbox: "));
    const QString id = write.id;
    auto sent = runLogWrite(std::move(write));
    const std::optional<DailyLog> answer = co_await sent;
    if (answer)
        co_return *answer;
    // A queued write answers the caller's own log, entries included, under the id it was actually
    // written with. That id differs from the one the log came with when the day was already cached
    // under another.
    log.id = id;
    co_return log;
}

// ---------------------------------------------------------------------------
// Entries

template<class Entry>
QCoro::Task<std::optional<Entry>> DailyLogRepository::insertEntryOrQueue(QString table, QString entity,
                                                                         QString operation, QString id, Json values,
                                                                         sql::Batch local) {
    // The request is a function and not a started task, so sendOrQueue can leave it unsent when
    // the write has to wait. It owns copies of the table name and the values.
    std::function<QCoro::Task<Entry>()> send = [client = m_client, table, values] {
        return sendEntry<Entry>(client, table, values);
    };
    std::optional<QString> logId;
    // An entry can belong to a log that is itself still queued, so the log's id travels with the
    // pending write. Without a text daily_log_id it stays empty.
    if (auto it = values.find("daily_log_id"); it != values.end() && it->is_string())
        logId = QString::fromStdString(it->get<std::string>());
    const repo::PendingWrite write{entity, QStringLiteral("insert"), id, values, logId};
    const QString line = QStringLiteral("[DailyLog] %1 offline → outbox: ").arg(operation);
    auto sent = repo::sendOrQueue<Entry>(m_outbox, write, std::move(local), std::move(send), dailyLogFallback(line));
    // No value means that the insert was queued. The callers then build the entry from their own
    // arguments.
    std::optional<Entry> answer = co_await sent;
    co_return answer;
}

QCoro::Task<MilkEntry> DailyLogRepository::addMilkEntry(std::optional<qint64> amountMl, QString childId,
                                                        QString dailyLogId, QDateTime entryTime,
                                                        MilkSource milkSource, std::optional<QString> notes) {
    // The log may have moved to the backend's id since the caller read it. The current id is
    // looked up before it enters both the values and the cached row.
    dailyLogId = m_outbox->currentDailyLogId(dailyLogId);
    // The id is made here and sent with the row, so the cached entry, the queued insert and the
    // backend's row share it. mergeLocalEntries and dropGoneEntries depend on that to recognise an
    // entry as the same one.
    const QString id = m_uuid();
    const QString time = localTimestamp(entryTime);
    Json values = Json::object();
    values["id"] = toJson(id);
    values["child_id"] = toJson(childId);
    values["daily_log_id"] = toJson(dailyLogId);
    values["entry_time"] = toJson(time);
    // Entries added here are bottle feeds. This text, the one in the cached row and
    // MilkType::bottle in the offline answer have to agree.
    values["milk_type"] = "bottle";
    values["milk_source"] = toJson(MilkSourceX::value(milkSource));
    values["amount_ml"] = amountMl ? Json(*amountMl) : Json(nullptr);
    values["notes"] = toJson(notes);

    MilkEntriesCacheCompanion rest;
    rest.milkSource = MilkSourceX::value(milkSource);
    rest.amountMl = amountMl;
    rest.notes = notes;
    sql::Batch local;
    local.insertOrUpdate(
        m_db->milkEntriesCache(),
        MilkEntriesCacheCompanion::insert(id, childId, dailyLogId, time, QStringLiteral("bottle"), std::move(rest)));

    auto sent = insertEntryOrQueue<MilkEntry>(QStringLiteral("milk_entries"), QStringLiteral("milk_entry"),
                                         QStringLiteral("addMilkEntry"), id, values, std::move(local));
    const std::optional<MilkEntry> answer = co_await sent;
    if (answer)
        co_return *answer;
    co_return MilkEntry{id, childId, dailyLogId, entryTime, amountMl, MilkType::bottle, milkSource, notes};
}

// Follows the steps of addMilkEntry. The values and the cached row are two copies of one entry, so
// both must use the same id, resolved log id and time text.
QCoro::Task<NappyEntry> DailyLogRepository::addNappyEntry(QString childId, QString dailyLogId, QDateTime entryTime,
                                                          NappyType nappyType, std::optional<QString> notes) {
    dailyLogId = m_outbox->currentDailyLogId(dailyLogId);
    const QString id = m_uuid();
    const QString time = localTimestamp(entryTime);
    Json values = Json::object();
    values["id"] = toJson(id);
    values["child_id"] = toJson(childId);
    values["daily_log_id"] = toJson(dailyLogId);
    values["entry_time"] = toJson(time);
    values["nappy_type"] = toJson(NappyTypeX::value(nappyType));
    values["notes"] = toJson(notes);

    NappyEntriesCacheCompanion rest;
    rest.notes = notes;
    sql::Batch local;
    local.insertOrUpdate(m_db->nappyEntriesCache(),
                         NappyEntriesCacheCompanion::insert(id, childId, dailyLogId, time,
                                                            NappyTypeX::value(nappyType), std::move(rest)));

    auto sent = insertEntryOrQueue<NappyEntry>(QStringLiteral("nappy_entries"), QStringLiteral("nappy_entry"),
                                         QStringLiteral("addNappyEntry"), id, values, std::move(local));
    const std::optional<NappyEntry> answer = co_await sent;
    if (answer)
        co_return *answer;
    co_return NappyEntry{id, childId, dailyLogId, entryTime, nappyType, notes};
}

// Records a sleep with its start and end in one insert. sleepEnd comes before sleepStart in the
// parameters and both are QDateTime, so swapped arguments would still compile.
QCoro::Task<SleepEntry> DailyLogRepository::startSleepAtTime(QString childId, QString dailyLogId,
                                                             std::optional<QString> notes, QDateTime sleepEnd,
                                                             QDateTime sleepStart) {
    dailyLogId = m_outbox->currentDailyLogId(dailyLogId);
    const QString id = m_uuid();
    const QString start = localTimestamp(sleepStart);
    const QString end = localTimestamp(sleepEnd);
    Json values = Json::object();
    values["id"] = toJson(id);
    values["child_id"] = toJson(childId);
    values["daily_log_id"] = toJson(dailyLogId);
    values["sleep_start"] = toJson(start);
    values["sleep_end"] = toJson(end);
    // Without notes the key is left out, whereas the milk and nappy inserts send an explicit null.
    if (notes)
        values["notes"] = toJson(*notes);

    SleepEntriesCacheCompanion rest;
    rest.sleepEnd = end;
    sql::Batch local;
    local.insertOrUpdate(m_db->sleepEntriesCache(),
                         SleepEntriesCacheCompanion::insert(id, childId, dailyLogId, start, std::move(rest)));

    auto sent = insertEntryOrQueue<SleepEntry>(QStringLiteral("sleep_entries"), QStringLiteral("sleep_entry"),
                                         QStringLiteral("startSleepAtTime"), id, values, std::move(local));
    const std::optional<SleepEntry> answer = co_await sent;
    if (answer)
        co_return *answer;
    co_return SleepEntry{id, childId, dailyLogId, sleepStart, sleepEnd, notes};
}

QCoro::Task<void> DailyLogRepository::deleteMilkEntry(QString id) {
    auto run = deleteEntry(EntryKind::milk, id);
    co_await run;
}

QCoro::Task<void> DailyLogRepository::deleteNappyEntry(QString id) {
    auto run = deleteEntry(EntryKind::nappy, id);
    co_await run;
}

QCoro::Task<void> DailyLogRepository::deleteSleepEntry(QString id) {
    auto run = deleteEntry(EntryKind::sleep, id);
    co_await run;
}

// The switch picks the names and builds the local delete for the kind; sending or queueing is
// common to the three. The entity texts must match those of the inserts, because that is how a
// queued insert of the same entry is found.
QCoro::Task<void> DailyLogRepository::deleteEntry(EntryKind kind, QString id) {
    QString table, entity, name;
    sql::Batch local;
    switch (kind) {
    case EntryKind::milk: {
        const auto &t = m_db->milkEntriesCache();
        local.deleteWhere(t, t.id.equals(id));
        table = QStringLiteral("milk_entries");
        entity = QStringLiteral("milk_entry");
        name = QStringLiteral("deleteMilkEntry");
        break;
    }
    case EntryKind::nappy: {
        const auto &t = m_db->nappyEntriesCache();
        local.deleteWhere(t, t.id.equals(id));
        table = QStringLiteral("nappy_entries");
        entity = QStringLiteral("nappy_entry");
        name = QStringLiteral("deleteNappyEntry");
        break;
    }
    case EntryKind::sleep: {
        const auto &t = m_db->sleepEntriesCache();
        local.deleteWhere(t, t.id.equals(id));
        table = QStringLiteral("sleep_entries");
        entity = QStringLiteral("sleep_entry");
        name = QStringLiteral("deleteSleepEntry");
        break;
    }
    }

    std::function<QCoro::Task<Json>()> send = [client = m_client, table, id] { return sendDelete(client, table, id); };
    // Entity and id are enough to describe a delete, so the payload is null and no log id is
    // given.
    const repo::PendingWrite write{entity, QStringLiteral("delete"), id, nullptr};
    const QString line = QStringLiteral("[DailyLog] %1 offline → outbox: ").arg(name);
    // A queued insert of this entry makes the delete wait behind it, so that
    // its replay cannot bring the row back.
    auto sent = repo::sendOrQueue<Json>(m_outbox, write, std::move(local), std::move(send), dailyLogFallback(line));
    co_await sent;
}

// ---------------------------------------------------------------------------

const Provider<std::shared_ptr<DailyLogRepository>> dailyLogRepositoryProvider(
    "dailyLogRepositoryProvider", [](Ref ref) {
        // The clock from clockProvider decides whether a mark falls on today and so gets an
        // arrival time; it also stamps the cached rows.
        return std::make_shared<DailyLogRepository>(ref.watch(supabaseClientProvider),
                                                    ref.watch(appDatabaseProvider), ref.watch(outboxServiceProvider),
                                                    &DailyLogRepository::newUuid, nowFunction(ref.watch(clockProvider)));
    });

} // namespace kestrin
