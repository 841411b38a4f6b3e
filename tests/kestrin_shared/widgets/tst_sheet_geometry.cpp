// The geometry of bottom sheets: the fractions a sheet is given, the height
// it rests at, where a drag puts it and what letting go does, and the
// controller that QML drives with the pointer.
#include "widgets/sheet_geometry.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace kestrin;

// QTest keeps each table cell by its meta type, so the types used as columns below, or as list
// elements in one, are declared to the meta type system.
Q_DECLARE_METATYPE(kestrin::SheetExtent)
Q_DECLARE_METATYPE(kestrin::SheetSizing)
Q_DECLARE_METATYPE(kestrin::DragSample)

namespace {
// Fills the fields in the order initial, min, max without adjusting them, so an expected extent is
// compared exactly as written in its row.
SheetExtent ext(double initial, double min, double max) { return {initial, min, max}; }
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

// QTest calls each function ending in _data first and then runs its partner once for each row. The
// free functions are tested this way; the controller tests have no table because each walks one
// object through a sequence where every step depends on the state left by the one before.
class TestSheetGeometry : public QObject {
    Q_OBJECT

private slots:
    void extent_data() {
        QTest::addColumn<double>("initial");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<SheetExtent>("expected");
        // The sheets of the screens keep their fractions.
        QTest::newRow("care summary 70/40/95") << 0.70 << 0.40 << 0.95 << ext(0.70, 0.40, 0.95);
        QTest::newRow("log editor 92/50/97") << 0.92 << 0.50 << 0.97 << ext(0.92, 0.50, 0.97);
        QTest::newRow("announcement 75/40/95") << 0.75 << 0.40 << 0.95 << ext(0.75, 0.40, 0.95);
        QTest::newRow("child of the week 65/40/92") << 0.65 << 0.40 << 0.92 << ext(0.65, 0.40, 0.92);
        QTest::newRow("incident 85/40/95") << 0.85 << 0.40 << 0.95 << ext(0.85, 0.40, 0.95);
        QTest::newRow("audit 60/35/92") << 0.60 << 0.35 << 0.92 << ext(0.60, 0.35, 0.92);
        // Faulty fractions made usable.
        QTest::newRow("initial below min") << 0.2 << 0.4 << 0.9 << ext(0.4, 0.4, 0.9);
        QTest::newRow("initial above max") << 0.99 << 0.4 << 0.9 << ext(0.9, 0.4, 0.9);
        // The maximum wins over the minimum: min drops from 0.8 to 0.6, then initial rises from
        // 0.5 to 0.6, leaving no range at all.
        QTest::newRow("min above max") << 0.5 << 0.8 << 0.6 << ext(0.6, 0.6, 0.6);
        // The bounds are limited to the whole window first (max 2.0 becomes 1.0), and the initial
        // 1.5 is then held to that new maximum.
        QTest::newRow("above the window") << 1.5 << 0.5 << 2.0 << ext(1.0, 0.5, 1.0);
        // The smallest fraction is 0.05, so a min of -1.0 becomes 0.05 and an initial of 0.0 is
        // raised to it.
        QTest::newRow("zero and negative") << 0.0 << -1.0 << 0.5 << ext(0.05, 0.05, 0.5);
        // A NaN fails every ordered comparison, so a plain clamp could let it through. Here a NaN
        // max counts as 1.0, and a NaN initial ends at 1.0 too, not at the minimum.
        QTest::newRow("not a number") << kNaN << 0.4 << kNaN << ext(1.0, 0.4, 1.0);
    }
    void extent() {
        QFETCH(double, initial);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(SheetExtent, expected);
        const SheetExtent e = normalisedExtent(initial, min, max);
        QCOMPARE(e.initial, expected.initial);
        QCOMPARE(e.min, expected.min);
        QCOMPARE(e.max, expected.max);
    }

    // Heights are in the same unit as the available height. The fraction acts as a cap for
    // content-sized sheets and as the height itself for Fraction and Draggable.
    void restingHeight_data() {
        QTest::addColumn<SheetSizing>("sizing");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("content");
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("height");
        QTest::newRow("content fits") << SheetSizing::ContentSized << 1.0 << 300.0 << 820.0 << 300.0;
        QTest::newRow("content capped at the window") << SheetSizing::ContentSized << 1.0 << 2000.0 << 820.0 << 820.0;
        // The cap is 0.5 * 800 = 400, less than the 600 the content asks for.
        QTest::newRow("content capped at its fraction") << SheetSizing::ContentSized << 0.5 << 600.0 << 800.0 << 400.0;
        // Content of height zero gives a sheet of height zero, not one that falls back to its
        // fraction.
        QTest::newRow("content not made yet") << SheetSizing::ContentSized << 1.0 << 0.0 << 820.0 << 0.0;
        QTest::newRow("fraction 70 %") << SheetSizing::Fraction << 0.70 << 0.0 << 1000.0 << 700.0;
        QTest::newRow("fraction 85 % ignores the content") << SheetSizing::Fraction << 0.85 << 50.0 << 1000.0 << 850.0;
        QTest::newRow("fraction above the window") << SheetSizing::Fraction << 1.4 << 0.0 << 1000.0 << 1000.0;
        // Neither the 0.3 nor the content height of 100 has any effect in this mode.
        QTest::newRow("full height") << SheetSizing::FullHeight << 0.3 << 100.0 << 820.0 << 820.0;
        QTest::newRow("draggable at its fraction") << SheetSizing::Draggable << 0.92 << 0.0 << 1000.0 << 920.0;
        // An available height of zero must give zero whatever the fraction and content say.
        QTest::newRow("no window yet") << SheetSizing::Fraction << 0.7 << 100.0 << 0.0 << 0.0;
        QTest::newRow("negative content") << SheetSizing::ContentSized << 1.0 << -20.0 << 820.0 << 0.0;
    }
    void restingHeight() {
        QFETCH(SheetSizing, sizing);
        QFETCH(double, fraction);
        QFETCH(double, content);
        QFETCH(double, available);
        QFETCH(double, height);
        QCOMPARE(sheetRestingHeight(sizing, fraction, content, available), height);
    }

    // A positive deltaY is a move down, which makes the sheet smaller: the result is start -
    // deltaY / 1000 before limits apply.
    void dragged_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("deltaY");
        QTest::addColumn<bool>("dragDismiss");
        QTest::addColumn<double>("fraction");
        // Extent 0.70 / 0.40 / 0.95 on a window 1000 high.
        QTest::newRow("up within range") << 0.70 << -100.0 << true << 0.80;
        // 0.70 + 0.50 would be 1.20, so the maximum of 0.95 holds.
        QTest::newRow("up past the maximum") << 0.70 << -500.0 << true << 0.95;
        QTest::newRow("down within range") << 0.70 << 200.0 << true << 0.50;
        // With drag dismissal the minimum is no floor: 0.70 - 0.50 = 0.20 is returned although min
        // is 0.40, and the pose turns the shortfall into sliding.
        QTest::newRow("down below the minimum slides out") << 0.70 << 500.0 << true << 0.20;
        // 0.70 - 2.00 is negative; the fraction stops at zero.
        QTest::newRow("down past the edge") << 0.70 << 2000.0 << true << 0.0;
        QTest::newRow("no drag dismissal stops at the minimum") << 0.70 << 500.0 << false << 0.40;
        // The start is not the initial fraction of the extent, which shows that a drag counts from
        // where the sheet stood.
        QTest::newRow("not moved") << 0.55 << 0.0 << true << 0.55;
    }
    void dragged() {
        QFETCH(double, start);
        QFETCH(double, deltaY);
        QFETCH(bool, dragDismiss);
        QFETCH(double, fraction);
        // qFuzzyCompare is relative, so against an expected 0.0 even a tiny rounding error would
        // fail. Adding 1 to both sides makes the tolerance usable there.
        QVERIFY(qFuzzyCompare(1 + draggedFraction(start, deltaY, 1000, ext(0.70, 0.40, 0.95), dragDismiss), 1 + fraction));
    }

    // A pose splits one fraction into a panel height, kept between min and max, and an offset by
    // which the panel is pushed down.
    void pose_data() {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("offset");
        QTest::newRow("resting") << 0.70 << 700.0 << 0.0;
        QTest::newRow("at the minimum") << 0.40 << 400.0 << 0.0;
        // The height stays at 0.40 * 1000 = 400 and the missing 0.15 becomes an offset of 150, so
        // 250 remains visible.
        QTest::newRow("below the minimum: slides, keeps its height") << 0.25 << 400.0 << 150.0;
        QTest::newRow("all the way down") << 0.0 << 400.0 << 400.0;
        QTest::newRow("never above the maximum") << 1.0 << 950.0 << 0.0;
    }
    void pose() {
        QFETCH(double, fraction);
        QFETCH(double, height);
        QFETCH(double, offset);
        const SheetPose p = sheetPose(fraction, 1000, ext(0.70, 0.40, 0.95));
        QVERIFY2(qFuzzyCompare(1 + p.height, 1 + height), qPrintable(QString::number(p.height)));
        QVERIFY2(qFuzzyCompare(1 + p.offset, 1 + offset), qPrintable(QString::number(p.offset)));
    }

    // Velocity is positive downwards, and the settle fraction is checked even when the sheet is
    // dismissed; those rows expect the minimum.
    void release_data() {
        QTest::addColumn<SheetExtent>("extent");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<bool>("dragDismiss");
        QTest::addColumn<bool>("dismiss");
        QTest::addColumn<double>("settle");
        const SheetExtent draggable = ext(0.70, 0.40, 0.95);
        // Equal bounds leave no range to rest in, so each outcome settles at 0.60 or dismisses.
        const SheetExtent fixed = ext(0.60, 0.60, 0.60);
        // A draggable sheet rests where it is let go within its range.
        QTest::newRow("slow, within range, stays") << draggable << 0.80 << 100.0 << true << false << 0.80;
        QTest::newRow("slow, at the maximum") << draggable << 0.95 << 0.0 << true << false << 0.95;
        QTest::newRow("flung up goes to the maximum") << draggable << 0.60 << -900.0 << true << false << 0.95;
        // A downward fling from above the minimum only goes as far as the minimum; it takes a
        // fling starting at or below it to dismiss, as in the next row.
        QTest::newRow("flung down goes to the minimum") << draggable << 0.80 << 900.0 << true << false << 0.40;
        QTest::newRow("flung down at the minimum goes away") << draggable << 0.40 << 900.0 << true << true << 0.40;
        // Together with the 700.0 row further down this fixes the threshold: 699 is still slow,
        // 700 is already a fling.
        QTest::newRow("just under the fling speed") << draggable << 0.80 << 699.0 << true << false << 0.80;
        // Below its minimum: springs back unless mostly hidden or flung.
        QTest::newRow("a little below the minimum springs back") << draggable << 0.30 << 0.0 << true << false << 0.40;
        // Exactly half of 0.40 is still enough to spring back; only less than half, such as 0.19,
        // dismisses.
        QTest::newRow("half of the minimum still shown springs back") << draggable << 0.20 << 0.0 << true << false << 0.40;
        QTest::newRow("less than half shown goes away") << draggable << 0.19 << 0.0 << true << true << 0.40;
        QTest::newRow("flung down below the minimum goes away") << draggable << 0.35 << 700.0 << true << true << 0.40;
        // Only a quarter of the minimum is showing, which would dismiss a slow release, but an
        // upward fling takes precedence.
        QTest::newRow("flung up below the minimum springs back") << draggable << 0.10 << -900.0 << true << false << 0.40;
        QTest::newRow("drag dismissal off: never away") << draggable << 0.05 << 2000.0 << false << false << 0.40;
        // A sheet that is not draggable only slides.
        QTest::newRow("fixed, nudged") << fixed << 0.55 << 0.0 << true << false << 0.60;
        // Half of 0.60 is 0.30, and 0.25 lies under it.
        QTest::newRow("fixed, pulled past half") << fixed << 0.25 << 0.0 << true << true << 0.60;
        QTest::newRow("fixed, flung") << fixed << 0.58 << 1200.0 << true << true << 0.60;
        // The sheet sits exactly at its minimum, so the fling alone dismisses it without any
        // change of fraction.
        QTest::newRow("fixed, flung without moving") << fixed << 0.60 << 1200.0 << true << true << 0.60;
        QTest::newRow("fixed, flung up") << fixed << 0.60 << -1200.0 << true << false << 0.60;
    }
    void release() {
        QFETCH(SheetExtent, extent);
        QFETCH(double, fraction);
        QFETCH(double, velocity);
        QFETCH(bool, dragDismiss);
        QFETCH(bool, dismiss);
        QFETCH(double, settle);
        const SheetRelease r = releasedSheet(fraction, velocity, extent, dragDismiss);
        QCOMPARE(r.dismiss, dismiss);
        QCOMPARE(r.fraction, settle);
    }

    // A sample is a time in milliseconds followed by a pointer position; the result is per second,
    // so 100 units in 100 ms give 1000.
    void velocity_data() {
        QTest::addColumn<QList<DragSample>>("samples");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<double>("velocity");
        QTest::newRow("none") << QList<DragSample>{} << qint64(100) << 0.0;
        QTest::newRow("one") << QList<DragSample>{{100, 10}} << qint64(100) << 0.0;
        QTest::newRow("steady down") << QList<DragSample>{{0, 0}, {50, 50}, {100, 100}} << qint64(100) << 1000.0;
        // The first sample is too old to count. From 500 to 600 ms the pointer moves 100, giving
        // 1000; with the old sample it would be 110 over 600 ms, about 183.
        QTest::newRow("only the last 100 ms")
            << QList<DragSample>{{0, 0}, {500, 10}, {550, 60}, {600, 110}} << qint64(600) << 1000.0;
        QTest::newRow("up") << QList<DragSample>{{0, 300}, {40, 260}, {80, 220}} << qint64(80) << -1000.0;
        // At 400 ms both samples lie outside the last 100 ms, so an earlier fast move does not
        // count as a fling.
        QTest::newRow("held still before letting go")
            << QList<DragSample>{{0, 0}, {50, 100}} << qint64(400) << 0.0;
        // There is movement but no elapsed time, which must give zero and not a division by zero.
        QTest::newRow("all at one instant") << QList<DragSample>{{10, 0}, {10, 80}} << qint64(10) << 0.0;
    }
    void velocity() {
        QFETCH(QList<DragSample>, samples);
        QFETCH(qint64, now);
        QFETCH(double, velocity);
        QCOMPARE(dragVelocity(samples, now), velocity);
    }

    // The controller as the sheet drives it: 70/40/95 on a window 1000 high.
    void controllerDrag() {
        SheetController c;
        c.setSizing(SheetController::Draggable);
        c.setAvailableHeight(1000);
        c.setInitialFraction(0.70);
        c.setMinFraction(0.40);
        c.setMaxFraction(0.95);
        QCOMPARE(c.fraction(), 0.70);
        QCOMPARE(c.panelHeight(), 700.0);
        // The spy counts across the whole test, so the final count of 1 also shows that the
        // earlier releases asked for nothing.
        QSignalSpy dismissed(&c, &SheetController::dismissRequested);

        // Slowly up by 150: stays at 0.85.
        c.press(300, 0);
        // Ten steps of 15 end 150 higher at 500 ms, which on a window of 1000 turns 0.70 into
        // 0.85.
        for (int i = 1; i <= 10; ++i)
            c.move(300 - 15 * i, 50 * i);
        QVERIFY(c.isDragging());
        // Released 500 ms after the last move, so no recent sample is left and the velocity is
        // zero.
        c.release(1000);
        QVERIFY(!c.isDragging());
        QVERIFY(qFuzzyCompare(c.fraction(), 0.85));
        QCOMPARE(dismissed.count(), 0);

        // A window that grows keeps the fraction; one that shrinks the range clamps it.
        c.setAvailableHeight(800);
        QVERIFY(qFuzzyCompare(c.fraction(), 0.85));
        // The same fraction on the smaller window: 0.85 * 800 = 680.
        QVERIFY(qFuzzyCompare(c.panelHeight(), 680));
        c.setMaxFraction(0.80);
        QVERIFY(qFuzzyCompare(c.fraction(), 0.80));
        // Raising the maximum again does not bring back 0.85; the next drag starts from 0.80.
        c.setMaxFraction(0.95);
        c.setAvailableHeight(1000);

        // Down past the minimum: the panel keeps its minimum height and slides.
        c.press(100, 2000);
        // 600 down on a window of 1000 takes 0.80 to 0.20, which is 0.20 below the minimum and so
        // an offset of 200.
        c.move(700, 2500);
        QVERIFY(qFuzzyCompare(c.fraction(), 0.20));
        QCOMPARE(c.panelHeight(), 400.0);
        QVERIFY(qFuzzyCompare(c.offset(), 200));
        // Back up a little and held: springs back to the minimum.
        c.move(650, 3000);
        // The pointer is now 550 below its press point, so the fraction is 0.25, more than half
        // the minimum, and the 400 ms pause leaves no fling speed.
        c.release(3400);
        QCOMPARE(dismissed.count(), 0);
        QCOMPARE(c.fraction(), 0.40);
        QCOMPARE(c.offset(), 0.0);

        // Flung down from the minimum: away.
        c.press(500, 5000);
        c.move(520, 5010);
        c.move(560, 5030);
        // The last step covers 40 in 20 ms, far above the fling speed. The fraction has only
        // reached 0.34, so it is the speed and not the distance that dismisses.
        c.release(5040);
        QCOMPARE(dismissed.count(), 1);

        // Opened again: where it opens.
        c.reset();
        QCOMPARE(c.fraction(), 0.70);
    }

    // A content-sized sheet follows its content while at rest and slides
    // when dragged.
    void controllerFixed() {
        SheetController c;
        c.setSizing(SheetController::ContentSized);
        c.setAvailableHeight(800);
        c.setContentHeight(200);
        QCOMPARE(c.panelHeight(), 200.0);
        c.setContentHeight(320);
        QCOMPARE(c.panelHeight(), 320.0);
        c.setContentHeight(5000);
        QCOMPARE(c.panelHeight(), 800.0);
        // Back to a height below the window, so the drags that follow measure against 320.
        c.setContentHeight(320);

        QSignalSpy dismissed(&c, &SheetController::dismissRequested);
        c.press(500, 0);
        c.move(600, 200); // 100 down, slowly
        QCOMPARE(c.panelHeight(), 320.0);
        QVERIFY(qFuzzyCompare(c.offset(), 100));
        // 220 of 320 is still visible and the pointer has rested for 200 ms, so the sheet springs
        // back.
        c.release(400);
        QCOMPARE(dismissed.count(), 0);
        QCOMPARE(c.offset(), 0.0);

        c.press(500, 1000);
        c.move(700, 1200); // more than half of 320
        // Only 120 of 320 is left, under the half of 160. The pause rules out a fling, so distance
        // alone dismisses.
        c.release(1400);
        QCOMPARE(dismissed.count(), 1);

        // Without drag dismissal it cannot be pulled below its height.
        c.reset();
        c.setDragDismiss(false);
        c.press(500, 2000);
        // 400 in 10 ms would be enough to dismiss by distance and by speed alike; with drag
        // dismissal off neither counts, and the dismissal count stays at 1.
        c.move(900, 2010);
        QCOMPARE(c.offset(), 0.0);
        c.release(2020);
        QCOMPARE(dismissed.count(), 1);
    }

    void controllerFraction() {
        SheetController c;
        c.setSizing(SheetController::Fraction);
        c.setHeightFraction(0.88);
        c.setAvailableHeight(1000);
        QCOMPARE(c.panelHeight(), 880.0);
        // Changing the mode at rest recalculates the height, and the 0.88 set before no longer
        // matters.
        c.setSizing(SheetController::FullHeight);
        QCOMPARE(c.panelHeight(), 1000.0);
    }
};

// The geometry is plain arithmetic on numbers, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestSheetGeometry)
#include "tst_sheet_geometry.moc"
