#pragma once

// Whether an item lies beneath an open modal popup (a sheet, a dialog) of its
// window. Qt Quick still hands a press under a modal popup to the pointer
// handlers of the items beneath it, for a passive grab, and such a handler
// may then take the drag over from the popup's own content: a DragHandler of
// a list row under a sheet would swipe (and act on) that row while the user
// drags something inside the sheet. A shared piece with a handler of its own
// turns it off while it is covered:
//
//     KestrinModalCover { id: cover; item: root }
//     DragHandler { enabled: !cover.covered; … }
//
// The same layer tells what else floats over the window: the snack bar keeps
// clear of the modal popup on top (modalPopupOnTop, PopupLayerWatch).

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>

namespace kestrin {

// True when a visible modal popup of the item's window is not the item's own
// (the one it lies in) and is stacked above it.
bool coveredByModalPopup(const QQuickItem *item);

// Where the modal popup on top of the window shows (a sheet, a dialog: the
// one the user acts in), in the window's coordinates; an empty rectangle
// when none is open.
QRectF modalPopupOnTop(const QQuickWindow *window);

// Says changed() whenever the popups of a window may have changed: one opens,
// closes or is restacked, or the popup layer is made; with `geometry`, also
// when one moves or is resized (a sheet sliding in says so every frame).
class PopupLayerWatch : public QObject {
    Q_OBJECT

public:
    explicit PopupLayerWatch(bool geometry = false, QObject *parent = nullptr);

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

signals:
    void changed();

private:
    void watchOverlay();

    bool m_geometry = false;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_overlay;
    QMetaObject::Connection m_rootChildren;
    QMetaObject::Connection m_overlayChildren;
    QList<QMetaObject::Connection> m_popupConnections;
};

class KestrinModalCover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool covered READ covered NOTIFY coveredChanged)

public:
    explicit KestrinModalCover(QObject *parent = nullptr);

    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    bool covered() const { return m_covered; }

signals:
    void itemChanged();
    void coveredChanged();

private:
    void update();

    QPointer<QQuickItem> m_item;
    QMetaObject::Connection m_itemWindow;
    PopupLayerWatch m_layer;
    bool m_covered = false;
};

} // namespace kestrin
