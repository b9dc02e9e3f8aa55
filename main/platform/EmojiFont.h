#pragma once

#include <QFont>
#include <QString>

#include <functional>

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

// The font's bytes without the characters `drop` names in its character map
// (exposed for the tests); empty when it has no full Unicode map.
QByteArray withoutCharacters(const QByteArray& font, const std::function<bool(quint32)>& drop);

// For the whole program: when its font is DejaVu Sans, which draws the
// dingbat emoji in black, registers a copy of it without the characters the
// colour font has (from U+2100 on), and makes the program's families that
// copy, then the colour font, then the rest. Line heights and every other
// glyph stay DejaVu's. Returns the copy's family, empty when nothing changed.
QString preferColourForProgram(const QString& colourFile = systemFile());

// `font` with the registered colour font before its own families; `font`
// itself when there is none.
QFont colourFirst(const QFont& font);

// The font's bytes with the character map's entries below U+0100 moved to
// unused control characters (exposed for the tests); empty when the data is
// not a font with a full Unicode character map.
QByteArray withoutPlainCharacters(const QByteArray& font);

}  // namespace EmojiFont
