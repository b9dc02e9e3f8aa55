/*
 * Supplies the bundled handwriting font, registering it on first use and falling back to the
 * default font.
 */
#include "notes/Handwriting.h"

#include "platform/ResourceFonts.h"

#include <cmath>

void Handwriting::registerFont() {
    ResourceFonts::registerOnce(":/Fonts/Caveat.ttf");
}

bool Handwriting::isRegistered() {
    return ResourceFonts::registerOnce(":/Fonts/Caveat.ttf");
}

QFont Handwriting::font(double size) {
    registerFont();
    QFont font;
    if (isRegistered()) font.setFamilies(families());
    // Qt refuses a pixel size of 0, so a size such as 0.3 becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}
