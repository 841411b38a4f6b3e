// The class care-log provider over the stand-in: what its state holds after a
// load that reads, falls back or fails, that a load outliving its provider
// leaves it alone, that only the latest load's answer becomes the list, that
// an invalidation reads the last class and day again, and how saved logs
// enter the list.
#include "../../core/sync/sync_fixture.h"

#include "data/repositories/daily_log_repository.h"
#include "features/daily_log/class_daily_log_providers.h"

#include <QTest>
#include <QUrlQuery>

using namespace kestrin;
using namespace kestrin::testing;
using standin::Fault;

namespace {
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1"); // present today, happy
const QString kLiam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");   // absent today
const QString kZara = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");   // no log today

DailyLog logOf(const QString &child, const QString &id = {}) {
    DailyLog log;
    log.id = id.isEmpty() ? "log-" + child : id;
    log.childId = child;
    log.schoolId = kSchool;
    log.classId = kButterflies;
    log.logDate = QDate::currentDate();
    return log;
}

QStringList childrenOf(const QList<DailyLog> &logs) {
    QStringList out;
    for (const DailyLog &l : logs)
        out << l.childId + (l.id.startsWith("saved") ? "*" : "");
    return out;
}

QList<standin::RecordedRequest> logReads(const SyncFixture &f) {
    QList<standin::RecordedRequest> out;
    for (const auto &r : f.server.requests())
        if (r.method == "GET" && r.path == QLatin1String("/rest/v1/daily_logs"))
            out << r;
    return out;
}

// The day a request to daily_logs asked for.
QString dayAsked(const standin::RecordedRequest &r) {
    const QUrlQuery q(r.query);
    return q.queryItemValue("log_date").remove("eq.");
}
// The weekday before today (Friday after a weekend), whose register the demo school holds.
QDate lastSchoolDay() {
    const QDate today = QDate::currentDate();
    const int dow = today.dayOfWeek();
    return today.addDays(dow == 1 ? -3 : dow == 7 ? -2 : -1);
}
} // namespace

class TestClassDailyLogProvider : public QObject {
    Q_OBJECT

private slots:
    void loadSettlesTheState_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("logs");     // -1: the state holds an error
        QTest::addColumn<QString>("error"); // the error's kind
        QTest::newRow("backend answers") << "up" << 2 << "";
        QTest::newRow("unreachable, nothing cached") << "unreachable" << 0 << "";
        QTest::newRow("a row that does not build") << "bad row" << -1 << "format";
        QTest::newRow("repository cannot be made") << "no repository" << -1 << "runtime";
    }
    void loadSettlesTheState() {
        QFETCH(QString, backend);
        QFETCH(int, logs);
        QFETCH(QString, error);
        SyncFixture f;
        if (backend == "no repository") {
            f.container = std::make_unique<ProviderContainer>(std::vector<Override>{
                appDatabaseProvider.overrideWithValue(f.db),
                supabaseClientProvider.overrideWithValue(f.client.get()),
                dailyLogRepositoryProvider.overrideWith([](Ref) -> std::shared_ptr<DailyLogRepository> {
                    throw std::runtime_error("the local store cannot be opened");
                }),
            });
        }
        if (backend == "unreachable")
            f.server.setUnreachable(true);
        if (backend == "bad row")
            f.server.injectFault("GET", "/rest/v1/daily_logs",
                                 Fault{.status = 200, .body = R"([{"id":"x","child_id":"c","school_id":"s"}])"});
        ProviderContainer &c = *f.container;
        Subscription watching = c.listen(classDailyLogNotifierProvider, [](const auto *, const auto &) {});
        QCOMPARE(await(c.future(classDailyLogNotifierProvider)).size(), 0);

        await(c.notifier(classDailyLogNotifierProvider).load(kButterflies, QDate::currentDate()));
        const AsyncValue<QList<DailyLog>> state = c.read(classDailyLogNotifierProvider);
        QVERIFY(!state.isLoading());
        if (logs >= 0) {
            QVERIFY(state.isData());
            QCOMPARE(state.value().size(), logs);
            return;
        }
        QVERIFY(state.hasError());
        QVERIFY(!state.hasValue());
        if (error == "format")
            QVERIFY_THROWS_EXCEPTION(RecordFormatError, std::rethrow_exception(state.error()));
        else
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(state.error()));
    }

    void loadOutlivingItsProviderLeavesItAlone() {
        SyncFixture f;
        Fault slow;
        slow.delayMs = 300;
        f.server.injectFault("GET", "/rest/v1/daily_logs", slow);
        auto load = [&] {
            Subscription watching =
                f.container->listen(classDailyLogNotifierProvider, [](const auto *, const auto &) {});
            return f.container->notifier(classDailyLogNotifierProvider).load(kButterflies, QDate::currentDate());
        }();
        f.container.reset();
        await(std::move(load));
    }

    // A saved log takes the place of its child's log, or joins the list at
    // its end; the others keep their order.
    void replaceOrAppendOrder_data() {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("expected"); // "*": the saved log
        QTest::newRow("empty list") << QStringList{} << "a" << QStringList{"a*"};
        QTest::newRow("new child at the end") << QStringList{"a", "b"} << "c" << QStringList{"a", "b", "c*"};
        QTest::newRow("first replaced in place") << QStringList{"a", "b", "c"} << "a" << QStringList{"a*", "b", "c"};
        QTest::newRow("middle replaced in place") << QStringList{"a", "b", "c"} << "b" << QStringList{"a", "b*", "c"};
        QTest::newRow("only the first of two") << QStringList{"a", "b", "a"} << "a" << QStringList{"a*", "b", "a"};
    }
    void replaceOrAppendOrder() {
        QFETCH(QStringList, held);
        QFETCH(QString, saved);
        QFETCH(QStringList, expected);
        QList<DailyLog> logs;
        for (const QString &child : held)
            logs << logOf(child);
        QCOMPARE(childrenOf(replaceOrAppend(logs, logOf(saved, "saved"))), expected);
    }

    // Two quick steps whose answers arrive the other way round end with the
    // later step's day; the list is never the earlier day's meanwhile.
    void staleAnswerIsDropped() {
        SyncFixture f;
        ProviderContainer &c = *f.container;
        QList<AsyncValue<QList<DailyLog>>> seen;
        Subscription watching = c.listen(classDailyLogNotifierProvider,
                                         [&](const auto *, const auto &next) { seen << next; });
        await(c.future(classDailyLogNotifierProvider));
        ClassDailyLogNotifier &n = c.notifier(classDailyLogNotifierProvider);
        Fault slow;
        slow.delayMs = 400;
        slow.times = 1;
        f.server.injectFault("GET", "/rest/v1/daily_logs", slow);
        const QDate today = QDate::currentDate();
        auto first = n.load(kButterflies, lastSchoolDay()); // answered last
        auto second = n.load(kButterflies, today);
        await(std::move(second));
        QCOMPARE(n.loaded(), std::optional<ClassDay>(ClassDay{kButterflies, today}));
        await(std::move(first));
        const auto state = c.read(classDailyLogNotifierProvider);
        QVERIFY(state.isData());
        QCOMPARE(state.value().size(), 2);
        for (const DailyLog &log : state.value())
            QCOMPARE(log.logDate, today);
        QCOMPARE(n.loaded(), std::optional<ClassDay>(ClassDay{kButterflies, today}));
        QCOMPARE(n.date(), std::optional<QDate>(today));
        // Every list the state held after the first step was today's.
        int lists = 0;
        for (const auto &s : seen.mid(1)) {
            if (!s.isData())
                continue;
            ++lists;
            for (const DailyLog &log : s.value())
                QCOMPARE(log.logDate, today);
        }
        QCOMPARE(lists, 1);
    }

    // An invalidation (a return to online) reads the class and day of the
    // last load again, going through loading; the screen need not load.
    void invalidationReloadsTheLastClassAndDay() {
        SyncFixture f;
        ProviderContainer &c = *f.container;
        Subscription watching = c.listen(classDailyLogNotifierProvider, [](const auto *, const auto &) {});
        await(c.future(classDailyLogNotifierProvider));
        ClassDailyLogNotifier &n = c.notifier(classDailyLogNotifierProvider);
        const QDate yesterday = lastSchoolDay();
        await(n.load(kButterflies, yesterday));
        QCOMPARE(c.read(classDailyLogNotifierProvider).value().size(), 3);
        f.server.store().exec("UPDATE daily_logs SET teacher_note = 'Changed elsewhere' WHERE child_id = ? AND log_date = ?",
                              {kAmahle, yesterday.toString(Qt::ISODate)});
        f.server.clearRequests();
        c.invalidate(classDailyLogNotifierProvider);
        QVERIFY(c.read(classDailyLogNotifierProvider).isLoading());
        QVERIFY(!n.loaded());
        const QList<DailyLog> logs = await(c.future(classDailyLogNotifierProvider));
        QCOMPARE(logs.size(), 3);
        bool changed = false;
        for (const DailyLog &log : logs) {
            QCOMPARE(log.logDate, yesterday);
            changed = changed || log.teacherNote == QStringLiteral("Changed elsewhere");
        }
        QVERIFY(changed);
        const auto reads = logReads(f);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(dayAsked(reads.first()), yesterday.toString(Qt::ISODate));
        QCOMPARE(n.loaded(), std::optional<ClassDay>(ClassDay{kButterflies, yesterday}));
    }

    // A rebuild (a return to online) whose answer comes after a later load
    // does not become the list: the list and loaded() stay the later load's
    // day, and the state never holds the rebuild's day meanwhile.
    void reloadAnsweringAfterALaterLoad() {
        SyncFixture f;
        ProviderContainer &c = *f.container;
        QList<AsyncValue<QList<DailyLog>>> seen;
        Subscription watching = c.listen(classDailyLogNotifierProvider,
                                         [&](const auto *, const auto &next) { seen << next; });
        await(c.future(classDailyLogNotifierProvider));
        ClassDailyLogNotifier &n = c.notifier(classDailyLogNotifierProvider);
        const QDate yesterday = lastSchoolDay();
        const QDate today = QDate::currentDate();
        await(n.load(kButterflies, yesterday));
        Fault slow;
        slow.delayMs = 400;
        slow.times = 1;
        f.server.injectFault("GET", "/rest/v1/daily_logs", slow);
        c.invalidate(classDailyLogNotifierProvider); // reads yesterday again, slowly
        seen.clear();
        await(n.load(kButterflies, today));
        QTest::qWait(700); // the rebuild's answer has come meanwhile
        const auto state = c.read(classDailyLogNotifierProvider);
        QVERIFY(state.isData());
        QCOMPARE(state.value().size(), 2);
        for (const DailyLog &log : state.value())
            QCOMPARE(log.logDate, today);
        QCOMPARE(n.loaded(), std::optional<ClassDay>(ClassDay{kButterflies, today}));
        for (const auto &s : seen)
            if (s.isData())
                for (const DailyLog &log : s.value())
                    QCOMPARE(log.logDate, today);
    }

    // A rebuild that fails after a later load has answered leaves that load's list.
    void failedReloadAfterALaterLoad() {
        SyncFixture f;
        ProviderContainer &c = *f.container;
        Subscription watching = c.listen(classDailyLogNotifierProvider, [](const auto *, const auto &) {});
        await(c.future(classDailyLogNotifierProvider));
        ClassDailyLogNotifier &n = c.notifier(classDailyLogNotifierProvider);
        await(n.load(kButterflies, lastSchoolDay()));
        Fault bad;
        bad.delayMs = 300;
        bad.status = 200;
        bad.body = R"([{"id":"x","child_id":"c","school_id":"s"}])";
        bad.times = 1;
        f.server.injectFault("GET", "/rest/v1/daily_logs", bad);
        c.invalidate(classDailyLogNotifierProvider);
        await(n.load(kButterflies, QDate::currentDate()));
        QTest::qWait(500);
        const auto state = c.read(classDailyLogNotifierProvider);
        QVERIFY(state.isData());
        QVERIFY(!state.hasError());
        QCOMPARE(state.value().size(), 2);
    }

    // markPresent replaces a child's log in place (arrived now, no mood) and
    // appends a log for a child without one; upsertLog the same.
    void savedLogsEnterTheList() {
        SyncFixture f;
        ProviderContainer &c = *f.container;
        Subscription watching = c.listen(classDailyLogNotifierProvider, [](const auto *, const auto &) {});
        await(c.future(classDailyLogNotifierProvider));
        ClassDailyLogNotifier &n = c.notifier(classDailyLogNotifierProvider);
        await(n.load(kButterflies, QDate::currentDate()));
        const QStringList before = childrenOf(c.read(classDailyLogNotifierProvider).value());
        QCOMPARE(before, (QStringList{kAmahle, kLiam}));

        const DailyLog amahle = await(n.markPresent(kAmahle, kSchool));
        QVERIFY(amahle.isPresent);
        QVERIFY(!amahle.arrivalMood);
        QVERIFY(amahle.arrivalTime);
        QList<DailyLog> list = c.read(classDailyLogNotifierProvider).value();
        QCOMPARE(childrenOf(list), before);
        QCOMPARE(list[0], amahle);

        const DailyLog zara = await(n.markPresent(kZara, kSchool));
        list = c.read(classDailyLogNotifierProvider).value();
        QCOMPARE(childrenOf(list), (QStringList{kAmahle, kLiam, kZara}));
        QCOMPARE(list[2], zara);

        DailyLog liam = list[1].copyWith({.teacherNote = QStringLiteral("Feeling better")});
        const DailyLog savedLiam = await(n.upsertLog(liam));
        list = c.read(classDailyLogNotifierProvider).value();
        QCOMPARE(childrenOf(list), (QStringList{kAmahle, kLiam, kZara}));
        QCOMPARE(list[1].teacherNote, std::optional<QString>("Feeling better"));
        QCOMPARE(list[1].id, savedLiam.id);
    }

    // While the list loads a saved log does not enter it; without a load
    // markPresent fails before anything is written.
    void savesOutsideALoadedList() {
        SyncFixture f;
        ProviderContainer &c = *f.container;
        Subscription watching = c.listen(classDailyLogNotifierProvider, [](const auto *, const auto &) {});
        await(c.future(classDailyLogNotifierProvider));
        ClassDailyLogNotifier &n = c.notifier(classDailyLogNotifierProvider);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, await(n.markPresent(kZara, kSchool)));
        QVERIFY(logReads(f).isEmpty());

        Fault slow;
        slow.delayMs = 500;
        slow.times = 1;
        f.server.injectFault("GET", "/rest/v1/daily_logs", slow);
        auto load = n.load(kButterflies, QDate::currentDate());
        QVERIFY(c.read(classDailyLogNotifierProvider).isLoading());
        DailyLog zara = logOf(kZara, QString());
        zara.id.clear();
        await(n.upsertLog(zara.copyWith({.teacherNote = QStringLiteral("Saved while loading")})));
        QVERIFY(c.read(classDailyLogNotifierProvider).isLoading());
        await(std::move(load));
        // The next read brings it.
        QCOMPARE(childrenOf(c.read(classDailyLogNotifierProvider).value()), (QStringList{kAmahle, kLiam, kZara}));
    }

    // The keyed provider reads its class's day.
    void classLogsOfAKey() {
        SyncFixture f;
        ProviderContainer &c = *f.container;
        const ClassDay key{kButterflies, lastSchoolDay()};
        Subscription watching = c.listen(classLogsProvider(key), [](const auto *, const auto &) {});
        QCOMPARE(await(c.future(classLogsProvider(key))).size(), 3);
        QCOMPARE(dayAsked(logReads(f).last()), key.date.toString(Qt::ISODate));
    }
};

QTEST_GUILESS_MAIN(TestClassDailyLogProvider)
#include "tst_class_daily_log_provider.moc"
