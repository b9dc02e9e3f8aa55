/*
 * Paints the shared card look in layers: shadow rings, then the fill, then the outline, all built
 * on one rounded path. Colours are resolved for the widget passed as `on`.
 */
#include "games/GameLook.h"

#include "stage/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace GameLook {

// Covers the widest shadow ring, which grows by 3.8 and sits 2 lower: it reaches 3.8 at the sides,
// 1.8 above and 5.8 below.
QMargins shadowMargins() {
    return {4, 2, 4, 7};
}

Outline cardOutline(bool highlight) {
    return highlight ? Outline{1.5, true} : Outline{1, false};
}

void gameCard(QPainter& p, const QRectF& rect, bool highlight, const QWidget* on) {
    constexpr double kRadius = 14;
    const Outline outline = cardOutline(highlight);
    // A pen straddles its path, so moving the path in by half the width keeps the outline inside
    // `rect`.
    const double inset = outline.width / 2;
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), kRadius, kRadius);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow 2 down, made of a few widening rings (cheap enough to
    // repaint on every hover), kept outside the card, which is see-through
    // a little.
    {
        p.save();
        QPainterPath outside;
        outside.addRect(rect.adjusted(-12, -12, 12, 12));
        p.setClipPath(outside.subtracted(path), Qt::IntersectClip);
        QColor shadow = Palette::shadow().on(on);
        shadow.setAlphaF(shadow.alphaF() * 0.3f);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        // The rings grow by 3.8, 2.6, 1.4 and 0.2. They overlap, so the shadow is darkest next to
        // the card and fades outwards.
        for (int i = 4; i >= 1; --i) {
            const double grow = i * 1.2 - 1;
            p.drawRoundedRect(rect.translated(0, 2).adjusted(-grow, -grow, grow, grow),
                              kRadius + grow, kRadius + grow);
        }
        // Ends the clip to the outside; without this the fill below would be cut away.
        p.restore();
    }
    p.fillPath(path, Palette::card().on(on));
    p.setPen(
        QPen(outline.accent ? Palette::accent().on(on) : Palette::line().on(on), outline.width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

}  // namespace GameLook
