/*
 * Tells whether an item is covered by an open modal popup and where the topmost one lies, by
 * walking the children of the window's overlay item. Both functions compute from scratch and keep
 * no state. PopupLayerWatch supplies the moment to ask again: it follows window, overlay and
 * popups by their signals and emits changed(). KestrinModalCover joins the two for QML, calling
 * coveredByModalPopup on each changed() and emitting coveredChanged only when the answer flips.
 */
#include "modal_cover.h"

namespace kestrin {

namespace {

// The window's popup layer (made by the controls when a popup first needs it).
QQuickItem *overlayOf(const QQuickWindow *window) {
    if (!window || !window->contentItem())
        return nullptr;
    for (QQuickItem *child : window->contentItem()->childItems())
        if (child->inherits("QQuickOverlay"))
            return child;
    return nullptr;
}

// The popup of an item of the overlay; none for the dims and other items.
QObject *popupOf(const QQuickItem *overlayChild) {
    if (!overlayChild->inherits("QQuickPopupItem"))
        return nullptr;
    return overlayChild->parent();
}

bool openModal(const QQuickItem *overlayChild) {
    const QObject *popup = popupOf(overlayChild);
    return popup && overlayChild->isVisible() && popup->property("modal").toBool();
}

// Whether the layer's item `i` is stacked above item `j`.
bool stackedAbove(const QList<QQuickItem *> &layer, qsizetype i, qsizetype j) {
    const qreal z = layer[i]->z(), otherZ = layer[j]->z();
    // Siblings with equal z are painted in child order, so the later one wins: with z 0 for both,
    // index 3 is above index 1.
    return z > otherZ || (z == otherZ && i > j);
}

} // namespace

bool coveredByModalPopup(const QQuickItem *item) {
    const QQuickItem *overlay = item ? overlayOf(item->window()) : nullptr;
    if (!overlay)
        return false;
    const QList<QQuickItem *> layer = overlay->childItems();
    // The popup the item lies in, if any.
    qsizetype own = -1;
    for (qsizetype i = 0; i < layer.size(); ++i)
        if (layer[i] == item || layer[i]->isAncestorOf(item))
            own = i;
    // With own at -1 the item lies outside the popups, so one open modal is enough. An item in the
    // popup at index 1 is covered by a modal at index 3 with the same z, but not by its own popup
    // or by one at index 0.
    for (qsizetype i = 0; i < layer.size(); ++i)
        if (i != own && openModal(layer[i]) && (own < 0 || stackedAbove(layer, i, own)))
            return true;
    return false;
}

QRectF modalPopupOnTop(const QQuickWindow *window) {
    const QQuickItem *overlay = overlayOf(window);
    if (!overlay)
        return {};
    const QList<QQuickItem *> layer = overlay->childItems();
    qsizetype top = -1;
    for (qsizetype i = 0; i < layer.size(); ++i)
        if (openModal(layer[i]) && (top < 0 || stackedAbove(layer, i, top)))
            top = i;
    if (top < 0)
        return {};
    const QQuickItem *popup = layer[top];
    return popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height()));
}

PopupLayerWatch::PopupLayerWatch(bool geometry, QObject *parent) : QObject(parent), m_geometry(geometry) {}

void PopupLayerWatch::setWindow(QQuickWindow *window) {
    if (window != m_window) {
        QObject::disconnect(m_rootChildren);
        m_window = window;
        // The popup layer comes with the first popup: look again when the root's children change.
        if (m_window && m_window->contentItem())
            m_rootChildren = connect(m_window->contentItem(), &QQuickItem::childrenChanged, this,
                                     [this] { watchOverlay(); });
    }
    watchOverlay();
}

void PopupLayerWatch::watchOverlay() {
    QQuickItem *overlay = overlayOf(m_window);
    if (overlay != m_overlay) {
        QObject::disconnect(m_overlayChildren);
        m_overlay = overlay;
        if (m_overlay)
            m_overlayChildren = connect(m_overlay, &QQuickItem::childrenChanged, this, [this] { watchOverlay(); });
    }
    // Children may have come or gone, so the popup connections are rebuilt from nothing; keeping
    // the old ones would emit changed() several times for one move.
    for (const QMetaObject::Connection &c : std::as_const(m_popupConnections))
        QObject::disconnect(c);
    m_popupConnections.clear();
    if (m_overlay) {
        for (QQuickItem *child : m_overlay->childItems()) {
            if (!popupOf(child))
                continue;
            const auto tell = [this] { emit changed(); };
            m_popupConnections << connect(child, &QQuickItem::visibleChanged, this, tell);
            m_popupConnections << connect(child, &QQuickItem::zChanged, this, tell);
            if (!m_geometry)
                continue;
            m_popupConnections << connect(child, &QQuickItem::xChanged, this, tell);
            m_popupConnections << connect(child, &QQuickItem::yChanged, this, tell);
            m_popupConnections << connect(child, &QQuickItem::widthChanged, this, tell);
            m_popupConnections << connect(child, &QQuickItem::heightChanged, this, tell);
        }
    }
    // Sent even when the overlay is the same, since a popup may have been added to it;
    // KestrinModalCover::update() filters out the repeats.
    emit changed();
}

KestrinModalCover::KestrinModalCover(QObject *parent) : QObject(parent) {
    connect(&m_layer, &PopupLayerWatch::changed, this, [this] { update(); });
}

void KestrinModalCover::setItem(QQuickItem *item) {
    if (item == m_item)
        return;
    QObject::disconnect(m_itemWindow);
    m_item = item;
    if (m_item)
        m_itemWindow = connect(m_item, &QQuickItem::windowChanged, this, [this] { m_layer.setWindow(m_item->window()); });
    emit itemChanged();
    // Runs watchOverlay and so update() before returning, even for an unchanged window, so covered
    // already matches the new item; a null item ends up not covered.
    m_layer.setWindow(m_item ? m_item->window() : nullptr);
}

void KestrinModalCover::update() {
    const bool covered = coveredByModalPopup(m_item);
    if (covered == m_covered)
        return;
    m_covered = covered;
    emit coveredChanged();
}

} // namespace kestrin

#include "moc_modal_cover.cpp"
