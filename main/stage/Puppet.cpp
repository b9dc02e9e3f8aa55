/*
 * Draws the character as two nested layers and animates them separately. The holder carries the
 * swing and the sprite carries the deformations, so a swing and a squash can run together without
 * replacing each other. Both layers share one anchor and one size, which are worked out again at
 * each pose change.
 */
#include "stage/Puppet.h"

#include "stage/Anim.h"
#include "stage/Sprites.h"

Puppet::Puppet(Pose pose, QPointF anchor, double scaleFactor)
    : holder_(plain()), sprite_(Sprites::layer(pose, scaleFactor)), pose_(pose) {
    // Both anchors must be set before layout, which reads the holder's to place the sprite.
    holder_->setAnchorPoint(anchor);
    sprite_->setAnchorPoint(anchor);
    layout();
    holder_->addSublayer(sprite_);
}

void Puppet::layout() {
    const QImage image = Sprites::image(pose_);
    const double w = image.width() * Sprites::scale();
    const double h = image.height() * Sprites::scale();
    holder_->setBounds(QRectF(0, 0, w, h));
    sprite_->setBounds(QRectF(0, 0, w, h));
    const QPointF anchor = holder_->anchorPoint();
    // Puts the sprite's anchor on the holder's: for anchor (0.5, 0) and a 100 by 200 image that is
    // (50, 0).
    sprite_->setPosition(QPointF(anchor.x() * w, anchor.y() * h));
}

void Puppet::setPose(Pose pose) {
    // Must come before layout, which takes the size from pose_.
    pose_ = pose;
    sprite_->setContents(Sprites::image(pose));
    layout();
}

void Puppet::swing(const QList<double>& angles, double duration) {
    QList<LayerValue> values{0.0};
    for (double a : angles) values << a;
    values << 0.0;
    keyframes(*holder_, "transform.rotation.z", values, duration, 0, "swing");
}

void Puppet::squash(double a, double duration) {
    // With a = 0.08 the sprite goes to 1.048 by 0.92, then rebounds to 0.976 by 1.032.
    keyframes(*sprite_, "transform",
              {LayerTransform{}, LayerTransform::scale(1 + 0.6 * a, 1 - a),
               LayerTransform::scale(1 - 0.3 * a, 1 + 0.4 * a), LayerTransform{}},
              duration, 0, "squash");
}

void Puppet::pulse(double a, double duration) {
    keyframes(*sprite_, "transform",
              {LayerTransform{}, LayerTransform::scale(1 + a), LayerTransform{}}, duration, 0,
              "squash");
}

void Puppet::jiggle(double duration) {
    QList<LayerValue> values;
    for (double r : {0.0, 0.09, -0.08, 0.06, -0.04, 0.0}) values << LayerTransform::rotationZ(r);
    keyframes(*sprite_, "transform", values, duration, 0, "squash");
}

void Puppet::breathe() {
    keyframes(*sprite_, "transform",
              {LayerTransform{}, LayerTransform::scale(1.01, 1.035), LayerTransform{}}, 2.4,
              AnimationForever, "squash");
}
