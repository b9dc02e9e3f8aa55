/*
 * Builds short-lived layers for a knock, a sleepy letter and a caption, adds them to the caller's
 * layer and starts their animations at once. Each effect then schedules its own removal a little
 * after its last animation ends, so a changed duration needs its removal delay changed too. The
 * layers start at opacity 0 and are made visible by their animations.
 */
#include "stage/Effects.h"

#include "platform/LayerClock.h"
#include "platform/RunLoop.h"
#include "stage/Anim.h"
#include "stage/Sprites.h"

#include <QFontMetricsF>

#include <cmath>

namespace {

// Holds the layer weakly, so a wait still pending does not keep it alive after its parent has
// gone; the removal is then skipped.
void removeLater(const LayerPtr& layer, double seconds) {
    std::weak_ptr<Layer> weak = layer;
    wait(seconds, [weak] {
        if (auto l = weak.lock()) l->removeFromSuperlayer();
    });
}

}  // namespace

namespace Effects {

QFont captionFont() {
    QFont font;
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSizeF measure(const QString& text) {
    QFontMetricsF metrics(captionFont());
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

// Adds 12 on either side and 5 above and below. A text of 40.2 x 15.5 gives a pill of 65 x 26 with
// a radius of 12.75: the radius is half the height before rounding up, so it never exceeds half
// the pill.
Pill pill(QSizeF m) {
    return {QSizeF(std::ceil(m.width()) + 24, std::ceil(m.height()) + 10), (m.height() + 10) / 2};
}

void ripple(QPointF p, Layer& in, double scaleFactor) {
    const double r = 16 * Sprites::k();
    QPainterPath circle;
    // Centred on the origin, so the scaling grows the ring about its position.
    circle.addEllipse(QRectF(-r, -r, 2 * r, 2 * r));
    const double now = LayerClock::shared().time();
    for (int i = 0; i < 2; ++i) {
        const double delay = i == 0 ? 0 : 0.09;
        LayerPtr ring = plain(LayerKind::Shape);
        ring->setPath(circle);
        ring->setFillColor(i == 0 ? QColor::fromRgbF(1, 1, 1, 0.15f) : QColor(Qt::transparent));
        ring->setStrokeColor(Qt::white);
        ring->setLineWidth(i == 0 ? 3 : 2);
        ring->setContentsScale(scaleFactor);
        ring->setPosition(p);
        ring->setOpacity(0);  // seen only while it animates
        ring->setShadow(Qt::black, 0.3, 3, QSizeF(0, 0));
        in.addSublayer(ring);

        LayerAnimation scale;
        scale.keyPath = "transform.scale";
        scale.from = 0.35;
        scale.to = 2.5;
        LayerAnimation fade;
        fade.keyPath = "opacity";
        fade.from = 0.95;
        fade.to = 0.0;
        for (LayerAnimation* a : {&scale, &fade}) {
            a->duration = 0.6;
            a->hasTiming = true;
            a->timingFunctions = {Timing::EaseOut};
            // Begin times are on the layer clock, so the delay is added to its current time; the
            // second ring starts 0.09 s after the first.
            a->beginTime = now + delay;
        }
        // The kit has no animation groups: the pair shares one begin time.
        ring->addAnimation(scale, "ripple");
        ring->addAnimation(fade, "ripple.opacity");
        // The animation ends at delay + 0.6; the other 0.15 s is slack, so the ring is not cut off
        // while still fading.
        removeLater(ring, delay + 0.75);
    }
}

void floatZ(QPointF p, Layer& in, double size, double scaleFactor) {
    QFont font;
    font.setWeight(QFont::Black);
    LayerPtr z = plain(LayerKind::Text);
    z->setString("z");
    z->setFont(font);
    z->setFontSize(size);
    z->setForegroundColor(Qt::white);
    z->setContentsScale(scaleFactor);
    z->setAlignmentMode(Qt::AlignHCenter);
    z->setBounds(QRectF(0, 0, 1.3 * size, 1.5 * size));
    z->setPosition(p);
    z->setShadow(QColor::fromRgbF(0.2f, 0.15f, 0.4f, 1), 0.7, 2, QSizeF(0, 0));
    z->setOpacity(0);
    in.addSublayer(z);
    move(*z, QPointF(p.x() - 18, p.y() + 60), 1.8, Timing::EaseOut);
    keyframes(*z, "opacity", {0.0, 1.0, 1.0, 0.0}, 1.8, 0, "opacity");
    removeLater(z, 1.9);
}

void caption(const QString& text, QPointF p, Layer& in, double scaleFactor) {
    const QSizeF measured = measure(text);
    const Pill shape = Effects::pill(measured);
    LayerPtr pill = plain();
    pill->setBackgroundColor(QColor::fromRgbF(0.93f, 0.28f, 0.43f, 0.96f));
    pill->setCornerRadius(shape.cornerRadius);
    pill->setBounds(QRectF(QPointF(0, 0), shape.size));
    pill->setPosition(p);
    pill->setOpacity(0);

    LayerPtr label = plain(LayerKind::Text);
    label->setString(text);
    label->setFont(captionFont());
    label->setFontSize(13);
    label->setForegroundColor(Qt::white);
    label->setContentsScale(scaleFactor);
    label->setAlignmentMode(Qt::AlignHCenter);
    label->setAnchorPoint(QPointF(0, 0));
    // The 5 is half of the 10 the pill adds to the text height, which centres the line vertically;
    // the full pill width lets the alignment centre it across.
    label->setFrame(QRectF(0, 5, shape.size.width(), std::ceil(measured.height())));
    pill->addSublayer(label);

    in.addSublayer(pill);
    animate(*pill, "opacity", 1.0, 0.15);
    animate(*pill, "position", QPointF(p.x(), p.y() + 14), 0.3, Timing::EaseInEaseOut,
            Spring::soft);
    std::weak_ptr<Layer> weak = pill;
    // The fade runs from 1.4 to 1.75 s, before the removal at 1.9 s. The weak pointer covers a
    // parent that drops the pill earlier.
    wait(1.4, [weak] {
        if (auto l = weak.lock()) animate(*l, "opacity", 0.0, 0.35);
    });
    removeLater(pill, 1.9);
}

}  // namespace Effects
