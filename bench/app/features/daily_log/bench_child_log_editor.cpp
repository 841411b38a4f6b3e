// From the tap on a child's tile to the first frame after it, in the
// daily-log screen signed in as the Butterflies' teacher: the screen's own
// editor (kept between openings), beside a bare popup opened by the same tap
// (the baseline), and beside the same editor made afresh at every opening.
// Samples interleaved, two children taken in turn.

#include "screen_harness.h"

#include "bench_support.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <atomic>
#include <cstdio>

using namespace kestrin;
using namespace kestrin::test;

namespace {

constexpr int kSamples = 11;
const QString kButterflies = QString::fromLatin1(standin::StandinServer::kDemoClassId);
const QString kChildren[] = {QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1"),
                             QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2")};

// A bare popup as large as the editor's sheet, and the editor made afresh at
// every opening (the sheet without keepContent), for the same screen.
const char *kOthers = R"(import QtQuick
import QtQuick.Controls
import Kestrin.Shared
import Kestrin.Features.DailyLog
Item {
    id: others
    property DailyLogViewModel screenVm
    property string childId
    property alias bare: barePopup
    property alias fresh: freshSheet
    Popup {
        id: barePopup
        parent: Overlay.overlay
        modal: true
        dim: true
        width: parent ? Math.min(parent.width, KestrinTheme.overlay.sheetMaxWidth) : 0
        height: parent ? parent.height * 0.92 : 0
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height : 0
        background: Rectangle { color: KestrinTheme.overlay.sheetBackground; radius: KestrinTheme.radius.sheet }
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 220 } }
    }
    KestrinBottomSheet {
        id: freshSheet
        sizing: SheetController.Draggable
        initialFraction: 0.92
        minFraction: 0.50
        maxFraction: 0.97
        sheetContent: Component {
            ChildLogEditor {
                screenViewModel: others.screenVm
                childId: others.childId
            }
        }
    }
}
)";

// Milliseconds from `tap` to the first frame the window shows after it; in
// `handled`, the part spent in the tap itself (the event handled).
double toFirstFrame(QQuickWindow *window, const std::function<void()> &tap, double *handled = nullptr) {
    std::atomic<qint64> at{-1};
    QElapsedTimer timer;
    auto c = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            qint64 none = -1;
            at.compare_exchange_strong(none, timer.nsecsElapsed());
        },
        Qt::DirectConnection);
    timer.start();
    tap();
    if (handled)
        *handled = double(timer.nsecsElapsed()) / 1e6;
    while (at.load() < 0 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    QObject::disconnect(c);
    return double(at.load()) / 1e6;
}

void click(QQuickWindow *window, QQuickItem *item) {
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    ScreenHarness h({.size = QSize(1100, 900), .failOnWarningsAtEnd = false});
    if (!h.signInQuickly(DemoUser::Teacher) || !h.push(QStringLiteral("/daily-log/") + kButterflies) ||
        !h.waitFor(QStringLiteral("tile_") + kChildren[1], 15000)) {
        std::fprintf(stderr, "the daily-log screen did not open\n");
        return 1;
    }
    QQuickWindow *window = h.window();
    QQuickItem *screen = h.find(QStringLiteral("dailyLogScreen"));
    QObject *sheet = screen->findChild<QObject *>(QStringLiteral("childLogEditorSheet"));
    QQmlComponent othersComponent(qmlEngine(screen));
    othersComponent.setData(kOthers, QUrl(QStringLiteral("file:///bench/EditorOthers.qml")));
    auto *others = qobject_cast<QQuickItem *>(othersComponent.createWithInitialProperties(
        {{QStringLiteral("screenVm"), screen->property("viewModel")}}, qmlContext(screen)));
    if (!others || !sheet) {
        std::fprintf(stderr, "%s\n", qPrintable(othersComponent.errorString()));
        return 1;
    }
    others->setParentItem(screen);
    QObject *bare = others->property("bare").value<QObject *>();
    QObject *fresh = others->property("fresh").value<QObject *>();
    QQuickItem *inert = h.find(QStringLiteral("dateText"));
    h.settle(1500); // the kept editor is made in the background meanwhile

    const auto waitClosed = [&](QObject *popup) {
        QElapsedTimer t;
        t.start();
        while (popup->property("visible").toBool() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        h.settle(250);
    };
    std::vector<double> keptMs, keptHandledMs, bareMs, freshMs, keptRatio, freshRatio;
    for (int s = -1; s < kSamples; ++s) { // the first round warms up
        const QString child = kChildren[(s + 2) % 2];
        QQuickItem *tile = h.find(QStringLiteral("tile_") + child);
        double kept = 0, keptHandled = 0, base = 0, made = 0;
        const auto runKept = [&] {
            kept = toFirstFrame(window, [&] { click(window, tile); }, &keptHandled);
            h.settle(300);
            QMetaObject::invokeMethod(sheet, "dismiss");
            waitClosed(sheet);
        };
        const auto runBare = [&] {
            base = toFirstFrame(window, [&] {
                click(window, inert);
                QMetaObject::invokeMethod(bare, "open");
            });
            h.settle(300);
            QMetaObject::invokeMethod(bare, "close");
            waitClosed(bare);
        };
        const auto runFresh = [&] {
            made = toFirstFrame(window, [&] {
                click(window, inert);
                others->setProperty("childId", child);
                QMetaObject::invokeMethod(fresh, "show", Q_ARG(QVariant, QVariant()));
            });
            h.settle(300);
            QMetaObject::invokeMethod(fresh, "dismiss");
            waitClosed(fresh);
        };
        if (s % 2 == 0) {
            runBare();
            runKept();
            runFresh();
        } else {
            runFresh();
            runKept();
            runBare();
        }
        if (s < 0)
            continue;
        keptMs.push_back(kept);
        keptHandledMs.push_back(keptHandled);
        bareMs.push_back(base);
        freshMs.push_back(made);
        keptRatio.push_back(kept / base);
        freshRatio.push_back(made / base);
    }
    h.clearWarnings();
    const auto k = bench::stats(keptMs), b = bench::stats(bareMs), f = bench::stats(freshMs);
    const auto kr = bench::stats(keptRatio), fr = bench::stats(freshRatio);
    std::printf("tap to first frame, %d samples, ms (min / median)\n", kSamples);
    std::printf("  bare popup                 %.1f / %.1f\n", b.min, b.median);
    std::printf("  child log editor (kept)    %.1f / %.1f\n", k.min, k.median);
    std::printf("  editor made at the opening %.1f / %.1f\n", f.min, f.median);
    const auto kh = bench::stats(keptHandledMs);
    std::printf("  (kept editor: the tap itself %.1f / %.1f)\n", kh.min, kh.median);
    std::printf("ratio kept editor / bare popup:  min %.2f  median %.2f\n", kr.min, kr.median);
    std::printf("ratio fresh editor / bare popup: min %.2f  median %.2f\n", fr.min, fr.median);
    return 0;
}
