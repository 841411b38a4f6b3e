// Pruning of old cached history: care-log days past the window (unless the
// outbox still needs them) and entity-cache lists not read for as long.

#include "core/db/history_pruner.h"

#include "db_test_helpers.h"

#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using Json = EntityCacheService::Json;
using testing::await;

namespace {

// The care-log tests count back from a fixed date rather than the clock, so the edge of the window
// never moves: with 90 days it falls on 2025-12-02.
const QDate kToday(2026, 3, 2);

// Gives the date as yyyy-MM-dd, a form in which text order is also date order. For example,
// day(10) is 2026-02-20 and day(91) is 2025-12-01.
QString day(int daysAgo) { return kToday.addDays(-daysAgo).toString(Qt::ISODate); }

// Takes the first selected column of each row as text and sorts it, since the queries carry no
// ORDER BY. Expected lists must therefore be written in sorted order too.
QStringList column(AppDatabase &db, const QString &sql) {
    QStringList out;
    for (const auto &row : await(db.selectRaw(sql)))
        out << sql::SqlTraits<QString>::fromSql(row.values.at(0));
    out.sort();
    return out;
}

} // namespace

class TestHistoryPruner : public QObject {
    Q_OBJECT

private:
    // Each test passes a file name of its own, so rows written by one test are not seen by the
    // next although the folder is shared.
    std::shared_ptr<AppDatabase> open(const QString &name) {
        AppDatabase::Options o;
        o.filePath = m_dir.filePath(name);
        return std::make_shared<AppDatabase>(o);
    }

    // The child id is derived from the log id ("old" gives "child-old"), so no two logs share a
    // child and each row stands for a separate child's day.
    void addLog(AppDatabase &db, const QString &id, int daysAgo) {
        await(db.insertOrUpdate(db.dailyLogsCache(), {.id = id,
                                                      .childId = QStringLiteral("child-") + id,
                                                      .schoolId = QStringLiteral("school-1"),
                                                      .classId = QStringLiteral("class-1"),
                                                      .logDate = day(daysAgo),
                                                      .payloadJson = QStringLiteral("{}")}));
    }
    // Ties the entry to its day by logId and repeats the child id that addLog derives from it, so
    // the pair agrees. The time is nine o'clock on the given day.
    void addNappy(AppDatabase &db, const QString &id, const QString &logId, int daysAgo) {
        await(db.insertOrUpdate(db.nappyEntriesCache(),
                                NappyEntriesCacheCompanion::insert(id, QStringLiteral("child-") + logId, logId,
                                                                   day(daysAgo) + QStringLiteral("T09:00:00.000"),
                                                                   QStringLiteral("wet"))));
    }
    // An operation can point at a log in two ways, through its row id or through its payload; the
    // tests use both. Left out, the payload is empty and the operation counts as still waiting,
    // not dead-lettered.
    void queue(AppDatabase &db, const QString &entity, const QString &rowId, std::optional<QString> payload = {},
               bool deadLettered = false) {
        await(db.insert(db.pendingOperations(),
                        PendingOperationsCompanion::insert(entity, QStringLiteral("insert"), rowId,
                                                           {.payloadJson = payload, .deadLettered = deadLettered})));
    }

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void oldDaysGoUnlessTheOutboxNeedsThem() {
        auto db = open(QStringLiteral("days.sqlite"));
        addLog(*db, "recent", 10);
        addLog(*db, "edge", 90);           // exactly the window: kept
        addLog(*db, "old", 91);
        addLog(*db, "old-queued", 200);    // its own write still waits
        addLog(*db, "old-entry", 200);     // an entry of it still waits
        addLog(*db, "old-dead", 200);      // a dead-lettered write still names it
        addNappy(*db, "n-recent", "recent", 10);
        addNappy(*db, "n-old", "old", 91);
        addNappy(*db, "n-old-queued", "old-queued", 200);
        addNappy(*db, "n-waiting", "old-entry", 200);
        // Here the row id is the log's own id, and the payload does not name the log at all.
        queue(*db, "daily_log", "old-queued", QStringLiteral(R"({"child_id":"c"})"));
        // The row id names the nappy entry, so only daily_log_id in the payload leads to the day
        // that has to stay.
        queue(*db, "nappy_entry", "n-waiting", QStringLiteral(R"({"daily_log_id":"old-entry"})"));
        // With no payload, the entity and row id alone must hold the day back.
        queue(*db, "daily_log", "old-dead", std::nullopt, true);
        queue(*db, "milk_entry", "m-1", QStringLiteral("not json")); // an unreadable payload names nothing

        // Without a cache service only the care-log half is exercised, and leaving out the third
        // argument shows the default window.
        HistoryPruner pruner(db, nullptr);
        QCOMPARE(pruner.retentionDays(), 90);
        const auto removed = await(pruner.prune(kToday));
        // Only "old" goes, and n-old goes with it. n-old-queued is just as far past the window but
        // stays, because its day stays.
        QCOMPARE(removed.days, 1);
        QCOMPARE(removed.entries, 1);
        QCOMPARE(column(*db, "SELECT id FROM daily_logs_cache"),
                 (QStringList{"edge", "old-dead", "old-entry", "old-queued", "recent"}));
        QCOMPARE(column(*db, "SELECT id FROM nappy_entries_cache"),
                 (QStringList{"n-old-queued", "n-recent", "n-waiting"}));
        QCOMPARE(await(db->count(db->pendingOperations())), 4); // the outbox is never touched

        // Once the outbox has replayed them, the old days go too.
        await(db->deleteWhere(db->pendingOperations(), std::nullopt));
        // The same pruner runs again with the outbox empty. old-queued, old-entry and old-dead
        // make three days; n-old-queued and n-waiting make two entries.
        const auto again = await(pruner.prune(kToday));
        QCOMPARE(again.days, 3);
        QCOMPARE(again.entries, 2);
        QCOMPARE(column(*db, "SELECT id FROM daily_logs_cache"), (QStringList{"edge", "recent"}));
        await(db->close());
    }

    void cacheListsNotReadForTheWindowGo() {
        auto db = open(QStringLiteral("cache.sqlite"));
        const QDateTime now = QDateTime::currentDateTime();
        QDateTime at = now;
        // The service reads its clock through a reference to "at", so moving that variable dates
        // the writes that follow. It must outlive the service, hence its place before it.
        auto cache = std::make_shared<EntityCacheService>(db, [&at] { return at; });
        const auto byId = [](const Json &r) { return EntityCacheService::idOfRow(r); };
        at = now.addDays(-120);
        await(cache->putMany("children", {Json{{"id", "a"}}, Json{{"id", "b"}}}, byId, QStringLiteral("class:old")));
        await(cache->putMany("children", {Json{{"id", "c"}}, Json{{"id", "d"}}}, byId, QStringLiteral("class:read")));
        await(cache->put("schools", "s-1", Json{{"id", "s-1"}}));
        await(cache->put("user_profile", "u-1", Json{{"id", "u-1"}}));
        await(cache->putMany("classes", {Json{{"id", "c-1"}}}, byId, QStringLiteral("school:1")));
        at = now.addDays(-10);
        // Age is judged by list, not by row: c-1 is 120 days old, yet this write 10 days ago keeps
        // it, and both rows are still there at the end.
        await(cache->putMany("classes", {Json{{"id", "c-2"}}}, byId, QStringLiteral("school:1"))); // the list lives
        at = now;
        await(cache->putMany("children", {Json{{"id", "e"}}}, byId, QStringLiteral("class:new")));

        // Read in this process: kept whatever their age.
        QCOMPARE(await(cache->list("children", QStringLiteral("class:read"))).size(), size_t(2));
        QVERIFY(await(cache->get("schools", "s-1")));

        HistoryPruner pruner(db, cache, 90);
        // The cache clock was set from the real time, so the prune has to use the real date as
        // well, not kToday.
        const auto removed = await(pruner.prune(QDate::currentDate()));
        QCOMPARE(removed.cacheRows, 3); // class:old (2 rows) and the old profile
        QCOMPARE(await(cache->list("children", QStringLiteral("class:old"))).size(), size_t(0));
        QCOMPARE(await(cache->list("children", QStringLiteral("class:read"))).size(), size_t(2));
        QCOMPARE(await(cache->list("children", QStringLiteral("class:new"))).size(), size_t(1));
        QCOMPARE(await(cache->list("classes", QStringLiteral("school:1"))).size(), size_t(2));
        QVERIFY(await(cache->get("schools", "s-1")));
        QVERIFY(!await(cache->get("user_profile", "u-1")));
        await(db->close());
    }

    // A machine offline for months keeps its cache: the window is measured
    // back from the cache's newest write, not from today.
    void longOfflineKeepsTheCache() {
        auto db = open(QStringLiteral("offline.sqlite"));
        const QDateTime now = QDateTime::currentDateTime();
        // The newest write is 250 days old, so a 90-day window reaches back to 340 days ago and
        // the row from 300 days ago is still inside. Measured from today, both rows would be gone.
        QDateTime at = now.addDays(-300);
        auto cache = std::make_shared<EntityCacheService>(db, [&at] { return at; });
        await(cache->put("children", "a", Json{{"id", "a"}}, QStringLiteral("class:1")));
        at = now.addDays(-250);
        await(cache->put("children", "b", Json{{"id", "b"}}, QStringLiteral("class:2")));

        // A fresh service over the same database has read nothing, so the rows cannot be kept for
        // having been read; only the window keeps them.
        HistoryPruner pruner(db, std::make_shared<EntityCacheService>(db), 90);
        QCOMPARE(await(pruner.prune(QDate::currentDate())).cacheRows, 0);
        QCOMPARE(await(db->count(db->entityCache())), 2);
        await(db->close());
    }

    // "set" tells a missing setting from one holding text. Surrounding spaces are ignored, while
    // zero, negative numbers and words fall back to 90 days instead of emptying the history.
    void retentionFromText_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("days");
        QTest::newRow("unset") << false << QString() << 90;
        QTest::newRow("a month") << true << "30" << 30;
        QTest::newRow("spaces") << true << " 365 " << 365;
        QTest::newRow("zero") << true << "0" << 90;
        QTest::newRow("negative") << true << "-5" << 90;
        QTest::newRow("words") << true << "forever" << 90;
    }
    void retentionFromText() {
        QFETCH(bool, set);
        QFETCH(QString, text);
        QFETCH(int, days);
        QCOMPARE(HistoryPruner::retentionFromText(set ? std::optional<QString>(text) : std::nullopt), days);
    }

private:
    // Lives as long as the test object and removes the database files when it is destroyed.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestHistoryPruner)
#include "tst_history_pruner.moc"
