// Runs the app like Kestrin_Staff and saves a picture of its window:
//   kestrin_screenshot <out.png> [delay ms] [width] [flickable]
// The theme and language come from the preferences in KESTRIN_DATA_DIR.
// With the object name of a Flickable, the page is scrolled through from top
// to bottom and every window-full is saved: <out>_1.png, <out>_2.png, …
// (each overlapping the one before a little, so nothing falls between two).
#include "shell/main_window.h"
#include "shell/window_nib.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// <dir>/<base>_<n>.png for <dir>/<base>.png
QString pagePath(const QString &out, int n) {
    const QFileInfo info(out);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_%1.png").arg(n);
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrin Staff"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: kestrin_screenshot <out.png> [delay ms] [width] [flickable]\n");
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
    const QString scrollName = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    if (scrollName.isEmpty()) {
        QTimer::singleShot(delay, &app, [&] {
            const bool ok = window.grabWindow().save(out);
            std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(out));
            QCoreApplication::exit(ok ? 0 : 1);
        });
        return app.exec();
    }

    // The scrolled pictures: one per window-full, the last one at the bottom.
    std::function<void(int)> takePage = [&](int page) {
        QQuickItem *flick = findItem(window.contentItem(), scrollName);
        if (!flick) {
            std::fprintf(stderr, "no item named %s\n", qPrintable(scrollName));
            QCoreApplication::exit(3);
            return;
        }
        const qreal viewport = flick->height();
        const qreal content = flick->property("contentHeight").toReal();
        const qreal last = std::max<qreal>(0, content - viewport);
        const qreal step = std::max<qreal>(1, viewport - 48); // a strip of the previous picture stays
        const int pages = 1 + int(std::ceil(last / step - 0.001));
        flick->setProperty("contentY", std::min(last, step * page));
        // Let the scene settle (pictures, shadows) before the picture.
        QTimer::singleShot(500, &app, [&, page, pages] {
            const QString path = pagePath(out, page + 1);
            const bool ok = window.grabWindow().save(path);
            std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
            if (!ok)
                QCoreApplication::exit(1);
            else if (page + 1 < pages)
                takePage(page + 1);
            else
                QCoreApplication::exit(0);
        });
    };
    QTimer::singleShot(delay, &app, [&] { takePage(0); });
    return app.exec();
}
