#pragma once

#include "games/Side.h"
#include "stage/Palette.h"

// The colour of each side wherever something belongs to one partner: marks,
// scores, answers, tags and choices.
namespace GameColors {

// The accent for the side "me", a blue for the side "partner".
const DynamicColor& of(Side side);

}  // namespace GameColors
