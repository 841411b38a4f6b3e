// Preloaded into the app (LD_PRELOAD), signed in: once the item named by
// KESTRIN_PROBE_UNTIL shows (and a second more), it goes through the steps
// of KESTRIN_PROBE_STEPS, separated by ';', each "<action>|<ms>", then the
// frames of the next <ms> recorded. The actions:
//   <location>   gone to through the app's router ('+<location>': pushed)
//   ~<name>      the pointer moved onto the centre of the item of that
//                name, as a hand heading for it would
//   !<name>      a click there, as a hand does
//   =bare        a bare page pushed (the router's page of a screen to
//                come: nothing to read or draw), the baseline of an opening
//   <            back: the page on top popped
//   .            nothing: the frames drawn while the window is left alone
//   @            nothing either, and the app's memory printed
// It prints a line a step:
//   STEP <action> <gui ms> <frame ms>...
// the time the action took on the GUI thread, then the times of the frames
// swapped after it (ms since the action), before it a line
//   AT <ms>
// the action's time on the system's monotonic clock (a profiler's samples
// can then be matched with the frames), after it a line
//   WORK 0 <ms>...
// the GUI thread's own time (its CPU clock) spent since the action at each
// of those frames: a long gap that holds little of it is the machine's
// load (or the drawing), not the app's work; then a line
//   DRAW 0 <ms>...
// the same of the render thread (what drawing the frames took of it); and,
// for '@', a line
//   MEM <resident kB> <heap in use kB> <heap free but held kB> <items>
// (the items of the window), and ends the process once the steps are done.
// A '.' step that saw frames is followed by a line
//   BUSY <what>, ...
// naming what was moving or running on the window at its end (running
// animations and timers, busy indicators, lists on the move) and the items
// that moved or were made during the step.
//
// With KESTRIN_PROBE_TICKER=1 a small item of the probe's own turns in a
// corner during every step but '.' and '@': the window then draws frames all
// along, and a gap between two of them is how long the GUI thread held
// everything back, as a spinner or a slide on show would have stalled.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QMouseEvent>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <vector>

#include <malloc.h>
#include <pthread.h>
#include <time.h>

namespace {

QString g_target;
QStringList g_steps;
QQuickWindow *g_window = nullptr;
QElapsedTimer g_clock;
QMutex g_lock;
std::vector<double> g_swaps;
// The GUI thread's CPU time (ms) at the start of the step and at each frame:
// read on the render thread, from the GUI thread's own clock.
std::vector<double> g_busy;
// The render thread's CPU time (ms) likewise, read at each frame on that
// thread and at the start of the step from its clock, once a frame told it.
std::vector<double> g_drawn;
clockid_t g_guiClock = CLOCK_THREAD_CPUTIME_ID;
clockid_t g_renderClock = CLOCK_THREAD_CPUTIME_ID;
bool g_renderClockKnown = false;
double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
double guiCpuMs() { return cpuMs(g_guiClock); }
bool g_started = false;
bool g_ticking = false;
QQuickItem *g_ticker = nullptr;

QQuickItem *findNamed(QQuickItem *item, const QString &name) {
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findNamed(child, name))
            return found;
    return nullptr;
}

bool shows(QQuickItem *item) {
    if (!item)
        return false;
    for (QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0.0)
            return false;
    return true;
}

void runStep(int index);

// Moves the pointer onto the centre of the item of that name, and with
// `click` presses and releases the left button there.
void pointAt(const QString &name, bool click) {
    QQuickItem *item = findNamed(g_window->contentItem(), name);
    if (!item) {
        std::fprintf(stderr, "probe: no item named %s\n", qPrintable(name));
        return;
    }
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = g_window->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QGuiApplication::sendEvent(g_window, &move);
    if (!click)
        return;
    QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(g_window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QGuiApplication::sendEvent(g_window, &release);
}

// The step's document is compiled once, before any step is timed: a step
// times the router's work, not the probe's own.
QQmlComponent *stepComponent() {
    static QQmlComponent *component = nullptr;
    if (component)
        return component;
    QQuickItem *any = findNamed(g_window->contentItem(), g_target);
    component = new QQmlComponent(qmlEngine(any), qApp);
    // The location is handed over as a property, never written into the document.
    component->setData(QByteArrayLiteral("import QtQml\nimport Kestrin.App\nimport Kestrin.Features.Shell\n"
                                         "QtObject { required property string where; required property string how\n"
                                         "  Component.onCompleted: {\n"
                                         "    const router = KestrinStaffApp.router\n"
                                         "    if (how === 'push') router.push(where)\n"
                                         "    else if (how === 'bare') router.pushPage('Kestrin.App', 'ComingSoonScreen', { title: 'Bare' })\n"
                                         "    else if (how === 'back') router.pop()\n"
                                         "    else router.go(where) } }"),
                       QUrl(QStringLiteral("file:///probe/Step.qml")));
    if (!component->isReady())
        std::fprintf(stderr, "probe: %s\n", qPrintable(component->errorString()));
    return component;
}

// The turning item of KESTRIN_PROBE_TICKER, made once.
QQuickItem *ticker() {
    static QQmlComponent *component = nullptr;
    if (!component) {
        component = new QQmlComponent(qmlEngine(findNamed(g_window->contentItem(), g_target)), qApp);
        component->setData(QByteArrayLiteral("import QtQuick\nRectangle { width: 6; height: 6; color: '#808080'\n"
                                             "  NumberAnimation on rotation { from: 0; to: 360; duration: 1000; "
                                             "loops: Animation.Infinite } }"),
                           QUrl(QStringLiteral("file:///probe/Ticker.qml")));
    }
    auto *item = qobject_cast<QQuickItem *>(component->create());
    if (!item) {
        std::fprintf(stderr, "probe: %s\n", qPrintable(component->errorString()));
        return nullptr;
    }
    item->setParentItem(g_window->contentItem());
    item->setZ(1e6);
    return item;
}

int itemsUnder(QQuickItem *item) {
    if (!item)
        return 0;
    int n = 1;
    for (QQuickItem *child : item->childItems())
        n += itemsUnder(child);
    return n;
}

// What moves or runs by itself under `object`: running animations and
// repeating timers, items that say they are running, flickables on the move.
void findBusy(QObject *object, bool shown, QStringList &busy) {
    auto *item = qobject_cast<QQuickItem *>(object);
    if (item)
        shown = shown && item->isVisible();
    const QMetaObject *meta = object->metaObject();
    const auto name = [&] {
        QString n = QString::fromLatin1(meta->className());
        if (!object->objectName().isEmpty())
            n += u'(' + object->objectName() + u')';
        for (QObject *up = object->parent(); up; up = up->parent())
            if (!up->objectName().isEmpty()) {
                n += QStringLiteral(" in ") + up->objectName();
                break;
            }
        return n + (shown ? QString() : QStringLiteral(" (hidden)"));
    };
    const bool isTimer = object->inherits("QQmlTimer");
    const bool isAnimation = object->inherits("QQuickAbstractAnimation");
    if ((isTimer && object->property("running").toBool() && object->property("repeat").toBool()) ||
        (isAnimation && object->property("running").toBool() && !object->property("paused").toBool()) ||
        (item && meta->indexOfProperty("running") >= 0 && !isTimer && !isAnimation &&
         object->property("running").toBool()) ||
        (item && meta->indexOfProperty("moving") >= 0 && object->property("moving").toBool()))
        busy << name();
    for (QObject *child : object->children())
        findBusy(child, shown, busy);
}

// How each item of the window looks (place, size, opacity, visibility, a
// flickable's position and extent): what changed between two looks moved.
QHash<QQuickItem *, QString> looksUnder(QQuickItem *root) {
    QHash<QQuickItem *, QString> looks;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *i = pending.takeLast();
        const QPointF at = i->mapToScene(QPointF(0, 0));
        QString look = QStringLiteral("%1,%2 %3x%4 o%5 v%6").arg(at.x()).arg(at.y()).arg(i->width()).arg(i->height())
                           .arg(i->opacity()).arg(i->isVisible());
        if (i->metaObject()->indexOfProperty("body") >= 0)
            look += u' ' + i->property("body").toString().left(16);
        if (i->metaObject()->indexOfProperty("contentY") >= 0)
            look += QStringLiteral(" cy%1 oy%2 ch%3").arg(i->property("contentY").toDouble())
                        .arg(i->property("originY").toDouble()).arg(i->property("contentHeight").toDouble());
        looks.insert(i, look);
        pending += i->childItems();
    }
    return looks;
}
QHash<QQuickItem *, QString> g_restLooks;

// The items that moved or were made since `before`, each with its parents.
QStringList changedSince(const QHash<QQuickItem *, QString> &before) {
    QStringList changed;
    const QHash<QQuickItem *, QString> now = looksUnder(g_window->contentItem());
    for (auto it = now.begin(); it != now.end(); ++it) {
        const QString what = QStringLiteral("%1(%2)").arg(QString::fromLatin1(it.key()->metaObject()->className()),
                                                          it.key()->objectName());
        const auto was = before.constFind(it.key());
        if (was == before.constEnd()) {
            changed << what + QStringLiteral(" made");
        } else if (*was != *it) {
            QString chain;
            for (QQuickItem *up = it.key()->parentItem(); up; up = up->parentItem())
                chain += QStringLiteral(" < %1(%2)").arg(QString::fromLatin1(up->metaObject()->className()),
                                                         up->objectName());
            changed << QStringLiteral("%1 moved: %2 -> %3; under%4").arg(what, *was, *it, chain.left(400));
        }
    }
    return changed;
}

void printMemory() {
    long rss = -1;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmRSS: %ld", &rss) == 1)
                break;
        std::fclose(status);
    }
    const struct mallinfo2 m = mallinfo2();
    std::printf("MEM %ld %zu %zu %d\n", rss, (m.uordblks + m.hblkhd) / 1024, m.fordblks / 1024,
                itemsUnder(g_window->contentItem()));
}

void open(const QString &location) {
    if (location.startsWith(u'~') || location.startsWith(u'!')) {
        pointAt(location.mid(1), location.startsWith(u'!'));
        return;
    }
    if (location == QLatin1String(".") || location == QLatin1String("@"))
        return;
    const bool push = location.startsWith(u'+');
    const QString where = push ? location.mid(1) : location;
    const QString how = location == QLatin1String("=bare") ? QStringLiteral("bare")
                        : location == QLatin1String("<")   ? QStringLiteral("back")
                        : push                             ? QStringLiteral("push")
                                                           : QStringLiteral("go");
    QObject *made = stepComponent()->createWithInitialProperties(
        {{QStringLiteral("where"), where}, {QStringLiteral("how"), how}});
    if (!made)
        std::fprintf(stderr, "probe: %s\n", qPrintable(stepComponent()->errorString()));
    delete made;
}

void runStep(int index) {
    if (index >= g_steps.size()) {
        std::fflush(stdout);
        std::_Exit(0);
    }
    const QStringList parts = g_steps[index].split(u'|');
    const QString location = parts.value(0);
    const int ms = parts.value(1, QStringLiteral("2000")).toInt();
    const bool rest = location == QLatin1String(".") || location == QLatin1String("@");
    if (rest) {
        delete g_ticker;
        g_ticker = nullptr;
    } else if (g_ticking && !g_ticker) {
        g_ticker = ticker();
    }
    if (location == QLatin1String("@"))
        printMemory();
    if (location == QLatin1String("."))
        g_restLooks = looksUnder(g_window->contentItem());
    {
        QMutexLocker held(&g_lock);
        g_swaps.clear();
        g_busy.assign(1, guiCpuMs());
        g_drawn.assign(1, g_renderClockKnown ? cpuMs(g_renderClock) : 0.0);
    }
    g_clock.start();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double startedAt = double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    open(location);
    const double gui = double(g_clock.nsecsElapsed()) / 1e6;
    QTimer::singleShot(ms, qApp, [index, location, gui, startedAt] {
        std::vector<double> swaps, busy, drawn;
        {
            QMutexLocker held(&g_lock);
            swaps = g_swaps;
            busy = g_busy;
            drawn = g_drawn;
        }
        std::printf("AT %.3f\nSTEP %s %.1f", startedAt, qPrintable(location), gui);
        for (double at : swaps)
            std::printf(" %.1f", at);
        std::printf("\nWORK");
        for (double at : busy)
            std::printf(" %.1f", at - busy.front());
        std::printf("\nDRAW");
        for (double at : drawn)
            std::printf(" %.1f", at - drawn.front());
        std::printf("\n");
        if (location == QLatin1String(".") && !swaps.empty()) {
            QStringList moving;
            findBusy(g_window->contentItem(), true, moving);
            moving += changedSince(g_restLooks);
            std::printf("BUSY %s\n", qPrintable(moving.join(QStringLiteral(", "))));
        }
        std::fflush(stdout);
        runStep(index + 1);
    });
}

void watch(QQuickWindow *window) {
    if (window->property("_kestrinScreenProbe").toBool())
        return;
    window->setProperty("_kestrinScreenProbe", true);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            QMutexLocker held(&g_lock);
            if (!g_renderClockKnown)
                g_renderClockKnown = pthread_getcpuclockid(pthread_self(), &g_renderClock) == 0;
            if (g_clock.isValid()) {
                g_swaps.push_back(double(g_clock.nsecsElapsed()) / 1e6);
                g_busy.push_back(guiCpuMs());
                g_drawn.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID));
            }
        },
        Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [window] {
        if (g_started || !shows(findNamed(window->contentItem(), g_target)))
            return;
        g_started = true;
        g_window = window;
        QTimer::singleShot(1500, qApp, [] {
            stepComponent();
            runStep(0);
        });
    });
}

class WindowSpotter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (auto *window = qobject_cast<QQuickWindow *>(watched))
            watch(window);
        return QObject::eventFilter(watched, event);
    }
};

void installProbe() {
    g_target = qEnvironmentVariable("KESTRIN_PROBE_UNTIL", QStringLiteral("dashboardScreen"));
    g_steps = qEnvironmentVariable("KESTRIN_PROBE_STEPS").split(u';', Qt::SkipEmptyParts);
    g_ticking = qEnvironmentVariableIntValue("KESTRIN_PROBE_TICKER") == 1;
    pthread_getcpuclockid(pthread_self(), &g_guiClock);
    qApp->installEventFilter(new WindowSpotter(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
