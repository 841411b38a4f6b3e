#include "bubble_shape.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrin {

namespace {

// Points of a corner's arc, ends included: more for a larger radius.
int cornerPoints(qreal radius) { return radius <= 0 ? 1 : std::clamp(int(std::ceil(radius)), 2, 30) + 1; }

// A vertex's colour, premultiplied.
struct Paint {
    uchar r = 0, g = 0, b = 0, a = 0;
};

// Vertices and triangles of one shape.
class Mesh {
public:
    // Drawn over `backdrop`: when it is opaque, the edges are mixed with it
    // here and the shape needs no blending.
    Mesh(const QColor &backdrop, int vertices, int indices) : m_backdrop(backdrop), m_onBackdrop(backdrop.alpha() == 255) {
        m_mesh.vertices.reserve(vertices);
        m_mesh.indices.reserve(indices);
    }

    // `colour` at `alpha` of its own, as drawn: mixed with the backdrop when
    // there is one, else premultiplied for blending.
    Paint paint(const QColor &colour, qreal alpha) {
        const qreal a = colour.alphaF() * alpha;
        const auto byte = [](qreal v) { return uchar(std::lround(std::clamp<qreal>(v, 0, 1) * 255)); };
        if (m_onBackdrop)
            return {byte(colour.redF() * a + m_backdrop.redF() * (1 - a)), byte(colour.greenF() * a + m_backdrop.greenF() * (1 - a)),
                    byte(colour.blueF() * a + m_backdrop.blueF() * (1 - a)), 255};
        if (a < 1)
            m_mesh.opaque = false;
        return {byte(colour.redF() * a), byte(colour.greenF() * a), byte(colour.blueF() * a), byte(a)};
    }

    // The inside of a convex outline.
    void fill(const QList<QPointF> &outline, Paint paint) {
        const auto first = quint16(m_mesh.vertices.size());
        for (const QPointF &p : outline)
            add(p, paint);
        for (int i = 1; i + 1 < int(outline.size()); ++i)
            m_mesh.indices << first << quint16(first + i) << quint16(first + i + 1);
    }
    // A band between two outlines of as many points, from `outer` to `inner`.
    void band(const QList<QPointF> &outer, Paint outerPaint, const QList<QPointF> &inner, Paint innerPaint) {
        const int n = int(outer.size());
        const auto first = quint16(m_mesh.vertices.size());
        for (int i = 0; i < n; ++i) {
            add(outer[i], outerPaint);
            add(inner[i], innerPaint);
        }
        for (int i = 0; i < n; ++i) {
            const auto o0 = quint16(first + 2 * i), i0 = quint16(o0 + 1);
            const auto o1 = quint16(first + 2 * ((i + 1) % n)), i1 = quint16(o1 + 1);
            m_mesh.indices << o0 << i0 << o1 << o1 << i0 << i1;
        }
    }
    BubbleMesh take() { return std::move(m_mesh); }

private:
    void add(const QPointF &p, Paint c) {
        QSGGeometry::ColoredPoint2D v;
        v.set(float(p.x()), float(p.y()), c.r, c.g, c.b, c.a);
        m_mesh.vertices << v;
    }

    QColor m_backdrop;
    bool m_onBackdrop = false;
    BubbleMesh m_mesh;
};

// Unit vectors of a corner arc of `points` points, from the left to the top
// (the top left corner; y grows downwards), made once.
const std::vector<QPointF> &arcUnits(int points) {
    static const auto tables = [] {
        std::array<std::vector<QPointF>, 32> t;
        for (int n = 2; n < int(t.size()); ++n)
            for (int k = 0; k < n; ++k) {
                const qreal angle = M_PI + (M_PI / 2) * k / (n - 1);
                t[size_t(n)].emplace_back(std::cos(angle), std::sin(angle));
            }
        return t;
    }();
    return tables[size_t(std::clamp(points, 2, 31))];
}

// Top left, top right, bottom right, bottom left.
std::array<qreal, 4> cornerRadii(const BubbleLook &look) {
    return {look.radius, look.radius, look.tailRight ? look.tailRadius : look.radius,
            look.tailRight ? look.radius : look.tailRadius};
}

} // namespace

QList<QPointF> bubbleOutline(QSizeF size, const std::array<qreal, 4> &radii, qreal inset) {
    const qreal w = size.width(), h = size.height();
    const qreal limit = std::max<qreal>(0, std::min(w, h) / 2);
    // Centres and start angles, clockwise from the top left (y grows downwards).
    QList<QPointF> out;
    out.reserve(4 * 31);
    for (int corner = 0; corner < 4; ++corner) {
        const qreal r = std::clamp<qreal>(radii[size_t(corner)], 0, limit);
        const QPointF centre = corner == 0   ? QPointF(r, r)
                               : corner == 1 ? QPointF(w - r, r)
                               : corner == 2 ? QPointF(w - r, h - r)
                                             : QPointF(r, h - r);
        const qreal arc = r - inset;
        const int points = cornerPoints(r);
        // Outwards along the corner's diagonal.
        const QPointF outward(corner == 1 || corner == 2 ? 1 : -1, corner >= 2 ? 1 : -1);
        for (int k = 0; k < points; ++k) {
            if (r <= 0 || arc < 0) {
                // A square corner stays square; one deeper in than its
                // radius comes to the corner of the smaller rectangle.
                out << centre + outward * (r - inset);
            } else {
                // The top left arc turned a quarter clockwise for each corner.
                QPointF unit = arcUnits(points)[size_t(k)];
                for (int turn = 0; turn < corner; ++turn)
                    unit = QPointF(-unit.y(), unit.x());
                out << centre + unit * arc;
            }
        }
    }
    return out;
}

BubbleShape::BubbleShape(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void BubbleShape::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

BubbleMesh bubbleMesh(const BubbleLook &look, QSizeF size, qreal pixel) {
    const qreal half = pixel / 2;
    const bool bordered = look.bordered();
    const std::array<qreal, 4> radii = cornerRadii(look);
    const qreal border = bordered ? std::max(look.borderWidth, pixel) : 0;

    const QList<QPointF> inside = bubbleOutline(size, radii, border + half);
    const QList<QPointF> outer = bubbleOutline(size, radii, -half);
    const int n = int(outer.size());
    const int bands = bordered ? 3 : 1;
    Mesh mesh(look.backdrop, n * (1 + 2 * bands), 3 * n + 6 * n * bands);
    const Paint fill = mesh.paint(look.color, 1);
    mesh.fill(inside, fill);
    if (bordered) {
        // The outer edge fading out, the border, and its inner edge fading into the fill.
        const Paint edge = mesh.paint(look.borderColor, 0), line = mesh.paint(look.borderColor, 1);
        const QList<QPointF> borderOuter = bubbleOutline(size, radii, half);
        const QList<QPointF> borderInner = bubbleOutline(size, radii, border - half);
        mesh.band(outer, edge, borderOuter, line);
        if (border > pixel)
            mesh.band(borderOuter, line, borderInner, line);
        mesh.band(borderInner, line, inside, fill);
    } else {
        mesh.band(outer, mesh.paint(look.color, 0), inside, fill);
    }
    return mesh.take();
}

// Its smoothed edge is a device pixel wide: on another screen it is built again.
void BubbleShape::itemChange(ItemChange change, const ItemChangeData &data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemDevicePixelRatioHasChanged)
        update();
}

QSGNode *BubbleShape::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    const bool bordered = m_look.bordered();
    if (width() <= 0 || height() <= 0 || (m_look.color.alpha() == 0 && !bordered) || !window()) {
        delete old;
        return nullptr;
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        return paintedNode(old, ratio);

    const BubbleMesh mesh = bubbleMesh(m_look, size(), 1 / ratio);
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedShortType);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    QSGGeometry *geometry = node->geometry();
    geometry->allocate(int(mesh.vertices.size()), int(mesh.indices.size()));
    std::copy(mesh.vertices.begin(), mesh.vertices.end(), geometry->vertexDataAsColoredPoint2D());
    std::copy(mesh.indices.begin(), mesh.indices.end(), geometry->indexDataAsUShort());
    QSGMaterial *material = node->material();
    if (material->flags().testFlag(QSGMaterial::Blending) == mesh.opaque) {
        material->setFlag(QSGMaterial::Blending, !mesh.opaque);
        node->markDirty(QSGNode::DirtyMaterial);
    }
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

// The software renderer draws no geometry of its own: there the bubble is a
// picture, painted at its size.
QSGNode *BubbleShape::paintedNode(QSGNode *old, qreal ratio) {
    const QSize pixels = (size() * ratio).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const std::array<qreal, 4> radii = cornerRadii(m_look);
        const bool bordered = m_look.bordered();
        QPainterPath outline;
        outline.addPolygon(QPolygonF(bubbleOutline(size(), radii, 0)));
        outline.closeSubpath();
        painter.fillPath(outline, bordered ? m_look.borderColor : m_look.color);
        if (bordered) {
            QPainterPath inside;
            inside.addPolygon(QPolygonF(bubbleOutline(size(), radii, m_look.borderWidth)));
            inside.closeSubpath();
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillPath(inside, m_look.color);
        }
    }
    auto *node = static_cast<QSGImageNode *>(old);
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
    }
    node->setTexture(window()->createTextureFromImage(image));
    node->setRect(boundingRect());
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

} // namespace kestrin

#include "moc_bubble_shape.cpp"
