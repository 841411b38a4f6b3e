/*
 * Builds a 32-bit colour from text one hexadecimal digit at a time, and picks fixed palette
 * colours by index.
 */
#include "class_colour.h"

#include <array>

namespace kestrin {

std::optional<QColor> parseClassColour(const std::optional<QString> &stored) {
    if (!stored)
        return std::nullopt;
    QString digits = *stored;
    digits.remove(QLatin1Char('#'));
    // An empty text would read as "FF" alone, a transparent colour: it means
    // no colour at all.
    if (digits.isEmpty())
        return std::nullopt;
    // Six digits shift this FF up into the alpha byte; eight push it out, so their first two
    // become alpha.
    quint32 value = 0xFF;
    for (const QChar c : std::as_const(digits)) {
        // isDigit also accepts digits outside ASCII, so the bound keeps the subtraction of '0'
        // within 0 to 9.
        const int digit = QChar(c).isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                          : (c >= u'a' && c <= u'f')              ? c.unicode() - 'a' + 10
                          : (c >= u'A' && c <= u'F')              ? c.unicode() - 'A' + 10
                                                                  : -1;
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | quint32(digit); // only the lowest 32 bits stay
    }
    return QColor::fromRgba(value);
}

QColor classColourOr(const std::optional<QString> &stored, QColor fallback) {
    return parseClassColour(stored).value_or(fallback);
}

QColor classPaletteColour(int index) {
    static constexpr std::array<QRgb, 4> palette{0xFF9DC49C, 0xFFA5D4DC, 0xFFE8B89A, 0xFFB8E0C8};
    // The remainder keeps the sign of index: -1 gives -1, then 3, a valid position.
    const int at = ((index % 4) + 4) % 4;
    return QColor::fromRgba(palette[at]);
}

} // namespace kestrin
