#pragma once

#include <QColor>
#include <QList>

namespace kestrin {

// The least contrast at which body text reads.
inline constexpr qreal kReadableContrast = 4.5;

// The colour a translucent `colour` shows over an opaque `under`.
QColor composedOver(const QColor &colour, const QColor &under);

// The relative luminance of an opaque sRGB colour (0 black … 1 white).
qreal relativeLuminance(const QColor &colour);

// The contrast ratio of text in `foreground` on `background` (1 … 21), the
// foreground composed over the background first. Body text needs 4.5.
// A translucent background is taken over black.
qreal contrastRatio(const QColor &foreground, const QColor &background);

// The same, with the background first composed over what it is drawn on
// (`under`, taken over black when itself translucent): a tint on a card.
qreal contrastRatio(const QColor &foreground, const QColor &background, const QColor &under);

// The least contrast of `foreground` on any of `grounds` (each taken over
// black when translucent); 21 when there is no ground.
qreal leastContrast(const QColor &foreground, const QList<QColor> &grounds);

// `ink` as text that reads on every one of `grounds` at `minimum`: `ink`
// itself when it already does; otherwise the nearest colour on the way from
// it to black or to white that does, whichever way is shorter (its hue kept,
// opaque, in whole 8-bit channels). When no colour on either way reads on
// all the grounds (a light and a dark one together), the end of the way that
// reads best. An invalid ink or no ground answers `ink`.
QColor readableInk(const QColor &ink, const QList<QColor> &grounds, qreal minimum = kReadableContrast);

// The text colour on a solid `fill` drawn on each of `grounds` (`fill`
// translucent; an opaque fill needs no ground): `preferred` (white, as a
// rule) when it reads there, else the fill's own colour made readable, a
// deeper or lighter shade of it.
QColor inkOnFill(const QColor &preferred, const QColor &fill, const QList<QColor> &grounds = {},
                 qreal minimum = kReadableContrast);

// What `fill` shows on each of `grounds`: the fill itself when opaque or
// when there is no ground, else the fill over each ground.
QList<QColor> fillOver(const QColor &fill, const QList<QColor> &grounds);

} // namespace kestrin
