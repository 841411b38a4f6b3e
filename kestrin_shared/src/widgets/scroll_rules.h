#pragma once

// How a long list scrolls on a desktop: a fixed distance for every notch of
// a mouse wheel (a fast burst of notches moves the list by all of them), the
// keys Home, End, Page Up and Page Down, the next page of a paged list asked
// for before its end comes into view, and a list sent to its end (End, or its
// scroll bar dragged to the bottom) that follows the pages as they load until
// the last line shows.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

#include <optional>

namespace kestrin {

// Where a list stands along the axis it scrolls on (the vertical one:
// contentY, originY, contentHeight, height, topMargin, bottomMargin).
struct ScrollSpan {
    qreal position = 0;
    qreal origin = 0;
    qreal content = 0;
    qreal viewport = 0;
    qreal leadingMargin = 0;
    qreal trailingMargin = 0;
    bool operator==(const ScrollSpan &) const = default;
};

struct ScrollSettings {
    qreal notchDistance = 96;    // one notch of a mouse wheel (120 eighths of a degree)
    qreal pageOverlap = 48;      // a page key keeps this much of the page before in view
    qreal loadAheadViewports = 2; // the next page is asked for this many views before the end
};

// The first and the last position the list can rest at.
qreal scrollStart(const ScrollSpan &span);
qreal scrollEnd(const ScrollSpan &span);
// `position` kept between the two.
qreal clampScroll(const ScrollSpan &span, qreal position);
// Whether the list shows its end (within half a point).
bool atScrollEnd(const ScrollSpan &span);

// How far a wheel turn of `angleDelta` (eighths of a degree; positive: away
// from the user) moves the list: each notch the same distance, a part of a
// notch (a high-resolution wheel) its part. Positive: towards the end.
qreal wheelScrollDistance(int angleDelta, const ScrollSettings &settings = {});

enum class ScrollKey { None, Home, End, PageUp, PageDown };

// The scrolling key of a key press: Home, End, Page Up and Page Down,
// alone or with Ctrl; anything else is None.
ScrollKey scrollKeyFor(int key, Qt::KeyboardModifiers modifiers);

// Where the list stands after `key`: the start, the end, or a view further
// less the overlap (at least a tenth of the view), never past either end.
qreal scrollTargetForKey(ScrollKey key, const ScrollSpan &span, const ScrollSettings &settings = {});

// Whether the end of the list is near enough for the next page to be asked for.
bool nearScrollEnd(const ScrollSpan &span, const ScrollSettings &settings = {});

// A wheel turn on a list: where it stands after it, and the distance it
// could not go because the lines below are still to load (kept while more
// pages follow, so that no notch of a burst is lost).
struct WheelMove {
    qreal position = 0;
    qreal owed = 0;
    bool operator==(const WheelMove &) const = default;
};
WheelMove wheelMove(const ScrollSpan &span, qreal owed, qreal distance, bool morePages);

// Puts the rules above on a list (any Flickable): the wheel's notches
// (mouse wheels only: a touchpad's glide stays the list's own), the keys
// (from the screen's shortcuts, through scrollByKey) and the scroll bar's
// drag; says nearEnd() when the next page is wanted.
class KestrinScrollController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    Q_PROPERTY(QQuickItem *scrollBar READ scrollBar WRITE setScrollBar NOTIFY scrollBarChanged)
    // Further pages follow the lines loaded.
    Q_PROPERTY(bool hasMore READ hasMore WRITE setHasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    // The list was sent to its end and follows the pages that load.
    Q_PROPERTY(bool followingEnd READ followingEnd NOTIFY followingEndChanged)
    Q_PROPERTY(bool horizontal READ horizontal NOTIFY flickableChanged)
    Q_PROPERTY(qreal notchDistance READ notchDistance CONSTANT)

public:
    explicit KestrinScrollController(QObject *parent = nullptr);
    ~KestrinScrollController() override;

    QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *flickable);
    QQuickItem *scrollBar() const { return m_scrollBar; }
    void setScrollBar(QQuickItem *bar);
    bool hasMore() const { return m_hasMore; }
    void setHasMore(bool more);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    bool followingEnd() const { return m_followEnd; }
    bool horizontal() const;
    qreal notchDistance() const { return ScrollSettings{}.notchDistance; }

    ScrollSpan span() const;

    // A scrolling key (Qt::Key_Home …); false when it is not one.
    Q_INVOKABLE bool scrollByKey(int key, int modifiers = 0);
    // A mouse wheel's turn; false when the list could not move (the turn then
    // goes to what lies under the list).
    bool wheelTurned(QPoint angleDelta);

signals:
    void flickableChanged();
    void scrollBarChanged();
    void hasMoreChanged();
    void enabledChanged();
    void followingEndChanged();
    // The end is near: the next page, when there is one.
    void nearEnd();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void readScrolled();
    void readPosition();
    void rowsChanged();
    void readDragging();
    void readScrollBar();

private:
    void moveTo(qreal position);
    void positionAtEnd();
    void setFollowEnd(bool on);
    void checkNearEnd(bool again);
    void keepOwed(const WheelMove &move);
    void payOwed();

    QPointer<QQuickItem> m_flickable;
    QPointer<QQuickItem> m_scrollBar;
    bool m_hasMore = false;
    bool m_enabled = true;
    bool m_followEnd = false;
    bool m_near = false;
    bool m_moving = false; // a move of ours is under way
    // Where the wheel's turns aimed past the rows loaded, while a page loads.
    std::optional<qreal> m_owedTo;
    QList<QMetaObject::Connection> m_connections;
    QList<QMetaObject::Connection> m_barConnections;
};

} // namespace kestrin
