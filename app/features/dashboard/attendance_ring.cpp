/*
 * Paints a ring: a full track with one arc for the present share and one for the absent share,
 * which grow from nothing once the item is complete. The animation only moves a progress factor,
 * and sweeps() multiplies both shares by it. Progress and share changes pass a check that skips
 * needless repaints, while colour changes repaint directly.
 */
#include "attendance_ring.h"

#include <QEasingCurve>
#include <QPen>

#include <algorithm>

namespace kestrin {

using namespace dashboard;

AttendanceRing::AttendanceRing(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    m_animation.setStartValue(0.0);
    // The animation runs a factor from 0 to 1 rather than angles, so a share that changes midway
    // is picked up at the next step.
    m_animation.setEndValue(1.0);
    m_animation.setDuration(kDurationMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        emit progressChanged();
        sweepsMayHaveChanged();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // Set outright, so the ring rests at its full shares whatever the last step delivered.
        m_progress = 1.0;
        emit progressChanged();
        sweepsMayHaveChanged();
    });
}

void AttendanceRing::componentComplete() {
    QQuickPaintedItem::componentComplete();
    // Once per ring: from nothing to the shares.
    m_progress = 0;
    m_animation.start();
    emit progressChanged();
}

RingSweeps AttendanceRing::sweeps() const {
    const double present = std::clamp(m_presentShare, 0.0, 1.0);
    // Present goes first and absent gets at most what is left, so the arcs never exceed the
    // circle. Shares of 0.8 and 0.5 become 0.8 and 0.2; at progress 0.5 they are 0.4 and 0.1.
    const double absent = std::clamp(m_absentShare, 0.0, 1.0 - present);
    return RingSweeps{present * m_progress, absent * m_progress};
}

void AttendanceRing::setPresentShare(double share) {
    // Drops only an identical value; whether a small change is worth painting is decided in
    // sweepsMayHaveChanged().
    if (share == m_presentShare)
        return;
    m_presentShare = share;
    emit sharesChanged();
    sweepsMayHaveChanged();
}

void AttendanceRing::setAbsentShare(double share) {
    if (share == m_absentShare)
        return;
    m_absentShare = share;
    emit sharesChanged();
    sweepsMayHaveChanged();
}

// A colour change (the theme switched) repaints: the painted picture is kept
// until the ring asks for a new one.
void AttendanceRing::setTrackColor(const QColor &c) {
    if (c == m_track)
        return;
    m_track = c;
    emit coloursChanged();
    repaint();
}

void AttendanceRing::setPresentColor(const QColor &c) {
    if (c == m_present)
        return;
    m_present = c;
    emit coloursChanged();
    repaint();
}

void AttendanceRing::setAbsentColor(const QColor &c) {
    if (c == m_absent)
        return;
    m_absent = c;
    emit coloursChanged();
    repaint();
}

void AttendanceRing::sweepsMayHaveChanged() {
    const RingSweeps next = sweeps();
    // Compared with the sweeps of the last accepted change, not the previous step, so that small
    // steps can add up.
    if (!ringNeedsRepaint(m_painted, next))
        return;
    m_painted = next;
    repaint();
}

void AttendanceRing::repaint() {
    // Counts requests, not paints: Qt may merge several update() calls into one paint.
    ++m_repaintRequests;
    update();
}

void AttendanceRing::paint(QPainter *painter) {
    const RingSweeps now = sweeps();
    const RingGeometry g = ringGeometry(size(), now.present, now.absent);
    // Too small an item leaves no room for a ring, and nothing is drawn.
    if (g.radius <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF circle(g.centre.x() - g.radius, g.centre.y() - g.radius, g.radius * 2, g.radius * 2);
    auto stroke = [painter](const QColor &colour) {
        QPen pen(colour, kRingStroke);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
    };
    stroke(m_track);
    painter->drawEllipse(circle);
    // QPainter turns counter-clockwise from 3 o'clock in sixteenths of a degree.
    auto arc = [painter, &circle](const RingArc &a) {
        // The signs are flipped because the arcs are given clockwise. A start of -90 and a sweep
        // of 180 become 1440 and -2880: from 12 o'clock down the right side to 6.
        painter->drawArc(circle, int(std::lround(-a.startDegrees * 16)), int(std::lround(-a.sweepDegrees * 16)));
    };
    if (g.present) {
        stroke(m_present);
        arc(*g.present);
    }
    // Drawn last, so its round ends lie over the present arc where the two meet.
    if (g.absent) {
        stroke(m_absent);
        arc(*g.absent);
    }
}

} // namespace kestrin

#include "moc_attendance_ring.cpp"
