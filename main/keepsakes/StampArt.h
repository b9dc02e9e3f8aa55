#pragma once

#include "notes/Stamp.h"
#include "platform/Layer.h"

#include <QImage>

// A stamp drawn as perforated paper with its picture and title; a locked
// stamp shows a padlock on grey but keeps its title.
namespace StampArt {

// `size` points wide and 1.2 x `size` high.
LayerPtr layer(const Stamp& stamp, double size, bool earned, double scaleFactor);
// The same with a 6-point transparent margin, at twice the point size
// (device pixel ratio 2); null when the bitmap cannot be made.
QImage image(const Stamp& stamp, double size, bool earned);

}  // namespace StampArt
