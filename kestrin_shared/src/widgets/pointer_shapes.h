#pragma once

// The pointer shapes of a window are read from the cursor theme the first
// time one is shown. The dim under every modal popup shows the arrow: left
// to the first popup of a process, that read comes in the frame after the tap
// that opens it. prepare() reads it once while the window is at rest.

#include <QObject>
#include <QQmlEngine>
#include <QQuickWindow>

namespace kestrin {

// Shows the arrow on `window` and takes it away again, when the window shows
// the arrow anyway (no item has set a shape of its own): the shape is then
// read and kept, and nothing on screen changes. False when it did nothing.
bool preparePointerShapes(QQuickWindow *window);

// For QML (singleton `KestrinPointerShapes` of Kestrin.Shared).
class KestrinPointerShapes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE bool prepare(QQuickWindow *window) const { return preparePointerShapes(window); }
};

} // namespace kestrin
