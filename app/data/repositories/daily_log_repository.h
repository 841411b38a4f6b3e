#pragma once

// The daily care log's only gateway to its data.
//
// Reads go to the backend first and write every log they receive through to
// the local care-log cache; the entries recorded on this machine that the
// backend does not have yet are added to the answer. Without the backend the
// class's day is answered from the cache.
//
// Writes are local first: the cache is written, then the backend; when the
// backend cannot be reached the write is queued in the outbox and answered
// from what was written locally. The backend keeps one log per child and day
// (upserts on "child_id,log_date"); once its id for a log is known, the local
// cache and the queued writes use it too.

#include "data/models/daily_log.h"

#include "core/backend/supabase_client.h"
#include "core/db/app_database.h"
#include "core/sync/outbox_service.h"
#include "data/repositories/repository_support.h"

#include "state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrin {

class DailyLogRepository {
public:
    using Json = nlohmann::ordered_json;
    using UuidGenerator = std::function<QString()>;

    using Clock = std::function<QDateTime()>;

    // `now` stamps arrivals and cache rows (the system's time when none is given).
    DailyLogRepository(SupabaseClient *client, std::shared_ptr<AppDatabase> db, std::shared_ptr<OutboxService> outbox,
                       UuidGenerator uuid, Clock now = {});

    // The logs of the class for the day, each with its entries.
    QCoro::Task<QList<DailyLog>> getLogsForClass(QString classId, QDate date);
    // The same, telling whether the local cache answered (the backend had
    // failed, or had not answered in time).
    QCoro::Task<repo::Fetched<QList<DailyLog>>> fetchLogsForClass(QString classId, QDate date);

    QCoro::Task<DailyLog> markPresent(QString childId, QString classId, QDate date,
                                      std::optional<ArrivalMood> arrivalMood, QString schoolId);
    QCoro::Task<DailyLog> markAbsent(QString childId, QString classId, QDate date, QString schoolId);
    // Marks the children present (arrived now, no mood; each child once)
    // one after the other, as markPresent would one by one: each child's
    // upsert is sent once the backend has answered the one before, in the
    // order given. While one child's answer is kept locally, the next
    // child's upsert is on its way; `marked` is told each child's log, in
    // order, once it is kept (or queued). The first failure ends the run:
    // the children sent before it are kept and told, then the failure
    // reaches the caller. Answers how many children were marked.
    QCoro::Task<int> markPresentInTurn(QStringList childIds, QString classId, QDate date, QString schoolId,
                                       std::function<void(const DailyLog &)> marked);
    // Marks the children present (arrived now, no mood; each child once) in
    // one step: one read of their cached logs, one bulk upsert of all of
    // them, and one transaction that keeps every answer, so the local store
    // holds all of the marks or none. A child whose log still has queued
    // changes is queued behind them rather than sent. When the backend
    // cannot be reached, every child's local row and its queued upsert (one
    // per child) are kept in that one transaction. `marked` is told each
    // child's log, in the order given, once all are kept. A refusal of the
    // bulk upsert writes nothing anywhere; the children are then marked one
    // after the other (markPresentInTurn), so that those before the refused
    // one are marked and the refusal reaches the caller. Answers how many
    // children were marked.
    QCoro::Task<int> markAllPresent(QStringList childIds, QString classId, QDate date, QString schoolId,
                                    std::function<void(const DailyLog &)> marked);
    QCoro::Task<DailyLog> upsertLog(DailyLog log);
    // The same write carrying only the named columns of the log (besides the
    // child, school, class and day): the backend's other columns, and the
    // local copy's, stay as stored, also when the write is replayed later.
    QCoro::Task<DailyLog> upsertLogColumns(DailyLog log, QStringList columns);
    // The child's log of the day as the backend holds it now, with its
    // entries; none when it has none. Never answered from the local cache: a
    // backend failure reaches the caller.
    QCoro::Task<std::optional<DailyLog>> readStoredLog(QString childId, QDate date);

    QCoro::Task<MilkEntry> addMilkEntry(std::optional<qint64> amountMl, QString childId, QString dailyLogId,
                                        QDateTime entryTime, MilkSource milkSource,
                                        std::optional<QString> notes = std::nullopt);
    QCoro::Task<NappyEntry> addNappyEntry(QString childId, QString dailyLogId, QDateTime entryTime,
                                          NappyType nappyType, std::optional<QString> notes = std::nullopt);
    QCoro::Task<SleepEntry> startSleepAtTime(QString childId, QString dailyLogId, std::optional<QString> notes,
                                             QDateTime sleepEnd, QDateTime sleepStart);

    QCoro::Task<void> deleteMilkEntry(QString id);
    QCoro::Task<void> deleteNappyEntry(QString id);
    QCoro::Task<void> deleteSleepEntry(QString id);

    // A new version-4 UUID, as text without braces.
    static QString newUuid();

private:
    enum class EntryKind { milk, nappy, sleep };

    QCoro::Task<DailyLog> upsertWithFallback(QString childId, QDate date, Json values);
    Json presentValues(const QString &childId, const QString &classId, const QDate &date,
                       std::optional<ArrivalMood> arrivalMood, const QString &schoolId) const;

    // A log write in three steps: what it starts from (one job of the
    // database worker), the send, and keeping what became of it (one more
    // job, one transaction).
    //
    // What the write starts from: the id it goes under (the child's cached
    // log of the day, else `knownId`; empty when neither, for a new id), that
    // row as cached, and whether the write must wait behind queued changes
    // of the log.
    struct LogWriteStart {
        QString id;
        std::optional<DailyLogsCacheData> row;
        bool mustWait = false;
    };
    QCoro::Task<LogWriteStart> startLogWrite(QString childId, QDate date, QString knownId);
    // The starts of the children's writes on one day, in the order given, in
    // one job of the database worker.
    QCoro::Task<std::vector<LogWriteStart>> startLogWrites(QStringList childIds, QDate date);
    // A write ready to go: its id (a new one when the start had none), the
    // values sent and the local row with the values merged into what it held.
    struct LogWrite {
        QString id;
        Json values;
        sql::Batch local;
        bool mustWait = false;
        QString offlineLine;
    };
    LogWrite prepareLogWrite(LogWriteStart start, Json values, QString offlineLine) const;
    // The backend's answer to the upsert; none when the write must wait
    // behind queued changes (nothing is sent) or the backend cannot be
    // reached (the line is logged). A refusal, or an answer that is no log,
    // reaches the caller.
    QCoro::Task<std::optional<DailyLog>> sendLog(Json values, QString offlineLine, bool behind);
    // Keeps the answer (under the backend's id, the local row moved to it)
    // or, without one, the local row and the queued upsert; a drain is asked
    // for when anything waits. Answers the answer.
    QCoro::Task<std::optional<DailyLog>> keepLogWrite(LogWrite write, std::optional<DailyLog> answer);
    // The three steps after the start: the answer, or none when queued.
    QCoro::Task<std::optional<DailyLog>> runLogWrite(LogWrite write);
    // Writes `values` (the log's key columns and those to change) as the
    // child's log of the day: upsertLog and upsertLogColumns.
    QCoro::Task<DailyLog> writeLogValues(DailyLog log, Json values);
    // The last step of a mark: the log kept (the answer, else the log as
    // queued), then told to `marked`.
    QCoro::Task<DailyLog> keepMark(LogWrite write, std::optional<DailyLog> answer,
                                   std::function<void(const DailyLog &)> marked);
    // The care-log cache tables, for work on the database worker.
    struct CacheTables {
        const DailyLogsCacheTable *logs;
        const PottyEntriesCacheTable *potty;
        const SleepEntriesCacheTable *sleep;
        const NappyEntriesCacheTable *nappy;
        const MilkEntriesCacheTable *milk;
    };
    // The entries of one log recorded on this machine.
    struct LocalEntries {
        std::vector<PottyEntriesCacheData> potty;
        std::vector<SleepEntriesCacheData> sleep;
        std::vector<NappyEntriesCacheData> nappy;
        std::vector<MilkEntriesCacheData> milk;
    };
    CacheTables cacheTables() const;
    // The write of a log the backend answered into the cache.
    sql::Batch cacheWriteOf(const DailyLog &log) const;
    // On the worker: the local entries of the logs, by log id.
    static QHash<QString, LocalEntries> readLocalEntries(sql::Connection &c, const CacheTables &t,
                                                         const QStringList &logIds);
    // The log with the local entries it does not hold yet added after its own.
    static DailyLog mergeLocalEntries(DailyLog log, const LocalEntries *local);
    static DailyLogsCacheCompanion cacheRowOf(const DailyLog &log, const QDateTime &now);
    QCoro::Task<std::optional<QList<DailyLog>>> readLogsFromCache(QString classId, QDate date);
    QCoro::Task<QList<DailyLog>> readLogsFromBackend(QString classId, QDate date);
    // After a successful read of a class's day: drops the cached logs and
    // entries that the backend no longer has (deleted on another device),
    // keeping every row the outbox still holds a write for. On the worker.
    static void dropRowsGoneFromBackend(sql::Connection &c, const CacheTables &t, const PendingOperationsTable &ops,
                                        const QString &classId, const QDate &date, const QList<DailyLog> &logs);
    QCoro::Task<void> deleteEntry(EntryKind kind, QString id);
    // Sends a new entry (`local`: its cache row); when the backend cannot be
    // reached, logs the operation's offline line, keeps the row and queues
    // the insert, and answers none.
    template<class Entry>
    QCoro::Task<std::optional<Entry>> insertEntryOrQueue(QString table, QString entity, QString operation, QString id,
                                                         Json values, sql::Batch local);

    static DailyLog buildLogFromCache(const QString &id, const Json &values);
    static DailyLog shallowLogFromRow(const DailyLogsCacheData &row);
    // The log a cache row holds (its payload, else its columns).
    static DailyLog logFromCacheRow(const DailyLogsCacheData &row);
    // The logs whose change made here waits in the outbox to be sent.
    static QSet<QString> logsWaitingToBeSent(const std::vector<PendingOperation> &operations);
    // A log as this machine holds it, with the entries the backend answered.
    static DailyLog withEntriesOf(DailyLog held, const DailyLog &answered);

    SupabaseClient *m_client;
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<OutboxService> m_outbox;
    UuidGenerator m_uuid;
    Clock m_now;
};

// The one repository of the container, over the backend client, the
// database and the outbox.
extern const Provider<std::shared_ptr<DailyLogRepository>> dailyLogRepositoryProvider;

} // namespace kestrin
