/*
 * Checks the two ways a KestrinConfig is supplied: through a provider that throws until a
 * container overrides it, and through AppSettings::resolve, which layers an environment map over a
 * settings file over built-in values. The layered rows write their file into a fresh temporary
 * directory and pass the environment as a hash, so one row leaves nothing behind for the next.
 */
#include "config/kestrin_config.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrin;

class TestKestrinConfig : public QObject {
    Q_OBJECT

private slots:
    void readWithoutOverrideFailsWithItsMessage() {
        ProviderContainer c;
        try {
            c.read(kestrinConfigProvider);
            // Reached when read() returns normally; an exception of another type would pass the
            // catch below and fail the test too.
            QFAIL("expected an error");
        } catch (const UnimplementedError &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("kestrinConfigProvider not overridden — each app must provide a KestrinConfig at startup"));
        }
    }

    void overrideSuppliesTheRecord() {
        const KestrinConfig cfg{"https://x.example.org", "sb_publishable_abc"};
        ProviderContainer c({kestrinConfigProvider.overrideWithValue(cfg)});
        QCOMPARE(c.read(kestrinConfigProvider), cfg);
    }

    void settingsLayers_data() {
        QTest::addColumn<QString>("fileUrl");
        QTest::addColumn<QString>("envUrl");
        QTest::addColumn<QString>("expectedUrl");
        QTest::newRow("build default") << "" << "" << "http://127.0.0.1:54321";
        // The file value ends in a slash and the expected one does not: resolve() trims it.
        QTest::newRow("file") << "https://file.example.org/" << "" << "https://file.example.org";
        QTest::newRow("environment wins") << "https://file.example.org" << "https://env.example.org"
                                          << "https://env.example.org";
    }
    void settingsLayers() {
        QFETCH(QString, fileUrl);
        QFETCH(QString, envUrl);
        QFETCH(QString, expectedUrl);
        QTemporaryDir dir;
        const QString file = dir.filePath("kestrin_staff.conf");
        // An empty fileUrl leaves the path without a file. The block also ends the life of
        // QSettings, whose destructor writes the values to disk before resolve() reads them.
        if (!fileUrl.isEmpty()) {
            QSettings s(file, QSettings::IniFormat);
            s.setValue("backend/url", fileUrl);
            s.setValue("backend/publishable_key", "sb_publishable_from_file");
        }
        QHash<QString, QString> env;
        if (!envUrl.isEmpty())
            env.insert("KESTRIN_BACKEND_URL", envUrl);
        const AppSettings settings = AppSettings::resolve(file, env);
        QCOMPARE(settings.config.backendUrl, expectedUrl);
        QVERIFY(!settings.config.publishableKey.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKestrinConfig)
#include "tst_kestrin_config.moc"
