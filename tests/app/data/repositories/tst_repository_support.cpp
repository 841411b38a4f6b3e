// The steps every repository shares, against the stand-in backend: the
// read-through (backend → cache write-through → cache fallback) and the
// send-or-queue of an offline-first write. Only a failure of the backend is
// answered from the cache or queued; a row that does not build reaches the
// caller, and a local store that cannot take a write-through does not undo a
// read that succeeded.

#include "data_fixture.h"

#include "core/logging.h"
#include "core/sync/outbox_service.h"
#include "data/models/daily_log.h"
#include "data/models/school_class.h"
#include "data/repositories/repository_support.h"
#include "test_waits.h"

#include <QElapsedTimer>
#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;
using standin::Fault;

namespace {

// Whether `error` is one of the backend client's errors.
bool isBackendError(const std::exception_ptr &error) {
    // Rethrowing a null `exception_ptr` is undefined behaviour, so "no error" has to be answered
    // before the `try`.
    if (!error)
        return false;
    try {
        // The type behind an `exception_ptr` can only be seen by throwing it again and catching
        // it. The handlers are tried in order, so the backend's type stands before the general
        // one.
        std::rethrow_exception(error);
    } catch (const BackendException &) {
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kAmahleLog = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000e1");
// The text of the error follows the colon, so the tests look for this as the start of a line.
// `slowBackendAnswersTheCacheFirst` also checks the words that come after it.
const QString kFallbackLine = QStringLiteral("[Test] classes offline → cache: ");
const QString kQueueLine = QStringLiteral("[Test] sleep offline → outbox: ");
// Unlike the two lines above, this one is not handed to any call here. It is what the cache is
// expected to log by itself when its store fails.
const QString kWriteThroughLine = QStringLiteral("[EntityCache] write-through of classes failed: ");

repo::Fallback fallback(const QString &line) { return repo::Fallback{lcClasses, line}; }

QString schoolScope() { return repo::schoolScope(DataFixture::kSchool); }

// The rows are cached under the table's name and the school's scope; `cachedClasses` lists with
// the same pair, so the two must change together. `order` without a direction sorts descending,
// which is why "Little Lions" comes before "Butterflies" in the online reads.
QCoro::Task<repo::Fetched<QList<SchoolClass>>> readClasses(DataFixture &f) {
    auto query = f.client->from(QStringLiteral("classes"))
                     .select(QStringLiteral("*"))
                     .eq(QStringLiteral("school_id"), QString(DataFixture::kSchool))
                     .order(QStringLiteral("name"));
    const repo::CacheList where{QStringLiteral("classes"), schoolScope(), std::nullopt};
    return repo::readListThrough<SchoolClass>(std::move(query), f.cache, where, fallback(kFallbackLine));
}

// `single()` asks for one object instead of a list. The row is cached by table and id, so a later
// offline read finds it only if that same id was stored before.
QCoro::Task<repo::Fetched<SchoolClass>> readClass(DataFixture &f, const QString &id) {
    auto query = f.client->from(QStringLiteral("classes")).select(QStringLiteral("*")).eq(QStringLiteral("id"), id).single();
    return repo::readOneThrough<SchoolClass>(std::move(query), f.cache, QStringLiteral("classes"), id,
                                             fallback(kFallbackLine));
}

// The names of the classes, in the order answered.
QStringList namesOf(const QList<SchoolClass> &classes) {
    QStringList names;
    for (const SchoolClass &c : classes)
        names << c.name;
    return names;
}
// For comparing a backend answer with a cached one, where the order of the rows is not what is
// being tested.
QStringList sortedNamesOf(const QList<SchoolClass> &classes) {
    QStringList names = namesOf(classes);
    names.sort();
    return names;
}

// The cached rows of the school's classes, as text, in id order.
QStringList cachedClasses(DataFixture &f) {
    // Whole rows are kept as text, so a changed column shows up as well as a missing or added row.
    // Sorting makes two snapshots comparable whatever order the store lists them in.
    QStringList out;
    for (const Json &row : run(f.cache->list(QStringLiteral("classes"), schoolScope())))
        out << QString::fromStdString(row.dump());
    out.sort();
    return out;
}

// A nap of Amahle's demo log, as the care log writes it.
Json napPayload(const QString &id) {
    // The same object is sent, queued and later compared with both the stored operation and the
    // request's body, so one payload serves as the reference for either route.
    return Json{{"id", id.toStdString()},
                {"child_id", kAmahle.toStdString()},
                {"daily_log_id", kAmahleLog.toStdString()},
                {"sleep_start", "2025-03-04T12:00:00.000"},
                {"sleep_end", "2025-03-04T13:00:00.000"}};
}

// The payload is taken by value because a coroutine keeps its own copy of such parameters while
// suspended; a reference could outlive the caller's object. The client is a bare pointer and must
// live until the task is done.
QCoro::Task<SleepEntry> insertNap(SupabaseClient *client, Json payload) {
    // `select().single()` makes the backend return the written row as one object. `fromMap` then
    // builds the entry from it, and that is where a row with missing columns throws.
    auto call = client->from(QStringLiteral("sleep_entries")).insert(payload).select().single().execute();
    const Json row = co_await call;
    co_return SleepEntry::fromMap(row);
}

// A delete gives back no row to build from. An entry that holds just the id stands in for the
// answer, so the caller can tell "sent" from "queued" and still check which row was meant.
QCoro::Task<SleepEntry> deleteNap(SupabaseClient *client, QString id) {
    auto call = client->from(QStringLiteral("sleep_entries")).remove().eq(QStringLiteral("id"), id).execute();
    co_await call;
    SleepEntry gone;
    gone.id = id;
    co_return gone;
}

// {"a":{"a":…1…}} nested `depth` objects deep.
QByteArray nestedObjects(int depth) {
    // Each level takes five characters to open and one to close, and the innermost value takes one
    // more. A depth of 2 gives `{"a":{"a":1}}`, which is 2 * 6 + 1 = 13 characters.
    QByteArray out;
    out.reserve(depth * 6 + 1);
    for (int i = 0; i < depth; ++i)
        out += R"({"a":)";
    out += '1';
    out += QByteArray(depth, '}');
    return out;
}

} // namespace

class TestRepositorySupport : public QObject {
    Q_OBJECT

private slots:
    // --- Read-through -----------------------------------------------------------

    void onlineReadWritesThrough() {
        DataFixture f;
        LogCapture log;
        const auto fetched = run(readClasses(f));
        QVERIFY(!fetched.fromCache());
        QVERIFY(!fetched.error);
        QCOMPARE(namesOf(fetched.value), (QStringList{"Little Lions", "Butterflies"})); // Z to A
        // The read itself must have filled the cache, since nothing else in this test writes to it
        // after the fixture is set up.
        QCOMPARE(cachedClasses(f).size(), 2);
        QVERIFY(log.startingWith("[Test]").isEmpty());
        // One request serves both the caller and the cache; the write-through must not fetch the
        // rows a second time.
        QCOMPARE(f.requestsTo("classes", "GET").size(), 1);
    }

    // Whatever keeps the backend from answering, the cached rows answer, with
    // one line that says why.
    void backendFailureAnswersTheCache_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("unreachable") << "unreachable";
        QTest::newRow("server error") << "503";
        QTest::newRow("HTML error page from a proxy") << "502 html";
        QTest::newRow("HTML page with status 200") << "200 html";
        QTest::newRow("body that is not JSON") << "malformed";
        // The brackets are balanced, so this is valid JSON with status 200. It still has to count
        // as a failure of the backend because of its depth, and must neither crash the reader nor
        // pass as an answer.
        QTest::newRow("100,000 nested arrays") << "deep arrays";
        QTest::newRow("a row nesting 100,000 objects") << "deep row";
        QTest::newRow("server error nested 100,000 deep") << "deep 503";
        // For a read, even a refusal is answered from the cache. For a write, `sendOrQueue` tells
        // kinds of refusal apart.
        QTest::newRow("refused by the backend") << "401";
    }
    void backendFailureAnswersTheCache() {
        QFETCH(QString, failure);
        DataFixture f;
        // This read has to come before the fault is set: it fills the cache that must answer
        // later, and gives the names to compare with.
        const auto online = run(readClasses(f));
        const QStringList cached = cachedClasses(f);
        const QByteArray html = "<!DOCTYPE html><html><body><h1>Bad gateway</h1></body></html>";
        if (failure == "unreachable")
            f.server.setUnreachable(true);
        else if (failure == "503")
            f.server.injectFault("GET", "/rest/v1/classes",
                                 Fault{.status = 503, .body = R"({"message":"service unavailable","code":"PGRST000"})"});
        else if (failure == "502 html")
            f.server.injectFault("GET", "/rest/v1/classes", Fault{.status = 502, .body = html});
        else if (failure == "200 html")
            f.server.injectFault("GET", "/rest/v1/classes", Fault{.status = 200, .body = html});
        else if (failure == "malformed")
            f.server.injectFault("GET", "/rest/v1/classes", Fault{.status = 200, .body = {}, .malformedJson = true});
        else if (failure == "deep arrays")
            f.server.injectFault("GET", "/rest/v1/classes",
                                 Fault{.status = 200, .body = QByteArray(100000, '[') + QByteArray(100000, ']')});
        else if (failure == "deep row")
            f.server.injectFault("GET", "/rest/v1/classes",
                                 Fault{.status = 200,
                                       .body = R"([{"id":"k9","name":"x","school_id":"s","extra":)" +
                                               nestedObjects(100000) + "}]"});
        else if (failure == "deep 503")
            f.server.injectFault("GET", "/rest/v1/classes",
                                 Fault{.status = 503, .body = QByteArray(100000, '[') + QByteArray(100000, ']')});
        else
            f.server.injectFault("GET", "/rest/v1/classes",
                                 Fault{.status = 401, .body = R"({"message":"JWT expired","code":"PGRST301"})"});

        // Capturing starts after the online read, so the lines counted below belong to the failing
        // read alone.
        LogCapture log;
        const auto offline = run(readClasses(f));
        QVERIFY(offline.fromCache());
        // The cached rows do not hide the failure: the error travels beside the value, so a caller
        // can show the rows and still say why they may be old.
        QVERIFY(isBackendError(offline.error));
        QCOMPARE(sortedNamesOf(offline.value), sortedNamesOf(online.value));
        QCOMPARE(log.startingWith(kFallbackLine).size(), 1);
        // The failed answer must leave the stored rows as they were. This matters most for the
        // bodies that came with status 200.
        QCOMPARE(cachedClasses(f), cached);
    }

    // A backend slower than the read's patience: the cached rows answer
    // when it is over; the backend's read goes on, keeps what it reads and
    // is reported late once. While the backend counts as silent the next
    // read answers from the cache at once. Nothing cached: the read waits for
    // the backend, and a read that times out with nothing cached is the
    // backend's error, not an empty list.
    void slowBackendAnswersTheCacheFirst() {
        DataFixture f;
        ReadPatience &patience = ReadPatience::instance();
        // The instance is shared by the whole process, so the short patience set here would carry
        // over into later tests. The plain `reset()` at the end puts it back.
        patience.reset(std::chrono::milliseconds(300));
        run(readClasses(f));
        // The name is changed in the backend after the cache was filled. From here on
        // "Butterflies" marks a cached row and "Renamed" a row the backend sent.
        f.server.store().exec("UPDATE classes SET name = 'Renamed' WHERE name = 'Butterflies'", {});
        // The delay of 1500 ms is well past the patience of 300 ms, but the answer does come, so
        // this is a slow backend and not a dead one.
        f.server.injectFault("GET", "/rest/v1/classes", Fault{.delayMs = 1500});
        int late = 0;
        const auto connection = QObject::connect(&patience, &ReadPatience::lateAnswers, [&late] { ++late; });

        QElapsedTimer clock;
        clock.start();
        LogCapture log;
        const auto early = run(readClasses(f));
        // The limit lies between the patience of 300 ms and the delay of 1500 ms. It leaves room
        // for a busy machine and still fails if the read waited for the backend.
        QVERIFY2(clock.elapsed() < 1200, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(early.fromCache());
        QVERIFY(isBackendError(early.error));
        QVERIFY(namesOf(early.value).contains("Butterflies"));
        QCOMPARE(log.startingWith(kFallbackLine + "The backend did not answer within 300 ms").size(), 1);
        QVERIFY(patience.silent());

        // Silent: the next read does not wait at all.
        clock.restart();
        const auto atOnce = run(readClasses(f));
        QVERIFY(atOnce.fromCache());
        // The limit is below the patience of 300 ms, so a read that waited out its patience again
        // would fail here.
        QVERIFY(clock.elapsed() < 250);

        // The backend's answers arrive, are kept, and are reported together.
        KESTRIN_TRY_COMPARE(late, 1);
        // A late answer ends the silence, so the next read gives the backend its full patience
        // again.
        QVERIFY(!patience.silent());
        // No caller is waiting for these rows any more, yet they must still be written to the
        // cache.
        QVERIFY(cachedClasses(f).join(u'\n').contains("\"Renamed\""));
        // The wait above ends at the first signal. Both reads left a request running, so a second
        // signal could still follow; this pause gives it time to show.
        QTest::qWait(400);
        QCOMPARE(late, 1);
        // The lambda holds a reference to the local `late`, while the signal's sender outlives
        // this function. The connection must not remain after `late` is gone.
        QObject::disconnect(connection);

        // Nothing cached for another school: the backend's rows, however slow.
        f.server.clearFaults();
        // Again slower than the patience of 300 ms, so the read would turn to the cache if there
        // were anything in it.
        f.server.injectFault("GET", "/rest/v1/children", Fault{.delayMs = 800});
        auto query = f.client->from(QStringLiteral("children")).select(QStringLiteral("id")).eq("school_id", QString(DataFixture::kSchool));
        // The lambda is `mutable` because it runs the query it captured. A coroutine lambda reads
        // its captures from the function object, not from its own frame, so `online` has to stay
        // alive until the read is done.
        std::function<QCoro::Task<QList<Json>>()> online = [query]() mutable -> QCoro::Task<QList<Json>> {
            const Json answer = co_await query.execute();
            QList<Json> rows;
            for (const Json &r : repo::rowsOf(answer))
                rows << r;
            co_return rows;
        };
        // An empty list counts here as having nothing to offer. Otherwise the first read below
        // would come back from the cache with no rows instead of waiting for the backend.
        std::function<QCoro::Task<std::optional<QList<Json>>>()> empty = repo::answerOffline(QList<Json>{});
        const auto waited = run(repo::readThrough<QList<Json>>(fallback(kFallbackLine), online, empty));
        QVERIFY(!waited.fromCache());
        QVERIFY(!waited.value.isEmpty());

        // Nothing cached and no answer at all: the timeout, not an empty list.
        f.server.clearFaults();
        // The request is left open without an answer, so the read can end only by a timeout. It
        // has to surface as a `NetworkException`, since an empty list would look like a school
        // without children.
        f.server.injectFault("GET", "/rest/v1/children", Fault{.noAnswer = true});
        QVERIFY_THROWS_EXCEPTION(NetworkException,
                                 run(repo::readThrough<QList<Json>>(fallback(kFallbackLine), online, empty)));
        patience.reset();
    }

    // A row that does not build is a fault of the answer, not "offline": it
    // reaches the caller; the cache neither answers nor takes the rows.
    void malformedAnswerReachesTheCaller_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("required column missing") << "missing name";
        QTest::newRow("whole number column holding text") << "stored text";
        QTest::newRow("object where a list was expected") << "object";
        QTest::newRow("list of texts") << "texts";
    }
    void malformedAnswerReachesTheCaller() {
        QFETCH(QString, fault);
        DataFixture f;
        // The cache is filled first, so there are rows that could wrongly be given out in place of
        // the error.
        run(readClasses(f));
        const QStringList cached = cachedClasses(f);
        // Each case is valid JSON with a status of success, so nothing fails before the rows are
        // built. The stored text is written into the backend's own table, while the others replace
        // the response.
        if (fault == "missing name")
            f.server.injectFault("GET", "/rest/v1/classes",
                                 Fault{.status = 200, .body = R"([{"id":"k9","school_id":"s"}])"});
        else if (fault == "stored text")
            f.server.store().exec("UPDATE classes SET capacity = 'many' WHERE id = ?", {DataFixture::kLions});
        else if (fault == "object")
            f.server.injectFault("GET", "/rest/v1/classes",
                                 Fault{.status = 200, .body = R"({"id":"k9","name":"x","school_id":"s"})"});
        else
            f.server.injectFault("GET", "/rest/v1/classes", Fault{.status = 200, .body = R"(["Butterflies"])"});

        LogCapture log;
        // The error must arrive with its own type. If it were treated like a backend failure, the
        // cached rows would answer and the fault would go unseen.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, run(readClasses(f)));
        QVERIFY(log.startingWith(kFallbackLine).isEmpty());
        QCOMPARE(cachedClasses(f), cached);
    }

    // The cache is only asked after a backend failure.
    void formatFaultNeverAsksTheCache() {
        // `readThrough` is called directly with two small functions, so the order of its steps can
        // be seen without a server or a cache taking part.
        DataFixture f;
        int asked = 0;
        std::function<QCoro::Task<int>()> online = []() -> QCoro::Task<int> {
            // The `co_return` below is not reached, but it makes the lambda a coroutine. Without
            // it the error would be thrown by the call itself and not out of the awaited task, as
            // it is in a real read.
            throw RecordFormatError("column name: not text");
            co_return 0;
        };
        // It has an answer ready, so if it were asked by mistake the read would succeed and the
        // expected exception would be missing. The counter also catches a call whose answer is
        // dropped.
        std::function<QCoro::Task<std::optional<int>>()> offline = [&asked]() -> QCoro::Task<std::optional<int>> {
            ++asked;
            co_return 1;
        };
        QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                 run(repo::readThrough<int>(fallback(kFallbackLine), online, offline)));
        QCOMPARE(asked, 0);
    }

    void singleReadOfflineWithAndWithoutACachedRow() {
        DataFixture f;
        const QString butterflies = DataFixture::kButterflies;
        // This caches the one row for "Butterflies". "Little Lions" is left unread on purpose, for
        // the case with nothing to fall back on.
        const auto online = run(readClass(f, butterflies));
        QCOMPARE(online.value.name, "Butterflies");
        QVERIFY(!online.fromCache());

        f.server.setUnreachable(true);
        LogCapture log;
        const auto offline = run(readClass(f, butterflies));
        QVERIFY(offline.fromCache());
        QCOMPARE(offline.value.name, "Butterflies");
        // Never read, so nothing to answer with: the backend's failure goes on.
        QVERIFY_THROWS_EXCEPTION(NetworkException, run(readClass(f, DataFixture::kLions)));
        // Both offline reads log the line, also the one that finds no cached row and throws.
        QCOMPARE(log.startingWith(kFallbackLine).size(), 2);
    }

    // A local store that cannot take the rows does not undo the read.
    void failingLocalStoreStillAnswersTheNetworkRows_data() {
        QTest::addColumn<bool>("list");
        QTest::newRow("list") << true;
        QTest::newRow("single row") << false;
    }
    void failingLocalStoreStillAnswersTheNetworkRows() {
        QFETCH(bool, list);
        DataFixture f;
        // With the database closed, the write-through has nowhere to go, while the backend still
        // answers normally. That separates a fault of the local store from a fault of the network.
        run(f.db->close());
        LogCapture log;
        if (list) {
            const auto fetched = run(readClasses(f));
            QVERIFY(!fetched.fromCache());
            QCOMPARE(namesOf(fetched.value), (QStringList{"Little Lions", "Butterflies"}));
        } else {
            const auto fetched = run(readClass(f, DataFixture::kLions));
            QVERIFY(!fetched.fromCache());
            QCOMPARE(fetched.value.name, "Little Lions");
        }
        // The list holds two classes but gives one line, so a failing store is reported once for a
        // read and not once for each row.
        QCOMPARE(log.startingWith(kWriteThroughLine).size(), 1);
        // The backend did answer, so the log must not claim that the read was offline.
        QVERIFY(log.startingWith(kFallbackLine).isEmpty());
    }

    // --- Send or queue ------------------------------------------------------------

    void sendOrQueue_data() {
        // `answered` and `queued` are never both true. Both are false exactly in the rows that
        // name an error, because a change whose error reaches the caller is neither answered nor
        // kept for later.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<QString>("fails"); // the error that reaches the caller; empty: none
        QTest::newRow("insert, backend reachable") << "insert" << "up" << true << false << "";
        QTest::newRow("insert, backend unreachable") << "insert" << "unreachable" << false << true << "";
        QTest::newRow("insert, server error") << "insert" << "503" << false << true << "";
        // The status is 201, so the backend reports that it took the insert and only the returned
        // row is unusable. Queuing it would send the same change again.
        QTest::newRow("insert answered with a row that does not build")
            << "insert" << "bad row" << false << false << "format";
        QTest::newRow("insert refused by the backend's rights") << "insert" << "403 rights" << false << false
                                                                << "refused";
        QTest::newRow("insert refused by a constraint") << "insert" << "409 constraint" << false << false
                                                        << "refused";
        QTest::newRow("insert refused by validation") << "insert" << "400 validation" << false << false
                                                      << "refused";
        // The status is the same as for missing rights, but the body is an HTML page and not the
        // backend's own error. The refusal says nothing about the change itself, so it is kept for
        // a later try.
        QTest::newRow("insert behind a proxy's 403 page") << "insert" << "403 page" << false << true << "";
        // An expired session says nothing against the change either, so a 401 is queued where the
        // other refusals with a JSON body reach the caller.
        QTest::newRow("insert with an expired session") << "insert" << "401" << false << true << "";
        QTest::newRow("delete, backend reachable") << "delete" << "up" << true << false << "";
        QTest::newRow("delete, backend unreachable") << "delete" << "unreachable" << false << true << "";
        QTest::newRow("delete refused by the backend's rights") << "delete" << "403 rights" << false << false
                                                                << "refused";
    }
    void sendOrQueue() {
        QFETCH(QString, operation);
        QFETCH(QString, backend);
        QFETCH(bool, answered);
        QFETCH(bool, queued);
        QFETCH(QString, fails);
        DataFixture f;
        // The outbox writes to the fixture's database, so the checks below can read the queue
        // straight from `f.db`.
        auto outbox = std::make_shared<OutboxService>(f.db);
        // The id is chosen before anything is sent. The payload, the queued operation and the
        // stored row all carry it, which lets the checks below follow one change through each
        // place.
        const QString id = QStringLiteral("00000000-0000-4000-8000-0000000000aa");
        const bool insert = operation == "insert";
        // A delete needs a row to act on. It is put straight into the backend's table, so whether
        // it is still there at the end shows if the delete got through.
        if (!insert)
            f.server.store().exec("INSERT INTO sleep_entries (id, child_id, daily_log_id, sleep_start) "
                                  "VALUES (?, ?, ?, '2025-03-04T12:00:00')",
                                  {id, kAmahle, kAmahleLog});
        // Most faults name `POST`, as they are used with inserts. The one for missing rights
        // leaves the method empty, because both an insert and a delete have to run into it.
        if (backend == "unreachable")
            f.server.setUnreachable(true);
        else if (backend == "503")
            f.server.injectFault("POST", "/rest/v1/sleep_entries",
                                 Fault{.status = 503, .body = R"({"message":"service unavailable","code":"PGRST000"})"});
        else if (backend == "bad row")
            f.server.injectFault("POST", "/rest/v1/sleep_entries", Fault{.status = 201, .body = R"({"id":"n"})"});
        else if (backend == "403 rights")
            f.server.injectFault("", "/rest/v1/sleep_entries",
                                 Fault{.status = 403, .body = R"({"code":"42501","details":null,"hint":null,)"
                                                              R"("message":"new row violates row-level security policy"})"});
        else if (backend == "409 constraint")
            f.server.injectFault("POST", "/rest/v1/sleep_entries",
                                 Fault{.status = 409, .body = R"({"code":"23503","details":null,"hint":null,)"
                                                              R"("message":"violates foreign key constraint"})"});
        else if (backend == "400 validation")
            f.server.injectFault("POST", "/rest/v1/sleep_entries",
                                 Fault{.status = 400, .body = R"({"code":"22P02","details":null,"hint":null,)"
                                                              R"("message":"invalid input syntax for type uuid"})"});
        else if (backend == "403 page")
            f.server.injectFault("POST", "/rest/v1/sleep_entries",
                                 Fault{.status = 403, .body = "<html><body>Blocked by the proxy</body></html>",
                                       .contentType = "text/html"});
        else if (backend == "401")
            f.server.injectFault("POST", "/rest/v1/sleep_entries",
                                 Fault{.status = 401, .body = R"({"code":"PGRST303","message":"JWT expired"})"});

        const Json payload = insert ? napPayload(id) : Json(nullptr);
        SupabaseClient *client = f.client.get();
        // This lambda is no coroutine; it just hands back the task of `insertNap` or `deleteNap`.
        // Those take their arguments by value, so the running task does not depend on the
        // captures.
        std::function<QCoro::Task<SleepEntry>()> send = [client, payload, id, insert] {
            return insert ? insertNap(client, payload) : deleteNap(client, id);
        };
        // `write` is what the queue would keep and `send` is what goes over the wire. They must
        // describe the same change, or a later replay would do something other than the failed
        // send.
        const repo::PendingWrite write{QStringLiteral("sleep_entry"), operation, id, payload};
        LogCapture log;
        std::optional<SleepEntry> answer;
        if (fails == "format") {
            QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                     run(repo::sendOrQueue<SleepEntry>(outbox, write, send, fallback(kQueueLine))));
        } else if (fails == "refused") {
            // Shown to the user as an error; a replay would only be refused again.
            QVERIFY_THROWS_EXCEPTION(PostgrestException,
                                     run(repo::sendOrQueue<SleepEntry>(outbox, write, send, fallback(kQueueLine))));
        } else {
            // An empty result means the change was queued, not that it failed; failures come as
            // exceptions.
            answer = run(repo::sendOrQueue<SleepEntry>(outbox, write, send, fallback(kQueueLine)));
        }

        // After an expected exception `answer` is still empty, which agrees with `answered` being
        // false. The checks that follow therefore hold for those cases too, and show that nothing
        // was queued.
        QCOMPARE(answer.has_value(), answered);
        if (answer)
            QCOMPARE(answer->id, id);
        const auto ops = run(f.db->select(f.db->pendingOperations(), {}));
        QCOMPARE(ops.size(), size_t(queued ? 1 : 0));
        // The line is tied to the queue: one when the change was kept, none when it was sent or
        // refused.
        QCOMPARE(log.startingWith(kQueueLine).size(), queued ? 1 : 0);
        if (queued) {
            QCOMPARE(ops[0].entity, "sleep_entry");
            QCOMPARE(ops[0].operation, operation);
            QCOMPARE(ops[0].rowId, id);
            // A missing payload is read as JSON `null`, so it fails the comparison instead of
            // reading an empty optional. Comparing parsed values leaves spacing and the order of
            // keys out of it.
            if (insert)
                QVERIFY(Json::parse(ops[0].payloadJson.value_or("null").toStdString()) == payload);
            else
                QVERIFY(!ops[0].payloadJson); // a delete carries no payload
        }
        // The wire: what reached the backend.
        const int stored = f.count("SELECT count(*) AS n FROM sleep_entries WHERE id = ?", {id});
        // A delete counts the other way round from an insert: sent, it leaves 0 rows; not sent,
        // the row put in beforehand is still there. The "bad row" case is left out, since its 201
        // comes from the fault and says nothing about the table.
        if (backend == "up")
            QCOMPARE(stored, insert ? 1 : 0);
        else if (backend != "bad row")
            QCOMPARE(stored, insert ? 0 : 1);
        if (backend == "up" && insert)
            QVERIFY(Json::parse(f.requestsTo("sleep_entries", "POST").last().body.toStdString()) == payload);
    }

    // After a send the backend took, the local copy is one transaction: a
    // copy that the store cannot take is logged and left out whole, the
    // answer stands, and changes still waiting ask for a drain.
    void localCopyThatFailsAfterTheSendIsLoggedWhole() {
        DataFixture f;
        auto outbox = std::make_shared<OutboxService>(f.db);
        int drains = 0;
        // The callback stands in for whatever would empty the queue. It just counts, so the
        // waiting change stays in the table for the checks below.
        outbox->setDrainRequest([&drains] { ++drains; });
        // This earlier change is what is still waiting when the nap has been sent. Without it
        // there would be no reason to ask for a drain.
        run(outbox->enqueue(QStringLiteral("nappy_entry"), QStringLiteral("insert"), QStringLiteral("waiting")));
        const QString id = QStringLiteral("00000000-0000-4000-8000-0000000000ab");
        const Json payload = napPayload(id);
        SupabaseClient *client = f.client.get();
        std::function<QCoro::Task<SleepEntry>()> send = [client, payload] { return insertNap(client, payload); };
        // The batch first queues a marker, which works, and then runs a statement that cannot. If
        // the batch were not one transaction, the marker would remain in the queue and give it
        // away.
        sql::Batch local;
        outbox->addEnqueue(local, QStringLiteral("sleep_entry"), QStringLiteral("marker"), id);
        local.execute(QStringLiteral("INSERT INTO \"no_such_table\" VALUES (1)"));
        const repo::PendingWrite write{QStringLiteral("sleep_entry"), QStringLiteral("insert"), id, payload};
        LogCapture log;
        // This overload also takes the local batch, which is moved in and must not be used
        // afterwards.
        const std::optional<SleepEntry> answer =
            run(repo::sendOrQueue<SleepEntry>(outbox, write, std::move(local), send, fallback(kQueueLine)));
        // The backend already has the nap, so the failing local copy must not turn the answer into
        // an error or an empty result; the caller would take that for a queued change.
        QVERIFY(answer && answer->id == id);
        QCOMPARE(f.count("SELECT count(*) AS n FROM sleep_entries WHERE id = ?", {id}), 1);
        QCOMPARE(log.startingWith("[EntityCache] write-through of local copy failed: ").size(), 1);
        const auto ops = run(f.db->select(f.db->pendingOperations(), {}));
        QCOMPARE(ops.size(), size_t(1)); // the marker left out with the failing statement
        // The nap is not in the queue either. Its send succeeded, and queuing it because of the
        // local fault would send it twice.
        QCOMPARE(ops[0].rowId, "waiting");
        // One request over the whole test: the successful send shows that the backend can be
        // reached, so the older change may go out now, even though the local copy failed.
        QCOMPARE(drains, 1);
    }
};

// The tests need an event loop for the network and the coroutines but no windows, so a
// `QCoreApplication` is enough and no display is required.
QTEST_GUILESS_MAIN(TestRepositorySupport)
#include "tst_repository_support.moc"
