#pragma once

#include "platform/Layer.h"

#include <QImage>
#include <QPointF>
#include <QString>

class QScreen;

// The send animation: a picture of what was sent flies in an arc from a
// global point into a lip that opens under the notch, shrinking, with
// "Blow"; where it vanishes a "Pop" sounds, hearts rise and the toast
// confirms. Each send runs on its own lip and overlay for 1.1 s.
class Portal {
  public:
    static constexpr double kFlightSeconds = 0.75;
    static constexpr double kFadeSeconds = 0.15;
    static constexpr double kSeconds = 1.1;
    static constexpr double kImageSide = 54;

    // `toast` is already translated; `on` null means the primary screen.
    // The layer joins the overlay and goes with it.
    static void send(const LayerPtr& layer, QPointF from, QScreen* on, const QString& toast);
    // A null image flies an empty layer; the rest is the same.
    static void send(const QImage& image, QPointF from, QScreen* on, const QString& toast);

    // The flight's path in overlay coordinates: one quadratic curve that
    // bulges to the right of the straight line.
    static QPointF control(QPointF start, QPointF end);
};
