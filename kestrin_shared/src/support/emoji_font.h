#pragma once

// Whether emoji can be drawn: a font with "emoji" in its family name is
// installed (macOS always has one, the project's setup installs Debian's
// colour emoji font; a bare Linux desktop may have none). Texts that carry an
// emoji as decoration leave it out where it would show as a box.

#include <QStringList>

#include <optional>

namespace kestrin {

bool emojiFontInstalled();

// Whether one of `families` is an emoji font.
bool hasEmojiFamily(const QStringList &families);

// Makes emojiFontInstalled() answer `installed` instead of asking the font
// database (std::nullopt: ask again), for checking both kinds of machine.
void overrideEmojiFontInstalled(std::optional<bool> installed);

} // namespace kestrin
