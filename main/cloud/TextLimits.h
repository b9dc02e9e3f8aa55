#pragma once

#include <QString>

// The longest texts, in Unicode characters (an emoji is one). The backends
// refuse a longer value of the first four, so the program never sends one;
// the last two bound what the partner can make this computer keep, and the
// program sends none longer either.
namespace TextLimits {

inline constexpr int name = 100;       // a display name
inline constexpr int avatar = 2048;    // a member's built-in character
inline constexpr int reason = 2048;    // a report's reason with its description
inline constexpr int excerpt = 2048;   // what a report quotes
inline constexpr int note = 10000;     // a letter, a clip, a gift's words: pages of text
inline constexpr int listEntry = 500;  // an entry of the shared list

qsizetype length(const QString& text);
// At most `longest` characters of `text`, ending between two user-perceived
// characters so that no emoji or accented letter is cut in half.
QString cut(const QString& text, int longest);

}  // namespace TextLimits
