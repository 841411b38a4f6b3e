// Layers point one way: features use core and data, never the other way.
// Nothing under app/core or app/data includes a feature's header, and no QML
// file of core imports a feature's module; what core needs of a feature
// reaches it through a registration (app/app_composition.cpp).
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class TestLayers : public QObject {
    Q_OBJECT

private:
    // Every line of the files under `folder` (of the source tree) with one of
    // `suffixes` that matches `pattern`, as "file:line: text".
    static QStringList offendingLines(const QString &folder, const QStringList &suffixes,
                                      const QRegularExpression &pattern, int *files) {
        QStringList out;
        const QString root = QStringLiteral(KESTRIN_SOURCE_DIR "/");
        QDirIterator it(root + folder, suffixes, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++*files;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
                out << path + ": cannot be read";
                continue;
            }
            int number = 0;
            while (!f.atEnd()) {
                const QString line = QString::fromUtf8(f.readLine()).trimmed();
                ++number;
                if (pattern.match(line).hasMatch())
                    out << QStringLiteral("%1:%2: %3").arg(path.mid(root.size())).arg(number).arg(line);
            }
        }
        return out;
    }

private slots:
    void noFeatureIncludes_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("core") << "app/core";
        QTest::newRow("data") << "app/data";
    }
    void noFeatureIncludes() {
        QFETCH(QString, folder);
        static const QRegularExpression include(QStringLiteral("^#\\s*include\\s*[\"<](\\.\\./)*(app/)?features/"));
        int files = 0;
        const QStringList lines = offendingLines(folder, {"*.h", "*.cpp"}, include, &files);
        QVERIFY2(files > 5, "no sources found");
        QVERIFY2(lines.isEmpty(), qPrintable("includes of a feature:\n" + lines.join('\n')));
    }

    void coreQmlImportsNoFeature() {
        static const QRegularExpression import(QStringLiteral("^import\\s+Kestrin\\.Features\\b"));
        int files = 0;
        const QStringList lines = offendingLines(QStringLiteral("app/core"), {"*.qml"}, import, &files);
        QVERIFY2(files > 3, "no QML files found");
        QVERIFY2(lines.isEmpty(), qPrintable("imports of a feature:\n" + lines.join('\n')));
    }

    // The check itself catches an include.
    void patternCatchesIncludes() {
        static const QRegularExpression include(QStringLiteral("^#\\s*include\\s*[\"<](\\.\\./)*(app/)?features/"));
        QVERIFY(include.match(QStringLiteral("#include \"features/auth/auth_providers.h\"")).hasMatch());
        QVERIFY(include.match(QStringLiteral("#include \"../../features/shell/main_shell.h\"")).hasMatch());
        QVERIFY(include.match(QStringLiteral("#  include <features/x.h>")).hasMatch());
        QVERIFY(!include.match(QStringLiteral("#include \"core/router/route.h\"")).hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
