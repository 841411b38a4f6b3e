// Launches of the real Kestrin_Staff program, with stub App libraries.
#include <QProcess>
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
        QTemporaryDir dir, data;
        const QString program = stage(dir, KESTRIN_BINARY_DIR "/stubs/probe/libApp.so");
        QVERIFY(!program.isEmpty());
        QProcess process;
        prepare(process, data);
        process.start(program);
        QVERIFY(process.waitForFinished(kestrin::test::kPatienceMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardOutput().trimmed(), QByteArray("entry: services=18 windowManager=1 visible=0"));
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
