#pragma once

#include <QColor>

namespace kestrin {

// The colour a translucent `colour` shows over an opaque `under`.
QColor composedOver(const QColor &colour, const QColor &under);

// The relative luminance of an opaque sRGB colour (0 black … 1 white).
qreal relativeLuminance(const QColor &colour);

// The contrast ratio of text in `foreground` on `background` (1 … 21), the
// foreground composed over the background first. Body text needs 4.5.
qreal contrastRatio(const QColor &foreground, const QColor &background);

} // namespace kestrin
