#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

QColor composedOver(const QColor &colour, const QColor &under) {
    const qreal a = colour.alphaF();
    const auto mix = [a](qreal top, qreal bottom) { return top * a + bottom * (1 - a); };
    return QColor::fromRgbF(float(mix(colour.redF(), under.redF())), float(mix(colour.greenF(), under.greenF())),
                            float(mix(colour.blueF(), under.blueF())));
}

qreal relativeLuminance(const QColor &colour) {
    const auto linear = [](qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

qreal contrastRatio(const QColor &foreground, const QColor &background) {
    const QColor base = background.alphaF() < 1 ? composedOver(background, Qt::black) : background;
    const qreal fg = relativeLuminance(composedOver(foreground, base));
    const qreal bg = relativeLuminance(base);
    return (std::max(fg, bg) + 0.05) / (std::min(fg, bg) + 0.05);
}

} // namespace kestrin
