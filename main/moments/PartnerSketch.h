#pragma once

#include "cloud/GameLine.h"
#include "cloud/Stroke.h"

#include <QList>
#include <QSizeF>

// Turns a drawing made on the 240 x 170 pad into timed handwriting strokes,
// so that a note card writes it out line by line.
namespace PartnerSketch {

// The drawing pad's size; a sent or received drawing's canvas.
inline const QSizeF kCanvas{240, 170};
constexpr double kPointSeconds = 0.02;
constexpr double kLineGapSeconds = 0.3;

// Lines without points are dropped; points come every 20 ms, each line 0.3 s
// after the last point of the one before, with y flipped to grow upwards.
QList<Stroke> strokes(const QList<GameLine>& lines);

}  // namespace PartnerSketch
