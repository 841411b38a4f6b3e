#include "scroll_rules.h"

#include "list_rules.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kestrin {

// ---- The rules -----------------------------------------------------------------

qreal scrollStart(const ScrollSpan &span) { return span.origin - span.leadingMargin; }

qreal scrollEnd(const ScrollSpan &span) {
    return std::max(scrollStart(span), span.origin + span.content + span.trailingMargin - span.viewport);
}

qreal clampScroll(const ScrollSpan &span, qreal position) {
    return std::clamp(position, scrollStart(span), scrollEnd(span));
}

bool atScrollEnd(const ScrollSpan &span) { return span.position >= scrollEnd(span) - 0.5; }

qreal wheelScrollDistance(int angleDelta, const ScrollSettings &settings) {
    // Turning the wheel away from the user scrolls back towards the start.
    return -qreal(angleDelta) / 120.0 * settings.notchDistance;
}

ScrollKey scrollKeyFor(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & ~(Qt::ControlModifier | Qt::KeypadModifier))
        return ScrollKey::None;
    switch (key) {
    case Qt::Key_Home:
        return ScrollKey::Home;
    case Qt::Key_End:
        return ScrollKey::End;
    case Qt::Key_PageUp:
        return ScrollKey::PageUp;
    case Qt::Key_PageDown:
        return ScrollKey::PageDown;
    default:
        return ScrollKey::None;
    }
}

qreal scrollTargetForKey(ScrollKey key, const ScrollSpan &span, const ScrollSettings &settings) {
    const qreal page = std::max(span.viewport - settings.pageOverlap, span.viewport / 10);
    switch (key) {
    case ScrollKey::Home:
        return scrollStart(span);
    case ScrollKey::End:
        return scrollEnd(span);
    case ScrollKey::PageUp:
        return clampScroll(span, span.position - page);
    case ScrollKey::PageDown:
        return clampScroll(span, span.position + page);
    case ScrollKey::None:
        break;
    }
    return clampScroll(span, span.position);
}

bool nearScrollEnd(const ScrollSpan &span, const ScrollSettings &settings) {
    return scrollEnd(span) - span.position <= span.viewport * settings.loadAheadViewports;
}

WheelMove wheelMove(const ScrollSpan &span, qreal owed, qreal distance, bool morePages) {
    if (distance < 0) // back towards the start: what was owed towards the end is dropped
        return {clampScroll(span, span.position + distance), 0};
    const qreal end = scrollEnd(span);
    const qreal target = std::max(span.position, scrollStart(span)) + std::max<qreal>(0, owed) + distance;
    if (target <= end)
        return {target, 0};
    return {end, morePages ? target - end : 0};
}

// ---- The controller ------------------------------------------------------------

namespace {

struct AxisNames {
    const char *position, *origin, *content, *viewport, *leading, *trailing;
};
constexpr AxisNames kVertical{"contentY", "originY", "contentHeight", "height", "topMargin", "bottomMargin"};
constexpr AxisNames kHorizontal{"contentX", "originX", "contentWidth", "width", "leftMargin", "rightMargin"};

bool hasMethod(const QObject *object, const char *signature) {
    return object && object->metaObject()->indexOfMethod(signature) >= 0;
}

} // namespace

KestrinScrollController::KestrinScrollController(QObject *parent) : QObject(parent) {}

KestrinScrollController::~KestrinScrollController() {
    if (m_flickable)
        m_flickable->removeEventFilter(this);
}

bool KestrinScrollController::horizontal() const {
    if (!m_flickable)
        return false;
    // A list laid out across (ListView.Horizontal), else a flickable that moves only across.
    const QVariant orientation = m_flickable->property("orientation");
    if (orientation.isValid())
        return orientation.toInt() == Qt::Horizontal;
    return m_flickable->property("flickableDirection").toInt() == 1; // Flickable.HorizontalFlick
}

ScrollSpan KestrinScrollController::span() const {
    if (!m_flickable)
        return {};
    const AxisNames &a = horizontal() ? kHorizontal : kVertical;
    const auto read = [this](const char *name) { return m_flickable->property(name).toReal(); };
    return {read(a.position), read(a.origin), read(a.content), read(a.viewport), read(a.leading), read(a.trailing)};
}

void KestrinScrollController::setFlickable(QQuickItem *flickable) {
    if (flickable == m_flickable)
        return;
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_flickable)
        m_flickable->removeEventFilter(this);
    m_flickable = flickable;
    m_owedTo.reset();
    m_near = false;
    setFollowEnd(false);
    if (m_flickable) {
        m_flickable->installEventFilter(this);
        const auto follow = [this](const char *property, const char *slot) {
            m_connections << followProperty(m_flickable, property, this, slot);
        };
        for (const char *name : {"contentY", "contentX"})
            follow(name, "readScrolled()");
        for (const char *name : {"contentHeight", "contentWidth", "originY", "originX", "height", "width", "visible"})
            follow(name, "readPosition()");
        follow("count", "rowsChanged()");
        follow("dragging", "readDragging()");
    }
    emit flickableChanged();
}

void KestrinScrollController::setScrollBar(QQuickItem *bar) {
    if (bar == m_scrollBar)
        return;
    for (const auto &c : std::as_const(m_barConnections))
        disconnect(c);
    m_barConnections.clear();
    m_scrollBar = bar;
    if (m_scrollBar)
        m_barConnections << followProperty(m_scrollBar, "pressed", this, "readScrollBar()");
    emit scrollBarChanged();
}

void KestrinScrollController::setHasMore(bool more) {
    if (more == m_hasMore)
        return;
    m_hasMore = more;
    if (!more)
        m_owedTo.reset();
    emit hasMoreChanged();
    // Pages follow now: a list that already rests near its end (an answer
    // of as many rows as were shown moves nothing) asks for the next one,
    // once the rows that came with the news are laid out.
    if (more) {
        QPointer<KestrinScrollController> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->m_flickable || !self->m_hasMore)
                return;
            if (hasMethod(self->m_flickable, "forceLayout()"))
                QMetaObject::invokeMethod(self->m_flickable, "forceLayout");
            self->checkNearEnd(true);
        });
    }
}

void KestrinScrollController::setEnabled(bool on) {
    if (on == m_enabled)
        return;
    m_enabled = on;
    emit enabledChanged();
}

void KestrinScrollController::setFollowEnd(bool on) {
    if (on == m_followEnd)
        return;
    m_followEnd = on;
    emit followingEndChanged();
}

void KestrinScrollController::moveTo(qreal position) {
    if (!m_flickable)
        return;
    if (hasMethod(m_flickable, "cancelFlick()"))
        QMetaObject::invokeMethod(m_flickable, "cancelFlick");
    m_moving = true;
    m_flickable->setProperty(horizontal() ? kHorizontal.position : kVertical.position, position);
    m_moving = false;
}

void KestrinScrollController::positionAtEnd() {
    if (!m_flickable)
        return;
    if (hasMethod(m_flickable, "cancelFlick()"))
        QMetaObject::invokeMethod(m_flickable, "cancelFlick");
    m_moving = true;
    // A list of rows of their own heights lays out its last ones; the bottom margin shows too.
    if (hasMethod(m_flickable, "positionViewAtEnd()"))
        QMetaObject::invokeMethod(m_flickable, "positionViewAtEnd");
    m_flickable->setProperty(horizontal() ? kHorizontal.position : kVertical.position, scrollEnd(span()));
    m_moving = false;
}

bool KestrinScrollController::scrollByKey(int key, int modifiers) {
    const ScrollKey which = scrollKeyFor(key, Qt::KeyboardModifiers(modifiers));
    if (which == ScrollKey::None || !m_enabled || !m_flickable || !m_flickable->isVisible())
        return false;
    m_owedTo.reset();
    switch (which) {
    case ScrollKey::End:
        positionAtEnd();
        // A paged list goes on to its last line as the pages load.
        setFollowEnd(m_hasMore);
        checkNearEnd(true);
        return true;
    case ScrollKey::Home:
        setFollowEnd(false);
        // A list of rows of their own heights lays out its first ones; the top margin shows too.
        if (hasMethod(m_flickable, "positionViewAtBeginning()")) {
            if (hasMethod(m_flickable, "cancelFlick()"))
                QMetaObject::invokeMethod(m_flickable, "cancelFlick");
            QMetaObject::invokeMethod(m_flickable, "positionViewAtBeginning");
        }
        moveTo(scrollStart(span()));
        return true;
    default:
        setFollowEnd(false);
        moveTo(scrollTargetForKey(which, span()));
        checkNearEnd(false);
        return true;
    }
}

bool KestrinScrollController::wheelTurned(QPoint angleDelta) {
    if (!m_enabled || !m_flickable)
        return false;
    const int delta = horizontal() ? (angleDelta.y() != 0 ? angleDelta.y() : angleDelta.x()) : angleDelta.y();
    if (delta == 0)
        return false;
    const ScrollSpan now = span();
    const qreal owed = m_owedTo ? *m_owedTo - now.position : 0;
    const WheelMove move = wheelMove(now, owed, wheelScrollDistance(delta), m_hasMore);
    setFollowEnd(false);
    keepOwed(move);
    if (std::abs(move.position - now.position) < 0.01)
        return move.owed > 0; // at an end: the turn goes on to what holds the list, unless lines are coming
    moveTo(move.position);
    checkNearEnd(false);
    return true;
}

void KestrinScrollController::keepOwed(const WheelMove &move) {
    // Kept as the position the turns aimed at: the list may be pulled back
    // in between (a footer that goes), and the aim stays.
    if (move.owed > 0)
        m_owedTo = move.position + move.owed;
    else
        m_owedTo.reset();
}

void KestrinScrollController::payOwed() {
    if (!m_owedTo || !m_flickable)
        return;
    const ScrollSpan now = span();
    const WheelMove move = wheelMove(now, *m_owedTo - now.position, 0, m_hasMore);
    keepOwed(move);
    if (std::abs(move.position - now.position) >= 0.01)
        moveTo(move.position);
}

void KestrinScrollController::readScrolled() {
    if (!m_flickable)
        return;
    // While the scroll bar is held, the list follows the pages when it was dragged to its end.
    if (!m_moving && m_scrollBar && m_scrollBar->property("pressed").toBool() && m_hasMore) {
        const ScrollSpan now = span();
        if (now.content > 0)
            setFollowEnd(atScrollEnd(now));
    }
    checkNearEnd(false);
}

void KestrinScrollController::readPosition() {
    payOwed();
    checkNearEnd(false);
}

void KestrinScrollController::rowsChanged() {
    // Rows came or went: once the list has laid them out, what was owed
    // to the wheel or the end is paid, and the end may be near again.
    QPointer<KestrinScrollController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_flickable)
            return;
        if (hasMethod(self->m_flickable, "forceLayout()"))
            QMetaObject::invokeMethod(self->m_flickable, "forceLayout");
        if (self->m_followEnd) {
            self->positionAtEnd();
            if (!self->m_hasMore)
                self->setFollowEnd(false);
        } else {
            self->payOwed();
        }
        self->checkNearEnd(true);
    });
}

void KestrinScrollController::readDragging() {
    if (m_flickable && m_flickable->property("dragging").toBool()) {
        // Dragged by hand: whatever the list was sent to is forgotten.
        m_owedTo.reset();
        setFollowEnd(false);
    }
}

void KestrinScrollController::readScrollBar() {
    if (m_scrollBar && m_scrollBar->property("pressed").toBool()) {
        m_owedTo.reset();
        setFollowEnd(false);
    }
}

void KestrinScrollController::checkNearEnd(bool again) {
    if (!m_flickable || !m_flickable->isVisible()) {
        m_near = false;
        return;
    }
    const ScrollSpan now = span();
    const bool near = now.viewport > 0 && nearScrollEnd(now);
    const bool was = m_near;
    m_near = near;
    if (near && (!was || again) && m_hasMore)
        emit nearEnd();
}

bool KestrinScrollController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_flickable && event->type() == QEvent::Wheel && m_enabled) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // A mouse wheel's notches only: a touchpad (pixel steps, gesture
        // phases) glides as the list itself moves it; Ctrl turns zoom.
        const bool notched = wheel->pixelDelta().isNull() && wheel->phase() == Qt::NoScrollPhase &&
                             !(wheel->modifiers() & Qt::ControlModifier);
        const bool interactive = m_flickable->property("interactive").toBool();
        if (notched && interactive && wheelTurned(wheel->angleDelta())) {
            wheel->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrin

#include "moc_scroll_rules.cpp"
