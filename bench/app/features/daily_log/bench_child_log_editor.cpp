// From the tap on a child's tile to the first frame that shows the sheet
// opening (a frame still being drawn when the tap came is not it), the first
// frame that shows the child in it ("content shown"), and the frames of the
// slide-in that follows (the gaps over 16.7 ms and the longest,
// until the sheet is up), in the real window of the daily-log screen signed
// in as the Butterflies' teacher: the screen's own editor (kept between
// openings), beside a bare popup opened by the same tap with the same slide
// (the baseline), and beside the same editor made afresh at every opening.
// Samples interleaved, two children taken in turn; the first opening after
// the start (the warm-up round's, the kept editor's before any other) is
// printed on its own. Draws on a display (bench_window.h starts Xvfb when
// there is none). KESTRIN_BENCH_CHILDREN=1000 puts that many more children
// in the class (a large school).
//
// KESTRIN_BENCH_MARKS=1 marks each opening of the kept editor in the log and
// lists the events that held the GUI thread 3 ms or more meanwhile (with
// QSG_RENDER_TIMING=1 and QT_MESSAGE_PATTERN="%{time process} %{message}",
// beside the frames of both threads).

#include "screen_harness.h"

#include "bench_support.h"
#include "bench_window.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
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
        background: Rectangle { color: KestrinTheme.overlay.sheetBackground; radius: KestrinTheme.radius.sheet }
        property real slide: 1
        enter: Transition { NumberAnimation { property: "slide"; from: 1; to: 0; duration: 220; easing.type: Easing.OutCubic } }
        exit: Transition { NumberAnimation { property: "slide"; to: 1; duration: 180; easing.type: Easing.InCubic } }
        y: parent ? parent.height - height + slide * height : 0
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

// From `tap` to the sheet being up: the first frame that shows the sheet
// opening (ms after the tap; a frame that was being drawn when the tap came
// does not count), the part spent in the tap itself (the event handled), and
// the frames of the slide-in from that frame until the frame that shows the
// sheet up; and the first frame that shows the child (the kept editor is
// set up for the child while the sheet's first frame is drawn, and shows it
// from a later frame; `showsChild`, read with the GUI thread blocked).
struct Opening {
    double first = -1;
    double child = -1;
    double handled = 0;
    bench::FrameSpan slide;
};
Opening open(bench::FrameClock &clock, QObject *popup, const std::function<void()> &tap,
             const std::function<bool()> &showsChild = {}) {
    Opening o;
    clock.start([popup] { return popup->property("visible").toBool(); }, showsChild);
    tap();
    o.handled = clock.elapsedMs();
    double upAt = -1;
    while (clock.elapsedMs() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (upAt < 0 && popup->property("opened").toBool())
            upAt = clock.elapsedMs();
        if (upAt >= 0 && clock.elapsedMs() > upAt + 50)
            break;
    }
    clock.stop();
    const std::vector<double> swaps = clock.swaps();
    // The last frame of the slide is the first one after the sheet is up.
    double until = upAt;
    for (double at : swaps)
        if (at >= upAt) {
            until = at;
            break;
        }
    const double shown = clock.shownAt();
    o.slide = bench::frameSpan(swaps, std::max(shown, 0.0), until);
    o.first = shown >= 0 ? shown : o.slide.first;
    o.child = showsChild ? clock.laterShownAt() : o.first;
    return o;
}

void click(QQuickWindow *window, QQuickItem *item) {
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// With KESTRIN_BENCH_MARKS: the events that took the GUI thread long while
// marked, with their receivers.
class TimedApp : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    bool marking = false;
    bool notify(QObject *receiver, QEvent *event) override {
        if (!marking)
            return QGuiApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const int type = event->type();
        const QString what = QString::fromLatin1(receiver->metaObject()->className()) + u' ' + receiver->objectName();
        const bool done = QGuiApplication::notify(receiver, event);
        if (t.elapsed() >= 3)
            qInfo("  event %d to %s took %lld ms", type, qPrintable(what), t.elapsed());
        return done;
    }
};

} // namespace

int main(int argc, char **argv) {
    bench::Display display;
    if (!display.ensure())
        return 1;
    TimedApp app(argc, argv);
    // KESTRIN_BENCH_CHILDREN=n: n more children in the class (a large school),
    // listed after the two the benchmark opens.
    const int more = qEnvironmentVariableIntValue("KESTRIN_BENCH_CHILDREN");
    if (more > 0)
        ScreenHarness::server().store().execScript(QStringLiteral(R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %3)
INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth, gender, photo_consent, enrollment_date)
SELECT printf('5c4f2a10-0000-4000-8000-%012d', 500000 + i), '%1', '%2', 'Zanele ' || i, 'Zulu', '2022-05-01',
       CASE i % 2 WHEN 0 THEN 'female' ELSE 'male' END, 1, '2024-01-15' FROM n;
)").arg(QString::fromLatin1(standin::StandinServer::kDemoSchoolId), kButterflies, QString::number(more)));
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
    bench::FrameClock clock(window);
    struct Series {
        std::vector<double> first, child, handled, over, worst;
        void add(const Opening &o) {
            first.push_back(o.first);
            child.push_back(o.child);
            handled.push_back(o.handled);
            over.push_back(o.slide.over);
            worst.push_back(o.slide.worst);
        }
    } kept, bareS, freshS;
    std::vector<double> keptRatio, freshRatio;
    for (int s = -1; s < kSamples; ++s) { // the first round warms up
        const QString child = kChildren[(s + 2) % 2];
        QQuickItem *tile = h.find(QStringLiteral("tile_") + child);
        Opening k, b, f;
        const auto runKept = [&] {
            if (qEnvironmentVariableIsSet("KESTRIN_BENCH_MARKS"))
                qInfo("<<kept opening>>");
            app.marking = qEnvironmentVariableIsSet("KESTRIN_BENCH_MARKS");
            k = open(clock, sheet, [&] { click(window, tile); }, [sheet, child] {
                auto *editor = sheet->property("contentObject").value<QQuickItem *>();
                QObject *vm = editor ? editor->property("viewModel").value<QObject *>() : nullptr;
                return editor && vm && editor->isVisible() && editor->parentItem() &&
                       editor->parentItem()->opacity() == 1 && vm->property("childId").toString() == child;
            });
            app.marking = false;
            if (qEnvironmentVariableIsSet("KESTRIN_BENCH_MARKS"))
                qInfo("<<kept up: first %.1f worst %.1f>>", k.first, k.slide.worst);
            h.settle(300);
            QMetaObject::invokeMethod(sheet, "dismiss");
            waitClosed(sheet);
        };
        const auto runBare = [&] {
            b = open(clock, bare, [&] {
                click(window, inert);
                QMetaObject::invokeMethod(bare, "open");
            });
            h.settle(300);
            QMetaObject::invokeMethod(bare, "close");
            waitClosed(bare);
        };
        const auto runFresh = [&] {
            f = open(clock, fresh, [&] {
                click(window, inert);
                others->setProperty("childId", child);
                QMetaObject::invokeMethod(fresh, "show", Q_ARG(QVariant, QVariant()));
            });
            h.settle(300);
            QMetaObject::invokeMethod(fresh, "dismiss");
            waitClosed(fresh);
        };
        if (s < 0) { // the kept editor's opening is the first of the run
            runKept();
            runBare();
            runFresh();
        } else if (s % 2 == 0) {
            runBare();
            runKept();
            runFresh();
        } else {
            runFresh();
            runKept();
            runBare();
        }
        if (s < 0) {
            // The first opening after the app started.
            std::printf("first opening after the start: kept editor first frame %.1f ms, child shown %.1f ms, "
                        "worst slide-in frame %.1f ms (tap %.1f ms); bare popup worst %.1f ms\n",
                        k.first, k.child, k.slide.worst, k.handled, b.slide.worst);
            continue;
        }
        kept.add(k);
        bareS.add(b);
        freshS.add(f);
        keptRatio.push_back(k.first / b.first);
        freshRatio.push_back(f.first / b.first);
    }
    h.clearWarnings();
    std::printf("tap to first frame and the slide-in's frames, %d samples (min / median)\n", kSamples);
    const auto line = [](const char *name, const Series &x) {
        const auto first = bench::stats(x.first), child = bench::stats(x.child), over = bench::stats(x.over),
                   worst = bench::stats(x.worst);
        std::printf("  %-26s first frame %.1f / %.1f ms; content shown %.1f / %.1f ms; slide-in frames over 16.7 ms "
                    "%.0f / %.0f, worst %.1f / %.1f ms\n",
                    name, first.min, first.median, child.min, child.median, over.min, over.median, worst.min,
                    worst.median);
    };
    line("bare popup", bareS);
    line("child log editor (kept)", kept);
    line("editor made at the opening", freshS);
    const auto kh = bench::stats(kept.handled);
    const double keptWorst = *std::max_element(kept.worst.begin(), kept.worst.end());
    std::printf("  (kept editor: the tap itself %.1f / %.1f ms; its worst slide-in frame of all %.1f ms, goal <= 33)\n",
                kh.min, kh.median, keptWorst);
    const auto kr = bench::stats(keptRatio), fr = bench::stats(freshRatio);
    std::printf("first frame, ratio kept editor / bare popup:  min %.2f  median %.2f\n", kr.min, kr.median);
    std::printf("first frame, ratio fresh editor / bare popup: min %.2f  median %.2f\n", fr.min, fr.median);
    return 0;
}
