// The class care-log provider over the stand-in: what its state holds after a
// load that reads, falls back or fails, and that a load outliving its
// provider leaves it alone.
#include "../../core/sync/sync_fixture.h"

#include "data/repositories/daily_log_repository.h"
#include "features/daily_log/class_daily_log_providers.h"

#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;
using standin::Fault;

namespace {
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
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
};

QTEST_GUILESS_MAIN(TestClassDailyLogProvider)
#include "tst_class_daily_log_provider.moc"
