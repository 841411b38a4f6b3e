#pragma once

// Whether a user can reach an item of a window: shown whole inside a clipping
// area and the window, after scrolling with the mouse wheel if need be.

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

namespace kestrin::test {

inline QRectF sceneRect(const QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// `root` and every item under it, through the visual children, parents first.
inline QList<QQuickItem *> itemTree(QQuickItem *root) {
    QList<QQuickItem *> out;
    if (!root)
        return out;
    QList<QQuickItem *> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeLast();
        out << item;
        const auto children = item->childItems();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            todo << *it;
    }
    return out;
}

// The first item named `name` under `root`, through the visual children (the
// delegates of a view are not always its object children).
inline QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    QList<QQuickItem *> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeFirst();
        if (item->objectName() == name)
            return item;
        todo << item->childItems();
    }
    return nullptr;
}

// The item is shown whole, inside `area` and the window.
inline bool wholeIn(const QQuickItem *item, const QQuickItem *area, const QQuickWindow *window) {
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    const QRectF r = sceneRect(item).adjusted(0.5, 0.5, -0.5, -0.5);
    return sceneRect(area).contains(r) && QRectF(QPointF(0, 0), window->size()).contains(r);
}

// Turns the mouse wheel over `over` by `notches` (negative: down), then lets
// the movement come to rest.
inline void wheel(QQuickWindow *window, const QQuickItem *over, int notches) {
    const QPointF at = sceneRect(over).center();
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, notches < 0 ? -120 : 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // The view reads the pace of the turns from the events' times.
        static quint64 clock = 1000;
        clock += 40;
        event.setTimestamp(clock);
        QCoreApplication::sendEvent(window, &event);
        QTest::qWait(40);
    }
    QTest::qWait(300);
}

// Scrolls down with the wheel over `area` until the item named `name` is
// shown whole (at most `notches` turns); whether it is.
inline bool scrollIntoView(QQuickWindow *window, QQuickItem *root, const QQuickItem *area, const QString &name,
                           int notches = 30) {
    for (int notch = 0; notch < notches && !wholeIn(findItem(root, name), area, window); ++notch)
        wheel(window, area, -1);
    return wholeIn(findItem(root, name), area, window);
}

} // namespace kestrin::test
