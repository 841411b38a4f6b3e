#pragma once

// Whether emoji can be drawn: a font with "emoji" in its family name is
// installed (macOS always has one; a bare Linux desktop may not). Texts that
// carry an emoji as decoration leave it out where it would show as a box.

namespace kestrin {

bool emojiFontInstalled();

} // namespace kestrin
