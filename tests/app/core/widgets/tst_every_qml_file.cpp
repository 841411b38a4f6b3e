// Every QML file of the project is created in both themes and both languages,
// switched while it lives, and must not produce a single warning. New files
// join by being in a QML module; a file that needs properties to be created on
// its own names them in tests/support/qml_initial_properties.json (an object
// such as a view model as {"make": "<Module> <Type>"}, made for it first).
#include "test_slices.h"
#include "qml_test_environment.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

class TestEveryQmlFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QFile file(QStringLiteral(KESTRIN_SOURCE_DIR "/tests/support/qml_initial_properties.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_properties = QJsonDocument::fromJson(file.readAll()).object();
    }

    // The check itself: a file with a faulty binding is caught.
    void catchesWarnings() {
        QTemporaryDir dir;
        QFile faulty(dir.filePath(QStringLiteral("Faulty.qml")));
        QVERIFY(faulty.open(QIODevice::WriteOnly));
        faulty.write("import QtQuick\nItem { width: undefinedThing.width }\n");
        faulty.close();
        QmlTestEnvironment env;
        env.clearWarnings();
        QVERIFY(env.create(QUrl::fromLocalFile(faulty.fileName())));
        env.settle(10);
        QVERIFY(env.warnings().join('\n').contains(QStringLiteral("undefinedThing")));
    }

    void everySourceFileIsInAModule() {
        QStringList compiled;
        for (const QUrl &url : QmlTestEnvironment::projectQmlFiles())
            compiled << QFileInfo(url.path()).fileName();
        const QStringList sources = QmlTestEnvironment::projectQmlSources();
        QVERIFY(!sources.isEmpty());
        for (const QString &source : sources)
            QVERIFY2(compiled.contains(QFileInfo(source).fileName()), qPrintable(source + " is in no QML module"));
    }

    void loadsWithoutWarnings_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        const auto files = QmlTestEnvironment::projectQmlFiles();
        QVERIFY(files.size() >= 8);
        // A slice of the run takes every n-th file from the k-th on, so that
        // the slices together cover every file once.
        const kestrin::test::TestSlice slice = kestrin::test::testSlice();
        for (qsizetype i = slice.slice - 1; i < files.size(); i += slice.slices) {
            const QUrl &url = files[i];
            for (bool dark : {false, true})
                for (const char *language : {"en", "af"})
                    QTest::addRow("%s %s %s", qPrintable(url.path()), dark ? "dark" : "light", language)
                        << url << dark << QString::fromLatin1(language);
        }
    }

    void loadsWithoutWarnings() {
        QFETCH(QUrl, url);
        QFETCH(bool, dark);
        QFETCH(QString, language);
        QmlTestEnvironment env;
        env.setDark(dark);
        env.setLanguage(language);
        env.window().show();
        env.clearWarnings();

        QVariantMap props =
            m_properties.value(QFileInfo(url.path()).fileName()).toObject().toVariantMap();
        for (auto it = props.begin(); it != props.end(); ++it) {
            const QString make = it.value().toMap().value(QStringLiteral("make")).toString();
            if (make.isEmpty())
                continue;
            QObject *made = makeObject(env, make);
            QVERIFY2(made, qPrintable(make + ": " + env.warnings().join('\n')));
            it.value() = QVariant::fromValue(made);
        }
        QObject *object = env.create(url, props);
        QVERIFY2(object, qPrintable(env.warnings().join('\n')));
        env.settle(60);
        // Switch theme (animated) and language while it is shown.
        fireAndForgetSwitch(env, !dark, language == "en" ? QStringLiteral("af") : QStringLiteral("en"));
        env.settle(260);
        QVERIFY2(env.warnings().isEmpty(), qPrintable(env.warnings().join('\n')));
    }

private:
    // An object of a QML type named "<Module> <Type>", owned by the engine.
    static QObject *makeObject(QmlTestEnvironment &env, const QString &make) {
        const QStringList names = make.split(u' ');
        if (names.size() != 2)
            return nullptr;
        static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_.]*$"));
        if (!name.match(names[0]).hasMatch() || !name.match(names[1]).hasMatch())
            return nullptr;
        QQmlComponent component(&env.engine());
        component.setData(QStringLiteral("import %1\n%2 {}\n").arg(names[0], names[1]).toUtf8(),
                          QUrl(QStringLiteral("file:///made/Made.qml")));
        QObject *made = component.isReady() ? component.create() : nullptr;
        if (made)
            made->setParent(&env.engine());
        return made;
    }

    static void fireAndForgetSwitch(QmlTestEnvironment &env, bool dark, const QString &language) {
        fireAndForget(env.container().notifier(themeModeProvider).setMode(dark ? ThemeMode::Dark : ThemeMode::Light));
        env.setLanguage(language);
    }

    QJsonObject m_properties;
};

QTEST_MAIN(TestEveryQmlFile)
#include "tst_every_qml_file.moc"
