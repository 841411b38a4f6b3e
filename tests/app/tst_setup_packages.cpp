// A machine set up by scripts/setup.sh alone runs every screen: each QML
// module the app imports, each module those load in turn (their own imports,
// the implementation modules their plugins load, such as the file dialog's),
// and each font the views name comes from a package the script installs.
// Debian's package database tells which package holds what.
#include "qml_test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QFloat16>
#include <QTest>

using namespace kestrin::test;

namespace {

// The packages scripts/setup.sh installs (its PKGS list, comments left out).
QSet<QString> setupPackages() {
    QFile file(QStringLiteral(KESTRIN_SOURCE_DIR "/scripts/setup.sh"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> packages;
    bool inList = false;
    for (QString line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        line = line.section(u'#', 0, 0);
        if (!inList) {
            const qsizetype start = line.indexOf(QLatin1String("PKGS=("));
            if (start < 0)
                continue;
            inList = true;
            line = line.mid(start + 6);
        }
        const bool last = line.contains(u')');
        for (const QString &word :
             line.section(u')', 0, 0).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            packages.insert(word);
        if (last)
            break;
    }
    return packages;
}

// The modules a QML file imports.
QSet<QString> importsOf(const QString &path) {
    QSet<QString> modules;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return modules;
    static const QRegularExpression import(QStringLiteral(R"(^\s*import\s+([A-Za-z][\w.]*))"),
                                           QRegularExpression::MultilineOption);
    for (auto it = import.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();)
        modules.insert(it.next().captured(1));
    return modules;
}

QString moduleDir(const QString &module) {
    return QLibraryInfo::path(QLibraryInfo::QmlImportsPath) + u'/' + QString(module).replace(u'.', u'/');
}

// The modules `module` brings along: those its qmldir imports or depends on
// (optional imports left out), those its own QML files import, and the
// implementation modules beside it that its plugin loads.
QSet<QString> broughtBy(const QString &module) {
    QSet<QString> out;
    const QDir dir(moduleDir(module));
    QFile qmldir(dir.filePath(QStringLiteral("qmldir")));
    if (qmldir.open(QIODevice::ReadOnly)) {
        static const QRegularExpression line(QStringLiteral(R"(^\s*(?:import|depends)\s+([A-Za-z][\w.]*))"),
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(QString::fromUtf8(qmldir.readAll())); it.hasNext();)
            out.insert(it.next().captured(1));
    }
    for (const QString &sub : {QString(), QStringLiteral("qml")})
        for (const QFileInfo &file : QDir(dir.filePath(sub)).entryInfoList({QStringLiteral("*.qml")}, QDir::Files))
            out += importsOf(file.filePath());
    for (const QString &impl : {QStringLiteral("impl"), QStringLiteral("quickimpl")})
        if (QFileInfo::exists(dir.filePath(impl + QStringLiteral("/qmldir"))))
            out.insert(module + u'.' + impl);
    return out;
}

// The Debian package that holds `path` (empty when none does).
QString packageOf(const QString &path) {
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-S"), QFileInfo(path).canonicalFilePath()});
    if (!dpkg.waitForFinished(20000) || dpkg.exitCode() != 0)
        return {};
    return QString::fromUtf8(dpkg.readAllStandardOutput()).section(u':', 0, 0).trimmed();
}

} // namespace

class TestSetupPackages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("dpkg")).isEmpty())
            QSKIP("no Debian package database on this machine");
        m_packages = setupPackages();
        QVERIFY(m_packages.size() > 20);
    }

    void everyQmlModuleComesFromTheSetup() {
        QSet<QString> todo;
        for (const QString &file : QmlTestEnvironment::projectQmlSources())
            for (const QString &module : importsOf(file))
                if (!module.startsWith(QLatin1String("Kestrin")))
                    todo.insert(module);
        QVERIFY(todo.contains(QStringLiteral("QtQuick.Layouts")));
        QSet<QString> seen;
        QStringList faults;
        while (!todo.isEmpty()) {
            const QString module = *todo.begin();
            todo.erase(todo.begin());
            if (seen.contains(module))
                continue;
            seen.insert(module);
            const QString qmldir = moduleDir(module) + QStringLiteral("/qmldir");
            if (!QFileInfo::exists(qmldir)) {
                faults << module + QStringLiteral(": not installed");
                continue;
            }
            const QString package = packageOf(qmldir);
            if (!m_packages.contains(package))
                faults << QStringLiteral("%1: from %2, which scripts/setup.sh does not install")
                              .arg(module, package.isEmpty() ? QStringLiteral("no package") : package);
            todo += broughtBy(module) - seen;
        }
        // Modules the imported ones load themselves are among them (the
        // Material style's selection shapes).
        QVERIFY(seen.contains(QStringLiteral("QtQuick.Shapes")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void everyFontComesFromTheSetup_data() {
        QTest::addColumn<QString>("family");
        QTest::newRow("text") << "Quicksand";
        QTest::newRow("icons") << "Material Icons";
        QTest::newRow("emoji") << "Noto Color Emoji";
        QTest::newRow("text fallback") << "DejaVu Sans";
        QTest::newRow("codes") << "DejaVu Sans Mono";
    }
    void everyFontComesFromTheSetup() {
        QFETCH(QString, family);
        if (QStandardPaths::findExecutable(QStringLiteral("fc-match")).isEmpty())
            QSKIP("no fontconfig tools");
        QProcess match;
        match.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family}|%{file}"), family});
        QVERIFY(match.waitForFinished(20000));
        const QString answer = QString::fromUtf8(match.readAllStandardOutput());
        QVERIFY2(answer.section(u'|', 0, 0).split(u',').contains(family),
                 qPrintable(family + QStringLiteral(" is not installed (") + answer + u')'));
        const QString package = packageOf(answer.section(u'|', 1));
        QVERIFY2(m_packages.contains(package), qPrintable(family + QStringLiteral(" comes from ") + package));
    }

    // The tests draw with those fonts alone: a machine with more fonts (a
    // desktop's, or the fallback fonts ImageMagick brings) lays the screens
    // out as any other.
    void testsSeeOnlyTheSetupsFonts() {
        if (QStandardPaths::findExecutable(QStringLiteral("fc-list")).isEmpty())
            QSKIP("no fontconfig tools");
        QVERIFY2(qEnvironmentVariableIsSet("FONTCONFIG_FILE"), "the tests' font configuration is not in use");
        QProcess list;
        list.start(QStringLiteral("fc-list"), {QStringLiteral("-f"), QStringLiteral("%{file}\n")});
        QVERIFY(list.waitForFinished(20000));
        const QStringList files =
            QString::fromUtf8(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(files.size() >= 4);
        QStringList faults;
        for (const QString &file : files) {
            const QString package = packageOf(file);
            if (!m_packages.contains(package))
                faults << QStringLiteral("%1 (from %2)").arg(file, package.isEmpty() ? QStringLiteral("no package") : package);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Quicksand")));
    }

private:
    QSet<QString> m_packages;
};

QTEST_MAIN(TestSetupPackages)
#include "tst_setup_packages.moc"
