#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

// Image operations the panels and the stage need from the platform.
namespace ImageEffects {

// Gaussian blur (three box passes), the image grown by the blur's reach on
// every side when `expand` is set. An image handed over by move is blurred in
// its own memory.
QImage gaussianBlur(QImage image, double sigma, bool expand = false);
// The image's alpha channel, blurred and filled with one colour.
QImage shadow(const QImage& image, const QColor& color, double sigma);
// Saturation, brightness and contrast, as colour controls apply them
// (saturation 1, brightness 0 and contrast 1 leave the image as it is). An
// image handed over by move is adjusted in its own memory.
QImage colorControls(QImage image, double saturation, double brightness, double contrast);
// The image turned by `radians` (clockwise on screen) about its centre,
// resampled bilinearly into the turned image's bounding box. Done on the
// calling thread, unlike Qt's smooth drawing, which hands tall images to
// its thread pool.
QImage turned(const QImage& image, double radians);
// The image resized to `size` and turned as turned() turns an image of that
// size, in one resampling: where the scale stays near one, as a squash's does,
// resizing first and turning that would resample every pixel twice.
QImage turned(const QImage& image, const QSize& size, double radians);
// Where turned() puts the centre of an image of `size`.
QPointF turnedCentre(const QSize& size, double radians);
// The image resampled bilinearly to `size`, on the calling thread.
QImage resized(const QImage& image, const QSize& size);

}  // namespace ImageEffects
