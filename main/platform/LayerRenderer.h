#pragma once

#include "platform/Layer.h"

#include <QImage>
#include <QPainter>

// Draws a layer tree with QPainter at a clock time, in the system's
// coordinates: y up, flipped once here so callers never think about it.
namespace LayerRenderer {

// Draws `root` (its frame in the painter's top-left coordinates flipped over
// a surface `height` points tall).
void render(const Layer& root, QPainter& painter, double height, double time);

// A snapshot of the tree at `time` (now by default), `size` in points and
// `scale` device pixels per point, transparent where nothing is drawn.
QImage renderImage(const Layer& root, const QSize& size, double scale = 1.0, double time = -1);

}  // namespace LayerRenderer
