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

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace kestrin {

// True when a visible modal popup of the item's window is not the item's own
// (the one it lies in) and is stacked above it.
bool coveredByModalPopup(const QQuickItem *item);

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
    void watchWindow();
    void watchOverlay();
    void update();

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_overlay;
    QMetaObject::Connection m_itemWindow;
    QMetaObject::Connection m_rootChildren;
    QMetaObject::Connection m_overlayChildren;
    QList<QMetaObject::Connection> m_popupConnections;
    bool m_covered = false;
};

} // namespace kestrin
