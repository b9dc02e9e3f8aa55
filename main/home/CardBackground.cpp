/*
 * Paints a card's shadow, fill and outline in that order, each over the one before, and leaves the
 * caller's painter state as it was.
 */
#include "home/CardBackground.h"

#include "home/HomeKit.h"
#include "stage/Palette.h"

#include <QPainter>

namespace CardBackground {

void paint(QPainter& p, const QRectF& rect, bool highlighted, const QColor& fill, bool dark,
           double radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    HomeKit::drawShadow(p, rect, radius, Palette::shadow().resolve(dark), 6, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, radius, radius);
    const double width = highlighted ? 1.5 : 1;
    p.setPen(
        QPen(highlighted ? Palette::accent().resolve(dark) : Palette::line().resolve(dark), width));
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so moving it in by half its width keeps it within the fill.
    // A highlighted card has a 1.5 pen: inset 0.75, and radius 15.25 instead of 16.
    const double inset = width / 2;
    p.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    p.restore();
}

}  // namespace CardBackground
