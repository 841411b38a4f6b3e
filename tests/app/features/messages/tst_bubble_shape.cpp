// The bubble of a conversation's rows as drawn: its outline (the small
// corner on the sender's side), and its triangles: drawn on a known page
// colour they need no blending and show exactly what blending them onto that
// colour would; without one they blend their edges.
#include "features/messages/bubble_shape.h"

#include <QTest>

#include <cmath>

using namespace kestrin;

namespace {

using Vertex = QSGGeometry::ColoredPoint2D;

// The colour a premultiplied vertex shows drawn over the opaque `under`.
QColor over(const Vertex &v, const QColor &under) {
    const double a = v.a / 255.0;
    return QColor::fromRgbF(float(v.r / 255.0 + under.redF() * (1 - a)), float(v.g / 255.0 + under.greenF() * (1 - a)),
                            float(v.b / 255.0 + under.blueF() * (1 - a)));
}

bool near(const QColor &a, const QColor &b, int tolerance = 1) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &c) { return c.name(QColor::HexArgb); }

const QColor kLightPage(0xFA, 0xF8, 0xF4);
const QColor kDarkPage(0x1C, 0x1C, 0x1C);

} // namespace

class TestBubbleShape : public QObject {
    Q_OBJECT

private slots:
    void outline_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("inset");
        // The first point of each corner's arc, clockwise from the top left.
        QTest::addColumn<QList<QPointF>>("corners");
        // A bubble of radius 16 with a small (4) bottom right corner.
        QTest::newRow("on the edge") << QSizeF(100, 40) << qreal(0)
                                     << QList<QPointF>{{0, 16}, {84, 0}, {100, 36}, {16, 40}};
        QTest::newRow("half a pixel in") << QSizeF(100, 40) << qreal(0.5)
                                         << QList<QPointF>{{0.5, 16}, {84, 0.5}, {99.5, 36}, {16, 39.5}};
        QTest::newRow("half a pixel out") << QSizeF(100, 40) << qreal(-0.5)
                                          << QList<QPointF>{{-0.5, 16}, {84, -0.5}, {100.5, 36}, {16, 40.5}};
        // Deeper than the small corner's radius: that corner comes to a point.
        QTest::newRow("past the small corner") << QSizeF(100, 40) << qreal(6)
                                               << QList<QPointF>{{6, 16}, {84, 6}, {94, 34}, {16, 34}};
    }
    void outline() {
        QFETCH(QSizeF, size);
        QFETCH(qreal, inset);
        QFETCH(QList<QPointF>, corners);
        const std::array<qreal, 4> radii{16, 16, 4, 16};
        const QList<QPointF> points = bubbleOutline(size, radii, inset);
        // As many points whatever the inset, so two outlines pair up.
        QCOMPARE(points.size(), bubbleOutline(size, radii, 0).size());
        // Corner arcs of 17, 17, 5 and 17 points.
        const QList<int> starts{0, 17, 34, 39};
        QCOMPARE(points.size(), qsizetype(56));
        for (int corner = 0; corner < 4; ++corner) {
            const QPointF p = points.at(starts.at(corner));
            QVERIFY2(QLineF(p, corners.at(corner)).length() < 1e-6,
                     qPrintable(QStringLiteral("corner %1 starts at (%2, %3)").arg(corner).arg(p.x()).arg(p.y())));
        }
        const QRectF bounds = QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset);
        for (const QPointF &p : points.mid(34, 5))
            QVERIFY(QLineF(p, corners.at(2)).length() < 1e-6 || inset <= 4);
        for (const QPointF &p : points)
            QVERIFY(bounds.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(p));
    }

    void mesh_data() {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("page");
        QTest::addColumn<qreal>("pixel");
        const QColor green(0x9D, 0xC4, 0x9C);
        QTest::newRow("mine, light") << true << green << kLightPage << qreal(1);
        QTest::newRow("mine, dark, retina") << true << QColor(0x4E, 0x7A, 0x4D) << kDarkPage << qreal(0.5);
        QTest::newRow("others', light") << false << QColor(0xF0, 0xEC, 0xE6) << kLightPage << qreal(1);
        QTest::newRow("others', dark") << false << QColor(0x2A, 0x2A, 0x2A) << kDarkPage << qreal(1);
    }
    void mesh() {
        QFETCH(bool, mine);
        QFETCH(QColor, fill);
        QFETCH(QColor, page);
        QFETCH(qreal, pixel);
        BubbleLook look;
        look.color = fill;
        look.radius = 16;
        look.tailRadius = 4;
        look.tailRight = mine;
        if (!mine) {
            look.borderWidth = 1;
            look.borderColor = QColor(0xE0, 0xDA, 0xD2);
        }
        const QSizeF size(240, 64);

        // Without a backdrop: the edges blend.
        const BubbleMesh blended = bubbleMesh(look, size, pixel);
        QVERIFY(!blended.opaque);
        // On the page: nothing blends, and each vertex shows what the blended
        // one shows on the page.
        look.backdrop = page;
        const BubbleMesh onPage = bubbleMesh(look, size, pixel);
        QVERIFY(onPage.opaque);
        QCOMPARE(onPage.vertices.size(), blended.vertices.size());
        QCOMPARE(onPage.indices, blended.indices);
        QVERIFY(!onPage.indices.isEmpty());
        QCOMPARE(onPage.indices.size() % 3, 0);
        int edge = 0, inside = 0;
        const QRectF bounds = QRectF(QPointF(0, 0), size).adjusted(-pixel / 2, -pixel / 2, pixel / 2, pixel / 2);
        for (qsizetype i = 0; i < onPage.vertices.size(); ++i) {
            const Vertex &v = onPage.vertices.at(i);
            const Vertex &b = blended.vertices.at(i);
            QCOMPARE(v.a, uchar(255));
            QCOMPARE(v.x, b.x);
            QCOMPARE(v.y, b.y);
            QVERIFY(bounds.adjusted(-1e-4, -1e-4, 1e-4, 1e-4).contains(QPointF(v.x, v.y)));
            const QColor shown = over(v, page), wanted = over(b, page);
            QVERIFY2(near(shown, wanted), qPrintable(QStringLiteral("vertex %1: %2, blended %3")
                                                         .arg(i)
                                                         .arg(describe(shown), describe(wanted))));
            if (b.a == 0) {
                ++edge;
                QVERIFY2(near(shown, page), qPrintable(describe(shown)));
            } else if (near(wanted, fill, 0)) {
                ++inside;
            }
        }
        QVERIFY(edge > 0);
        QVERIFY(inside > 0);
        for (quint16 index : onPage.indices)
            QVERIFY(index < onPage.vertices.size());
    }
};

QTEST_GUILESS_MAIN(TestBubbleShape)
#include "tst_bubble_shape.moc"
