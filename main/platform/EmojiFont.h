#pragma once

#include <QString>

// Colour emoji in every text. The plain fonts carry black-and-white glyphs
// for a few emoji (❤ ✍ ☀ and other dingbats), and Qt takes a glyph from the
// first family that has one, so the colour font must come first; it also
// carries space, the digits, '#', '*', © and ®, which must stay plain. The
// colour font is therefore registered once more under a name of its own,
// with those characters taken out of its character map, and put before the
// application font's families.
namespace EmojiFont {

// The installed colour font's file; empty when none of the usual ones exists.
QString systemFile();

// Registers the colour font without its plain characters and puts it first
// in the application font's families. Returns the family registered, empty
// when there is no colour font or it could not be read.
QString install(const QString& file = systemFile());

// The font's bytes with the character map's entries below U+0100 moved to
// unused control characters (exposed for the tests); empty when the data is
// not a font with a full Unicode character map.
QByteArray withoutPlainCharacters(const QByteArray& font);

}  // namespace EmojiFont
