#pragma once

#include <QMargins>
#include <QRectF>

class QPainter;
class QWidget;

// The look the game screens share, and the other screens that look like a
// game card. Sizes are points.
namespace GameLook {

// The card look: a 14-point rounded rectangle in the card colour, outlined
// 1.5 wide in the accent when highlighted, else 1 wide in the line colour,
// with a soft shadow below it. The shadow reaches past `rect` by
// shadowMargins(), so a widget draws its card inset by them.
void gameCard(QPainter& painter, const QRectF& rect, bool highlight, const QWidget* on);
QMargins shadowMargins();

// The outline of the card look: width and whether it is the accent.
struct Outline {
    double width;
    bool accent;
};
Outline cardOutline(bool highlight);

}  // namespace GameLook
