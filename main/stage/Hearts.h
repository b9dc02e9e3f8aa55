#pragma once

#include "platform/Layer.h"
#include "platform/Screens.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>

// The program's signature ornament: hearts drawn from a parametric outline,
// and the two heart effects. Positions are in the target layer's coordinates
// (y up); effects remove their own layers.
namespace Hearts {

// (1, 0.3, 0.43): the default heart colour.
QColor red();
// red, a light pink, a deep red.
const QList<QColor>& palette();

// The heart outline centred on the origin, fitting a size x size box; the
// tip points down.
QPainterPath path(double size);
// A shape layer with that outline, white-edged and softly shadowed, drawn
// centred on its position.
LayerPtr layer(double size, double scaleFactor, const QColor& color = red());

// A big heart pops and twelve small ones fly out.
void burst(QPointF at, Layer& in, double scaleFactor);
// Six small hearts float up from a point, in an overlay window of their own.
void sprinkle(QPointF above, const Screen& on);

}  // namespace Hearts
