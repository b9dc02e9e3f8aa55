/*
 * Builds a small gift box from layers and plays its opening. `make` returns the box together with
 * its lid, which is also a sublayer of the box, so `pop` can move the lid alone, in the box's
 * coordinates. y grows upwards in these layers.
 */
#include "moments/GiftBox.h"

#include "stage/Anim.h"
#include "stage/Hearts.h"
#include "stage/Sfx.h"

namespace {

const QColor kRibbon = QColor::fromRgbF(1.00, 0.86, 0.45);

LayerPtr filled(QRectF frame, const QColor& color) {
    LayerPtr layer = plain();
    layer->setFrame(frame);
    layer->setBackgroundColor(color);
    return layer;
}

LayerPtr bowLoop(QPointF centre, double turn, double scaleFactor) {
    LayerPtr loop = plain(LayerKind::Shape);
    QPainterPath ellipse;
    ellipse.addEllipse(QPointF(0, 0), 8, 5);
    // The ellipse is centred on the origin, so it turns about its own middle before the layer is
    // placed.
    loop->setPath(QTransform().rotateRadians(turn).map(ellipse));
    loop->setPosition(centre);
    loop->setFillColor(kRibbon);
    loop->setStrokeColor(Qt::white);
    loop->setLineWidth(1);
    loop->setContentsScale(scaleFactor);
    return loop;
}

}  // namespace

namespace GiftBox {

Layers make(double scaleFactor) {
    LayerPtr box = plain();
    box->setBounds(QRectF(QPointF(), size));

    LayerPtr body = plain(LayerKind::Gradient);
    body->setFrame(QRectF(4, 0, 56, 40));
    body->setColors({QColor::fromRgbF(0.93, 0.40, 0.45), QColor::fromRgbF(0.98, 0.58, 0.55)});
    body->setCornerRadius(5);
    body->setBorderColor(Qt::white);
    body->setBorderWidth(1.5);
    box->addSublayer(body);
    box->addSublayer(filled(QRectF(27, 0, 10, 40), kRibbon));

    LayerPtr lid = plain();
    lid->setBounds(QRectF(0, 0, 64, 18));
    // The position is the lid's centre: 18 high at y = 42, it spans 33 to 51 and overlaps the top
    // 7 points of the body. Both ribbon strips start at x = 27, so they line up while the lid is
    // closed.
    lid->setPosition(QPointF(32, 42));
    box->addSublayer(lid);
    LayerPtr lidBody = filled(QRectF(0, 0, 64, 18), QColor::fromRgbF(0.90, 0.33, 0.40));
    lidBody->setCornerRadius(4);
    lidBody->setBorderColor(Qt::white);
    lidBody->setBorderWidth(1.5);
    lid->addSublayer(lidBody);
    lid->addSublayer(filled(QRectF(27, 0, 10, 18), kRibbon));
    lid->addSublayer(bowLoop(QPointF(23, 22), 0.35, scaleFactor));
    lid->addSublayer(bowLoop(QPointF(41, 22), -0.35, scaleFactor));
    return {box, lid};
}

void pop(Layer& lid, Layer&, const Screen& screen, QPointF at) {
    Sfx::play("Pop", 0.5f);
    const QPointF from = lid.position();
    // The lid flies up and to the right from where it is now, turning as it goes. The fade lasts
    // 0.05 seconds longer than the movement, so the lid is still faintly visible when it stops.
    move(lid, QPointF(from.x() + 26, from.y() + 60), 0.45, Timing::EaseOut);
    animate(lid, "transform", LayerTransform::rotationZ(-0.9), 0.45, Timing::EaseOut);
    animate(lid, "opacity", 0.0, 0.5, Timing::EaseInEaseOut);
    Hearts::sprinkle(at, screen);
}

}  // namespace GiftBox
