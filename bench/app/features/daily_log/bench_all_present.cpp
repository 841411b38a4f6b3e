// "All present" on a class of forty, from the tap to the counter at forty of
// forty, through the daily-log view model against the in-process stand-in
// (local cache, outbox checks and the tiles included), beside forty direct
// upserts of the same logs, one after the other, through the same backend
// client. The two alternate sample by sample; each ratio is of one pair.

#include "../../../bench_support.h"

#include "core/backend/supabase_client.h"
#include "core/backend/backend_client_provider.h"
#include "core/db/app_database.h"
#include "core/sync/reachability.h"
#include "data/models/daily_log.h"
#include "features/daily_log/daily_log_view_model.h"
#include "providers/shared_preferences.h"
#include "standin_server.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using namespace kestrin;
using json = nlohmann::ordered_json;

namespace {
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kClass = QString::fromLatin1(standin::StandinServer::kDemoClassId);

QCoro::Task<bool> signedIn(SupabaseClient *client, QString email, QString password) {
    co_await client->start();
    co_await client->auth().signInWithPassword(email, password);
    co_return true;
}

// What "All present" writes for each child, sent straight.
QCoro::Task<int> directUpserts(SupabaseClient *client, QStringList children) {
    const QString day = QDate::currentDate().toString(Qt::ISODate);
    int written = 0;
    for (const QString &child : children) {
        json values = json::object();
        values["child_id"] = child.toStdString();
        values["school_id"] = kSchool.toStdString();
        values["class_id"] = kClass.toStdString();
        values["log_date"] = day.toStdString();
        values["is_present"] = true;
        values["arrival_time"] = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
        values["arrival_mood"] = nullptr;
        const json row = co_await client->from("daily_logs").upsert(values, "child_id,log_date")
                             .select(QString::fromLatin1(kDailyLogSelect)).single().execute();
        written += row.is_object() ? 1 : 0;
    }
    co_return written;
}

void spin(const std::function<bool()> &done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    standin::StandinServer server;
    server.seedDemo();
    if (!server.start())
        qFatal("the stand-in did not start");
    // The demo class grown to forty.
    for (int i = 1; i <= 28; ++i)
        server.store().exec(
            "INSERT INTO children (school_id, class_id, first_name, last_name, date_of_birth) VALUES (?, ?, ?, ?, ?)",
            {kSchool, kClass, QString("Kid %1").arg(i, 2, 10, QChar('0')), "Bench", "2021-05-01"});

    SupabaseClientOptions options;
    options.url = server.baseUrl().toString();
    options.publishableKey = server.publishableKey();
    options.secretStore = std::make_shared<MemorySecretStore>();
    options.dataDirectory = dir.path();
    options.auth.autoRefreshToken = false;
    SupabaseClient client(options);
    bench::await(signedIn(&client, QStringLiteral("teacher@demo.kestrin.test"), server.demoPassword()));

    std::shared_ptr<AppDatabase> db = bench::openDb(dir.filePath("kestrin_staff.sqlite"));
    std::shared_ptr<ReachabilityMonitor> monitor = std::make_shared<FakeReachabilityMonitor>();
    std::shared_ptr<SharedPreferences> prefs = FilePreferencesStore::open(dir.filePath("preferences.json"));
    ProviderContainer container(std::vector<Override>{
        appDatabaseProvider.overrideWithValue(db),
        supabaseClientProvider.overrideWithValue(&client),
        reachabilityMonitorProvider.overrideWithValue(monitor),
        sharedPreferencesProvider.overrideWithValue(prefs),
    });

    DailyLogViewModel vm;
    vm.setClassId(kClass);
    vm.attachTo(container);
    spin([&] { return vm.logsReady() && vm.total() == 40; });
    QStringList children;
    QAbstractItemModel *tiles = vm.tiles();
    const int idRole = tiles->roleNames().key("childId");
    for (int r = 0; r < tiles->rowCount(); ++r)
        children << tiles->index(r, 0).data(idRole).toString();

    auto runScreen = [&] {
        vm.markAllPresent();
        spin([&] { return !vm.markingAll(); });
        if (vm.presentCount() != 40 || vm.total() != 40)
            qFatal("the run did not end at 40/40");
    };
    auto runDirect = [&] {
        if (bench::await(directUpserts(&client, children)) != 40)
            qFatal("a direct upsert failed");
    };
    runScreen(); // warm-up: every child has a log from here on
    runDirect();

    const int samples = 9;
    std::vector<double> screenMs, directMs, ratios;
    QElapsedTimer timer;
    for (int s = 0; s < samples; ++s) {
        double screen = 0, direct = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool directTurn = (turn == 0) == (s % 2 == 0);
            timer.restart();
            directTurn ? runDirect() : runScreen();
            (directTurn ? direct : screen) = timer.nsecsElapsed() / 1e6;
        }
        screenMs.push_back(screen);
        directMs.push_back(direct);
        ratios.push_back(screen / direct);
    }
    const auto a = bench::stats(screenMs);
    const auto b = bench::stats(directMs);
    const auto r = bench::stats(ratios);
    std::printf("\"All present\" on 40: screen min %.1f med %.1f ms   forty upserts min %.1f med %.1f ms   "
                "ratio min %.2f med %.2f (goal <= 1.5, %d samples)\n",
                a.min, a.median, b.min, b.median, r.min, r.median, samples);
    return 0;
}
