// Screens of a large school (bench/large_school.h: 1,000 more children in a
// class, 5,000 invoice lines, a conversation of 2,000 messages) opened in the
// real app, signed in as the headmaster, against a stand-in in this process:
// the app is a process of its own, started with the screen probe preloaded
// (bench/startup/screen_probe.cpp), so that nothing of the stand-in's work
// runs on the app's GUI thread. Draws on a display (bench_window.h starts
// Xvfb when there is none); the driver's and Qt's shader caches are made
// once by an unmeasured run, as a machine's first start does.
//
// 1. Openings. Each run is a fresh start of the app on a fresh machine (its
//    local store empty): every screen is opened once ("cold": the first time
//    in the process) and then once more ("warm"), each right after a bare
//    page pushed the same way (the router's page of a screen to come:
//    nothing to read or draw) and in an order that turns from run to run. A
//    small item of the probe's own turns in a corner meanwhile, so that a gap
//    between two frames is how long the GUI thread held everything back.
//    Reported per screen: the worst gap in the seconds after the tap (min /
//    median over the runs), the same of the bare page opened just before,
//    their ratio sample by sample, and the gaps over 33 ms; then the most of
//    the GUI thread's own time (its CPU clock) spent between two frames, the
//    app's own share of a long frame on a machine that others load too, and
//    the same of the render thread (what drawing the frame took).
// 2. At rest. After each warm opening the turning item goes, and the frames
//    the window draws over the next seconds with nothing changing are
//    counted (none is the goal); the same after the bare page.
// 3. Memory over rounds (KESTRIN_BENCH_ROUNDS, default 12): one more start,
//    twenty screens opened and closed each round, the resident set and the
//    heap after each round at rest on the dashboard.
//
//   env: KESTRIN_BENCH_RUNS (default 3), KESTRIN_BENCH_SCREENS (a comma list
//        of the names below), KESTRIN_BENCH_PARTS (a comma list of
//        openings, memory), KESTRIN_BENCH_OPEN_MS (the window after a tap,
//        default 2500), KESTRIN_BENCH_RAIL=1 (the branches opened by a
//        pointer that rests on the rail and clicks, in every other run),
//        KESTRIN_BENCH_STEPS (steps of the probe's own to run once instead,
//        "{thread}" standing for the long conversation: their lines printed),
//        KESTRIN_BENCH_STEPS_WARM=1 (those steps run once before, unmeasured,
//        as the openings are: the machine's shader cache then holds what they
//        draw, as it does for a user after the first start),
//        KESTRIN_BENCH_WRAPPER (a tool the app runs under, "%n" in it its
//        data folder: a profiler, say)

#include "bench_support.h"
#include "bench_window.h"
#include "large_school.h"
#include "signed_in_session.h"

#include "standin_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace kestrin;

namespace {

constexpr double kBudgetMs = 33.0;
const QString kClass = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kFamily = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f1");
const QString kThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");

// A screen: how it is opened and left. A branch is gone to from home (and,
// with KESTRIN_BENCH_RAIL, by the pointer resting on its rail destination
// and clicking it), any other screen pushed over home and popped.
struct Screen {
    QString name;
    QString location;
    int rail = -1; // its rail destination, for a branch
};

const std::vector<Screen> kScreens{
    {"calendar", "/calendar", 2},
    {"daily log", "+/daily-log/" + kClass},
    {"child profile", "+/child/" + kAmahle},
    {"billing hub", "+/billing"},
    {"manage children", "+/admin/children"},
    {"audit log", "+/admin/audit"},
    {"conversation", "+/messages/thread/" + bench::kLargeThread},
    {"classes", "/classes", 1},
    {"class", "+/classes/" + kClass},
    {"notices", "/announcements", 4},
    {"conversations", "/messages", 5},
    {"gallery", "/gallery", 6},
    {"invoices", "+/billing/invoices"},
    {"my profile", "/profile", 8},
};

// The twenty screens of a memory round, each pushed and popped.
const QStringList kRound{
    "/classes/" + kClass, "/child/" + kAmahle, "/child/" + kAmahle + "/incidents", "/daily-log/" + kClass,
    "/weekly-content/" + kClass, "/messages/thread/" + kThread, "/photos/gallery", "/admin/incidents",
    "/families/" + kFamily, "/billing", "/billing/templates", "/billing/invoices", "/billing/overdue",
    "/billing/generate", "/add-child", "/admin/staff", "/admin/children", "/admin/invite-codes", "/admin/audit",
    "/admin/classes",
};

struct Step {
    QString action;
    double guiMs = 0;
    std::vector<double> frames;
    double at = 0; // on the system's monotonic clock (ms)
    // The GUI thread's own time spent since the action, at the action and at each frame.
    std::vector<double> work;
    // The render thread's likewise.
    std::vector<double> drawn;
};
struct Memory {
    double rssMb = 0, heapMb = 0, heldMb = 0;
    int items = 0;
};
struct Run {
    std::vector<Step> steps;
    std::vector<Memory> memory;
    QStringList busy; // what moved on the window in the rest steps that drew frames
};

class AppRunner {
public:
    AppRunner(QString bin, standin::StandinServer &server, QString work)
        : m_bin(std::move(bin)), m_server(server), m_work(std::move(work)) {}

    // One start of the app through `steps` (a fresh machine: an empty local
    // store, the headmaster's session); the probe's lines.
    Run run(const QStringList &steps, bool ticker, int ceilingMs) {
        static int count = 0;
        const QString data = m_work + QStringLiteral("/data-%1").arg(++count);
        QDir().mkpath(data);
        writeSession(data);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        env.remove("QT_QUICK_BACKEND");
        env.insert("LD_PRELOAD", m_bin + "/libkestrin_screen_probe.so");
        env.insert("KESTRIN_PROBE_STEPS", steps.join(u';'));
        env.insert("KESTRIN_PROBE_TICKER", ticker ? "1" : "0");
        env.insert("KESTRIN_BACKEND_URL", m_server.baseUrl().toString());
        env.insert("KESTRIN_PUBLISHABLE_KEY", m_server.publishableKey());
        // No secret service: the app keeps its session in its data folder.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        env.insert("KESTRIN_DATA_DIR", data);
        env.insert("XDG_CONFIG_HOME", data + "/xdg");
        env.insert("XDG_DATA_HOME", data + "/xdg");
        // The shader caches are the machine's, kept between starts.
        env.insert("XDG_CACHE_HOME", m_work + "/cache");
        QDir(m_work + "/cache/Kestrin").removeRecursively();
        process.setProcessEnvironment(env);
        process.setStandardErrorFile(data + "/app.log");
        QStringList wrapper = QProcess::splitCommand(qEnvironmentVariable("KESTRIN_BENCH_WRAPPER"));
        if (wrapper.isEmpty()) {
            process.start(m_bin + "/Kestrin_Staff", {});
        } else {
            for (QString &part : wrapper)
                part.replace(QLatin1String("%n"), data);
            wrapper << m_bin + "/Kestrin_Staff";
            process.start(wrapper.takeFirst(), wrapper);
        }
        if (!process.waitForStarted(30000))
            qFatal("the app did not start");

        Run run;
        QByteArray pending;
        double at = 0;
        QEventLoop loop;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
            pending += process.readAllStandardOutput();
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QList<QByteArray> parts = pending.left(nl).trimmed().split(' ');
                pending.remove(0, nl + 1);
                if (parts.value(0) == "AT")
                    at = parts.value(1).toDouble();
                if (parts.value(0) == "STEP" && parts.size() >= 3) {
                    Step step{QString::fromUtf8(parts[1]), parts[2].toDouble(), {}, at};
                    for (qsizetype i = 3; i < parts.size(); ++i)
                        step.frames.push_back(parts[i].toDouble());
                    run.steps.push_back(std::move(step));
                } else if (parts.value(0) == "WORK" && !run.steps.empty()) {
                    for (qsizetype i = 1; i < parts.size(); ++i)
                        run.steps.back().work.push_back(parts[i].toDouble());
                } else if (parts.value(0) == "DRAW" && !run.steps.empty()) {
                    for (qsizetype i = 1; i < parts.size(); ++i)
                        run.steps.back().drawn.push_back(parts[i].toDouble());
                } else if (parts.value(0) == "BUSY") {
                    run.busy << QString::fromUtf8(parts.mid(1).join(' '));
                } else if (parts.value(0) == "MEM" && parts.size() >= 5) {
                    run.memory.push_back({parts[1].toDouble() / 1024.0, parts[2].toDouble() / 1024.0,
                                          parts[3].toDouble() / 1024.0, parts[4].toInt()});
                }
            }
        });
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(ceilingMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        if (run.steps.size() != size_t(steps.size())) {
            std::fprintf(stderr, "FAIL: the app went through %zu of %lld steps; its log:\n", run.steps.size(),
                         qsizetype(steps.size()));
            QFile log(data + "/app.log");
            if (log.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "%s\n", log.readAll().right(3000).constData());
            std::exit(1);
        }
        QDir(data).removeRecursively();
        return run;
    }

private:
    void writeSession(const QString &data) { bench::writeHeadmasterSession(m_server, data); }

    QString m_bin;
    standin::StandinServer &m_server;
    QString m_work;
};

// The worst gap between frames of a step's window (its first frame counted
// from the tap), the gaps over the budget, and the most of the GUI thread's
// own time spent between two frames (what the app held the frame up with,
// the machine's load left out).
struct Gaps {
    double worst = 0;
    int over = 0;
    double work = 0;
    double drawn = 0; // the same of the render thread
};
Gaps gapsOf(const Step &step) {
    const bench::FrameSpan span = bench::frameSpan(step.frames, 0, 1e12, kBudgetMs);
    Gaps g;
    g.worst = std::max(span.worst, span.first);
    g.over = span.over + (span.first > kBudgetMs ? 1 : 0);
    for (size_t i = 1; i < step.work.size(); ++i)
        g.work = std::max(g.work, step.work[i] - step.work[i - 1]);
    for (size_t i = 1; i < step.drawn.size(); ++i)
        g.drawn = std::max(g.drawn, step.drawn[i] - step.drawn[i - 1]);
    return g;
}

struct Series {
    std::vector<double> coldWorst, warmWorst, bareWorst, coldRatio, warmRatio, coldOver, warmOver, bareOver;
    std::vector<double> coldWork, warmWork, bareWork;
    std::vector<double> coldDrawn, warmDrawn, bareDrawn;
    std::vector<double> restFrames, bareRestFrames;
};

int envInt(const char *name, int fallback) {
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

QString fmt(const std::vector<double> &v, const char *format = "%6.1f / %6.1f") {
    if (v.empty())
        return QStringLiteral("-");
    const auto s = bench::stats(v);
    return QString::asprintf(format, s.min, s.median);
}

} // namespace

int main(int argc, char **argv) {
    bench::Display display;
    if (!display.ensure())
        return 1;
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    for (const char *file : {"Kestrin_Staff", "libkestrin_screen_probe.so"})
        if (!QFile::exists(bin + "/" + file))
            qFatal("missing %s/%s (build the benchmark's programs)", qPrintable(bin), file);

    standin::StandinServer server;
    server.seedDemo();
    bench::seedLargeSchool(server);
    // A hosted database reads 5,000 lines within its budget; the stand-in's
    // own budget is not what is measured here.
    standin::rest::RequestBudget budget = server.requestBudget();
    budget.statementTimeoutMs = 0;
    server.setRequestBudget(budget);
    if (!server.start(0))
        qFatal("the stand-in did not start");
    QTemporaryDir work;
    if (!work.isValid())
        qFatal("no temporary folder");
    AppRunner runner(bin, server, work.path());

    const QStringList parts = qEnvironmentVariable("KESTRIN_BENCH_PARTS", QStringLiteral("openings,memory"))
                                  .split(u',', Qt::SkipEmptyParts);
    const int runs = envInt("KESTRIN_BENCH_RUNS", 3);
    const int openMs = envInt("KESTRIN_BENCH_OPEN_MS", 2500);
    const bool rail = qEnvironmentVariableIntValue("KESTRIN_BENCH_RAIL") == 1;
    std::vector<Screen> screens = kScreens;
    const QStringList only = qEnvironmentVariable("KESTRIN_BENCH_SCREENS").split(u',', Qt::SkipEmptyParts);
    if (!only.isEmpty())
        std::erase_if(screens, [&](const Screen &s) { return !only.contains(s.name); });

    std::printf("large school: %d more children in a class, 5,000 invoice lines, a conversation of %d messages\n",
                bench::kLargeChildren, bench::kLargeMessages);
    std::fflush(stdout);

    if (qEnvironmentVariableIsSet("KESTRIN_BENCH_STEPS")) {
        QString steps = qEnvironmentVariable("KESTRIN_BENCH_STEPS");
        steps.replace(QLatin1String("{thread}"), bench::kLargeThread);
        if (qEnvironmentVariableIntValue("KESTRIN_BENCH_STEPS_WARM") == 1)
            runner.run(steps.split(u';', Qt::SkipEmptyParts),
                       qEnvironmentVariableIntValue("KESTRIN_PROBE_TICKER") == 1, 1200000);
        const Run run = runner.run(steps.split(u';', Qt::SkipEmptyParts),
                                   qEnvironmentVariableIntValue("KESTRIN_PROBE_TICKER") == 1, 1200000);
        for (const Step &step : run.steps) {
            const Gaps g = gapsOf(step);
            std::printf("%-60s gui %6.1f ms, %4zu frames, worst gap %6.1f ms, over 33 ms %d, most work between "
                        "frames %6.1f ms (drawing %6.1f ms)\n",
                        qPrintable(step.action.left(60)), step.guiMs, step.frames.size(), g.worst, g.over, g.work,
                        g.drawn);
            // Each gap over the budget, on the monotonic clock, with the GUI thread's time in it.
            double previous = 0;
            for (size_t i = 0; i < step.frames.size(); ++i) {
                const double f = step.frames[i];
                const double work = i + 1 < step.work.size() ? step.work[i + 1] - step.work[i] : -1;
                const double drawn = i + 1 < step.drawn.size() ? step.drawn[i + 1] - step.drawn[i] : -1;
                if (f - previous > kBudgetMs)
                    std::printf("  gap %.3f %.3f (%.1f ms) work %.1f ms, drawing %.1f ms\n", step.at + previous,
                                step.at + f, f - previous, work, drawn);
                previous = f;
            }
        }
        for (const QString &b : run.busy)
            std::printf("busy at rest: %s\n", qPrintable(b));
        for (const Memory &m : run.memory)
            std::printf("memory: rss %.1f MB, heap %.1f MB, held %.1f MB, %d items\n", m.rssMb, m.heapMb, m.heldMb,
                        m.items);
        return 0;
    }

    if (parts.contains(QStringLiteral("openings"))) {
        // The steps of a run: each screen after a bare page, cold then warm,
        // and at rest after the warm opening (and after its bare page).
        const auto stepsOf = [&](int run, std::vector<std::pair<int, QString>> &marks) {
            QStringList steps;
            const auto add = [&](const QString &step, int index = -1, const QString &what = {}) {
                if (index >= 0)
                    marks.emplace_back(int(steps.size()), QString::number(index) + u':' + what);
                steps << step;
            };
            for (const char *pass : {"cold", "warm"}) {
                const bool warm = QLatin1String(pass) == QLatin1String("warm");
                for (size_t k = 0; k < screens.size(); ++k) {
                    const size_t index = (k + size_t(run)) % screens.size();
                    const Screen &s = screens[index];
                    add(QStringLiteral("=bare|%1").arg(openMs), int(index), warm ? "bare warm" : "bare cold");
                    if (warm)
                        add(QStringLiteral(".|1500"), int(index), "bare rest");
                    add(QStringLiteral("<|800"));
                    const bool byRail = rail && s.rail >= 0 && run % 2 == 1;
                    if (byRail) {
                        add(QStringLiteral("~railDestination%1|400").arg(s.rail));
                        add(QStringLiteral("!railDestination%1|%2").arg(s.rail).arg(openMs), int(index), pass);
                    } else {
                        add(QStringLiteral("%1|%2").arg(s.location).arg(openMs), int(index), pass);
                    }
                    if (warm)
                        add(QStringLiteral(".|1500"), int(index), "rest");
                    add(s.location.startsWith(u'+') ? QStringLiteral("<|800") : QStringLiteral("/home|800"));
                }
            }
            return steps;
        };
        std::vector<Series> series(screens.size());
        // The shaders and the QML caches made once, unmeasured.
        {
            std::vector<std::pair<int, QString>> marks;
            runner.run(stepsOf(0, marks), true, 1200000);
        }
        for (int r = 0; r < runs; ++r) {
            std::vector<std::pair<int, QString>> marks;
            const QStringList steps = stepsOf(r, marks);
            const Run run = runner.run(steps, true, 1200000);
            std::map<int, Gaps> bareCold, bareWarm;
            for (const auto &[at, mark] : marks) {
                const int index = mark.section(u':', 0, 0).toInt();
                const QString what = mark.section(u':', 1);
                Series &s = series[size_t(index)];
                const Step &step = run.steps[size_t(at)];
                const Gaps g = gapsOf(step);
                if (what == QLatin1String("bare cold")) {
                    bareCold[index] = g;
                    s.bareWorst.push_back(g.worst);
                    s.bareOver.push_back(g.over);
                    s.bareWork.push_back(g.work);
                    s.bareDrawn.push_back(g.drawn);
                } else if (what == QLatin1String("bare warm")) {
                    bareWarm[index] = g;
                    s.bareWorst.push_back(g.worst);
                    s.bareOver.push_back(g.over);
                    s.bareWork.push_back(g.work);
                    s.bareDrawn.push_back(g.drawn);
                } else if (what == QLatin1String("cold")) {
                    s.coldWorst.push_back(g.worst);
                    s.coldOver.push_back(g.over);
                    s.coldWork.push_back(g.work);
                    s.coldDrawn.push_back(g.drawn);
                    s.coldRatio.push_back(g.worst / std::max(1.0, bareCold[index].worst));
                } else if (what == QLatin1String("warm")) {
                    s.warmWorst.push_back(g.worst);
                    s.warmOver.push_back(g.over);
                    s.warmWork.push_back(g.work);
                    s.warmDrawn.push_back(g.drawn);
                    s.warmRatio.push_back(g.worst / std::max(1.0, bareWarm[index].worst));
                } else if (what == QLatin1String("rest")) {
                    s.restFrames.push_back(double(step.frames.size()));
                } else if (what == QLatin1String("bare rest")) {
                    s.bareRestFrames.push_back(double(step.frames.size()));
                }
            }
            std::printf("run %d of %d done\n", r + 1, runs);
            std::fflush(stdout);
        }
        std::printf("\nopenings, %d runs (min / median); worst gap between frames in the %d ms after the tap, a "
                    "turning item keeping the window drawing\n",
                    runs, openMs);
        std::printf("  %-16s %17s %17s %17s %13s %13s %9s %9s %9s\n", "screen", "cold ms", "warm ms",
                    "bare page ms", "cold / bare", "warm / bare", "over 33", "at rest", "bare rest");
        for (size_t i = 0; i < screens.size(); ++i) {
            const Series &s = series[i];
            std::vector<double> over = s.coldOver;
            over.insert(over.end(), s.warmOver.begin(), s.warmOver.end());
            std::printf("  %-16s %17s %17s %17s %13s %13s %9s %9s %9s\n", qPrintable(screens[i].name),
                        qPrintable(fmt(s.coldWorst)), qPrintable(fmt(s.warmWorst)), qPrintable(fmt(s.bareWorst)),
                        qPrintable(fmt(s.coldRatio, "%4.2f / %4.2f")), qPrintable(fmt(s.warmRatio, "%4.2f / %4.2f")),
                        qPrintable(fmt(over, "%.0f / %.0f")), qPrintable(fmt(s.restFrames, "%.0f / %.0f")),
                        qPrintable(fmt(s.bareRestFrames, "%.0f / %.0f")));
        }
        std::printf("  (at rest: the frames drawn over 1.5 s after the warm opening, with nothing changing)\n");
        // A thread's own most between two frames, cold, warm and on the bare page.
        using Figures = std::vector<double> Series::*;
        const auto ownTime = [&](const char *title, Figures cold, Figures warm, Figures bare) {
            std::printf("\n%s\n", title);
            std::printf("  %-16s %17s %17s %17s\n", "screen", "cold", "warm", "bare page");
            for (size_t i = 0; i < screens.size(); ++i) {
                const Series &s = series[i];
                std::printf("  %-16s %17s %17s %17s\n", qPrintable(screens[i].name), qPrintable(fmt(s.*cold)),
                            qPrintable(fmt(s.*warm)), qPrintable(fmt(s.*bare)));
            }
        };
        ownTime("the most of the GUI thread's own time between two frames (ms, min / median): what the app held a "
                "frame up with, the machine's load left out",
                &Series::coldWork, &Series::warmWork, &Series::bareWork);
        ownTime("the most of the render thread's own time between two frames (ms, min / median): what drawing "
                "held a frame up with",
                &Series::coldDrawn, &Series::warmDrawn, &Series::bareDrawn);
        std::fflush(stdout);
    }

    if (parts.contains(QStringLiteral("memory"))) {
        const int rounds = envInt("KESTRIN_BENCH_ROUNDS", 12);
        // KESTRIN_BENCH_ROUND: the round's screens instead (a comma list of
        // locations), to find which of them keeps what it read.
        QStringList round = kRound;
        if (qEnvironmentVariableIsSet("KESTRIN_BENCH_ROUND"))
            round = qEnvironmentVariable("KESTRIN_BENCH_ROUND")
                        .replace(QLatin1String("{class}"), kClass)
                        .replace(QLatin1String("{child}"), kAmahle)
                        .replace(QLatin1String("{thread}"), kThread)
                        .replace(QLatin1String("{family}"), kFamily)
                        .split(u',', Qt::SkipEmptyParts);
        QStringList steps{QStringLiteral("@|500")};
        for (int r = 0; r < rounds; ++r) {
            for (const QString &location : round) {
                steps << QStringLiteral("+%1|600").arg(location) << QStringLiteral("<|300")
                      << QStringLiteral("/home|200");
            }
            steps << QStringLiteral(".|2000") << QStringLiteral("@|300");
        }
        const Run run = runner.run(steps, false, 60000 + rounds * 120000);
        std::printf("\nmemory over %d rounds of %lld screens, at rest on the dashboard after each\n", rounds,
                    qsizetype(round.size()));
        std::printf("  %-10s %10s %10s %10s %10s %8s\n", "round", "rss MB", "growth", "heap MB", "held MB", "items");
        for (size_t i = 0; i < run.memory.size(); ++i) {
            const Memory &m = run.memory[i];
            const double growth = i == 0 ? 0 : m.rssMb - run.memory[i - 1].rssMb;
            std::printf("  %-10s %10.1f %+10.1f %10.1f %10.1f %8d\n",
                        i == 0 ? "start" : qPrintable(QString::number(i)), m.rssMb, growth, m.heapMb, m.heldMb,
                        m.items);
        }
        if (run.memory.size() > 4) {
            // The growth per round over the later half of the rounds.
            const size_t half = run.memory.size() / 2;
            const double late = (run.memory.back().rssMb - run.memory[half].rssMb) / double(run.memory.size() - 1 - half);
            const double lateHeap =
                (run.memory.back().heapMb - run.memory[half].heapMb) / double(run.memory.size() - 1 - half);
            std::printf("  growth a round over rounds %zu-%zu: rss %+.2f MB, heap in use %+.2f MB\n", half,
                        run.memory.size() - 1, late, lateHeap);
        }
    }
    return 0;
}
