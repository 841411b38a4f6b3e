#pragma once

// The colour of a class, stored as hexadecimal text ("#7B68B5").

#include <QColor>
#include <QString>

#include <optional>

namespace kestrin {

// The app's green: the colour of a class without a readable colour on the
// class detail and the administration screens.
inline constexpr QRgb kDefaultClassColour = 0xFF9DC49C;

// The stored text read as a colour: every "#" removed, "FF" put in front, the
// result read as a hexadecimal number whose lowest 32 bits are alpha, red,
// green and blue ("7B68B5" → 0xFF7B68B5; eight digits keep their own alpha).
// None when there is no text, nothing but "#", or the rest is not
// hexadecimal.
std::optional<QColor> parseClassColour(const std::optional<QString> &stored);
// The same, with `fallback` where none is read.
QColor classColourOr(const std::optional<QString> &stored, QColor fallback = QColor::fromRgba(kDefaultClassColour));

// The colours of the class cards without a colour of their own, by the
// card's position (modulo 4).
QColor classPaletteColour(int index);

} // namespace kestrin
