/*
 * Holds the shared colour table as pairs of light and dark values and picks one of a pair on
 * demand. A macro turns each table row into an accessor function, and all() gathers pointers to
 * those same objects under their names. DynamicColor::on() decides by the appearance of the
 * widget's window, so one colour object serves light and dark windows alike.
 */
#include "stage/Palette.h"

#include "stage/PanelTheme.h"

namespace {

// The first four numbers are the light value and the last four the dark one, each as red, green,
// blue and alpha from 0 to 1.
DynamicColor rgba(double lr, double lg, double lb, double la, double dr, double dg, double db,
                  double da) {
    return {QColor::fromRgbF(float(lr), float(lg), float(lb), float(la)),
            QColor::fromRgbF(float(dr), float(dg), float(db), float(da))};
}

}  // namespace

QColor DynamicColor::on(const QWidget* widget) const {
    return resolve(PanelThemes::appearanceOf(widget) == PanelAppearance::dark);
}

namespace Palette {

// The colour is a static inside its function, so it is built on first use and its address stays
// the same for the rest of the program.
#define PALETTE_COLOR(name, ...)                         \
    const DynamicColor& name() {                         \
        static const DynamicColor c = rgba(__VA_ARGS__); \
        return c;                                        \
    }

PALETTE_COLOR(background, 1, 0.97, 0.95, 1, 0.09, 0.07, 0.15, 1)
PALETTE_COLOR(veil, 1, 0.965, 0.95, 0.58, 0.08, 0.06, 0.15, 0.5)
PALETTE_COLOR(sidebar, 1, 0.965, 0.955, 0.86, 0.09, 0.075, 0.15, 0.88)
PALETTE_COLOR(header, 1, 0.97, 0.96, 0.7, 0.1, 0.08, 0.16, 0.72)
PALETTE_COLOR(card, 1, 0.98, 0.98, 0.9, 0.16, 0.11, 0.21, 0.84)
PALETTE_COLOR(line, 0.9, 0.78, 0.8, 1, 1, 1, 1, 0.1)
PALETTE_COLOR(shadow, 0.35, 0.15, 0.2, 0.1, 0, 0, 0, 0.35)
PALETTE_COLOR(accent, 0.93, 0.33, 0.42, 1, 0.95, 0.42, 0.5, 1)
PALETTE_COLOR(accentSoft, 0.99, 0.86, 0.87, 1, 0.95, 0.42, 0.5, 0.18)
PALETTE_COLOR(ink, 0.29, 0.15, 0.2, 1, 1, 0.97, 0.98, 1)
PALETTE_COLOR(muted, 0.45, 0.32, 0.37, 1, 0.79, 0.73, 0.8, 1)
PALETTE_COLOR(blush, 1, 0.93, 0.94, 0.94, 0.16, 0.11, 0.21, 0.84)
PALETTE_COLOR(ivory, 1, 0.96, 0.93, 0.94, 0.16, 0.11, 0.21, 0.84)
PALETTE_COLOR(peach, 0.99, 0.94, 0.95, 0.94, 0.16, 0.11, 0.21, 0.84)
PALETTE_COLOR(blushIcon, 0.99, 0.84, 0.86, 1, 0.95, 0.42, 0.5, 0.22)
PALETTE_COLOR(ivoryIcon, 0.99, 0.9, 0.84, 1, 0.98, 0.72, 0.55, 0.2)
PALETTE_COLOR(peachIcon, 0.93, 0.87, 0.98, 1, 0.72, 0.6, 0.98, 0.2)

#undef PALETTE_COLOR

const QList<Named>& all() {
    // Storing addresses relies on the accessors returning statics. The list is written by hand: a
    // new colour needs a table row, a declaration in the header and an entry here.
    static const QList<Named> colors{
        {"background", &background()},
        {"veil", &veil()},
        {"sidebar", &sidebar()},
        {"header", &header()},
        {"card", &card()},
        {"line", &line()},
        {"shadow", &shadow()},
        {"accent", &accent()},
        {"accentSoft", &accentSoft()},
        {"ink", &ink()},
        {"muted", &muted()},
        {"blush", &blush()},
        {"ivory", &ivory()},
        {"peach", &peach()},
        {"blushIcon", &blushIcon()},
        {"ivoryIcon", &ivoryIcon()},
        {"peachIcon", &peachIcon()},
    };
    return colors;
}

}  // namespace Palette
