// The box editor: a drag becomes a box of fractions of the image area (at
// least 20 points each way, clamped to the area), the area keeps the photo's
// aspect ratio, the selection moves to the next child without a box, chips
// take the palette in turn, the process button's label and the three ways
// the editor closes.
#include "features/photos/bounding_box_editor_view_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kestrin;

// The `expected` column of dragBoxes passes through QVariant, which needs this type known to the
// meta-type system. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace {

// Ids count from 1 while rows count from 0: c1 is Amahle in row 0, c3 is Bongani in row 2. `n`
// must not exceed the nine names, since `names[i]` is not bounds-guarded here.
QList<PhotoTaggedChild> taggedKids(int n) {
    static const QStringList names{"Amahle", "Liam", "Bongani", "Chloé", "Daniel", "Karabo", "Lerato", "Mia", "Noah"};
    QList<PhotoTaggedChild> out;
    for (int i = 0; i < n; ++i)
        out << PhotoTaggedChild{QStringLiteral("c%1").arg(i + 1), names[i]};
    return out;
}

// Plays a whole gesture in points of the image area. With the default 400 x 300 area, x = 40
// becomes 0.1 and y = 30 becomes 0.1.
void drag(BoundingBoxEditorViewModel &e, QPointF from, QPointF to, QSizeF area = {400, 300}) {
    e.dragStart(from.x(), from.y());
    e.dragUpdate((from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
    // The release carries only the area's size, so this last move is what fixes the end corner.
    e.dragUpdate(to.x(), to.y());
    e.dragEnd(area.width(), area.height());
}

// Reads a chip by role name. Rows follow the order of the tagged children, not the order in which
// boxes were drawn. The cast is unchecked, so `chips()` must return a RecordListModelBase.
QVariant chipValue(BoundingBoxEditorViewModel &e, int row, const QString &role) {
    auto *model = static_cast<RecordListModelBase *>(e.chips());
    return model->get(row, role);
}

} // namespace

// Each test function builds its own view model or calls the free functions directly, so no editor
// state passes from one to the next.
class TestBoundingBoxEditor : public QObject {
    Q_OBJECT

private slots:
    void dragBoxes_data() {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<std::optional<QRectF>>("expected");
        const QSizeF area(400, 200);
        Q_UNUSED(area);
        // Takes the four edges, not a width and height; the expected values are fractions of the
        // 400 x 200 area that dragBoxes passes.
        const auto box = [](double l, double t, double r, double b) {
            return std::optional<QRectF>(QRectF(QPointF(l, t), QPointF(r, b)));
        };
        // Each side is measured alone: the full height of 200 does not make up for a width of 19.
        QTest::newRow("19 x 200 is too narrow") << QPointF(100, 0) << QPointF(119, 200) << std::optional<QRectF>();
        QTest::newRow("200 x 19 is too low") << QPointF(0, 100) << QPointF(200, 119) << std::optional<QRectF>();
        // The limit itself counts as enough. 100/400 = 0.25, 50/200 = 0.25, 120/400 = 0.3 and
        // 70/200 = 0.35.
        QTest::newRow("20 x 20 is a box") << QPointF(100, 50) << QPointF(120, 70) << box(0.25, 0.25, 0.3, 0.35);
        // The corners are put in order first, so the start at (300, 150) ends up as the right and
        // bottom edges, 0.75 each.
        QTest::newRow("drawn backwards") << QPointF(300, 150) << QPointF(100, 50) << box(0.25, 0.25, 0.75, 0.75);
        QTest::newRow("leaving the area is clamped") << QPointF(-40, -10) << QPointF(500, 260) << box(0, 0, 1, 1);
        QTest::newRow("a click") << QPointF(10, 10) << QPointF(10, 10) << std::optional<QRectF>();
    }
    void dragBoxes() {
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(std::optional<QRectF>, expected);
        const auto got = normalizedDragBox(start, end, QSizeF(400, 200));
        // A mismatch returns from the function here, so inside the branch below both optionals
        // hold a value.
        QCOMPARE(got.has_value(), expected.has_value());
        if (got) {
            // qFuzzyCompare is relative and does not work against 0, which the clamped row expects
            // for its left and top; adding 1 to both sides avoids that.
            QVERIFY(qFuzzyCompare(got->left() + 1, expected->left() + 1));
            QVERIFY(qFuzzyCompare(got->top() + 1, expected->top() + 1));
            QVERIFY(qFuzzyCompare(got->right() + 1, expected->right() + 1));
            QVERIFY(qFuzzyCompare(got->bottom() + 1, expected->bottom() + 1));
        }
    }

    void imageArea_data() {
        QTest::addColumn<QSizeF>("available");
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("wide photo, tall space: full width") << QSizeF(400, 600) << QSize(1200, 800) << QSizeF(400, 400.0 * 800 / 1200);
        // Full width would need a height of 800 * 1200 / 900, about 1067, so the height limits:
        // 500 * 900 / 1200 = 375.
        QTest::newRow("tall photo, wide space: full height") << QSizeF(800, 500) << QSize(900, 1200) << QSizeF(375, 500);
        // The smaller of the two scales wins: 800/200 = 4 against 600/100 = 6, giving 800 x 400.
        QTest::newRow("small photo is scaled up to fill") << QSizeF(800, 600) << QSize(200, 100) << QSizeF(800, 400);
        QTest::newRow("same aspect") << QSizeF(300, 300) << QSize(50, 50) << QSizeF(300, 300);
        // A default QSizeF is -1 x -1, and the comparison is numeric, so a result of 0 x 0 would
        // fail this row and the next.
        QTest::newRow("no photo yet") << QSizeF(300, 300) << QSize() << QSizeF();
        QTest::newRow("no space") << QSizeF(0, 300) << QSize(50, 50) << QSizeF();
    }
    void imageArea() {
        QFETCH(QSizeF, available);
        QFETCH(QSize, photo);
        QFETCH(QSizeF, expected);
        const QSizeF got = imageAreaSize(available, photo);
        QVERIFY2(std::abs(got.width() - expected.width()) < 1e-9 && std::abs(got.height() - expected.height()) < 1e-9,
                 qPrintable(QStringLiteral("%1 x %2").arg(got.width()).arg(got.height())));
        // The empty results have no meaningful ratio to check.
        if (!expected.isEmpty())
            QVERIFY(std::abs(got.width() / got.height() - double(photo.width()) / photo.height()) < 1e-9);
    }

    void buttonLabels_data() {
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("tagged");
        QTest::addColumn<QString>("label");
        QTest::newRow("none boxed") << 0 << 3 << "Draw boxes to continue";
        QTest::newRow("two of three") << 2 << 3 << "Process 2 / 3";
        QTest::newRow("one of two") << 1 << 2 << "Process 1 / 2";
        QTest::newRow("all boxed") << 3 << 3 << "Process & Upload";
    }
    void buttonLabels() {
        QFETCH(int, boxes);
        QFETCH(int, tagged);
        QFETCH(QString, label);
        QCOMPARE(processButtonText(boxes, tagged), label);
    }

    // The palette in turn; the ninth child has the first colour again.
    void palette() {
        QCOMPARE(boxColourFor(0), QColor::fromRgba(0xFF9DC49C));
        QCOMPARE(boxColourFor(7), QColor::fromRgba(0xFF64B5F6));
        QCOMPARE(boxColourFor(8), QColor::fromRgba(0xFF9DC49C));
        BoundingBoxEditorViewModel e("photo.jpg", 1, 1, taggedKids(9));
        // Ties the chip model to the palette function: row 8 is the ninth child, whose index wraps
        // round to 0.
        QCOMPARE(chipValue(e, 8, "colour").value<QColor>(), boxColourFor(0));
        QCOMPARE(chipValue(e, 2, "colour").value<QColor>(), QColor::fromRgba(0xFFE8B89A));
    }

    // One long session on a single editor; each step relies on the boxes and selection left by the
    // one before, so the order matters.
    void drawingWalksThroughTheChildren() {
        BoundingBoxEditorViewModel e("photo.jpg", 1, 2, taggedKids(3));
        // Both testers stay attached for the whole session and check the models' signals and
        // indexes at every change.
        QAbstractItemModelTester chipTester(e.chips());
        QAbstractItemModelTester boxTester(e.boxes());
        e.setDecodedSize(QSize(1200, 900));
        QCOMPARE(e.selectedId(), QStringLiteral("c1"));
        QCOMPARE(e.hintText(), QStringLiteral("Draw a box around Amahle"));
        QVERIFY(!e.canProcess());
        QCOMPARE(e.processText(), QStringLiteral("Draw boxes to continue"));

        // Too small: nothing stored, the selection stays.
        drag(e, {10, 10}, {29, 200});
        // The drag was 19 wide and 190 high, one point short of the least width.
        QVERIFY(e.boxList().isEmpty());
        QVERIFY(!e.dragging());

        drag(e, {40, 30}, {120, 130});
        QCOMPARE(e.boxList().size(), 1);
        QCOMPARE(e.boxList()[0].childId, QStringLiteral("c1"));
        // 40/400 and 30/300 give 0.1 each, 120/400 gives 0.3.
        QCOMPARE(e.boxList()[0].box, QRectF(QPointF(0.1, 0.1), QPointF(0.3, 130.0 / 300)));
        QCOMPARE(e.selectedId(), QStringLiteral("c2"));
        QVERIFY(e.canProcess());
        QCOMPARE(e.processText(), QStringLiteral("Process 1 / 3"));

        // Choosing the third child, then drawing: on to the first without a box (the second).
        e.select("c3");
        drag(e, {200, 30}, {260, 100});
        QCOMPARE(e.selectedId(), QStringLiteral("c2"));
        drag(e, {300, 30}, {380, 100});
        QCOMPARE(e.boxList().size(), 3);
        QCOMPARE(e.processText(), QStringLiteral("Process & Upload"));
        // Everybody boxed: the selection stays on the last one boxed and the
        // hint says so; drawing replaces that child's box.
        QCOMPARE(e.selectedId(), QStringLiteral("c2"));
        QCOMPARE(e.hintText(), QStringLiteral("All children boxed!"));
        drag(e, {0, 0}, {40, 40});
        QCOMPARE(e.boxList().size(), 3);
        // The boxes came in the order c1, c3, c2, so c2 is at index 2, and redrawing it keeps that
        // place.
        QCOMPARE(e.boxList()[2].childId, QStringLiteral("c2"));
        QCOMPARE(e.boxList()[2].box, QRectF(QPointF(0, 0), QPointF(0.1, 40.0 / 300)));
        QCOMPARE(e.hintText(), QStringLiteral("All children boxed!"));
        // A chip chosen to draw again (the selected one too) asks for that child's box.
        e.select("c2");
        QCOMPARE(e.hintText(), QStringLiteral("Draw a box around Liam"));
        e.select("c1");
        QCOMPARE(e.hintText(), QStringLiteral("Draw a box around Amahle"));
        drag(e, {40, 30}, {120, 130});
        QCOMPARE(e.selectedId(), QStringLiteral("c1"));
        QCOMPARE(e.hintText(), QStringLiteral("All children boxed!"));
        // The map keeps the order in which children first got a box.
        QCOMPARE(e.boxList()[1].childId, QStringLiteral("c3"));
        // Selects a child other than the one whose box goes next, so that a moved selection would
        // show.
        e.select("c2");

        // The cross on a chip removes that box; the selection does not move.
        e.removeBox("c3");
        QCOMPARE(e.boxList().size(), 2);
        QCOMPARE(e.selectedId(), QStringLiteral("c2"));
        // Chip row 2 is c3 by tagging order, though its box was at index 1 of the box list.
        QCOMPARE(chipValue(e, 2, "boxed").toBool(), false);
        QCOMPARE(chipValue(e, 1, "chosen").toBool(), true);
        QCOMPARE(e.processText(), QStringLiteral("Process 2 / 3"));

        // The spy must exist before the editor closes, or the signal would be missed.
        QSignalSpy finished(&e, &BoundingBoxEditorViewModel::finished);
        e.process();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(e.outcome(), BoundingBoxEditorViewModel::Outcome::Processed);
        QCOMPARE(e.boxList().size(), 2);
        // Closed once: later presses change nothing.
        e.skip();
        e.close();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(e.outcome(), BoundingBoxEditorViewModel::Outcome::Processed);
    }

    void closingWays_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("boxes");
        QTest::newRow("process without a box does nothing") << "process" << int(BoundingBoxEditorViewModel::Outcome::Open) << 0;
        // Skipping discards the box drawn beforehand, while closing in the next row leaves it in
        // the list.
        QTest::newRow("skip") << "skip" << int(BoundingBoxEditorViewModel::Outcome::Skipped) << 0;
        QTest::newRow("close") << "close" << int(BoundingBoxEditorViewModel::Outcome::Closed) << 1;
    }
    void closingWays() {
        QFETCH(QString, how);
        QFETCH(int, outcome);
        QFETCH(int, boxes);
        BoundingBoxEditorViewModel e("photo.jpg", 1, 1, taggedKids(2));
        // The process row must start without a box, as that is the case it checks; 50 x 50 is
        // large enough to be stored for the others.
        if (how != "process")
            drag(e, {0, 0}, {50, 50});
        // Called by name, so process, skip and close must stay invokable through the meta-object.
        QMetaObject::invokeMethod(&e, how.toLatin1().constData());
        QCOMPARE(int(e.outcome()), outcome);
        QCOMPARE(int(e.boxList().size()), boxes);
    }

    // Without a selected child (none tagged) a drag draws nothing.
    void noChildNoBox() {
        BoundingBoxEditorViewModel e("photo.jpg", 1, 1, {});
        // With nobody tagged there is no child left without a box, so the hint is the same as when
        // all are done.
        QCOMPARE(e.hintText(), QStringLiteral("All children boxed!"));
        // Well above the least size, so only the missing selection can be what stops the box.
        drag(e, {0, 0}, {100, 100});
        QVERIFY(e.boxList().isEmpty());
        QVERIFY(!e.dragging());
    }
};

QTEST_MAIN(TestBoundingBoxEditor)
#include "tst_bounding_box_editor.moc"
