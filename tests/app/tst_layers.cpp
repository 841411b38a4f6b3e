// Layers point one way: features use data and core, data uses core, never
// the other way. Nothing under app/core or app/data includes a feature's
// header, nothing under app/core includes a header of app/data, and no QML
// file of core imports a feature's module; what core needs of a feature
// reaches it through a registration (app/app_composition.cpp), what it needs
// of the data layer as a parameter.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QFloat16>
#include <QTest>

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

    // An include of a header under one of `layers` (with or without "app/",
    // also reached through "../").
    static QRegularExpression includeOf(const QStringList &layers) {
        return QRegularExpression(QStringLiteral("^#\\s*include\\s*[\"<](\\.\\./)*(app/)?(%1)/").arg(layers.join('|')));
    }

private slots:
    void noIncludeFromAbove_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("above");
        QTest::newRow("core") << "app/core" << QStringList{"data", "features"};
        QTest::newRow("data") << "app/data" << QStringList{"features"};
    }
    void noIncludeFromAbove() {
        QFETCH(QString, folder);
        QFETCH(QStringList, above);
        int files = 0;
        const QStringList lines = offendingLines(folder, {"*.h", "*.cpp"}, includeOf(above), &files);
        QVERIFY2(files > 5, "no sources found");
        QVERIFY2(lines.isEmpty(), qPrintable("includes of a layer above " + folder + ":\n" + lines.join('\n')));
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
        const QRegularExpression include = includeOf({"data", "features"});
        QVERIFY(include.match(QStringLiteral("#include \"features/auth/auth_providers.h\"")).hasMatch());
        QVERIFY(include.match(QStringLiteral("#include \"../../features/shell/main_shell.h\"")).hasMatch());
        QVERIFY(include.match(QStringLiteral("#  include <features/x.h>")).hasMatch());
        QVERIFY(include.match(QStringLiteral("#include \"data/models/row_reader.h\"")).hasMatch());
        QVERIFY(include.match(QStringLiteral("#include \"app/data/models/app_user.h\"")).hasMatch());
        QVERIFY(include.match(QStringLiteral("#include \"../data/repositories/repository_support.h\"")).hasMatch());
        QVERIFY(!include.match(QStringLiteral("#include \"core/router/route.h\"")).hasMatch());
        QVERIFY(!include.match(QStringLiteral("#include \"database.h\"")).hasMatch());
        QVERIFY(!includeOf({"features"}).match(QStringLiteral("#include \"data/models/child.h\"")).hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
