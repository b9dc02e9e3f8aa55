#pragma once

#include <QFont>
#include <QStringList>

// The handwriting font shipped in the resources.
class Handwriting {
  public:
    // Registers "Fonts/Caveat.ttf" for this process, once: the first call
    // settles it, so a missing file is not looked for again and the system
    // font stands in. (`register` is a keyword.)
    static void registerFont();
    // True once the font file was registered.
    static bool isRegistered();
    // Caveat first; the emoji font keeps emoji in colour.
    static QStringList families() { return {"Caveat", "Noto Color Emoji"}; }
    // The handwriting font at a size in points (pixels at scale 1), or the
    // system font of that size without it.
    static QFont font(double size);
};
