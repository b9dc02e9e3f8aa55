/*
 * Picks the colour that stands for a side.
 */
#include "games/GameColors.h"

namespace GameColors {

const DynamicColor& of(Side side) {
    // Static, so the returned reference outlives the call.
    static const DynamicColor partner{QColor::fromRgbF(0.42f, 0.47f, 0.86f),
                                      QColor::fromRgbF(0.42f, 0.47f, 0.86f)};
    return side == Side::me ? Palette::accent() : partner;
}

}  // namespace GameColors
