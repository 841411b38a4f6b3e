// Idle memory of the app on the headmaster's dashboard, against the same
// page drawn by the same stack without the app (kestrin_static_dashboard: the
// Material style, the app's fonts, the host's texture atlas size, about as
// many texts, fixed values) and against a bare Qt Quick Controls window
// (kestrin_bare_window). Each is a process of its own, started with the frame
// probe preloaded: it reports the resident set a while after the first frame
// that shows the page (and how many texts the window shows then). The app
// is signed in against a stand-in in this process with the demo school, its
// session in its data folder. The three alternate sample by sample (the
// order turns each time); the ratios are of the samples taken side by side.
// Draws on a display (bench_window.h starts Xvfb when there is none).
//   env: KESTRIN_BENCH_SAMPLES (default 5), KESTRIN_BENCH_SETTLE_MS (default 5000),
//        KESTRIN_BENCH_WRAPPER (a tool each program runs under)

#include "bench_support.h"
#include "bench_window.h"
#include "signed_in_session.h"

#include "standin_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <vector>

using namespace kestrin;

namespace {

struct Sample {
    double mb = 0;
    int texts = 0;
};

struct Program {
    const char *name;
    QString path;
    QString until;         // what the probe waits to see
    QString dataDir;       // the app's own folder, or none
};

class Runner {
public:
    Runner(QString binDir, QString backend, QString key, QString xdg, int settleMs)
        : m_bin(std::move(binDir)), m_backend(std::move(backend)), m_key(std::move(key)), m_xdg(std::move(xdg)),
          m_settleMs(settleMs) {}

    Sample run(const Program &program) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        env.remove("QT_QUICK_BACKEND");
        env.insert("LD_PRELOAD", m_bin + "/libkestrin_frame_probe.so");
        env.insert("KESTRIN_PROBE_UNTIL", program.until);
        env.insert("KESTRIN_PROBE_SETTLE_MS", QString::number(m_settleMs));
        env.insert("KESTRIN_BACKEND_URL", m_backend);
        env.insert("KESTRIN_PUBLISHABLE_KEY", m_key);
        // No secret service: the app keeps its session in its data folder.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        env.insert("XDG_CONFIG_HOME", m_xdg);
        env.insert("XDG_DATA_HOME", m_xdg);
        env.insert("XDG_CACHE_HOME", m_xdg);
        env.remove("KESTRIN_DATA_DIR");
        if (!program.dataDir.isEmpty())
            env.insert("KESTRIN_DATA_DIR", program.dataDir);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardErrorFile(QProcess::nullDevice());
        // KESTRIN_BENCH_WRAPPER runs each program under a tool (heaptrack, say),
        // with "%n" in it replaced by the program's name.
        QStringList wrapper = QProcess::splitCommand(qEnvironmentVariable("KESTRIN_BENCH_WRAPPER"));
        if (wrapper.isEmpty()) {
            process.start(program.path, {});
        } else {
            const QString name = QFileInfo(program.path).fileName();
            for (QString &part : wrapper)
                part.replace(QLatin1String("%n"), name);
            wrapper << program.path;
            process.start(wrapper.takeFirst(), wrapper);
        }
        if (!process.waitForStarted(30000))
            qFatal("%s did not start", program.name);

        Sample sample;
        bool done = false;
        QByteArray pending;
        QEventLoop loop;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
            pending += process.readAllStandardOutput();
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(nl).trimmed();
                pending.remove(0, nl + 1);
                if (line.startsWith("TEXTS "))
                    sample.texts = line.mid(6).toInt();
                if (line.startsWith("RSS ")) {
                    sample.mb = line.mid(4).toDouble() / 1024.0;
                    done = true;
                    loop.quit();
                }
            }
        });
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(90000, &loop, &QEventLoop::quit);
        loop.exec();
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
        if (!done)
            qFatal("%s did not reach %s", program.name, qPrintable(program.until));
        return sample;
    }

private:
    QString m_bin, m_backend, m_key, m_xdg;
    int m_settleMs;
};

int envInt(const char *name, int fallback) {
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

void printStats(const char *label, const std::vector<double> &values, const char *unit) {
    const auto s = bench::stats(values);
    std::printf("%-22s min %7.1f  med %7.1f %s\n", label, s.min, s.median, unit);
}

} // namespace

int main(int argc, char **argv) {
    bench::Display display;
    if (!display.ensure())
        return 1;
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    for (const char *file : {"Kestrin_Staff", "kestrin_static_dashboard", "kestrin_bare_window",
                             "libkestrin_frame_probe.so"})
        if (!QFile::exists(bin + "/" + file))
            qFatal("missing %s/%s (build the benchmark's programs)", qPrintable(bin), file);

    standin::StandinServer server;
    server.seedDemo();
    if (!server.start(0))
        qFatal("the stand-in did not start");

    QTemporaryDir work;
    if (!work.isValid())
        qFatal("no temporary folder");
    const QString signedIn = work.filePath("signed-in");
    QDir().mkpath(signedIn);
    bench::writeHeadmasterSession(server, signedIn); // where the app keeps it without a secret service

    const int samples = std::max(3, envInt("KESTRIN_BENCH_SAMPLES", 5));
    const int settleMs = envInt("KESTRIN_BENCH_SETTLE_MS", 5000);
    Runner runner(bin, server.baseUrl().toString(), server.publishableKey(), work.filePath("xdg"), settleMs);
    const Program programs[3] = {
        {"app", bin + "/Kestrin_Staff", QStringLiteral("dashboardScreen"), signedIn},
        {"static copy", bin + "/kestrin_static_dashboard", QStringLiteral("dashboardScreen"), {}},
        {"bare window", bin + "/kestrin_bare_window", QStringLiteral("first"), {}},
    };

    // Warm the file cache and the QML caches once; not counted.
    for (const Program &p : programs)
        runner.run(p);

    std::vector<double> mb[3];
    std::vector<double> appStatic, staticBare, appBare;
    int texts[3] = {0, 0, 0};
    for (int s = 0; s < samples; ++s) {
        Sample taken[3];
        for (int turn = 0; turn < 3; ++turn) {
            const int which = (s + turn) % 3;
            taken[which] = runner.run(programs[which]);
        }
        for (int i = 0; i < 3; ++i) {
            mb[i].push_back(taken[i].mb);
            texts[i] = taken[i].texts;
        }
        appStatic.push_back(taken[0].mb / taken[1].mb);
        staticBare.push_back(taken[1].mb / taken[2].mb);
        appBare.push_back(taken[0].mb / taken[2].mb);
        std::printf("sample %d: app %.1f MB, static copy %.1f MB, bare window %.1f MB\n", s + 1, taken[0].mb,
                    taken[1].mb, taken[2].mb);
        std::fflush(stdout);
    }

    std::printf("idle resident set %d ms after the first frame, %d samples:\n", settleMs, samples);
    for (int i = 0; i < 3; ++i) {
        const std::string label = std::string(programs[i].name) + " (" + std::to_string(texts[i]) + " texts)";
        printStats(label.c_str(), mb[i], "MB");
    }
    const auto as = bench::stats(appStatic);
    const auto sb = bench::stats(staticBare);
    const auto ab = bench::stats(appBare);
    std::printf("ratio app/static  min %.3f med %.3f (goal <= 1.05: %s)\n", as.min, as.median,
                as.median <= 1.05 ? "met" : "not met");
    std::printf("ratio static/bare min %.3f med %.3f\n", sb.min, sb.median);
    std::printf("ratio app/bare    min %.3f med %.3f\n", ab.min, ab.median);
    return 0;
}
