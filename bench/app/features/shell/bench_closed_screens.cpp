// What screens keep once they are closed: the headmaster opens twenty
// screens over the shell one after the other, each back to where it came
// from, three times over. After each tour: the resident set, the heap in use
// and the heap freed but still held, and how many of the closed screens'
// view models still live. A tour that leaves view models alive, or heap in
// use that grows tour after tour, is what a closed screen keeps; heap that
// is free but held is what the allocator has not given back.

#include "screen_harness.h"

#include "core/router/router.h"

#include "bench_support.h"

#include "viewmodel/view_model.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <malloc.h>

#include <cstdio>

using namespace kestrin;
using namespace kestrin::test;

namespace {
const QString kClass = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kFamily = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f1");
const QString kThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");

const QStringList kScreens{
    "/classes/" + kClass, "/child/" + kAmahle, "/child/" + kAmahle + "/incidents", "/daily-log/" + kClass,
    "/weekly-content/" + kClass, "/messages/thread/" + kThread, "/photos/gallery", "/admin/incidents",
    "/families/" + kFamily, "/billing", "/billing/templates", "/billing/invoices", "/billing/overdue",
    "/billing/generate", "/add-child", "/admin/staff", "/admin/children", "/admin/invite-codes", "/admin/audit",
    "/admin/classes",
};

double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

void report(const char *when, int alive) {
    const struct mallinfo2 m = mallinfo2();
    std::printf("%-28s rss %7.1f MB  heap in use %7.1f MB  free but held %6.1f MB  view models alive %d\n", when,
                residentMb(), double(m.uordblks + m.hblkhd) / 1048576.0, double(m.fordblks) / 1048576.0, alive);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    ScreenHarness h({.size = {1280, 820}});
    if (!h.signInQuickly(DemoUser::Headmaster))
        qFatal("no sign-in");
    h.settle(1000);
    report("on the dashboard", 0);

    QList<QPointer<ViewModel>> closed;
    const auto aliveCount = [&] {
        int n = 0;
        for (const auto &vm : closed)
            n += vm ? 1 : 0;
        return n;
    };
    for (int tour = 1; tour <= 3; ++tour) {
        for (const QString &location : kScreens) {
            if (!h.push(location))
                qFatal("could not open %s", qPrintable(location));
            h.settle(400);
            if (QQuickItem *page = h.currentPage())
                for (ViewModel *vm : page->findChildren<ViewModel *>())
                    closed << vm;
            if (!h.router()->pop())
                qFatal("could not leave %s", qPrintable(location));
            h.settle(100);
            if (!h.go(QStringLiteral("/home")))
                qFatal("could not go home from %s", qPrintable(location));
            if (qEnvironmentVariableIsSet("KESTRIN_BENCH_EACH")) {
                h.settle(300);
                report(qPrintable(location.left(28)), aliveCount());
            }
        }
        h.settle(1500);
        const std::string when = "after tour " + std::to_string(tour);
        report(when.c_str(), aliveCount());
    }
    QQmlEngine *engine = qmlEngine(h.currentPage());
    engine->collectGarbage();
    h.settle(500);
    report("after a JS collection", aliveCount());
    engine->trimComponentCache();
    h.settle(500);
    report("after trimComponentCache", aliveCount());
    QPixmapCache::clear();
    report("after QPixmapCache::clear", aliveCount());
    malloc_trim(0);
    report("after malloc_trim(0)", aliveCount());
    h.clearWarnings();
    return 0;
}
