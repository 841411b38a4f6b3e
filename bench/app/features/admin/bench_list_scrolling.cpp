// Frames while scrolling long lists, in the real window: a thread of 2,000
// messages (the screen shows the newest 500), the invoices of 1,500 fee
// lines (the screen shows 500), manage children with 1,000 more children and
// the audit log with 10,000 entries (the screen's own rows as the stand-in
// sent them, repeated into its list model: the screen asks for the newest
// 200 only), beside a bare 10,000-row ListView in a window of its own (the
// baseline), taken in turn. Each run scrolls 300 frames, 64 pixels a frame
// (turning at either end), and counts the frames over 16.7 ms and the worst
// one. Draws on a display (bench_window.h starts Xvfb when there is none).
//
// KESTRIN_BENCH_ROUNDS (default 3) sets the rounds; KESTRIN_BENCH_LISTS (a
// comma list of thread, invoices, children, audit) measures some lists only.

#include "screen_harness.h"

#include "features/admin/audit_log_view_model.h"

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
#include <cstdio>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kBenchThread = QStringLiteral("5c4f2a10-0000-4000-8000-0000000042ff");

// The audit list's rows, repeated (with ids of their own) to `count`.
void fillAuditRows(QQuickItem *list, int count) {
    auto *model = static_cast<RecordListModel<AuditTileRow> *>(list->property("model").value<QAbstractItemModel *>());
    const QList<AuditTileRow> loaded = model->records();
    QList<AuditTileRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count && !loaded.isEmpty(); ++i) {
        AuditTileRow row = loaded.at(i % loaded.size());
        row.id = QStringLiteral("bench-%1").arg(i);
        rows << row;
    }
    model->setRecords(rows);
}

constexpr int kFrames = 300;
constexpr double kStep = 64;
constexpr double kBudgetMs = 16.7;

const char *kBareList = R"(import QtQuick
import QtQuick.Controls
Rectangle {
    anchors.fill: parent
    color: "white"
    property alias list: list
    ListView {
        id: list
        anchors.fill: parent
        clip: true
        model: 10000
        delegate: Label {
            required property int index
            width: ListView.view.width
            height: 64
            padding: 16
            text: "Row " + index
        }
    }
})";

struct Frames {
    int over = 0;
    double worst = 0;
};

// Scrolls `list` (a Flickable) one step before every frame, for kFrames frames.
Frames scroll(QQuickWindow *window, QQuickItem *list) {
    list->setProperty("contentY", list->property("originY").toDouble());
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    bench::FrameClock clock(window);
    double direction = 1;
    auto step = QObject::connect(window, &QQuickWindow::afterAnimating, list, [&] {
        const double top = list->property("originY").toDouble();
        const double bottom = top + list->property("contentHeight").toDouble() - list->height();
        double y = list->property("contentY").toDouble() + direction * kStep;
        if (y > bottom || y < top) {
            direction = -direction;
            y = std::clamp(y, top, std::max(top, bottom));
        }
        list->setProperty("contentY", y);
    });
    clock.start();
    window->update();
    while (int(clock.swaps().size()) <= kFrames && clock.elapsedMs() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    QObject::disconnect(step);
    clock.stop();
    const bench::FrameSpan span = bench::frameSpan(clock.swaps(), 0, 1e12, kBudgetMs);
    return {span.over, span.worst};
}

void seed() {
    const QString school = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
    const QString klass = QString::fromLatin1(standin::StandinServer::kDemoClassId);
    const QString owner = QString::fromLatin1(standin::StandinServer::kDemoOwnerId);
    ScreenHarness::server().store().execScript(QStringLiteral(R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth, gender, photo_consent, enrollment_date)
SELECT printf('5c4f2a10-0000-4000-8000-%012d', 500000 + i), '%1', '%2', 'Child ' || i, 'Bench', '2022-05-01',
       CASE i % 2 WHEN 0 THEN 'female' ELSE 'male' END, 1, '2024-01-15' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
INSERT INTO audit_log (id, school_id, table_name, record_id, action, user_id, user_email, old_data, new_data, created_at)
SELECT printf('5c4f2a10-0000-4000-8000-%012d', 600000 + i), '%1', 'children',
       printf('5c4f2a10-0000-4000-8000-%012d', 500000 + (i % 1000) + 1), CASE i % 3 WHEN 0 THEN 'INSERT' WHEN 1 THEN 'UPDATE' ELSE 'DELETE' END,
       '5c4f2a10-0000-4000-8000-0000000000a1', 'headmaster@demo.kestrin.test',
       '{"first_name":"Child","medical_notes":null}', '{"first_name":"Child","medical_notes":"Checked ' || i || '"}',
       strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-' || i || ' minutes') FROM n;
INSERT INTO fees (id, school_id, name, due_date, billing_period_start, billing_period_end) VALUES
    ('5c4f2a10-0000-4000-8000-000000700001', '%1', 'Bench tuition', date('now', '+7 days'), date('now', 'start of month'), date('now', 'start of month', '+1 month', '-1 days')),
    ('5c4f2a10-0000-4000-8000-000000700002', '%1', 'Bench meals', date('now', '-7 days'), date('now', 'start of month', '-1 month'), date('now', 'start of month', '-1 days'));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)
INSERT INTO fee_assignments (id, fee_id, child_id, base_amount, discount_pct, final_amount, status, created_at)
SELECT printf('5c4f2a10-0000-4000-8000-%012d', 700100 + i), printf('5c4f2a10-0000-4000-8000-%012d', 700001 + (i - 1) / 750),
       printf('5c4f2a10-0000-4000-8000-%012d', 500000 + ((i - 1) % 750) + 1), 2450 + (i % 7) * 100, 0, 2450 + (i % 7) * 100,
       CASE i % 5 WHEN 0 THEN 'paid' WHEN 1 THEN 'overdue' WHEN 2 THEN 'partial' ELSE 'pending' END,
       strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-' || i || ' minutes') FROM n;
INSERT INTO message_threads (id, school_id, child_id, subject, is_closed, created_at) VALUES
    ('%4', '%1', NULL, 'Bench: a long conversation', 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-60 days'));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
INSERT INTO messages (id, thread_id, sender_id, body, read_at, created_at)
SELECT printf('5c4f2a10-0000-4000-8000-%012d', 800000 + i), '%4',
       CASE i % 3 WHEN 0 THEN '%3' ELSE '5c4f2a10-0000-4000-8000-000000004a01' END,
       CASE i % 4 WHEN 0 THEN 'Thank you!'
                  WHEN 1 THEN 'She slept well today and ate all of her lunch. We painted with our hands this morning.'
                  WHEN 2 THEN 'Could you remind us to pack a spare jersey tomorrow? It is getting cold in the mornings and she forgot hers.'
                  ELSE 'Message ' || i END,
       CASE WHEN i % 2 = 0 THEN strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-1 minutes') END,
       strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-' || ((2000 - i) * 40) || ' minutes') FROM n;
)").arg(school, klass, owner, kBenchThread));
}

} // namespace

int main(int argc, char **argv) {
    bench::Display display;
    if (!display.ensure())
        return 1;
    QGuiApplication app(argc, argv);
    seed();
    // The reads of 1,500 invoice lines take the stand-in longer than a hosted
    // database; what is measured here is the scrolling.
    standin::rest::RequestBudget budget = ScreenHarness::server().requestBudget();
    budget.statementTimeoutMs = 0;
    budget.maxRows = 0;
    ScreenHarness::server().setRequestBudget(budget);
    const QSize size(1100, 900);
    ScreenHarness h({.size = size, .failOnWarningsAtEnd = false});
    if (!h.signInQuickly(DemoUser::Owner)) {
        std::fprintf(stderr, "no sign-in\n");
        return 1;
    }
    QQuickWindow *window = h.window();

    // The bare list in a window of its own: nothing of the app draws beside it.
    QQuickWindow bareWindow;
    bareWindow.resize(size);
    bareWindow.setPosition(window->position() + QPoint(size.width() + 20, 0));
    QQmlComponent bareComponent(qmlEngine(h.find(QStringLiteral("rootRouterView"))));
    bareComponent.setData(kBareList, QUrl(QStringLiteral("file:///bench/BareList.qml")));
    auto *bare = qobject_cast<QQuickItem *>(bareComponent.create());
    if (!bare) {
        std::fprintf(stderr, "%s\n", qPrintable(bareComponent.errorString()));
        return 1;
    }
    bare->setParentItem(bareWindow.contentItem());
    bareWindow.show();
    auto *bareList = bare->property("list").value<QQuickItem *>();
    if (!QTest::qWaitForWindowExposed(&bareWindow, 20000)) {
        std::fprintf(stderr, "FAIL: the bare list's window did not show\n");
        return 1;
    }
    scroll(&bareWindow, bareList); // its first frames (shaders, glyphs) are not counted

    const auto open = [&](const QString &location, const QString &listName, int atLeast) -> QQuickItem * {
        if (!h.go(location))
            return nullptr;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            QQuickItem *list = h.find(listName);
            if (list && list->isVisible() && list->property("count").toInt() >= atLeast)
                return list;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return nullptr;
    };
    struct Series {
        QString key;
        const char *name;
        QString location, listName;
        int atLeast = 0;
        bool fill = false;
        int shown = 0;
        std::vector<double> over, worst, overRatio, worstRatio;
    };
    std::vector<Series> lists{
        {"thread", "thread (2,000 messages)", "/messages/thread/" + kBenchThread, "messageList", 500},
        {"invoices", "invoices (1,500)", "/billing/invoices", "invoiceList", 500},
        {"children", "manage children (1,000+)", "/admin/children", "childList", 1000},
        {"audit", "audit log (10,000 rows)", "/admin/audit", "auditList", 100, true},
    };
    const QStringList only = qEnvironmentVariable("KESTRIN_BENCH_LISTS").split(u',', Qt::SkipEmptyParts);
    if (!only.isEmpty())
        std::erase_if(lists, [&](const Series &s) { return !only.contains(s.key); });
    const int rounds = qEnvironmentVariableIntValue("KESTRIN_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("KESTRIN_BENCH_ROUNDS") : 3;
    Series baseline{"bare", "bare 10,000-row list"};
    for (int round = 0; round < rounds; ++round) {
        bareWindow.raise();
        const Frames b = scroll(&bareWindow, bareList);
        baseline.over.push_back(b.over);
        baseline.worst.push_back(b.worst);
        window->raise();
        // The lists in a turn that moves on by one each round.
        for (size_t k = 0; k < lists.size(); ++k) {
            Series &s = lists[(k + size_t(round)) % lists.size()];
            QQuickItem *list = open(s.location, s.listName, s.atLeast);
            if (!list) {
                std::fprintf(stderr, "FAIL: %s did not show its rows\n", s.name);
                return 1;
            }
            if (s.fill)
                fillAuditRows(list, 10000);
            s.shown = list->property("count").toInt();
            const Frames f = scroll(window, list);
            s.over.push_back(f.over);
            s.worst.push_back(f.worst);
            s.overRatio.push_back(double(f.over + 1) / double(b.over + 1));
            s.worstRatio.push_back(f.worst / b.worst);
            h.go(QStringLiteral("/home"));
        }
    }
    h.clearWarnings();
    std::printf("%d frames a run, %d rounds, frames over %.1f ms counted\n", kFrames, rounds, kBudgetMs);
    const auto o = bench::stats(baseline.over), w = bench::stats(baseline.worst);
    std::printf("  %-26s over: min %.0f median %.0f; worst ms: min %.1f median %.1f\n", baseline.name, o.min, o.median,
                w.min, w.median);
    for (const Series &s : lists) {
        const auto so = bench::stats(s.over), sw = bench::stats(s.worst);
        const auto orr = bench::stats(s.overRatio), wr = bench::stats(s.worstRatio);
        std::printf("  %-26s over: min %.0f median %.0f; worst ms: min %.1f median %.1f (%d rows shown)\n", s.name,
                    so.min, so.median, sw.min, sw.median, s.shown);
        std::printf("    ratio to the bare list: (over+1) min %.2f median %.2f (goal <= 2); worst min %.2f median %.2f\n",
                    orr.min, orr.median, wr.min, wr.median);
    }
    return 0;
}
