// Statements of the local store: integrity checks, inserts and upserts,
// date-times, the outbox's key, ordering on the worker, batches, live counts,
// closing and the provider.

#include "core/db/app_database.h"

#include "db_test_helpers.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QFloat16>
#include <QTest>

#include <atomic>

using namespace kestrin;
using Failure = sql::InvalidDataError::Failure;
using Reason = sql::InvalidDataError::Reason;
using testing::await;

namespace {

using Write = std::function<QCoro::Task<void>(AppDatabase &)>;

// Gives every test the same log. departureTime and mealsJson are left out on purpose: the upsert
// test fills them by SQL and expects a second write of this log to keep them, so adding them here
// would spoil that test.
DailyLogsCacheCompanion fullLog(const QString &id) {
    return DailyLogsCacheCompanion{
        .id = id,
        .childId = QStringLiteral("child-1"),
        .schoolId = QStringLiteral("school-1"),
        .classId = QStringLiteral("class-1"),
        .logDate = QStringLiteral("2026-03-02"),
        .isPresent = true,
        .absenceReason = std::nullopt,
        .arrivalTime = QStringLiteral("2026-03-02T07:45:00.000"),
        .arrivalMood = QStringLiteral("happy"),
        .notes = QStringLiteral("Ate well"),
        .payloadJson = QStringLiteral("{\"id\":\"%1\"}").arg(id),
        .updatedAt = QDateTime::currentDateTime(),
    };
}

// Leaves out firstAidGiven, parentNotifiedAt and updatedAt. The defaults test depends on that: it
// expects false and the time of the insert to be filled in.
IncidentsCacheCompanion incident(const QString &id) {
    return IncidentsCacheCompanion{
        .id = id,
        .childId = QStringLiteral("child-1"),
        .schoolId = QStringLiteral("school-1"),
        .classId = std::nullopt,
        .severity = QStringLiteral("minor"),
        .occurredAt = QStringLiteral("2026-03-02T10:00:00.000"),
        .description = QStringLiteral("Bumped a knee"),
        .actionTaken = QStringLiteral("Cold pack"),
        .reportedBy = QStringLiteral("user-1"),
    };
}

// Stored times have no milliseconds, so the bounds and values compared with them must have none
// either. A bound of 10:00:00.900 would lie after a row written in the same second, which is
// stored as 10:00:00.
QDateTime wholeSecondsNow() { return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch()); }

} // namespace

// QTest keeps the columns of a data table as meta types, so both types have to be declared before
// addColumn and QFETCH use them.
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(std::vector<Failure>)

class TestAppDatabaseStatements : public QObject {
    Q_OBJECT

private:
    // Gives a new name on each call, db_1.sqlite, then db_2.sqlite, so no test sees another's
    // rows. The file itself is not created here, which lets tests check whether a database was
    // ever opened.
    QString freshPath() { return m_dir.filePath(QStringLiteral("db_%1.sqlite").arg(++m_counter)); }
    // Returns a database that has not touched its file yet; the first statement issued on it opens
    // the file and creates the tables.
    std::unique_ptr<AppDatabase> freshDb() {
        AppDatabase::Options o;
        o.filePath = freshPath();
        return std::make_unique<AppDatabase>(o);
    }

private slots:
    // Each row pairs a write that must be refused with the full list of failures it must report.
    // The list is compared in order, so the expected fields have to stand in the order the check
    // reports them.
    void integrityCheckReportsBeforeAnySql_data() {
        QTest::addColumn<Write>("write");
        QTest::addColumn<std::vector<Failure>>("expected");

        QTest::newRow("log without logDate") << Write([](AppDatabase &db) {
            auto log = fullLog("log-1");
            log.logDate = {};
            return db.insertOrUpdate(db.dailyLogsCache(), log);
        }) << std::vector<Failure>{{"logDate", Reason::MissingRequired}};
        // A plain insert yields a row number while Write yields nothing, so this lambda is a
        // coroutine that awaits the insert and drops its result. The upsert above already returns
        // a void task and can be passed on as it is.
        QTest::newRow("incident without reportedBy") << Write([](AppDatabase &db) -> QCoro::Task<void> {
            auto row = incident("inc-1");
            row.reportedBy = {};
            co_await db.insert(db.incidentsCache(), row);
        }) << std::vector<Failure>{{"reportedBy", Reason::MissingRequired}};
        // A column set to null and a column never set are different failures: entity is given as
        // null, operation is not given at all. attemptCount, createdAt and deadLettered are absent
        // too but have defaults, so they are not reported.
        QTest::newRow("null child and missing kind") << Write([](AppDatabase &db) -> QCoro::Task<void> {
            co_await db.insert(db.pendingOperations(), PendingOperationsCompanion{.entity = nullptr,
                                                                                  .rowId = QStringLiteral("r")});
        }) << std::vector<Failure>{{"entity", Reason::NullInNonNullable}, {"operation", Reason::MissingRequired}};
        // An update may leave out required columns such as entity, since those keep their stored
        // value. A null for a column that forbids it is still refused.
        QTest::newRow("update: null reported, absent allowed") << Write([](AppDatabase &db) -> QCoro::Task<void> {
            const auto &ops = db.pendingOperations();
            co_await db.update(ops, ops.id.equals(1), {.lastError = QStringLiteral("x"), .deadLettered = nullptr});
        }) << std::vector<Failure>{{"deadLettered", Reason::NullInNonNullable}};
        QTest::newRow("batch") << Write([](AppDatabase &db) {
            sql::Batch batch;
            // The check collects all failures of the row instead of stopping at the first: four
            // required columns are missing and updatedAt is null. milkSource is absent as well but
            // has a default, and amountMl is given.
            batch.insert(db.milkEntriesCache(),
                         MilkEntriesCacheCompanion{.id = QStringLiteral("m"), .amountMl = 10, .updatedAt = nullptr});
            return db.batch(batch);
        }) << std::vector<Failure>{{"childId", Reason::MissingRequired},
                                   {"dailyLogId", Reason::MissingRequired},
                                   {"entryTime", Reason::MissingRequired},
                                   {"milkType", Reason::MissingRequired},
                                   {"updatedAt", Reason::NullInNonNullable}};
    }
    void integrityCheckReportsBeforeAnySql() {
        QFETCH(Write, write);
        QFETCH(std::vector<Failure>, expected);
        // Builds the database by hand rather than through freshDb because the path is needed
        // afterwards to look for the file.
        AppDatabase::Options o;
        o.filePath = freshPath();
        AppDatabase db(o);
        try {
            // The call and the await both stand inside the try, so the test holds whether the
            // error is thrown by the call itself or delivered through the task.
            await(write(db));
            QFAIL("the write was accepted");
        } catch (const sql::InvalidDataError &e) {
            // Compares fields, reasons and order; the loop after it checks that the message names
            // each failed field too.
            QCOMPARE(e.failures(), expected);
            for (const auto &f : expected)
                QVERIFY(QString::fromUtf8(e.what()).contains(f.field));
        }
        // Refused before SQLite: not even the file was opened.
        QVERIFY(!QFile::exists(o.filePath));
        // These counts open the database, so they must come after the check that the file does not
        // exist. They also show that a refused write leaves the object usable and the tables
        // empty.
        QCOMPARE(await(db.count(db.dailyLogsCache())), 0);
        QCOMPARE(await(db.count(db.incidentsCache())), 0);
    }

    // Checks that an upsert on an existing key changes the columns the companion gives and leaves
    // the others as stored, where replacing the whole row would reset them to defaults.
    void insertOrUpdateWritesOnlyTheGivenColumns() {
        auto db = freshDb();
        const auto &nappies = db->nappyEntriesCache();
        // A fixed time in whole seconds, far from the current time: it survives storage unchanged,
        // and a default filled in by the second write would be noticed.
        const QDateTime firstWrite = QDateTime::fromSecsSinceEpoch(1700000000);
        await(db->insertOrUpdate(nappies, NappyEntriesCacheCompanion::insert(
                                              "n-1", "child-1", "log-1", "2026-03-02T09:00:00.000", "wet",
                                              {.notes = QStringLiteral("first"), .updatedAt = firstWrite})));
        // The writer gives every column but updated_at: the entry keeps its first write time.
        await(db->insertOrUpdate(nappies, NappyEntriesCacheCompanion::insert("n-1", "child-1", "log-1",
                                                                             "2026-03-02T09:30:00.000", "dirty",
                                                                             {.notes = nullptr})));
        // One row shows that the second write updated n-1 instead of adding to it. notes was given
        // as null and is therefore cleared, while updatedAt was not given and stays.
        auto rows = await(db->select(nappies));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].entryTime, QStringLiteral("2026-03-02T09:30:00.000"));
        QCOMPARE(rows[0].nappyType, QStringLiteral("dirty"));
        QCOMPARE(rows[0].notes, std::nullopt);
        QCOMPARE(rows[0].updatedAt, firstWrite);

        // An incident written again keeps parent_notified_at, which no writer gives.
        const auto &incidents = db->incidentsCache();
        await(db->insertOrUpdate(incidents, incident("inc-1")));
        auto changed = incident("inc-1");
        changed.description = QStringLiteral("Bumped a knee on the slide");
        changed.firstAidGiven = true;
        await(db->insertOrUpdate(incidents, changed));
        auto stored = await(db->selectSingle(incidents, {.where = incidents.id.equals("inc-1")}));
        QCOMPARE(stored.description, QStringLiteral("Bumped a knee on the slide"));
        QCOMPARE(stored.firstAidGiven, true);
        QCOMPARE(stored.parentNotifiedAt, std::nullopt);

        // A log row keeps the columns its writer never gives.
        const auto &logs = db->dailyLogsCache();
        await(db->insertOrUpdate(logs, fullLog("log-1")));
        // Sets the two columns fullLog never gives, going past the companions, so that the next
        // upsert has something to lose.
        await(db->execute("UPDATE daily_logs_cache SET departure_time = '16:00', meals_json = '[]'"));
        auto again = fullLog("log-1");
        again.notes = QStringLiteral("Slept well");
        // Replaces the current time set by fullLog with 1700000005, so the comparison below proves
        // that a given updatedAt is written.
        again.updatedAt = firstWrite.addSecs(5);
        await(db->insertOrUpdate(logs, again));
        auto log = await(db->selectSingle(logs, {.where = logs.id.equals("log-1")}));
        QCOMPARE(log.notes, std::optional<QString>("Slept well"));
        QCOMPARE(log.departureTime, std::optional<QString>("16:00"));
        QCOMPARE(log.mealsJson, std::optional<QString>("[]"));
        QCOMPARE(log.updatedAt, firstWrite.addSecs(5));
    }

    // Writes the fewest columns each table accepts and reads back what was filled in for the rest.
    void insertFillsDefaults() {
        auto db = freshDb();
        // The two bounds enclose the inserts. Both are cut to whole seconds like the stored
        // values; with milliseconds kept, a row written in the same second could fall before the
        // lower bound.
        const QDateTime before = wholeSecondsNow();
        await(db->insert(db->milkEntriesCache(), MilkEntriesCacheCompanion::insert(
                                                     "m-1", "child-1", "log-1", "2026-03-02T09:00:00.000", "bottle")));
        await(db->insert(db->incidentsCache(), incident("inc-1")));
        const qint64 opId = await(
            db->insert(db->pendingOperations(), PendingOperationsCompanion::insert("incident", "insert", "inc-1")));
        const QDateTime after = wholeSecondsNow();

        // An empty query has no filter and selectSingle demands exactly one row, so each of these
        // reads also checks that its table holds just the one insert.
        auto milk = await(db->selectSingle(db->milkEntriesCache(), {}));
        QCOMPARE(milk.milkSource, QStringLiteral("unspecified"));
        QCOMPARE(milk.amountMl, std::nullopt);
        QCOMPARE(milk.notes, std::nullopt);
        QVERIFY(milk.updatedAt >= before && milk.updatedAt <= after);
        QCOMPARE(milk.updatedAt.time().msec(), 0);

        auto inc = await(db->selectSingle(db->incidentsCache(), {}));
        QCOMPARE(inc.firstAidGiven, false);
        QVERIFY(inc.updatedAt >= before && inc.updatedAt <= after);

        auto op = await(db->selectSingle(db->pendingOperations(), {}));
        // The number returned by insert is the id of the stored row, which later updates and
        // filters rely on.
        QCOMPARE(op.id, opId);
        QCOMPARE(op.attemptCount, 0);
        QCOMPARE(op.deadLettered, false);
        QCOMPARE(op.lastError, std::nullopt);
        QCOMPARE(op.lastAttemptAt, std::nullopt);
        QCOMPARE(op.payloadJson, std::nullopt);
        QVERIFY(op.createdAt >= before && op.createdAt <= after);
    }

    void dateTimesAreWholeSecondsReadAsLocalTime() {
        auto db = freshDb();
        const auto &ops = db->pendingOperations();
        // Carries 750 milliseconds so that the cut shows: 10:15:30.750 must come back as 10:15:30,
        // not rounded up to 10:15:31.
        const QDateTime local(QDate(2026, 3, 2), QTime(10, 15, 30, 750), Qt::LocalTime);
        const QDateTime utc(QDate(2026, 3, 2), QTime(8, 0, 0), Qt::UTC);
        const qint64 a = await(db->insert(ops, PendingOperationsCompanion::insert("incident", "insert", "a",
                                                                                  {.createdAt = local})));
        const qint64 b = await(db->insert(
            ops, PendingOperationsCompanion::insert("incident", "insert", "b", {.createdAt = utc, .lastAttemptAt = utc})));

        auto first = await(db->selectSingle(ops, {.where = ops.id.equals(a)}));
        QCOMPARE(first.createdAt, QDateTime(QDate(2026, 3, 2), QTime(10, 15, 30), Qt::LocalTime));
        QCOMPARE(first.createdAt.timeSpec(), Qt::LocalTime);

        auto second = await(db->selectSingle(ops, {.where = ops.id.equals(b)}));
        // Given in UTC and read back as local time: the instant is the same, the kind is not, so
        // the seconds since the epoch are compared and the kind is checked apart.
        QCOMPARE(second.createdAt.toSecsSinceEpoch(), utc.toSecsSinceEpoch());
        QCOMPARE(second.createdAt.timeSpec(), Qt::LocalTime);
        QCOMPARE(second.lastAttemptAt->timeSpec(), Qt::LocalTime);

        // Reads the column without the table's mapping to check the stored form itself: an integer
        // count of seconds since the epoch, with no text and no milliseconds.
        auto raw = await(db->selectRaw("SELECT created_at FROM pending_operations WHERE id = ?", {a}));
        QCOMPARE(std::get<qint64>(raw.at(0).values.at(0)), local.toSecsSinceEpoch());

        // Filters compare date-times by the same whole seconds.
        QCOMPARE(await(db->count(ops, ops.createdAt.lessThan(local))), 1);
    }

    void rowsCompareFieldByField() {
        auto db = freshDb();
        const auto &t = db->entityCache();
        await(db->insert(t, {.entityType = QStringLiteral("children"), .rowId = QStringLiteral("c-1"),
                             .payloadJson = QStringLiteral("{}")}));
        // Two separate reads of one stored row must give equal values with equal hashes, so
        // equality cannot depend on which read produced them.
        const auto a = await(db->selectSingle(t, {}));
        const auto b = await(db->selectSingle(t, {}));
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        auto later = b;
        later.updatedAt = later.updatedAt.addSecs(1);
        QVERIFY(!(a == later));
        auto asUtc = b;
        // QDateTime itself calls two values equal when they mark the same instant. Rows are
        // stricter and compare the kind as well, so a UTC copy of a local time makes the row
        // different.
        asUtc.updatedAt = asUtc.updatedAt.toUTC(); // same instant, other kind
        QVERIFY(!(a == asUtc));
        // Only the first 31 characters are compared, ending inside the value "children". The text
        // further on holds updatedAt, which changes from run to run.
        QCOMPARE(sql::toString(a).left(31), QStringLiteral("EntityCacheData(entityType: chi"));

        // A NULL where the table forbids one fails the read.
        sql::ResultRow broken{std::make_shared<QStringList>(QStringList{"entity_type", "row_id", "payload_json",
                                                                        "scope_key", "updated_at"}),
                              {QString("children"), sql::SqlValue{}, QString("{}"), sql::SqlValue{}, qint64(1)}};
        // The values stand in the order of the column names, so the NULL in second place belongs
        // to row_id. Reading must throw rather than yield a row with an empty id.
        QVERIFY_THROWS_EXCEPTION(sql::RowReadError, EntityCacheTable::map(broken));
        QCOMPARE(EntityCacheCompanion{.rowId = QStringLiteral("x")}, EntityCacheCompanion{.rowId = QStringLiteral("x")});
        // A companion tells a null from a value, so giving rowId as null is not the same as giving
        // "x".
        QVERIFY(!(EntityCacheCompanion{.rowId = QStringLiteral("x")} == EntityCacheCompanion{.rowId = nullptr}));
    }

    // Emptying the table must not restart the numbering. SQLite would hand out 1 again for an
    // ordinary integer key in an empty table; here the ids 1, 2 and 3 are gone and the next is
    // still 4.
    void outboxNumbersAreNeverReused() {
        auto db = freshDb();
        const auto &ops = db->pendingOperations();
        for (const char *id : {"a", "b", "c"})
            await(db->insert(ops, PendingOperationsCompanion::insert("daily_log", "upsert", id)));
        auto rows = await(db->select(ops, {.orderBy = {ops.id.asc()}}));
        QCOMPARE(rows.front().id, 1);
        QCOMPARE(rows.back().id, 3);
        // A filter of nullopt means every row, and the result is the number of rows deleted.
        QCOMPARE(await(db->deleteWhere(ops, std::nullopt)), 3);
        QCOMPARE(await(db->insert(ops, PendingOperationsCompanion::insert("daily_log", "upsert", "d"))), 4);
    }

    void updateChangesOnlyTheGivenColumns() {
        auto db = freshDb();
        const auto &ops = db->pendingOperations();
        const qint64 id = await(db->insert(
            ops, PendingOperationsCompanion::insert("milk_entry", "insert", "m-1", {.payloadJson = QStringLiteral("{}")})));
        const auto before = await(db->selectSingle(ops, {.where = ops.id.equals(id)}));
        // Cut to whole seconds because it is compared for equality with what is read back.
        const QDateTime attempt = wholeSecondsNow();
        QCOMPARE(await(db->update(ops, ops.id.equals(id),
                                  {.attemptCount = 1, .lastError = QStringLiteral("timeout"), .lastAttemptAt = attempt,
                                   .deadLettered = false})),
                 1);
        auto after = await(db->selectSingle(ops, {.where = ops.id.equals(id)}));
        QCOMPARE(after.attemptCount, 1);
        QCOMPARE(after.lastError, std::optional<QString>("timeout"));
        QCOMPARE(after.lastAttemptAt, std::optional<QDateTime>(attempt));
        // Puts the old values back into the three columns that changed, so that comparing the
        // whole row proves no other column was touched, without naming each one.
        after.attemptCount = before.attemptCount;
        after.lastError = before.lastError;
        after.lastAttemptAt = before.lastAttemptAt;
        QCOMPARE(after, before);
        // An update that matches no row is not an error; it reports 0, and callers who need the
        // row to exist have to look at the count.
        QCOMPARE(await(db->update(ops, ops.id.equals(99), {.attemptCount = 2})), 0);
    }

    void singleRowSelectsCheckTheCount() {
        auto db = freshDb();
        const auto &t = db->entityCache();
        // The two selects differ only on an empty result: this one answers nullopt, selectSingle
        // throws. More than one row is an error for both.
        QCOMPARE(await(db->selectSingleOrNull(t, {})), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(sql::RowCountError, await(db->selectSingle(t, {})));
        // Both rows are accepted although they share a row id, because the key is the pair of
        // entityType and rowId.
        for (const char *kind : {"children", "classes"})
            await(db->insert(t, {.entityType = QString(kind), .rowId = QStringLiteral("same-id"),
                                 .payloadJson = QStringLiteral("{}")}));
        QVERIFY_THROWS_EXCEPTION(sql::RowCountError, await(db->selectSingleOrNull(t, {})));
        auto one = await(db->selectSingleOrNull(t, {.where = t.entityType.equals("classes")}));
        QCOMPARE(one->rowId, QStringLiteral("same-id"));
        // The same kind and id again is a key conflict for a plain insert.
        QVERIFY_THROWS_EXCEPTION(sql::DatabaseError,
                                 await(db->insert(t, {.entityType = QStringLiteral("children"),
                                                      .rowId = QStringLiteral("same-id"),
                                                      .payloadJson = QStringLiteral("{}")})));
        // Filters bind their values: a quote in a value is just text.
        QCOMPARE(await(db->count(t, t.entityType.equals("x' OR '1'='1"))), 0);
        // "none" matches nothing and does no harm, so two rows are counted. An empty list, as in
        // the next line, matches no row instead of failing or matching all.
        QCOMPARE(await(db->count(t, t.entityType.isIn({"children", "classes", "none"}))), 2);
        QCOMPARE(await(db->count(t, t.entityType.isIn({}))), 0);
        // Descending order gives classes, then children. Skipping one and taking one leaves
        // children.
        auto page = await(db->select(t, {.orderBy = {t.entityType.desc()}, .limit = 1, .offset = 1}));
        QCOMPARE(page.at(0).entityType, QStringLiteral("children"));
    }

    void statementsIssuedAtOnceOpenOnceAndRunInOrder() {
        // Atomic because the callback may run on the database's worker rather than on this thread.
        // It is declared before the database, so it outlives it.
        std::atomic<int> creations = 0;
        AppDatabase::Options o;
        o.filePath = freshPath();
        // The callback goes into the options before the database is built from them; it counts how
        // often the tables are created.
        o.afterMigrationPart = [&creations](const QString &part) {
            if (part == QLatin1String("create"))
                ++creations;
        };
        AppDatabase db(o);
        const auto &ops = db.pendingOperations();
        // Started before any of them is awaited.
        auto countBefore = db.count(ops);
        auto first = db.insert(ops, PendingOperationsCompanion::insert("incident", "insert", "first"));
        auto second = db.insert(ops, PendingOperationsCompanion::insert("incident", "insert", "second"));
        auto all = db.select(ops, {.orderBy = {ops.id.asc()}});
        // The last statement is awaited first, and the inserts below in reverse. The results must
        // still follow the order of issue: 0 rows counted before the inserts, ids 1 and 2, then
        // both rows selected.
        auto rows = await(std::move(all));
        QCOMPARE(await(std::move(countBefore)), 0);
        QCOMPARE(await(std::move(second)), 2);
        QCOMPARE(await(std::move(first)), 1);
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0].rowId, QStringLiteral("first"));
        QCOMPARE(rows[1].rowId, QStringLiteral("second"));
        // Four statements were waiting on an unopened database, yet the tables were created once.
        QCOMPARE(creations.load(), 1);
    }

    void batchIsAllOrNothing() {
        auto db = freshDb();
        const auto &t = db->entityCache();
        await(db->insert(t, {.entityType = QStringLiteral("k"), .rowId = QStringLiteral("kept"),
                             .payloadJson = QStringLiteral("{}")}));
        sql::Batch batch;
        // Comes before the conflicting insert, so it has succeeded when the batch fails and must
        // be undone with it. In the other order the test would not show a rollback.
        batch.insert(t, {.entityType = QStringLiteral("k"), .rowId = QStringLiteral("new"),
                         .payloadJson = QStringLiteral("{}")});
        batch.insert(t, {.entityType = QStringLiteral("k"), .rowId = QStringLiteral("kept"),
                         .payloadJson = QStringLiteral("{}")}); // key conflict
        QVERIFY_THROWS_EXCEPTION(sql::DatabaseError, await(db->batch(batch)));
        auto rows = await(db->select(t));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].rowId, QStringLiteral("kept"));

        // And the connection is usable afterwards (no transaction left open).
        sql::Batch good;
        // Uses the key of the undone insert again, which would conflict if any of the failed batch
        // had stayed.
        good.insert(t, {.entityType = QStringLiteral("k"), .rowId = QStringLiteral("new"),
                        .payloadJson = QStringLiteral("{}")});
        good.deleteWhere(t, t.rowId.equals("kept"));
        await(db->batch(good));
        QCOMPARE(await(db->select(t)).at(0).rowId, QStringLiteral("new"));
    }

    void fullDiskFailsTheWriteAndKeepsWhatWasSaved() {
        auto db = freshDb();
        const auto &t = db->entityCache();
        await(db->insert(t, {.entityType = QStringLiteral("k"), .rowId = QStringLiteral("saved"),
                             .payloadJson = QStringLiteral("{}")}));
        // The file may not grow any further.
        await(db->selectRaw("PRAGMA max_page_count = 8"));
        // Fifty rows of about 4000 characters come to roughly 200 KB, while eight pages of 4096
        // bytes hold 32 KB. SQLite does not lower the limit below the file's present size, but
        // growth stops either way.
        sql::Batch big;
        const QString payload(4000, QLatin1Char('x'));
        for (int i = 0; i < 50; ++i)
            big.insert(t, {.entityType = QStringLiteral("k"), .rowId = QString::number(i),
                           .payloadJson = QStringLiteral("\"%1\"").arg(payload)});
        try {
            await(db->batch(big));
            QFAIL("the write did not fail");
        } catch (const sql::DatabaseError &e) {
            // The SQLite result code has to reach the caller unchanged, so that a full disk can be
            // told from other failures.
            QCOMPARE(e.code(), SQLITE_FULL);
        }
        // The insert made before the limit is still there and no row of the batch is, not even
        // those that would have fitted.
        auto rows = await(db->select(t));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].rowId, QStringLiteral("saved"));
    }

    void liveCountAnswersAgainAfterWrites() {
        auto db = freshDb();
        const auto &ops = db->pendingOperations();
        std::vector<qint64> counts;
        // Connected before the first write so that its count covers all the writes below.
        QSignalSpy updates(db.get(), &AppDatabase::tablesUpdated);
        auto watch = db->watchCount(ops, ops.deadLettered.equals(false), [&counts](qint64 n) { counts.push_back(n); });
        // A new watch answers once without any write. Waiting for that 0 first keeps it from
        // merging with the answers to the inserts.
        KESTRIN_TRY_VERIFY(!counts.empty());
        QCOMPARE(counts, std::vector<qint64>{0});

        const qint64 a = await(db->insert(ops, PendingOperationsCompanion::insert("incident", "insert", "a")));
        await(db->insert(ops, PendingOperationsCompanion::insert("incident", "insert", "b")));
        // Waits instead of comparing at once, because an answer may arrive after the await of its
        // write has ended. Only the newest count is checked, so an intermediate 1 does not matter.
        KESTRIN_TRY_COMPARE(counts.back(), 2);

        await(db->update(ops, ops.id.equals(a), {.deadLettered = true}));
        KESTRIN_TRY_COMPARE(counts.back(), 1);

        // A write to another table does not wake it; a failed write does not either.
        const size_t answers = counts.size();
        await(db->insert(db->entityCache(), {.entityType = QStringLiteral("k"), .rowId = QStringLiteral("r"),
                                             .payloadJson = QStringLiteral("{}")}));
        try {
            // The last argument names the tables to report as changed, since that is not read from
            // the SQL here. The name makes the check meaningful: had the write gone through,
            // pending_operations would be reported.
            await(db->execute("UPDATE pending_operations SET dead_lettered = 2", {}, {"pending_operations"}));
        } catch (const sql::DatabaseError &) {
        }
        // Two inserts, one update and the insert into entity_cache make four reports. A report of
        // the failed update would be the fifth and the last, which the next line rules out.
        KESTRIN_TRY_COMPARE(updates.count(), 4);
        QCOMPARE(updates.last().at(0).toStringList(), QStringList{"entity_cache"});
        // The answers come in the order of the writes: an answer the writes
        // above had woken would come before the one of this write.
        await(db->insert(ops, PendingOperationsCompanion::insert("incident", "insert", "c")));
        // Entry a is dead-lettered, so b and c remain. Exactly one more answer than before means
        // neither of the two writes above woke the watch.
        KESTRIN_TRY_COMPARE(counts.back(), 2);
        QCOMPARE(counts.size(), answers + 1);

        // Stopped by its handle: a watch started after the write answers, the
        // stopped one does not.
        watch.cancel();
        await(db->deleteWhere(ops, std::nullopt));
        // Empty until the new watch answers, so that a real count of 0 can be told from no answer
        // yet.
        std::optional<qint64> later;
        auto after = db->watchCount(ops, std::nullopt, [&later](qint64 n) { later = n; });
        KESTRIN_TRY_VERIFY(later.has_value());
        QCOMPARE(*later, 0);
        // The new watch was started after the delete. An answer from the stopped one would have
        // arrived by now and made this number larger.
        QCOMPARE(counts.size(), answers + 1);
    }

    void liveSelectAnswersRows() {
        auto db = freshDb();
        const auto &ops = db->pendingOperations();
        std::vector<size_t> sizes;
        // The first query is issued before the inserts and therefore sees no rows. The daily_log
        // entry falls outside the filter, so the size settles at 1 and not 2.
        auto watch = db->watch(ops, {.where = ops.entity.equals("incident")},
                               [&sizes](std::vector<PendingOperation> rows) { sizes.push_back(rows.size()); });
        await(db->insert(ops, PendingOperationsCompanion::insert("incident", "insert", "a")));
        await(db->insert(ops, PendingOperationsCompanion::insert("daily_log", "upsert", "b")));
        KESTRIN_TRY_VERIFY(!sizes.empty() && sizes.back() == 1);
        QCOMPARE(sizes.front(), size_t(0));
    }

    void liveCountFeedsAStreamProvider() {
        // How a stream provider shows a live count, and stops when it is disposed.
        const QString dir = m_dir.filePath(QStringLiteral("stream"));
        // Has to be set before the container creates the database, because the provider takes its
        // folder from this variable.
        qputenv("KESTRIN_DATA_DIR", dir.toLocal8Bit());
        const StreamProvider<qint64> pendingCount("pendingCount", [](Ref ref, StreamSink<qint64> sink) {
            auto db = ref.watch(appDatabaseProvider);
            const auto &ops = db->pendingOperations();
            // The handle is shared so that the dispose callback keeps it alive after this function
            // returns and can cancel it when the provider is disposed.
            auto watch = std::make_shared<sql::QueryWatch>(db->watchCount(
                ops, ops.deadLettered.equals(false), [sink](qint64 n) { sink.add(n); },
                [sink](std::exception_ptr e) { sink.addError(e); }));
            ref.onDispose([watch] { watch->cancel(); });
        });
        {
            ProviderContainer container;
            std::vector<qint64> seen;
            // The listener also hears of states without a value, such as loading; these are
            // skipped so that seen holds counts alone.
            auto sub = container.listen(pendingCount, [&seen](const AsyncValue<qint64> *, const AsyncValue<qint64> &v) {
                if (v.isData())
                    seen.push_back(v.value());
            });
            KESTRIN_TRY_VERIFY(!seen.empty());
            auto db = container.read(appDatabaseProvider);
            await(db->insert(db->pendingOperations(), PendingOperationsCompanion::insert("incident", "insert", "a")));
            KESTRIN_TRY_VERIFY(seen.back() == 1);
            QCOMPARE(seen, (std::vector<qint64>{0, 1}));
        }
        qunsetenv("KESTRIN_DATA_DIR");
    }

    void closeEndsTheDatabase() {
        AppDatabase::Options o;
        o.filePath = freshPath();
        {
            AppDatabase db(o);
            // The inner block ends this database before the same file is opened again below, so
            // the count of 1 there comes from the disk.
            await(db.insert(db.pendingOperations(), PendingOperationsCompanion::insert("incident", "insert", "a")));
            await(db.close());
            QVERIFY(db.isClosed());
            // After close a statement fails with its own error type; it neither reopens the file
            // nor waits.
            QVERIFY_THROWS_EXCEPTION(sql::DatabaseClosedError, await(db.count(db.pendingOperations())));
        }
        AppDatabase reopened(o);
        QCOMPARE(await(reopened.count(reopened.pendingOperations())), 1);

        // Closing a database that never opened touches nothing.
        AppDatabase::Options unused;
        unused.filePath = freshPath();
        AppDatabase never(unused);
        await(never.close());
        QVERIFY(!QFile::exists(unused.filePath));
    }

    void lastHolderMayLetGoInsideACompletion() {
        AppDatabase::Options o;
        o.filePath = freshPath();
        // Takes the shared pointer by value, so the coroutine itself becomes the last holder. The
        // database is then destroyed from within the delivery of its own result, which must
        // neither hang nor lose the write.
        auto useOnce = [](std::shared_ptr<AppDatabase> db) -> QCoro::Task<qint64> {
            auto pending = db->insert(db->pendingOperations(),
                                      PendingOperationsCompanion::insert("incident", "insert", "a"));
            const qint64 id = co_await pending;
            co_return id; // the database ends here, while its completion is being delivered
        };
        QCOMPARE(await(useOnce(std::make_shared<AppDatabase>(o))), 1);
        testing::settle(2);
        // Opens the same file anew to show that the insert was stored before the first database
        // went away.
        AppDatabase again(o);
        QCOMPARE(await(again.count(again.pendingOperations())), 1);
    }

    void providerHoldsOneDatabaseClosedWithTheContainer() {
        const QString dir = m_dir.filePath(QStringLiteral("provider"));
        qputenv("KESTRIN_DATA_DIR", dir.toLocal8Bit());
        // Declared outside the block so that this reference survives the container. The database
        // must be closed by the container's disposal, not by the last reference going away.
        std::shared_ptr<AppDatabase> db;
        {
            ProviderContainer container;
            db = container.read(appDatabaseProvider);
            QCOMPARE(container.read(appDatabaseProvider).get(), db.get());
            // Getting the database from the provider does not open it; the count in the next line
            // does, and the file appears only then.
            QVERIFY(!QFile::exists(dir + QStringLiteral("/kestrin_staff.sqlite")));
            QCOMPARE(await(db->count(db->entityCache())), 0);
            QVERIFY(QFile::exists(dir + QStringLiteral("/kestrin_staff.sqlite")));
        }
        qunsetenv("KESTRIN_DATA_DIR");
        QVERIFY(db->isClosed());
        QVERIFY_THROWS_EXCEPTION(sql::DatabaseClosedError, await(db->count(db->entityCache())));
    }

    void defaultLocationIsTheApplicationDataFolder() {
        // Clears the override first, since the default folder is what is being checked.
        qunsetenv("KESTRIN_DATA_DIR");
        const QString dir = AppDatabase::defaultDataDirectory();
        QCOMPARE(dir, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        QVERIFY(!dir.contains(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    }

private:
    // Lives as long as the test object, so paths stay valid across all tests; its destructor
    // removes the folder with every database in it.
    QTemporaryDir m_dir;
    int m_counter = 0;
};

// The tests need an event loop to wait for results but no windows, so a main without the GUI
// application is enough. The moc file is included after it because the class with Q_OBJECT is
// defined in a source file.
QTEST_GUILESS_MAIN(TestAppDatabaseStatements)
#include "tst_app_database_statements.moc"
