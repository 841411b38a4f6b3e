#pragma once

// The outline of a chat bubble: a rectangle with rounded corners, the bottom
// one on the sender's side curved less, filled and, when asked, outlined.
// One item and one draw in place of overlaid rectangles: a long conversation
// scrolls through hundreds of them.

#include <QColor>
#include <QQuickItem>
#include <QSGGeometry>

#include <array>

namespace kestrin {

// What a bubble looks like (see BubbleShape).
struct BubbleLook {
    QColor color = Qt::white;
    QColor borderColor = Qt::transparent;
    qreal borderWidth = 0;
    qreal radius = 0;
    qreal tailRadius = 0;
    bool tailRight = true;
    QColor backdrop = Qt::transparent;

    // Whether a border shows at all.
    bool bordered() const { return borderWidth > 0 && borderColor.alpha() > 0; }
};

// A bubble as triangles: positions with premultiplied colours, three indices
// a triangle; opaque when nothing of it needs blending (an opaque fill and
// border on an opaque backdrop).
struct BubbleMesh {
    QList<QSGGeometry::ColoredPoint2D> vertices;
    QList<quint16> indices;
    bool opaque = true;
};
// The bubble of `size` with its edges smoothed over `pixel` (one device pixel).
BubbleMesh bubbleMesh(const BubbleLook &look, QSizeF size, qreal pixel);

class BubbleShape : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY shapeChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY shapeChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
    // The radius of the bottom corner on the sender's side.
    Q_PROPERTY(qreal tailRadius READ tailRadius WRITE setTailRadius NOTIFY shapeChanged)
    // The sender's side: the right (one's own messages) or the left.
    Q_PROPERTY(bool tailRight READ tailRight WRITE setTailRight NOTIFY shapeChanged)
    // The opaque colour the shape is drawn on, when it is known: its edges
    // are then mixed with it beforehand and nothing of it is blended, so the
    // texts of a list of bubbles draw together. Transparent (the default):
    // the edges are blended with whatever lies under them.
    Q_PROPERTY(QColor backdrop READ backdrop WRITE setBackdrop NOTIFY shapeChanged)

public:
    explicit BubbleShape(QQuickItem *parent = nullptr);

    QColor color() const { return m_look.color; }
    void setColor(const QColor &color) { change(m_look.color, color); }
    QColor borderColor() const { return m_look.borderColor; }
    void setBorderColor(const QColor &color) { change(m_look.borderColor, color); }
    qreal borderWidth() const { return m_look.borderWidth; }
    void setBorderWidth(qreal width) { change(m_look.borderWidth, width); }
    qreal radius() const { return m_look.radius; }
    void setRadius(qreal radius) { change(m_look.radius, radius); }
    qreal tailRadius() const { return m_look.tailRadius; }
    void setTailRadius(qreal radius) { change(m_look.tailRadius, radius); }
    bool tailRight() const { return m_look.tailRight; }
    void setTailRight(bool right) { change(m_look.tailRight, right); }
    QColor backdrop() const { return m_look.backdrop; }
    void setBackdrop(const QColor &color) { change(m_look.backdrop, color); }

signals:
    void shapeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    QSGNode *paintedNode(QSGNode *old, qreal ratio);

    template<class T>
    void change(T &member, const T &value) {
        if (member == value)
            return;
        member = value;
        emit shapeChanged();
        update();
    }

    BubbleLook m_look;
};

// The outline of a rectangle of `size` with the corner radii `radii` (top
// left, top right, bottom right, bottom left), moved `inset` inwards (a
// negative inset moves it outwards), clockwise from the top left. A corner
// whose radius is smaller than the inset comes to a point; each corner keeps
// its number of points whatever the inset, so outlines of one shape at two
// insets pair up point by point.
QList<QPointF> bubbleOutline(QSizeF size, const std::array<qreal, 4> &radii, qreal inset);

} // namespace kestrin
