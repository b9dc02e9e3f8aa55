#pragma once

#include <QString>

// Text from the partner or a file, set into the program's own sentences.
namespace PlainText {

// The text as a directional island: a name or note holding right-to-left
// letters or direction controls (U+202E, U+2066..) is wrapped in U+2068 ..
// U+2069 so that it cannot reorder the sentence around it, with its own
// isolates balanced so that none ends the island early or outlives it. A
// text without any of these comes back as it is.
QString isolated(const QString& text);

// The first `count` user-perceived characters.
QString leftGraphemes(const QString& text, int count);

}  // namespace PlainText
