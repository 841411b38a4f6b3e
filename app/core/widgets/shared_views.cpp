/*
 * Places a placeholder's gradient stops; near the ends they bunch up: 0.9 gives 0.6, 0.9, 1.0.
 */
#include "shared_views.h"

#include <algorithm>

namespace kestrin {

QList<qreal> SharedViews::shimmerStopsAt(qreal v) {
    auto clamp = [](qreal x) { return std::clamp(x, 0.0, 1.0); };
    return {clamp(v - kShimmerBandHalfWidth), clamp(v), clamp(v + kShimmerBandHalfWidth)};
}

} // namespace kestrin

#include "moc_shared_views.cpp"
