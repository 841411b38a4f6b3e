#include "app_database.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>

namespace kestrin {

const QString AppDatabase::kFileName = QStringLiteral("kestrin_staff.sqlite");

const Provider<std::shared_ptr<AppDatabase>> appDatabaseProvider("appDatabaseProvider", [](Ref ref) {
    auto db = std::make_shared<AppDatabase>();
    std::weak_ptr<AppDatabase> weak = db;
    ref.onDispose([weak] {
        if (auto live = weak.lock())
            fireAndForget(live->close());
    });
    return db;
});

namespace {

// How deep the current thread is inside the delivery of a completion. The
// last holder of a database may let it go right there.
thread_local int t_deliveryDepth = 0;

void deliver(const std::function<void(std::exception_ptr)> &finish, std::exception_ptr error) {
    ++t_deliveryDepth;
    finish(error);
    --t_deliveryDepth;
}

// SQLite's temporary directory is process-wide: it is set by the first
// opening of the process and never asked for again, whether or not the
// platform answered a path.
void prepareTemporaryDirectory(const std::function<std::optional<QString>()> &provider) {
    static std::mutex mutex;
    static bool done = false;
    std::lock_guard lock(mutex);
    if (done)
        return;
    const std::optional<QString> dir = provider ? provider() : AppDatabase::defaultTemporaryDirectory();
    if (dir && !dir->isEmpty())
        sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::toNativeSeparators(*dir).toUtf8().constData());
    done = true;
}

bool hasColumn(sql::Connection &c, const QString &table, const QString &column) {
    bool found = false;
    c.forEachRow({QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"), {table, column}},
                 [&found](const std::vector<sql::SqlValue> &) { found = true; });
    return found;
}

// Operations queued before their owners were kept: an incident is its
// reporter's; the rest belong to the user whose school roles were read last
// (the one signed in on this machine then). What neither names stays without
// an owner and replays under whoever signs in, as it always did.
void attributeQueuedOperations(sql::Connection &c) {
    c.executeScript(QStringLiteral(
        "UPDATE \"pending_operations\" SET \"user_id\" = json_extract(\"payload_json\", '$.reported_by') "
        "WHERE \"user_id\" IS NULL AND \"entity\" = 'incident' "
        "AND CASE WHEN json_valid(\"payload_json\") THEN json_type(\"payload_json\", '$.reported_by') END = 'text';"));
    bool hasCache = false;
    c.forEachRow({QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'entity_cache'"), {}},
                 [&hasCache](const std::vector<sql::SqlValue> &) { hasCache = true; });
    if (!hasCache)
        return;
    c.executeScript(QStringLiteral(
        "UPDATE \"pending_operations\" SET \"user_id\" = (SELECT \"scope_key\" FROM \"entity_cache\" "
        "WHERE \"entity_type\" = 'user_roles' AND \"scope_key\" IS NOT NULL LIMIT 1) "
        "WHERE \"user_id\" IS NULL AND (SELECT count(DISTINCT \"scope_key\") FROM \"entity_cache\" "
        "WHERE \"entity_type\" = 'user_roles') = 1;"));
}

// Brings the file to the current schema version. The steps and the version
// write run in one transaction: an interrupted upgrade leaves the file at its
// old version and shape, and the next opening upgrades it again.
void migrate(sql::Connection &c, const std::function<void(const QString &)> &afterPart) {
    const int from = c.userVersion();
    if (from == AppDatabase::kSchemaVersion)
        return;
    auto finished = [&afterPart](const char *part) {
        if (afterPart)
            afterPart(QString::fromLatin1(part));
    };
    const DailyLogsCacheTable dailyLogs;
    const PottyEntriesCacheTable potty;
    const SleepEntriesCacheTable sleep;
    const NappyEntriesCacheTable nappy;
    const MilkEntriesCacheTable milk;
    const IncidentsCacheTable incidents;
    const EntityCacheTable entities;
    const PendingOperationsTable outbox;

    c.executeScript(QStringLiteral("BEGIN;"));
    try {
        if (from == 0) {
            for (const sql::TableDescription *t : std::initializer_list<const sql::TableDescription *>{
                     &dailyLogs, &potty, &sleep, &nappy, &milk, &incidents, &entities, &outbox})
                c.executeScript(t->createStatement());
            finished("create");
        } else {
            // Each part tests the old version only, never the present shape of the file.
            if (from < 2) {
                for (const sql::TableDescription *t :
                     std::initializer_list<const sql::TableDescription *>{&potty, &sleep, &nappy, &milk})
                    c.executeScript(t->createStatement());
                finished("v2");
            }
            if (from < 3) {
                c.executeScript(entities.createStatement());
                finished("v3");
            }
            if (from < 4) {
                c.executeScript(dailyLogs.addColumnStatement(QStringLiteral("payload_json")));
                finished("v4");
            }
            if (from >= 2 && from <= 4) {
                c.executeScript(milk.addColumnStatement(QStringLiteral("milk_source")));
                finished("v5");
            }
            // A later version's file keeps its shape, but the outbox needs its owners.
            if (from < 6 || (from > AppDatabase::kSchemaVersion && !hasColumn(c, QStringLiteral("pending_operations"),
                                                                              QStringLiteral("user_id")))) {
                c.executeScript(outbox.addColumnStatement(QStringLiteral("user_id")));
                attributeQueuedOperations(c);
                finished("v6");
            }
        }
        c.setUserVersion(AppDatabase::kSchemaVersion);
        c.executeScript(QStringLiteral("COMMIT;"));
    } catch (...) {
        try {
            c.executeScript(QStringLiteral("ROLLBACK;"));
        } catch (...) {
        }
        throw;
    }
}

// Durable but cheap commits: a write-ahead log, synced in full at every
// commit, so that an acknowledged write survives a power loss. Set on every
// opening (neither setting changes what the file holds).
void configureConnection(sql::Connection &c) {
    c.executeScript(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"));
}

// The lookups' indexes, made when missing. They are no schema change: the
// user version stays as it is. A failure (a full disk while indexing a large
// table) leaves the store usable without them; the next opening tries again.
void ensureIndexes(sql::Connection &c) {
    try {
        sql::inTransaction(c, [&c] {
            for (const sql::SecondaryIndex &index : sql::secondaryIndexes())
                c.executeScript(index.createStatement);
        });
    } catch (const sql::DatabaseError &e) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("[Database] indexes not made: ") +
                                               QString::fromUtf8(e.what());
    }
}

// A file that SQLite cannot read as a database: garbage, a truncated or
// otherwise damaged file, or a folder in its place.
bool isDamaged(const sql::DatabaseError &error, const QString &path) {
    if (QFileInfo(path).isDir())
        return true;
    const int primary = error.code() & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Opens the file, checks that it is sound and brings it to the current version.
std::unique_ptr<sql::Connection> openSound(const QString &path, bool ownerOnlyDirectory,
                                           const std::function<void(const QString &)> &afterPart) {
    auto c = sql::Connection::open(path, ownerOnlyDirectory);
    const QString problem = c->integrityProblem();
    if (!problem.isEmpty())
        throw sql::DatabaseError(SQLITE_CORRUPT, SQLITE_CORRUPT,
                                 QStringLiteral("The database file %1 is damaged: %2").arg(path, problem));
    configureConnection(*c);
    migrate(*c, afterPart);
    ensureIndexes(*c);
    return c;
}

// Renames a damaged file (or folder) and its journals out of the way, keeping
// them for a look later; answers the new name, or nothing when it could not move.
std::optional<QString> moveAside(const QString &path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QDir().rename(path, target))
        return std::nullopt;
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString side = path + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            QDir().rename(side, target + QLatin1String(suffix));
    }
    return target;
}

// The ids of the operations queued in a damaged file, as far as it names
// them. A damaged page ends a walk of the table in id order, but not the rows
// past it: past the damage, ids are looked up one by one (a lookup reaches a
// row through the tree's upper pages, not its neighbours) up to the highest
// id the table ever gave. The outbox's indexes name every row's id apart from
// the rows' own pages, so a walk of one that ends gives the whole list, and
// with it how many rows the damage took.
struct KnownIds {
    std::set<qint64> ids;
    bool complete = false; // some walk reached the end: no row is missing from `ids`
};

template<class Prepare>
KnownIds knownQueuedIds(sqlite3 *old, const Prepare &prepare) {
    KnownIds known;
    // Each index of the outbox, walked without reading the table.
    for (const char *index : {"pending_operations_head", "pending_operations_row"}) {
        const QByteArray text = QByteArray("SELECT \"id\" FROM \"pending_operations\" INDEXED BY \"") + index + '"';
        sqlite3_stmt *stmt = prepare(text.constData());
        if (!stmt)
            continue; // no such index (a file of an older version, or one whose indexes were never made)
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            known.ids.insert(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        known.complete = known.complete || rc == SQLITE_DONE;
    }

    // The highest id the table gave (its rows' ids only rise).
    std::optional<qint64> highest;
    if (sqlite3_stmt *stmt = prepare("SELECT \"seq\" FROM \"sqlite_sequence\" WHERE \"name\" = 'pending_operations'")) {
        if (sqlite3_step(stmt) == SQLITE_ROW)
            highest = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    if (!known.ids.empty())
        highest = std::max(highest.value_or(0), *known.ids.rbegin());

    // The table in id order; past a damaged page, one id at a time until a
    // lookup lands on a sound page again, then in order from there.
    sqlite3_stmt *walk = prepare("SELECT \"id\" FROM \"pending_operations\" WHERE \"id\" > ? ORDER BY \"id\"");
    sqlite3_stmt *probe = prepare("SELECT \"id\" FROM \"pending_operations\" WHERE \"id\" = ?");
    if (walk && probe) {
        constexpr qint64 kMostLookups = 1000000; // past this many, the rest counts as unknown
        qint64 after = std::numeric_limits<qint64>::min();
        qint64 lookups = 0;
        bool damaged = false;
        for (;;) {
            sqlite3_reset(walk);
            sqlite3_bind_int64(walk, 1, after);
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(walk)) == SQLITE_ROW) {
                after = sqlite3_column_int64(walk, 0);
                known.ids.insert(after);
            }
            if (rc == SQLITE_DONE)
                break;
            damaged = true;
            // A walk that fails before any row starts its lookups at the first id.
            qint64 id = after == std::numeric_limits<qint64>::min() ? 0 : after;
            bool resumed = false;
            while (highest && id < *highest && lookups < kMostLookups) {
                ++id;
                ++lookups;
                sqlite3_reset(probe);
                sqlite3_bind_int64(probe, 1, id);
                const int found = sqlite3_step(probe);
                if (found == SQLITE_ROW)
                    known.ids.insert(id);
                if (found == SQLITE_ROW || found == SQLITE_DONE) {
                    after = id; // a sound page: walk on in order from here
                    resumed = true;
                    break;
                }
            }
            if (!resumed)
                break;
        }
        known.complete = known.complete || !damaged;
    }
    sqlite3_finalize(walk);
    sqlite3_finalize(probe);
    return known;
}

// The operations still queued in a damaged file, read row by row as far as
// the file yields them, copied into the fresh file's outbox in their order.
AppDatabase::SalvageReport salvageQueued(const QString &damagedPath, sql::Connection &fresh) {
    AppDatabase::SalvageReport report;
    if (!QFileInfo(damagedPath).isFile())
        return report; // a folder in the file's place held no queue
    // Opened for writing (a file in write-ahead mode needs its index file);
    // nothing is written to it.
    sqlite3 *old = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(damagedPath).constData(), &old, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(old);
        report.unknownLost = true;
        return report;
    }
    auto prepare = [old](const char *text) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(old, text, -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return static_cast<sqlite3_stmt *>(nullptr);
        }
        return stmt;
    };
    // The ids first, from every place the file still names them.
    const KnownIds known = knownQueuedIds(old, prepare);
    const std::vector<qint64> ids(known.ids.begin(), known.ids.end());
    report.unknownLost = !known.complete;
    // Files of every version: without owners the column reads NULL.
    sqlite3_stmt *row = prepare("SELECT \"created_at\", \"entity\", \"operation\", \"row_id\", \"payload_json\", "
                                "\"attempt_count\", \"last_error\", \"last_attempt_at\", \"dead_lettered\", \"user_id\" "
                                "FROM \"pending_operations\" WHERE \"id\" = ?");
    if (!row)
        row = prepare("SELECT \"created_at\", \"entity\", \"operation\", \"row_id\", \"payload_json\", "
                      "\"attempt_count\", \"last_error\", \"last_attempt_at\", \"dead_lettered\", NULL "
                      "FROM \"pending_operations\" WHERE \"id\" = ?");
    if (!row) {
        report.unreadable = int(ids.size());
        report.unknownLost = report.unknownLost || ids.empty();
        sqlite3_close(old);
        return report;
    }
    std::vector<std::vector<sql::SqlValue>> rows;
    for (const qint64 id : ids) {
        sqlite3_reset(row);
        sqlite3_bind_int64(row, 1, id);
        if (sqlite3_step(row) != SQLITE_ROW) {
            ++report.unreadable;
            continue;
        }
        std::vector<sql::SqlValue> cells;
        bool whole = true;
        for (int i = 0; i < 10; ++i) {
            switch (sqlite3_column_type(row, i)) {
            case SQLITE_INTEGER:
                cells.emplace_back(qint64(sqlite3_column_int64(row, i)));
                break;
            case SQLITE_NULL:
                cells.emplace_back(std::monostate{});
                break;
            case SQLITE_TEXT:
                cells.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, i)),
                                                     sqlite3_column_bytes(row, i)));
                break;
            default: // no column of the outbox holds a number with a fraction or bytes
                cells.emplace_back(std::monostate{});
                whole = false;
            }
        }
        // The columns the outbox cannot do without.
        for (int required : {0, 1, 2, 3, 5, 8})
            whole = whole && !sql::isNull(cells.at(size_t(required)));
        if (!whole) {
            ++report.unreadable;
            continue;
        }
        rows.push_back(std::move(cells));
    }
    sqlite3_finalize(row);
    sqlite3_close(old);
    sql::inTransaction(fresh, [&] {
        for (auto &cells : rows)
            fresh.run({QStringLiteral("INSERT INTO \"pending_operations\" (\"created_at\", \"entity\", \"operation\", "
                                      "\"row_id\", \"payload_json\", \"attempt_count\", \"last_error\", "
                                      "\"last_attempt_at\", \"dead_lettered\", \"user_id\") "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       cells});
    });
    report.recovered = int(rows.size());
    return report;
}

} // namespace

namespace sql {

const char *const kPendingLogIdExpression =
    "CASE WHEN json_valid(\"payload_json\") THEN json_extract(\"payload_json\", '$.daily_log_id') END";

const std::vector<SecondaryIndex> &secondaryIndexes() {
    static const std::vector<SecondaryIndex> indexes = [] {
        std::vector<SecondaryIndex> out;
        auto add = [&out](const char *name, const char *table, const char *columns) {
            out.push_back({QString::fromLatin1(name),
                           QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON \"%2\" (%3);")
                               .arg(QString::fromLatin1(name), QString::fromLatin1(table),
                                    QString::fromLatin1(columns))});
        };
        add("daily_logs_cache_class_day", "daily_logs_cache", "\"class_id\", \"log_date\"");
        add("daily_logs_cache_child_day", "daily_logs_cache", "\"child_id\", \"log_date\"");
        add("potty_entries_cache_log", "potty_entries_cache", "\"daily_log_id\"");
        add("sleep_entries_cache_log", "sleep_entries_cache", "\"daily_log_id\"");
        add("nappy_entries_cache_log", "nappy_entries_cache", "\"daily_log_id\"");
        add("milk_entries_cache_log", "milk_entries_cache", "\"daily_log_id\"");
        add("entity_cache_kind_scope_updated", "entity_cache", "\"entity_type\", \"scope_key\", \"updated_at\"");
        // The replay order is the operation's number (the row id), which
        // ends every index: the head is the first entry of this one.
        add("pending_operations_head", "pending_operations", "\"dead_lettered\"");
        // The operations of one row (the waits behind it, a care log's move
        // to the backend's id), and those of one care log by the log id in
        // their payload: a drain that moves logs stays flat in the queue's length.
        add("pending_operations_row", "pending_operations", "\"entity\", \"row_id\"");
        add("pending_operations_log", "pending_operations", kPendingLogIdExpression);
        return out;
    }();
    return indexes;
}

} // namespace sql

// The worker's side: the options and the connection, touched only on the worker.
struct AppDatabase::Backend {
    Options options;
    std::unique_ptr<sql::Connection> connection;
    bool closed = false;
    std::mutex salvageMutex;
    std::optional<SalvageReport> salvage; // set when a damaged file was moved aside

    void ensureOpen() {
        if (connection)
            return;
        if (closed)
            throw sql::DatabaseClosedError("The database is closed");
        prepareTemporaryDirectory(options.temporaryDirectory);
        QString path = options.filePath;
        const bool ownFolder = path.isEmpty(); // the app's own data folder, not a caller's
        if (path.isEmpty()) {
            const QString dir = options.documentsDirectory ? options.documentsDirectory() : defaultDataDirectory();
            path = QDir(dir).filePath(kFileName);
        }
        try {
            connection = openSound(path, ownFolder, options.afterMigrationPart);
            return;
        } catch (const sql::DatabaseError &e) {
            if (!isDamaged(e, path))
                throw;
            // A cache that cannot be read is worth less than a working app:
            // keep the damaged file beside it and start a fresh one.
            const std::optional<QString> aside = moveAside(path);
            if (!aside)
                throw;
            qCWarning(lcDatabase).noquote()
                << QStringLiteral("[AppDatabase] damaged database moved to %1: %2").arg(*aside, QString::fromUtf8(e.what()));
            connection = openSound(path, ownFolder, options.afterMigrationPart);
            // The writes still queued in it are not given up: what the file
            // yields is queued again here, what it does not is reported.
            SalvageReport report;
            try {
                report = salvageQueued(*aside, *connection);
            } catch (const sql::DatabaseError &salvageError) {
                report = SalvageReport{};
                report.unknownLost = true;
                qCWarning(lcDatabase).noquote() << QStringLiteral("[AppDatabase] queued operations not recovered: ") +
                                                       QString::fromUtf8(salvageError.what());
            }
            report.movedTo = *aside;
            qCWarning(lcDatabase).noquote()
                << QStringLiteral("[AppDatabase] %1 queued operations recovered, %2 unreadable%3")
                       .arg(report.recovered)
                       .arg(report.unreadable)
                       .arg(report.unknownLost ? QStringLiteral(", more may be lost") : QString());
            std::lock_guard lock(salvageMutex);
            salvage = report;
        }
    }
};

AppDatabase::AppDatabase() : AppDatabase(Options{}) {}

std::optional<AppDatabase::SalvageReport> AppDatabase::salvageReport() const {
    std::lock_guard lock(m_backend->salvageMutex);
    return m_backend->salvage;
}

AppDatabase::AppDatabase(Options options)
    : m_backend(std::make_shared<Backend>()), m_link(std::make_shared<Link>()), m_relay(new QObject) {
    m_backend->options = std::move(options);
    m_link->db = this;
}

AppDatabase::~AppDatabase() {
    m_link->db = nullptr;
    for (auto &w : m_watches)
        if (auto live = w.lock())
            live->cancelled = true;
    if (m_worker) {
        m_worker->post([backend = m_backend] {
            backend->connection.reset();
            backend->closed = true;
        });
        m_worker->stopAndJoin();
        m_worker.reset();
    }
    m_backend->connection.reset();
    // The worker has ended: hand the completions it posted to their coroutines
    // now (close() among them), so that none is left waiting forever. Inside a
    // delivery, the relay goes later, after the completions queued before it.
    if (t_deliveryDepth > 0) {
        m_relay->deleteLater();
        return;
    }
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(m_relay, QEvent::MetaCall);
    delete m_relay;
}

QString AppDatabase::defaultDataDirectory() {
    const QByteArray fromEnv = qgetenv("KESTRIN_DATA_DIR");
    return fromEnv.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                             : QString::fromLocal8Bit(fromEnv);
}

std::optional<QString> AppDatabase::defaultTemporaryDirectory() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        return std::nullopt;
    const QString dir = QDir(base).filePath(QStringLiteral("tmp"));
    if (!QDir().mkpath(dir))
        return std::nullopt;
    return dir;
}

// --- Tables -------------------------------------------------------------------

template<class T>
static const T &lazyTable(std::unique_ptr<T> &slot) {
    if (!slot)
        slot = std::make_unique<T>();
    return *slot;
}

const DailyLogsCacheTable &AppDatabase::dailyLogsCache() const { return lazyTable(m_dailyLogsCache); }
const PottyEntriesCacheTable &AppDatabase::pottyEntriesCache() const { return lazyTable(m_pottyEntriesCache); }
const SleepEntriesCacheTable &AppDatabase::sleepEntriesCache() const { return lazyTable(m_sleepEntriesCache); }
const NappyEntriesCacheTable &AppDatabase::nappyEntriesCache() const { return lazyTable(m_nappyEntriesCache); }
const MilkEntriesCacheTable &AppDatabase::milkEntriesCache() const { return lazyTable(m_milkEntriesCache); }
const IncidentsCacheTable &AppDatabase::incidentsCache() const { return lazyTable(m_incidentsCache); }
const EntityCacheTable &AppDatabase::entityCache() const { return lazyTable(m_entityCache); }
const PendingOperationsTable &AppDatabase::pendingOperations() const { return lazyTable(m_pendingOperations); }

std::vector<const sql::TableDescription *> AppDatabase::allSchemaEntities() const {
    return {&dailyLogsCache(),    &pottyEntriesCache(), &sleepEntriesCache(), &nappyEntriesCache(),
            &milkEntriesCache(),  &incidentsCache(),    &entityCache(),       &pendingOperations()};
}

// --- Running statements ----------------------------------------------------------

void AppDatabase::enqueue(std::function<void(sql::Connection *)> work, std::function<void(std::exception_ptr)> finish,
                          bool withoutOpening) {
    if (m_closed) {
        auto error = std::make_exception_ptr(sql::DatabaseClosedError("The database is closed"));
        QMetaObject::invokeMethod(
            m_relay, [finish = std::move(finish), error] { deliver(finish, error); }, Qt::QueuedConnection);
        return;
    }
    if (!m_worker)
        m_worker = std::make_unique<sql::Worker>();
    m_worker->post([backend = m_backend, work = std::move(work), finish = std::move(finish), relay = m_relay,
                    withoutOpening]() {
        std::exception_ptr error;
        try {
            if (!withoutOpening)
                backend->ensureOpen();
            work(backend->connection.get());
        } catch (...) {
            error = std::current_exception();
        }
        // The relay outlives the worker thread, so it is always there to receive this.
        QMetaObject::invokeMethod(
            relay, [finish, error] { deliver(finish, error); }, Qt::QueuedConnection);
    });
}

void AppDatabase::announce(const QStringList &tables) {
    emit tablesUpdated(tables);
    const QSet<QString> changed(tables.begin(), tables.end());
    std::vector<std::shared_ptr<sql::detail::WatchBase>> due;
    auto it = m_watches.begin();
    while (it != m_watches.end()) {
        auto live = it->lock();
        if (!live || live->cancelled) {
            it = m_watches.erase(it);
            continue;
        }
        if (live->tables.intersects(changed))
            due.push_back(std::move(live));
        ++it;
    }
    for (auto &w : due)
        w->trigger();
}

void AppDatabase::addWatch(std::shared_ptr<sql::detail::WatchBase> watch) { m_watches.push_back(watch); }

QCoro::Task<qint64> AppDatabase::runInsert(sql::Statement statement, QString table) {
    std::function<qint64(sql::Connection &)> work = [statement](sql::Connection &c) {
        c.run(statement);
        return c.lastInsertRowId();
    };
    auto pending = post<qint64>(std::move(work), {table});
    const qint64 id = co_await pending;
    co_return id;
}

QCoro::Task<qint64> AppDatabase::runChange(sql::Statement statement, QString table) {
    std::function<qint64(sql::Connection &)> work = [statement](sql::Connection &c) { return c.run(statement); };
    auto pending = post<qint64>(std::move(work), {table});
    const qint64 changed = co_await pending;
    co_return changed;
}

QCoro::Task<qint64> AppDatabase::count(const sql::TableDescription &table, std::optional<sql::Expr> where) {
    sql::Statement statement = sql::buildCount(table, where);
    std::function<qint64(sql::Connection &)> work = [statement](sql::Connection &c) {
        qint64 n = 0;
        c.forEachRow(statement,
                     [&n](const std::vector<sql::SqlValue> &cells) { n = sql::SqlTraits<qint64>::fromSql(cells.at(0)); });
        return n;
    };
    auto pending = post<qint64>(std::move(work));
    const qint64 n = co_await pending;
    co_return n;
}

QCoro::Task<void> AppDatabase::batch(sql::Batch batch) {
    if (batch.isEmpty())
        co_return;
    std::function<int(sql::Connection &)> work = [statements = batch.statements()](sql::Connection &c) {
        c.run({QStringLiteral("BEGIN"), {}});
        try {
            for (const auto &s : statements)
                c.run(s);
            c.run({QStringLiteral("COMMIT"), {}});
        } catch (...) {
            try {
                c.run({QStringLiteral("ROLLBACK"), {}});
            } catch (...) {
            }
            throw;
        }
        return 0;
    };
    auto pending = post<int>(std::move(work), batch.updatedTables());
    co_await pending;
}

QCoro::Task<qint64> AppDatabase::execute(QString sqlText, std::vector<sql::SqlValue> args, QStringList updates) {
    std::function<qint64(sql::Connection &)> work = [statement = sql::Statement{sqlText, args}](sql::Connection &c) {
        return c.run(statement);
    };
    auto pending = post<qint64>(std::move(work), updates);
    const qint64 changed = co_await pending;
    co_return changed;
}

QCoro::Task<std::vector<sql::ResultRow>> AppDatabase::selectRaw(QString sqlText, std::vector<sql::SqlValue> args) {
    std::function<std::vector<sql::ResultRow>(sql::Connection &)> work =
        [statement = sql::Statement{sqlText, args}](sql::Connection &c) { return c.select(statement); };
    auto pending = post<std::vector<sql::ResultRow>>(std::move(work));
    auto rows = co_await pending;
    co_return rows;
}

sql::QueryWatch AppDatabase::watchCount(const sql::TableDescription &table, std::optional<sql::Expr> where,
                                        std::function<void(qint64)> onData,
                                        std::function<void(std::exception_ptr)> onError) {
    const sql::TableDescription *t = &table;
    std::function<QCoro::Task<qint64>()> run = [this, t, where]() { return count(*t, where); };
    return watchQuery<qint64>({table.actualTableName()}, std::move(run), std::move(onData), std::move(onError));
}

QCoro::Task<void> AppDatabase::close() {
    if (m_closed)
        co_return;
    m_closed = true;
    for (auto &w : m_watches)
        if (auto live = w.lock())
            live->cancelled = true;
    m_watches.clear();
    if (!m_worker)
        co_return; // never opened: nothing to close
    auto state = std::make_shared<sql::detail::JobState<int>>();
    auto work = [backend = m_backend, state](sql::Connection *) {
        backend->connection.reset();
        backend->closed = true;
        state->value.emplace(0);
    };
    auto finish = [state](std::exception_ptr error) {
        state->error = error;
        state->done = true;
        if (auto h = std::exchange(state->waiter, nullptr))
            h.resume();
    };
    // Posted directly: enqueue() refuses work once the database is closed.
    m_worker->post([work, finish, relay = m_relay] {
        std::exception_ptr error;
        try {
            work(nullptr);
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            relay, [finish, error] { deliver(finish, error); }, Qt::QueuedConnection);
    });
    m_worker->requestStop();
    sql::detail::JobAwaiter<int> pending(state);
    co_await pending;
}

// --- Batch ------------------------------------------------------------------------

namespace sql {

Batch &Batch::execute(QString sqlText, std::vector<SqlValue> args, QStringList updates) {
    m_statements.push_back({std::move(sqlText), std::move(args)});
    for (const auto &t : updates)
        if (!m_updates.contains(t))
            m_updates << t;
    return *this;
}

void Batch::add(Statement s, const QString &table) {
    m_statements.push_back(std::move(s));
    if (!m_updates.contains(table))
        m_updates << table;
}

} // namespace sql
} // namespace kestrin

#include "moc_app_database.cpp"
