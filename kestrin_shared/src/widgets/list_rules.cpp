/*
 * Free functions turn distances, speeds and counts into decisions, and KestrinPullController feeds
 * the pull rules from a live list. Two inputs reach it: property changes of the list arrive in
 * readDrag, and wheel events pass through eventFilter to wheelStep. Each input keeps its own pull,
 * and both end in release, which asks pullRefreshesOnRelease before emitting refresh. The
 * controller never sets its own refreshing state; its user does that through setRefreshing.
 */
#include "list_rules.h"

#include <QCoreApplication>
#include <QInputDevice>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QWheelEvent>

#include <algorithm>

namespace kestrin {

// ---- Pull-to-refresh -----------------------------------------------------------

qreal pullProgress(qreal distance, const PullSettings &settings) {
    // Without a positive threshold the division below would be by zero or flip its sign, so a pull
    // of more than 0 counts as complete.
    if (settings.threshold <= 0)
        return distance > 0 ? 1 : 0;
    return std::clamp(distance / settings.threshold, 0.0, 1.0);
}

bool pullRefreshesOnRelease(qreal distance, bool enabled, bool refreshing, const PullSettings &settings) {
    return enabled && !refreshing && distance >= settings.threshold;
}

qreal pullAfterWheel(qreal pull, qreal deltaY, bool atTop, const PullSettings &settings) {
    // A pull already begun skips this exit, so it can go on growing even if the list no longer
    // reports its top.
    if (deltaY > 0 && !atTop && pull <= 0)
        return 0; // scrolling up inside the list: not a pull
    // With the default settings a step of 40 adds 20, so 144 of scrolling reaches the threshold of
    // 72.
    const qreal next = pull + deltaY * settings.wheelResistance;
    return std::clamp(next, 0.0, settings.maximum);
}

// ---- Swipe ---------------------------------------------------------------------

// +1 when the allowed swipe moves the row to the right, -1 to the left.
static int allowedSign(SwipeDirection direction, bool rightToLeft) {
    const bool towardsStart = direction == SwipeDirection::EndToStart;
    // EndToStart gives -1 in left-to-right layout and +1 in right-to-left; StartToEnd gives the
    // opposite.
    return towardsStart != rightToLeft ? -1 : 1;
}

qreal swipeOffset(qreal dragX, qreal width, SwipeDirection direction, bool rightToLeft) {
    // A negative width would put the lower bound of std::clamp above the upper one, which is
    // undefined.
    const qreal limit = std::max<qreal>(0, width);
    return allowedSign(direction, rightToLeft) > 0 ? std::clamp(dragX, 0.0, limit) : std::clamp(dragX, -limit, 0.0);
}

bool swipeRunsAction(qreal offset, qreal width, qreal velocityX, SwipeDirection direction, bool rightToLeft,
                     const SwipeSettings &settings) {
    // With a width of 0 the distance threshold would be 0 too, and the smallest drag would run the
    // action.
    if (width <= 0)
        return false;
    const int sign = allowedSign(direction, rightToLeft);
    const qreal along = offset * sign;        // how far in the allowed direction
    const qreal speed = velocityX * sign;     // how fast in the allowed direction
    if (along <= 0)
        return false;
    // This comes before the distance test so that a throw back wins: at width 300 and sign -1, an
    // offset of -130 is past the 120 needed, yet a velocityX of 800 still cancels.
    if (speed <= -settings.flingVelocity)     // thrown back: springs back
        return false;
    return along >= settings.thresholdFraction * width || speed >= settings.flingVelocity;
}

// ---- Badges --------------------------------------------------------------------

QString countBadgeText(int count) {
    if (count <= 0)
        return {};
    if (count < 100)
        return QString::number(count);
    return QCoreApplication::translate("KestrinListRules", "99+");
}

// The slot is looked up by its signature in the receiver's meta-object, so it must be declared as
// a slot or invokable and spelled in normalized form, or the connection comes back invalid.
QMetaObject::Connection followProperty(QObject *source, const char *property, QObject *receiver, const char *slot) {
    const QMetaObject *meta = source->metaObject();
    const int index = meta->indexOfProperty(property);
    const int method = receiver->metaObject()->indexOfMethod(slot);
    if (index < 0 || !meta->property(index).hasNotifySignal() || method < 0)
        return {};
    return QObject::connect(source, meta->property(index).notifySignal(), receiver,
                            receiver->metaObject()->method(method));
}

// ---- Pull controller -------------------------------------------------------------

KestrinPullController::KestrinPullController(QObject *parent) : QObject(parent) {
    m_wheelQuiet.setSingleShot(true);
    m_wheelQuiet.setInterval(kWheelQuietMs);
    connect(&m_wheelQuiet, &QTimer::timeout, this, &KestrinPullController::wheelEnded);
}

KestrinPullController::~KestrinPullController() {
    // The QPointer is null if the list was destroyed first.
    if (m_flickable)
        m_flickable->removeEventFilter(this);
}

void KestrinPullController::setFlickable(QQuickItem *flickable) {
    if (flickable == m_flickable)
        return;
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_flickable)
        m_flickable->removeEventFilter(this);
    m_flickable = flickable;
    if (m_flickable) {
        m_flickable->installEventFilter(this);
        for (const char *name : {"verticalOvershoot", "dragging"})
            m_connections << followProperty(m_flickable, name, this, "readDrag()");
    }
    // The old list's pull is dropped without going through release, so changing lists cannot
    // trigger a refresh.
    m_dragging = false;
    setDragPull(0);
    setWheelPull(0);
    emit flickableChanged();
}

void KestrinPullController::setEnabled(bool on) {
    if (on == m_enabled)
        return;
    m_enabled = on;
    emit enabledChanged();
}

void KestrinPullController::setRefreshing(bool on) {
    if (on == m_refreshing)
        return;
    m_refreshing = on;
    emit refreshingChanged();
}

bool KestrinPullController::atTop() const {
    if (!m_flickable)
        return false;
    return m_flickable->property("atYBeginning").toBool() || m_flickable->property("verticalOvershoot").toReal() < 0;
}

void KestrinPullController::readDrag() {
    if (!m_flickable)
        return;
    const bool dragging = m_flickable->property("dragging").toBool();
    // Overshoot past the top is negative: -80 becomes a pull of 80, while overshoot at the bottom
    // becomes 0.
    const qreal pull = std::max<qreal>(0, -m_flickable->property("verticalOvershoot").toReal());
    if (dragging) {
        m_dragging = true;
        setDragPull(pull);
        return;
    }
    if (m_dragging) { // let go: decide on the pull of the last drag position
        m_dragging = false;
        // The pull is saved before the reset, so the indicator is already at rest when refresh is
        // emitted.
        const qreal reached = m_dragPull;
        setDragPull(0);
        release(reached);
        return;
    }
    // After the release the list springs back on its own; the indicator does not follow it.
}

void KestrinPullController::wheelStep(qreal deltaY, Qt::ScrollPhase phase) {
    if (phase == Qt::ScrollMomentum)
        return; // the glide after the fingers lifted pulls nothing
    if (phase == Qt::ScrollEnd) {
        wheelEnded();
        return;
    }
    if (phase == Qt::ScrollBegin && deltaY == 0)
        return;
    setWheelPull(pullAfterWheel(m_wheelPull, deltaY, atTop()));
    // Steps without a phase bring no ScrollEnd, so each one restarts the timer, and a pause of
    // kWheelQuietMs ends the pull.
    if (phase == Qt::NoScrollPhase)
        m_wheelQuiet.start();
}

void KestrinPullController::wheelEnded() {
    // After a ScrollEnd or a direct call, a timer left running would end the gesture a second
    // time.
    m_wheelQuiet.stop();
    const qreal reached = m_wheelPull;
    setWheelPull(0);
    release(reached);
}

void KestrinPullController::release(qreal distance) {
    if (pullRefreshesOnRelease(distance, m_enabled, m_refreshing))
        emit refresh();
}

void KestrinPullController::setDragPull(qreal pull) {
    // qFuzzyCompare is unreliable when one value is 0, the resting pull, so both sides are shifted
    // by 1.
    if (qFuzzyCompare(pull + 1, m_dragPull + 1))
        return;
    m_dragPull = pull;
    emit distanceChanged();
}

void KestrinPullController::setWheelPull(qreal pull) {
    if (qFuzzyCompare(pull + 1, m_wheelPull + 1))
        return;
    m_wheelPull = pull;
    emit distanceChanged();
}

bool KestrinPullController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_flickable && event->type() == QEvent::Wheel && m_enabled) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // Only touchpads report pixel steps or gesture phases; a mouse wheel pulls nothing.
        const bool touchpad = !wheel->pixelDelta().isNull() || wheel->phase() != Qt::NoScrollPhase ||
                              (wheel->device() && wheel->device()->type() == QInputDevice::DeviceType::TouchPad);
        if (touchpad) {
            // A touchpad without pixel steps reports eighths of a degree; 120 make one line.
            const qreal deltaY = !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y()
                                                               : wheel->angleDelta().y() / 8.0;
            // An angle delta of 120 arrives here as 15 and moves the pull by 7.5.
            wheelStep(deltaY, wheel->phase()); // positive: the list's content moves down
        }
    }
    return QObject::eventFilter(watched, event); // only watches: the list scrolls as usual
}

} // namespace kestrin

#include "moc_list_rules.cpp"
