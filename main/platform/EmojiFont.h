#pragma once

#include <QString>

// Colour emoji in every text. The program's plain font (DejaVu Sans) has
// black-and-white glyphs for the dingbat emoji (❤ ✍ ☀ ...), and Qt takes a
// glyph from the first family that has one; the colour font cannot simply
// come first, as it also has space, the digits, '#' and '*' and would give
// every line its own, smaller height. So the plain font is registered once
// more under a name of its own without the characters the colour font has,
// and leads the families, with the colour font next.
namespace EmojiFont {

// The installed colour font's file; empty when none of the usual ones exists.
QString systemFile();

// For the whole program: when its font is DejaVu Sans, which draws the
// dingbat emoji in black, registers a copy of it without the characters the
// colour font has (from U+2100 on), and makes the program's families that
// copy, then the colour font, then the rest. Line heights and every other
// glyph stay DejaVu's. Returns the copy's family, empty when nothing changed.
QString preferColourForProgram(const QString& colourFile = systemFile());

}  // namespace EmojiFont
