#pragma once

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kestrin {

// The width of each of `count` fields that share a row `width` wide with
// `spacing` between neighbours: equal shares, whatever the fields hold.
qreal fieldShare(qreal width, int count, qreal spacing);

// Lays its visible child items out side by side, each in an equal, fixed
// share of its width (what a field holds never changes its share) at its
// implicit height, aligned at the top; the row is as tall as the tallest.
// Narrower than `stackBelow` (when set), they stand one under the other at
// the full width, `rowSpacing` apart. KestrinFieldRow is the forms' use of it.
class FieldRowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal rowSpacing READ rowSpacing WRITE setRowSpacing NOTIFY rowSpacingChanged)
    Q_PROPERTY(qreal stackBelow READ stackBelow WRITE setStackBelow NOTIFY stackBelowChanged)
    Q_PROPERTY(bool stacked READ stacked NOTIFY stackedChanged)
public:
    explicit FieldRowLayout(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    qreal rowSpacing() const { return m_rowSpacing; }
    void setRowSpacing(qreal spacing);
    qreal stackBelow() const { return m_stackBelow; }
    void setStackBelow(qreal width);
    bool stacked() const;

signals:
    void spacingChanged();
    void rowSpacingChanged();
    void stackBelowChanged();
    void stackedChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;
    void updatePolish() override;

private:
    void watch(QQuickItem *child);
    void unwatch(QQuickItem *child);
    void stackedMayHaveChanged();

    qreal m_spacing = 0;
    qreal m_rowSpacing = 0;
    qreal m_stackBelow = 0;
    bool m_wasStacked = false;
};

} // namespace kestrin
