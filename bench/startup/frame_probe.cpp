// Preloaded into a program under measurement (LD_PRELOAD). It watches the
// program's Qt Quick windows and prints, on standard output:
//   FRAME <ns>  the monotonic clock when the first frame showing the target
//               was on screen (target: KESTRIN_PROBE_UNTIL = "first" for any
//               frame, else the objectName of an item that must be visible);
//   TEXTS <n>   then: how many texts the windows show (labels and icons
//               that are visible all the way up, in view or scrolled away);
//   RSS <kB>    the resident set KESTRIN_PROBE_SETTLE_MS after that frame
//               (only when KESTRIN_PROBE_SETTLE_MS is set; with
//               KESTRIN_PROBE_SMAPS set, /proc/self/smaps is copied to that
//               file then, to see where the memory goes; "%n" in its name is
//               the program's name; with KESTRIN_PROBE_PAGES set, which
//               pages of each mapped file are resident, a line a mapping);
// and then ends the process at once. The clock is the one Python's
// time.monotonic_ns() reads, so the caller takes its start time before exec.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstring>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QString g_target;
int g_settleMs = -1;
std::atomic<bool> g_frameShowsTarget{false};
std::atomic<bool> g_reported{false};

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

// Visible all the way up (a page sliding or fading in counts from its first frame).
bool shows(QQuickItem *item) {
    if (!item)
        return false;
    for (QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0.0)
            return false;
    return true;
}

qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int countTexts(QQuickItem *item) {
    if (!item || !item->isVisible() || item->opacity() <= 0.0)
        return 0;
    int n = item->inherits("QQuickText") ? 1 : 0;
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        n += countTexts(child);
    return n;
}

int shownTexts() {
    int n = 0;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->isVisible())
            n += countTexts(quick->contentItem());
    return n;
}

// For each mapping of a file: which of its pages are resident (one line a
// mapping: start, end, file offset, path, then a 0/1 per page).
void copyResidentPages(const QString &path) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QFile pagemap(QStringLiteral("/proc/self/pagemap"));
    QFile out(path);
    if (!maps.open(QIODevice::ReadOnly) || !pagemap.open(QIODevice::ReadOnly) ||
        !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 6 || !parts[5].startsWith('/'))
            continue;
        const QList<QByteArray> range = parts[0].split('-');
        const quint64 start = range[0].toULongLong(nullptr, 16), end = range[1].toULongLong(nullptr, 16);
        const quint64 pages = (end - start) / 4096;
        if (!pagemap.seek(qint64(start / 4096 * 8)))
            continue;
        const QByteArray entries = pagemap.read(qint64(pages * 8));
        QByteArray bits;
        for (qsizetype i = 0; i + 8 <= entries.size(); i += 8) {
            quint64 e = 0;
            memcpy(&e, entries.constData() + i, 8);
            bits += (e >> 63) ? '1' : '0';
        }
        out.write(parts[0] + ' ' + parts[1] + ' ' + parts[2] + ' ' + parts[5] + ' ' + bits + '\n');
    }
}

void finish() {
    if (g_settleMs < 0)
        std::_Exit(0);
    QTimer::singleShot(g_settleMs, qApp, [] {
        QString smapsCopy = qEnvironmentVariable("KESTRIN_PROBE_SMAPS");
        smapsCopy.replace(QLatin1String("%n"), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        if (!smapsCopy.isEmpty()) {
            QFile smaps(QStringLiteral("/proc/self/smaps"));
            QFile copy(smapsCopy);
            if (smaps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
                copy.write(smaps.readAll());
        }
        QString pagesCopy = qEnvironmentVariable("KESTRIN_PROBE_PAGES");
        pagesCopy.replace(QLatin1String("%n"), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        if (!pagesCopy.isEmpty())
            copyResidentPages(pagesCopy);
        std::printf("TEXTS %d\n", shownTexts());
        std::printf("RSS %lld\n", static_cast<long long>(residentKb()));
        std::fflush(stdout);
        std::_Exit(0);
    });
}

void watch(QQuickWindow *window) {
    if (window->property("_kestrinProbe").toBool())
        return;
    window->setProperty("_kestrinProbe", true);
    // The scene is synchronized with the GUI thread blocked: what is visible
    // then is what the next swapped frame shows.
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [window] {
            if (g_reported)
                return;
            g_frameShowsTarget = g_target == QLatin1String("first") || shows(findNamed(window->contentItem(), g_target));
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            if (!g_frameShowsTarget || g_reported.exchange(true))
                return;
            std::printf("FRAME %lld\n", static_cast<long long>(monotonicNs()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &finish, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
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
    g_target = qEnvironmentVariable("KESTRIN_PROBE_UNTIL", QStringLiteral("first"));
    bool ok = false;
    const int settle = qEnvironmentVariableIntValue("KESTRIN_PROBE_SETTLE_MS", &ok);
    g_settleMs = ok ? settle : -1;
    qApp->installEventFilter(new WindowSpotter(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
