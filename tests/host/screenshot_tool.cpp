// Runs the app like Kestrin_Staff and saves a picture of its window:
//   kestrin_screenshot <out.png> [delay ms] [width]
// The theme and language come from the preferences in KESTRIN_DATA_DIR.
#include "shell/main_window.h"
#include "shell/window_nib.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrin Staff"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: kestrin_screenshot <out.png> [delay ms]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int delay = argc > 2 ? std::atoi(argv[2]) : 1500;
    const auto nib = kestrin::WindowNib::load(QStringLiteral(":/kestrin/host/MainWindow.nib.json"));
    kestrin::MainWindow window(nib.frame, nib.titleBarStyle, [] {
        return std::make_unique<kestrin::EngineViewController>(QStringLiteral(KESTRIN_BINARY_DIR "/bin/libApp.so"));
    });
    window.setTitle(nib.title);
    window.awakeFromNib();
    QObject::connect(window.contentViewController(), &kestrin::EngineViewController::launchFailed, &app,
                     [](int code, const QString &message) {
                         std::fprintf(stderr, "%s\n", qPrintable(message));
                         QCoreApplication::exit(code);
                     });
    if (argc > 3) {
        // A narrower or wider window than the standard one (at least the minimum width).
        const int width = std::atoi(argv[3]);
        QTimer::singleShot(0, &app, [&window, width] { window.resize(width, window.height()); });
    }
    QTimer::singleShot(delay, &app, [&] {
        const bool ok = window.grabWindow().save(out);
        std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(out));
        QCoreApplication::exit(ok ? 0 : 1);
    });
    return app.exec();
}
