#pragma once

#include <QString>

// The longest texts the backends store, in Unicode characters (an emoji is
// one): both refuse a longer value, so the program never sends one.
namespace TextLimits {

inline constexpr int name = 100;      // a display name
inline constexpr int avatar = 2048;   // a member's built-in character
inline constexpr int reason = 2048;   // a report's reason with its description
inline constexpr int excerpt = 2048;  // what a report quotes

qsizetype length(const QString& text);
// At most `longest` characters of `text`, ending between two user-perceived
// characters so that no emoji or accented letter is cut in half.
QString cut(const QString& text, int longest);

}  // namespace TextLimits
