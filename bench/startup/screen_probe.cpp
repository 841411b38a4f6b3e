// Preloaded into the app (LD_PRELOAD), signed in: once the item named by
// KESTRIN_PROBE_UNTIL shows (and a second more), it goes through the steps
// of KESTRIN_PROBE_STEPS, separated by ';', each "<location>|<ms>": the
// location opened through the app's router (a location starting with '+'
// is pushed, else gone to; a step "~<name>" moves the pointer onto the
// centre of the item of that name instead, as a hand heading for it would,
// and "!<name>" clicks it there, as a hand does),
// then the frames of the next <ms> recorded. It
// prints a line a step:
//   STEP <location> <gui ms> <frame ms>...
// the time the router's call (or the click) took on the GUI thread, then the
// times of the frames swapped after it (ms since the call), and ends the
// process.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

QString g_target;
QStringList g_steps;
QQuickWindow *g_window = nullptr;
QElapsedTimer g_clock;
QMutex g_lock;
std::vector<double> g_swaps;
bool g_started = false;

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
                                         "QtObject { required property string where; required property bool pushIt\n"
                                         "  Component.onCompleted: pushIt ? KestrinStaffApp.router.push(where)\n"
                                         "                                : KestrinStaffApp.router.go(where) }"),
                       QUrl(QStringLiteral("file:///probe/Step.qml")));
    if (!component->isReady())
        std::fprintf(stderr, "probe: %s\n", qPrintable(component->errorString()));
    return component;
}

void open(const QString &location) {
    if (location.startsWith(u'~') || location.startsWith(u'!')) {
        pointAt(location.mid(1), location.startsWith(u'!'));
        return;
    }
    const bool push = location.startsWith(u'+');
    const QString where = push ? location.mid(1) : location;
    QObject *made = stepComponent()->createWithInitialProperties(
        {{QStringLiteral("where"), where}, {QStringLiteral("pushIt"), push}});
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
    {
        QMutexLocker held(&g_lock);
        g_swaps.clear();
    }
    g_clock.start();
    open(location);
    const double gui = double(g_clock.nsecsElapsed()) / 1e6;
    QTimer::singleShot(ms, qApp, [index, location, gui] {
        std::vector<double> swaps;
        {
            QMutexLocker held(&g_lock);
            swaps = g_swaps;
        }
        std::printf("STEP %s %.1f", qPrintable(location), gui);
        for (double at : swaps)
            std::printf(" %.1f", at);
        std::printf("\n");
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
            if (g_clock.isValid())
                g_swaps.push_back(double(g_clock.nsecsElapsed()) / 1e6);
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
    qApp->installEventFilter(new WindowSpotter(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
