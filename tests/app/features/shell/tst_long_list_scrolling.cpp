// Long lists on a desktop, as a user meets them in the window of the real
// app against the stand-in: a school with 7,000 invoice lines reaches its
// last line with End and with its scroll bar dragged to the bottom, the
// pages loading as the list goes (never the whole history in one read); a
// fast burst of wheel notches moves the list by every one of them; every
// long list has the shared scrolling; the class chips of Manage Children
// scroll with the wheel; a tooltip goes when the pointer leaves.
#include "screen_harness.h"

#include "test_waits.h"

#include <QAbstractItemModel>
#include <QFloat16>
#include <QQuickItem>
#include <QTest>
#include <QUrlQuery>
#include <QWheelEvent>

using namespace kestrin;
using namespace kestrin::test;

namespace {

const QString kSchool = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
const QString kButterflies = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000c1");

standin::Store &store() { return ScreenHarness::server().store(); }

// Controls follow the pointer's hover as on a desktop (a machine without a
// display reports none by default); read once, when the first control is made.
const bool kHoverOn = qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");

void seedMonthlyFees();

// A big school: 1,000 more children in the Butterflies and seven monthly
// fees billed to each of them: 7,000 invoice lines, the fees made a day
// apart and their lines with them.
void seedBigSchool() {
    store().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                "INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth) "
                                "SELECT printf('5c4f2a10-0000-4000-9000-%012d', i), ?, ?, 'Child', printf('%04d', i), "
                                "'2022-05-01' FROM n"),
                 {kSchool, kButterflies});
    seedMonthlyFees();
}

// Seven monthly fees, made a day apart, billed to each child seeded above.
void seedMonthlyFees() {
    for (int f = 1; f <= 7; ++f) {
        const QString fee = QStringLiteral("5c4f2a10-0000-4000-a000-%1").arg(f, 12, 10, QLatin1Char('0'));
        const QString made = QStringLiteral("2030-01-%1T08:00:00+00:00").arg(f, 2, 10, QLatin1Char('0'));
        store().exec(QStringLiteral("INSERT INTO fees (id, school_id, name, due_date, billing_period_start, "
                                    "billing_period_end, created_at) VALUES (?, ?, ?, '2030-01-07', '2030-01-01', "
                                    "'2030-01-31', ?)"),
                     {fee, kSchool, QStringLiteral("Fee %1").arg(f), made});
        store().exec(QStringLiteral("INSERT INTO fee_assignments (id, fee_id, child_id, base_amount, discount_pct, "
                                    "final_amount, status, created_at) SELECT printf('5c4f2a10-0000-4000-b%03d-%s', ?, "
                                    "substr(c.id, 25)), ?, c.id, 100, 0, 100, 'pending', ? FROM children c "
                                    "WHERE c.school_id = ? AND c.id LIKE '5c4f2a10-0000-4000-9000-%'"),
                     {f, fee, made, kSchool});
    }
}

// 100 children named Quillon in the Butterflies and seven monthly fees
// billed to each of them, newer than the demo school's: 700 invoice lines.
void seedSearchedChildren() {
    store().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                                "INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth) "
                                "SELECT printf('5c4f2a10-0000-4000-9000-%012d', i), ?, ?, printf('Pip %03d', i), "
                                "'Quillon', '2022-05-01' FROM n"),
                 {kSchool, kButterflies});
    seedMonthlyFees();
}

// Every line of the school, in the list's order (newest first).
QStringList allLines() {
    QStringList ids;
    for (const auto &r : store().query(QStringLiteral("SELECT a.id FROM fee_assignments a JOIN fees f ON f.id = a.fee_id "
                                                      "WHERE f.school_id = ? ORDER BY a.created_at DESC, a.id DESC"),
                                       {kSchool}))
        ids << QString::fromStdString(r["id"].get<std::string>());
    return ids;
}

QAbstractItemModel *modelOf(QQuickItem *list) {
    return list ? qvariant_cast<QAbstractItemModel *>(list->property("model")) : nullptr;
}

int rowsIn(QQuickItem *list) { return list ? list->property("count").toInt() : -1; }

// The line shown as the list's last row, in full view of the list.
bool lastLineInView(ScreenHarness &h, QQuickItem *list, const QString &id) {
    QAbstractItemModel *model = modelOf(list);
    if (!model || model->rowCount() == 0)
        return false;
    const int role = model->roleNames().key("invoiceId", -1);
    if (model->index(model->rowCount() - 1, 0).data(role).toString() != id)
        return false;
    QQuickItem *tile = h.find(QStringLiteral("invoice_") + id);
    if (!tile || !tile->isVisible())
        return false;
    const QRectF inList = tile->mapRectToItem(list, QRectF(0, 0, tile->width(), tile->height()));
    return inList.top() >= -0.5 && inList.bottom() <= list->height() + 0.5;
}

// The reads of lines with their details since the last clear.
QList<standin::RecordedRequest> pageReads(ScreenHarness &h) {
    QList<standin::RecordedRequest> out;
    for (const auto &r : h.requestsTo(QStringLiteral("fee_assignments"))) {
        const QString select = QUrlQuery(r.query).queryItemValue(QStringLiteral("select"), QUrl::FullyDecoded);
        if (r.method == "GET" && select.contains(QStringLiteral("children(")))
            out << r;
    }
    return out;
}

void wheelOver(ScreenHarness &h, QQuickItem *item, int angle, bool across = false) {
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QWheelEvent event(at, h.window()->mapToGlobal(at), QPoint(), across ? QPoint(angle, 0) : QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(h.window(), &event);
}

} // namespace

class TestLongListScrolling : public QObject {
    Q_OBJECT

    // The invoices list of the big school, its first page shown.
    static QQuickItem *openInvoices(ScreenHarness &h) {
        if (!h.signInQuickly(DemoUser::Owner) || !h.push(QStringLiteral("/billing/invoices")))
            return nullptr;
        QQuickItem *list = h.waitFor(QStringLiteral("invoiceList"));
        if (!list || !QTest::qWaitFor([list] { return rowsIn(list) == 500; }, kPatienceMs))
            return nullptr;
        h.settle(100);
        return list;
    }

    // The list's scroll bar taken by its thumb, dragged to the bottom and let go.
    static bool dragScrollBarToBottom(ScreenHarness &h, QQuickItem *list) {
        QQuickItem *bar = nullptr;
        for (QQuickItem *item : h.findAll(QStringLiteral("listScrollBar")))
            if (item->isVisible() && item->parentItem() == list)
                bar = item;
        auto *thumb = bar ? bar->property("contentItem").value<QQuickItem *>() : nullptr;
        if (!thumb || thumb->height() <= 0)
            return false;
        const QPointF from = thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2));
        const QPointF to = bar->mapToScene(QPointF(bar->width() / 2, bar->height() - 2));
        QTest::mousePress(h.window(), Qt::LeftButton, {}, from.toPoint());
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(h.window(), (from + (to - from) * (i / 10.0)).toPoint(), 16);
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, to.toPoint(), 16);
        return true;
    }

    // Every page was one read of at most a page, in order.
    static void checkPageReads(ScreenHarness &h, int lines) {
        const auto reads = pageReads(h);
        QVERIFY(!reads.isEmpty());
        int offset = -1;
        for (const auto &read : reads) {
            const QUrlQuery query(read.query);
            QCOMPARE(query.queryItemValue(QStringLiteral("limit")).toInt(), 501);
            const int next = query.queryItemValue(QStringLiteral("offset")).toInt();
            if (offset >= 0)
                QCOMPARE(next, offset + 500);
            offset = next;
        }
        // The last read was of the last page.
        QCOMPARE(offset, (lines - 1) / 500 * 500);
    }

private slots:
    void init() { ScreenHarness::resetServer(); }
    void cleanupTestCase() { ScreenHarness::resetServer(); }

    // End: the list loads page after page and shows the last of its lines.
    void endReachesTheLastInvoice() {
        seedBigSchool();
        const QStringList lines = allLines();
        QVERIFY(lines.size() >= 7000);
        ScreenHarness h({.size = QSize(1100, 860)});
        QQuickItem *list = openInvoices(h);
        QVERIFY(list);
        h.clearRequests();
        h.key(Qt::Key_End);
        KESTRIN_TRY_COMPARE(rowsIn(list), int(lines.size()));
        KESTRIN_TRY_VERIFY(lastLineInView(h, list, lines.last()));
        checkPageReads(h, int(lines.size()));
        // Home goes back to the newest line.
        h.key(Qt::Key_Home);
        KESTRIN_TRY_VERIFY(list->property("atYBeginning").toBool());
        QVERIFY(h.find(QStringLiteral("invoice_") + lines.first()));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // The scroll bar taken by its thumb and dragged to the bottom: the list
    // follows the pages to its last line.
    void aScrollBarDragReachesTheLastInvoice() {
        seedBigSchool();
        const QStringList lines = allLines();
        ScreenHarness h({.size = QSize(1100, 860)});
        QQuickItem *list = openInvoices(h);
        QVERIFY(list);
        h.clearRequests();
        QVERIFY(dragScrollBarToBottom(h, list));
        KESTRIN_TRY_COMPARE(rowsIn(list), int(lines.size()));
        KESTRIN_TRY_VERIFY(lastLineInView(h, list, lines.last()));
        checkPageReads(h, int(lines.size()));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // A search whose answer comes while the list rests at its end: 700
    // matches, the first 500 answered (the very rows shown already, so
    // nothing on screen moves); the next page is asked for at once, and the
    // list holds all 700 without being moved again.
    void aSearchAnsweredAtTheEndLoadsTheNextPage() {
        seedSearchedChildren();
        ScreenHarness h({.size = QSize(720, 560)});
        QQuickItem *list = openInvoices(h);
        QVERIFY(list);
        // The backend is slow with the search: its answer comes when the test says.
        standin::Fault slow;
        slow.holdAnswer = true;
        ScreenHarness::server().injectFault("GET", QStringLiteral("/rest/v1/fee_assignments"), slow);
        h.clearRequests();
        QVERIFY(h.typeInto(QStringLiteral("invoiceSearch"), QStringLiteral("Quillon")));
        // The lines of the first page that match show at once: all of them.
        KESTRIN_TRY_COMPARE(rowsIn(list), 500);
        const auto searchRead = [&h] {
            for (const auto &r : h.requestsTo(QStringLiteral("fee_assignments")))
                if (r.method == "GET" && QUrlQuery(r.query).hasQueryItem(QStringLiteral("or")))
                    return true;
            return false;
        };
        KESTRIN_TRY_VERIFY(searchRead() && ScreenHarness::server().heldAnswerCount() > 0);
        QVERIFY(dragScrollBarToBottom(h, list));
        KESTRIN_TRY_VERIFY(list->property("atYEnd").toBool());
        h.settle(200);
        QCOMPARE(rowsIn(list), 500);
        ScreenHarness::server().releaseHeldAnswers();
        ScreenHarness::server().clearFaults();
        KESTRIN_TRY_COMPARE(rowsIn(list), 700);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // Notches as fast as they come, more than the first page holds, move the
    // list by every one of them, the next page loading on the way.
    void aBurstOfWheelNotchesMovesByEveryNotch() {
        seedBigSchool();
        ScreenHarness h({.size = QSize(1100, 860)});
        QQuickItem *list = openInvoices(h);
        QVERIFY(list);
        const qreal step = list->property("scroller").value<QObject *>()->property("notchDistance").toReal();
        QVERIFY(step > 0);
        const qreal start = list->property("contentY").toReal();
        const int notches = int(list->property("contentHeight").toReal() / step) + 40;
        QVERIFY(notches >= 400);
        for (int i = 0; i < notches; ++i)
            wheelOver(h, list, -120);
        KESTRIN_TRY_COMPARE(list->property("contentY").toReal(), start + notches * step);
        QVERIFY(rowsIn(list) >= 1000); // the second page came on the way
        // And back up by as many.
        for (int i = 0; i < notches; ++i)
            wheelOver(h, list, 120);
        KESTRIN_TRY_COMPARE(list->property("contentY").toReal(), start);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // Every long list scrolls as the shared list does: a scroll bar, the keys, the wheel.
    void everyLongListHasTheSharedScrolling_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("listName");
        QTest::newRow("invoices") << QStringLiteral("/billing/invoices") << QStringLiteral("invoiceList");
        QTest::newRow("overdue") << QStringLiteral("/billing/overdue") << QStringLiteral("overdueList");
        QTest::newRow("manage children") << QStringLiteral("/admin/children") << QStringLiteral("childList");
        QTest::newRow("class chips") << QStringLiteral("/admin/children") << QStringLiteral("classFilterChips");
        QTest::newRow("audit log") << QStringLiteral("/admin/audit") << QStringLiteral("auditList");
        QTest::newRow("classes") << QStringLiteral("/admin/classes") << QStringLiteral("classList");
        QTest::newRow("incidents") << QStringLiteral("/admin/incidents") << QStringLiteral("incidentsList");
        QTest::newRow("families") << QStringLiteral("/families") << QStringLiteral("familyList");
        QTest::newRow("messages") << QStringLiteral("/messages") << QStringLiteral("threadList");
        QTest::newRow("announcements") << QStringLiteral("/announcements") << QStringLiteral("announcementList");
        QTest::newRow("photos") << QStringLiteral("/photos/gallery") << QStringLiteral("galleryList");
    }
    void everyLongListHasTheSharedScrolling() {
        QFETCH(QString, location);
        QFETCH(QString, listName);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(location) || h.go(location));
        QQuickItem *list = nullptr;
        KESTRIN_TRY_VERIFY((list = h.find(listName)) != nullptr);
        // The shared list, or the shared scrolling put beside a flickable of tiles.
        QObject *scrolling = list->property("scrolling").value<QObject *>();
        for (QQuickItem *up = list->parentItem(); !scrolling && up; up = up->parentItem())
            for (QQuickItem *item : up->childItems())
                if (item->property("flickable").value<QQuickItem *>() == list && item->property("controller").isValid())
                    scrolling = item;
        QVERIFY2(scrolling, qPrintable(listName));
        // A scroll bar of its own, told to the scrolling.
        auto *controller = scrolling->property("controller").value<QObject *>();
        QVERIFY(controller);
        auto *bar = controller->property("scrollBar").value<QQuickItem *>();
        QVERIFY(bar);
        QCOMPARE(bar->parentItem(), list);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // Manage Children: more classes than the chip row shows; the wheel over
    // the row scrolls it across.
    void theClassChipsScrollWithTheWheel() {
        for (int i = 1; i <= 16; ++i)
            store().exec(QStringLiteral("INSERT INTO classes (id, school_id, name, is_active) VALUES "
                                        "(printf('5c4f2a10-0000-4000-8800-%012d', ?), ?, ?, 1)"),
                         {i, kSchool, QStringLiteral("Class with a long name %1").arg(i)});
        ScreenHarness h({.size = QSize(900, 800)});
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/admin/children")));
        QQuickItem *chips = h.waitFor(QStringLiteral("classFilterChips"));
        QVERIFY(chips);
        KESTRIN_TRY_VERIFY(chips->property("contentWidth").toReal() > chips->width() * 2);
        h.settle(100);
        const qreal start = chips->property("contentX").toReal();
        wheelOver(h, chips, -120);
        wheelOver(h, chips, -120);
        KESTRIN_TRY_VERIFY(chips->property("contentX").toReal() > start + 100);
        const qreal moved = chips->property("contentX").toReal();
        wheelOver(h, chips, 120);
        KESTRIN_TRY_VERIFY(chips->property("contentX").toReal() < moved);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // A tooltip shown while the pointer rests on a button goes when the
    // pointer leaves: to elsewhere in the window, out of the window, or onto
    // the sheet the button opened.
    void aTooltipGoesWhenThePointerLeaves_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("how");
        const QString invoices = QStringLiteral("/billing/invoices");
        const QString back = QStringLiteral("scaffoldBack");
        QTest::newRow("moved away") << invoices << back << QStringLiteral("Back") << QStringLiteral("away");
        QTest::newRow("out of the window") << invoices << back << QStringLiteral("Back") << QStringLiteral("out");
        QTest::newRow("moved away in steps") << invoices << back << QStringLiteral("Back") << QStringLiteral("steps");
        QTest::newRow("onto the sheet it opened") << QStringLiteral("/billing/templates") << QStringLiteral("addTemplate")
                                                  << QStringLiteral("Add Template") << QStringLiteral("click");
    }
    void aTooltipGoesWhenThePointerLeaves() {
        QFETCH(QString, location);
        QFETCH(QString, button);
        QFETCH(QString, tip);
        QFETCH(QString, how);
        ScreenHarness h({.size = QSize(900, 700)});
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(location));
        QQuickItem *target = h.waitFor(button);
        QVERIFY(target);
        h.settle(300);
        const QPoint on = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseMove(h.window(), on - QPoint(0, 4));
        QTest::mouseMove(h.window(), on);
        KESTRIN_TRY_VERIFY(h.showsText(tip));
        const QPoint away(h.window()->width() / 2, h.window()->height() / 2);
        if (how == QLatin1String("away")) {
            QTest::mouseMove(h.window(), away);
        } else if (how == QLatin1String("steps")) {
            for (int i = 1; i <= 10; ++i)
                QTest::mouseMove(h.window(), on + (away - on) * i / 10, 10);
        } else if (how == QLatin1String("click")) {
            QTest::mouseClick(h.window(), Qt::LeftButton, {}, on);
            h.settle(400); // the sheet has risen
            for (int i = 1; i <= 10; ++i)
                QTest::mouseMove(h.window(), on + (away - on) * i / 10, 10);
        } else {
            // Straight out over the edge the button sits at: no move inside the window first.
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(h.window(), &leave);
        }
        KESTRIN_TRY_VERIFY(!h.showsText(tip));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestLongListScrolling)
#include "tst_long_list_scrolling.moc"
