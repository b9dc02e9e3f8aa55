#pragma once

#include "CharacterLook.h"

#include <QImage>

// The two sheets of a drawn character: nine figures each in a 3×3 grid on a
// flat green background, row by row in pose order (sheet 1: arms up to
// sleep, sheet 2: walk to miss you), all at one scale.
namespace CharacterSheet {

// Large enough that a standing figure is drawn near the 355 px it is sliced to.
inline constexpr int kSize = 1200;
// Green far above red and blue, as keyers expect; no figure colour is near it.
inline const QColor kBackground(0, 177, 64);

QImage draw(const CharacterLook& look, int sheet);

}  // namespace CharacterSheet
