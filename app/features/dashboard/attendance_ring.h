#pragma once

// The attendance ring of the home dashboard: a painted track with the present
// arc from 12 o'clock clockwise and the absent arc after it. The arcs grow
// from nothing to their shares once, over 1200 ms with an ease-out cubic
// curve, when the ring is created; shares given later are painted at once.

#include "dashboard_decisions.h"

#include <QColor>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QVariantAnimation>

namespace kestrin {

class AttendanceRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Fractions of a full turn (clamped so that the two never pass one turn).
    Q_PROPERTY(double presentShare READ presentShare WRITE setPresentShare NOTIFY sharesChanged)
    Q_PROPERTY(double absentShare READ absentShare WRITE setAbsentShare NOTIFY sharesChanged)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY coloursChanged)
    Q_PROPERTY(QColor presentColor READ presentColor WRITE setPresentColor NOTIFY coloursChanged)
    Q_PROPERTY(QColor absentColor READ absentColor WRITE setAbsentColor NOTIFY coloursChanged)
    // The animation's value (0 to 1, shaped by the curve) and whether it runs.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY progressChanged)

public:
    static constexpr int kDurationMs = 1200;

    explicit AttendanceRing(QQuickItem *parent = nullptr);

    double presentShare() const { return m_presentShare; }
    double absentShare() const { return m_absentShare; }
    void setPresentShare(double share);
    void setAbsentShare(double share);
    QColor trackColor() const { return m_track; }
    QColor presentColor() const { return m_present; }
    QColor absentColor() const { return m_absent; }
    void setTrackColor(const QColor &c);
    void setPresentColor(const QColor &c);
    void setAbsentColor(const QColor &c);
    double progress() const { return m_progress; }
    bool animating() const { return m_animation.state() == QAbstractAnimation::Running; }

    // The sweeps painted now: the shares times the animation's value.
    dashboard::RingSweeps sweeps() const;
    // How many repaints the ring has asked for (for tests).
    int repaintRequests() const { return m_repaintRequests; }

    void paint(QPainter *painter) override;

signals:
    void sharesChanged();
    void coloursChanged();
    void progressChanged();

protected:
    void componentComplete() override;

private:
    void sweepsMayHaveChanged();
    void repaint();

    double m_presentShare = 0;
    double m_absentShare = 0;
    QColor m_track;
    QColor m_present = QColor::fromRgba(dashboard::kPresentGreen);
    QColor m_absent = QColor::fromRgba(dashboard::kAlertRed);
    double m_progress = 0;
    dashboard::RingSweeps m_painted;
    QVariantAnimation m_animation;
    int m_repaintRequests = 0;
};

} // namespace kestrin
