// "All present" on a class of forty as the teacher sees it: in the real
// window, from the click on the button to the first frame whose present
// counter shows 40/40 (the screen, its view model, the local cache, the
// outbox checks, the tiles and the drawing included), beside forty direct
// upserts of the same logs, one after the other, through the same backend
// client. Before each run the stand-in's logs of the day are set absent
// again and the screen shows 0/40. The two alternate sample by sample; each
// ratio is of one pair. Draws on a display (bench_window.h starts Xvfb when
// there is none).

#include "screen_harness.h"

#include "bench_support.h"
#include "bench_window.h"

#include "core/backend/supabase_client.h"
#include "data/models/daily_log.h"
#include "features/daily_log/class_daily_log_providers.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>

#include <cstdio>
#include <vector>

using namespace kestrin;
using namespace kestrin::test;
using json = nlohmann::ordered_json;

namespace {
const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kClass = QString::fromLatin1(standin::StandinServer::kDemoClassId);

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

QQuickItem *namedUnder(QQuickItem *item, const QString &name) {
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = namedUnder(child, name))
            return found;
    return nullptr;
}
// The present counter's text ("12/40").
QQuickItem *presentCount(QQuickItem *screen) {
    return namedUnder(namedUnder(screen, QStringLiteral("stat_present")), QStringLiteral("statCount"));
}
QString presentText(QQuickItem *screen) {
    QQuickItem *count = presentCount(screen);
    return count ? count->property("text").toString() : QString();
}
} // namespace

int main(int argc, char **argv) {
    bench::Display display;
    if (!display.ensure())
        return 1;
    QGuiApplication app(argc, argv);
    // The demo class grown to forty.
    standin::StandinServer &server = ScreenHarness::server();
    const int have = server.store().query("SELECT count(*) AS n FROM children WHERE class_id = ?", {kClass})
                         .front()["n"].get<int>();
    for (int i = 1; i <= 40 - have; ++i)
        server.store().exec(
            "INSERT INTO children (school_id, class_id, first_name, last_name, date_of_birth) VALUES (?, ?, ?, ?, ?)",
            {kSchool, kClass, QString("Kid %1").arg(i, 2, 10, QChar('0')), "Bench", "2021-05-01"});

    ScreenHarness h({.size = QSize(1100, 900), .failOnWarningsAtEnd = false});
    if (!h.signInQuickly(DemoUser::Teacher) || !h.push(QStringLiteral("/daily-log/") + kClass) ||
        !h.waitFor(QStringLiteral("allPresent"), 20000)) {
        std::fprintf(stderr, "FAIL: the daily-log screen did not open\n");
        return 1;
    }
    QQuickWindow *window = h.window();
    QQuickItem *screen = h.find(QStringLiteral("dailyLogScreen"));
    QStringList children;
    for (const json &row : server.store().query("SELECT id FROM children WHERE class_id = ?", {kClass}))
        children << QString::fromStdString(row["id"].get<std::string>());
    if (children.size() != 40) {
        std::fprintf(stderr, "FAIL: the class has %lld children, not 40\n", qlonglong(children.size()));
        return 1;
    }
    const QString day = QDate::currentDate().toString(Qt::ISODate);
    const auto waitText = [&](const QString &text) {
        QElapsedTimer t;
        t.start();
        while (presentText(screen) != text && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return presentText(screen) == text;
    };
    // Every log of the day absent again, and the screen showing so.
    const auto reset = [&] {
        server.store().exec("UPDATE daily_logs SET is_present = 0, arrival_time = NULL WHERE class_id = ? AND log_date = ?",
                            {kClass, day});
        h.container().invalidate(classDailyLogNotifierProvider);
        if (!waitText(QStringLiteral("0/40")))
            qFatal("the screen did not come back to 0/40 (%s)", qPrintable(presentText(screen)));
        h.settle(300);
    };
    bench::FrameClock clock(window);
    const auto runScreen = [&]() -> double {
        QQuickItem *button = h.find(QStringLiteral("allPresent"));
        const QPoint at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QQuickItem *count = presentCount(screen);
        clock.start([count] { return count && count->property("text").toString() == QLatin1String("40/40"); });
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        const double ms = clock.waitShown(60000);
        clock.stop();
        if (ms < 0)
            qFatal("the run did not end at 40/40 (%s)", qPrintable(presentText(screen)));
        h.settle(200);
        return ms;
    };
    const auto runDirect = [&]() -> double {
        QElapsedTimer t;
        t.start();
        if (bench::await(directUpserts(&h.client(), children)) != 40)
            qFatal("a direct upsert failed");
        return double(t.nsecsElapsed()) / 1e6;
    };
    reset(); // warm-up: every child has a log from here on
    runScreen();
    runDirect();

    const int samples = std::max(3, qEnvironmentVariableIntValue("KESTRIN_BENCH_SAMPLES") > 0
                                        ? qEnvironmentVariableIntValue("KESTRIN_BENCH_SAMPLES") : 9);
    std::vector<double> screenMs, directMs, ratios;
    for (int s = 0; s < samples; ++s) {
        double shown = 0, direct = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool directTurn = (turn == 0) == (s % 2 == 0);
            if (directTurn) {
                direct = runDirect();
            } else {
                reset();
                shown = runScreen();
            }
        }
        screenMs.push_back(shown);
        directMs.push_back(direct);
        ratios.push_back(shown / direct);
    }
    h.clearWarnings();
    const auto a = bench::stats(screenMs);
    const auto b = bench::stats(directMs);
    const auto r = bench::stats(ratios);
    std::printf("\"All present\" on 40, click to the frame showing 40/40: min %.1f med %.1f ms\n", a.min, a.median);
    std::printf("forty direct upserts:                               min %.1f med %.1f ms\n", b.min, b.median);
    std::printf("ratio min %.2f med %.2f (goal <= 1.5, %d samples)\n", r.min, r.median, samples);
    return 0;
}
