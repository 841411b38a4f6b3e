/*
 * Measures how well text reads on its grounds and finds a nearby colour when it does not.
 * Translucent colours are first composed into what the eye sees, then compared by relative
 * luminance. readableInk() and inkOnFill() rest on leastContrast(), so one colour has to satisfy
 * the worst of all the grounds. The only state is a per-thread store of answers already found.
 */
#include "contrast.h"

#include <QByteArray>
#include <QHash>
#include <QRgba64>

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {

QColor opaque(const QColor &colour) {
    return colour.alphaF() < 1 ? composedOver(colour, Qt::black) : colour;
}

// The colour `t` (0 … 1) of the way from `from` to `to`, in whole 8-bit channels.
QColor stepTowards(const QColor &from, const QColor &to, qreal t) {
    // Rounded to the nearest whole channel: from 200 to 0 at t = 0.2 gives 160.
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

// The first step from `from` towards `to` that reads at `minimum`, and how far it went.
struct Step {
    QColor colour;
    int distance = -1; // -1: none reads
};

// Tries `from` itself at step 0 and `to` itself at step 255, so the distance is a share of the
// way, not a measure of colour difference. The default Step, with distance -1, says that none
// passed.
Step firstReadable(const QColor &from, const QColor &to, const QList<QColor> &grounds, qreal minimum) {
    constexpr int kSteps = 255;
    for (int i = 0; i <= kSteps; ++i) {
        const QColor c = stepTowards(from, to, qreal(i) / kSteps);
        if (leastContrast(c, grounds) >= minimum)
            return {c, i};
    }
    return {};
}

} // namespace

QColor composedOver(const QColor &colour, const QColor &under) {
    const qreal a = colour.alphaF();
    const auto mix = [a](qreal top, qreal bottom) { return top * a + bottom * (1 - a); };
    return QColor::fromRgbF(float(mix(colour.redF(), under.redF())), float(mix(colour.greenF(), under.greenF())),
                            float(mix(colour.blueF(), under.blueF())));
}

qreal relativeLuminance(const QColor &colour) {
    // Undoes the sRGB curve, since luminance adds up only in linear light. The weights below sum
    // to 1, which makes white 1.
    const auto linear = [](qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

qreal contrastRatio(const QColor &foreground, const QColor &background) {
    const QColor base = opaque(background);
    const qreal fg = relativeLuminance(composedOver(foreground, base));
    const qreal bg = relativeLuminance(base);
    // The lighter of the two goes on top, so text and ground can swap roles. White on black gives
    // 1.05 / 0.05 = 21; the 0.05 also keeps black from dividing by zero.
    return (std::max(fg, bg) + 0.05) / (std::min(fg, bg) + 0.05);
}

qreal contrastRatio(const QColor &foreground, const QColor &background, const QColor &under) {
    return contrastRatio(foreground, composedOver(background, opaque(under)));
}

qreal leastContrast(const QColor &foreground, const QList<QColor> &grounds) {
    qreal least = 21;
    for (const QColor &ground : grounds)
        least = std::min(least, contrastRatio(foreground, ground));
    return least;
}

namespace {

// The search below takes up to a few hundred luminance sums, and a screen
// asks for the same few inks on every row of a long list: each answer is
// kept, for the thread that asked (the colours of a theme are few).
QColor searchReadable(const QColor &ink, const QList<QColor> &grounds, qreal minimum);

// Packs 8 bytes for the ink, 8 for each ground and the minimum last. The order of the grounds
// counts, as it must: the search starts from the ink over the first one.
QByteArray keyOf(const QColor &ink, const QList<QColor> &grounds, qreal minimum) {
    QByteArray key;
    key.reserve(int(sizeof(quint64) * (grounds.size() + 1) + sizeof(qreal)));
    const auto add = [&key](const auto &value) { key.append(reinterpret_cast<const char *>(&value), sizeof(value)); };
    add(quint64(ink.rgba64()));
    for (const QColor &ground : grounds)
        add(quint64(ground.rgba64()));
    add(minimum);
    return key;
}

} // namespace

QColor readableInk(const QColor &ink, const QList<QColor> &grounds, qreal minimum) {
    if (!ink.isValid() || grounds.isEmpty())
        return ink;
    constexpr qsizetype kMostKept = 1024;
    thread_local QHash<QByteArray, QColor> kept;
    const QByteArray key = keyOf(ink, grounds, minimum);
    if (const auto found = kept.constFind(key); found != kept.constEnd())
        return *found;
    // A full store is emptied as a whole; the answers are merely computed again.
    if (kept.size() >= kMostKept)
        kept.clear();
    const QColor found = searchReadable(ink, grounds, minimum);
    kept.insert(key, found);
    return found;
}

namespace {

QColor searchReadable(const QColor &ink, const QList<QColor> &grounds, qreal minimum) {
    if (leastContrast(ink, grounds) >= minimum)
        return ink;
    // Solid from here on: a translucent ink is replaced by what it shows on the first ground.
    const QColor start = composedOver(ink, opaque(grounds.first())).toRgb();
    const Step darker = firstReadable(start, Qt::black, grounds, minimum);
    const Step lighter = firstReadable(start, Qt::white, grounds, minimum);
    // A tie goes to the darker colour.
    if (darker.distance >= 0 && (lighter.distance < 0 || darker.distance <= lighter.distance))
        return darker.colour;
    if (lighter.distance >= 0)
        return lighter.colour;
    // On a black and a white ground together both ends score 1, and black is taken.
    return leastContrast(Qt::black, grounds) >= leastContrast(Qt::white, grounds) ? QColor(Qt::black)
                                                                                 : QColor(Qt::white);
}

} // namespace

// The list has at least one entry, which inkOnFill() relies on when it takes the first.
QList<QColor> fillOver(const QColor &fill, const QList<QColor> &grounds) {
    if (fill.alphaF() >= 1 || grounds.isEmpty())
        return {fill};
    QList<QColor> shown;
    shown.reserve(grounds.size());
    for (const QColor &ground : grounds)
        shown.append(composedOver(fill, opaque(ground)));
    return shown;
}

QColor inkOnFill(const QColor &preferred, const QColor &fill, const QList<QColor> &grounds, qreal minimum) {
    const QList<QColor> shown = fillOver(fill, grounds);
    if (leastContrast(preferred, shown) >= minimum)
        return preferred;
    return readableInk(shown.first(), shown, minimum);
}

} // namespace kestrin
