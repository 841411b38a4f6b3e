/*
 * Places visible child items in a row of equal shares, or one under the other when the row is too
 * narrow. Setters, child signals and size changes request the work through polish(), so several
 * changes before a frame lead to one pass of updatePolish, which places the children and derives
 * the row's implicit height from them.
 */
#include "field_row.h"

#include <algorithm>

namespace kestrin {

// Three fields in 320 with spacing 10 get (320 - 20) / 3 = 100. Gaps wider than the row would give
// a negative share, hence the floor at 0.
qreal fieldShare(qreal width, int count, qreal spacing) {
    if (count <= 0)
        return 0;
    return std::max<qreal>(0, (width - spacing * (count - 1)) / count);
}

FieldRowLayout::FieldRowLayout(QQuickItem *parent) : QQuickItem(parent) {}

void FieldRowLayout::setSpacing(qreal spacing) {
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

void FieldRowLayout::setRowSpacing(qreal spacing) {
    if (qFuzzyCompare(spacing, m_rowSpacing))
        return;
    m_rowSpacing = spacing;
    emit rowSpacingChanged();
    polish();
}

void FieldRowLayout::setStackBelow(qreal width) {
    if (qFuzzyCompare(width, m_stackBelow))
        return;
    m_stackBelow = width;
    emit stackBelowChanged();
    stackedMayHaveChanged();
    polish();
}

// A limit of 0 turns stacking off, and a width still at 0 does not count as narrow.
bool FieldRowLayout::stacked() const { return m_stackBelow > 0 && width() > 0 && width() < m_stackBelow; }

// m_wasStacked is the arrangement last announced, so the signal fires on a real switch and not on
// each resize.
void FieldRowLayout::stackedMayHaveChanged() {
    const bool now = stacked();
    if (now == m_wasStacked)
        return;
    m_wasStacked = now;
    emit stackedChanged();
}

void FieldRowLayout::watch(QQuickItem *child) {
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
}

void FieldRowLayout::unwatch(QQuickItem *child) { disconnect(child, nullptr, this, nullptr); }

void FieldRowLayout::itemChange(ItemChange change, const ItemChangeData &data) {
    if (change == ItemChildAddedChange && data.item) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange && data.item) {
        unwatch(data.item);
        polish();
    } else if (change == ItemVisibleHasChanged) {
        // A child's isVisible() also depends on this item, so showing the row changes which
        // children count.
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void FieldRowLayout::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A new height alone needs no pass: shares and stacking follow from the width.
    if (!qFuzzyCompare(newGeometry.width(), oldGeometry.width())) {
        stackedMayHaveChanged();
        polish();
    }
}

void FieldRowLayout::componentComplete() {
    QQuickItem::componentComplete();
    polish();
}

void FieldRowLayout::updatePolish() {
    QList<QQuickItem *> shown;
    for (QQuickItem *child : childItems())
        if (child->isVisible())
            shown << child;
    const bool stack = stacked();
    const qreal share = stack ? width() : fieldShare(width(), int(shown.size()), m_spacing);
    qreal x = 0, y = 0, tallest = 0;
    for (QQuickItem *child : std::as_const(shown)) {
        child->setPosition(QPointF(x, y));
        child->setWidth(share);
        // Read after the width is set, since wrapped text gets its height from its width. An item
        // without an implicit height keeps the height it has.
        const qreal height = child->implicitHeight() > 0 ? child->implicitHeight() : child->height();
        child->setHeight(height);
        tallest = std::max(tallest, height);
        if (stack)
            y += height + m_rowSpacing;
        else
            x += share + m_spacing;
    }
    // The loop leaves one gap too many: heights 40 and 50 with gap 8 end at y = 106, so the
    // implicit height is 98.
    setImplicitHeight(stack ? std::max<qreal>(0, y - (shown.isEmpty() ? 0 : m_rowSpacing)) : tallest);
}

} // namespace kestrin

#include "moc_field_row.cpp"
