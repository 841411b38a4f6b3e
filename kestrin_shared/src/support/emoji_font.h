#pragma once

// Whether emoji can be drawn: a font with "emoji" in its family name is
// installed (macOS always has one, the project's setup installs Debian's
// colour emoji font; a bare Linux desktop may have none). Texts that carry an
// emoji as decoration leave it out where it would show as a box.

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin {

bool emojiFontInstalled();

// Whether one of `families` is an emoji font.
bool hasEmojiFamily(const QStringList &families);

// The emoji font to draw emoji with among `families`: a colour one first
// ("Noto Color Emoji"), else any emoji font; empty when there is none.
QString emojiFamilyAmong(const QStringList &families);
// The same among the installed fonts (looked up once).
QString emojiFamily();

// The font that draws the few characters the app's fonts lack (a password
// field's dots, some arrows and marks). The setup installs it with the app's
// own fonts, so that no text falls back to whatever font a machine happens to
// have, with other widths on every machine.
inline const QString kTextFallbackFamily = QStringLiteral("DejaVu Sans");

// `font` with its fallbacks named: the emoji font first, so that a character
// the font lacks is looked for there before the text fallback (DejaVu Sans
// holds black-and-white copies of the common faces and would otherwise draw
// 😊 or 😢 without colour), then the text fallback. Without an emoji font, the
// text fallback alone.
QFont withFallbackFonts(QFont font);

// Makes emojiFontInstalled() answer `installed` instead of asking the font
// database (std::nullopt: ask again), for checking both kinds of machine.
void overrideEmojiFontInstalled(std::optional<bool> installed);

} // namespace kestrin
