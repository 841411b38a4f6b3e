/*
 * Checks the repository that keeps children's daily logs and their milk, nappy and sleep entries,
 * online, offline and when moving between the two. A write goes to the backend, or, if that cannot
 * be reached or older changes of the same log still wait, into the local cache and the outbox,
 * from which a SyncWorker later replays it in order. A read takes the backend's day, lays the
 * queued local changes over it and refreshes the cache, which answers when the backend cannot. A
 * log is identified by child and day; its id may begin as a local UUID and is replaced by the
 * backend's id once that is known, also in queued operations. Tests therefore have to watch the
 * order of going offline, writing, going online and draining.
 */
#include "data/repositories/daily_log_repository.h"

#include "log_capture.h"
#include "../../core/sync/sync_fixture.h"
#include "test_waits.h"
#include "time_zone_scope.h"

#include <QScopeGuard>
#include <QFloat16>
#include <QTest>
#include <QSignalSpy>

#include <ctime>
#include <QUrlQuery>
#include <QRegularExpression>

using namespace kestrin;
using namespace kestrin::testing;
using standin::Fault;
using standin::StandinServer;
using K = NetworkKind;

namespace {
const QString kSchool = QString::fromLatin1(StandinServer::kDemoSchoolId);
const QString kClass = QString::fromLatin1(StandinServer::kDemoClassId);
const QString kSecondClass = QString::fromLatin1(StandinServer::kDemoSecondClassId);
// Of these three children of the demo class, Amahle and Liam have a log for today on the backend
// and Zara has none. Tests that need a log to come into being therefore use Zara.
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kLiam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");
const QString kZara = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");
// Ids the backend already holds: Amahle's log for today and the nappy entry in it. Tests compare
// with them to tell the backend's rows from local ones.
const QString kAmahleLog = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000e1");
const QString kAmahleNappy = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f2");

// Version-4 UUIDs numbered 1, 2, 3, … so that tests can name them.
struct NumberedUuids {
    // Shared, because the repository holds a copy of the generator. With a plain int, the fixture
    // and the repository would count apart.
    std::shared_ptr<int> next = std::make_shared<int>(0);
    DailyLogRepository::UuidGenerator generator() const {
        // Captured by value, so the counter lives as long as the generator does, even after this
        // struct is gone.
        auto n = next;
        return [n] { return id(++*n); };
    }
    // Pads the number to twelve decimal digits, so id(1) ends in 000000000001. Being static, it
    // lets a test name an expected id without drawing one from the counter.
    static QString id(int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }
};

// Adds a repository that shares the client, the database and the outbox of the base fixture. What
// the repository writes can thus be read back through the fixture, and ids are drawn from the
// numbered generator, starting at 1.
struct RepoFixture : SyncFixture {
    NumberedUuids uuids;
    std::shared_ptr<DailyLogRepository> repo;
    explicit RepoFixture(NetworkKinds kinds = {K::wifi}) : SyncFixture(kinds) {
        repo = std::make_shared<DailyLogRepository>(client.get(), db, outbox(), uuids.generator());
    }

    // Sorted by id, so two snapshots taken at different times can be compared index by index.
    std::vector<DailyLogsCacheData> cachedLogs() {
        const auto &t = db->dailyLogsCache();
        return await(db->select(t, {.orderBy = {t.id.asc()}}));
    }
    // An operation without a payload, such as a delete, gives a null Json instead of a parse
    // error.
    Json payloadOf(const PendingOperation &op) { return op.payloadJson ? Json::parse(op.payloadJson->toStdString()) : Json(); }
    // Looks at the latest request of any kind, so it has to be called right after the write it is
    // meant to inspect.
    Json lastBody() { return Json::parse(server.requests().last().body.toStdString()); }
};

// Returns the keys in the order the object holds them. The expected lists are not alphabetical, so
// comparing with them also pins the order in which the repository adds its keys.
QStringList keysOf(const Json &object) {
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// Worked out anew on each call from the local date, in the form the log_date column uses.
QString today() { return QDate::currentDate().toString(Qt::ISODate); }

// The demo class's children followed by new ones up to `count`, in that order.
QStringList classOf(RepoFixture &f, int count) {
    // Zara comes first, so even a small class begins with a child who has no log yet.
    QStringList ids{kZara, kAmahle, kLiam};
    for (int i = int(ids.size()); i < count; ++i) {
        // Continues the numbering in hexadecimal: for i = 3 the last group is 0x303, padded to
        // 000000000303. Each number gives a different id.
        const QString id = QStringLiteral("5c4f2a10-0000-4000-8000-%1").arg(0x300 + i, 12, 16, QLatin1Char('0'));
        f.server.store().exec(
            "INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth) VALUES (?, ?, ?, ?, ?, ?)",
            {id, kSchool, kClass, QString("Kid %1").arg(i), "Bench", "2021-05-01"});
        ids << id;
    }
    // Cuts the list when fewer than the three demo children are asked for.
    return ids.mid(0, count);
}
} // namespace

class TestDailyLogRepository : public QObject {
    Q_OBJECT

private slots:
    // --- Reading a class's day ------------------------------------------------

    void onlineReadCachesEveryLog() {
        RepoFixture f;
        // Created after the fixture, so changes made while setting up are not counted.
        QSignalSpy writes(f.db.get(), &AppDatabase::tablesUpdated);
        const QList<DailyLog> logs = await(f.repo->getLogsForClass(kClass, QDate::currentDate()));
        QCOMPARE(logs.size(), 2);
        QCOMPARE(writes.size(), 1); // the whole day in one transaction
        QCOMPARE(writes.first().first().toStringList(), QStringList{"daily_logs_cache"});
        const auto req = f.server.requests().last();
        QCOMPARE(req.method, QByteArray("GET"));
        QCOMPARE(req.path, "/rest/v1/daily_logs");
        const QUrlQuery q(req.query);
        QCOMPARE(q.queryItemValue("select", QUrl::FullyDecoded),
                 "*,potty_entries(*),sleep_entries(*),nappy_entries(*),milk_entries(*)"); // blanks dropped by the client
        QCOMPARE(q.queryItemValue("class_id", QUrl::FullyDecoded), "eq." + kClass);
        QCOMPARE(q.queryItemValue("log_date", QUrl::FullyDecoded), "eq." + today());

        // The query asks for no order, so the log is picked by its child. The same choice returns
        // in the later tests.
        const DailyLog &amahle = logs[0].childId == kAmahle ? logs[0] : logs[1];
        QCOMPARE(amahle.id, kAmahleLog);
        QCOMPARE(amahle.sleepEntries.size(), 1);
        QCOMPARE(amahle.nappyEntries.size(), 1);
        QCOMPARE(*amahle.arrivalMood, ArrivalMood::happy);
        QCOMPARE(amahle.arrivalTime->time(), QTime(7, 40));

        const auto rows = f.cachedLogs();
        QCOMPARE(rows.size(), size_t(2));
        const auto &row = rows[0].id == kAmahleLog ? rows[0] : rows[1];
        QCOMPARE(row.childId, kAmahle);
        QCOMPARE(row.classId, kClass);
        QCOMPARE(row.logDate, today());
        QCOMPARE(*row.isPresent, true);
        QCOMPARE(*row.arrivalMood, "happy");
        QCOMPARE(*row.notes, "Painted a sunflower for mom.");
        // The column holds text with milliseconds and the offset of the local zone. The arrival
        // time is kept here because the payload does not carry it.
        QVERIFY(row.arrivalTime->endsWith("T07:40:00.000+02:00"));
        QVERIFY(!row.departureTime && !row.mealsJson);
        const Json payload = Json::parse(row.payloadJson->toStdString());
        // The number of keys pins the shape from which an offline read rebuilds a log. A field
        // added to or removed from the payload shows up here first.
        QCOMPARE(payload.size(), size_t(28));
        QVERIFY(payload["id"] == kAmahleLog.toStdString());
        QVERIFY(!payload.contains("arrival_time"));
    }

    // While the outbox holds changes made here, the backend's older answer
    // is never shown as the truth: a log is answered as this machine holds it
    // (with the backend's entries), and a log started here that the backend
    // does not have yet is answered too. Nothing of it is lost once sent.
    void queuedChangesShowOverTheBackendsAnswer() {
        RepoFixture f;
        const QDate day = QDate::currentDate();
        QList<DailyLog> logs = await(f.repo->getLogsForClass(kClass, day));
        DailyLog amahle = logs[0].childId == kAmahle ? logs[0] : logs[1];
        // The change has to be made while the server is unreachable: that is what puts it in the
        // outbox. The log must be read before that, since the edit starts from the backend's own
        // values.
        f.server.setUnreachable(true);
        amahle.teacherNote = QStringLiteral("Slept well after lunch");
        await(f.repo->upsertLog(amahle));
        await(f.repo->markPresent(kZara, kClass, day, std::nullopt, kSchool));
        QCOMPARE(f.operations().size(), size_t(2));
        // Being reachable again does not send anything by itself here; both operations still wait
        // when they are counted a second time below.
        f.server.setUnreachable(false);

        logs = await(f.repo->getLogsForClass(kClass, day));
        // Amahle and Liam come from the backend, and Zara's log from this machine makes three.
        QCOMPARE(logs.size(), 3);
        // Captures the list by reference, so the same helper looks at the new answer after logs is
        // assigned again at the end.
        auto of = [&](const QString &child) {
            return *std::find_if(logs.begin(), logs.end(), [&](const DailyLog &l) { return l.childId == child; });
        };
        QCOMPARE(of(kAmahle).teacherNote, std::optional<QString>(QStringLiteral("Slept well after lunch")));
        QCOMPARE(of(kAmahle).id, kAmahleLog);
        QCOMPARE(of(kAmahle).sleepEntries.size(), 1); // the backend's entries with it
        QVERIFY(of(kZara).isPresent);
        // Nothing was sent yet: the backend holds the old note, the outbox the new one.
        QCOMPARE(f.backendRows("daily_logs", "id = ?", {kAmahleLog}).first()["teacher_note"],
                 Json("Painted a sunflower for mom."));
        QCOMPARE(f.operations().size(), size_t(2));
        // The read also refreshed the cache, and it must have stored the note as written here.
        // Caching the backend's older note would bring it back in the next offline read.
        const auto rows = f.cachedLogs();
        QVERIFY(std::any_of(rows.begin(), rows.end(), [](const DailyLogsCacheData &r) {
            return r.notes == std::optional<QString>(QStringLiteral("Slept well after lunch"));
        }));

        // Once the outbox has gone out, the backend's answer is the truth again.
        auto worker = std::make_shared<SyncWorker>(f.db, f.outbox(), f.client.get(), f.monitor);
        // After the drain nothing is laid over the answer any more, so the next read proves that
        // the backend itself now holds the note and Zara's log.
        await(worker->drain());
        QVERIFY(f.operations().empty());
        logs = await(f.repo->getLogsForClass(kClass, day));
        QCOMPARE(of(kAmahle).teacherNote, std::optional<QString>(QStringLiteral("Slept well after lunch")));
        QVERIFY(of(kZara).isPresent);
    }

    void onlineReadMergesOnlyEntriesTheBackendLacks() {
        RepoFixture f;
        // A number far above those the generator reaches here, so it cannot collide with an id
        // drawn by the repository.
        const QString local = NumberedUuids::id(99);
        // Puts two dirty nappies in the cache: one under an id the backend also has, one known
        // here alone. Entries are matched by id, so the answer holds the backend's one plus the
        // unknown one, two and not three.
        for (const QString &id : {kAmahleNappy, local})
            await(f.db->insertOrUpdate(f.db->nappyEntriesCache(),
                                       NappyEntriesCacheCompanion::insert(id, kAmahle, kAmahleLog,
                                                                          "2025-03-04T15:00:00.000", "dirty")));
        // The local one was recorded here and still waits in the outbox.
        await(f.outbox()->enqueue("nappy_entry", "insert", local, Json{{"id", local.toStdString()}}));
        const QList<DailyLog> logs = await(f.repo->getLogsForClass(kClass, QDate::currentDate()));
        const DailyLog &amahle = logs[0].childId == kAmahle ? logs[0] : logs[1];
        QCOMPARE(amahle.nappyEntries.size(), 2);
        // The backend's entries come first and the local ones follow.
        QCOMPARE(amahle.nappyEntries[0].id, kAmahleNappy);
        QCOMPARE(amahle.nappyEntries[0].nappyType, NappyType::wet); // the backend's, not the cached copy
        QCOMPARE(amahle.nappyEntries[1].id, local);
        // The cached text has no offset, so it is read as local time.
        QCOMPARE(amahle.nappyEntries[1].entryTime, QDateTime(QDate(2025, 3, 4), QTime(15, 0), Qt::LocalTime));
        const DailyLog &liam = logs[0].childId == kLiam ? logs[0] : logs[1];
        QVERIFY(liam.nappyEntries.isEmpty()); // nothing local: as the backend answered it
        QVERIFY(!liam.isPresent);
        QCOMPARE(*liam.absenceReason, "Has a cold");
    }

    // What another device deleted on the backend leaves the cached day with
    // the next successful read; what this machine wrote and still has queued
    // stays and is merged. Also on the day a DST zone changes its clocks.
    void deletedOnTheBackendLeavesTheCachedDay_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::newRow("today, Johannesburg") << QByteArray("Africa/Johannesburg") << QDate::currentDate();
        // Berlin skips an hour on this day, which makes it 23 hours long; on the October day below
        // an hour is repeated and it has 25. Code that took a day to be 24 hours would look for
        // its logs in the wrong range.
        QTest::newRow("clocks go forward, Berlin") << QByteArray("Europe/Berlin") << QDate(2026, 3, 29);
        QTest::newRow("clocks go back, Berlin") << QByteArray("Europe/Berlin") << QDate(2026, 10, 25);
    }
    void deletedOnTheBackendLeavesTheCachedDay() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        // Has to stand before the fixture and all the times below, and stays in force until the
        // test ends.
        const test::TimeZoneScope inZone(zone);
        RepoFixture f;
        // Two children's logs of the day, written online; one nap each.
        const DailyLog zara = await(f.repo->markPresent(kZara, kClass, day, ArrivalMood::happy, kSchool));
        // For today this changes Amahle's seeded log; for the two Berlin days it creates one.
        const DailyLog amahle = await(f.repo->markAbsent(kAmahle, kClass, day, kSchool));
        // Noon exists once and lies after the clock change on both Berlin days, so adding seconds
        // gives the expected wall times.
        const QDateTime noon(day, QTime(12, 0), Qt::LocalTime);
        // The end is passed before the start. This nap runs from 12:00 to 12:30, and the one that
        // gets deleted from 13:00 to 13:30.
        const SleepEntry kept = await(f.repo->startSleepAtTime(kZara, zara.id, std::nullopt, noon.addSecs(1800), noon));
        const SleepEntry gone = await(f.repo->startSleepAtTime(kZara, zara.id, std::nullopt, noon.addSecs(5400), noon.addSecs(3600)));
        // Today also has Liam's seeded log, which makes three. The fixed days start empty and hold
        // the two logs just written.
        QCOMPARE(await(f.repo->getLogsForClass(kClass, day)).size(), day == QDate::currentDate() ? 3 : 2);
        // Offline: a nappy for Zara and a third child's log wait in the outbox.
        f.server.setUnreachable(true);
        const NappyEntry queuedNappy = await(f.repo->addNappyEntry(kZara, zara.id, noon.addSecs(600), NappyType::wet));
        const DailyLog liam = await(f.repo->markPresent(kLiam, kClass, day, std::nullopt, kSchool));
        f.server.setUnreachable(false);
        QCOMPARE(f.operations().size(), size_t(2));

        // Another device deletes Amahle's log and one of Zara's naps.
        f.server.store().exec(QStringLiteral("DELETE FROM daily_logs WHERE id = ?"), {amahle.id});
        // Deleted directly in the server's store, as a change made elsewhere would be: this
        // machine hears of it only through its next read.
        f.server.store().exec(QStringLiteral("DELETE FROM sleep_entries WHERE id = ?"), {gone.id});

        // Checks one answer for the online and the offline read alike: Amahle's log is gone, Zara
        // keeps one nap, and her queued nappy is there. Passing false for the last argument leaves
        // Liam unchecked; it does not demand that he is missing.
        auto check = [&](const QList<DailyLog> &logs, const char *when, bool queuedLogShown) {
            QStringList children;
            for (const DailyLog &l : logs)
                if (l.logDate == day)
                    children << l.childId;
            QVERIFY2(!children.contains(kAmahle), when);
            QVERIFY2(children.contains(kZara), when);
            if (queuedLogShown)
                QVERIFY2(children.contains(kLiam), when); // written here, still queued
            for (const DailyLog &l : logs) {
                if (l.childId != kZara)
                    continue;
                QStringList naps;
                for (const auto &e : l.sleepEntries)
                    naps << e.id;
                QVERIFY2(naps == QStringList{kept.id}, when);
                QVERIFY2(l.nappyEntries.size() == 1 && l.nappyEntries[0].id == queuedNappy.id, when);
            }
        };
        // Online the day is the backend's (Liam's queued log joins it once replayed) …
        check(await(f.repo->getLogsForClass(kClass, day)), "online", day == QDate::currentDate());
        // … and the cache keeps the queued log for the offline day.
        f.server.setUnreachable(true);
        check(await(f.repo->getLogsForClass(kClass, day)), "offline", true);
        QCOMPARE(f.operations().size(), size_t(2)); // nothing queued was touched
        // Proves the deletion at its source: the nap removed elsewhere has left the cache table
        // too, not just the answer.
        const auto sleeps = await(f.db->select(f.db->sleepEntriesCache(), {}));
        QCOMPARE(sleeps.size(), size_t(1));
        Q_UNUSED(liam);
    }

    void classWithoutLogsCachesNothing() {
        RepoFixture f;
        QVERIFY(await(f.repo->getLogsForClass(kSecondClass, QDate::currentDate())).isEmpty());
        QVERIFY(f.cachedLogs().empty());
    }

    void offlineReadFromPayloadAndColumns() {
        RepoFixture f;
        // Fills the log cache that the offline read below depends on.
        await(f.repo->getLogsForClass(kClass, QDate::currentDate()));
        // Liam's cached payload is spoilt: his log comes from the columns.
        await(f.db->execute("UPDATE daily_logs_cache SET payload_json = '{oops' WHERE child_id = ?", {kLiam},
                            {"daily_logs_cache"}));
        const QString local = NumberedUuids::id(77);
        // The online read wrote to the log table alone, so the backend's nap is not among the
        // cached entries. This row is therefore the one nap the offline day can show.
        await(f.db->insertOrUpdate(f.db->sleepEntriesCache(),
                                   SleepEntriesCacheCompanion::insert(local, kAmahle, kAmahleLog, "2025-03-04T14:00:00.000",
                                                                      {.sleepEnd = QString("2025-03-04T14:30:00.000")})));
        f.server.setUnreachable(true);
        LogCapture log;
        const QList<DailyLog> logs = await(f.repo->getLogsForClass(kClass, QDate::currentDate()));
        QCOMPARE(log.startingWith("[DailyLog] getLogsForClass offline → cache: ").size(), 1);
        QCOMPARE(logs.size(), 2);
        const DailyLog &amahle = logs[0].childId == kAmahle ? logs[0] : logs[1];
        QVERIFY(!amahle.arrivalTime); // the payload is the upsert map: no arrival time
        QCOMPARE(*amahle.breakfast, MealStatus::ateWell);
        QCOMPARE(amahle.sleepEntries.size(), 1); // only the one recorded on this machine
        QCOMPARE(amahle.sleepEntries[0].id, local);
        QCOMPARE(*amahle.sleepEntries[0].sleepEnd, QDateTime(QDate(2025, 3, 4), QTime(14, 30), Qt::LocalTime));
        QVERIFY(amahle.nappyEntries.isEmpty());
        const DailyLog &liam = logs[0].childId == kLiam ? logs[0] : logs[1];
        // What the columns hold is enough to rebuild the absence, its reason and the class. A
        // payload that does not parse costs detail but does not lose the log.
        QVERIFY(!liam.isPresent);
        QCOMPARE(*liam.absenceReason, "Has a cold");
        QCOMPARE(*liam.classId, kClass);
    }

    // A row that does not build is a fault of the answer, not "offline": it
    // reaches the caller, and the cached day stays as it was.
    void malformedBackendRowReachesTheCaller() {
        RepoFixture f;
        // A cached day must exist, or a wrong fallback would have nothing to answer and the test
        // could not notice it.
        await(f.repo->getLogsForClass(kClass, QDate::currentDate()));
        const auto before = f.cachedLogs();
        // The answer arrives with status 200, but its row lacks fields such as log_date. The fault
        // applies to one request.
        f.server.injectFault("GET", "/rest/v1/daily_logs",
                             Fault{.status = 200, .body = R"([{"id":"x","child_id":"c","school_id":"s"}])", .times = 1});
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, await(f.repo->getLogsForClass(kClass, QDate::currentDate())));
        QVERIFY(log.startingWith("[DailyLog] getLogsForClass offline → cache: ").isEmpty());
        const auto after = f.cachedLogs();
        QCOMPARE(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            QCOMPARE(after[i].payloadJson, before[i].payloadJson);
    }

    // A write answered with a row that does not build is a fault, not
    // "offline": nothing is queued and the caller learns of it.
    void malformedWriteAnswerIsNotQueued() {
        RepoFixture f;
        // The backend reports success but sends back nothing except an id. Queuing the entry now
        // would treat an accepted write as one that was never delivered.
        f.server.injectFault("POST", "/rest/v1/nappy_entries",
                             Fault{.status = 201, .body = R"({"id":"n"})", .times = 1});
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, await(f.repo->addNappyEntry(kAmahle, kAmahleLog,
                                                                                QDateTime::currentDateTime(),
                                                                                NappyType::wet)));
        // The outbox is empty and no offline line was logged, so the error was not taken for a
        // lost connection.
        QVERIFY(f.operations().empty());
        QVERIFY(log.startingWith("[DailyLog]").isEmpty());
    }

    // --- Writes -----------------------------------------------------------------

    void markPresentOnlineKeepsOneLogPerChildAndDay() {
        RepoFixture f;
        const DailyLog log = await(f.repo->markPresent(kZara, kClass, QDate::currentDate(), ArrivalMood::tired, kSchool));
        const Json body = f.lastBody();
        // The body has no id: the backend finds the log by the conflict columns child_id and
        // log_date and decides for itself whether to insert or update. The id in its answer is the
        // one that counts.
        QCOMPARE(keysOf(body), (QStringList{"child_id", "school_id", "class_id", "log_date", "is_present",
                                            "arrival_time", "arrival_mood"}));
        QVERIFY(body["arrival_mood"] == "tired");
        QVERIFY(body["is_present"] == true);
        const auto req = f.server.requests().last();
        QCOMPARE(QUrlQuery(req.query).queryItemValue("on_conflict", QUrl::FullyDecoded), "child_id,log_date");
        const auto backend = f.backendRows("daily_logs", "child_id = ?", {kZara});
        QCOMPARE(backend.size(), 1);
        QCOMPARE(log.id.toStdString(), backend[0]["id"].get<std::string>());
        QVERIFY(log.isPresent);
        // One cached row, under the backend's id.
        const auto rows = f.cachedLogs();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].id, log.id);
        QVERIFY(f.operations().empty());

        // A second mark updates the same log.
        const DailyLog again = await(f.repo->markAbsent(kZara, kClass, QDate::currentDate(), kSchool));
        // The same child and day lead to the same log, so marking absent after present changes the
        // row instead of adding a second one.
        QCOMPARE(again.id, log.id);
        QVERIFY(!again.isPresent);
        QCOMPARE(f.cachedLogs().size(), size_t(1));
        QVERIFY(f.backendRows("daily_logs", "child_id = ?", {kZara})[0]["is_present"] == false);
    }

    void markWritesOfflineQueueTheMarkValues_data() {
        QTest::addColumn<bool>("present");
        QTest::newRow("present") << true;
        QTest::newRow("absent") << false;
    }
    void markWritesOfflineQueueTheMarkValues() {
        QFETCH(bool, present);
        RepoFixture f;
        f.server.setUnreachable(true);
        LogCapture log;
        const DailyLog answer = present ? await(f.repo->markPresent(kZara, kClass, QDate::currentDate(), std::nullopt, kSchool))
                                        : await(f.repo->markAbsent(kZara, kClass, QDate::currentDate(), kSchool));
        QCOMPARE(log.startingWith("[DailyLog] offline mark → outbox: ").size(), 1);
        // The outbox names the row by the first UUID drawn, since neither the cache nor an answer
        // offered an id for Zara's log.
        QVERIFY(log.contains("[Outbox] enqueued daily_log/upsert rowId=" + NumberedUuids::id(1)));
        const auto ops = f.operations();
        QCOMPARE(ops.size(), size_t(1));
        QCOMPARE(ops[0].entity, "daily_log");
        QCOMPARE(ops[0].operation, "upsert");
        QCOMPARE(ops[0].rowId, NumberedUuids::id(1));
        const Json payload = f.payloadOf(ops[0]);
        if (present) {
            QCOMPARE(keysOf(payload), (QStringList{"child_id", "school_id", "class_id", "log_date", "is_present",
                                                   "arrival_time", "arrival_mood"}));
            // The missing mood is queued as an explicit null, just as an online mark sends it.
            QVERIFY(payload["arrival_mood"].is_null());
            QVERIFY(row::parseDateTime(QString::fromStdString(payload["arrival_time"].get<std::string>())).isValid());
        } else {
            QCOMPARE(keysOf(payload), (QStringList{"child_id", "school_id", "class_id", "log_date", "is_present",
                                                   "absence_reason"}));
            QVERIFY(payload["absence_reason"].is_null());
        }
        // The local UUID stands in the operation's row id and not in its payload. The replayed
        // upsert is thus matched by child and day, and the backend stays free to give the log its
        // own id.
        QVERIFY(!payload.contains("id"));
        QCOMPARE(answer.id, NumberedUuids::id(1));
        QCOMPARE(answer.isPresent, present);
        QCOMPARE(answer.logDate, QDate::currentDate());
        QCOMPARE(*answer.classId, kClass);
        // The answer shown to the caller and the cached row share the local id, so entries added
        // later can refer to this log while still offline.
        const auto rows = f.cachedLogs();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].id, NumberedUuids::id(1));
        QCOMPARE(*rows[0].isPresent, present);
    }

    void offlineMarkKeepsEarlierValuesInTheCacheOnly() {
        RepoFixture f;
        DailyLog log;
        log.id = QString();
        log.childId = kZara;
        log.schoolId = kSchool;
        log.classId = kClass;
        log.logDate = QDate::currentDate();
        log.lunch = MealStatus::ateSome;
        log.teacherNote = "Sang a song";
        f.server.setUnreachable(true);
        LogCapture capture;
        const DailyLog stored = await(f.repo->upsertLog(log));
        QCOMPARE(capture.startingWith("[DailyLog] upsertLog offline → outbox: ").size(), 1);
        QCOMPARE(stored.id, NumberedUuids::id(1)); // empty id, no cached row: a new UUID
        QCOMPARE(*stored.teacherNote, "Sang a song");
        // The whole log is queued, because upsertLog replaces all its values; a mark below queues
        // just its own.
        QVERIFY(f.payloadOf(f.operations().at(0)) == log.toUpsertMap());

        const DailyLog marked = await(f.repo->markPresent(kZara, kClass, QDate::currentDate(), ArrivalMood::happy, kSchool));
        // The second write finds the cached row for this child and day and reuses its id instead
        // of drawing number 2.
        QCOMPARE(marked.id, stored.id);
        QVERIFY(!marked.teacherNote && !marked.lunch); // the answer holds only the mark
        const auto rows = f.cachedLogs();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(*rows[0].notes, "Sang a song"); // the cached row keeps them
        // The cached payload is a merge: lunch from the first write, mood from the mark. An
        // offline read therefore shows both, although the answer of the mark holds only its own
        // values.
        const Json cached = Json::parse(rows[0].payloadJson->toStdString());
        QVERIFY(cached["lunch_status"] == "ate_some");
        QVERIFY(cached["arrival_mood"] == "happy");
        QCOMPARE(keysOf(f.payloadOf(f.operations().at(1))).size(), 7); // only the mark is queued
    }

    void upsertLogOnlineSendsTheUpsertMap() {
        RepoFixture f;
        DailyLog log = await(f.repo->getLogsForClass(kClass, QDate::currentDate()))[0];
        // Changes two fields and keeps the rest, so the request must carry the unchanged values
        // too.
        log = log.copyWith({.lunch = MealStatus::ateNone, .sunscreenApplied = true});
        const DailyLog stored = await(f.repo->upsertLog(log));
        QVERIFY(f.lastBody() == log.toUpsertMap());
        QCOMPARE(stored.id, log.id);
        QCOMPARE(*stored.lunch, MealStatus::ateNone);
        QVERIFY(stored.sunscreenApplied);
        QCOMPARE(stored.sleepEntries.size(), log.sleepEntries.size());
        // Still the two logs of the first read: the upsert replaced a cached row and added none.
        QCOMPARE(f.cachedLogs().size(), size_t(2));
        QVERIFY(f.operations().empty());
    }

    void entryWrites_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("online");
        // Three kinds, each online and offline, give six runs.
        for (const char *kind : {"milk", "nappy", "sleep"}) {
            QTest::addRow("%s online", kind) << QString(kind) << true;
            QTest::addRow("%s offline", kind) << QString(kind) << false;
        }
    }
    void entryWrites() {
        QFETCH(QString, kind);
        QFETCH(bool, online);
        RepoFixture f;
        if (!online)
            f.server.setUnreachable(true);
        LogCapture log;
        // The 250 milliseconds show that the time is not cut to whole seconds on its way to the
        // cache and the backend; the expected text ends in 09:30:00.250+02:00.
        const QDateTime t1(QDate(2025, 3, 4), QTime(9, 30, 0, 250), Qt::LocalTime);
        const QDateTime t2(QDate(2025, 3, 4), QTime(10, 45), Qt::LocalTime);
        // An entry gets its id on this machine, online too, and sends it along. A replay thus
        // names the same row, unlike a log, whose id the backend decides.
        const QString id = NumberedUuids::id(1);
        QString table, entity, line;
        QStringList keys;
        Json expected;
        if (kind == "milk") {
            const MilkEntry e = await(f.repo->addMilkEntry(150, kAmahle, kAmahleLog, t1, MilkSource::formula, std::nullopt));
            QCOMPARE(e.id, id);
            QCOMPARE(*e.amountMl, 150);
            QCOMPARE(e.milkSource, MilkSource::formula);
            QCOMPARE(e.entryTime, t1);
            table = "milk_entries"; entity = "milk_entry"; line = "[DailyLog] addMilkEntry offline → outbox: ";
            keys = {"id", "child_id", "daily_log_id", "entry_time", "milk_type", "milk_source", "amount_ml", "notes"};
            const auto cached = await(f.db->select(f.db->milkEntriesCache(), {}));
            QCOMPARE(cached.size(), size_t(1));
            // addMilkEntry takes no milk type; the row says "bottle" while the source is kept as
            // given.
            QCOMPARE(cached[0].milkType, "bottle");
            QCOMPARE(cached[0].milkSource, "formula");
            QCOMPARE(*cached[0].amountMl, 150);
            // Times are stored as local time with the offset, so they still name the same moment
            // when read in another zone.
            QCOMPARE(cached[0].entryTime, "2025-03-04T09:30:00.250+02:00");
        } else if (kind == "nappy") {
            const NappyEntry e = await(f.repo->addNappyEntry(kAmahle, kAmahleLog, t1, NappyType::both, QString("rash")));
            QCOMPARE(e.id, id);
            QCOMPARE(e.nappyType, NappyType::both);
            QCOMPARE(*e.notes, "rash");
            table = "nappy_entries"; entity = "nappy_entry"; line = "[DailyLog] addNappyEntry offline → outbox: ";
            keys = {"id", "child_id", "daily_log_id", "entry_time", "nappy_type", "notes"};
            const auto cached = await(f.db->select(f.db->nappyEntriesCache(), {}));
            QCOMPARE(cached.size(), size_t(1));
            QCOMPARE(cached[0].nappyType, "both");
            QCOMPARE(*cached[0].notes, "rash");
        } else {
            // The fourth argument is the end and the fifth the start, so t2 stands before t1.
            const SleepEntry e = await(f.repo->startSleepAtTime(kAmahle, kAmahleLog, std::nullopt, t2, t1));
            QCOMPARE(e.id, id);
            QCOMPARE(e.sleepStart, t1);
            QCOMPARE(*e.sleepEnd, t2);
            table = "sleep_entries"; entity = "sleep_entry"; line = "[DailyLog] startSleepAtTime offline → outbox: ";
            keys = {"id", "child_id", "daily_log_id", "sleep_start", "sleep_end"}; // no note: no "notes"
            const auto cached = await(f.db->select(f.db->sleepEntriesCache(), {}));
            QCOMPARE(cached.size(), size_t(1));
            QCOMPARE(*cached[0].sleepEnd, "2025-03-04T10:45:00.000+02:00");
        }
        // The cached row was checked above for both cases, since the entry is kept locally whether
        // or not the backend took it. What differs is where else it went: to the backend or to the
        // outbox.
        if (online) {
            const auto req = f.server.requests().last();
            QCOMPARE(req.method, QByteArray("POST"));
            QCOMPARE(req.path, "/rest/v1/" + table);
            // The same key list serves the request body here and the queued payload below, so a
            // replay sends the same fields as a direct write.
            QCOMPARE(keysOf(f.lastBody()), keys);
            QCOMPARE(f.backendRows(table, "id = ?", {id}).size(), 1);
            QVERIFY(f.operations().empty());
            QVERIFY(log.startingWith("[DailyLog]").isEmpty());
        } else {
            QCOMPARE(log.startingWith(line).size(), 1);
            const auto ops = f.operations();
            QCOMPARE(ops.size(), size_t(1));
            QCOMPARE(ops[0].entity, entity);
            QCOMPARE(ops[0].operation, "insert");
            QCOMPARE(ops[0].rowId, id);
            const Json payload = f.payloadOf(ops[0]);
            QCOMPARE(keysOf(payload), keys);
            QVERIFY(payload["daily_log_id"] == kAmahleLog.toStdString());
            if (kind == "milk") {
                QVERIFY(payload["milk_type"] == "bottle");
                QVERIFY(payload["entry_time"] == "2025-03-04T09:30:00.250+02:00");
                // A milk entry without a note sends null, whereas a sleep entry without one leaves
                // the key out.
                QVERIFY(payload["notes"].is_null());
            }
        }
    }

    void sleepNoteIsSentButNotCached() {
        RepoFixture f;
        const QDateTime t1 = QDateTime::currentDateTime().addSecs(-3600), t2 = QDateTime::currentDateTime();
        await(f.repo->startSleepAtTime(kAmahle, kAmahleLog, QString("restless"), t2, t1));
        // With a note the key is present in the body, the counterpart of the sleep case above,
        // where it is missing.
        QVERIFY(f.lastBody()["notes"] == "restless");
        QVERIFY(f.backendRows("sleep_entries", "notes = 'restless'").size() == 1);
    }

    void deletes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("online");
        for (const char *kind : {"milk", "nappy", "sleep"}) {
            QTest::addRow("%s online", kind) << QString(kind) << true;
            QTest::addRow("%s offline", kind) << QString(kind) << false;
        }
    }
    void deletes() {
        QFETCH(QString, kind);
        QFETCH(bool, online);
        RepoFixture f;
        const QDateTime t = QDateTime::currentDateTime();
        QString id, table, entity, line;
        if (kind == "milk") {
            id = await(f.repo->addMilkEntry(std::nullopt, kAmahle, kAmahleLog, t, MilkSource::breast)).id;
            table = "milk_entries"; entity = "milk_entry"; line = "[DailyLog] deleteMilkEntry offline → outbox: ";
        } else if (kind == "nappy") {
            id = await(f.repo->addNappyEntry(kAmahle, kAmahleLog, t, NappyType::dry)).id;
            table = "nappy_entries"; entity = "nappy_entry"; line = "[DailyLog] deleteNappyEntry offline → outbox: ";
        } else {
            id = await(f.repo->startSleepAtTime(kAmahle, kAmahleLog, std::nullopt, t, t.addSecs(-600))).id;
            table = "sleep_entries"; entity = "sleep_entry"; line = "[DailyLog] deleteSleepEntry offline → outbox: ";
        }
        // The server goes away after the entry was created, so the insert is not in the outbox.
        // Going offline earlier would queue two operations and the count of one would fail.
        if (!online)
            f.server.setUnreachable(true);
        LogCapture log;
        if (kind == "milk") await(f.repo->deleteMilkEntry(id));
        else if (kind == "nappy") await(f.repo->deleteNappyEntry(id));
        else await(f.repo->deleteSleepEntry(id));
        // The cached row goes at once in both cases, so the entry disappears from the offline day
        // without waiting for a replay. The cache tables are named after the backend's tables with
        // _cache added.
        QCOMPARE(await(f.db->selectRaw(QStringLiteral("SELECT id FROM %1_cache").arg(table))).size(), size_t(0));
        if (online) {
            const auto req = f.server.requests().last();
            QCOMPARE(req.method, QByteArray("DELETE"));
            QCOMPARE(req.query, "id=eq." + id);
            QVERIFY(f.backendRows(table, "id = ?", {id}).isEmpty());
            QVERIFY(f.operations().empty());
        } else {
            QCOMPARE(log.startingWith(line).size(), 1);
            const auto ops = f.operations();
            QCOMPARE(ops.size(), size_t(1));
            QCOMPARE(ops[0].entity, entity);
            QCOMPARE(ops[0].operation, "delete");
            QCOMPARE(ops[0].rowId, id);
            // The row id is all that a replayed delete needs.
            QVERIFY(!ops[0].payloadJson);
        }
    }

    void onlineDeleteFollowsAQueuedInsert() {
        RepoFixture f;
        f.server.setUnreachable(true);
        const QString id = await(f.repo->addNappyEntry(kAmahle, kAmahleLog, QDateTime::currentDateTime(), NappyType::wet)).id;
        f.server.setUnreachable(false);
        // The server is reachable, yet the delete is queued behind the insert. Sent directly it
        // would match no row, and the later replay of the insert would bring the entry back.
        await(f.repo->deleteNappyEntry(id)); // the backend has nothing to delete yet
        const auto ops = f.operations();
        QCOMPARE(ops.size(), size_t(2));
        QCOMPARE(ops[1].operation, "delete");
        auto worker = std::make_shared<SyncWorker>(f.db, f.outbox(), f.client.get(), f.monitor);
        await(worker->drain());
        QVERIFY(f.backendRows("nappy_entries", "id = ?", {id}).isEmpty()); // not brought back
        QVERIFY(f.operations().empty());
    }

    // A write to a log that still has queued operations waits behind them:
    // an older queued "absent" never overwrites a newer "present".
    void writeBehindQueuedChangesOfTheSameLog() {
        RepoFixture f;
        f.server.setUnreachable(true);
        // Leaves one queued operation that says absent, under a local id.
        const DailyLog absent = await(f.repo->markAbsent(kZara, kClass, QDate::currentDate(), kSchool));
        f.server.setUnreachable(false);
        // From here on, each recorded call would be one made while the older change still waits.
        f.server.clearRequests();
        await(f.repo->markPresent(kZara, kClass, QDate::currentDate(), ArrivalMood::happy, kSchool));
        QVERIFY(f.restCalls().isEmpty()); // not straight to the backend
        auto ops = f.operations();
        QCOMPARE(ops.size(), size_t(2));
        // Both operations name the same row, and their order in the outbox is the order in which
        // they were made. The backend therefore ends with the newer value.
        QCOMPARE(ops[1].rowId, absent.id);
        QVERIFY(f.payloadOf(ops[1])["is_present"] == true);
        // An entry of that log waits too.
        await(f.repo->addNappyEntry(kZara, absent.id, QDateTime::currentDateTime(), NappyType::wet));
        // The entry refers to the log by its local id, which the backend has not seen yet, so it
        // cannot be sent before the log itself.
        QVERIFY(f.restCalls().isEmpty());
        QCOMPARE(f.operations().size(), size_t(3));

        auto worker = std::make_shared<SyncWorker>(f.db, f.outbox(), f.client.get(), f.monitor);
        await(worker->drain());
        QVERIFY(f.operations().empty());
        const auto logs = f.backendRows("daily_logs", "child_id = ? AND log_date = ?", {kZara, today()});
        QCOMPARE(logs.size(), 1);
        // The store may hand the flag back as a boolean or as a number, so either form is
        // accepted.
        QVERIFY(logs[0]["is_present"] == true || logs[0]["is_present"] == 1);
        // The nappy was queued under the local log id. Finding it under the id of the backend's
        // row shows that the drain moved it to the right log.
        QCOMPARE(f.backendRows("nappy_entries", "daily_log_id = ?",
                               {QString::fromStdString(logs[0]["id"].get<std::string>())}).size(), 1);
    }

    // A write the backend takes while other changes wait starts a drain.
    void directWriteWhileChangesWaitStartsADrain() {
        RepoFixture f;
        // Reading the provider starts the container's own worker, the one that can react to a
        // write. Other tests build a worker by hand and call drain themselves.
        auto worker = f.container->read(syncWorkerProvider);
        // Waits until the worker is idle, so a drain already under way cannot be mistaken for the
        // one the write starts.
        KESTRIN_TRY_VERIFY(!worker->isDraining());
        f.server.setUnreachable(true);
        const QString queued =
            await(f.repo->addNappyEntry(kAmahle, kAmahleLog, QDateTime::currentDateTime(), NappyType::wet)).id;
        QCOMPARE(f.operations().size(), size_t(1));
        f.server.setUnreachable(false);
        // Zara has no queued changes, so her mark goes straight out. Its success shows that the
        // backend can be reached, and that is what sends Amahle's waiting nappy: the test itself
        // never calls drain.
        await(f.repo->markPresent(kZara, kClass, QDate::currentDate(), std::nullopt, kSchool)); // another child
        KESTRIN_TRY_VERIFY(f.operations().empty());
        QCOMPARE(f.backendRows("nappy_entries", "id = ?", {queued}).size(), 1);
    }

    // --- "All present": one child after the other -------------------------------

    // The children's upserts leave one at a time, in the order given, each as
    // markPresent sends it; every answer is kept under the backend's id and
    // told in order, once kept.
    void markPresentInTurnSendsEachChildInOrder() {
        RepoFixture f;
        f.server.clearRequests();
        QStringList told;
        // Filled inside the callback from what the cache holds at that moment. A callback that ran
        // before the commit would leave its child out of this list.
        QStringList keptWhenTold;
        const QStringList children{kZara, kAmahle, kLiam};
        // A child named twice is marked once.
        const int marked = await(f.repo->markPresentInTurn(children + QStringList{kZara}, kClass, QDate::currentDate(), kSchool,
                                                           [&](const DailyLog &log) {
            told << log.childId;
            // Told only once the child's log is in the local store.
            for (const DailyLogsCacheData &row : f.cachedLogs())
                if (row.id == log.id && row.isPresent == true)
                    keptWhenTold << log.childId;
        }));
        QCOMPARE(marked, 3);
        QCOMPARE(told, children);
        QCOMPARE(keptWhenTold, children);
        // Four names were passed but three requests went out, since Zara stands in the list twice.
        QCOMPARE(f.restCalls(), QStringList(3, QStringLiteral("POST daily_logs")));
        const auto requests = f.server.requests();
        QStringList sent;
        for (const auto &r : requests) {
            if (!r.path.startsWith(QLatin1String("/rest/v1/daily_logs")))
                continue;
            // Each body is one object rather than an array, which sets these requests apart from
            // the bulk upsert of markAllPresent.
            const Json body = Json::parse(r.body.toStdString());
            QCOMPARE(keysOf(body), (QStringList{"child_id", "school_id", "class_id", "log_date", "is_present",
                                                "arrival_time", "arrival_mood"}));
            QVERIFY(body["is_present"] == true && body["arrival_mood"].is_null());
            QCOMPARE(QUrlQuery(r.query).queryItemValue("on_conflict", QUrl::FullyDecoded), "child_id,log_date");
            sent << QString::fromStdString(body["child_id"].get<std::string>());
        }
        QCOMPARE(sent, children);
        for (const QString &child : children) {
            const auto backend = f.backendRows("daily_logs", "child_id = ? AND log_date = ?", {child, today()});
            QCOMPARE(backend.size(), 1);
            const QString id = QString::fromStdString(backend[0]["id"].get<std::string>());
            // The count rules out a second row left under a local id; the check after it makes
            // sure that the remaining row carries the backend's id.
            int cached = 0;
            for (const DailyLogsCacheData &row : f.cachedLogs())
                cached += row.childId == child && row.logDate == today() ? 1 : 0;
            QCOMPARE(cached, 1); // one row per child and day, under the backend's id
            bool underBackendId = false;
            for (const DailyLogsCacheData &row : f.cachedLogs())
                underBackendId = underBackendId || (row.childId == child && row.id == id);
            QVERIFY2(underBackendId, qPrintable(child));
        }
        QVERIFY(f.operations().empty());
    }

    // A refusal ends the run: the children before it are kept and told, the
    // ones after it are never sent, and the refusal reaches the caller.
    void markPresentInTurnStopsAtARefusal() {
        RepoFixture f;
        const QString unknown = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000ff"); // no such child
        f.server.clearRequests();
        QStringList told;
        QVERIFY_THROWS_EXCEPTION(BackendException,
                                 await(f.repo->markPresentInTurn({kZara, unknown, kLiam}, kClass, QDate::currentDate(),
                                                                 kSchool, [&](const DailyLog &log) { told << log.childId; })));
        // The callback has already run for Zara when the exception arrives, so a caller can show
        // her as marked although the call as a whole failed.
        QCOMPARE(told, QStringList{kZara});
        QStringList sent;
        for (const auto &r : f.server.requests())
            if (r.path.startsWith(QLatin1String("/rest/v1/daily_logs")))
                sent << QString::fromStdString(Json::parse(r.body.toStdString())["child_id"].get<std::string>());
        QCOMPARE(sent, (QStringList{kZara, unknown})); // Liam's upsert never left
        bool zaraKept = false;
        for (const DailyLogsCacheData &row : f.cachedLogs()) {
            // Neither the refused child nor the one after it may appear as marked in the cache.
            QVERIFY(row.childId != unknown && row.childId != kLiam);
            zaraKept = zaraKept || (row.childId == kZara && row.isPresent == true);
        }
        QVERIFY(zaraKept);
        QVERIFY(f.operations().empty()); // a refusal is not queued
    }

    // A child whose log still has queued changes is queued behind them (not
    // sent); the children around it go straight to the backend, and the
    // drain replays the child's changes in the order they were made.
    void markPresentInTurnQueuesBehindAChildsQueuedChanges() {
        RepoFixture f;
        f.server.setUnreachable(true);
        // Amahle's log exists on the backend, but this machine has not read it yet, so the mark is
        // queued under a local id.
        const DailyLog absent = await(f.repo->markAbsent(kAmahle, kClass, QDate::currentDate(), kSchool));
        f.server.setUnreachable(false);
        f.server.clearRequests();
        QStringList told;
        const int marked = await(f.repo->markPresentInTurn({kZara, kAmahle, kLiam}, kClass, QDate::currentDate(),
                                                           kSchool, [&](const DailyLog &log) { told << log.childId; }));
        QCOMPARE(marked, 3);
        // The callback keeps the given order and runs for Amahle too, although her mark was just
        // queued; the count of three includes her as well.
        QCOMPARE(told, (QStringList{kZara, kAmahle, kLiam}));
        QStringList sent;
        for (const auto &r : f.server.requests())
            if (r.path.startsWith(QLatin1String("/rest/v1/daily_logs")))
                sent << QString::fromStdString(Json::parse(r.body.toStdString())["child_id"].get<std::string>());
        QCOMPARE(sent, (QStringList{kZara, kLiam}));
        auto ops = f.operations();
        QCOMPARE(ops.size(), size_t(2));
        QCOMPARE(ops[0].rowId, absent.id);
        QCOMPARE(ops[1].rowId, absent.id);
        // The older absent stays first. Replayed in this order, the backend ends with present.
        QVERIFY(f.payloadOf(ops[0])["is_present"] == false);
        QVERIFY(f.payloadOf(ops[1])["is_present"] == true);

        auto worker = std::make_shared<SyncWorker>(f.db, f.outbox(), f.client.get(), f.monitor);
        await(worker->drain());
        QVERIFY(f.operations().empty());
        const auto logs = f.backendRows("daily_logs", "child_id = ? AND log_date = ?", {kAmahle, today()});
        QCOMPARE(logs.size(), 1);
        QVERIFY(logs[0]["is_present"] == true || logs[0]["is_present"] == 1);
    }

    // Offline, every child's mark is kept and queued (one transaction each)
    // before it is told. The next child's write may already be queued too:
    // keeping one answer overlaps the next child's write.
    void markPresentInTurnOfflineQueuesEveryChild() {
        RepoFixture f;
        f.server.setUnreachable(true);
        QStringList told;
        // One value per callback: whether the child's own operation was in the outbox by then. It
        // does not count the operations, because the next child's may already be there.
        QList<bool> ownQueuedWhenTold;
        const int marked = await(f.repo->markPresentInTurn({kZara, kLiam}, kClass, QDate::currentDate(), kSchool,
                                                           [&](const DailyLog &log) {
            told << log.childId;
            bool queued = false;
            for (const auto &op : f.operations())
                queued = queued || f.payloadOf(op)["child_id"] == log.childId.toStdString();
            ownQueuedWhenTold << queued;
        }));
        QCOMPARE(marked, 2);
        QCOMPARE(told, (QStringList{kZara, kLiam}));
        QCOMPARE(ownQueuedWhenTold, (QList<bool>{true, true}));
        const auto ops = f.operations();
        QCOMPARE(ops.size(), size_t(2));
        // Although the work overlaps, the outbox keeps the order in which the children were given.
        QVERIFY(f.payloadOf(ops[0])["child_id"] == kZara.toStdString());
        QVERIFY(f.payloadOf(ops[1])["child_id"] == kLiam.toStdString());
        int cached = 0;
        for (const DailyLogsCacheData &row : f.cachedLogs())
            cached += (row.childId == kZara || row.childId == kLiam) && row.isPresent == true ? 1 : 0;
        QCOMPARE(cached, 2);
    }

    // --- "All present": every child in one step ------------------------------

    // Online, one bulk upsert carries every child (each row as markPresent
    // sends it, its arrival time with its offset) and one commit keeps every
    // answer under the backend's id; offline, that one commit keeps every
    // child's row and queues one upsert per child, under the signed-in
    // user, and the queue replays them all.
    void markAllPresentIsOneRequestAndOneCommit_data() {
        // Three and forty children run through the same checks, which shows that the number of
        // requests and commits does not grow with the class.
        QTest::addColumn<int>("children");
        QTest::addColumn<bool>("online");
        QTest::newRow("three, online") << 3 << true;
        QTest::newRow("forty, online") << 40 << true;
        QTest::newRow("three, offline") << 3 << false;
        QTest::newRow("forty, offline") << 40 << false;
    }
    void markAllPresentIsOneRequestAndOneCommit() {
        QFETCH(int, children);
        QFETCH(bool, online);
        RepoFixture f;
        // The extra children must exist on the server before they are marked, or the backend would
        // refuse them.
        const QStringList ids = classOf(f, children);
        f.server.clearRequests();
        if (!online)
            f.server.setUnreachable(true);
        // Watches the local database from just before the call, so the one signal expected below
        // belongs to the marks.
        QSignalSpy commits(f.db.get(), &AppDatabase::tablesUpdated);
        QStringList told;
        const int marked = await(f.repo->markAllPresent(ids + QStringList{ids.first()}, kClass, QDate::currentDate(),
                                                        kSchool, [&](const DailyLog &log) {
            told << log.childId;
            QVERIFY(log.isPresent && !log.arrivalMood && log.arrivalTime);
        }));
        QCOMPARE(marked, children); // a child named twice is marked once
        // Each child is told once and in the given order, although a single commit kept them all.
        QCOMPARE(told, ids);
        QCOMPARE(commits.size(), 1);
        int cached = 0;
        for (const DailyLogsCacheData &row : f.cachedLogs())
            cached += ids.contains(row.childId) && row.logDate == today() && row.isPresent == true ? 1 : 0;
        QCOMPARE(cached, children);
        // Matches a numeric offset at the end of the text, such as +02:00. A time without an
        // offset, or one ending in Z, does not match.
        const QRegularExpression withOffset(QStringLiteral("[+-]\\d\\d:\\d\\d$"));

        if (online) {
            QCOMPARE(f.restCalls(), QStringList{QStringLiteral("POST daily_logs")});
            const auto &r = f.server.requests().last();
            QCOMPARE(QUrlQuery(r.query).queryItemValue("on_conflict", QUrl::FullyDecoded), "child_id,log_date");
            const Json body = Json::parse(r.body.toStdString());
            QVERIFY(body.is_array());
            // The first child was passed twice. One bulk upsert must not name the same child and
            // day twice, so the list is reduced before it is sent.
            QCOMPARE(int(body.size()), children);
            QStringList sent;
            for (const Json &row : body) {
                QCOMPARE(keysOf(row), (QStringList{"child_id", "school_id", "class_id", "log_date", "is_present",
                                                   "arrival_time", "arrival_mood"}));
                QVERIFY(row["is_present"] == true && row["arrival_mood"].is_null());
                QVERIFY(QString::fromStdString(row["arrival_time"].get<std::string>()).contains(withOffset));
                sent << QString::fromStdString(row["child_id"].get<std::string>());
            }
            QCOMPARE(sent, ids);
            QVERIFY(f.operations().empty());
            for (const QString &child : ids) {
                const auto backend = f.backendRows("daily_logs", "child_id = ? AND log_date = ? AND is_present = 1",
                                                   {child, today()});
                QCOMPARE(backend.size(), 1);
                const QString id = QString::fromStdString(backend[0]["id"].get<std::string>());
                // Counts just rows under the backend's id, so a row left under a local id would
                // give 0 here.
                int underBackendId = 0;
                for (const DailyLogsCacheData &row : f.cachedLogs())
                    underBackendId += row.childId == child && row.logDate == today() && row.id == id ? 1 : 0;
                QCOMPARE(underBackendId, 1);
            }
            // The rest of the test concerns the queue, which stays empty online.
            return;
        }

        QVERIFY(f.restCalls().isEmpty());
        const auto ops = f.operations();
        QCOMPARE(int(ops.size()), children);
        // Each operation carries the user who was signed in when it was queued, and the loop below
        // compares them all with this one.
        const std::optional<QString> owner = f.outbox()->currentOwner();
        QVERIFY(owner);
        // Operation i belongs to child i, so the bulk path fills the outbox in the order given,
        // just as marking in turn does.
        for (int i = 0; i < children; ++i) {
            QCOMPARE(ops[size_t(i)].entity, "daily_log");
            QCOMPARE(ops[size_t(i)].operation, "upsert");
            QCOMPARE(ops[size_t(i)].userId, owner);
            const Json payload = f.payloadOf(ops[size_t(i)]);
            QVERIFY(payload["child_id"] == ids[i].toStdString() && payload["is_present"] == true);
            // The arrival time was fixed when the mark was made, and its offset keeps it exact
            // however much later it is replayed.
            QVERIFY(QString::fromStdString(payload["arrival_time"].get<std::string>()).contains(withOffset));
        }
        // Back online, the queue replays every mark.
        f.server.setUnreachable(false);
        auto worker = std::make_shared<SyncWorker>(f.db, f.outbox(), f.client.get(), f.monitor);
        await(worker->drain());
        QVERIFY(f.operations().empty());
        for (const QString &child : ids)
            QCOMPARE(f.backendRows("daily_logs", "child_id = ? AND log_date = ? AND is_present = 1", {child, today()})
                         .size(),
                     1);
    }

    // The local store keeps all of the marks or none: a write that fails
    // halfway through the commit (a full disk, a crash) leaves no child's
    // row and nothing queued.
    void markAllPresentKeepsAllOrNothing_data() {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }
    void markAllPresentKeepsAllOrNothing() {
        QFETCH(bool, online);
        RepoFixture f;
        // Six children, so three rows are written before the failing one and two would follow it.
        // A partial commit would show up on either side.
        const QStringList ids = classOf(f, 6);
        // The fourth child's row cannot be written.
        std::function<int(sql::Connection &)> trap = [victim = ids[3]](sql::Connection &c) {
            // RAISE(ABORT) undoes just the failing statement. That the three rows before it vanish
            // as well is the work of the surrounding transaction, and this is what the test is
            // after.
            c.run({QStringLiteral("CREATE TEMP TRIGGER fail_one BEFORE INSERT ON main.daily_logs_cache "
                                  "WHEN NEW.child_id = '%1' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                       .arg(victim),
                   {}});
            return 0;
        };
        await(f.db->onWorker(std::move(trap)));
        if (!online)
            f.server.setUnreachable(true);
        QStringList told;
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 await(f.repo->markAllPresent(ids, kClass, QDate::currentDate(), kSchool,
                                                              [&](const DailyLog &log) { told << log.childId; })));
        // No child may be told as present when nothing was kept.
        QVERIFY(told.isEmpty());
        for (const DailyLogsCacheData &row : f.cachedLogs())
            QVERIFY2(!ids.contains(row.childId), qPrintable(row.childId));
        // The rows and the queued operations share one transaction, so an offline failure leaves
        // neither.
        QVERIFY(f.operations().empty());
    }

    // A child whose log still has queued changes is queued behind them; the
    // others go out in the one bulk upsert, and the drain replays the
    // child's changes in the order they were made.
    void markAllPresentQueuesBehindAChildsQueuedChanges() {
        RepoFixture f;
        f.server.setUnreachable(true);
        const DailyLog absent = await(f.repo->markAbsent(kAmahle, kClass, QDate::currentDate(), kSchool));
        f.server.setUnreachable(false);
        // Drops the requests made so far, so that the bulk upsert is the single call counted
        // below.
        f.server.clearRequests();
        QStringList told;
        const int marked = await(f.repo->markAllPresent({kZara, kAmahle, kLiam}, kClass, QDate::currentDate(), kSchool,
                                                        [&](const DailyLog &log) { told << log.childId; }));
        QCOMPARE(marked, 3);
        // The order given is kept in the callbacks, although Amahle took another path than the two
        // children around her.
        QCOMPARE(told, (QStringList{kZara, kAmahle, kLiam}));
        QCOMPARE(f.restCalls(), QStringList{QStringLiteral("POST daily_logs")});
        QStringList sent;
        // The last body is an array with one row for each child that was sent, so Amahle's absence
        // from it can be read directly.
        for (const Json &row : f.lastBody())
            sent << QString::fromStdString(row["child_id"].get<std::string>());
        QCOMPARE(sent, (QStringList{kZara, kLiam}));
        const auto ops = f.operations();
        QCOMPARE(ops.size(), size_t(2));
        // Both of Amahle's operations name the same log, the older absent before the newer
        // present.
        QCOMPARE(ops[0].rowId, absent.id);
        QCOMPARE(ops[1].rowId, absent.id);
        QVERIFY(f.payloadOf(ops[0])["is_present"] == false);
        QVERIFY(f.payloadOf(ops[1])["is_present"] == true);

        auto worker = std::make_shared<SyncWorker>(f.db, f.outbox(), f.client.get(), f.monitor);
        await(worker->drain());
        QVERIFY(f.operations().empty());
        const auto logs = f.backendRows("daily_logs", "child_id = ? AND log_date = ?", {kAmahle, today()});
        QCOMPARE(logs.size(), 1);
        QVERIFY(logs[0]["is_present"] == true || logs[0]["is_present"] == 1);
    }

    // A refused bulk upsert writes nothing; the children are then marked one
    // after the other: those before the refused one are marked, the ones
    // after it never sent, and the refusal reaches the caller.
    void markAllPresentRefusedMarksTheChildrenBeforeTheRefusedOne() {
        RepoFixture f;
        const QString unknown = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000ff"); // no such child
        f.server.clearRequests();
        QStringList told;
        QVERIFY_THROWS_EXCEPTION(BackendException,
                                 await(f.repo->markAllPresent({kZara, unknown, kLiam}, kClass, QDate::currentDate(),
                                                              kSchool, [&](const DailyLog &log) { told << log.childId; })));
        QCOMPARE(told, QStringList{kZara});
        QStringList sent;
        for (const auto &r : f.server.requests())
            if (r.path.startsWith(QLatin1String("/rest/v1/daily_logs"))) {
                const Json body = Json::parse(r.body.toStdString());
                // Notes a bulk request as "all" with its row count and a single one by its child.
                // The list then shows the whole course: "all 3" is refused, Zara is taken, the
                // unknown child is refused, and Liam is not sent.
                sent << (body.is_array() ? QStringLiteral("all %1").arg(body.size())
                                         : QString::fromStdString(body["child_id"].get<std::string>()));
            }
        QCOMPARE(sent, (QStringList{"all 3", kZara, unknown}));
        // Liam has a seeded log for today that says absent. It must be unchanged, so no row with
        // is_present = 1 may be found.
        QCOMPARE(f.backendRows("daily_logs", "child_id = ? AND log_date = ? AND is_present = 1", {kLiam, today()}).size(),
                 0); // still absent
        for (const DailyLogsCacheData &row : f.cachedLogs())
            QVERIFY(row.childId != unknown && row.childId != kLiam);
        QVERIFY(f.operations().empty());
    }

    void localFailureFailsBeforeTheBackend() {
        RepoFixture f;
        // With the local store closed, each write has to fail before a request leaves. Otherwise
        // the backend could hold a change that this machine has no record of.
        await(f.db->close());
        f.server.clearRequests();
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 await(f.repo->markPresent(kZara, kClass, QDate::currentDate(), std::nullopt, kSchool)));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 await(f.repo->addNappyEntry(kZara, kAmahleLog, QDateTime::currentDateTime(), NappyType::wet)));
        QVERIFY(f.restCalls().isEmpty());
    }

    // --- Offline and back -----------------------------------------------------

    void offlineLogAndEntriesReachTheBackendTogether() {
        RepoFixture f({K::none});
        QList<int> counts;
        auto sub = f.container->listen(
            outboxPendingCountProvider,
            [&](const AsyncValue<int> *, const AsyncValue<int> &v) {
                if (v.isData())
                    counts << v.value();
            },
            true);
        const QList<DailyLog> before = await(f.repo->getLogsForClass(kClass, QDate::currentDate()));
        // The monitor reports no network, but the server still answers, and the read gets both
        // logs. The repository goes by the outcome of its request and not by the monitor.
        QCOMPARE(before.size(), 2);

        // Starts the container's worker while the monitor reports no network, so that the later
        // change to wifi is what sets it going.
        auto worker = f.container->read(syncWorkerProvider);
        f.monitor->push({K::none});
        f.server.setUnreachable(true);
        const DailyLog log = await(f.repo->markPresent(kZara, kClass, QDate::currentDate(), ArrivalMood::happy, kSchool));
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1800);
        // The nap refers to the log by its local id, which the backend will replace during the
        // replay.
        const SleepEntry nap = await(f.repo->startSleepAtTime(kZara, log.id, std::nullopt, QDateTime::currentDateTime(), start));
        // Two operations wait: the log's upsert and the nap's insert.
        KESTRIN_TRY_COMPARE(counts.last(), 2);
        // Offline, the class's day shows the new log with its nap.
        const QList<DailyLog> offline = await(f.repo->getLogsForClass(kClass, QDate::currentDate()));
        // The two logs cached by the first read and Zara's new one.
        QCOMPARE(offline.size(), 3);
        for (const DailyLog &l : offline)
            if (l.childId == kZara)
                QCOMPARE(l.sleepEntries.size(), 1);

        f.server.setUnreachable(false);
        // The server is made reachable before the network change is reported, since that report
        // starts the drain. The other way round, the worker could find the server still away.
        f.monitor->push({K::wifi});
        KESTRIN_TRY_VERIFY(f.operations().empty());
        KESTRIN_TRY_COMPARE(counts.last(), 0);
        const auto logs = f.backendRows("daily_logs", "child_id = ?", {kZara});
        QCOMPARE(logs.size(), 1);
        const std::string backendId = logs[0]["id"].get<std::string>();
        // The nap now points at the backend's log id, although it was queued with the local one.
        // Without that change it would refer to a log the backend does not know.
        QVERIFY(f.backendRows("sleep_entries", "id = ?", {nap.id})[0]["daily_log_id"] == backendId);

        // Back online, one log per child and day, under the backend's id.
        const QList<DailyLog> after = await(f.repo->getLogsForClass(kClass, QDate::currentDate()));
        QCOMPARE(after.size(), 3);
        int zaras = 0;
        for (const DailyLog &l : after)
            if (l.childId == kZara) {
                ++zaras;
                QCOMPARE(l.id.toStdString(), backendId);
                QCOMPARE(l.sleepEntries.size(), 1);
            }
        QCOMPARE(zaras, 1);
        // Three rows for three children: the row under Zara's local id was replaced and not left
        // beside the new one.
        QCOMPARE(f.cachedLogs().size(), size_t(3));
    }

    void readUnifiesALogWrittenOfflineWithTheBackendsLog() {
        RepoFixture f;
        f.server.setUnreachable(true);
        // No read has happened yet, so this machine does not know that the backend has a log for
        // Amahle and gives hers a local id.
        const DailyLog local = await(f.repo->markPresent(kAmahle, kClass, QDate::currentDate(), std::nullopt, kSchool));
        const QString napId = await(f.repo->addNappyEntry(kAmahle, local.id, QDateTime::currentDateTime(), NappyType::dry)).id;
        QCOMPARE(local.id, NumberedUuids::id(1));
        f.server.setUnreachable(false);
        // Another device had already written Amahle's log: the read reveals its id.
        const QList<DailyLog> logs = await(f.repo->getLogsForClass(kClass, QDate::currentDate()));
        // One row each for Amahle and Liam: the local row was joined with the backend's instead of
        // being kept as a second log for the same child and day.
        QCOMPARE(f.cachedLogs().size(), size_t(2));
        const auto ops = f.operations();
        // The read rewrites what waits in the outbox as well: the log's operation gets the new row
        // id, and the nappy's payload points at the new log. Otherwise the nappy would be replayed
        // against an id the backend never had.
        QCOMPARE(ops[0].rowId, kAmahleLog);
        QVERIFY(f.payloadOf(ops[1])["daily_log_id"] == kAmahleLog.toStdString());
        const DailyLog &amahle = logs[0].childId == kAmahle ? logs[0] : logs[1];
        QCOMPARE(amahle.nappyEntries.size(), 2); // the backend's and the one queued here
        auto worker = std::make_shared<SyncWorker>(f.db, f.outbox(), f.client.get(), f.monitor);
        await(worker->drain());
        QVERIFY(f.operations().empty());
        QVERIFY(f.backendRows("nappy_entries", "id = ?", {napId})[0]["daily_log_id"] == kAmahleLog.toStdString());

        // A screen that still holds the log under its old id writes to the backend's log.
        const MilkEntry milk = await(f.repo->addMilkEntry(90, kAmahle, local.id, QDateTime::currentDateTime(),
                                                          MilkSource::breast));
        // The change from the local id to the backend's is still known after the outbox has
        // emptied, so the old id keeps working for later entries.
        QCOMPARE(milk.dailyLogId, kAmahleLog);
        QVERIFY(f.backendRows("milk_entries", "id = ?", {milk.id})[0]["daily_log_id"] == kAmahleLog.toStdString());
    }

    void providerBuildsTheRepositoryOverTheContainersStore() {
        RepoFixture f;
        auto repo = f.container->read(dailyLogRepositoryProvider);
        QVERIFY(repo);
        // Reading the provider twice gives the same object, so all its users share one repository.
        QCOMPARE(f.container->read(dailyLogRepositoryProvider).get(), repo.get());
        f.server.setUnreachable(true);
        await(repo->markAbsent(kZara, kClass, QDate::currentDate(), kSchool));
        // The operation shows up in the fixture's outbox, which proves that the provider's
        // repository writes to the same store as the rest of the container.
        QCOMPARE(f.operations().size(), size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestDailyLogRepository)
#include "tst_daily_log_repository.moc"
