// Frames while scrolling long lists, in the real window: a thread of 2,000
// messages (the screen shows the newest 500), the invoices of 1,500 fee
// lines (the screen shows 500), manage children with 1,000 more children and
// the audit log with 10,000 entries (the screen's own rows as the stand-in
// sent them, repeated into its list model: the screen asks for the newest
// 200 only). Each list is measured right after a bare ListView of its own
// shape, in a window of its own of the app window's size: the same viewport,
// the same row height and the same texts in the same fonts a row of the
// screen draws, and nothing else (no backgrounds, icons, layouts or
// controls). Both windows share the process's scene graph settings (the host's
// atlas size, one render loop); while one scrolls the other shows a page at
// rest, and the app window has no focused field (no cursor blinks). Anything
// in the app window that changes by itself during a run is printed. Each run
// scrolls 300 frames, 64 pixels a frame (turning at either end), and counts
// the frames over 16.7 ms and the worst one. Draws on a display
// (bench_window.h starts Xvfb when there is none).
//
// KESTRIN_BENCH_ROUNDS (default 3) sets the rounds; KESTRIN_BENCH_LISTS (a
// comma list of thread, invoices, children, audit) measures some lists only.

#include "screen_harness.h"

#include "features/admin/audit_log_view_model.h"

#include "bench_support.h"
#include "bench_window.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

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

// One text of a row as drawn: what it says and in which font.
struct RowText {
    QString text;
    QString family;
    int pixelSize = 14;
    bool bold = false;
};
// A row of a list as the screen draws it: its height (the list's spacing
// included) and its texts, read from the row the list shows first.
struct RowShape {
    double height = 64;
    QList<RowText> texts;
};

void collectTexts(QQuickItem *item, QList<RowText> &texts) {
    if (!item->isVisible() || item->opacity() == 0)
        return;
    // Every kind of drawn text (Text, Label, and the text of a field).
    if (item->inherits("QQuickText") || item->inherits("QQuickTextInput")) {
        const QString text = item->property("text").toString();
        if (!text.isEmpty()) {
            const QFont font = item->property("font").value<QFont>();
            texts << RowText{text, font.family(), font.pixelSize() > 0 ? font.pixelSize() : 14,
                             font.weight() >= QFont::DemiBold};
        }
    }
    for (QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}

RowShape rowShape(QQuickItem *list) {
    RowShape shape;
    auto *content = list->property("contentItem").value<QQuickItem *>();
    const double spacing = list->property("spacing").toDouble();
    QQuickItem *first = nullptr;
    for (QQuickItem *row : content->childItems())
        if (row->isVisible() && row->height() > 0 && !row->childItems().isEmpty() && (!first || row->y() < first->y()))
            first = row;
    if (qEnvironmentVariableIsSet("KESTRIN_BENCH_DEBUG") && first)
        std::printf("first row %s y %.0f h %.0f children %d\n", first->metaObject()->className(), first->y(),
                    first->height(), int(first->childItems().size()));
    if (first) {
        shape.height = first->height() + spacing;
        collectTexts(first, shape.texts);
    }
    return shape;
}

// The baseline: a bare ListView of plain rows of the same height with the
// same texts in the same fonts, in a viewport of the screen's list's size,
// in a window of the app window's size. Nothing else: no backgrounds,
// icons, layouts, controls or bindings beyond the row's texts.
QByteArray bareListSource(const RowShape &shape) {
    QString texts;
    double y = 4;
    for (int k = 0; k < shape.texts.size(); ++k) {
        const RowText &t = shape.texts.at(k);
        QString text = t.text;
        text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        texts += QStringLiteral(R"(
            Text { x: %1; y: %2; width: parent.width / 2 - 24; elide: Text.ElideRight; textFormat: Text.PlainText
                   font.family: "%3"; font.pixelSize: %4; font.bold: %5; text: %6"%7" })")
                     .arg(k % 2 == 0 ? QStringLiteral("16") : QStringLiteral("parent.width / 2 + 8"))
                     .arg(y)
                     .arg(t.family)
                     .arg(t.pixelSize)
                     .arg(t.bold ? "true" : "false")
                     .arg(k == 0 ? QStringLiteral("index + \" \" + ") : QString())
                     .arg(text);
        if (k % 2 == 1)
            y += t.pixelSize + 6;
    }
    return QStringLiteral(R"(import QtQuick
Rectangle {
    anchors.fill: parent
    color: "white"
    property alias list: list
    ListView {
        id: list
        clip: true
        model: 10000
        delegate: Item {
            required property int index
            width: ListView.view.width
            height: %1%2
        }
    }
})")
        .arg(shape.height)
        .arg(texts)
        .toUtf8();
}

// The items of a window that move or change by themselves (running
// animations and repeating timers, busy indicators, a blinking cursor): a
// window measured scrolling must draw nothing else that changes.
void findRunning(QObject *object, bool shown, QStringList &running) {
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
        return n;
    };
    if (shown) {
        const bool isTimer = object->inherits("QQmlTimer");
        const bool isAnimation = object->inherits("QQuickAbstractAnimation");
        if ((isTimer && object->property("running").toBool() && object->property("repeat").toBool()) ||
            (isAnimation && object->property("running").toBool() && !object->property("paused").toBool()) ||
            (item && meta->indexOfProperty("running") >= 0 && !isTimer && !isAnimation &&
             object->property("running").toBool()) ||
            (item && object->inherits("QQuickTextInput") && object->property("cursorVisible").toBool()) ||
            (item && object->inherits("QQuickTextEdit") && object->property("cursorVisible").toBool()))
            running << name();
    }
    for (QObject *child : object->children())
        findRunning(child, shown, running);
}

struct Frames {
    int over = 0;
    double worst = 0;
    int otherFrames = 0; // the frames the other window drew meanwhile
};

// Runs the event loop for `ms`.
void settleFor(int ms) {
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until `window` has drawn no frame for half a second
// (a transition ending, a picture arriving), for at most ten seconds; false
// when it never came to rest.
bool waitAtRest(QQuickWindow *window) {
    QElapsedTimer sinceFrame, total;
    sinceFrame.start();
    total.start();
    auto swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&sinceFrame] { sinceFrame.restart(); });
    while (sinceFrame.elapsed() < 500 && total.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(swapped);
    return sinceFrame.elapsed() >= 500;
}

// Scrolls `list` (a Flickable) one step before every frame, for kFrames
// frames, once `other` is at rest, and counts the frames `other` swapped
// meanwhile.
Frames scroll(QQuickWindow *window, QQuickItem *list, QQuickWindow *other) {
    list->setProperty("contentY", list->property("originY").toDouble());
    settleFor(300);
    if (!waitAtRest(other))
        std::printf("    (the other window kept drawing for ten seconds)\n");

    bench::FrameClock clock(window);
    int otherFrames = 0;
    auto counted = QObject::connect(other, &QQuickWindow::frameSwapped, other, [&otherFrames] { ++otherFrames; },
                                    Qt::DirectConnection);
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
    QObject::disconnect(counted);
    const bench::FrameSpan span = bench::frameSpan(clock.swaps(), 0, 1e12, kBudgetMs);
    return {span.over, span.worst, otherFrames};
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
    // The scene graph's settings as the host makes them (the render loop is
    // the platform's, one for both windows of the process).
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH"))
        qputenv("QSG_ATLAS_WIDTH", "512");
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT"))
        qputenv("QSG_ATLAS_HEIGHT", "512");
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

    // The bare list in a window of its own, of the app window's size: nothing
    // of the app draws beside it.
    QQuickWindow bareWindow;
    bareWindow.resize(size);
    bareWindow.setPosition(window->position() + QPoint(size.width() + 20, 0));
    bareWindow.show();
    if (!QTest::qWaitForWindowExposed(&bareWindow, 20000)) {
        std::fprintf(stderr, "FAIL: the bare list's window did not show\n");
        return 1;
    }
    QQmlEngine *engine = qmlEngine(h.find(QStringLiteral("rootRouterView")));
    // A bare list shaped like `list`'s rows, over the same viewport.
    const auto makeBare = [&](QQuickItem *list) -> QQuickItem * {
        const RowShape shape = rowShape(list);
        QQmlComponent component(engine);
        component.setData(bareListSource(shape), QUrl(QStringLiteral("file:///bench/BareList.qml")));
        auto *bare = qobject_cast<QQuickItem *>(component.create());
        if (!bare) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return nullptr;
        }
        bare->setParentItem(bareWindow.contentItem());
        auto *bareList = bare->property("list").value<QQuickItem *>();
        const QPointF at = list->mapToScene(QPointF(0, 0));
        bareList->setPosition(at);
        bareList->setSize(list->size());
        return bare;
    };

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
        std::vector<double> over, worst, bareOver, bareWorst, overRatio, worstRatio;
        double rowHeight = 0;
        int texts = 0;
        QStringList textSample;
        QSizeF viewport;
        QStringList running;
        int idleFrames = 0;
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
    bool warmed = false;
    for (int round = 0; round < rounds; ++round) {
        // The lists in a turn that moves on by one each round; each right
        // after a bare list of its own shape, taken while the app window
        // shows that list at rest.
        for (size_t k = 0; k < lists.size(); ++k) {
            Series &s = lists[(k + size_t(round)) % lists.size()];
            QQuickItem *list = open(s.location, s.listName, s.atLeast);
            if (!list) {
                std::fprintf(stderr, "FAIL: %s did not show its rows\n", s.name);
                return 1;
            }
            if (s.fill)
                fillAuditRows(list, 10000);
            // Nothing in the app window has the focus: no cursor blinks.
            if (QQuickItem *focused = window->activeFocusItem())
                focused->setFocus(false);
            window->contentItem()->forceActiveFocus();
            settleFor(300);
            s.shown = list->property("count").toInt();
            std::unique_ptr<QQuickItem> bare(makeBare(list));
            if (!bare)
                return 1;
            auto *bareList = bare->property("list").value<QQuickItem *>();
            const RowShape shape = rowShape(list);
            s.rowHeight = shape.height;
            s.texts = int(shape.texts.size());
            s.textSample.clear();
            for (const RowText &t : shape.texts)
                s.textSample << t.text.left(24);
            s.viewport = list->size();
            s.running.clear();
            findRunning(window->contentItem(), true, s.running);
            if (!warmed) {
                scroll(&bareWindow, bareList, window); // the first frames (shaders, glyphs) are not counted
                warmed = true;
            }
            bareWindow.raise();
            const Frames b = scroll(&bareWindow, bareList, window);
            bare.reset();
            window->raise();
            const Frames f = scroll(window, list, &bareWindow);
            s.idleFrames = std::max(s.idleFrames, b.otherFrames);
            s.over.push_back(f.over);
            s.worst.push_back(f.worst);
            s.bareOver.push_back(b.over);
            s.bareWorst.push_back(b.worst);
            s.overRatio.push_back(double(f.over + 1) / double(b.over + 1));
            s.worstRatio.push_back(f.worst / b.worst);
            h.go(QStringLiteral("/home"));
        }
    }
    h.clearWarnings();
    std::printf("%d frames a run, %d rounds, frames over %.1f ms counted; render loop %s, atlas %sx%s\n", kFrames,
                rounds, kBudgetMs, qgetenv("QSG_RENDER_LOOP").isEmpty() ? "default" : qgetenv("QSG_RENDER_LOOP").constData(),
                qgetenv("QSG_ATLAS_WIDTH").constData(), qgetenv("QSG_ATLAS_HEIGHT").constData());
    for (const Series &s : lists) {
        const auto so = bench::stats(s.over), sw = bench::stats(s.worst);
        const auto bo = bench::stats(s.bareOver), bw = bench::stats(s.bareWorst);
        const auto orr = bench::stats(s.overRatio), wr = bench::stats(s.worstRatio);
        std::printf("  %s: rows %.0f px with %d texts, viewport %.0fx%.0f, %d rows shown\n", s.name, s.rowHeight,
                    s.texts, s.viewport.width(), s.viewport.height(), s.shown);
        std::printf("    a row's texts: %s\n", qPrintable(s.textSample.join(QStringLiteral(" | "))));
        if (!s.running.isEmpty())
            std::printf("    changing by itself in the app window: %s\n", qPrintable(s.running.join(", ")));
        if (s.idleFrames > 0)
            std::printf("    the app window drew %d frames while the bare list scrolled\n", s.idleFrames);
        std::printf("    bare list  over: min %.0f median %.0f; worst ms: min %.1f median %.1f\n", bo.min, bo.median,
                    bw.min, bw.median);
        std::printf("    the screen over: min %.0f median %.0f; worst ms: min %.1f median %.1f\n", so.min, so.median,
                    sw.min, sw.median);
        std::printf("    ratio to the bare list: (over+1) min %.2f median %.2f (goal <= 2); worst min %.2f median %.2f\n",
                    orr.min, orr.median, wr.min, wr.median);
    }
    return 0;
}
