#pragma once

#include <QStringList>

// The handwriting font shipped in the resources.
class Handwriting {
public:
    // Registers "Fonts/Caveat.ttf" for this process; without the file the
    // families fall back to the system's fonts. (`register` is a keyword.)
    static void registerFont();
    // Caveat first; the emoji font keeps emoji in colour.
    static QStringList families() { return {"Caveat", "Noto Color Emoji"}; }
};
