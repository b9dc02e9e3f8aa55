#pragma once

#include "platform/Layer.h"

#include <QSizeF>

// The letter envelope as layers: body, front pocket, and a flap carrying a
// red heart seal, hung from the top edge so that it can swing open.
// Container space: origin at the envelope's bottom-left corner, y up.
namespace Envelope {

inline QSizeF size() {
    return QSizeF(300, 190);
}
// The flap's swing when open: almost flat above the envelope.
constexpr double kOpenAngle = 0.98 * 3.14159265358979323846;
constexpr double kOpenSeconds = 0.42;

struct Parts {
    LayerPtr container;  // callers scale and place it
    LayerPtr flap;       // kept for open()
};

// The envelope at full size; the layers are vector shapes, so the scale
// factor changes nothing in them.
Parts make(double scaleFactor);

// Swings the flap open over the top edge with a "Pop"; it stays open. A
// flap already open only plays the sound.
void open(const LayerPtr& flap);

// The flap turned by `angle` about the top edge, seen in perspective from
// 700 pt away, as the layer kit's flat transform: the tip lands where the
// turn puts it and the width shrinks as the middle of the flap recedes.
LayerTransform flapTransform(double angle);

}  // namespace Envelope
