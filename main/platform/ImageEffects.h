#pragma once

#include <QColor>
#include <QImage>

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

}  // namespace ImageEffects
