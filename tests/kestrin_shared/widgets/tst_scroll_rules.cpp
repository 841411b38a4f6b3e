// How a long list scrolls on a desktop: the rules (a notch's distance, the
// keys' targets, when the next page is wanted, what a burst of notches owes
// a list whose next page is loading) and the shared list that follows them,
// driven with real wheel turns, keys and a drag of its scroll bar: no notch
// of a fast burst is lost, End reaches the last row of a paged list, so does
// the scroll bar dragged to its bottom, a text field keeps its own keys, and
// a row of chips scrolls across with the wheel.
#include "piece_fixture.h"
#include "test_waits.h"
#include "widgets/scroll_rules.h"

#include <QFloat16>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace kestrin;
using namespace kestrin::test;

// Controls follow the pointer's hover as on a desktop (a machine without a
// display reports none by default); read once, when the first control is made.
static const bool kHoverOn = qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");

Q_DECLARE_METATYPE(kestrin::ScrollKey)
Q_DECLARE_METATYPE(kestrin::ScrollSpan)

namespace {

// A view of 400 over 4,000 points of rows, margins of 10 and 20.
ScrollSpan spanAt(qreal position) { return {position, 0, 4000, 400, 10, 20}; }

// One notch (or `angle` eighths of a degree) of a mouse wheel at `at`.
void turnWheel(QQuickWindow &window, QPointF at, int angle = -120, bool across = false) {
    QWheelEvent event(at, window.mapToGlobal(at), QPoint(), across ? QPoint(angle, 0) : QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &event);
}

qreal contentY(QQuickItem *list) { return list->property("contentY").toReal(); }

// The item of that name under `item` (rows included, which are not its QObject children).
QQuickItem *itemNamed(QQuickItem *item, const QString &name) {
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    return nullptr;
}

// The row at the bottom of the list's view.
int lastRowShown(QQuickItem *list) {
    int row = -1;
    QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 10.0),
                              Q_ARG(qreal, contentY(list) + list->height() - 1));
    return row;
}

// A list of `rows` rows of 40 points; a paged one gets 100 rows more on
// each nearEnd() until it holds 1,000, each page a turn of the event loop
// later (as an answer from the network comes).
const char *kPagedList = R"(
Item {
  width: 400; height: 400
  property int firstRows: 100
  readonly property int rows: rowModel.count
  property int pages: 1
  function addRows(n) { for (let i = 0; i < n; ++i) rowModel.append({}) }
  Component.onCompleted: addRows(firstRows)
  ListModel { id: rowModel }
  TextField { objectName: 'field'; width: 200; height: 40 }
  KestrinListView {
    id: list
    objectName: 'list'
    y: 40; width: 400; height: 360
    model: rowModel
    hasMore: rows < 1000
    onNearEnd: if (!timer.running) timer.start()
    delegate: Item { width: ListView.view.width; height: 40
                     required property int index
                     objectName: 'row' + index }
  }
  Timer { id: timer; interval: 20; onTriggered: { if (rows < 1000) { addRows(100); pages += 1 } } }
}
)";

// kPagedList (or a variation of it) in a window, with its list and scroll bar.
struct PagedList : PieceFixture {
    explicit PagedList(const QString &qml = QString::fromLatin1(kPagedList)) : root(make(qml)) {
        if (root) {
            list = child(root, "list");
            bar = child(root, "listScrollBar");
        }
    }
    QObject *root;
    QQuickItem *list = nullptr;
    QQuickItem *bar = nullptr;
};

} // namespace

class TestScrollRules : public QObject {
    Q_OBJECT
private slots:
    void ends_data() {
        QTest::addColumn<ScrollSpan>("span");
        QTest::addColumn<qreal>("start");
        QTest::addColumn<qreal>("end");
        QTest::addColumn<bool>("atEnd");
        QTest::newRow("at the start") << spanAt(-10) << -10.0 << 3620.0 << false;
        QTest::newRow("at the end") << spanAt(3620) << -10.0 << 3620.0 << true;
        QTest::newRow("half a point short counts") << spanAt(3619.6) << -10.0 << 3620.0 << true;
        QTest::newRow("a point short does not") << spanAt(3619) << -10.0 << 3620.0 << false;
        QTest::newRow("shorter than the view") << ScrollSpan{0, 0, 100, 400, 0, 0} << 0.0 << 0.0 << true;
        QTest::newRow("an origin of its own") << ScrollSpan{-500, -500, 4000, 400, 0, 0} << -500.0 << 3100.0 << false;
    }
    void ends() {
        QFETCH(ScrollSpan, span);
        QFETCH(qreal, start);
        QFETCH(qreal, end);
        QFETCH(bool, atEnd);
        QCOMPARE(scrollStart(span), start);
        QCOMPARE(scrollEnd(span), end);
        QCOMPARE(atScrollEnd(span), atEnd);
        QCOMPARE(clampScroll(span, -1000), start);
        QCOMPARE(clampScroll(span, 1e9), end);
    }

    void wheelDistance_data() {
        QTest::addColumn<int>("angle");
        QTest::addColumn<qreal>("distance");
        QTest::newRow("a notch towards the user: down") << -120 << 96.0;
        QTest::newRow("a notch away: up") << 120 << -96.0;
        QTest::newRow("three notches in one event") << -360 << 288.0;
        QTest::newRow("half a notch of a fine wheel") << -60 << 48.0;
        QTest::newRow("nothing") << 0 << 0.0;
    }
    void wheelDistance() {
        QFETCH(int, angle);
        QFETCH(qreal, distance);
        QCOMPARE(wheelScrollDistance(angle) + 0.0, distance);
    }

    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<kestrin::ScrollKey>("which");
        QTest::addColumn<qreal>("from");
        QTest::addColumn<qreal>("to");
        QTest::newRow("Home") << int(Qt::Key_Home) << 0 << ScrollKey::Home << 2000.0 << -10.0;
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << ScrollKey::End << 0.0 << 3620.0;
        QTest::newRow("Page Down: a view less the overlap") << int(Qt::Key_PageDown) << 0 << ScrollKey::PageDown << 100.0
                                                            << 452.0;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0 << ScrollKey::PageUp << 1000.0 << 648.0;
        QTest::newRow("Page Up never past the start") << int(Qt::Key_PageUp) << 0 << ScrollKey::PageUp << 100.0 << -10.0;
        QTest::newRow("Page Down never past the end") << int(Qt::Key_PageDown) << 0 << ScrollKey::PageDown << 3500.0
                                                      << 3620.0;
        QTest::newRow("Shift+End is a selection's") << int(Qt::Key_End) << int(Qt::ShiftModifier) << ScrollKey::None
                                                    << 100.0 << 100.0;
        QTest::newRow("a letter") << int(Qt::Key_A) << 0 << ScrollKey::None << 100.0 << 100.0;
        QTest::newRow("keypad End") << int(Qt::Key_End) << int(Qt::KeypadModifier) << ScrollKey::End << 0.0 << 3620.0;
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(kestrin::ScrollKey, which);
        QFETCH(qreal, from);
        QFETCH(qreal, to);
        QCOMPARE(scrollKeyFor(key, Qt::KeyboardModifiers(modifiers)), which);
        QCOMPARE(scrollTargetForKey(which, spanAt(from)), to);
    }

    void pageKeysOnASmallView() {
        // A view hardly taller than the overlap still moves a tenth of itself.
        const ScrollSpan small{0, 0, 1000, 50, 0, 0};
        QCOMPARE(scrollTargetForKey(ScrollKey::PageDown, small), 5.0);
    }

    void nearEnd_data() {
        QTest::addColumn<qreal>("position");
        QTest::addColumn<bool>("near");
        QTest::newRow("at the start") << 0.0 << false;
        QTest::newRow("just over two views before the end") << 2819.0 << false;
        QTest::newRow("two views before the end") << 2820.0 << true;
        QTest::newRow("at the end") << 3620.0 << true;
    }
    void nearEnd() {
        QFETCH(qreal, position);
        QFETCH(bool, near);
        QCOMPARE(nearScrollEnd(spanAt(position)), near);
    }

    void wheelMoves_data() {
        QTest::addColumn<qreal>("position");
        QTest::addColumn<qreal>("owed");
        QTest::addColumn<qreal>("distance");
        QTest::addColumn<bool>("more");
        QTest::addColumn<qreal>("after");
        QTest::addColumn<qreal>("owedAfter");
        QTest::newRow("inside the list") << 100.0 << 0.0 << 96.0 << false << 196.0 << 0.0;
        QTest::newRow("back up") << 100.0 << 0.0 << -96.0 << false << 4.0 << 0.0;
        QTest::newRow("up, never past the start") << 50.0 << 0.0 << -96.0 << false << -10.0 << 0.0;
        QTest::newRow("past the end of the last page") << 3600.0 << 0.0 << 96.0 << false << 3620.0 << 0.0;
        QTest::newRow("past the end, a page loading: owed") << 3600.0 << 0.0 << 96.0 << true << 3620.0 << 76.0;
        QTest::newRow("at the end, still owing") << 3620.0 << 76.0 << 96.0 << true << 3620.0 << 172.0;
        QTest::newRow("the page came: owed paid") << 3620.0 << 172.0 << 0.0 << true << 3620.0 << 172.0;
        QTest::newRow("turned back: the debt is dropped") << 3620.0 << 172.0 << -96.0 << true << 3524.0 << 0.0;
    }
    void wheelMoves() {
        QFETCH(qreal, position);
        QFETCH(qreal, owed);
        QFETCH(qreal, distance);
        QFETCH(bool, more);
        QFETCH(qreal, after);
        QFETCH(qreal, owedAfter);
        const WheelMove move = wheelMove(spanAt(position), owed, distance, more);
        QCOMPARE(move.position, after);
        QCOMPARE(move.owed, owedAfter);
        // Once the list is longer, what was owed is paid.
        if (owedAfter > 0) {
            ScrollSpan longer = spanAt(after);
            longer.content += 4000;
            QCOMPARE(wheelMove(longer, owedAfter, 0, more).position, after + owedAfter);
        }
    }

    // Fifty notches as fast as they come move the list fifty notches.
    void aBurstOfNotchesIsNotLost() {
        PagedList f(QString::fromLatin1(kPagedList).replace("firstRows: 100", "firstRows: 1000"));
        QVERIFY2(f.root && f.list, qPrintable(f.warnings().join('\n')));
        const qreal start = contentY(f.list);
        const QPointF over = f.list->mapToScene(QPointF(200, 180));
        for (int i = 0; i < 50; ++i)
            turnWheel(f.window(), over);
        QCOMPARE(contentY(f.list), start + 50 * 96);
        for (int i = 0; i < 20; ++i)
            turnWheel(f.window(), over, 120);
        QCOMPARE(contentY(f.list), start + 30 * 96);
        f.env().settle(100);
        QCOMPARE(contentY(f.list), start + 30 * 96); // no glide after the turns
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    // A burst past the rows loaded goes on as the pages come: every notch counts.
    void aBurstGoesOnAsPagesLoad() {
        PagedList f;
        QVERIFY2(f.root && f.list, qPrintable(f.warnings().join('\n')));
        const qreal start = contentY(f.list);
        const QPointF over = f.list->mapToScene(QPointF(200, 180));
        // 100 notches of 96 points: 9,600 points, 240 rows: three pages.
        for (int i = 0; i < 100; ++i)
            turnWheel(f.window(), over);
        KESTRIN_TRY_COMPARE(contentY(f.list), start + 100 * 96);
        QVERIFY(f.root->property("rows").toInt() >= 300);
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    // End reaches the last row of a paged list; Home goes back; the page keys
    // move a view; a text field with the focus keeps Home and End for itself.
    void keysMoveTheList() {
        PagedList f;
        QVERIFY2(f.root && f.list, qPrintable(f.warnings().join('\n')));
        const qreal start = contentY(f.list);
        QTest::keyClick(&f.window(), Qt::Key_PageDown);
        QCOMPARE(contentY(f.list), start + 360 - 48);
        QTest::keyClick(&f.window(), Qt::Key_PageUp);
        QCOMPARE(contentY(f.list), start);

        QTest::keyClick(&f.window(), Qt::Key_End);
        KESTRIN_TRY_COMPARE(f.root->property("rows").toInt(), 1000);
        KESTRIN_TRY_VERIFY(f.list->property("atYEnd").toBool() && !f.list->property("followingEnd").toBool());
        QCOMPARE(f.root->property("pages").toInt(), 10);
        QTest::keyClick(&f.window(), Qt::Key_Home);
        KESTRIN_TRY_VERIFY(f.list->property("atYBeginning").toBool());

        // Typing in a field: End moves its cursor, not the list.
        auto *field = child(f.root, "field");
        QVERIFY(field);
        field->forceActiveFocus();
        type(f.window(), QStringLiteral("abc"));
        QTest::keyClick(&f.window(), Qt::Key_Home);
        QCOMPARE(field->property("cursorPosition").toInt(), 0);
        QTest::keyClick(&f.window(), Qt::Key_End);
        QCOMPARE(field->property("cursorPosition").toInt(), 3);
        f.env().settle(50);
        QVERIFY(f.list->property("atYBeginning").toBool());
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    // News of further pages that comes while the list rests at its end (an
    // answer of as many rows as were shown: nothing moves, no row comes)
    // asks for the next page at once, not once the list is moved.
    void morePagesKnownAtTheEndLoadTheNext() {
        QString qml = QString::fromLatin1(kPagedList);
        qml.replace(QStringLiteral("hasMore: rows < 1000"), QStringLiteral("hasMore: more && rows < 1000"));
        qml.replace(QStringLiteral("property int pages: 1"), QStringLiteral("property int pages: 1\n  property bool more: false"));
        PagedList f(qml);
        QVERIFY2(f.root && f.list, qPrintable(f.warnings().join('\n')));
        QTest::keyClick(&f.window(), Qt::Key_End);
        KESTRIN_TRY_VERIFY(f.list->property("atYEnd").toBool());
        f.env().settle(100);
        QCOMPARE(f.root->property("rows").toInt(), 100);
        f.root->setProperty("more", true);
        KESTRIN_TRY_COMPARE(f.root->property("rows").toInt(), 200);
        QCOMPARE(f.root->property("pages").toInt(), 2);
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    // The scroll bar dragged to its bottom and let go: the list follows the
    // pages to its last row.
    void theScrollBarDraggedToTheEndReachesTheLastRow() {
        PagedList f;
        QVERIFY2(f.root && f.list && f.bar, qPrintable(f.warnings().join('\n')));
        KESTRIN_TRY_VERIFY(f.bar->isVisible() && f.bar->width() > 0);
        auto *thumb = f.bar->property("contentItem").value<QQuickItem *>();
        QVERIFY(thumb);
        const QPointF from = thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2));
        const QPointF to = f.bar->mapToScene(QPointF(f.bar->width() / 2, f.bar->height() + 40));
        QTest::mousePress(&f.window(), Qt::LeftButton, {}, from.toPoint());
        for (int i = 1; i <= 12; ++i)
            QTest::mouseMove(&f.window(), (from + (to - from) * (i / 12.0)).toPoint(), 16);
        KESTRIN_TRY_VERIFY(f.root->property("rows").toInt() > 100);
        QTest::mouseRelease(&f.window(), Qt::LeftButton, {}, to.toPoint(), 16);
        KESTRIN_TRY_COMPARE(f.root->property("rows").toInt(), 1000);
        KESTRIN_TRY_VERIFY(f.list->property("atYEnd").toBool() && !f.list->property("followingEnd").toBool());
        QCOMPARE(lastRowShown(f.list), 999);
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    // Dragged back up while held, the list stays where it was dragged to.
    void theScrollBarDraggedBackUpStopsFollowing() {
        PagedList f;
        QVERIFY2(f.root && f.list && f.bar, qPrintable(f.warnings().join('\n')));
        auto *thumb = f.bar->property("contentItem").value<QQuickItem *>();
        QVERIFY(thumb);
        const QPointF from = thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2));
        const QPointF bottom = f.bar->mapToScene(QPointF(f.bar->width() / 2, f.bar->height() + 40));
        QTest::mousePress(&f.window(), Qt::LeftButton, {}, from.toPoint());
        QTest::mouseMove(&f.window(), bottom.toPoint(), 16);
        QTest::mouseMove(&f.window(), from.toPoint(), 16);
        QTest::mouseRelease(&f.window(), Qt::LeftButton, {}, from.toPoint(), 16);
        f.env().settle(300);
        QVERIFY(!f.list->property("followingEnd").toBool());
        QVERIFY(f.root->property("rows").toInt() < 1000);
        QVERIFY(!f.list->property("atYEnd").toBool());
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    // A sheet open over a page: the keys move the sheet's list, not the page's.
    void theKeysMoveTheListOfTheSheetOnTop() {
        PieceFixture f;
        QObject *root = f.make(QStringLiteral(R"(
Item {
  width: 400; height: 400
  KestrinListView {
    objectName: 'page'
    anchors.fill: parent
    model: 100
    delegate: Item { width: 400; height: 40 }
  }
  Popup {
    objectName: 'sheet'
    modal: true
    x: 50; y: 50; width: 300; height: 300
    KestrinListView {
      objectName: 'sheetList'
      anchors.fill: parent
      model: 100
      delegate: Item { width: 300; height: 40 }
    }
  }
}
)"));
        QVERIFY2(root, qPrintable(f.warnings().join('\n')));
        auto *page = child(root, "page");
        QVERIFY(page);
        QTest::keyClick(&f.window(), Qt::Key_End);
        KESTRIN_TRY_VERIFY(page->property("atYEnd").toBool());
        QTest::keyClick(&f.window(), Qt::Key_Home);
        KESTRIN_TRY_VERIFY(page->property("atYBeginning").toBool());

        QObject *sheet = root->findChild<QObject *>(QStringLiteral("sheet"));
        QVERIFY(sheet);
        QMetaObject::invokeMethod(sheet, "open");
        KESTRIN_TRY_VERIFY(sheet->property("opened").toBool());
        auto *sheetList = child(root, "sheetList");
        QVERIFY(sheetList);
        QTest::keyClick(&f.window(), Qt::Key_End);
        KESTRIN_TRY_VERIFY(sheetList->property("atYEnd").toBool());
        f.env().settle(50);
        QVERIFY(page->property("atYBeginning").toBool());
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    // The wheel turned with the pointer on a row's button: the button moves
    // away under the still pointer, and its tooltip goes with it.
    void aTooltipGoesWhenTheWheelMovesItsButtonAway() {
        PieceFixture f;
        QObject *root = f.make(QStringLiteral(R"(
KestrinListView {
  objectName: 'list'
  width: 400; height: 400
  model: 100
  delegate: Item {
    width: 400; height: 40
    required property int index
    ToolButton {
      objectName: 'tipButton' + index
      width: 40; height: 40
      ToolTip.visible: hovered
      ToolTip.text: 'Tip ' + index
    }
  }
}
)"));
        QVERIFY2(root, qPrintable(f.warnings().join('\n')));
        auto *list = qobject_cast<QQuickItem *>(root);
        QQuickItem *button = nullptr;
        KESTRIN_TRY_VERIFY((button = itemNamed(list, QStringLiteral("tipButton2"))) != nullptr);
        const QPoint on = centreOf(button).toPoint();
        QTest::mouseMove(&f.window(), on - QPoint(0, 3));
        QTest::mouseMove(&f.window(), on);
        KESTRIN_TRY_VERIFY(button->property("hovered").toBool());
        turnWheel(f.window(), on);
        QCOMPARE(contentY(list), 96.0);
        KESTRIN_TRY_VERIFY(!button->property("hovered").toBool());
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }

    // A row of chips laid out across scrolls across with the wheel.
    void aRowAcrossScrollsWithTheWheel() {
        PieceFixture f;
        QObject *root = f.make(QStringLiteral(R"(
KestrinListView {
  objectName: 'row'
  width: 400; height: 40
  orientation: ListView.Horizontal
  model: 30
  delegate: Item { width: 80; height: 40 }
}
)"));
        QVERIFY2(root, qPrintable(f.warnings().join('\n')));
        auto *row = qobject_cast<QQuickItem *>(root);
        QVERIFY(row);
        QVERIFY(!child(root, "listScrollBar")->isVisible());
        const QPointF over = row->mapToScene(QPointF(200, 20));
        turnWheel(f.window(), over);
        turnWheel(f.window(), over);
        QCOMPARE(row->property("contentX").toReal(), 2 * 96.0);
        turnWheel(f.window(), over, 120, true);
        QCOMPARE(row->property("contentX").toReal(), 96.0);
        // The keys stay with the page's own list.
        QTest::keyClick(&f.window(), Qt::Key_End);
        f.env().settle(30);
        QCOMPARE(row->property("contentX").toReal(), 96.0);
        QVERIFY2(f.warnings().isEmpty(), qPrintable(f.warnings().join('\n')));
    }
};

QTEST_MAIN(TestScrollRules)
#include "tst_scroll_rules.moc"
