// Kestrin_Staff: starts the application, loads the App library that lies
// beside the executable and enters it.
#include <QGuiApplication>
#include <QLibrary>
#include <QQmlApplicationEngine>

#include <cstdio>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrin Staff"));

    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/libApp.so"));
    if (!library.load()) {
        std::fprintf(stderr, "Kestrin_Staff: %s\n", qPrintable(library.errorString()));
        return 2;
    }
    using Entry = int (*)(QQmlApplicationEngine *);
    auto entry = reinterpret_cast<Entry>(library.resolve("kestrinAppMain"));
    if (!entry) {
        std::fprintf(stderr, "Kestrin_Staff: %s\n", qPrintable(library.errorString()));
        return 2;
    }
    QQmlApplicationEngine engine;
    if (entry(&engine) != 0)
        return 1;
    return app.exec();
}
