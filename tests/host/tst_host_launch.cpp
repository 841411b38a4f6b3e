// Launches of the real Kestrin_Staff program, with stub App libraries.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

#include "test_waits.h"

#include <csignal>

class TestHostLaunch : public QObject {
    Q_OBJECT

    // A copy of the program in a folder of its own, with `library` beside it.
    static QString stage(QTemporaryDir &dir, const QString &library) {
        const QString bin = QStringLiteral(KESTRIN_BINARY_DIR "/bin/Kestrin_Staff");
        const QString copy = dir.filePath("Kestrin_Staff");
        if (!QFile::copy(bin, copy))
            return {};
        QFile::setPermissions(copy, QFile::permissions(bin));
        if (!library.isEmpty() && !QFile::copy(library, dir.filePath("libApp.so")))
            return {};
        return copy;
    }

    static void prepare(QProcess &process, const QTemporaryDir &data) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_LIBRARY_PATH", KESTRIN_BINARY_DIR "/bin");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KESTRIN_DATA_DIR", data.path());
        env.insert("KESTRIN_UPDATE_SERVER", "https://127.0.0.1:9");
        process.setProcessEnvironment(env);
    }

    // Whether the running process has a handler of its own for `signal`
    // (the signals it catches, from the kernel's status of the process).
    static bool catches(const QProcess &process, int signal) {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
        }
        return false;
    }

    // Runs the program with the stub App of `mode`, which reports on standard
    // output, shows the window and closes it: what it reported, or an empty
    // text when it did not end with exit code 0.
    static QByteArray reportOfStubClosedByItself(const char *mode) {
        QTemporaryDir dir, data;
        const QString program = stage(dir, QStringLiteral(KESTRIN_BINARY_DIR "/stubs/%1/libApp.so").arg(mode));
        if (program.isEmpty())
            return {};
        QProcess process;
        prepare(process, data);
        process.start(program);
        if (!process.waitForFinished(kestrin::test::kPatienceMs) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return {};
        return process.readAllStandardOutput().trimmed();
    }

private slots:
    void failingEntryExitsOne() {
        QTemporaryDir dir, data;
        const QString program = stage(dir, KESTRIN_BINARY_DIR "/stubs/fail/libApp.so");
        QVERIFY(!program.isEmpty());
        QProcess process;
        prepare(process, data);
        process.start(program);
        QVERIFY(process.waitForFinished(kestrin::test::kPatienceMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(process.readAllStandardError().contains("the app failed to start"));
    }

    void missingLibraryNamesTheLoaderError() {
        QTemporaryDir dir, data;
        const QString program = stage(dir, QString());
        QVERIFY(!program.isEmpty());
        QProcess process;
        prepare(process, data);
        process.start(program);
        QVERIFY(process.waitForFinished(kestrin::test::kPatienceMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY(process.exitCode() != 0);
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(err.contains("cannot start the app") && err.contains("libApp.so"), err.constData());
    }

    // At the entry every layer is there and the window is still hidden; the
    // stub then shows the window and closes it: exit code 0.
    void entryAfterRegistrationsAndCloseExitsZero() {
        QCOMPARE(reportOfStubClosedByItself("probe"), QByteArray("entry: services=18 windowManager=1 visible=0"));
    }

    // An app with a preparation has it called once, with the engine its
    // entry gets, before the host makes any window; an app without one (the
    // probe above) starts all the same.
    void preparationBeforeAnyWindow() {
        QCOMPARE(reportOfStubClosedByItself("prepare"), QByteArray("prepare: times=1 windows=0 sameEngine=1"));
    }

    // On X11 with OpenGL (software here), where the host loads the driver on
    // a thread of its own while the app prepares its first frame, the real
    // app draws its sign-in page: the frame probe reports the first frame
    // that shows it, and then ends the program.
    void realAppDrawsItsSignInOnX11() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("needs Xvfb");
        QProcess xvfb;
        xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
        QVERIFY(xvfb.waitForStarted());
        // It writes the number of the display it took once it takes clients.
        KESTRIN_TRY_VERIFY(xvfb.canReadLine());
        const QString display = QStringLiteral(":") + QString::fromLatin1(xvfb.readLine().trimmed());

        QTemporaryDir data;
        QProcess process;
        prepare(process, data);
        QProcessEnvironment env = process.processEnvironment();
        env.remove("QT_QUICK_BACKEND");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        env.insert("LD_PRELOAD", KESTRIN_BINARY_DIR "/bin/libkestrin_frame_probe.so");
        env.insert("KESTRIN_PROBE_UNTIL", "loginScreen");
        env.insert("KESTRIN_BACKEND_URL", "http://127.0.0.1:9");
        env.insert("KESTRIN_PUBLISHABLE_KEY", "sb_publishable_launch_test");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(name, data.filePath("xdg"));
        process.setProcessEnvironment(env);
        process.start(KESTRIN_BINARY_DIR "/bin/Kestrin_Staff");
        const bool finished = process.waitForFinished(kestrin::test::kPatienceMs);
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        if (!finished)
            process.kill();
        xvfb.terminate();
        xvfb.waitForFinished();
        QVERIFY2(finished, err.constData());
        QVERIFY2(out.contains("FRAME "), err.constData());
    }

    // A termination request that comes while the app is still loading ends
    // the program as a close does, with 0, not killed half-way.
    void terminationDuringStartExitsZero() {
        QTemporaryDir dir, data;
        const QString program = stage(dir, KESTRIN_BINARY_DIR "/stubs/term/libApp.so");
        QVERIFY(!program.isEmpty());
        QProcess process;
        prepare(process, data);
        process.start(program);
        QVERIFY(process.waitForFinished(kestrin::test::kPatienceMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    }

    // The real app: starts, shows its window, and a close request ends it with 0.
    void realAppClosesWithZero() {
        QTemporaryDir data;
        QProcess process;
        prepare(process, data);
        process.start(KESTRIN_BINARY_DIR "/bin/Kestrin_Staff");
        QVERIFY(process.waitForStarted());
        KESTRIN_TRY_VERIFY(catches(process, SIGTERM));
        QVERIFY(!process.waitForFinished(2500)); // still running, window shown
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(kestrin::test::kPatienceMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    }
};

QTEST_MAIN(TestHostLaunch)
#include "tst_host_launch.moc"
