#pragma once

#include <QFont>
#include <QString>

// Colour emoji where the plain fonts carry black-and-white glyphs for them
// (❤ ✍ ☀ and other dingbats): Qt takes a glyph from the first family that
// has one, so the colour font must come first; it also carries space, the
// digits, '#', '*', © and ®, which must stay plain. The colour font is
// therefore registered once more under a name of its own, with those
// characters taken out of its character map. Only for single lines: the
// first family also gives the line its height, which is the colour font's
// (smaller than the plain font's).
namespace EmojiFont {

// The installed colour font's file; empty when none of the usual ones exists.
QString systemFile();

// Registers the colour font without its plain characters, once. Returns the
// family registered, empty when there is no colour font or it could not be read.
QString install(const QString& file = systemFile());

// `font` with the registered colour font before its own families; `font`
// itself when there is none.
QFont colourFirst(const QFont& font);

// The font's bytes with the character map's entries below U+0100 moved to
// unused control characters (exposed for the tests); empty when the data is
// not a font with a full Unicode character map.
QByteArray withoutPlainCharacters(const QByteArray& font);

}  // namespace EmojiFont
