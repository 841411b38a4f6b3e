#pragma once

// Whether a user can reach an item of a window: shown whole inside a clipping
// area and the window, after scrolling with the mouse wheel if need be.

#include <QCoreApplication>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <optional>
#include <utility>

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

// The view model of a screen: the plain object inside its item whose class
// name holds `className`.
inline QObject *viewModelOf(QQuickItem *screen, const char *className) {
    for (QObject *o : screen->findChildren<QObject *>())
        if (QByteArray(o->metaObject()->className()).contains(className))
            return o;
    return nullptr;
}

// The item is shown whole, inside `area` and the window.
inline bool wholeIn(const QQuickItem *item, const QQuickItem *area, const QQuickWindow *window) {
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    const QRectF r = sceneRect(item).adjusted(0.5, 0.5, -0.5, -0.5);
    return sceneRect(area).contains(r) && QRectF(QPointF(0, 0), window->size()).contains(r);
}

// What of an item a user can see: `rect` (in the item's coordinates) mapped
// to the window and cut by the item's own clip, every clipping item around
// it and the window; an empty rect when none of it shows (hidden, wholly
// transparent, or clipped away).
inline QRectF shownPart(const QQuickItem *item, const QRectF &rect, const QQuickWindow *window) {
    if (!item || !item->isVisible() || !window)
        return {};
    QRectF shown = item->mapRectToScene(rect);
    for (const QQuickItem *up = item; up; up = up->parentItem()) {
        if (up->opacity() <= 0)
            return {};
        if (up->clip())
            shown = shown.intersected(sceneRect(up));
    }
    shown = shown.intersected(QRectF(QPointF(0, 0), window->size()));
    return shown.isEmpty() ? QRectF() : shown;
}

// Whether the item is of the QML type `type` (a type declared in a .qml
// file, or one derived from it).
inline bool isQmlType(const QQuickItem *item, const char *type) {
    const qsizetype length = qstrlen(type);
    for (const QMetaObject *meta = item->metaObject(); meta; meta = meta->superClass()) {
        const char *name = meta->className();
        if (qstrncmp(name, type, length) == 0 && (name[length] == '\0' || name[length] == '_'))
            return true;
    }
    return false;
}

// What a user sees of a window: its texts and icons by the rect their
// glyphs take (the laid-out lines, not the item's box), its pictures, the
// frames of its input fields and its scroll bars (shown while the pointer is
// over their view or it scrolls) by their boxes.
struct DrawnItem {
    enum Kind { Text, Icon, Picture, Field, ScrollBar };
    QQuickItem *item = nullptr;
    Kind kind = Text;
    QRectF rect;  // in the window, before any clipping
    QRectF shown; // the part of it that shows
};

inline const char *drawnKindName(DrawnItem::Kind kind) {
    switch (kind) {
    case DrawnItem::Text:
        return "text";
    case DrawnItem::Icon:
        return "icon";
    case DrawnItem::Picture:
        return "picture";
    case DrawnItem::Field:
        return "field";
    case DrawnItem::ScrollBar:
        return "scroll bar";
    }
    return "";
}

// The item as a drawn thing (kind and rect in its own coordinates), or none.
inline std::optional<std::pair<DrawnItem::Kind, QRectF>> drawnShape(const QQuickItem *item) {
    if (item->inherits("QQuickText")) {
        if (item->property("text").toString().isEmpty())
            return std::nullopt;
        // The laid-out lines, placed by the text's alignment and padding.
        return std::pair{isQmlType(item, "KestrinIcon") ? DrawnItem::Icon : DrawnItem::Text, item->boundingRect()};
    }
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
        if (item->property("text").toString().isEmpty())
            return std::nullopt;
        const qreal width = item->property("contentWidth").toReal();
        const qreal height = item->property("contentHeight").toReal();
        const qreal left = item->property("leftPadding").toReal();
        const qreal top = item->property("topPadding").toReal();
        const qreal free = item->height() - top - item->property("bottomPadding").toReal();
        // One-line editors centre their line; several lines start at the top.
        const qreal y = item->inherits("QQuickTextInput") ? top + std::max<qreal>(0, (free - height) / 2) : top;
        return std::pair{DrawnItem::Text, QRectF(left, y, std::min(width, item->width() - left), height)};
    }
    if (item->inherits("QQuickImage")) {
        // A picture that has loaded (a file-drawn icon is a picture of its icon).
        if (item->property("status").toInt() != 1 || item->width() <= 0 || item->height() <= 0)
            return std::nullopt;
        const QQuickItem *owner = item->parentItem();
        const bool icon = owner && isQmlType(owner, "KestrinIcon");
        return std::pair{icon ? DrawnItem::Icon : DrawnItem::Picture, QRectF(0, 0, item->width(), item->height())};
    }
    if (item->inherits("QQuickScrollBar")) {
        // One that can show: its view does not hold all of its content, and it is not switched off.
        constexpr int alwaysOff = 1;
        if (item->property("size").toReal() >= 1 || item->property("policy").toInt() == alwaysOff)
            return std::nullopt;
        return std::pair{DrawnItem::ScrollBar, QRectF(0, 0, item->width(), item->height())};
    }
    if (isQmlType(item, "KestrinFieldFrame"))
        return std::pair{DrawnItem::Field, QRectF(0, 0, item->width(), item->height())};
    return std::nullopt;
}

// Every drawn item under `root` that shows in the window.
inline QList<DrawnItem> drawnItems(QQuickItem *root, const QQuickWindow *window) {
    QList<DrawnItem> out;
    for (QQuickItem *item : itemTree(root)) {
        if (!item->isVisible())
            continue;
        const auto shape = drawnShape(item);
        if (!shape)
            continue;
        const QRectF shown = shownPart(item, shape->second, window);
        if (shown.isEmpty())
            continue;
        out << DrawnItem{item, shape->first, item->mapRectToScene(shape->second), shown};
    }
    return out;
}

// The item for a reader of a failure: its kind, what it says and the names
// of it and of the named items around it.
inline QString describeDrawn(const DrawnItem &d) {
    QString text = d.item->property("text").toString().simplified();
    if (text.size() > 40)
        text = text.left(39) + u'…';
    QStringList names;
    for (const QQuickItem *up = d.item; up && names.size() < 3; up = up->parentItem())
        if (!up->objectName().isEmpty())
            names << up->objectName();
    QString type = QString::fromLatin1(d.item->metaObject()->className());
    type = type.left(type.indexOf(QLatin1String("_QML")) < 0 ? type.size() : type.indexOf(QLatin1String("_QML")));
    return QStringLiteral("%1 %2 \"%3\" [%4] at %5,%6 %7×%8")
        .arg(QString::fromLatin1(drawnKindName(d.kind)), type, text, names.join(u'<'))
        .arg(d.shown.x(), 0, 'f', 1)
        .arg(d.shown.y(), 0, 'f', 1)
        .arg(d.shown.width(), 0, 'f', 1)
        .arg(d.shown.height(), 0, 'f', 1);
}

inline QString rectText(const QRectF &r) {
    return QStringLiteral("%1,%2 %3×%4")
        .arg(r.x(), 0, 'f', 1)
        .arg(r.y(), 0, 'f', 1)
        .arg(r.width(), 0, 'f', 1)
        .arg(r.height(), 0, 'f', 1);
}

// Half a pixel either way is rounding, not a fault of the layout.
constexpr qreal kLayoutTolerance = 0.5;

// A shared card (KestrinInfoCard, KestrinStatCard).
inline bool isCard(const QQuickItem *item) {
    return isQmlType(item, "KestrinInfoCard") || isQmlType(item, "KestrinStatCard");
}

// What is drawn of the card's content out of the card's own rect; each
// described, empty when all of it lies inside.
inline QStringList outsideCard(QQuickItem *card, const QQuickWindow *window) {
    QStringList out;
    if (!card->isVisible())
        return out;
    const QRectF bounds =
        sceneRect(card).adjusted(-kLayoutTolerance, -kLayoutTolerance, kLayoutTolerance, kLayoutTolerance);
    for (const DrawnItem &d : drawnItems(card, window))
        if (!bounds.contains(d.shown))
            out << QStringLiteral("%1\n    reaches out of its card %2 [%3] at %4")
                       .arg(describeDrawn(d), QString::fromLatin1(card->metaObject()->className()),
                            card->objectName(), rectText(sceneRect(card)));
    return out;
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
