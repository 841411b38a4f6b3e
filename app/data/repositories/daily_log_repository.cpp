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
    if (!time.isValid())
        return std::nullopt;
    return time;
}

repo::Fallback dailyLogFallback(const QString &line) { return repo::Fallback{lcDailyLog, line}; }

// Sends a new entry and answers the row the backend stored.
template<class Entry>
QCoro::Task<Entry> sendEntry(SupabaseClient *client, QString table, Json values) {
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

DailyLogRepository::DailyLogRepository(SupabaseClient *client, std::shared_ptr<AppDatabase> db,
                                       std::shared_ptr<OutboxService> outbox, UuidGenerator uuid, Clock now)
    : m_client(client), m_db(std::move(db)), m_outbox(std::move(outbox)),
      m_uuid(uuid ? std::move(uuid) : UuidGenerator(&DailyLogRepository::newUuid)),
      m_now(now ? std::move(now) : nowFunction(nullptr)) {}

QString DailyLogRepository::newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// ---------------------------------------------------------------------------
// Reading a class's day

QCoro::Task<QList<DailyLog>> DailyLogRepository::getLogsForClass(QString classId, QDate date) {
    std::function<QCoro::Task<QList<DailyLog>>()> online = [this, classId, date] {
        return readLogsFromBackend(classId, date);
    };
    std::function<QCoro::Task<std::optional<QList<DailyLog>>>()> offline = [this, classId, date] {
        return readLogsFromCache(classId, date);
    };
    auto read = repo::readThrough<QList<DailyLog>>(
        dailyLogFallback(QStringLiteral("[DailyLog] getLogsForClass offline → cache: ")), std::move(online),
        std::move(offline));
    repo::Fetched<QList<DailyLog>> fetched = co_await read;
    co_return std::move(fetched.value);
}

QCoro::Task<QList<DailyLog>> DailyLogRepository::readLogsFromBackend(QString classId, QDate date) {
    auto call = m_client->from(QStringLiteral("daily_logs"))
                    .select(kLogSelect)
                    .eq(QStringLiteral("class_id"), classId)
                    .eq(QStringLiteral("log_date"), dayText(date))
                    .execute();
    const Json answer = co_await call;
    const QList<DailyLog> logs = repo::buildAll<DailyLog>(repo::rowsOf(answer));
    for (const DailyLog &log : logs) {
        // A log written on this machine before its id was known moves to the backend's id.
        const auto &t = m_db->dailyLogsCache();
        sql::Query sameDay;
        sameDay.where = t.childId.equals(log.childId) && t.logDate.equals(dayText(log.logDate)) &&
                        t.id.notEquals(log.id);
        auto others = m_db->select(t, std::move(sameDay));
        const std::vector<DailyLogsCacheData> localRows = co_await others;
        for (const DailyLogsCacheData &row : localRows) {
            auto remap = m_outbox->remapDailyLogId(row.id, log.id);
            co_await remap;
        }
        auto write = cacheDailyLog(log);
        co_await write;
    }
    QList<DailyLog> merged;
    for (const DailyLog &log : logs) {
        auto merge = mergePendingEntries(log);
        DailyLog full = co_await merge;
        merged.append(std::move(full));
    }
    co_return merged;
}

QCoro::Task<void> DailyLogRepository::cacheDailyLog(DailyLog log) {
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
    row.updatedAt = m_now();
    auto write = m_db->insertOrUpdate(m_db->dailyLogsCache(), std::move(row));
    co_await write;
}

QCoro::Task<std::optional<QList<DailyLog>>> DailyLogRepository::readLogsFromCache(QString classId, QDate date) {
    const auto &t = m_db->dailyLogsCache();
    sql::Query query;
    query.where = t.classId.equals(classId) && t.logDate.equals(dayText(date));
    query.orderBy = {t.logDate.desc()};
    auto select = m_db->select(t, std::move(query));
    const std::vector<DailyLogsCacheData> rows = co_await select;
    QList<DailyLog> logs;
    for (const DailyLogsCacheData &row : rows) {
        DailyLog log;
        bool built = false;
        if (auto payload = objectFromText(row.payloadJson)) {
            (*payload)["id"] = row.id.toStdString();
            // A cached payload that no longer builds is read from the row's columns.
            try {
                log = DailyLog::fromMap(*payload);
                built = true;
            } catch (const RecordFormatError &) {
            }
        }
        if (!built)
            log = shallowLogFromRow(row);
        auto merge = mergePendingEntries(log);
        DailyLog full = co_await merge;
        logs.append(std::move(full));
    }
    co_return std::optional<QList<DailyLog>>(std::move(logs));
}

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

QCoro::Task<DailyLog> DailyLogRepository::mergePendingEntries(DailyLog log) {
    QSet<QString> potty, sleep, nappy, milk;
    for (const auto &e : log.pottyEntries) potty.insert(e.id);
    for (const auto &e : log.sleepEntries) sleep.insert(e.id);
    for (const auto &e : log.nappyEntries) nappy.insert(e.id);
    for (const auto &e : log.milkEntries) milk.insert(e.id);

    const auto &pt = m_db->pottyEntriesCache();
    const auto &st = m_db->sleepEntriesCache();
    const auto &nt = m_db->nappyEntriesCache();
    const auto &mt = m_db->milkEntriesCache();
    auto readPotty = m_db->select(pt, {.where = pt.dailyLogId.equals(log.id)});
    const auto pottyRows = co_await readPotty;
    auto readSleep = m_db->select(st, {.where = st.dailyLogId.equals(log.id)});
    const auto sleepRows = co_await readSleep;
    auto readNappy = m_db->select(nt, {.where = nt.dailyLogId.equals(log.id)});
    const auto nappyRows = co_await readNappy;
    auto readMilk = m_db->select(mt, {.where = mt.dailyLogId.equals(log.id)});
    const auto milkRows = co_await readMilk;

    for (const auto &r : pottyRows) {
        if (potty.contains(r.id))
            continue;
        log.pottyEntries.append({r.id, r.childId, r.dailyLogId, cachedTime(r.entryTime).value_or(QDateTime()),
                                 PottyTypeX::fromString(r.pottyType), r.notes});
    }
    for (const auto &r : sleepRows) {
        if (sleep.contains(r.id))
            continue;
        log.sleepEntries.append({r.id, r.childId, r.dailyLogId, cachedTime(r.sleepStart).value_or(QDateTime()),
                                 cachedTime(r.sleepEnd), std::nullopt});
    }
    for (const auto &r : nappyRows) {
        if (nappy.contains(r.id))
            continue;
        log.nappyEntries.append({r.id, r.childId, r.dailyLogId, cachedTime(r.entryTime).value_or(QDateTime()),
                                 NappyTypeX::fromString(r.nappyType), r.notes});
    }
    for (const auto &r : milkRows) {
        if (milk.contains(r.id))
            continue;
        log.milkEntries.append({r.id, r.childId, r.dailyLogId, cachedTime(r.entryTime).value_or(QDateTime()),
                                r.amountMl, MilkTypeX::fromString(r.milkType), MilkSourceX::fromString(r.milkSource),
                                r.notes});
    }
    co_return log;
}

// ---------------------------------------------------------------------------
// Log writes

QCoro::Task<DailyLog> DailyLogRepository::markPresent(QString childId, QString classId, QDate date,
                                                      std::optional<ArrivalMood> arrivalMood, QString schoolId) {
    Json values = Json::object();
    values["child_id"] = toJson(childId);
    values["school_id"] = toJson(schoolId);
    values["class_id"] = toJson(classId);
    values["log_date"] = toJson(dayText(date));
    values["is_present"] = true;
    values["arrival_time"] = toJson(localTimestamp(m_now()));
    values["arrival_mood"] = arrivalMood ? toJson(ArrivalMoodX::value(*arrivalMood)) : Json(nullptr);
    auto write = upsertWithFallback(childId, date, std::move(values));
    DailyLog log = co_await write;
    co_return log;
}

QCoro::Task<DailyLog> DailyLogRepository::markAbsent(QString childId, QString classId, QDate date, QString schoolId) {
    Json values = Json::object();
    values["child_id"] = toJson(childId);
    values["school_id"] = toJson(schoolId);
    values["class_id"] = toJson(classId);
    values["log_date"] = toJson(dayText(date));
    values["is_present"] = false;
    values["absence_reason"] = nullptr;
    auto write = upsertWithFallback(childId, date, std::move(values));
    DailyLog log = co_await write;
    co_return log;
}

QCoro::Task<DailyLog> DailyLogRepository::upsertWithFallback(QString childId, QDate date, Json values) {
    auto find = findCacheIdByChildDate(childId, date);
    std::optional<QString> cached = co_await find;
    const QString id = cached ? *cached : m_uuid();
    auto sent = writeLog(id, values, QStringLiteral("[DailyLog] offline mark → outbox: "));
    const std::optional<DailyLog> answer = co_await sent;
    if (answer)
        co_return *answer;
    co_return buildLogFromCache(id, values);
}

// The local row first, then the backend; the upsert is queued when the
// backend cannot be reached (none is answered then).
QCoro::Task<std::optional<DailyLog>> DailyLogRepository::writeLog(QString id, Json values, QString offlineLine) {
    auto local = upsertCacheRow(id, values);
    co_await local;
    std::function<QCoro::Task<DailyLog>()> send = [this, id, values] { return sendLog(id, values); };
    const repo::PendingWrite write{QStringLiteral("daily_log"), QStringLiteral("upsert"), id, values};
    auto sent = repo::sendOrQueue<DailyLog>(m_outbox, write, std::move(send), dailyLogFallback(offlineLine));
    std::optional<DailyLog> answer = co_await sent;
    co_return answer;
}

// Upserts the values on the backend, moves the local row to the backend's id
// of the log and caches the answer.
QCoro::Task<DailyLog> DailyLogRepository::sendLog(QString cacheId, Json values) {
    auto call = m_client->from(QStringLiteral("daily_logs"))
                    .upsert(values, QStringLiteral("child_id,log_date"))
                    .select(kLogSelect)
                    .single()
                    .execute();
    const Json row = co_await call;
    DailyLog log = DailyLog::fromMap(row);
    if (log.id != cacheId) {
        auto remap = m_outbox->remapDailyLogId(cacheId, log.id);
        co_await remap;
    }
    auto write = cacheDailyLog(log);
    co_await write;
    co_return log;
}

QCoro::Task<std::optional<QString>> DailyLogRepository::findCacheIdByChildDate(QString childId, QDate date) {
    const auto &t = m_db->dailyLogsCache();
    sql::Query query;
    query.where = t.childId.equals(childId) && t.logDate.equals(dayText(date));
    query.limit = 1;
    auto select = m_db->select(t, std::move(query));
    const std::vector<DailyLogsCacheData> rows = co_await select;
    std::optional<QString> id;
    if (!rows.empty())
        id = rows.front().id;
    co_return id;
}

QCoro::Task<void> DailyLogRepository::upsertCacheRow(QString id, Json values) {
    const auto &t = m_db->dailyLogsCache();
    auto read = m_db->select(t, {.where = t.id.equals(id), .limit = 1});
    const std::vector<DailyLogsCacheData> rows = co_await read;
    Json merged = Json::object();
    if (!rows.empty())
        merged = objectFromText(rows.front().payloadJson).value_or(Json::object());
    for (auto it = values.begin(); it != values.end(); ++it)
        merged[it.key()] = it.value();

    DailyLogsCacheCompanion row;
    row.id = id;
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
    auto write = m_db->insertOrUpdate(t, std::move(row));
    co_await write;
}

// The log as the values written locally give it (the values of a mark hold
// no entries and no notes).
DailyLog DailyLogRepository::buildLogFromCache(const QString &id, const Json &values) {
    Json row = values;
    row["id"] = toJson(id);
    return DailyLog::fromMap(row);
}

QCoro::Task<DailyLog> DailyLogRepository::upsertLog(DailyLog log) {
    const Json values = log.toUpsertMap();
    auto find = findCacheIdByChildDate(log.childId, log.logDate);
    std::optional<QString> cached = co_await find;
    QString id = cached ? *cached : log.id;
    if (id.isEmpty())
        id = m_uuid();
    auto sent = writeLog(id, values, QStringLiteral("[DailyLog] upsertLog offline → outbox: "));
    const std::optional<DailyLog> answer = co_await sent;
    if (answer)
        co_return *answer;
    log.id = id;
    co_return log;
}

// ---------------------------------------------------------------------------
// Entries

template<class Entry>
QCoro::Task<std::optional<Entry>> DailyLogRepository::insertEntryOrQueue(QString table, QString entity,
                                                                         QString operation, QString id, Json values) {
    std::function<QCoro::Task<Entry>()> send = [client = m_client, table, values] {
        return sendEntry<Entry>(client, table, values);
    };
    const repo::PendingWrite write{entity, QStringLiteral("insert"), id, values};
    const QString line = QStringLiteral("[DailyLog] %1 offline → outbox: ").arg(operation);
    auto sent = repo::sendOrQueue<Entry>(m_outbox, write, std::move(send), dailyLogFallback(line));
    std::optional<Entry> answer = co_await sent;
    co_return answer;
}

QCoro::Task<MilkEntry> DailyLogRepository::addMilkEntry(std::optional<qint64> amountMl, QString childId,
                                                        QString dailyLogId, QDateTime entryTime,
                                                        MilkSource milkSource, std::optional<QString> notes) {
    dailyLogId = m_outbox->currentDailyLogId(dailyLogId);
    const QString id = m_uuid();
    const QString time = localTimestamp(entryTime);
    Json values = Json::object();
    values["id"] = toJson(id);
    values["child_id"] = toJson(childId);
    values["daily_log_id"] = toJson(dailyLogId);
    values["entry_time"] = toJson(time);
    values["milk_type"] = "bottle";
    values["milk_source"] = toJson(MilkSourceX::value(milkSource));
    values["amount_ml"] = amountMl ? Json(*amountMl) : Json(nullptr);
    values["notes"] = toJson(notes);

    MilkEntriesCacheCompanion rest;
    rest.milkSource = MilkSourceX::value(milkSource);
    rest.amountMl = amountMl;
    rest.notes = notes;
    auto local = m_db->insertOrUpdate(
        m_db->milkEntriesCache(),
        MilkEntriesCacheCompanion::insert(id, childId, dailyLogId, time, QStringLiteral("bottle"), std::move(rest)));
    co_await local;

    auto sent = insertEntryOrQueue<MilkEntry>(QStringLiteral("milk_entries"), QStringLiteral("milk_entry"),
                                         QStringLiteral("addMilkEntry"), id, values);
    const std::optional<MilkEntry> answer = co_await sent;
    if (answer)
        co_return *answer;
    co_return MilkEntry{id, childId, dailyLogId, entryTime, amountMl, MilkType::bottle, milkSource, notes};
}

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
    auto local = m_db->insertOrUpdate(m_db->nappyEntriesCache(),
                                      NappyEntriesCacheCompanion::insert(id, childId, dailyLogId, time,
                                                                         NappyTypeX::value(nappyType), std::move(rest)));
    co_await local;

    auto sent = insertEntryOrQueue<NappyEntry>(QStringLiteral("nappy_entries"), QStringLiteral("nappy_entry"),
                                         QStringLiteral("addNappyEntry"), id, values);
    const std::optional<NappyEntry> answer = co_await sent;
    if (answer)
        co_return *answer;
    co_return NappyEntry{id, childId, dailyLogId, entryTime, nappyType, notes};
}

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
    if (notes)
        values["notes"] = toJson(*notes);

    SleepEntriesCacheCompanion rest;
    rest.sleepEnd = end;
    auto local = m_db->insertOrUpdate(m_db->sleepEntriesCache(),
                                      SleepEntriesCacheCompanion::insert(id, childId, dailyLogId, start, std::move(rest)));
    co_await local;

    auto sent = insertEntryOrQueue<SleepEntry>(QStringLiteral("sleep_entries"), QStringLiteral("sleep_entry"),
                                         QStringLiteral("startSleepAtTime"), id, values);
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

QCoro::Task<void> DailyLogRepository::deleteEntry(EntryKind kind, QString id) {
    QString table, entity, name;
    switch (kind) {
    case EntryKind::milk: {
        const auto &t = m_db->milkEntriesCache();
        auto local = m_db->deleteWhere(t, t.id.equals(id));
        co_await local;
        table = QStringLiteral("milk_entries");
        entity = QStringLiteral("milk_entry");
        name = QStringLiteral("deleteMilkEntry");
        break;
    }
    case EntryKind::nappy: {
        const auto &t = m_db->nappyEntriesCache();
        auto local = m_db->deleteWhere(t, t.id.equals(id));
        co_await local;
        table = QStringLiteral("nappy_entries");
        entity = QStringLiteral("nappy_entry");
        name = QStringLiteral("deleteNappyEntry");
        break;
    }
    case EntryKind::sleep: {
        const auto &t = m_db->sleepEntriesCache();
        auto local = m_db->deleteWhere(t, t.id.equals(id));
        co_await local;
        table = QStringLiteral("sleep_entries");
        entity = QStringLiteral("sleep_entry");
        name = QStringLiteral("deleteSleepEntry");
        break;
    }
    }

    std::function<QCoro::Task<Json>()> send = [client = m_client, table, id] { return sendDelete(client, table, id); };
    const repo::PendingWrite write{entity, QStringLiteral("delete"), id, nullptr};
    const QString line = QStringLiteral("[DailyLog] %1 offline → outbox: ").arg(name);
    auto sent = repo::sendOrQueue<Json>(m_outbox, write, std::move(send), dailyLogFallback(line));
    const std::optional<Json> deleted = co_await sent;
    if (!deleted)
        co_return;
    // An insert of this entry still waiting in the outbox would bring the row
    // back when it is replayed: the delete follows it.
    auto waiting = m_outbox->hasPending(entity, id);
    const bool queued = co_await waiting;
    if (queued) {
        auto queue = m_outbox->enqueue(entity, QStringLiteral("delete"), id);
        co_await queue;
    }
}

// ---------------------------------------------------------------------------

const Provider<std::shared_ptr<DailyLogRepository>> dailyLogRepositoryProvider(
    "dailyLogRepositoryProvider", [](Ref ref) {
        return std::make_shared<DailyLogRepository>(ref.watch(supabaseClientProvider),
                                                    ref.watch(appDatabaseProvider), ref.watch(outboxServiceProvider),
                                                    &DailyLogRepository::newUuid, nowFunction(ref.watch(clockProvider)));
    });

} // namespace kestrin
