#pragma once

// The rules of the shared list pieces: pull-to-refresh (how far a pull has
// gone and whether letting go refreshes), the swipe-to-action row (where the
// row follows the pointer and whether letting go runs the action or springs
// back) and count badges ("99+").

#include <QElapsedTimer>
#include <algorithm>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <QTimer>

namespace kestrin {

// ---- Pull-to-refresh -----------------------------------------------------------

struct PullSettings {
    qreal threshold = 72;   // the pull that refreshes when let go
    qreal maximum = 128;    // the farthest the indicator follows
    qreal wheelResistance = 0.5; // a touchpad's scroll moves the pull by half its distance
};

// How far along the indicator is: 0 at rest, 1 at the threshold and beyond.
qreal pullProgress(qreal distance, const PullSettings &settings = {});

// Letting go refreshes when the pull reached the threshold, the control is
// enabled and no refresh is running already.
bool pullRefreshesOnRelease(qreal distance, bool enabled, bool refreshing, const PullSettings &settings = {});

// The pull after one touchpad scroll step of `deltaY` (positive: the fingers
// move down, as when pulling the list down): it grows only while the list is
// at its top, shrinks when the fingers go back up, and stays between 0 and
// the maximum.
qreal pullAfterWheel(qreal pull, qreal deltaY, bool atTop, const PullSettings &settings = {});

// ---- Swipe-to-action row -----------------------------------------------------

enum class SwipeDirection {
    EndToStart, // right to left in left-to-right text
    StartToEnd,
};

struct SwipeSettings {
    qreal thresholdFraction = 0.4;   // of the row's width
    qreal flingVelocity = 700;       // points per second that run the action below the threshold
};

// Where the row stands while dragged `dragX` points (positive: to the right):
// only in the allowed direction, and never beyond its own width.
qreal swipeOffset(qreal dragX, qreal width, SwipeDirection direction, bool rightToLeft);

// Letting go at `offset` with `velocityX` runs the action when the row went
// past the threshold, or was flung fast in the allowed direction; otherwise
// it springs back.
bool swipeRunsAction(qreal offset, qreal width, qreal velocityX, SwipeDirection direction, bool rightToLeft,
                     const SwipeSettings &settings = {});

// ---- Badges --------------------------------------------------------------------

// The text of a count badge: nothing for 0 or less (no badge), the number up
// to 99, "99+" from 100.
QString countBadgeText(int count);

// Connects the notify signal of `source`'s property `property` to the slot
// of `receiver` named by its signature ("readDrag()"). An invalid connection
// when `source` has no such property or it tells no change.
QMetaObject::Connection followProperty(QObject *source, const char *property, QObject *receiver, const char *slot);

// The rules above for QML (singleton `KestrinListRules` of Kestrin.Shared).
class KestrinListRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal pullThreshold READ pullThreshold CONSTANT)
    Q_PROPERTY(qreal pullMaximum READ pullMaximum CONSTANT)

public:
    enum Direction { EndToStart = int(SwipeDirection::EndToStart), StartToEnd = int(SwipeDirection::StartToEnd) };
    Q_ENUM(Direction)

    using QObject::QObject;

    qreal pullThreshold() const { return PullSettings{}.threshold; }
    qreal pullMaximum() const { return PullSettings{}.maximum; }
    Q_INVOKABLE qreal pullProgress(qreal distance) const { return kestrin::pullProgress(distance); }
    Q_INVOKABLE bool pullRefreshesOnRelease(qreal distance, bool enabled, bool refreshing) const {
        return kestrin::pullRefreshesOnRelease(distance, enabled, refreshing);
    }
    Q_INVOKABLE qreal swipeOffset(qreal dragX, qreal width, int direction, bool rightToLeft) const {
        return kestrin::swipeOffset(dragX, width, SwipeDirection(direction), rightToLeft);
    }
    Q_INVOKABLE bool swipeRunsAction(qreal offset, qreal width, qreal velocityX, int direction,
                                     bool rightToLeft) const {
        return kestrin::swipeRunsAction(offset, width, velocityX, SwipeDirection(direction), rightToLeft);
    }
    Q_INVOKABLE QString countBadgeText(int count) const { return kestrin::countBadgeText(count); }
};

// Watches a list (any Flickable) for pulls beyond its top: a drag with the
// mouse or a finger (the list's own overshoot) or a touchpad scroll (followed
// here, since a list hardly moves past its top for one), and asks for a
// refresh when a pull past the threshold is let go.
class KestrinPullController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool refreshing READ refreshing WRITE setRefreshing NOTIFY refreshingChanged)
    Q_PROPERTY(qreal distance READ distance NOTIFY distanceChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY distanceChanged)
    Q_PROPERTY(bool pulling READ pulling NOTIFY distanceChanged)

public:
    static constexpr int kWheelQuietMs = 180; // a touchpad pull ends after this pause

    explicit KestrinPullController(QObject *parent = nullptr);
    ~KestrinPullController() override;

    QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *flickable);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    bool refreshing() const { return m_refreshing; }
    void setRefreshing(bool on);

    qreal distance() const { return std::max(m_dragPull, m_wheelPull); }
    qreal progress() const { return pullProgress(distance()); }
    bool pulling() const { return distance() > 0; }

    // A touchpad scroll step over the list (what the event filter sees).
    void wheelStep(qreal deltaY, Qt::ScrollPhase phase);
    // The end of a touchpad gesture: refreshes when pulled far enough.
    Q_INVOKABLE void wheelEnded();

signals:
    void flickableChanged();
    void enabledChanged();
    void refreshingChanged();
    void distanceChanged();
    // Letting go of a pull past the threshold.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // Follows the list's drag: its overshoot past the top while dragged, and the release.
    void readDrag();

private:
    void release(qreal distance);
    bool atTop() const;
    void setDragPull(qreal pull);
    void setWheelPull(qreal pull);

    QPointer<QQuickItem> m_flickable;
    bool m_enabled = true;
    bool m_refreshing = false;
    bool m_dragging = false;
    qreal m_dragPull = 0;
    qreal m_dragPeak = 0;
    qreal m_wheelPull = 0;
    QTimer m_wheelQuiet;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace kestrin
