/*
 * Sets an explicit arrow and at once drops it, so the window keeps no cursor override.
 */
#include "pointer_shapes.h"

#include <QCursor>

namespace kestrin {

bool preparePointerShapes(QQuickWindow *window) {
    if (!window || !window->isVisible() || window->cursor().shape() != Qt::ArrowCursor)
        return false;
    window->setCursor(Qt::ArrowCursor);
    window->unsetCursor();
    return true;
}

} // namespace kestrin
