// A screen named by module and type is found as a QML document the way the
// engine finds it (the module's qmldir on the first import path that has
// one), only for names that are names; and a screen prepared in the
// background is compiled once and then made from that compilation.
#include "qml_test_environment.h"

#include "core/router/screen_components.h"
#include "test_waits.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kestrin;
using namespace kestrin::test;

namespace {

void write(const QString &path, const QByteArray &text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestScreenComponents : public QObject {
    Q_OBJECT

    QTemporaryDir m_first;
    QTemporaryDir m_second;

private slots:
    void initTestCase() {
        // The same module on two import paths: the first one found counts.
        write(m_first.filePath("Test/Pages/qmldir"), "module Test.Pages\n"
                                                      "Roster 1.0 Roster.qml\n"
                                                      "Roster 1.1 RosterNew.qml\n"
                                                      "singleton Look 1.0 Look.qml\n"
                                                      "internal Helper Helper.qml\n"
                                                      "Nested 1.0 deeper/Nested.qml\n"
                                                      "  Spaced   1.0   Spaced.qml  \n");
        write(m_second.filePath("Test/Pages/qmldir"), "module Test.Pages\nRoster 1.0 Elsewhere.qml\nOther 1.0 Other.qml\n");
        write(m_second.filePath("Test/Only/qmldir"), "module Test.Only\nAlone 1.0 Alone.qml\n");
    }

    void documents_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected"); // relative to the path it is found on; empty for none
        QTest::addColumn<bool>("onSecond");
        QTest::newRow("a page") << "Test.Pages" << "Roster" << "Test/Pages/Roster.qml" << false;
        QTest::newRow("spaces around") << "Test.Pages" << "Spaced" << "Test/Pages/Spaced.qml" << false;
        QTest::newRow("only the first module counts") << "Test.Pages" << "Other" << "" << false;
        QTest::newRow("a module on the second path") << "Test.Only" << "Alone" << "Test/Only/Alone.qml" << true;
        QTest::newRow("a singleton is no page") << "Test.Pages" << "Look" << "" << false;
        QTest::newRow("an internal type") << "Test.Pages" << "Helper" << "" << false;
        QTest::newRow("a file in a folder") << "Test.Pages" << "Nested" << "" << false;
        QTest::newRow("no such type") << "Test.Pages" << "Missing" << "" << false;
        QTest::newRow("no such module") << "Test.Nowhere" << "Roster" << "" << false;
        QTest::newRow("a path for a module") << "../Test/Pages" << "Roster" << "" << false;
        QTest::newRow("a module with a slash") << "Test/Pages" << "Roster" << "" << false;
        QTest::newRow("a type with a path") << "Test.Pages" << "Roster/../Roster" << "" << false;
        QTest::newRow("a lower-case type") << "Test.Pages" << "roster" << "" << false;
        QTest::newRow("empty") << "" << "" << "" << false;
    }
    void documents() {
        QFETCH(QString, module);
        QFETCH(QString, type);
        QFETCH(QString, expected);
        QFETCH(bool, onSecond);
        QQmlEngine engine;
        engine.addImportPath(m_second.path());
        engine.addImportPath(m_first.path()); // added last, looked at first
        const QUrl found = screenDocument(engine, module, type);
        if (expected.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.toString()));
            return;
        }
        const QTemporaryDir &dir = onSecond ? m_second : m_first;
        QCOMPARE(found, QUrl::fromLocalFile(dir.filePath(expected)));
    }

    // The app's screens are documents in its resources; prepared, one is
    // compiled in the background once, and the page made by module and type
    // afterwards is the same document.
    void appScreensArePreparedInTheBackground() {
        QmlTestEnvironment env;
        const QUrl url = screenDocument(env.engine(), QStringLiteral("Kestrin.Features.Calendar"),
                                        QStringLiteral("CalendarScreen"));
        QCOMPARE(url, QUrl(QStringLiteral("qrc:/Kestrin/Features/Calendar/CalendarScreen.qml")));
        QVERIFY(screenDocument(env.engine(), QStringLiteral("Kestrin.Features.Calendar"),
                               QStringLiteral("CalendarViewModel"))
                    .isEmpty()); // a C++ type

        // The singleton the router's views use.
        QQmlComponent reach(&env.engine());
        reach.setData("import QtQml\nimport Kestrin.App\nQtObject { property QtObject components: ScreenComponents }",
                      QUrl(QStringLiteral("file:///test/Reach.qml")));
        std::unique_ptr<QObject> reached(reach.create());
        QVERIFY2(reached, qPrintable(reach.errorString()));
        auto *components = qobject_cast<ScreenComponents *>(reached->property("components").value<QObject *>());
        QVERIFY(components);
        components->prepareScreen(QStringLiteral("Kestrin.Features.Calendar"), QStringLiteral("CalendarScreen"));
        QVERIFY(!components->isPrepared(url)); // not within the call
        KESTRIN_TRY_VERIFY(components->isPrepared(url));
        components->prepareScreen(QStringLiteral("Kestrin.Features.Calendar"), QStringLiteral("Nowhere"));
        components->prepareScreen(QStringLiteral("../Kestrin"), QStringLiteral("CalendarScreen"));

        QQmlComponent *page =
            components->component(QStringLiteral("Kestrin.Features.Calendar"), QStringLiteral("CalendarScreen"));
        QVERIFY(page);
        QCOMPARE(page->status(), QQmlComponent::Ready);
        QVERIFY2(env.warnings().isEmpty(), qPrintable(env.warnings().join(u'\n')));
    }
};

QTEST_MAIN(TestScreenComponents)
#include "tst_screen_components.moc"
