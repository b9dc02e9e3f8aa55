#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The look of every card: a 16-point rounded rectangle in its fill, outlined
// in the accent when highlighted and in the line colour otherwise, with a
// soft shadow below.
namespace CardBackground {

constexpr double kRadius = 16;

void paint(QPainter& p, const QRectF& rect, bool highlighted, const QColor& fill, bool dark,
           double radius = kRadius);

}  // namespace CardBackground
