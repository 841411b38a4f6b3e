// Runs the app like Kestrin_Staff and saves a picture of its window:
//   kestrin_screenshot <out.png> [delay ms] [width] [height] [flickable]
// The theme and language come from the preferences in KESTRIN_DATA_DIR; a
// height of 0 keeps the standard one.
// With the object name of a Flickable, the page is scrolled through from top
// to bottom and every window-full is saved: <out>_1.png, <out>_2.png, …
// (each overlapping the one before a little, so nothing falls between two).
//
// KESTRIN_SCREENSHOT_STEPS drives the window as a user would before the
// picture is taken (after the delay), steps separated by ";":
//   until:<name>          wait (up to 15 s) for a visible item of that objectName
//   click:<name>          a mouse click in the middle of the item
//   type:<name>=<text>    a click into the field, then the text typed key by key
//   wheel:<name>=<steps>  mouse wheel over the item; negative steps scroll down
//   drag:<name>=<x1>,<y1>,<x2>,<y2>  a mouse drag over the item, from and to
//                         points given as fractions of its width and height
//   call:<name>=<function>|<a>,<b>,…  calls a function of the item with the
//                         list of texts (files picked elsewhere, say)
//   wait:<ms>             let time pass
//   push:<location>[|<extra>]  the app's router puts that location on top, with
//                         the text as its extra object ("/child/<id>/incidents|Liam O'Brien")
// A step that cannot be done ends the tool with an error and no picture.
#include "shell/main_window.h"
#include "shell/window_nib.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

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

namespace {

void pause(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

bool isShown(const QQuickItem *item) {
    return item->isVisible() && item->width() > 0 && item->height() > 0 && item->opacity() > 0;
}

// The last shown item of that objectName among the shown items under `item`,
// in painting order (the topmost when several are).
void findShown(QQuickItem *item, const QString &name, QQuickItem *&found) {
    if (!isShown(item))
        return;
    if (item->objectName() == name)
        found = item;
    for (QQuickItem *child : item->childItems())
        findShown(child, name, found);
}

QQuickItem *findItem(QQuickWindow &window, const QString &name) {
    QQuickItem *found = nullptr;
    findShown(window.contentItem(), name, found);
    return found;
}

QQuickItem *waitForItem(QQuickWindow &window, const QString &name, int ms) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (QQuickItem *item = findItem(window, name))
            return item;
        if (clock.elapsed() > ms)
            return nullptr;
        pause(20);
    }
}

QPointF centreOf(QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

void click(QQuickWindow &window, QQuickItem *item, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at = centreOf(item);
    QMouseEvent press(QEvent::MouseButtonPress, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QCoreApplication::sendEvent(&window, &press);
    pause(30);
    QMouseEvent release(QEvent::MouseButtonRelease, at, window.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        modifiers);
    QCoreApplication::sendEvent(&window, &release);
    pause(30);
}

void typeText(QQuickWindow &window, const QString &text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&window, &release);
        pause(5);
    }
}

void wheel(QQuickWindow &window, QQuickItem *item, int steps) {
    const QPointF at = centreOf(item);
    for (int i = 0; i < std::abs(steps); ++i) {
        const QPoint delta(0, steps < 0 ? -120 : 120);
        QWheelEvent event(at, window.mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // The view reads the pace of the turns from the events' times.
        static quint64 clock = 1000;
        clock += 40;
        event.setTimestamp(clock);
        QCoreApplication::sendEvent(&window, &event);
        pause(40);
    }
    pause(300);
}

void drag(QQuickWindow &window, QQuickItem *item, const QStringList &fractions) {
    auto at = [item](double fx, double fy) { return item->mapToScene(QPointF(item->width() * fx, item->height() * fy)); };
    const QPointF from = at(fractions.value(0).toDouble(), fractions.value(1).toDouble());
    const QPointF to = at(fractions.value(2).toDouble(), fractions.value(3).toDouble());
    QMouseEvent press(QEvent::MouseButtonPress, from, window.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    constexpr int kMoves = 12;
    for (int i = 1; i <= kMoves; ++i) {
        const QPointF p = from + (to - from) * (double(i) / kMoves);
        QMouseEvent move(QEvent::MouseMove, p, window.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &move);
        pause(15);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, window.mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
    pause(60);
}

// Runs the steps; the failing step, or an empty text.
QString runSteps(QQuickWindow &window, const QString &steps) {
    for (const QString &raw : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString step = raw.trimmed();
        const int colon = step.indexOf(QLatin1Char(':'));
        const QString verb = step.left(colon);
        const QString rest = step.mid(colon + 1);
        const int eq = rest.indexOf(QLatin1Char('='));
        const QString name = eq >= 0 ? rest.left(eq) : rest;
        const QString value = eq >= 0 ? rest.mid(eq + 1) : QString();
        if (verb == QLatin1String("wait")) {
            pause(rest.toInt());
            continue;
        }
        if (verb == QLatin1String("push")) {
            QQuickItem *view = waitForItem(window, QStringLiteral("rootRouterView"), 15000);
            QObject *router = view ? view->property("router").value<QObject *>() : nullptr;
            const int bar = rest.indexOf(QLatin1Char('|'));
            const QString location = bar >= 0 ? rest.left(bar) : rest;
            const QVariant extra = bar >= 0 ? QVariant(rest.mid(bar + 1)) : QVariant();
            if (!router || !QMetaObject::invokeMethod(router, "push", Q_ARG(QString, location), Q_ARG(QVariant, extra)))
                return step;
            continue;
        }
        QQuickItem *item = waitForItem(window, name, verb == QLatin1String("until") ? 15000 : 3000);
        if (!item)
            return step;
        if (verb == QLatin1String("click")) {
            // click:<name>=ctrl or =shift clicks with that key held.
            Qt::KeyboardModifiers modifiers = Qt::NoModifier;
            if (value.contains(QLatin1String("ctrl")))
                modifiers |= Qt::ControlModifier;
            if (value.contains(QLatin1String("shift")))
                modifiers |= Qt::ShiftModifier;
            click(window, item, modifiers);
        } else if (verb == QLatin1String("type")) {
            click(window, item);
            typeText(window, value);
        } else if (verb == QLatin1String("wheel")) {
            wheel(window, item, value.toInt());
        } else if (verb == QLatin1String("drag")) {
            drag(window, item, value.split(QLatin1Char(',')));
        } else if (verb == QLatin1String("call")) {
            const int bar = value.indexOf(QLatin1Char('|'));
            const QString function = bar >= 0 ? value.left(bar) : value;
            const QVariant args(bar >= 0 ? value.mid(bar + 1).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList());
            if (!QMetaObject::invokeMethod(item, function.toLatin1().constData(), Q_ARG(QVariant, args)))
                return step;
        } else if (verb != QLatin1String("until")) {
            return step;
        }
    }
    return {};
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrin Staff"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: kestrin_screenshot <out.png> [delay ms] [width] [height] [flickable]\n");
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
        // Another window size than the standard one (at least the minimum size).
        const int width = std::atoi(argv[3]);
        const int height = argc > 4 ? std::atoi(argv[4]) : 0;
        QTimer::singleShot(0, &app, [&window, width, height] {
            window.resize(width, height > 0 ? height : window.height());
        });
    }
    const QString scrollName = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
    if (scrollName.isEmpty()) {
        const QString steps = qEnvironmentVariable("KESTRIN_SCREENSHOT_STEPS");
        QTimer::singleShot(delay, &app, [&, steps] {
            const QString failed = runSteps(window, steps);
            if (!failed.isEmpty()) {
                std::fprintf(stderr, "could not do the step %s\n", qPrintable(failed));
                QCoreApplication::exit(1);
                return;
            }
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
    // The steps first (to reach the page), then the pictures.
    QTimer::singleShot(delay, &app, [&] {
        const QString failed = runSteps(window, qEnvironmentVariable("KESTRIN_SCREENSHOT_STEPS"));
        if (!failed.isEmpty()) {
            std::fprintf(stderr, "could not do the step %s\n", qPrintable(failed));
            QCoreApplication::exit(1);
            return;
        }
        takePage(0);
    });
    return app.exec();
}
