#pragma once

#include "platform/Layer.h"

#include <QImage>
#include <QPainter>

// Draws a layer tree with QPainter at a clock time, in the system's
// coordinates: y up, flipped once here so callers never think about it.
namespace LayerRenderer {

// Draws `root` (its frame in the painter's top-left coordinates flipped over
// a surface `height` points tall). Given an `area` in those coordinates, only
// layers that reach it are drawn, for a painter clipped to it.
void render(const Layer& root, QPainter& painter, double height, double time,
            const QRectF& area = {});

// A snapshot of the tree at `time` (now by default), `size` in points and
// `scale` device pixels per point, transparent where nothing is drawn.
QImage renderImage(const Layer& root, const QSize& size, double scale = 1.0, double time = -1);

// Where the tree drawn by render() with these arguments differs from what it
// drew at the last call, in device pixels: layers whose model values changed,
// that animate or just stopped animating, and removed ones. Records what each
// layer covers now; the first call covers everything.
QRegion damage(const Layer& root, double height, double time);

// Forgets the frames prepared for images that squash or sway.
void releasePreparedFrames();
// What the prepared frames hold now, in bytes, kept within this budget: a
// scene's squashes and sways repeat their sizes and turns, and a budget
// smaller than one scene's set makes every repeat prepare its frame again.
constexpr qint64 kPreparedFrameBudget = 16 * 1024 * 1024;
qint64 preparedFrameBytes();

}  // namespace LayerRenderer
