// The file's schema: a new file, upgrades from earlier versions, and an
// interrupted upgrade.

#include "core/db/app_database.h"

#include "db_test_helpers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

#include <atomic>

using namespace kestrin;
using testing::RawDb;

namespace {

// What PRAGMA table_info answers for one column: name, type, NOT NULL, default, position in the key.
struct ColumnInfo {
    QString name;
    QString type;
    bool notNull;
    // The default as SQL text, so a string keeps its quotes: 'unspecified' with them, not without.
    // Invalid when the column has no default.
    QVariant dflt;
    // 0 outside the primary key, otherwise the place in it counted from 1; entity_cache has 1 and
    // 2 for its two-column key.
    int pk;
};

// An invalid QVariant, the same thing RawDb::rows gives for NULL, so "no default" can be compared
// by validity.
const QVariant none;

// The one list the tests measure a file against. The order of tables and columns counts: a new
// file is compared position by position. An upgraded file may hold the same columns in another
// order, since ALTER TABLE appends them, so there the names are sorted first. A schema change has
// to be entered here as well as in the version numbers the tests expect.
const std::vector<std::pair<QString, std::vector<ColumnInfo>>> &expectedSchema() {
    static const std::vector<std::pair<QString, std::vector<ColumnInfo>>> schema = {
        {"daily_logs_cache",
         {{"id", "TEXT", true, none, 1},
          {"child_id", "TEXT", true, none, 0},
          {"school_id", "TEXT", true, none, 0},
          {"class_id", "TEXT", true, none, 0},
          {"log_date", "TEXT", true, none, 0},
          {"is_present", "INTEGER", false, none, 0},
          {"absence_reason", "TEXT", false, none, 0},
          {"arrival_time", "TEXT", false, none, 0},
          {"arrival_mood", "TEXT", false, none, 0},
          {"departure_time", "TEXT", false, none, 0},
          {"notes", "TEXT", false, none, 0},
          {"meals_json", "TEXT", false, none, 0},
          {"payload_json", "TEXT", false, none, 0},
          {"updated_at", "INTEGER", true, none, 0}}},
        {"potty_entries_cache",
         {{"id", "TEXT", true, none, 1},
          {"child_id", "TEXT", true, none, 0},
          {"daily_log_id", "TEXT", true, none, 0},
          {"entry_time", "TEXT", true, none, 0},
          {"potty_type", "TEXT", true, none, 0},
          {"notes", "TEXT", false, none, 0},
          {"updated_at", "INTEGER", true, none, 0}}},
        {"sleep_entries_cache",
         {{"id", "TEXT", true, none, 1},
          {"child_id", "TEXT", true, none, 0},
          {"daily_log_id", "TEXT", true, none, 0},
          {"sleep_start", "TEXT", true, none, 0},
          {"sleep_end", "TEXT", false, none, 0},
          {"updated_at", "INTEGER", true, none, 0}}},
        {"nappy_entries_cache",
         {{"id", "TEXT", true, none, 1},
          {"child_id", "TEXT", true, none, 0},
          {"daily_log_id", "TEXT", true, none, 0},
          {"entry_time", "TEXT", true, none, 0},
          {"nappy_type", "TEXT", true, none, 0},
          {"notes", "TEXT", false, none, 0},
          {"updated_at", "INTEGER", true, none, 0}}},
        {"milk_entries_cache",
         {{"id", "TEXT", true, none, 1},
          {"child_id", "TEXT", true, none, 0},
          {"daily_log_id", "TEXT", true, none, 0},
          {"entry_time", "TEXT", true, none, 0},
          {"milk_type", "TEXT", true, none, 0},
          {"milk_source", "TEXT", true, QString("'unspecified'"), 0},
          {"amount_ml", "INTEGER", false, none, 0},
          {"notes", "TEXT", false, none, 0},
          {"updated_at", "INTEGER", true, none, 0}}},
        {"incidents_cache",
         {{"id", "TEXT", true, none, 1},
          {"child_id", "TEXT", true, none, 0},
          {"school_id", "TEXT", true, none, 0},
          {"class_id", "TEXT", false, none, 0},
          {"severity", "TEXT", true, none, 0},
          {"occurred_at", "TEXT", true, none, 0},
          {"description", "TEXT", true, none, 0},
          {"body_location", "TEXT", false, none, 0},
          {"action_taken", "TEXT", true, none, 0},
          {"first_aid_given", "INTEGER", true, QString("0"), 0},
          {"witnessed_by", "TEXT", false, none, 0},
          {"reported_by", "TEXT", true, none, 0},
          {"parent_notified_at", "TEXT", false, none, 0},
          {"updated_at", "INTEGER", true, none, 0}}},
        {"entity_cache",
         {{"entity_type", "TEXT", true, none, 1},
          {"row_id", "TEXT", true, none, 2},
          {"payload_json", "TEXT", true, none, 0},
          {"scope_key", "TEXT", false, none, 0},
          {"updated_at", "INTEGER", true, none, 0}}},
        {"pending_operations",
         {{"id", "INTEGER", true, none, 1},
          {"created_at", "INTEGER", true, none, 0},
          {"entity", "TEXT", true, none, 0},
          {"operation", "TEXT", true, none, 0},
          {"row_id", "TEXT", true, none, 0},
          {"payload_json", "TEXT", false, none, 0},
          {"attempt_count", "INTEGER", true, QString("0"), 0},
          {"last_error", "TEXT", false, none, 0},
          {"last_attempt_at", "INTEGER", false, none, 0},
          {"dead_lettered", "INTEGER", true, QString("0"), 0},
          {"user_id", "TEXT", false, none, 0}}},
    };
    return schema;
}

// Keeps the creation order of the list; callers that look at upgraded files sort it.
QStringList expectedTables() {
    QStringList out;
    for (const auto &[name, cols] : expectedSchema())
        out << name;
    return out;
}

// In no order that matters: the comparisons sort both sides.
QStringList expectedIndexes() {
    return {"daily_logs_cache_class_day", "daily_logs_cache_child_day", "potty_entries_cache_log",
            "sleep_entries_cache_log",    "nappy_entries_cache_log",    "milk_entries_cache_log",
            "entity_cache_kind_scope_updated", "pending_operations_head", "pending_operations_row",
            "pending_operations_log"};
}

// The indexes made by statements (not those SQLite makes for keys).
QStringList ownIndexes(RawDb &f) {
    QStringList out;
    // SQLite stores no SQL text for the indexes it makes itself for primary keys, so the NULL test
    // leaves those out.
    for (const auto &row : f.rows("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
        out << row.at(0).toString();
    return out;
}

// Takes its list by value, so the caller's order is untouched.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

// Builds a file as an earlier version of the app left it, with rows in every table it had.
void makeFixture(const QString &path, int version) {
    // The blocks below build on each other: version 4 gets the tables of version 1, the entry
    // tables of 2, entity_cache of 3 and the payload_json column, but no milk_source. Rows are
    // inserted without column lists, so each insert has to run before a later block widens its
    // table; moved behind the ALTER, it would supply too few values and fail.
    RawDb f(path);
    f.exec(R"(CREATE TABLE "daily_logs_cache" ("id" TEXT NOT NULL, "child_id" TEXT NOT NULL,
        "school_id" TEXT NOT NULL, "class_id" TEXT NOT NULL, "log_date" TEXT NOT NULL,
        "is_present" INTEGER NULL CHECK ("is_present" IN (0, 1)), "absence_reason" TEXT NULL,
        "arrival_time" TEXT NULL, "arrival_mood" TEXT NULL, "departure_time" TEXT NULL, "notes" TEXT NULL,
        "meals_json" TEXT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
      CREATE TABLE "incidents_cache" ("id" TEXT NOT NULL, "child_id" TEXT NOT NULL, "school_id" TEXT NOT NULL,
        "class_id" TEXT NULL, "severity" TEXT NOT NULL, "occurred_at" TEXT NOT NULL, "description" TEXT NOT NULL,
        "body_location" TEXT NULL, "action_taken" TEXT NOT NULL,
        "first_aid_given" INTEGER NOT NULL DEFAULT 0 CHECK ("first_aid_given" IN (0, 1)), "witnessed_by" TEXT NULL,
        "reported_by" TEXT NOT NULL, "parent_notified_at" TEXT NULL, "updated_at" INTEGER NOT NULL,
        PRIMARY KEY ("id"));
      CREATE TABLE "pending_operations" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
        "created_at" INTEGER NOT NULL, "entity" TEXT NOT NULL, "operation" TEXT NOT NULL, "row_id" TEXT NOT NULL,
        "payload_json" TEXT NULL, "attempt_count" INTEGER NOT NULL DEFAULT 0, "last_error" TEXT NULL,
        "last_attempt_at" INTEGER NULL,
        "dead_lettered" INTEGER NOT NULL DEFAULT 0 CHECK ("dead_lettered" IN (0, 1)));
      INSERT INTO daily_logs_cache VALUES ('log-1', 'child-1', 'school-1', 'class-1', '2026-03-02', 1, NULL,
        '2026-03-02T07:45:00.000', 'happy', NULL, 'Ate well', NULL, 1772400000);
      INSERT INTO incidents_cache VALUES ('inc-1', 'child-1', 'school-1', NULL, 'minor', '2026-03-02T10:00:00.000',
        'Bumped a knee', 'knee', 'Cold pack', 1, NULL, 'user-1', NULL, 1772400100);
      INSERT INTO pending_operations (created_at, entity, operation, row_id, payload_json)
        VALUES (1772400200, 'daily_log', 'upsert', 'log-1', '{"child_id":"child-1"}');)");
    // milk-1 is written before milk_source exists, which gives the upgrades from 2 to 4 an old row
    // that has to receive the column's default.
    if (version >= 2) {
        f.exec(R"(CREATE TABLE "potty_entries_cache" ("id" TEXT NOT NULL, "child_id" TEXT NOT NULL,
            "daily_log_id" TEXT NOT NULL, "entry_time" TEXT NOT NULL, "potty_type" TEXT NOT NULL, "notes" TEXT NULL,
            "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
          CREATE TABLE "sleep_entries_cache" ("id" TEXT NOT NULL, "child_id" TEXT NOT NULL,
            "daily_log_id" TEXT NOT NULL, "sleep_start" TEXT NOT NULL, "sleep_end" TEXT NULL,
            "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
          CREATE TABLE "nappy_entries_cache" ("id" TEXT NOT NULL, "child_id" TEXT NOT NULL,
            "daily_log_id" TEXT NOT NULL, "entry_time" TEXT NOT NULL, "nappy_type" TEXT NOT NULL, "notes" TEXT NULL,
            "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
          CREATE TABLE "milk_entries_cache" ("id" TEXT NOT NULL, "child_id" TEXT NOT NULL,
            "daily_log_id" TEXT NOT NULL, "entry_time" TEXT NOT NULL, "milk_type" TEXT NOT NULL,
            "amount_ml" INTEGER NULL, "notes" TEXT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
          INSERT INTO milk_entries_cache VALUES ('milk-1', 'child-1', 'log-1', '2026-03-02T09:00:00.000', 'bottle',
            120, NULL, 1772400300);)");
    }
    // The first version with a generic cache. Its fourth value, the scope key, is also where the
    // owners test puts a user's id.
    if (version >= 3) {
        f.exec(R"(CREATE TABLE "entity_cache" ("entity_type" TEXT NOT NULL, "row_id" TEXT NOT NULL,
            "payload_json" TEXT NOT NULL, "scope_key" TEXT NULL, "updated_at" INTEGER NOT NULL,
            PRIMARY KEY ("entity_type", "row_id"));
          INSERT INTO entity_cache VALUES ('children', 'child-1', '{"id":"child-1"}', 'school:school-1',
            1772400400);)");
    }
    if (version >= 4)
        f.exec(R"(ALTER TABLE "daily_logs_cache" ADD COLUMN "payload_json" TEXT NULL;)");
    if (version >= 5) {
        // SQLite adds a NOT NULL column only with a default that is not NULL; milk-1 reads
        // 'unspecified' from here on.
        f.exec(R"(ALTER TABLE "milk_entries_cache" ADD COLUMN "milk_source" TEXT NOT NULL DEFAULT 'unspecified';)");
        // From version 5 on, the log's payload_json has a value, so only fixtures below that can
        // be expected to read NULL there.
        f.exec(R"(UPDATE daily_logs_cache SET payload_json = '{"log_date":"2026-03-02"}';)");
    }
    if (version >= 6)
        f.exec(R"(ALTER TABLE "pending_operations" ADD COLUMN "user_id" TEXT NULL;)");
    // No table of the expected schema: it stands for what a newer app might have left behind.
    if (version >= 7)
        f.exec(R"(CREATE TABLE "future_notes" ("id" TEXT NOT NULL);)");
    f.exec(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

// Ordering by rowid makes lists read before and after an upgrade comparable with one QCOMPARE.
// Table and column names go into the SQL unquoted, so "*" works too.
std::vector<QVariantList> rowsOf(RawDb &f, const QString &table, const QString &columns) {
    return f.rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(columns, table));
}

// Leaves out payload_json, which files before version 4 lack, so the same query runs on both sides
// of an upgrade.
const QString kDailyLogColumns = QStringLiteral(
    "id, child_id, school_id, class_id, log_date, is_present, absence_reason, arrival_time, arrival_mood, "
    "departure_time, notes, meals_json, updated_at");

// The outbox's columns before operations kept their owners.
const QString kOutboxColumns = QStringLiteral(
    "id, created_at, entity, operation, row_id, payload_json, attempt_count, last_error, last_attempt_at, "
    "dead_lettered");

// Sets the path alone; a test that needs the migration hook adds it to the result.
AppDatabase::Options optionsFor(const QString &path) {
    AppDatabase::Options o;
    o.filePath = path;
    return o;
}

} // namespace

// Each test lets AppDatabase create or upgrade a file by awaiting a first statement, closes it,
// and then looks at the file through RawDb, so the checks don't depend on the code they check.
// Construction alone opens nothing; that is why a count whose result is ignored often stands
// before close. The temporary folder is shared by all tests, so a test that needs a fresh file
// must use a name no other test or data row uses.
class TestAppDatabaseSchema : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and data row; a folder that could not be made stops the test
    // here and not in some later open.
    void init() { QVERIFY(m_dir.isValid()); }

    void newFileHasTheEightTablesAtVersionFive() {
        // Neither "new" nor "nested" exists yet, so opening has to create the folders too.
        const QString path = m_dir.filePath(QStringLiteral("new/nested/kestrin_staff.sqlite"));
        {
            AppDatabase db(optionsFor(path));
            QVERIFY(!QFile::exists(path)); // nothing happens before the first statement
            // This first statement opens the file and creates the schema; the new outbox is empty.
            QCOMPARE(testing::await(db.count(db.pendingOperations())), 0);
            testing::await(db.close());
        }
        // SQLite creates a missing file but no missing folder, so this would throw had AppDatabase
        // not made the path.
        RawDb f(path);
        // A new file gets the current version directly. The number is written out in several tests
        // here, and all of them change with the next schema version.
        QCOMPARE(f.userVersion(), 6);
        QCOMPARE(f.tables(), expectedTables());
        for (const auto &[table, columns] : expectedSchema()) {
            const auto info = f.rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
            // Has to come before the loop: a failed QCOMPARE leaves the function, which keeps
            // info[i] within range.
            QCOMPARE(info.size(), columns.size());
            for (size_t i = 0; i < columns.size(); ++i) {
                const auto &expected = columns[i];
                const auto &actual = info[i];
                // Names the failing column in the report, for example
                // "milk_entries_cache.milk_source".
                const QString where = table + QLatin1Char('.') + expected.name;
                QVERIFY2(actual.at(1).toString() == expected.name, qPrintable(where));
                QVERIFY2(actual.at(2).toString() == expected.type, qPrintable(where));
                QVERIFY2(actual.at(3).toBool() == expected.notNull, qPrintable(where));
                // Validity first, so that a missing default and an empty one are told apart; the
                // text is compared only where one is expected.
                QVERIFY2(actual.at(4).isValid() == expected.dflt.isValid(), qPrintable(where));
                if (expected.dflt.isValid())
                    QVERIFY2(actual.at(4).toString() == expected.dflt.toString(), qPrintable(where));
                QVERIFY2(actual.at(5).toInt() == expected.pk, qPrintable(where));
            }
        }
        // table_info shows neither AUTOINCREMENT nor CHECK constraints, so these are looked for in
        // the stored CREATE statement. The search is literal: other spacing or quoting in the
        // statement would fail it even with the same meaning.
        const QString outboxSql = f.scalar("SELECT sql FROM sqlite_master WHERE name = 'pending_operations'").toString();
        QVERIFY(outboxSql.contains(QStringLiteral("\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT")));
        QVERIFY(outboxSql.contains(QStringLiteral("CHECK (\"dead_lettered\" IN (0, 1))")));
        QVERIFY(f.scalar("SELECT sql FROM sqlite_master WHERE name = 'daily_logs_cache'")
                    .toString()
                    .contains(QStringLiteral("\"is_present\" INTEGER NULL CHECK (\"is_present\" IN (0, 1))")));
        QVERIFY(f.scalar("SELECT sql FROM sqlite_master WHERE name = 'incidents_cache'")
                    .toString()
                    .contains(QStringLiteral("CHECK (\"first_aid_given\" IN (0, 1))")));
        // Besides the tables only the lookups' indexes: no triggers, no views.
        QCOMPARE(sorted(ownIndexes(f)), sorted(expectedIndexes()));
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('trigger', 'view')").toInt(), 0);
        // Commits go through a write-ahead log, synced in full.
        QCOMPARE(f.scalar("PRAGMA journal_mode").toString(), QStringLiteral("wal"));
    }

    // The indexes serve the lookups they were made for.
    void lookupsUseTheIndexes_data() {
        // Each row pairs a query with the index its plan has to name. The values compared against
        // need not exist, because the query is only planned.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("index");
        QTest::newRow("class day") << "SELECT * FROM daily_logs_cache WHERE class_id = 'c' AND log_date = 'd'"
                                   << "daily_logs_cache_class_day";
        QTest::newRow("child day") << "SELECT * FROM daily_logs_cache WHERE child_id = 'c' AND log_date = 'd' LIMIT 1"
                                   << "daily_logs_cache_child_day";
        QTest::newRow("entries of a log") << "SELECT * FROM milk_entries_cache WHERE daily_log_id = 'l'"
                                          << "milk_entries_cache_log";
        // Two equalities and a sort: the index has to deliver updated_at order within one scope,
        // or SQLite would sort in a temporary B-tree, which the test rejects.
        QTest::newRow("one scope") << "SELECT * FROM entity_cache WHERE entity_type = 'k' AND scope_key = 's' "
                                      "ORDER BY updated_at DESC"
                                   << "entity_cache_kind_scope_updated";
        // The oldest operation not dead-lettered. With LIMIT 1 the id order has to come from the
        // index, so that no sort over the whole queue is needed.
        QTest::newRow("outbox head") << "SELECT * FROM pending_operations WHERE dead_lettered = 0 "
                                        "ORDER BY id ASC LIMIT 1"
                                     << "pending_operations_head";
        QTest::newRow("operations of a row") << "SELECT count(*) FROM pending_operations WHERE entity = 'e' "
                                                "AND row_id = 'r' AND dead_lettered = 0"
                                             << "pending_operations_row";
        // SQLite uses an index on an expression only when the query contains the same expression.
        // The filter is therefore built from the app's own constant and not typed out again here.
        QTest::newRow("operations of a log")
            << QStringLiteral("UPDATE pending_operations SET payload_json = json_set(payload_json, '$.daily_log_id', "
                              "'b') WHERE %1 = 'l'").arg(QLatin1String(sql::kPendingLogIdExpression))
            << "pending_operations_log";
    }
    void lookupsUseTheIndexes() {
        QFETCH(QString, query);
        QFETCH(QString, index);
        const QString path = m_dir.filePath(QStringLiteral("plans.sqlite"));
        {
            // Creates the schema and indexes on the first data row; later rows open the same
            // plans.sqlite again.
            AppDatabase db(optionsFor(path));
            testing::await(db.count(db.entityCache()));
            testing::await(db.close());
        }
        RawDb f(path);
        QString plan;
        // EXPLAIN QUERY PLAN reports the steps without running them, so the UPDATE row changes
        // nothing. The last field of each answer row is the readable step, and the steps are
        // joined into one text.
        for (const auto &row : f.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + query))
            plan += row.last().toString() + QLatin1Char('\n');
        // SQLite words it differently when the index alone holds all columns needed, so both forms
        // count. A plan that scans the table or picks another index fails and is printed.
        QVERIFY2(plan.contains(QStringLiteral("USING INDEX ") + index) ||
                     plan.contains(QStringLiteral("USING COVERING INDEX ") + index),
                 qPrintable(plan));
        QVERIFY2(!plan.contains(QStringLiteral("TEMP B-TREE")), qPrintable(plan)); // no sort of its own
    }

    void allSchemaEntitiesFollowTheCreationOrder() {
        AppDatabase db(optionsFor(m_dir.filePath("order.sqlite")));
        // The names are compared unsorted, so this also pins the order in which the database lists
        // its tables.
        QStringList names;
        for (const auto *t : db.allSchemaEntities())
            names << t->actualTableName();
        QCOMPARE(names, expectedTables());
        QCOMPARE(&db.entityCache(), &db.entityCache()); // one description per database
        // Describing the schema must not open or create the file.
        QVERIFY(!QFile::exists(m_dir.filePath("order.sqlite")));
    }

    void booleanChecksRejectTwo_data() {
        // setup inserts a row and leaves the boolean at its default or NULL; write sets it to 2.
        // The test later swaps the "= 2" in write for "= 1", so that text must occur exactly once
        // there.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("write");
        QTest::newRow("dead_lettered") << "INSERT INTO pending_operations (created_at, entity, operation, row_id) "
                                          "VALUES (1, 'incident', 'insert', 'i')"
                                       << "UPDATE pending_operations SET dead_lettered = 2";
        QTest::newRow("first_aid_given")
            << "INSERT INTO incidents_cache (id, child_id, school_id, severity, occurred_at, description, "
               "action_taken, reported_by, updated_at) VALUES ('i', 'c', 's', 'minor', 't', 'd', 'a', 'u', 1)"
            << "UPDATE incidents_cache SET first_aid_given = 2";
        // is_present starts as NULL, which passes its CHECK: NULL IN (0, 1) is NULL, and SQLite
        // rejects only a false result.
        QTest::newRow("is_present") << "INSERT INTO daily_logs_cache (id, child_id, school_id, class_id, log_date, "
                                       "updated_at) VALUES ('l', 'c', 's', '', '2026-03-02', 1)"
                                    << "UPDATE daily_logs_cache SET is_present = 2";
    }
    void booleanChecksRejectTwo() {
        QFETCH(QString, setup);
        QFETCH(QString, write);
        // The data tag in the name gives each row a fresh file.
        AppDatabase db(optionsFor(m_dir.filePath(QStringLiteral("check_%1.sqlite").arg(QTest::currentDataTag()))));
        // Without a row the UPDATE would touch nothing, the CHECK would never be evaluated, and
        // the test would report a missing constraint.
        testing::await(db.execute(setup));
        try {
            testing::await(db.execute(write));
            QFAIL("a boolean column accepted 2");
        } catch (const sql::DatabaseError &e) {
            // The extended code tells a CHECK failure from other constraint errors such as NOT
            // NULL or a duplicate key, which share the same primary code.
            QCOMPARE(e.extendedCode(), SQLITE_CONSTRAINT_CHECK);
        }
        // 0 and 1 are fine.
        QCOMPARE(testing::await(db.execute(QString(write).replace(QStringLiteral("= 2"), QStringLiteral("= 1")))), 1);
    }

    void upgradesEarlierVersions_data() {
        // When written is false, the test demands that no migration part ran and takes the short
        // path.
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("written");
        QTest::newRow("version 1") << 1 << true;
        QTest::newRow("version 2") << 2 << true;
        QTest::newRow("version 3") << 3 << true;
        QTest::newRow("version 4") << 4 << true;
        QTest::newRow("version 5") << 5 << true;
        // The current version: the only fixture with nothing to migrate.
        QTest::newRow("version 6") << 6 << false;
        // Newer than the app knows. It is expected to open, end at version 6 and keep its
        // additional table.
        QTest::newRow("version 7") << 7 << true;
    }
    void upgradesEarlierVersions() {
        QFETCH(int, version);
        QFETCH(bool, written);
        const QString path = m_dir.filePath(QStringLiteral("fixture_v%1.sqlite").arg(version));
        makeFixture(path, version);
        // Snapshots of the old rows, compared after the upgrade; a list stays empty when the
        // fixture's version lacks the table.
        std::vector<QVariantList> logsBefore, incidentsBefore, outboxBefore, milkBefore, entitiesBefore;
        {
            // The block closes this connection before AppDatabase opens the file.
            RawDb f(path);
            logsBefore = rowsOf(f, "daily_logs_cache", kDailyLogColumns);
            // Incidents gain no column in any version, so "*" gives the same fields before and
            // after; the same holds for entity_cache.
            incidentsBefore = rowsOf(f, "incidents_cache", "*");
            outboxBefore = rowsOf(f, "pending_operations", kOutboxColumns);
            // The table arrives with version 2; asking for it earlier would throw. milk_source is
            // left out because only some fixtures have it.
            if (version >= 2)
                milkBefore = rowsOf(f, "milk_entries_cache", "id, child_id, daily_log_id, entry_time, milk_type, "
                                                             "amount_ml, notes, updated_at");
            if (version >= 3)
                entitiesBefore = rowsOf(f, "entity_cache", "*");
        }
        const QByteArray bytesBefore = testing::fileBytes(path);

        // Atomic, so the count holds whichever thread the hook is called on.
        std::atomic<int> parts = 0;
        auto options = optionsFor(path);
        options.afterMigrationPart = [&parts](const QString &) { ++parts; };
        std::vector<DailyLogsCacheData> logs;
        {
            AppDatabase db(options);
            // Opens and upgrades the file, then reads the old row through the typed interface,
            // which shows that the upgraded table still decodes.
            logs = testing::await(db.select(db.dailyLogsCache()));
            testing::await(db.close());
        }
        QCOMPARE(logs.size(), size_t(1));
        QCOMPARE(logs[0].id, QStringLiteral("log-1"));
        QCOMPARE(logs[0].isPresent, std::optional<bool>(true));

        RawDb f(path);
        // Holds for every fixture: 1 to 5 are raised to 6, 6 stays, and 7 is set back to 6.
        QCOMPARE(f.userVersion(), 6);
        // Every file gets the lookups' indexes; they are no schema change.
        QCOMPARE(sorted(ownIndexes(f)), sorted(expectedIndexes()));
        if (!written) {
            // A current file: no migration part ran, its tables and rows are as they were.
            QCOMPARE(parts.load(), 0);
            // Sorted because the fixture made incidents_cache and pending_operations before the
            // entry tables, unlike a new file.
            QCOMPARE(sorted(f.tables()), sorted(expectedTables()));
            QCOMPARE(rowsOf(f, "daily_logs_cache", kDailyLogColumns), logsBefore);
            QCOMPARE(rowsOf(f, "pending_operations", kOutboxColumns), outboxBefore);
            QCOMPARE(rowsOf(f, "entity_cache", "*"), entitiesBefore);
            // The bytes still differ: the fixture had none of the lookups' indexes, and opening
            // added them.
            QVERIFY(testing::fileBytes(path) != bytesBefore);
            return;
        }

        QStringList expected = expectedTables();
        if (version == 7)
            expected << QStringLiteral("future_notes"); // a later version's table stays
        QCOMPARE(sorted(f.tables()), sorted(expected));
        // Compares names only, sorted: the version 4 fixture itself has payload_json behind
        // updated_at, where a new file has it before.
        for (const auto &[table, columns] : expectedSchema()) {
            QStringList names;
            for (const auto &c : columns)
                names << c.name;
            QCOMPARE(sorted(f.columns(table)), sorted(names));
        }
        // Exactly one, whether the fixture already had the column (5 and 7), gained it on an
        // existing table (2 to 4) or gained the whole table (1).
        QCOMPARE(f.columns("milk_entries_cache").count(QStringLiteral("milk_source")), 1);

        // Old rows keep their values; added columns read NULL / the default.
        QCOMPARE(rowsOf(f, "daily_logs_cache", kDailyLogColumns), logsBefore);
        QCOMPARE(rowsOf(f, "incidents_cache", "*"), incidentsBefore);
        QCOMPARE(rowsOf(f, "pending_operations", kOutboxColumns), outboxBefore);
        // The row itself was confirmed above, so an invalid value here means NULL and not a
        // missing row.
        if (version < 4)
            QVERIFY(!f.scalar("SELECT payload_json FROM daily_logs_cache").isValid());
        if (version >= 2)
            QCOMPARE(rowsOf(f, "milk_entries_cache",
                            "id, child_id, daily_log_id, entry_time, milk_type, amount_ml, notes, updated_at"),
                     milkBefore);
        // In these versions milk-1 was stored before the column came. Version 1 has no milk row,
        // and from 5 on the fixture had added the column itself.
        if (version >= 2 && version <= 4)
            QCOMPARE(f.scalar("SELECT milk_source FROM milk_entries_cache").toString(), QStringLiteral("unspecified"));
        if (version >= 3)
            QCOMPARE(rowsOf(f, "entity_cache", "*"), entitiesBefore);
        // Tables the upgrade had to create start empty; nothing is copied into them from the old
        // daily logs.
        if (version == 1) {
            for (const auto *t : {"potty_entries_cache", "sleep_entries_cache", "nappy_entries_cache",
                                  "milk_entries_cache", "entity_cache"})
                QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 0);
        }
        // Version 3 already has all eight tables, so its upgrade may add columns but no table.
        if (version == 3)
            QCOMPARE(sorted(f.tables()), sorted(expectedTables())); // gains no table
    }

    // Operations queued before owners were kept: an incident goes to its
    // reporter, the rest to the one user whose school roles are cached; with
    // roles of two users cached, the rest keep no owner.
    void upgradeGivesQueuedOperationsTheirOwners_data() {
        // roleOwners lists the users who get a cached role; logOwner is the owner expected for
        // operations that name no reporter, invalid meaning none.
        QTest::addColumn<QStringList>("roleOwners");
        QTest::addColumn<QVariant>("logOwner");
        QTest::newRow("one user's roles") << QStringList{"user-7"} << QVariant(QStringLiteral("user-7"));
        QTest::newRow("two users' roles") << QStringList{"user-7", "user-8"} << QVariant();
        QTest::newRow("no roles") << QStringList{} << QVariant();
    }
    void upgradeGivesQueuedOperationsTheirOwners() {
        QFETCH(QStringList, roleOwners);
        QFETCH(QVariant, logOwner);
        const QString path = m_dir.filePath(QStringLiteral("owners_%1.sqlite").arg(QTest::currentDataTag()));
        // Version 5 is the last without user_id. Its fixture already queues one operation, for
        // log-1, which becomes the first of the three checked below.
        makeFixture(path, 5);
        {
            RawDb f(path);
            // Two incidents: one names its reporter in the payload, the other holds text that is
            // not JSON. The second must not make the upgrade fail while reporters are being read.
            f.exec(R"(INSERT INTO pending_operations (created_at, entity, operation, row_id, payload_json)
                VALUES (1772400300, 'incident', 'insert', 'inc-2', '{"id":"inc-2","reported_by":"user-3"}'),
                       (1772400301, 'incident', 'insert', 'inc-3', 'not json');)");
            // Numbers the rows role-1, role-2, since entity_type and row_id together must be
            // unique. The payload is an empty object, so the user can be found only in the scope
            // key.
            int n = 0;
            for (const QString &owner : roleOwners)
                f.exec(QStringLiteral("INSERT INTO entity_cache VALUES ('user_roles', 'role-%1', '{}', '%2', 1);")
                           .arg(++n)
                           .arg(owner));
        }
        {
            AppDatabase db(optionsFor(path));
            testing::await(db.count(db.pendingOperations()));
            testing::await(db.close());
        }
        RawDb f(path);
        // By id, so in queueing order: log-1, inc-2, inc-3. With roles of two users cached, the
        // owners read none, user-3, none.
        const auto owners = f.rows("SELECT row_id, user_id FROM pending_operations ORDER BY id");
        // Guards the three index accesses below.
        QCOMPARE(owners.size(), size_t(3));
        QCOMPARE(owners[0].at(1), logOwner);                       // the care log
        QCOMPARE(owners[1].at(1), QVariant(QStringLiteral("user-3"))); // the reporter
        QCOMPARE(owners[2].at(1), logOwner);                       // an unreadable incident: like the rest
    }

    void interruptedUpgradeLeavesTheOldVersionAndUpgradesNextTime() {
        const QString path = m_dir.filePath(QStringLiteral("interrupted.sqlite"));
        makeFixture(path, 1);
        // Counted only when the part is "v4": the first time it is 0 and the hook throws, the
        // second time it is 1 and the upgrade goes on.
        std::atomic<int> failures = 0;
        auto options = optionsFor(path);
        options.afterMigrationPart = [&failures](const QString &part) {
            // The machine goes away once, right after payload_json was added: were that
            // kept without the version, every later opening would fail on a duplicate column.
            if (part == QLatin1String("v4") && failures++ == 0)
                throw std::runtime_error("power lost");
        };
        // One object for both attempts, so the test also covers that a failed opening does not
        // leave it unusable.
        AppDatabase db(options);
        try {
            // The upgrade runs inside this first statement, so the hook's exception comes out of
            // the await with its own type and text.
            testing::await(db.count(db.dailyLogsCache()));
            QFAIL("the opening should have failed");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("power lost"));
        }
        {
            // Looks at the file while db still exists, and closes again before the second attempt.
            RawDb f(path);
            QCOMPARE(f.userVersion(), 1);
            // The tables of versions 2 and 3 are absent as well: the upgrade is kept as a whole or
            // not at all, not part by part.
            QCOMPARE(sorted(f.tables()),
                     sorted(QStringList{"daily_logs_cache", "incidents_cache", "pending_operations"})); // old shape
            QVERIFY(!f.columns("daily_logs_cache").contains(QStringLiteral("payload_json")));
        }
        // The next statement opens again and upgrades from version 1.
        QCOMPARE(testing::await(db.count(db.dailyLogsCache())), 1);
        // The operation queued in version 1 survived both the failed and the completed upgrade.
        QCOMPARE(testing::await(db.count(db.pendingOperations())), 1);
        testing::await(db.close());
        RawDb f(path);
        QCOMPARE(f.userVersion(), 6);
        QCOMPARE(sorted(f.tables()), sorted(expectedTables()));
    }

    void openingFailureReachesTheStatement() {
        // A file where the folder should be: the open fails, and so does the
        // statement. (A folder in the file's place is damage: it is moved aside.)
        QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
        // Opening for writing creates an empty file, which then stands where the path below needs
        // a folder.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = m_dir.filePath(QStringLiteral("not-a-folder/blocked.sqlite"));
        AppDatabase db(optionsFor(path));
        // The constructor above does not throw; the error appears at the first statement, and only
        // as a DatabaseError does it pass.
        QVERIFY_THROWS_EXCEPTION(sql::DatabaseError, testing::await(db.count(db.entityCache())));
    }

private:
    // Lives as long as the test object and deletes its files with it. RawDb and AppDatabase
    // objects are locals of the tests, so they are gone by then.
    QTemporaryDir m_dir;
};

// Provides the application object that the nested event loops need, without requiring a display.
// The moc file is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestAppDatabaseSchema)
#include "tst_app_database_schema.moc"
