#pragma once

#include "platform/Layer.h"
#include "platform/Screens.h"

#include <QPointF>
#include <QSizeF>

// The gift box, drawn from plain layers: a pink body with a yellow ribbon
// and a lid with a bow that pops off when the box is opened.
namespace GiftBox {

inline const QSizeF size{64, 56};

struct Layers {
    LayerPtr box;
    LayerPtr lid;  // inside `box`
};

// The box's anchor stays at its centre; callers standing it on something
// set (0.5, 0) themselves.
Layers make(double scaleFactor);
// "Pop", the lid flies up and right, turns and fades for good, and hearts
// rise from `at` (a global point on `screen`). The box itself is untouched.
void pop(Layer& lid, Layer& box, const Screen& screen, QPointF at);

}  // namespace GiftBox
