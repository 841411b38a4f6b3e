// Frames while scrolling, in a real window: manage children with 1,000 more
// children from the stand-in, and the audit log with 10,000 entries (the
// screen's own rows as the stand-in sent them, repeated into its list model:
// the screen asks for the newest 200 only), beside a bare 10,000-row ListView
// in the same window (the baseline), taken in turn. Each run scrolls 300 frames, 64 pixels a
// frame (turning at either end), and counts the frames over 16.7 ms and the
// worst one. Needs a display (DISPLAY set, for instance under xvfb-run); the
// test run's offscreen platform draws no real frames.

#include "screen_harness.h"

#include "features/admin/audit_log_view_model.h"

#include "bench_support.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>

using namespace kestrin;
using namespace kestrin::test;

namespace {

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
constexpr int kRounds = 5;
constexpr double kStep = 64;
constexpr double kBudgetMs = 16.7;

const char *kBareList = R"(import QtQuick
import QtQuick.Controls
Rectangle {
    anchors.fill: parent
    z: 1000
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

    QMutex lock;
    std::vector<qint64> swaps;
    QElapsedTimer clock;
    clock.start();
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
    auto swapped = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            QMutexLocker held(&lock);
            swaps.push_back(clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    window->update();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QMutexLocker held(&lock);
        if (int(swaps.size()) > kFrames || clock.elapsed() > 60000)
            break;
    }
    QObject::disconnect(step);
    QObject::disconnect(swapped);
    Frames f;
    QMutexLocker held(&lock);
    for (size_t i = 1; i < swaps.size(); ++i) {
        const double ms = double(swaps[i] - swaps[i - 1]) / 1e6;
        f.over += ms > kBudgetMs ? 1 : 0;
        f.worst = std::max(f.worst, ms);
    }
    return f;
}

void seed() {
    const QString school = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
    const QString klass = QString::fromLatin1(standin::StandinServer::kDemoClassId);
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
)").arg(school, klass));
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("SKIP: no display; run under a display (e.g. xvfb-run) to count frames while scrolling\n");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_QUICK_BACKEND");
    QGuiApplication app(argc, argv);
    seed();
    ScreenHarness h({.size = QSize(1100, 900), .failOnWarningsAtEnd = false});
    if (!h.signInQuickly(DemoUser::Owner)) {
        std::fprintf(stderr, "no sign-in\n");
        return 1;
    }
    QQuickWindow *window = h.window();
    QQmlComponent bareComponent(qmlEngine(h.find(QStringLiteral("rootRouterView"))));
    bareComponent.setData(kBareList, QUrl(QStringLiteral("file:///bench/BareList.qml")));
    auto *bare = qobject_cast<QQuickItem *>(bareComponent.create());
    if (!bare) {
        std::fprintf(stderr, "%s\n", qPrintable(bareComponent.errorString()));
        return 1;
    }
    bare->setParentItem(window->contentItem());
    bare->setVisible(false);
    auto *bareList = bare->property("list").value<QQuickItem *>();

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
        const char *name;
        std::vector<double> over, worst, overRatio, worstRatio;
    };
    Series children{"manage children (1,000+)"}, audit{"audit log (10,000 rows)"}, baseline{"bare 10,000-row list"};
    int childCount = 0, auditCount = 0;
    for (int round = 0; round < kRounds; ++round) {
        bare->setVisible(true);
        const Frames b = scroll(window, bareList);
        bare->setVisible(false);
        QQuickItem *childList = open(QStringLiteral("/admin/children"), QStringLiteral("childList"), 1000);
        if (!childList) {
            std::fprintf(stderr, "manage children did not show 1,000 children\n");
            return 1;
        }
        childCount = childList->property("count").toInt();
        const Frames c = scroll(window, childList);
        QQuickItem *auditList = open(QStringLiteral("/admin/audit"), QStringLiteral("auditList"), 100);
        if (!auditList) {
            std::fprintf(stderr, "the audit log did not show its entries\n");
            return 1;
        }
        fillAuditRows(auditList, 10000);
        auditCount = auditList->property("count").toInt();
        const Frames a = scroll(window, auditList);
        h.go(QStringLiteral("/home"));
        for (auto [series, f] : {std::pair{&baseline, b}, std::pair{&children, c}, std::pair{&audit, a}}) {
            series->over.push_back(f.over);
            series->worst.push_back(f.worst);
            series->overRatio.push_back(double(f.over + 1) / double(b.over + 1));
            series->worstRatio.push_back(f.worst / b.worst);
        }
    }
    h.clearWarnings();
    std::printf("%d frames a run, %d rounds; rows shown: children %d, audit %d\n", kFrames, kRounds, childCount,
                auditCount);
    for (const Series *s : {&baseline, &children, &audit}) {
        const auto o = bench::stats(s->over), w = bench::stats(s->worst);
        const auto orr = bench::stats(s->overRatio), wr = bench::stats(s->worstRatio);
        std::printf("  %-26s over %.1f ms: min %.0f median %.0f; worst ms: min %.1f median %.1f\n", s->name, kBudgetMs,
                    o.min, o.median, w.min, w.median);
        if (s != &baseline)
            std::printf("    ratio to the bare list: (over+1) min %.2f median %.2f; worst min %.2f median %.2f\n",
                        orr.min, orr.median, wr.min, wr.median);
    }
    return 0;
}
