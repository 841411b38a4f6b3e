#include "core/backend/secret_store.h"
#include "task_wait.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace kestrin;
using testing::await;

namespace {
// A platform store that is not there, as on a headless machine.
class MissingStore : public SecretStore {
public:
    int calls = 0;
    QCoro::Task<std::optional<QString>> read(QString) override {
        ++calls;
        throw SecretStoreUnavailable("no secret service");
        co_return std::nullopt;
    }
    QCoro::Task<bool> write(QString, QString) override {
        ++calls;
        throw SecretStoreUnavailable("no secret service");
        co_return false;
    }
    QCoro::Task<bool> remove(QString) override {
        ++calls;
        throw SecretStoreUnavailable("no secret service");
        co_return false;
    }
};

// A platform store that knows it cannot work here (no message bus), and
// counts the times it is asked all the same.
class KnownMissingStore : public MissingStore {
public:
    std::optional<QString> knownUnavailable() const override { return QStringLiteral("no bus here"); }
};

int fileMode(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}
} // namespace

class TestSecretStore : public QObject {
    Q_OBJECT

private slots:
    void fileStoreKeepsValuesOwnerOnly() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/nested/secrets.json";
        FileSecretStore store(path);
        QCOMPARE(await(store.read("sb-127-auth-token")), std::nullopt);
        QVERIFY(await(store.write("sb-127-auth-token", R"({"access_token":"a"})")));
        QVERIFY(await(store.write("supabase.auth.token-code-verifier", "v/passwordRecovery")));
        QCOMPARE(fileMode(path), 0600);

        // A second store over the same file sees the values (a restart).
        FileSecretStore reopened(path);
        QCOMPARE(await(reopened.read("sb-127-auth-token")), std::optional<QString>(R"({"access_token":"a"})"));
        QVERIFY(await(reopened.remove("supabase.auth.token-code-verifier")));
        QCOMPARE(await(store.read("supabase.auth.token-code-verifier")), std::nullopt);
        QCOMPARE(fileMode(path), 0600);
    }

    void fileStoreTightensAnExistingLooseFile() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/secrets.json";
        QFile loose(path);
        QVERIFY(loose.open(QIODevice::WriteOnly));
        loose.write("{}");
        loose.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                        QFileDevice::ReadGroup);
        FileSecretStore store(path);
        QVERIFY(await(store.write("k", "secret")));
        QCOMPARE(fileMode(path), 0600);
    }

    // A loose file is tightened as soon as it is read, not only on the next write.
    void fileStoreTightensALooseFileWhenRead() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/secrets.json";
        QFile loose(path);
        QVERIFY(loose.open(QIODevice::WriteOnly));
        loose.write("{\"sb-x-auth-token\":\"stored session\"}");
        loose.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                        QFileDevice::ReadGroup);
        QCOMPARE(fileMode(path), 0644);
        FileSecretStore store(path);
        QVERIFY(await(store.read("sb-x-auth-token")).has_value());
        QCOMPARE(fileMode(path), 0600);
    }

    void fileStoreReadsACorruptFileAsEmpty() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/secrets.json";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{not json");
        file.close();
        FileSecretStore store(path);
        QCOMPARE(await(store.read("k")), std::nullopt);
        QVERIFY(await(store.write("k", "v")));
        QCOMPARE(await(store.read("k")), std::optional<QString>("v"));
    }

    void fallbackSwitchesOnceAndSaysSoOnce() {
        QTemporaryDir dir;
        auto missing = std::make_shared<MissingStore>();
        auto file = std::make_shared<FileSecretStore>(dir.path() + "/secrets.json");
        FallbackSecretStore store(missing, file);

        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[SecretStore\\] no system secret store available"));
        QCOMPARE(await(store.read("k")), std::nullopt);
        QVERIFY(store.usingFallback());
        QVERIFY(await(store.write("k", "token-value")));
        QCOMPARE(await(store.read("k")), std::optional<QString>("token-value"));
        QVERIFY(await(store.remove("k")));
        QCOMPARE(missing->calls, 1); // asked once, then left alone
        QCOMPARE(fileMode(file->filePath()), 0600);
        // The value never reached the log: only the one line above was written
        // (an unexpected message would fail the test under -maxwarnings).
    }

    // A store that says it cannot work is never asked: the file answers from
    // the first call on, for reads, writes and removals alike.
    void fallbackNeverAsksAStoreThatSaysItCannotWork() {
        QTemporaryDir dir;
        auto missing = std::make_shared<KnownMissingStore>();
        auto file = std::make_shared<FileSecretStore>(dir.path() + "/secrets.json");
        FallbackSecretStore store(missing, file);

        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^\\[SecretStore\\] no system secret store available \\(no bus here\\)"));
        QVERIFY(await(store.write("k", "token-value")));
        QVERIFY(store.usingFallback());
        QCOMPARE(await(store.read("k")), std::optional<QString>("token-value"));
        QVERIFY(await(store.remove("k")));
        QCOMPARE(await(store.read("k")), std::nullopt);
        QCOMPARE(missing->calls, 0);
    }

    // The store a desktop installation gets: the platform's secret store, or
    // (on a machine without one) the owner-only file. Either way a value
    // written can be read back and removed.
    void defaultStoreWorksOnThisMachine() {
        QTemporaryDir dir;
        auto store = makeDefaultSecretStore(dir.path());
        const QString key = "kestrin-test-" + QString::number(QCoreApplication::applicationPid());
        QVERIFY(await(store->write(key, "value")));
        QCOMPARE(await(store->read(key)), std::optional<QString>("value"));
        QVERIFY(await(store->remove(key)));
        QCOMPARE(await(store->read(key)), std::nullopt);
    }

    // No system secret store is asked for where the session surely has no
    // message bus; wherever one may exist it is asked.
    void sessionBusAbsence_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("runtimeDir");
        QTest::addColumn<bool>("hasDisplay");
        QTest::addColumn<bool>("absent");
        // Sockets that exist: /run/user/1000/bus and /tmp/dbus-abc.
        QTest::newRow("the per-user bus") << "unix:path=/run/user/1000/bus" << "/run/user/1000" << false << false;
        QTest::newRow("a socket that is not there") << "unix:path=/nonexistent/bus" << "" << true << true;
        QTest::newRow("escaped path that exists") << "unix:path=/tmp/dbus%2dabc,guid=1234" << "" << false << false;
        QTest::newRow("one of two exists") << "unix:path=/gone;unix:path=/tmp/dbus-abc" << "" << false << false;
        QTest::newRow("both gone") << "unix:path=/gone;unix:path=/gone/too,guid=9" << "" << false << true;
        QTest::newRow("abstract socket") << "unix:abstract=/tmp/dbus-x" << "" << false << false;
        QTest::newRow("tcp") << "tcp:host=localhost,port=1234" << "" << false << false;
        QTest::newRow("no address, per-user bus") << "" << "/run/user/1000" << false << false;
        QTest::newRow("no address, no bus, a display") << "" << "/run/user/2000" << true << false;
        QTest::newRow("no address, no bus, no display") << "" << "/run/user/2000" << false << true;
        QTest::newRow("nothing at all") << "" << "" << false << true;
    }
    void sessionBusAbsence() {
        QFETCH(QString, address);
        QFETCH(QString, runtimeDir);
        QFETCH(bool, hasDisplay);
        QFETCH(bool, absent);
        const auto exists = [](const QString &path) {
            return path == "/run/user/1000/bus" || path == "/tmp/dbus-abc";
        };
        QCOMPARE(sessionBusSurelyAbsent(address, runtimeDir, hasDisplay, exists), absent);
    }

    // Without a bus the default store goes to its file at once and says why.
    void noBusMeansTheFileAtOnce() {
        const QByteArray previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrin-test-bus");
        auto restore = qScopeGuard([previous] {
            if (previous.isNull())
                qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            else
                qputenv("DBUS_SESSION_BUS_ADDRESS", previous);
        });
        QTemporaryDir dir;
        auto store = makeDefaultSecretStore(dir.path());
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^\\[SecretStore\\] no system secret store available \\(the session has "
                                                "no message bus\\)"));
        QVERIFY(await(store->write("k", "v")));
        QVERIFY(QFile::exists(dir.path() + "/secrets.json"));
        QCOMPARE(await(store->read("k")), std::optional<QString>("v"));
        // The platform store said so itself: nothing was thrown to find out.
        KeychainSecretStore keychain(QStringLiteral("Kestrin Staff test"));
        QCOMPARE(keychain.knownUnavailable(), std::optional<QString>("the session has no message bus"));
    }

    void memoryStoreRoundTrip() {
        MemorySecretStore store;
        QVERIFY(await(store.write("a", "1")));
        QCOMPARE(store.value("a"), std::optional<QString>("1"));
        QVERIFY(await(store.remove("a")));
        QCOMPARE(await(store.read("a")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secret_store.moc"
