// The frames of screens opening in the real window, signed in as the
// headmaster: the calendar (its branch chosen from the home branch: the
// first time in the run, the first time after each sign-in, and again) and
// a conversation (pushed over the messages), each
// beside a bare page pushed the same way (the baseline: the router's page
// for a screen to come, with nothing to read or draw). Samples interleaved.
//
// While a screen opens, a small item of the benchmark's own turns in a
// corner: the window then draws frames all along, and a gap between two of
// them is how long the GUI thread held everything back, as a spinner or a
// slide on show would have stalled. Reported per opening: the first frame
// after the tap, the worst gap until the screen shows its rows and stands
// still, and how many gaps were longer than 33 ms. Then, the turning item
// gone and the screen settled, the frames drawn over a quiet second, when
// nothing on the screen changes (none is the goal).
//
// Draws on a display (bench_window.h starts Xvfb when there is none).
// KESTRIN_BENCH_LARGE=1 opens them on a large school (bench/large_school.h);
// the stand-in runs on this process's GUI thread, so that its own work on a
// large school's reads shows here too: bench_large_school measures the app
// alone. KESTRIN_BENCH_MARKS=1 lists the events that held the GUI thread 8 ms or
// more while screens opened, with their receivers. KESTRIN_BENCH_TRACE=1
// instead opens each screen a few times without the turning item (a long
// conversation of 2,000 messages too) and prints the times of its frames;
// with KESTRIN_BENCH_MOVES=1 also, at each frame prepared, the items whose
// place, size, opacity or text changed since the one before.

#include "screen_harness.h"

#include "core/router/router.h"

#include "bench_support.h"
#include "bench_window.h"
#include "large_school.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace kestrin;
using namespace kestrin::test;

namespace {

constexpr int kSamples = 7;
constexpr double kBudgetMs = 33.0;
const QString kThread = QStringLiteral("5c4f2a10-0000-4000-8000-000000004201");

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
        if (t.elapsed() >= 8)
            qInfo("  event %d to %s took %lld ms", type, qPrintable(what), t.elapsed());
        return done;
    }
};

// The turning item: keeps the window drawing while it is there.
const char *kTicker = R"(import QtQuick
Rectangle {
    width: 6; height: 6; color: "#808080"
    NumberAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite }
}
)";

bool shows(QQuickItem *item) {
    if (!item)
        return false;
    for (QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0.0)
            return false;
    return true;
}

QList<QQuickItem *> itemsUnder(QQuickItem *root) {
    QList<QQuickItem *> all{root};
    for (QQuickItem *child : root->childItems())
        all += itemsUnder(child);
    return all;
}

bool stacksStill(QQuickItem *root) {
    for (QQuickItem *item : itemsUnder(root))
        if (item->inherits("QQuickStackView") && item->isVisible() && item->property("busy").toBool())
            return false;
    return true;
}

struct Opening {
    double first = -1;   // the first frame after the tap (ms)
    double handled = 0;  // the tap itself (ms)
    double worst = 0;    // the longest gap between frames until the screen stood still
    int over = 0;        // gaps over the budget
    int quiet = -1;      // frames drawn over a quiet second after it
};

struct Series {
    std::vector<double> first, handled, worst, over, quiet;
    void add(const Opening &o) {
        first.push_back(o.first);
        handled.push_back(o.handled);
        worst.push_back(o.worst);
        over.push_back(o.over);
        quiet.push_back(o.quiet);
    }
    void print(const char *name) const {
        const auto f = bench::stats(first), h = bench::stats(handled), w = bench::stats(worst),
                   o = bench::stats(over), q = bench::stats(quiet);
        const double worstOfAll = *std::max_element(worst.begin(), worst.end());
        const double quietMost = *std::max_element(quiet.begin(), quiet.end());
        std::printf("  %-30s first frame %6.1f / %6.1f ms (tap %5.1f / %5.1f); worst frame %6.1f / %6.1f ms, "
                    "of all %6.1f; over 33 ms %.0f / %.0f; quiet second %.0f / %.0f frames, most %.0f\n",
                    name, f.min, f.median, h.min, h.median, w.min, w.median, worstOfAll, o.min, o.median, q.min,
                    q.median, quietMost);
    }
};

class Bench {
public:
    Bench(ScreenHarness &h, TimedApp &app) : m_h(h), m_app(app), m_clock(h.window()) {
        m_tickerComponent = std::make_unique<QQmlComponent>(qmlEngine(h.find(QStringLiteral("mainShell"))));
        m_tickerComponent->setData(kTicker, QUrl(QStringLiteral("file:///bench/Ticker.qml")));
    }

    // Runs `action`, then the event loop until `ready` holds with every stack
    // still, and 300 ms more; then counts the frames of a quiet second.
    // KESTRIN_BENCH_TRACE: the frames of an opening without the turning item.
    void trace(const char *name, const std::function<void()> &action, const std::function<bool()> &ready) {
        // What moves: the items whose place, size, opacity or text changed
        // since the frame before, as each frame is prepared.
        QHash<QQuickItem *, QString> looks;
        const auto lookOf = [](QQuickItem *i) {
            const QPointF at = i->mapToScene(QPointF(0, 0));
            QString text = i->property("text").toString().left(12);
            return QStringLiteral("%1,%2 %3x%4 o%5 v%6 r%7 %8 cy%9")
                .arg(at.x()).arg(at.y()).arg(i->width()).arg(i->height()).arg(i->opacity()).arg(i->isVisible())
                .arg(i->rotation()).arg(text).arg(i->property("contentY").toDouble());
        };
        const bool moves = qEnvironmentVariableIsSet("KESTRIN_BENCH_MOVES");
        auto watch = QObject::connect(m_h.window(), &QQuickWindow::afterAnimating, m_h.window(), [&] {
            if (!moves)
                return;
            QStringList changed;
            for (QQuickItem *i : itemsUnder(m_h.window()->contentItem())) {
                const QString look = lookOf(i);
                auto it = looks.find(i);
                if (it != looks.end() && *it != look && i->isVisible())
                    changed << QStringLiteral("%1 %2 [%3 -> %4]").arg(QString::fromLatin1(i->metaObject()->className()), i->objectName(), *it, look);
                looks[i] = look;
            }
            std::printf("  frame at %.0f: %lld changed\n", m_clock.elapsedMs(), qsizetype(changed.size()));
            for (const QString &c : changed.mid(0, 6))
                std::printf("    %s\n", qPrintable(c));
        });
        m_clock.start();
        action();
        double readyAt = -1;
        while (m_clock.elapsedMs() < 4000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            if (readyAt < 0 && ready() && stacksStill(m_h.window()->contentItem()))
                readyAt = m_clock.elapsedMs();
        }
        m_clock.stop();
        QObject::disconnect(watch);
        QQuickItem *focused = m_h.window()->activeFocusItem();
        std::printf("trace %s: window active %d, focus on %s %s; ready at %.0f ms; frames:", name,
                    int(m_h.window()->isActive()), focused ? focused->metaObject()->className() : "-",
                    focused ? qPrintable(focused->objectName()) : "", readyAt);
        for (double at : m_clock.swaps())
            std::printf(" %.0f", at);
        std::printf("\n");
    }

    Opening open(const char *name, const std::function<void()> &action, const std::function<bool()> &ready) {
        Opening o;
        auto *ticker = qobject_cast<QQuickItem *>(m_tickerComponent->create());
        if (!ticker) {
            std::fprintf(stderr, "%s\n", qPrintable(m_tickerComponent->errorString()));
            std::exit(1);
        }
        ticker->setParentItem(m_h.window()->contentItem());
        ticker->setZ(1e6);
        m_h.settle(150); // the ticker drawing steadily
        const bool marks = qEnvironmentVariableIsSet("KESTRIN_BENCH_MARKS");
        if (marks)
            qInfo("<<%s>>", name);
        m_app.marking = marks;
        m_clock.start();
        action();
        o.handled = m_clock.elapsedMs();
        double readyAt = -1;
        while (m_clock.elapsedMs() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            if (readyAt < 0 && ready() && stacksStill(m_h.window()->contentItem()))
                readyAt = m_clock.elapsedMs();
            if (readyAt >= 0 && m_clock.elapsedMs() > readyAt + 300)
                break;
        }
        m_app.marking = false;
        m_clock.stop();
        if (readyAt < 0) {
            std::fprintf(stderr, "%s: the screen did not come\n", name);
            std::exit(1);
        }
        const std::vector<double> swaps = m_clock.swaps();
        const bench::FrameSpan span = bench::frameSpan(swaps, 0, readyAt + 300, kBudgetMs);
        o.first = span.first;
        o.worst = std::max(span.worst, span.first);
        o.over = span.over + (span.first > kBudgetMs ? 1 : 0);
        if (marks)
            qInfo("<<%s: first %.1f worst %.1f>>", name, o.first, o.worst);
        delete ticker;
        // The quiet second: the window's own frames only.
        m_h.settle(700);
        m_clock.start();
        const QDeadlineTimer quiet(1000);
        while (!quiet.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        m_clock.stop();
        o.quiet = int(m_clock.swaps().size());
        return o;
    }

private:
    ScreenHarness &m_h;
    TimedApp &m_app;
    bench::FrameClock m_clock;
    std::unique_ptr<QQmlComponent> m_tickerComponent;
};

} // namespace

int main(int argc, char **argv) {
    bench::Display display;
    if (!display.ensure())
        return 1;
    TimedApp app(argc, argv);
    if (qEnvironmentVariableIntValue("KESTRIN_BENCH_LARGE") == 1)
        bench::seedLargeSchool(ScreenHarness::server());
    ScreenHarness h({.size = QSize(1280, 860), .failOnWarningsAtEnd = false});
    // Signed in as a user does it: the email and password typed.
    if (!h.signIn(DemoUser::Headmaster)) {
        std::fprintf(stderr, "no sign-in\n");
        return 1;
    }
    h.settle(1500);
    Router *router = h.router();
    Bench bench(h, app);

    const auto home = [&] {
        if (!h.go(QStringLiteral("/home")))
            std::exit(1);
        h.settle(500);
    };
    const auto calendarReady = [&] {
        QQuickItem *screen = h.find(QStringLiteral("calendarScreen"));
        if (!shows(screen) || !shows(h.find(QStringLiteral("calendarBody"))))
            return false;
        QObject *vm = screen->property("viewModel").value<QObject *>();
        return vm && vm->property("panelFooter").toInt() != 0;
    };
    const auto threadReady = [&] {
        QQuickItem *list = h.find(QStringLiteral("messageList"));
        return shows(list) && list->property("count").toInt() > 0;
    };
    const auto bareReady = [&] { return shows(h.find(QStringLiteral("comingSoonScreen"))); };
    const auto pushBare = [&] {
        router->pushPage(QStringLiteral("Kestrin.App"), QStringLiteral("ComingSoonScreen"),
                         {{QStringLiteral("title"), QStringLiteral("Bare")}});
    };
    const auto leaveBare = [&] {
        router->pop();
        h.settle(500);
    };

    // 1. The calendar chosen from home: its first opening, then again and again.
    Series calendarFirst, calendarAgain, bareOnHome;
    Opening o = bench.open("calendar, first", [&] { router->go(QStringLiteral("/calendar")); }, calendarReady);
    calendarFirst.add(o);
    home();
    bench.open("bare page (warm-up)", pushBare, bareReady);
    leaveBare();
    for (int s = 0; s < kSamples; ++s) {
        const auto calendar = [&] {
            calendarAgain.add(bench.open("calendar, again", [&] { router->go(QStringLiteral("/calendar")); },
                                         calendarReady));
            home();
        };
        const auto bare = [&] {
            bareOnHome.add(bench.open("bare page", pushBare, bareReady));
            leaveBare();
        };
        bench::inTurns(s, calendar, bare);
    }

    // The calendar's first opening after each sign-in (its branch made
    // afresh; the app's types already loaded), beside the bare page.
    Series calendarSignedIn, bareSignedIn;
    for (int s = 0; s < kSamples; ++s) {
        if (!h.signOut() || !h.signInQuickly(DemoUser::Headmaster)) {
            std::fprintf(stderr, "no sign-in again\n");
            return 1;
        }
        h.settle(1500);
        const auto calendar = [&] {
            calendarSignedIn.add(bench.open("calendar, first after a sign-in",
                                            [&] { router->go(QStringLiteral("/calendar")); }, calendarReady));
            home();
        };
        const auto bare = [&] {
            bareSignedIn.add(bench.open("bare page", pushBare, bareReady));
            leaveBare();
        };
        bench::inTurns(s, calendar, bare);
    }

    // 2. A conversation pushed over the messages.
    if (!h.go(QStringLiteral("/messages")))
        return 1;
    h.settle(1000);
    Series thread, bareOnMessages;
    const QString threadLocation = QStringLiteral("/messages/thread/") + kThread;
    const auto leaveThread = [&] {
        router->pop();
        h.settle(500);
    };
    if (qEnvironmentVariableIsSet("KESTRIN_BENCH_TRACE")) {
        const QString big = bench::kLargeThread;
        if (qEnvironmentVariableIntValue("KESTRIN_BENCH_LARGE") != 1)
            ScreenHarness::server().store().execScript(QStringLiteral(R"(
INSERT INTO message_threads (id, school_id, child_id, subject, is_closed, created_at) VALUES
    ('%2', '%1', NULL, 'Bench: a long conversation', 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-60 days'));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
INSERT INTO messages (id, thread_id, sender_id, body, read_at, created_at)
SELECT printf('5c4f2a10-0000-4000-8000-%012d', 800000 + i), '%2',
       CASE i % 3 WHEN 0 THEN '5c4f2a10-0000-4000-8000-0000000000a1' ELSE '5c4f2a10-0000-4000-8000-000000004a01' END,
       CASE i % 4 WHEN 0 THEN 'Thank you!'
                  WHEN 1 THEN 'She slept well today and ate all of her lunch. We painted with our hands this morning.'
                  ELSE 'Message ' || i END,
       NULL, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-' || ((2000 - i) * 40) || ' minutes') FROM n;
)").arg(QString::fromLatin1(standin::StandinServer::kDemoSchoolId), big));
        for (int i = 0; i < 3; ++i) {
            bench.trace("big thread", [&] { router->push(QStringLiteral("/messages/thread/") + big); }, threadReady);
            leaveThread();
        }
        for (int i = 0; i < 3; ++i) {
            bench.trace("thread", [&] { router->push(threadLocation); }, threadReady);
            leaveThread();
            bench.trace("bare", pushBare, bareReady);
            leaveBare();
        }
        home();
        for (int i = 0; i < 3; ++i) {
            bench.trace("calendar", [&] { router->go(QStringLiteral("/calendar")); }, calendarReady);
            home();
        }
        return 0;
    }
    for (int s = -1; s < kSamples; ++s) { // the first round warms up
        Opening t, b;
        const auto openThread = [&] {
            t = bench.open("thread", [&] { router->push(threadLocation); }, threadReady);
            leaveThread();
        };
        const auto openBare = [&] {
            b = bench.open("bare page", pushBare, bareReady);
            leaveBare();
        };
        bench::inTurns(s, openThread, openBare);
        if (s < 0)
            continue;
        thread.add(t);
        bareOnMessages.add(b);
    }
    h.clearWarnings();

    std::printf("opening frames, %d samples (min / median), a turning item keeping the window drawing\n", kSamples);
    calendarFirst.print("calendar, first of the run");
    calendarSignedIn.print("calendar, first after sign-in");
    bareSignedIn.print("bare page after sign-in");
    calendarAgain.print("calendar, opened again");
    bareOnHome.print("bare page over home");
    thread.print("conversation");
    bareOnMessages.print("bare page over messages");
    const auto ratio = [](const char *what, const Series &a, const Series &b) {
        std::vector<double> r;
        for (size_t i = 0; i < a.worst.size(); ++i)
            r.push_back(a.worst[i] / b.worst[i]);
        const auto s = bench::stats(r);
        std::printf("worst frame, ratio %-36s min %5.2f  median %5.2f\n", what, s.min, s.median);
    };
    ratio("calendar after sign-in / bare page:", calendarSignedIn, bareSignedIn);
    ratio("calendar again / bare page:", calendarAgain, bareOnHome);
    ratio("conversation / bare page:", thread, bareOnMessages);
    return 0;
}
