// The entity cache: rows by kind, id and scope, newest write first.

#include "core/db/entity_cache_service.h"

#include "db_test_helpers.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using Json = EntityCacheService::Json;
using testing::await;

namespace {

// The JSON type keeps keys in the order they are written, so two calls with the same arguments
// dump to the same text and can be compared as strings.
Json child(const QString &id, const QString &name = QStringLiteral("Lerato")) {
    return Json{{"id", id.toStdString()}, {"first_name", name.toStdString()}};
}

// The order of the rows is kept, which lets tests compare it. A row without an id makes at() throw
// rather than being passed over.
std::vector<QString> ids(const std::vector<Json> &rows) {
    std::vector<QString> out;
    for (const auto &r : rows)
        out.push_back(QString::fromStdString(r.at("id").get<std::string>()));
    return out;
}

const EntityCacheService::IdOf byId = [](const Json &row) { return EntityCacheService::idOfRow(row); };

// Captures debug lines.
QStringList g_lines;
// Qt takes a plain function as its message handler, with no room for state, so the lines go to a
// global list. Messages of every level are caught.
void captureLines(QtMsgType, const QMessageLogContext &, const QString &message) { g_lines << message; }

} // namespace

// Each test gets an empty database and a cache whose clock is in the test's hands. Writes go
// through the cache, and some tests reach the same table directly through m_db to plant rows or
// count them.
class TestEntityCacheService : public QObject {
    Q_OBJECT

private:
    // A database of its own, and a clock the test moves by whole seconds.
    void fresh() {
        // The counter gives each test a new file in the shared temporary directory, so no rows
        // carry over.
        AppDatabase::Options o;
        o.filePath = m_dir.filePath(QStringLiteral("cache_%1.sqlite").arg(++m_counter));
        m_path = o.filePath;
        m_db = std::make_shared<AppDatabase>(o);
        m_seconds = 0;
        // The clock reads m_seconds at each call, so tick() also moves a cache that already
        // exists. Two ticks after the start it answers 08:00:02.
        m_cache = std::make_unique<EntityCacheService>(m_db, [this] {
            return QDateTime(QDate(2026, 3, 2), QTime(8, 0)).addSecs(m_seconds);
        });
    }
    // Lists are ordered by write time. Tests that check the order tick between writes, so that no
    // two of them share a second.
    void tick() { ++m_seconds; }

private slots:
    void init() { fresh(); }
    // Qt Test runs this after each test function, also after a failed one, so a captured message
    // handler never reaches the next test.
    void cleanup() {
        qInstallMessageHandler(nullptr);
        g_lines.clear();
    }

    void getAnswersTheStoredObject() {
        QCOMPARE(await(m_cache->get("children", "c-1")), std::nullopt);
        await(m_cache->put("children", "c-1", child("c-1"), QStringLiteral("school:s-1")));
        auto got = await(m_cache->get("children", "c-1"));
        QVERIFY(got);
        QCOMPARE(got->dump(), child("c-1").dump()); // key order and values kept
        // The kind is part of the key: the same id under another kind is a miss.
        QCOMPARE(await(m_cache->get("classes", "c-1")), std::nullopt);

        // A number stays as written (1 and 1.0 are different texts).
        await(m_cache->put("fees", "f-1", Json::parse(R"({"id":"f-1","amount":1250.0,"count":1})")));
        QCOMPARE(await(m_cache->get("fees", "f-1"))->dump(), std::string(R"({"id":"f-1","amount":1250.0,"count":1})"));
    }

    void kindsWithTheSameIdLiveSideBySide() {
        await(m_cache->put("children", "same", child("same", "Child")));
        await(m_cache->put("classes", "same", child("same", "Class")));
        QCOMPARE(await(m_cache->get("children", "same"))->at("first_name"), "Child");
        QCOMPARE(await(m_cache->get("classes", "same"))->at("first_name"), "Class");
        await(m_cache->put("children", "same", child("same", "Again")));
        QCOMPARE(await(m_cache->get("children", "same"))->at("first_name"), "Again");
        // Three writes leave two rows, because the second write to children/same replaced the
        // first.
        QCOMPARE(await(m_db->count(m_db->entityCache())), 2);
    }

    void laterPutMovesTheRowToTheFront() {
        await(m_cache->putMany("children", {child("a"), child("b")}, byId));
        tick();
        await(m_cache->put("children", "c", child("c")));
        tick();
        await(m_cache->put("children", "a", child("a", "Renamed")));
        // The times are b at second 0, c at 1 and a at 2, since writing a again renewed its time.
        // That gives a, c, b.
        auto rows = await(m_cache->list("children"));
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(ids(rows).front(), QStringLiteral("a"));
        QCOMPARE(rows.front().at("first_name"), "Renamed");
        QCOMPARE(ids(rows).at(1), QStringLiteral("c"));
    }

    void theLastWriteSetsTheScope() {
        // Both rows start in the school's scope. The next write names only c-1 and moves it to the
        // class, so a row belongs to one scope at a time and c-2 stays behind.
        await(m_cache->putMany("children", {child("c-1"), child("c-2")}, byId, QStringLiteral("school:s-1")));
        await(m_cache->putMany("children", {child("c-1")}, byId, QStringLiteral("class:k-1")));
        QCOMPARE(ids(await(m_cache->list("children", QStringLiteral("school:s-1")))), std::vector<QString>{"c-2"});
        QCOMPARE(ids(await(m_cache->list("children", QStringLiteral("class:k-1")))), std::vector<QString>{"c-1"});

        // A write without a scope takes the row out of every list; get still finds it.
        await(m_cache->put("children", "c-1", child("c-1")));
        QVERIFY(await(m_cache->list("children", QStringLiteral("class:k-1"))).empty());
        QVERIFY(await(m_cache->get("children", "c-1")));
        // Without a scope key, list answers every row of the kind, from every scope.
        await(m_cache->put("classes", "k-1", child("k-1")));
        // The two are c-1, now without a scope, and c-2 in the school's. The row under classes
        // does not count.
        QCOMPARE(await(m_cache->list("children")).size(), size_t(2));
    }

    void listIsNewestFirstWithALimit() {
        // Rows 0 to 59 are written a second apart. Newest first with a limit of 50 gives 59 down
        // to 10, and the ten oldest are cut off.
        for (int i = 0; i < 60; ++i) {
            await(m_cache->put("announcements", QString::number(i), child(QString::number(i)),
                               QStringLiteral("school:s-1")));
            tick();
        }
        auto rows = await(m_cache->list("announcements", QStringLiteral("school:s-1"), 50));
        QCOMPARE(rows.size(), size_t(50));
        QCOMPARE(ids(rows).front(), QStringLiteral("59"));
        QCOMPARE(ids(rows).back(), QStringLiteral("10"));
    }

    void undecodableRowsAreSkippedWithALogLine() {
        await(m_cache->put("children", "good", child("good")));
        const auto &t = m_db->entityCache();
        // The bad payloads are inserted straight into the table, because put refuses a list and
        // encodes its values itself.
        await(m_db->insert(t, {.entityType = QStringLiteral("children"), .rowId = QStringLiteral("list"),
                               .payloadJson = QStringLiteral("[1,2]")}));
        await(m_db->insert(t, {.entityType = QStringLiteral("children"), .rowId = QStringLiteral("broken"),
                               .payloadJson = QStringLiteral("{not json")}));

        // The handler is installed only after the rows are in, so the lines caught belong to the
        // reads that follow.
        qInstallMessageHandler(captureLines);
        auto rows = await(m_cache->list("children"));
        QCOMPARE(ids(rows), std::vector<QString>{"good"});
        QVERIFY(g_lines.contains(
            QStringLiteral("[EntityCache] decode failed for children/list: payload is a JSON array, not an object")));
        // Only the start of this line is compared, as the rest is the JSON library's own
        // description of the error.
        QVERIFY(std::any_of(g_lines.begin(), g_lines.end(), [](const QString &l) {
            return l.startsWith(QStringLiteral("[EntityCache] decode failed for children/broken: "
                                               "[json.exception.parse_error"));
        }));

        // Emptied so that the single line from get can be compared exactly, without those from
        // list.
        g_lines.clear();
        QCOMPARE(await(m_cache->get("children", "list")), std::nullopt);
        QCOMPARE(g_lines, QStringList{"[EntityCache] decode failed for children/list: payload is a JSON array, not an "
                                      "object"});
    }

    void putManyOfNothingRunsNoStatement() {
        // The spy would see a write but not a read. The missing file shows more, since the
        // database is opened by its first statement of any kind.
        QSignalSpy writes(m_db.get(), &AppDatabase::tablesUpdated);
        await(m_cache->putMany("user_roles", {}, byId, QStringLiteral("user-1")));
        QVERIFY(!QFile::exists(m_path)); // the database was not even opened
        QCOMPARE(writes.count(), 0);

        await(m_cache->putMany("user_roles", {child("r-1"), child("r-2")}, byId, QStringLiteral("user-1")));
        await(m_cache->clear("user_roles"));
        await(m_cache->putMany("user_roles", {}, byId, QStringLiteral("user-1")));
        QVERIFY(await(m_cache->list("user_roles")).empty());
    }

    void clearRemovesOnlyItsKind() {
        // The id "a" exists under both kinds, so a clear that looked at ids would take the child
        // as well.
        await(m_cache->putMany("audit_s-1", {child("a"), child("b")}, byId));
        await(m_cache->put("children", "a", child("a"), QStringLiteral("school:s-1")));
        await(m_cache->clear("audit_s-1"));
        QVERIFY(await(m_cache->list("audit_s-1")).empty());
        QCOMPARE(await(m_cache->list("children")).size(), size_t(1));
    }

    void failingPutManyWritesNothing() {
        await(m_cache->putMany("children", {child("kept")}, byId, QStringLiteral("school:s-1")));
        // The database refuses one row in the middle of the batch.
        await(m_db->execute(QStringLiteral(
            "CREATE TEMP TRIGGER refuse BEFORE INSERT ON entity_cache WHEN NEW.row_id = 'bad' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        // The batch has new-1 before the refused row. It must be gone again afterwards, so the
        // whole batch has to run as one transaction.
        QVERIFY_THROWS_EXCEPTION(sql::DatabaseError,
                                 await(m_cache->putMany("children", {child("new-1"), child("bad"), child("new-2")},
                                                        byId, QStringLiteral("class:k-1"))));
        // Listing without a scope would also show a leftover row written under class:k-1.
        QCOMPARE(ids(await(m_cache->list("children"))), std::vector<QString>{"kept"});
        QCOMPARE(await(m_cache->get("children", "kept"))->dump(), child("kept").dump());

        // A row without an id fails before anything is written.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 await(m_cache->putMany("children", {child("new-3"), Json{{"name", "x"}}}, byId)));
        // new-3 is a good row and comes first in its batch, yet it is not stored: one row without
        // an id stops all of them.
        QCOMPARE(await(m_db->count(m_db->entityCache())), 1);
    }

    void valuesThatCannotBeStoredFail() {
        // Text that is not UTF-8 cannot be encoded as JSON; a list is not a row.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 await(m_cache->put("children", "c-1", Json{{"id", "c-1"}, {"name", "\xff\xfe"}})));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, await(m_cache->put("children", "c-1", Json::array({1, 2}))));
        // Neither failed put left a row behind, not even an empty or partial one.
        QCOMPARE(await(m_cache->get("children", "c-1")), std::nullopt);
    }

    void providerBuildsTheServiceOverTheDatabase() {
        // The variable points the provider's database into the test's temporary directory, away
        // from the data folder of whoever runs the test.
        qputenv("KESTRIN_DATA_DIR", m_dir.filePath(QStringLiteral("provider")).toLocal8Bit());
        {
            // The inner block destroys the container and what it built before the variable is
            // taken away again.
            ProviderContainer container;
            auto cache = container.read(entityCacheServiceProvider);
            QCOMPARE(container.read(entityCacheServiceProvider).get(), cache.get());
            await(cache->put("schools", "s-1", Json{{"id", "s-1"}}));
            // The row written through the service is counted through the database provider, which
            // shows that both use one database.
            auto db = container.read(appDatabaseProvider);
            QCOMPARE(await(db->count(db->entityCache())), 1);
        }
        qunsetenv("KESTRIN_DATA_DIR");
    }

private:
    // Declared first and so destroyed last: the cache and the database are gone before the
    // directory with their files is removed.
    QTemporaryDir m_dir;
    int m_counter = 0;
    QString m_path;
    std::shared_ptr<AppDatabase> m_db;
    std::unique_ptr<EntityCacheService> m_cache;
    int m_seconds = 0;
};

QTEST_GUILESS_MAIN(TestEntityCacheService)
#include "tst_entity_cache_service.moc"
