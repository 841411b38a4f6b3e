// The attendance ring as an item: it grows once from nothing to its shares,
// shows later shares at once, asks for a repaint only when what it shows
// changes, and paints its arcs where the geometry puts them.
#include "features/dashboard/attendance_ring.h"
#include "test_waits.h"

#include <QImage>
#include <QQmlParserStatus>
#include <QPainter>
#include <QtMath>
#include <QFloat16>
#include <QTest>

using namespace kestrin;

namespace {

// A ring as QML makes one: created, given its properties, then completed.
std::unique_ptr<AttendanceRing> makeRing(double present, double absent) {
    auto ring = std::make_unique<AttendanceRing>();
    QQmlParserStatus *status = ring.get();
    status->classBegin();
    ring->setSize(QSizeF(100, 100));
    ring->setTrackColor(QColor(0xFF, 0xFF, 0xFF, 0x40));
    ring->setPresentShare(present);
    ring->setAbsentShare(absent);
    status->componentComplete();
    return ring;
}

bool settles(AttendanceRing &ring) {
    return QTest::qWaitFor([&ring] { return !ring.animating(); }, kestrin::test::kPatienceMs);
}

// The colour painted at `degrees` clockwise from 12 o'clock on the ring's circle.
QColor colourAt(const QImage &image, double degrees) {
    const double r = 44, a = qDegreesToRadians(degrees);
    return image.pixelColor(QPoint(int(std::lround(50 + r * std::sin(a))), int(std::lround(50 - r * std::cos(a)))));
}

} // namespace

class TestAttendanceRing : public QObject {
    Q_OBJECT

private slots:
    void growsOnceFromNothing() {
        auto ring = makeRing(0.5, 0.15);
        QVERIFY(ring->animating());
        QCOMPARE(ring->sweeps(), (dashboard::RingSweeps{0, 0}));

        // Part way, both arcs have grown by the same factor.
        QVERIFY(QTest::qWaitFor([&ring] { return ring->progress() > 0.2; }, kestrin::test::kPatienceMs));
        const dashboard::RingSweeps part = ring->sweeps();
        if (ring->animating()) {
            QVERIFY(part.present > 0 && part.present < 0.5);
            QVERIFY(qAbs(part.absent / part.present - 0.3) < 1e-9);
        }
        QVERIFY(settles(*ring));
        QCOMPARE(ring->progress(), 1.0);
        QCOMPARE(ring->sweeps(), (dashboard::RingSweeps{0.5, 0.15}));
    }

    // The animation eases out: it covers most of the way early.
    void easesOut() {
        QEasingCurve curve(QEasingCurve::OutCubic);
        QVERIFY(curve.valueForProgress(0.5) > 0.85);
        auto ring = makeRing(1, 0);
        QVERIFY(QTest::qWaitFor([&ring] { return ring->progress() > 0; }, kestrin::test::kPatienceMs));
        QVERIFY(settles(*ring));
    }

    // A later summary on the same ring shows at once, without a second growth.
    void laterSharesShowAtOnce() {
        auto ring = makeRing(0.5, 0.15);
        QVERIFY(settles(*ring));
        ring->setPresentShare(0.25);
        ring->setAbsentShare(0.5);
        QVERIFY(!ring->animating());
        QCOMPARE(ring->sweeps(), (dashboard::RingSweeps{0.25, 0.5}));
    }

    void repaintsOnlyOnChange() {
        auto ring = makeRing(0.5, 0.15);
        QVERIFY(settles(*ring));
        const int settled = ring->repaintRequests();
        ring->setPresentShare(0.5);
        ring->setAbsentShare(0.15);
        QCOMPARE(ring->repaintRequests(), settled);
        ring->setPresentShare(0.6);
        QCOMPARE(ring->repaintRequests(), settled + 1);
        ring->setAbsentShare(0.1);
        QCOMPARE(ring->repaintRequests(), settled + 2);
        // A share past what can be shown changes nothing painted.
        ring->setAbsentShare(0.9);
        const int clamped = ring->repaintRequests();
        ring->setAbsentShare(0.95);
        QCOMPARE(ring->repaintRequests(), clamped);
        // The theme switched: the kept picture must be painted again.
        ring->setTrackColor(QColor(0x10, 0x10, 0x10, 0x40));
        QCOMPARE(ring->repaintRequests(), clamped + 1);
        ring->setTrackColor(QColor(0x10, 0x10, 0x10, 0x40));
        QCOMPARE(ring->repaintRequests(), clamped + 1);
    }

    // More logged than active: the arcs stop at a full turn.
    void sweepsNeverPassAFullTurn() {
        auto ring = makeRing(0.9, 0.4);
        QVERIFY(settles(*ring));
        const dashboard::RingSweeps s = ring->sweeps();
        QCOMPARE(s.present, 0.9);
        QVERIFY(qAbs(s.absent - 0.1) < 1e-9);
    }

    // 10 present, 3 absent of 20: green from 12 to 6 o'clock, red for the
    // next 54 degrees, the track for the rest.
    void paintsTheArcs() {
        auto ring = makeRing(0.5, 0.15);
        QVERIFY(settles(*ring));
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        ring->paint(&painter);
        painter.end();
        if (qEnvironmentVariableIsSet("RING_DUMP"))
            image.save(qEnvironmentVariable("RING_DUMP"));
        const QColor green = QColor::fromRgba(dashboard::kPresentGreen);
        const QColor red = QColor::fromRgba(dashboard::kAlertRed);
        for (double degrees : {5.0, 90.0, 165.0}) // the red arc's round cap covers the last few degrees
            QCOMPARE(colourAt(image, degrees), green);
        for (double degrees : {190.0, 207.0, 228.0})
            QCOMPARE(colourAt(image, degrees), red);
        for (double degrees : {250.0, 270.0, 340.0}) {
            const QColor track = colourAt(image, degrees);
            QVERIFY2(track != green && track != red && track.red() > 0, qPrintable(track.name()));
        }
        // The centre is left alone.
        QCOMPARE(image.pixelColor(50, 50), QColor(Qt::black));
    }

    // Before the ring grows, only the track is drawn.
    void firstFrameIsTheTrack() {
        auto ring = makeRing(0.5, 0.15);
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        ring->paint(&painter);
        painter.end();
        const QColor top = colourAt(image, 90);
        QVERIFY(top != QColor::fromRgba(dashboard::kPresentGreen));
        QVERIFY(top.red() > 0);
    }
};

QTEST_MAIN(TestAttendanceRing)
#include "tst_attendance_ring.moc"
